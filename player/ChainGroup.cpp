/*
 * Plays one RecordingChain per camera in step, the first camera's time line standing for the
 * drive's. The constructor forwards each chain's pictures tagged with its channel index and paces
 * every chain by one shared DriveClock. Seek turns a drive time into the first camera's picture
 * time, cues each channel at its own matching time and clears the running state; OnCued, run by
 * every chain's cue and by Seek itself, starts all chains together once every one is cued and play
 * is wanted. Only the first chain's end ends the group.
 */
#include "player/ChainGroup.h"

#include <algorithm>

ChainGroup::ChainGroup(std::vector<ChainTimeline> channels, std::vector<QSize> pictureSizes,
                       VlcBinding& binding) {
  for (std::size_t c = 0; c < channels.size(); ++c) {
    // Channels beyond the sizes given take the last size.
    const QSize size = c < pictureSizes.size() ? pictureSizes[c] : pictureSizes.back();
    m_chains.push_back(std::make_unique<RecordingChain>(std::move(channels[c]), size, binding));
    RecordingChain* chain = m_chains.back().get();
    const int channel = static_cast<int>(c);
    connect(chain, &RecordingChain::picture, this,
            [this, channel](const QImage& p) { emit picture(channel, p); });
    connect(chain, &RecordingChain::cued, this, &ChainGroup::OnCued);
  }
  RecordingChain& first = *m_chains.front();
  for (auto& chain : m_chains) chain->SetPace(&m_clock, &first.Timeline());
  connect(&first, &RecordingChain::recordingChanged, this, &ChainGroup::recordingChanged);
  // On the end, the position is set to the drive's length, and the clock and the wish to play are
  // cleared.
  connect(&first, &RecordingChain::ended, this, [this] {
    m_running = false;
    m_wantPlay = false;
    m_clock.Stop();
    m_positionUs = Drive().LengthUs();
    emit ended();
  });
}

ChainGroup::~ChainGroup() = default;

bool ChainGroup::IsAvailable() const { return m_chains.front()->IsAvailable(); }

std::int64_t ChainGroup::ChannelUs(std::size_t channel, std::int64_t driveUs) const {
  if (channel == 0) return driveUs;
  const ChainTimeline& own = m_chains[channel]->Timeline();
  const ChainTimeline::Place place = Drive().PlaceOf(driveUs);
  if (own.Empty()) return 0;
  // Past this channel's last recording it stays at its own end.
  if (place.piece >= own.Count()) return own.LengthUs();
  // The offset is held inside this channel's recording, so a shorter recording never spills into
  // the next. Example: offset 10,000,000 into a recording 9,980,000 long gives its start +
  // 9,979,999.
  const std::int64_t lastUs = std::max<std::int64_t>(0, own.Piece(place.piece).lengthUs - 1);
  return own.StartUs(place.piece) + std::min(place.offsetUs, lastUs);
}

void ChainGroup::Seek(std::int64_t driveUs) {
  if (Drive().Empty()) return;
  // The last picture's time at most: the end itself shows no picture.
  const std::int64_t lastUs = std::max<std::int64_t>(0, Drive().LengthUs() - 1);
  // The time of the first camera's picture there.
  const ChainTimeline::Place place = Drive().PlaceOf(std::clamp<std::int64_t>(driveUs, 0, lastUs));
  const ChainPiece& piece = Drive().Piece(place.piece);
  // Example: 250 pictures in 10,000,000 µs, offset 1,000,039 gives picture 25, which starts at
  // 1,000,000. Without a picture count the offset is kept as it is.
  const std::int64_t picture = std::min(piece.PictureAt(place.offsetUs), piece.pictures - 1);
  m_positionUs =
      Drive().StartUs(place.piece) + (piece.pictures > 0 ? piece.TimeOf(picture) : place.offsetUs);
  m_cued = true;
  m_running = false;
  m_clock.Stop();
  for (std::size_t c = 0; c < m_chains.size(); ++c) m_chains[c]->Cue(ChannelUs(c, m_positionUs));
  // A step within pictures held lands at once.
  OnCued();
}

void ChainGroup::StepFrame(int direction) {
  if (Drive().Empty() || direction == 0) return;
  if (m_wantPlay) Pause();
  const ChainTimeline& drive = Drive();
  const ChainTimeline::Place place = drive.PlaceOf(m_positionUs);
  std::size_t recording = place.piece;
  std::int64_t picture =
      drive.Piece(recording).PictureAt(place.offsetUs) + (direction > 0 ? 1 : -1);
  // At either end of a recording the step crosses into the neighbour; at the drive's very ends it
  // does nothing.
  if (picture >= drive.Piece(recording).pictures) {
    if (recording + 1 >= drive.Count()) return;
    ++recording;
    picture = 0;
  } else if (picture < 0) {
    if (recording == 0) return;
    --recording;
    picture = drive.Piece(recording).pictures - 1;
  }
  Seek(drive.StartUs(recording) + drive.Piece(recording).TimeOf(picture));
}

bool ChainGroup::Ready() const {
  return std::all_of(m_chains.begin(), m_chains.end(), [](auto& c) { return c->Cued(); });
}

void ChainGroup::OnCued() {
  // Cues arriving while running are ignored, so chains are never restarted twice.
  if (m_running || !Ready()) return;
  emit ready();
  if (m_wantPlay) StartTogether();
}

void ChainGroup::StartTogether() {
  m_running = true;
  m_clock.Start(m_positionUs, MonotonicUs(), m_rate);
  for (auto& chain : m_chains) chain->Play();
}

void ChainGroup::Play() {
  if (m_wantPlay) return;
  m_wantPlay = true;
  // The first Play, or any Play after Stop, seeks to the stored time, and that seek starts the
  // chains once all are cued.
  if (!m_cued) Seek(m_positionUs);
  else if (Ready()) StartTogether();
}

void ChainGroup::Pause() {
  m_wantPlay = false;
  if (!m_running) return;
  m_running = false;
  m_clock.Stop();
  for (auto& chain : m_chains) chain->Pause();
  // Every channel to the first camera's picture: they may stand a picture
  // apart when paused.
  Seek(m_chains.front()->PositionUs());
}

void ChainGroup::Stop() {
  m_wantPlay = false;
  m_running = false;
  // Clearing the cue makes the next Play seek again from the time last asked.
  m_cued = false;
  m_clock.Stop();
  for (auto& chain : m_chains) chain->Stop();
}

void ChainGroup::SetRate(float rate) {
  m_rate = rate;
  for (auto& chain : m_chains) chain->SetRate(rate);
  // The clock restarts from the current position, so the new rate applies from here without a
  // jump.
  if (m_running) m_clock.Start(PositionUs(), MonotonicUs(), rate);
}

std::int64_t ChainGroup::PositionUs() const {
  return m_running ? m_chains.front()->PositionUs() : m_positionUs;
}
