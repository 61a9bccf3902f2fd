#include "mainwindow/core/PlaybackController.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {
constexpr int kBusyTimeoutMs = 100000;
constexpr int kSyncIntervalMs = 50;
constexpr int kSeekIntervalMs = 500;
constexpr int kCountdownIntervalMs = 100;
// A start from the lists opens its recording this long after stopping both
// channels: the library's threads let go of the old media meanwhile, and
// the window handles what the stopped channels had posted first.
constexpr int kSettleMs = 200;
// After a seek the library reports the old time for a while; corrections
// wait until the new one is in.
constexpr std::int64_t kHoldAfterSeekMs = 700;
// Near its end a channel beside the first is left alone: it may simply be
// the shorter file.
constexpr std::int64_t kSecondEndMarginMs = 500;
// A recording beside the first that ends this close to the end of the
// first one keeps its last picture until the first's end brings the next
// minute.
constexpr std::int64_t kRearHoldMs = 1500;

std::int64_t SteadyNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool IsGone(const std::string& path) {
  std::error_code ec;
  return !path.empty() && !std::filesystem::exists(path, ec);
}
}  // namespace

PlaybackController::PlaybackController(IPlayerChannel& first, std::vector<IPlayerChannel*> others,
                                       IPlaybackCatalog& catalog, PlaybackViews views,
                                       PlaybackTimers timers, PlaybackShared shared)
    : m_first(first),
      m_catalog(catalog),
      m_surfaces(views.surfaces),
      m_transport(views.transport),
      m_driveView(views.drive),
      m_timers(timers),
      m_shared(shared),
      m_findChannel(FindChannelFile),
      m_now(SteadyNowMs) {
  for (IPlayerChannel* player : others) {
    if (!player || m_slots.size() + 1 >= static_cast<std::size_t>(kMaxDriveCameras)) continue;
    m_slots.emplace_back();
    m_slots.back().player = player;
  }
  m_active = std::min<std::size_t>(1, m_slots.size());
  m_timers.seek.OnTimeout([this] { ApplyPendingSeek(); });
  m_timers.countdown.OnTimeout([this] { CountdownTick(); });
  m_timers.busy.OnTimeout([this] { EndBusy(); });
  m_timers.sync.OnTimeout([this] { SyncTick(); });
  m_timers.settle.OnTimeout([this] { FinishSettledStart(); });
  m_timers.seek.Start(kSeekIntervalMs);
  m_timers.countdown.Start(kCountdownIntervalMs);
}

void PlaybackController::SetCompanionFinder(std::function<std::string(const std::string&)> finder) {
  m_findChannel = [finder = std::move(finder)](const std::string& path, Camera camera) {
    return camera == Camera::kRear && finder ? finder(path) : std::string();
  };
}

PlaybackController::CompanionSlot* PlaybackController::SlotOf(int channel) {
  const int k = channel - 2;
  return k >= 0 && k < static_cast<int>(m_active) ? &m_slots[k] : nullptr;
}

const PlaybackController::CompanionSlot* PlaybackController::SlotOf(int channel) const {
  const int k = channel - 2;
  return k >= 0 && k < static_cast<int>(m_active) ? &m_slots[k] : nullptr;
}

int PlaybackController::ChannelNumberOf(const CompanionSlot& slot) const {
  return 2 + static_cast<int>(&slot - m_slots.data());
}

void PlaybackController::StopAll() {
  m_first.Stop();
  for (CompanionSlot& s : m_slots) s.player->Stop();
  m_firstPauseOnPlay = false;
  for (CompanionSlot& s : m_slots) s.pauseOnPlay = false;
}

void PlaybackController::PauseAll() {
  m_first.Pause();
  for (CompanionSlot& s : Active()) s.player->Pause();
}

void PlaybackController::PlayCompanions() {
  for (CompanionSlot& s : Active()) s.player->Play();
}

// ---------------------------------------------------------------- starting

void PlaybackController::BeginBusy() {
  m_shared.busy.store(1);
  m_timers.busy.Start(kBusyTimeoutMs);
}

void PlaybackController::EndBusy() {
  m_shared.busy.store(0);
  m_timers.busy.Stop();
}

void PlaybackController::ShowChannelSurface(int channel) {
  if (!m_surfaces.PanelShowsLogo(channel)) return;
  m_surfaces.SetPanelVariant(channel, 0);
  m_surfaces.ShowSurface(channel, true);
}

int PlaybackController::StartEntry(StartTrigger trigger, int index) {
  const bool fromList = trigger == StartTrigger::kFile || trigger == StartTrigger::kGroup;
  if (!fromList) {
    // A countdown or end-of-file start names an entry the catalogue may no
    // longer hold (a delete in between); such a start does nothing.
    if (trigger != StartTrigger::kEndOfFile) ShowChannelSurface(1);
    if (!m_catalog.Select(index)) return 0;
    OpenAndPlayFirst(index, trigger == StartTrigger::kCountdown);
    return 1;
  }
  if (index == -1 || IsBusy()) return 0;
  CancelSettle();
  StopAll();
  if (trigger == StartTrigger::kFile) {
    if (!m_catalog.Select(index)) return 0;
  } else {
    if (!m_catalog.SelectGroupFirst(index)) return 0;
    index = m_catalog.CurrentIndex();
    if (index == -1) return 0;
  }
  BeginBusy();
  m_settleIndex = index;
  m_settleTrigger = trigger;
  m_timers.settle.Start(kSettleMs);
  return 1;
}

int PlaybackController::StartEntryAt(int index, std::int64_t offsetMs) {
  if (IsBusy() || !m_catalog.Select(index)) return 0;
  CancelSettle();
  ShowChannelSurface(1);
  OpenAndPlayFirst(index, false, false, std::max<std::int64_t>(offsetMs, 0));
  return 1;
}

void PlaybackController::RefreshDrive() {
  if (m_drive < 0) return;
  const std::int64_t at = DrivePositionMs();
  m_layout = m_catalog.LayoutOfDrive(m_drive);
  m_driveView.ShowDrive(m_drive, m_layout);
  m_driveView.SetDrivePosition(std::max<std::int64_t>(at, 0));
}

void PlaybackController::FinishSettledStart() {
  m_timers.settle.Stop();
  const int index = std::exchange(m_settleIndex, -1);
  if (index < 0) return;
  ShowChannelSurface(1);
  if (!m_catalog.Select(index)) {
    EndBusy();
    return;
  }
  OpenAndPlayFirst(index, m_settleTrigger == StartTrigger::kGroup,
                   std::exchange(m_settlePaused, false));
}

void PlaybackController::CancelSettle() {
  m_settlePaused = false;
  if (m_settleIndex < 0) return;
  m_settleIndex = -1;
  m_timers.settle.Stop();
}

void PlaybackController::OpenAndPlayFirst(int index, bool initMap, bool paused,
                                          std::int64_t startMs) {
  m_lastSeekTarget = m_pausedSeekTarget = -1;
  // Opened away from its start, the recording is where a seek went: a key
  // pressed before the player tells its time counts from there.
  if (startMs > 0) {
    m_lastSeekTarget = startMs;
    m_lastSeekWall = m_now();
    if (paused) m_pausedSeekTarget = startMs;
  }
  m_firstPauseOnPlay = false;
  m_currentPath = m_catalog.PathOf(index);
  FollowDrive(index, startMs);
  m_first.Open(m_currentPath, startMs);
  m_surfaces.FitVideoSurfaces();
  if (initMap) m_driveView.InitMap();
  m_first.Play();
  ShowRate();
  StartSecondChannel(m_currentPath, startMs);
  // Paused before, paused after: every channel stops on the picture it
  // opened at.
  if (paused) PauseEveryChannelAt(startMs);
  PrepareNext();
}

// The recording after the current one (and the ones beside it) is readied
// while the current one plays, so the switch at its end opens a file
// already parsed and in the page cache.
void PlaybackController::PrepareNext() {
  const int next = m_catalog.NextIndex();
  if (next < 0) return;
  m_first.Prepare(m_catalog.PathOf(next));
  for (CompanionSlot& s : Active()) {
    const std::string companion = m_catalog.ChannelPathOf(next, s.camera);
    if (!companion.empty() && m_surfaces.HasSurface(ChannelNumberOf(s)))
      s.player->Prepare(companion);
  }
}

// Keeps the drive's layout and the timeline on the drive of `index`.
void PlaybackController::FollowDrive(int index, std::int64_t startMs) {
  const int drive = m_catalog.DriveOf(index);
  if (drive != m_drive || m_layout.PieceOf(index) < 0) {
    m_drive = drive;
    m_layout = drive >= 0 ? m_catalog.LayoutOfDrive(drive) : DriveLayout{};
    m_driveView.ShowDrive(m_drive, m_layout);
  }
  UseChannels(ChannelsBeside(index));
  m_driveView.SetDrivePosition(std::max<std::int64_t>(m_layout.DriveMsOf(index, startMs), 0));
  ResetClocks(0);
  m_timers.sync.Start(kSyncIntervalMs);
}

// The cameras the channels after the first show for the drive of `index`;
// the rear (or its logo) at least.
std::vector<Camera> PlaybackController::ChannelsBeside(int index) {
  std::vector<Camera> cameras;
  if (m_catalog.Count() == 1) {
    // A file opened on its own: the channels found beside it.
    const Camera lead = m_catalog.ChannelOf(index);
    const std::string path = m_catalog.PathOf(index);
    for (Camera camera : kAllCameras)
      if (camera > lead && !m_findChannel(path, camera).empty()) cameras.push_back(camera);
  } else {
    cameras = m_catalog.CompanionChannelsOf(m_catalog.DriveOf(index));
  }
  if (cameras.empty()) cameras.push_back(Camera::kRear);
  return cameras;
}

// Gives the channels after the first their cameras; a channel the drive
// does not use lets go of its recording.
void PlaybackController::UseChannels(const std::vector<Camera>& cameras) {
  if (m_slots.empty()) return;
  const std::size_t active = std::clamp<std::size_t>(cameras.size(), 1, m_slots.size());
  for (std::size_t k = 0; k < m_slots.size(); ++k) {
    CompanionSlot& s = m_slots[k];
    if (k < active) {
      s.camera = cameras[k];
      continue;
    }
    if (!s.path.empty() || s.player->HasMedia()) {
      s.player->Stop();
      s.player->Close();
    }
    s.path.clear();
    s.pauseOnPlay = false;
  }
  if (active != m_active) m_large = 0;
  m_active = active;
  ApplyDecodingCost();
}

// Beside two or three others, a channel's picture is small: three or four
// pictures at full cost would drop pictures on a small machine. The one
// chosen large keeps full quality (from its next recording on).
void PlaybackController::ApplyDecodingCost() {
  for (std::size_t k = 0; k < m_slots.size(); ++k) {
    const bool small = m_active >= 2 && k < m_active && ChannelNumberOf(m_slots[k]) != m_large;
    m_slots[k].player->SetLowCostDecoding(m_lowCostSmall && small);
  }
}

// The recording of `camera` beside entry `index`: the catalogue's pair, or
// for a file opened on its own the one found beside it.
std::string PlaybackController::RecordingBeside(int index, Camera camera,
                                                const std::string& firstPath) {
  std::string path = m_catalog.ChannelPathOf(index, camera);
  if (path.empty() && m_catalog.Count() == 1 && camera > m_catalog.ChannelOf(index))
    path = m_findChannel(firstPath, camera);
  return path;
}

void PlaybackController::StartSecondChannel(const std::string& firstPath, std::int64_t startMs) {
  const int index = m_catalog.CurrentIndex();
  m_leadCamera = m_catalog.ChannelOf(index);
  std::vector<Camera> shown{m_leadCamera};
  for (CompanionSlot& s : Active()) {
    StartCompanion(s, index, firstPath, startMs);
    shown.push_back(s.camera);
  }
  m_surfaces.ShowChannels(shown);
}

void PlaybackController::StartCompanion(CompanionSlot& s, int index, const std::string& firstPath,
                                        std::int64_t startMs) {
  const int channel = ChannelNumberOf(s);
  s.pauseOnPlay = false;
  s.seekWhenOpen = -1;
  s.path.clear();
  if (!m_surfaces.HasSurface(channel)) {
    s.player->Close();
    return;
  }
  const std::string path = RecordingBeside(index, s.camera, firstPath);
  if (path.empty()) {
    s.player->Close();
    // No recording of this camera for this minute: the panel shows its logo.
    if (!m_surfaces.PanelShowsLogo(channel)) {
      m_surfaces.SetPanelVariant(channel, 1);
      m_surfaces.ShowSurface(channel, false);
    }
    return;
  }
  s.path = path;
  ShowChannelSurface(channel);
  s.player->BindSurface();
  s.player->Open(path, startMs);
  SetSlotRate(s, Rate());
  s.player->Play();
}

void PlaybackController::ArmCountdown(int index, int ticks) {
  m_nextIndex = index;
  m_startCountdown = ticks;
}

void PlaybackController::PrepareOpen() {
  CancelSettle();
  m_shared.pendingSeekMs.store(PlaybackShared::kNoSeek);
  StopAll();
  // The catalogue is about to be replaced: its drives are not the ones the
  // next card numbers alike, so the next start shows its drive anew (and
  // resumes it).
  m_drive = -1;
  m_layout = {};
  m_driveView.ClearDrive();
  m_startCountdown = 0;
  m_nextIndex = -1;
  m_rateIndex = kNormalRateIndex;
  ApplyRate();
  ShowRate();
}

void PlaybackController::StartOpenedFirst() {
  if (!m_catalog.Select(0)) return;
  m_currentPath = m_catalog.CurrentPath();
  FollowDrive(0);
  m_firstPauseOnPlay = false;
  m_first.Open(m_currentPath, 0);
  ShowChannelSurface(1);
  m_transport.SetPlayButtonFace(1);
  m_surfaces.FitVideoSurfaces();
  m_first.Play();
  StartSecondChannel(m_currentPath);
  PrepareNext();
}

// --------------------------------------------------------------- transport

void PlaybackController::PlayPause() {
  // The channels hold the old recording until the new one opens.
  if (IsSettling()) return;
  m_shared.pendingSeekMs.store(PlaybackShared::kNoSeek);
  m_driveView.SetGSensorInactive(false);
  if (m_catalog.Count() == 0) {
    m_transport.SetPlayButtonFace(0);
    return;
  }
  // Channel 1 decides for all, so they can never end up some playing and
  // some paused.
  if (m_first.IsPlaying()) {
    PauseAll();
    return;
  }
  ShowChannelSurface(1);
  m_pausedSeekTarget = -1;
  m_first.Play();
  ShowRate();
  for (CompanionSlot& s : Active()) {
    if (!s.path.empty()) ShowChannelSurface(ChannelNumberOf(s));
    s.player->Play();
  }
  ResetClocks(0);
}

bool PlaybackController::HoldForDialog() {
  const bool wasPlaying = m_first.IsPlaying();
  if (!wasPlaying) return false;
  PauseAll();
  return true;
}

void PlaybackController::ResumeAfterHold(bool wasPlaying) {
  if (!wasPlaying) return;
  m_first.Play();
  PlayCompanions();
  ResetClocks(0);
}

bool PlaybackController::ReleaseMissingRecordings() {
  bool gone = IsGone(m_currentPath);
  for (const CompanionSlot& s : Active()) gone = gone || IsGone(s.path);
  if (!gone) return false;
  CancelSettle();
  m_shared.pendingSeekMs.store(PlaybackShared::kNoSeek);
  StopAll();
  m_timers.sync.Stop();
  m_transport.SetPlayButtonFace(0);
  ShowLogos();
  m_first.Close();
  for (CompanionSlot& s : m_slots) s.player->Close();
  return true;
}

bool PlaybackController::FollowCatalogue(const RenamedFiles& renamed) {
  for (const auto& [from, to] : renamed) {
    if (m_currentPath == from) m_currentPath = to;
    for (CompanionSlot& s : Active())
      if (s.path == from) s.path = to;
  }
  if (m_currentPath.empty()) return false;
  const int index = m_catalog.IndexOf(m_currentPath);
  if (ReleaseMissingRecordings() || index < 0) {
    ForgetDrive();
    return true;
  }
  // Deletions renumber the entries and the drives, an unlock changes the
  // lock marks: the drive playing is found again by its recording.
  m_drive = m_catalog.DriveOf(index);
  m_layout = m_drive >= 0 ? m_catalog.LayoutOfDrive(m_drive) : DriveLayout{};
  m_driveView.ShowDrive(m_drive, m_layout);
  const std::int64_t offset = std::max<std::int64_t>(PositionMs(), 0);
  m_driveView.SetDrivePosition(std::max<std::int64_t>(m_layout.DriveMsOf(index, offset), 0));
  return false;
}

void PlaybackController::ForgetDrive() {
  if (m_first.HasMedia()) {
    StopAll();
    m_first.Close();
    for (CompanionSlot& s : m_slots) s.player->Close();
    ShowLogos();
  }
  m_timers.sync.Stop();
  m_transport.SetPlayButtonFace(0);
  m_currentPath.clear();
  for (CompanionSlot& s : m_slots) s.path.clear();
  m_drive = -1;
  m_layout = {};
  m_driveView.ClearDrive();
}

bool PlaybackController::ShowsRearPicture() {
  const CompanionSlot* s = SlotOf(2);
  return s && !s->path.empty() && s->player->HasMedia();
}

std::vector<int> PlaybackController::PictureChannels() {
  const auto shows = [this](int channel) {
    if (channel == 1) return m_first.HasMedia();
    const CompanionSlot* s = SlotOf(channel);
    return s && !s->path.empty() && s->player->HasMedia();
  };
  std::vector<int> channels;
  if (m_large > 0 && shows(m_large)) channels.push_back(m_large);
  for (int channel = 1; channel <= ChannelCount(); ++channel)
    if (channel != m_large && shows(channel)) channels.push_back(channel);
  return channels;
}

bool PlaybackController::TakePicture(int channel, const std::string& file) {
  if (channel >= 2) {
    CompanionSlot* s = SlotOf(channel);
    return s && !s->path.empty() && s->player->HasMedia() && s->player->TakeSnapshot(file);
  }
  return m_first.HasMedia() && m_first.TakeSnapshot(file);
}

bool PlaybackController::ChooseLarge(int channel) {
  const int count = ChannelCount();
  if (count < 3 || channel < 1 || channel > count) return false;
  // Three channels always show one large, channel 1 unless another was
  // chosen; four share the room equally until one is.
  const int large = m_large != 0 ? m_large : (count == 3 ? 1 : 0);
  if (channel == large && count == 3) return false;
  m_large = channel == large ? 0 : channel;
  ApplyDecodingCost();
  m_surfaces.FitVideoSurfaces();
  return true;
}

void PlaybackController::Stop() {
  // A start that was still settling is abandoned, and with it its busy flag.
  if (IsSettling()) {
    CancelSettle();
    EndBusy();
  }
  m_shared.pendingSeekMs.store(PlaybackShared::kNoSeek);
  m_stepper.Forget();
  m_pausedSeekTarget = -1;
  m_transport.SetPlayButtonFace(0);
  StopAll();
  m_timers.sync.Stop();
  m_rateIndex = kNormalRateIndex;
  ApplyRate();
  ShowRate();
  m_transport.SetSeekPosition(0);
  m_driveView.SetGSensorPosition(0);
  m_driveView.SetGSensorInactive(true);
  m_driveView.ClearInstruments();
  ShowLogos();
}

void PlaybackController::ShowLogos() {
  for (int channel = 1; channel <= 1 + static_cast<int>(m_slots.size()); ++channel) {
    if (m_surfaces.PanelShowsLogo(channel)) continue;
    m_surfaces.SetPanelVariant(channel, 1);
    m_surfaces.ShowSurface(channel, false);
  }
}

void PlaybackController::ApplyRate() {
  m_first.SetRate(static_cast<float>(Rate()));
  for (CompanionSlot& s : Active()) SetSlotRate(s, Rate());
  ResetClocks(0);
}

void PlaybackController::SetSlotRate(CompanionSlot& s, double rate) {
  s.player->SetRate(static_cast<float>(rate));
  s.rate = rate;
  s.nudged = rate != Rate();
}

void PlaybackController::SetRate(double rate) {
  int best = kNormalRateIndex;
  for (int i = 0; i < kPlaybackRateCount; ++i) {
    if (std::abs(kPlaybackRates[i].rate - rate) < std::abs(kPlaybackRates[best].rate - rate))
      best = i;
  }
  if (best == m_rateIndex) return;
  m_rateIndex = best;
  ApplyRate();
  ShowRate();
}

void PlaybackController::Faster() {
  m_rateIndex = std::min(m_rateIndex + 1, kPlaybackRateCount - 1);
  ApplyRate();
  ShowRate();
}

void PlaybackController::Slower() {
  m_rateIndex = std::max(m_rateIndex - 1, 0);
  ApplyRate();
  ShowRate();
}

void PlaybackController::SetMute(bool on) { m_first.SetMute(on ? 1 : 0); }

void PlaybackController::SetVolume(int volume) { m_first.SetVolume(std::clamp(volume, 0, 100)); }

void PlaybackController::RequestSeek(int position, bool showTelemetry) {
  const std::int64_t length = m_first.GetLength();
  // Without a known length there is nothing to seek in.
  if (length <= 0) return;
  const std::int64_t target = (length / 1000) * std::clamp(position, 0, 1000);
  m_shared.pendingSeekMs.store(target);
  if (showTelemetry) ShowRecordingAt(target);
}

void PlaybackController::ShowRecordingAt(std::int64_t offsetMs) {
  const std::int64_t driveMs = m_layout.DriveMsOf(m_catalog.CurrentIndex(), offsetMs);
  if (driveMs >= 0) m_driveView.SetDrivePosition(driveMs);
}

std::int64_t PlaybackController::SeekOrigin() {
  std::int64_t from = m_shared.pendingSeekMs.load();
  // For a moment after a seek the player still reports its old time: a
  // key pressed then counts from where that seek went.
  // Paused, the players stay where the last seek sent them however long
  // they take to say so.
  // A recording opening towards a pause runs for a moment: it counts as paused.
  const bool playing = m_first.IsPlaying() && !m_firstPauseOnPlay;
  const std::int64_t sinceSeek = m_now() - m_lastSeekWall;
  if (from == PlaybackShared::kNoSeek && m_pausedSeekTarget >= 0 && !playing)
    from = m_pausedSeekTarget;
  if (from == PlaybackShared::kNoSeek && m_lastSeekTarget >= 0 && sinceSeek < kSeekSettleMs)
    from = m_lastSeekTarget + (playing ? sinceSeek : 0);
  if (from == PlaybackShared::kNoSeek) from = std::max<std::int64_t>(PositionMs(), 0);
  return from;
}

std::int64_t PlaybackController::DriveSeekOriginMs() {
  return m_layout.DriveMsOf(m_catalog.CurrentIndex(), SeekOrigin());
}

void PlaybackController::SeekRelative(std::int64_t deltaMs) {
  if (IsSettling()) return;
  // A recording just opened does not know its length yet; the drive does.
  std::int64_t length = m_first.GetLength();
  const int piece = m_layout.PieceOf(m_catalog.CurrentIndex());
  if (length <= 0 && piece >= 0) length = m_layout.pieces[std::size_t(piece)].durationMs;
  if (length <= 0) return;
  const std::int64_t from = SeekOrigin();
  // Past either end of the recording the step goes on in the drive's
  // recording before or after it.
  const std::int64_t driveFrom = m_layout.DriveMsOf(m_catalog.CurrentIndex(), from);
  const bool outside = from + deltaMs < 0 || from + deltaMs >= length;
  if (outside && driveFrom >= 0 && m_layout.pieces.size() > 1) {
    SeekDrive(std::clamp<std::int64_t>(driveFrom + deltaMs, 0, m_layout.LengthMs() - 1));
    return;
  }
  const std::int64_t target = std::clamp<std::int64_t>(from + deltaMs, 0, length - 1);
  m_shared.pendingSeekMs.store(target);
  m_transport.SetSeekPosition(static_cast<int>(target * 1000 / length));
  ShowRecordingAt(target);
}

void PlaybackController::SeekDrive(std::int64_t driveMs) {
  if (IsSettling()) return;
  const int piece = m_layout.PieceAt(driveMs);
  if (piece < 0) return;
  const DrivePiece& p = m_layout.pieces[piece];
  const std::int64_t offset = std::clamp<std::int64_t>(driveMs - p.startMs, 0, p.durationMs);
  if (p.entry != m_catalog.CurrentIndex()) {
    // Another recording opens where the seek goes: a seek sent while it
    // opens would be lost to its opening.
    StartWithinDrive(p.entry, offset);
  } else {
    m_shared.pendingSeekMs.store(offset);
  }
  m_driveView.SetDrivePosition(p.startMs + offset);
}

void PlaybackController::StepFrame(int frames) {
  if (IsSettling()) return;
  const std::int64_t length = m_first.GetLength();
  if (length <= 0) return;
  if (m_first.IsPlaying()) PlayPause();
  std::int64_t from = m_shared.pendingSeekMs.exchange(PlaybackShared::kNoSeek);
  if (from == PlaybackShared::kNoSeek) from = PositionMs();
  const std::int64_t interval = m_frameIntervalUs ? m_frameIntervalUs(m_currentPath) : 0;
  const std::int64_t target = m_stepper.Step(m_currentPath, from, frames, interval, length);
  m_pausedSeekTarget = -1;  // the stepper holds the position now
  m_first.SetTime(target);
  for (CompanionSlot& s : Active()) s.player->SetTime(target);
  m_transport.SetSeekPosition(static_cast<int>(target * 1000 / length));
  ShowRecordingAt(target);
}

void PlaybackController::StartWithinDrive(int index, std::int64_t startMs) {
  const bool paused = PausedByUser();
  if (!m_catalog.Select(index)) return;
  ShowChannelSurface(1);
  OpenAndPlayFirst(index, false, paused, startMs);
}

void PlaybackController::NextRecording() {
  if (IsSettling()) return;
  const int piece = m_layout.PieceOf(m_catalog.CurrentIndex());
  if (piece >= 0 && piece + 1 < static_cast<int>(m_layout.pieces.size())) {
    StartWithinDrive(m_layout.pieces[piece + 1].entry);
    return;
  }
  NextDrive();
}

void PlaybackController::PreviousRecording() {
  if (IsSettling()) return;
  const int piece = m_layout.PieceOf(m_catalog.CurrentIndex());
  if (piece > 0) {
    StartWithinDrive(m_layout.pieces[piece - 1].entry);
    return;
  }
  m_shared.pendingSeekMs.store(0);
}

void PlaybackController::NextDrive() {
  if (m_drive + 1 < m_catalog.DriveCount()) StartDriveKeepingState(m_drive + 1);
}

void PlaybackController::PreviousDrive() {
  if (m_drive > 0) StartDriveKeepingState(m_drive - 1);
}

// Paused, or about to stop on a first picture; a recording still opening
// (a start, a resume) is neither and plays on.
bool PlaybackController::PausedByUser() { return m_first.IsPaused() || m_firstPauseOnPlay; }

void PlaybackController::StartDriveKeepingState(int drive) {
  const bool paused = PausedByUser();
  if (StartEntry(StartTrigger::kGroup, drive)) m_settlePaused = paused;
}

std::int64_t PlaybackController::PositionMs() {
  if (m_first.IsPlaying()) m_stepper.Forget();
  if (m_stepper.HeldFor(m_currentPath)) return m_stepper.PositionMs();
  m_clock1.Observe(m_first.GetTime(), m_now());
  return m_clock1.Estimate(m_now(), Rate(), m_first.IsPlaying());
}

std::int64_t PlaybackController::CompanionPositionMs(int channel) {
  CompanionSlot* s = SlotOf(channel);
  if (!s || s->path.empty()) return -1;
  // Stepped frames put every channel on the same picture time.
  if (m_stepper.HeldFor(m_currentPath) && !m_first.IsPlaying()) return m_stepper.PositionMs();
  s->clock.Observe(s->player->GetTime(), m_now());
  return s->clock.Estimate(m_now(), s->rate, s->player->IsPlaying());
}

const std::string& PlaybackController::CompanionPath(int channel) const {
  static const std::string kNone;
  const CompanionSlot* s = SlotOf(channel);
  return s ? s->path : kNone;
}

std::vector<std::string> PlaybackController::CompanionPaths() const {
  std::vector<std::string> paths;
  for (const CompanionSlot& s : Active())
    if (s.camera != m_leadCamera) paths.push_back(s.path);
  return paths;
}

std::vector<std::int64_t> PlaybackController::CompanionPositionsMs() {
  std::vector<std::int64_t> positions;
  for (CompanionSlot& s : Active())
    if (s.camera != m_leadCamera) positions.push_back(CompanionPositionMs(ChannelNumberOf(s)));
  return positions;
}

bool PlaybackController::FirstPicturePending(int channel) const {
  if (channel == 1) return m_firstPauseOnPlay;
  const CompanionSlot* s = SlotOf(channel);
  return s && s->pauseOnPlay;
}

std::int64_t PlaybackController::DrivePositionMs() {
  const std::int64_t position = PositionMs();
  return m_layout.DriveMsOf(m_catalog.CurrentIndex(), std::max<std::int64_t>(position, 0));
}

// -------------------------------------------------------------------- rate

void PlaybackController::ShowRate() {
  const PlaybackRate& rate = kPlaybackRates[m_rateIndex];
  m_transport.ShowRate(rate.label, rate.rate != 1.0);
}

// ------------------------------------------------------ events and timers

void PlaybackController::OnPlayerTime(std::int64_t ms) {
  // What the stopped channels posted belongs to the recording they left.
  if (IsSettling()) return;
  if (m_firstPauseOnPlay) {
    m_firstPauseOnPlay = false;
    m_first.Pause();
    m_first.SetTime(m_firstPauseAtMs);
    m_pausedSeekTarget = m_firstPauseAtMs;
  }
  // Paused on a target, the player's late time events (sent while it was
  // still running into its pause) are not where it stands.
  if (!m_first.IsPlaying() && m_pausedSeekTarget >= 0) ms = m_pausedSeekTarget;
  // The event carries the time the moment it changed: the best anchor.
  m_clock1.Observe(ms, m_now());
  ShowRecordingAt(ms);
}

void PlaybackController::OnPlayerState(PlayerState state) {
  switch (state) {
    case PlayerState::kOpening:
    case PlayerState::kPaused: m_transport.SetPlayButtonFace(0); break;
    case PlayerState::kBuffering:
    case PlayerState::kPlaying: m_transport.SetPlayButtonFace(1); break;
    default: break;
  }
}

// A channel opened and playing is paused on its first picture, then sent
// to `ms` exactly: the pause lands a moment after the start (later under
// load, and not alike on every channel), the seek of a paused player on
// the very picture asked.
void PlaybackController::PauseEveryChannelAt(std::int64_t ms) {
  m_firstPauseOnPlay = true;
  m_firstPauseAtMs = ms;
  for (CompanionSlot& s : Active()) {
    if (s.path.empty()) continue;
    s.pauseOnPlay = true;
    s.pauseAtMs = ms;
  }
}

void PlaybackController::ShowFirstPicture(CompanionSlot& s) {
  s.player->Stop();
  s.player->Play();
  s.pauseOnPlay = true;
  s.pauseAtMs = 0;
}

void PlaybackController::OnPlayerEnd() {
  if (IsSettling()) return;
  // A file sent back to its start that ends again before showing a single
  // picture would otherwise restart for ever.
  if (m_firstPauseOnPlay) {
    m_firstPauseOnPlay = false;
    return;
  }
  // A drive plays through; auto-play also carries on into the next drive.
  const int next = m_catalog.NextIndex();
  const int current = m_catalog.CurrentIndex();
  const bool sameDrive = next != -1 && m_catalog.DriveOf(next) == m_catalog.DriveOf(current);
  if (sameDrive) {
    StartEntry(StartTrigger::kEndOfFile, next);
    return;
  }
  if (next != -1 && m_autoPlayNext) {
    StartEntry(StartTrigger::kEndOfFile, next);
    m_driveView.InitMap();
    return;
  }
  ReturnToDriveStart();
}

// The drive (or the card) played to its end: back to the drive's first
// recording, every channel waiting on its first picture.
void PlaybackController::ReturnToDriveStart() {
  const int first = m_layout.Empty() ? 0 : m_layout.pieces.front().entry;
  m_first.Stop();
  if (!m_catalog.Select(first)) return;
  m_currentPath = m_catalog.PathOf(first);
  m_first.Open(m_currentPath, 0);
  m_surfaces.FitVideoSurfaces();
  m_first.Play();
  m_transport.SetSeekPosition(0);
  m_driveView.SetDrivePosition(0);
  StartSecondChannel(m_currentPath);
  PauseEveryChannelAt(0);
  ResetClocks(0);
}

void PlaybackController::OnCompanionEnd(int channel) {
  if (IsSettling()) return;
  CompanionSlot* s = SlotOf(channel);
  if (!s) return;
  if (s->pauseOnPlay) {
    s->pauseOnPlay = false;
    return;
  }
  // An end queued behind a change of recording belongs to the recording
  // the channel has already left; the one it plays now has not ended.
  if (s->player->IsPlaying()) return;
  // The front is about to move on to the next recording: going back to the
  // channel's first picture now would flash it for a moment.
  if (m_catalog.NextIndex() >= 0 && FirstEndsWithin(kRearHoldMs)) return;
  ShowFirstPicture(*s);
}

bool PlaybackController::FirstEndsWithin(std::int64_t ms) {
  if (!m_first.IsPlaying()) return false;
  const std::int64_t length = m_first.GetLength();
  const std::int64_t t = PositionMs();
  return length > 0 && t >= 0 && length - t <= ms;
}

void PlaybackController::ResetClocks(std::int64_t holdMs) {
  m_clock1.Reset();
  const std::int64_t until = m_now() + holdMs;
  for (CompanionSlot& s : m_slots) {
    s.clock.Reset();
    s.holdUntil = until;
  }
}

// A channel halted while channel 1 plays on (an end or a pause that came
// late, a stalled decoder) is started again at channel 1's time, unless its
// recording simply ended first.
bool PlaybackController::RestartStopped(CompanionSlot& s, std::int64_t now) {
  if (s.path.empty() || m_firstPauseOnPlay || s.pauseOnPlay) return false;
  if (!m_first.IsPlaying() || s.player->IsPlaying()) return false;
  if (PendingSeek() != PlaybackShared::kNoSeek || now < s.holdUntil) return false;
  const std::int64_t t1 = m_clock1.Estimate(now, Rate(), true);
  const std::int64_t length = s.player->GetLength();
  if (t1 < 0 || length <= 0 || t1 >= length - kSecondEndMarginMs) return false;
  s.player->Play();
  s.player->SetTime(t1);
  s.clock.Reset();
  s.holdUntil = now + kHoldAfterSeekMs;
  return true;
}

void PlaybackController::SyncTick() {
  ApplyCompanionSeeks();
  const std::int64_t now = m_now();
  m_clock1.Observe(m_first.GetTime(), now);
  for (CompanionSlot& s : Active()) {
    if (HoldPausedTarget(*s.player, s.pauseOnPlay, s.holdUntil, now)) continue;
    SyncSlot(s, now);
  }
  HoldPausedTarget(m_first, m_firstPauseOnPlay, m_firstHoldUntil, now);
}

// Paused on a target, a channel whose picture stands elsewhere (a seek or
// a pause that crossed another on its way) is sent there again, once a
// moment has passed for the last one to land.
bool PlaybackController::HoldPausedTarget(IPlayerChannel& channel, bool opening,
                                          std::int64_t& holdUntil, std::int64_t now) {
  if (m_first.IsPlaying() || m_pausedSeekTarget < 0 || opening) return false;
  if (PendingSeek() != PlaybackShared::kNoSeek || m_stepper.HeldFor(m_currentPath)) return true;
  if (!channel.HasMedia() || channel.GetLength() <= 0 || now < holdUntil) return true;
  const std::int64_t at = channel.GetTime();
  if (at >= 0 && std::llabs(at - m_pausedSeekTarget) <= kPausedToleranceMs) return true;
  channel.SetTime(m_pausedSeekTarget);
  holdUntil = now + kHoldAfterSeekMs;
  return true;
}

void PlaybackController::SyncSlot(CompanionSlot& s, std::int64_t now) {
  s.clock.Observe(s.player->GetTime(), now);
  if (RestartStopped(s, now)) return;
  const bool bothPlaying = m_first.IsPlaying() && s.player->IsPlaying() && !s.path.empty();
  if (!bothPlaying || s.pauseOnPlay || PendingSeek() != PlaybackShared::kNoSeek) {
    if (s.nudged) SetSlotRate(s, Rate());
    return;
  }
  if (now < s.holdUntil) return;
  const std::int64_t t1 = m_clock1.Estimate(now, Rate(), true);
  const std::int64_t t2 = s.clock.Estimate(now, s.rate, true);
  if (t1 < 0 || t2 < 0) return;
  const std::int64_t length = s.player->GetLength();
  if (length > 0 && t1 >= length - kSecondEndMarginMs) return;
  switch (SyncPolicy::Decide(t2 - t1, s.nudged)) {
    case SyncAction::kSeek:
      if (s.nudged) SetSlotRate(s, Rate());
      s.player->SetTime(t1);
      s.clock.Reset();
      s.holdUntil = now + kHoldAfterSeekMs;
      break;
    case SyncAction::kRunFaster:
      if (s.rate <= Rate()) SetSlotRate(s, Rate() * (1 + SyncPolicy::kNudge));
      break;
    case SyncAction::kRunSlower:
      if (s.rate >= Rate()) SetSlotRate(s, Rate() * (1 - SyncPolicy::kNudge));
      break;
    case SyncAction::kRunNormal: SetSlotRate(s, Rate()); break;
    case SyncAction::kNone: break;
  }
}

void PlaybackController::OnCompanionPlaying(int channel) {
  CompanionSlot* s = SlotOf(channel);
  if (IsSettling() || !s || !s->pauseOnPlay) return;
  s->pauseOnPlay = false;
  s->player->Pause();
  s->player->SetTime(s->pauseAtMs);
}

void PlaybackController::ApplyPendingSeek() {
  if (m_shared.pendingSeekMs.load() == PlaybackShared::kNoSeek) return;
  // A recording still opening ignores a seek: the target waits until its
  // length is known.
  if (m_first.GetLength() <= 0) return;
  const std::int64_t target = m_shared.pendingSeekMs.exchange(PlaybackShared::kNoSeek);
  if (target == PlaybackShared::kNoSeek) return;
  m_stepper.Forget();
  m_first.SetTime(target);
  for (CompanionSlot& s : Active()) s.seekWhenOpen = s.path.empty() ? -1 : target;
  ApplyCompanionSeeks();
  // Channels still running into their first pause stop there, not where
  // they opened.
  m_firstPauseAtMs = target;
  for (CompanionSlot& s : Active()) s.pauseAtMs = target;
  m_lastSeekTarget = target;
  m_lastSeekWall = m_now();
  m_pausedSeekTarget = m_first.IsPlaying() ? -1 : target;
  ResetClocks(kHoldAfterSeekMs);
  ShowRecordingAt(target);
}

void PlaybackController::ApplyCompanionSeeks() {
  for (CompanionSlot& s : Active()) {
    if (s.seekWhenOpen < 0 || s.player->GetLength() <= 0) continue;
    s.player->SetTime(std::exchange(s.seekWhenOpen, -1));
    s.clock.Reset();
  }
}

void PlaybackController::CountdownTick() {
  if (m_startCountdown == 0 || m_startCountdown == -1) return;
  --m_startCountdown;
  if (m_startCountdown == 0 && m_nextIndex != -1) StartEntry(StartTrigger::kCountdown, m_nextIndex);
}
