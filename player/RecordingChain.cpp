#include "player/RecordingChain.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>

#include "player/FramePicture.h"
#include "player/PictureMatch.h"
#include "player/VlcEventTypes.h"

namespace {

using LockFn = void*(void*, void**);
using DisplayFn = void(void*, void*);
using SetCallbacksFn = void(libvlc_media_player_t*, LockFn*, void*, DisplayFn*, void*);
using SetFormatFn = void(libvlc_media_player_t*, const char*, unsigned, unsigned, unsigned);
using SetPauseFn = void(libvlc_media_player_t*, int);
using GetMediaFn = libvlc_media_t*(libvlc_media_player_t*);
using MediaReleaseFn = void(libvlc_media_t*);

// The head of the library's media statistics record (libvlc_media_stats_t).
struct MediaStats {
  int readBytes;
  float inputBitrate;
  int demuxReadBytes;
  float demuxBitrate;
  int demuxCorrupted, demuxDiscontinuity, decodedVideo, decodedAudio;
  int displayedPictures, lostPictures;
  int rest[16];
};
using GetStatsFn = int(libvlc_media_t*, MediaStats*);

// A cue's player paused near its picture gives the pictures already on
// their way within this.
constexpr int kStepRetryMs = 60;
// A cue keeps this many of the last pictures its player gave, to tell the
// one asked by its likeness among them.
constexpr std::size_t kMatchWindow = 6;
// The file's picture and the library's of the same picture differ by less
// than this (they are the same bits where both scale alike); two pictures
// of a moving scene by more. A cue that finds none this alike opens the
// recording again, this many times.
constexpr double kSamePicture = 1.0;
constexpr int kCueRetries = 3;
// A paused cue player that gave nothing for this many of those has no more
// pictures to give.
constexpr int kIdleSteps = 3;
// A cue paused before its picture runs on a picture at a time, this often.
constexpr int kRunOns = 4;
// A picture due this close is shown now rather than a timer's turn later.
constexpr std::int64_t kDueLeewayUs = 2000;

}  // namespace

// One of the two players and what it has shown.
struct RecordingChain::Feed {
  RecordingChain* owner = nullptr;
  CVlcPlayer player;
  QImage drawing;  // the library draws the next picture here
  std::size_t recording = 0;
  std::int64_t offsetUs = 0;  // the time of its first picture held or shown
  int shown = 0;              // pictures shown since opened
  int received = 0;           // pictures received while waiting
  // The picture it was opened on, and the one to hold first: those before
  // it are passed over, counted with the ones the library dropped.
  std::int64_t key = 0, target = 0;
  // A cue's picture is told by its likeness to the file's own picture at
  // that time (`wanted`, decoded off this thread) among the last pictures
  // received (`recent`, with their counted places).
  bool matching = false;
  bool ended = false;  // its input has ended
  QImage wanted;
  bool wantedReady = false;
  struct Received {
    std::int64_t index;  // its place by the library's count
    QImage picture, form;
  };
  std::deque<Received> recent;
  int retries = 0;  // cues opened again for want of the picture
  int runOns = 0;   // times run on past a pause that came too early
  bool inputEnded = false;
  int idleSteps = 0;      // steps asked since the last picture
  int lostBefore = 0;     // dropped by the library before its turn
  qint64 turnMs = 0;      // when its turn's first picture was (or would have been) shown
  bool anchored = false;  // turnMs taken from a picture the library timed
  bool waiting = false;   // paused on its first pictures until its turn
  bool pauseAsked = false;
  bool loaded = false;
  std::deque<QImage> held;  // pictures shown while waiting
  // The last picture it showed, and the one it delivered last: the library
  // shows that again when the next recording starts on the same output,
  // which is no picture of that one.
  QImage last, stale, staleDrawn;
  std::mutex deliveredMutex;
  QImage delivered;
  // Set while the player is being stopped off this thread.
  bool stopping = false;
  // Posts from the library's threads check this; a generation of 0 means
  // the feed is being torn down.
  std::shared_ptr<std::atomic<int>> generation = std::make_shared<std::atomic<int>>(1);

  explicit Feed(VlcBinding& binding) : player(binding) {}
};

RecordingChain::RecordingChain(ChainTimeline timeline, QSize pictureSize, VlcBinding& binding)
    : m_timeline(std::move(timeline)), m_size(pictureSize), m_binding(binding) {
  m_clock.start();
  connect(&m_presenter, &QTimer::timeout, this, &RecordingChain::PresentQueued);
  m_pacer.setSingleShot(true);
  m_pacer.setTimerType(Qt::PreciseTimer);
  connect(&m_pacer, &QTimer::timeout, this, &RecordingChain::PaceOut);
  m_stepper.setSingleShot(true);
  m_stepper.setInterval(kStepRetryMs);
  connect(&m_stepper, &QTimer::timeout, this, &RecordingChain::KeepStepping);
  for (auto& feed : m_feeds) {
    feed = std::make_unique<Feed>(binding);
    feed->owner = this;
    Build(*feed);
  }
}

RecordingChain::~RecordingChain() {
  // A stop under way off this thread holds a feed.
  m_stops.waitForDone();
  m_decodes.waitForDone();
  for (auto& feed : m_feeds) {
    feed->generation->store(0);
    feed->player.Stop();
  }
}

bool RecordingChain::IsAvailable() const { return m_feeds[0]->player.IsAvailable(); }

void RecordingChain::Build(Feed& feed) {
  libvlc_media_player_t* handle = feed.player.Handle();
  auto* callbacks = m_binding.Lookup<SetCallbacksFn>("libvlc_video_set_callbacks");
  auto* format = m_binding.Lookup<SetFormatFn>("libvlc_video_set_format");
  if (!handle || !callbacks || !format) return;
  feed.drawing = QImage(m_size, QImage::Format_RGB32);
  callbacks(handle, &LockPicture, nullptr, &ShowPicture, &feed);
  format(handle, "RV32", static_cast<unsigned>(m_size.width()),
         static_cast<unsigned>(m_size.height()),
         static_cast<unsigned>(feed.drawing.bytesPerLine()));
  feed.player.AttachEvents(&OnPlayerEvent, &feed);
}

// Library threads: the picture the library draws next, and the moment it is
// to be shown.
void* RecordingChain::LockPicture(void* opaque, void** planes) {
  planes[0] = static_cast<Feed*>(opaque)->drawing.bits();
  return nullptr;
}

void RecordingChain::ShowPicture(void* opaque, void*) {
  auto* feed = static_cast<Feed*>(opaque);
  const QImage copy = feed->drawing.copy();
  {
    std::lock_guard<std::mutex> lock(feed->deliveredMutex);
    feed->delivered = copy;
  }
  const int generation = feed->generation->load();
  std::weak_ptr<std::atomic<int>> alive = feed->generation;
  QMetaObject::invokeMethod(
      feed->owner,
      [feed, copy, generation, alive] {
        const auto now = alive.lock();
        if (now && now->load() == generation) feed->owner->OnPicture(*feed, copy);
      },
      Qt::QueuedConnection);
}

void RecordingChain::OnPlayerEvent(const libvlc_event_t* event, void* opaque) {
  if (VlcEventTypeOf(event) != kVlcEndReached) return;
  auto* feed = static_cast<Feed*>(opaque);
  const int generation = feed->generation->load();
  std::weak_ptr<std::atomic<int>> alive = feed->generation;
  QMetaObject::invokeMethod(
      feed->owner,
      [feed, generation, alive] {
        const auto now = alive.lock();
        if (now && now->load() == generation) feed->owner->OnEnd(*feed);
      },
      Qt::QueuedConnection);
}

void RecordingChain::SetPause(Feed& feed, bool on) {
  if (auto* pause = m_binding.Lookup<SetPauseFn>("libvlc_media_player_set_pause"))
    pause(feed.player.Handle(), on ? 1 : 0);
}

void RecordingChain::Load(Feed& feed, std::size_t recording, std::int64_t offsetUs, bool match) {
  // Pictures and events of what the player showed before are stale now.
  feed.generation->fetch_add(1);
  feed.recording = recording;
  feed.offsetUs = offsetUs;
  feed.shown = 0;
  feed.received = 0;
  feed.key = feed.target = 0;
  feed.matching = false;
  feed.ended = false;
  feed.recent.clear();
  feed.retries = 0;
  feed.runOns = 0;
  feed.inputEnded = false;
  feed.waiting = true;
  feed.pauseAsked = false;
  feed.held.clear();
  {
    std::lock_guard<std::mutex> lock(feed.deliveredMutex);
    feed.stale = feed.delivered;
  }
  // A paused player has often drawn the picture after the one it delivered
  // last; that is the one it shows again.
  feed.staleDrawn = feed.drawing.copy();
  feed.loaded = recording < m_timeline.Count();
  // Opened on a running or paused input, the library passes over the new
  // recording's first picture now and then without counting it as dropped:
  // the player is stopped first (quick for a stopped or paused one).
  feed.player.Stop();
  if (!feed.loaded) return;
  // The library starts exactly on a key picture only: it opens there and
  // the pictures up to the one asked are passed over.
  const ChainPiece& piece = m_timeline.Piece(recording);
  std::int64_t startUs = offsetUs;
  if (piece.pictures > 0) {
    const std::int64_t target =
        std::clamp<std::int64_t>(piece.PictureAt(offsetUs), 0, piece.pictures - 1);
    const std::int64_t key = target > 0 ? KeyPictureAtOrBefore(piece, target) : 0;
    feed.offsetUs = piece.TimeOf(target);
    feed.key = key;
    feed.target = target;
    startUs = piece.TimeOf(key);
    if (match) RequestWanted(feed);
  }
  feed.player.Open(piece.path, startUs / 1000);
  feed.player.SetRate(m_rate);
  feed.player.Play();
}

void RecordingChain::Cue(std::int64_t fromUs) {
  if (m_timeline.Empty()) return;
  m_out.clear();
  m_pacer.stop();
  if (StepOn(fromUs)) return;
  m_playing = false;
  m_started = false;
  m_switchDue = false;
  for (auto& feed : m_feeds) feed->generation->fetch_add(1);
  // A player being stopped off this thread is not to be opened meanwhile:
  // the cue follows the stop.
  m_cueAtUs = fromUs;
  m_queue.clear();
  m_presenter.stop();
  m_queueFeed = nullptr;
  if (std::any_of(m_feeds.begin(), m_feeds.end(), [](auto& f) { return f->stopping; })) return;
  CueNow();
}

void RecordingChain::CueNow() {
  const ChainTimeline::Place place = m_timeline.PlaceOf(m_cueAtUs);
  m_cueAtUs = -1;
  m_active = 0;
  Waiting().player.Stop();
  Waiting().loaded = false;
  Load(Active(), place.piece, place.offsetUs, true);
}

bool RecordingChain::Cued() const { return Active().waiting && !Active().held.empty(); }

void RecordingChain::OnPicture(Feed& feed, const QImage& picture) {
  const bool again = picture == feed.last;
  feed.last = picture;
  if (feed.waiting) {
    if (feed.received == 0 && (picture == feed.stale || picture == feed.staleDrawn)) return;
    // A paused player shows its picture again now and then.
    if (feed.received > 0 && again) return;
    ++feed.received;
    feed.idleSteps = 0;
    // A cue runs up to its picture and pauses there; the next recording
    // pauses on its first.
    if (!feed.pauseAsked && !feed.matching) {
      feed.pauseAsked = true;
      SetPause(feed, true);
    }
    if (!feed.held.empty()) {
      feed.held.push_back(picture);
      if (m_switchDue && &feed == &Waiting()) Switch();
    } else if (Land(feed, picture)) {
      Landed(feed);
    }
    return;
  }
  if (&feed != &Active()) return;
  ++feed.shown;
  const int lost = LostPictures(feed) - feed.lostBefore;
  if (m_queue.empty()) {
    // The library's clock starts a little after the resume, and a busy
    // machine shows a picture late, never early: the recording's end is
    // reckoned from the earliest start its pictures (and those it dropped)
    // imply.
    const qint64 start = m_clock.elapsed() - (feed.shown - 1 + lost) *
                                                 m_timeline.Piece(feed.recording).PictureUs() /
                                                 1000;
    feed.turnMs = feed.anchored ? std::min(feed.turnMs, start) : start;
    feed.anchored = true;
  }
  const ChainPiece& piece = m_timeline.Piece(feed.recording);
  const std::int64_t index = piece.PictureAt(feed.offsetUs) + feed.shown - 1 + lost;
  // A player whose pause came too late runs on behind its held pictures.
  if (!m_queue.empty()) m_queue.push_back(picture);
  else HandOut(picture, feed.recording, std::min<std::int64_t>(index, piece.pictures - 1));
  if (LastShown(feed, lost)) {
    // One period after the last picture, and not before the library's clock
    // has the recording's end: a count can run ahead when the library
    // counts a picture as dropped that it then shows.
    const auto period = static_cast<int>(m_timeline.Piece(feed.recording).PictureUs() / 1000);
    const auto wait = static_cast<int>(std::max<qint64>(period, EndMs(feed) - m_clock.elapsed()));
    const int generation = feed.generation->load();
    QTimer::singleShot(wait, this, [this, &feed, generation] {
      if (&feed == &Active() && feed.generation->load() == generation) Switch();
    });
  }
}

int RecordingChain::LostPictures(Feed& feed) {
  int lost = 0;
  auto* get = m_binding.Lookup<GetMediaFn>("libvlc_media_player_get_media");
  auto* stats = m_binding.Lookup<GetStatsFn>("libvlc_media_get_stats");
  auto* release = m_binding.Lookup<MediaReleaseFn>("libvlc_media_release");
  if (libvlc_media_t* media = get ? get(feed.player.Handle()) : nullptr) {
    MediaStats s{};
    if (stats && stats(media, &s)) lost = s.lostPictures;
    if (release) release(media);
  }
  return lost;
}

bool RecordingChain::LastShown(const Feed& feed, int lost) const {
  const std::int64_t pictures = m_timeline.Piece(feed.recording).pictures;
  if (pictures <= 0) return false;
  const std::int64_t skipped = m_timeline.Piece(feed.recording).PictureAt(feed.offsetUs);
  return skipped + feed.shown + lost >= pictures;
}

// The library's end comes when its input is read, a picture or two before
// the last one is shown: the switch still waits for the recording's end on
// the clock.
void RecordingChain::OnEnd(Feed& feed) {
  // A paused player whose input has ended keeps its last pictures until it
  // runs on: a cue on one of them lets it run to it.
  if (feed.waiting) feed.inputEnded = true;
  if (feed.waiting && feed.held.empty() && feed.received > 0) {
    feed.ended = true;
    m_stepper.start();
  }
  if (&feed != &Active() || feed.waiting) return;
  const int generation = feed.generation->load();
  QTimer::singleShot(static_cast<int>(std::max<qint64>(0, EndMs(feed) - m_clock.elapsed())), this,
                     [this, &feed, generation] {
                       if (&feed == &Active() && feed.generation->load() == generation) Switch();
                     });
}

qint64 RecordingChain::EndMs(const Feed& feed) const {
  const ChainPiece& piece = m_timeline.Piece(feed.recording);
  const std::int64_t first = piece.PictureAt(feed.offsetUs);
  return feed.turnMs + (piece.pictures - first) * piece.PictureUs() / 1000;
}

void RecordingChain::Play() {
  if (m_playing) return;
  m_playing = true;
  Feed& active = Active();
  if (!m_started) {
    m_started = true;
    active.waiting = false;
    active.shown = static_cast<int>(active.held.size());
    active.lostBefore = LostPictures(active);
    active.turnMs = m_clock.elapsed();
    active.anchored = false;
    // Pictures held after the cued one follow it, by the clock.
    if (m_pace) {
      const std::int64_t first = m_timeline.Piece(active.recording).PictureAt(active.offsetUs);
      for (std::size_t i = 1; i < active.held.size(); ++i)
        HandOut(active.held[i], active.recording, first + static_cast<std::int64_t>(i));
    }
    SetPause(active, false);
    // Cued on its last picture, the recording has nothing more to play.
    const ChainPiece& piece = m_timeline.Piece(active.recording);
    if (piece.pictures > 0 &&
        piece.PictureAt(active.offsetUs) + static_cast<std::int64_t>(active.held.size()) >=
            piece.pictures) {
      const int generation = active.generation->load();
      QTimer::singleShot(static_cast<int>(piece.PictureUs() / 1000), this,
                         [this, &active, generation] {
                           if (&active == &Active() && active.generation->load() == generation)
                             Switch();
                         });
    }
    Feed& next = Waiting();
    const bool nextReady = next.stopping || (next.loaded && next.recording == active.recording + 1);
    if (!nextReady && active.recording + 1 < m_timeline.Count())
      Load(next, active.recording + 1, 0);
    return;
  }
  if (!m_queue.empty()) m_presenter.start();
  else SetPause(active, false);
}

void RecordingChain::Pause() {
  if (!m_playing) return;
  m_playing = false;
  m_presenter.stop();
  SetPause(Active(), true);
  // What was due later shows now: the picture paused on is the last one
  // the player gave.
  m_pacer.stop();
  if (!m_out.empty()) Emit(m_out.back().picture, m_out.back().recording, m_out.back().index);
  m_out.clear();
}

void RecordingChain::Stop() {
  m_playing = false;
  m_started = false;
  m_out.clear();
  m_pacer.stop();
  m_stepper.stop();
  m_queue.clear();
  m_presenter.stop();
  m_queueFeed = nullptr;
  for (auto& feed : m_feeds) {
    feed->generation->fetch_add(1);
    feed->player.Stop();
    feed->loaded = false;
  }
}

// The recording shown has shown its last picture a period ago (or ended):
// the waiting player's held pictures follow, one a period, and it runs on
// from the last of them; the player let go opens the recording after it.
void RecordingChain::Switch() {
  Feed& old = Active();
  Feed& next = Waiting();
  if (next.stopping) {
    m_switchDue = true;  // its first picture switches once it is open
    return;
  }
  if (!next.loaded || next.recording != old.recording + 1) {
    m_playing = false;
    emit ended();
    return;
  }
  // Not ready yet (a slow machine): its first picture switches.
  m_switchDue = next.held.empty();
  if (m_switchDue) return;
  m_active = 1 - m_active;
  next.waiting = false;
  next.shown = static_cast<int>(next.held.size());
  next.lostBefore = LostPictures(next);
  next.turnMs = m_clock.elapsed();
  next.anchored = false;
  emit recordingChanged(static_cast<int>(next.recording));
  // By the drive clock its held pictures are handed out at their times and
  // it runs on at once: what it gives early waits for the clock.
  if (m_pace) {
    for (std::size_t i = 0; i < next.held.size(); ++i)
      HandOut(next.held[i], next.recording, static_cast<std::int64_t>(i));
    SetPause(next, false);
    Recycle(old, next.recording + 1);
    return;
  }
  // Its held pictures follow one a period; it runs on after the last.
  m_queue.assign(next.held.begin(), next.held.end());
  m_queueFeed = &next;
  m_presenter.setInterval(static_cast<int>(m_timeline.Piece(next.recording).PictureUs() / 1000));
  PresentQueued();
  m_presenter.start();
  Recycle(old, next.recording + 1);
}

// The library's stop waits for its threads (tens of milliseconds): it runs
// off this thread, then the player opens `recording`. Whatever the player
// still posts until then is stale.
void RecordingChain::Recycle(Feed& feed, std::size_t recording) {
  const int generation = feed.generation->fetch_add(1) + 1;
  feed.stopping = true;
  feed.loaded = false;
  QPointer<RecordingChain> self(this);
  m_stops.start([self, &feed, recording, generation] {
    feed.player.Stop();
    QMetaObject::invokeMethod(
        feed.owner,
        [self, &feed, recording, generation] {
          if (!self) return;
          feed.stopping = false;
          if (self->m_cueAtUs >= 0) self->CueNow();
          else if (feed.generation->load() == generation) self->Load(feed, recording, 0);
        },
        Qt::QueuedConnection);
  });
}

std::size_t RecordingChain::Recording() const { return Active().recording; }

std::int64_t RecordingChain::PositionUs() const {
  if (m_shownRecording >= m_timeline.Count()) return m_timeline.LengthUs();
  return m_timeline.StartUs(m_shownRecording) +
         m_timeline.Piece(m_shownRecording).TimeOf(m_shownPicture);
}

CVlcPlayer& RecordingChain::Shown() { return Active().player; }

void RecordingChain::PresentQueued() {
  if (m_queue.empty()) {
    m_presenter.stop();
    if (m_queueFeed && m_queueFeed == &Active() && m_playing) SetPause(*m_queueFeed, false);
    m_queueFeed = nullptr;
    return;
  }
  const Feed& shown = *m_queueFeed;
  Emit(m_queue.front(), shown.recording,
       m_timeline.Piece(shown.recording).PictureAt(shown.offsetUs) + shown.shown -
           static_cast<std::int64_t>(m_queue.size()));
  m_queue.pop_front();
}

void RecordingChain::SetPace(const DriveClock* clock, const ChainTimeline* drive) {
  m_pace = clock;
  m_drive = drive;
}

void RecordingChain::SetRate(float rate) {
  m_rate = rate;
  for (auto& feed : m_feeds) feed->player.SetRate(rate);
}

void RecordingChain::Emit(const QImage& picture, std::size_t recording, std::int64_t index) {
  m_shownRecording = recording;
  m_shownPicture = index;
  emit this->picture(picture);
}

void RecordingChain::HandOut(const QImage& picture, std::size_t recording, std::int64_t index) {
  if (!m_pace) {
    Emit(picture, recording, index);
    return;
  }
  const bool onDrive = m_drive && recording < m_drive->Count();
  const std::int64_t startUs =
      onDrive ? m_drive->StartUs(recording) : m_timeline.StartUs(recording);
  const std::int64_t driveUs = startUs + m_timeline.Piece(recording).TimeOf(index);
  m_out.push_back({picture, recording, index, m_pace->DueUs(driveUs, MonotonicUs())});
  PaceOut();
}

// The newest picture due is shown; older ones due with it come too late to
// be worth a moment on screen. The next one waits for its time.
void RecordingChain::PaceOut() {
  const std::int64_t now = MonotonicUs();
  std::size_t due = 0;
  while (due < m_out.size() && m_out[due].dueUs <= now + kDueLeewayUs) ++due;
  if (due > 0) {
    const Timed shown = m_out[due - 1];
    m_out.erase(m_out.begin(), m_out.begin() + static_cast<std::ptrdiff_t>(due));
    m_lateUs = now - shown.dueUs;
    Emit(shown.picture, shown.recording, shown.index);
  }
  if (m_out.empty()) return;
  const std::int64_t waitUs = m_out.front().dueUs - now;
  m_pacer.start(static_cast<int>(std::max<std::int64_t>(0, waitUs / 1000)));
}

// A picture received while waiting with none held. Counted: the first is
// held (the next recording's first picture, or a later one when the library
// dropped it). Matched: the player runs from the key picture and is paused
// when its count nears the target; the pictures it gave up to then and
// while the pause came are kept, and the one like the file's picture is
// held first, with those after it. The library's count can be a picture or
// two off; its likeness is not.
bool RecordingChain::Land(Feed& feed, const QImage& picture) {
  const std::int64_t index = feed.key + feed.received - 1 + LostPictures(feed);
  const ChainPiece& piece = m_timeline.Piece(feed.recording);
  if (!feed.matching) {
    if (piece.pictures > 0) feed.offsetUs = piece.TimeOf(index);
    feed.held.push_back(picture);
    return true;
  }
  feed.recent.push_back({index, picture, MatchForm(picture)});
  if (feed.recent.size() > kMatchWindow) feed.recent.pop_front();
  // The last picture shows only as the input ends: a cue on it runs there.
  // Each cue opened again pauses earlier: the picture after a pause or a
  // resume is the one the library drops most.
  const std::int64_t early = 1 + 2 * feed.retries;
  if (!feed.pauseAsked && index + early >= feed.target && feed.target < piece.pictures - 1) {
    feed.pauseAsked = true;
    SetPause(feed, true);
    m_stepper.start();
  }
  return Decide(feed);
}

// Whether the cue can be decided on the pictures it has: one of them is the
// file's picture, or no more are coming.
bool RecordingChain::CanDecide(const Feed& feed) const {
  if (!feed.wantedReady || feed.recent.empty()) return false;
  if (feed.wanted.isNull()) return true;
  return std::any_of(feed.recent.begin(), feed.recent.end(), [&](const auto& r) {
    return PictureDifference(r.form, feed.wanted) <= kSamePicture;
  });
}

bool RecordingChain::Decide(Feed& feed) {
  if (!CanDecide(feed) && !(feed.ended && feed.wantedReady && !feed.recent.empty())) return false;
  std::vector<QImage> forms;
  std::size_t counted = 0;
  for (std::size_t i = 0; i < feed.recent.size(); ++i) {
    forms.push_back(feed.recent[i].form);
    if (feed.recent[i].index <= feed.target) counted = i;
  }
  const std::size_t best = feed.wanted.isNull() ? counted : BestMatch(forms, feed.wanted, counted);
  // None of them is the file's picture: the library passed over more than
  // the window holds. Opened again, it lands elsewhere.
  if (!feed.wanted.isNull() && PictureDifference(forms[best], feed.wanted) > kSamePicture &&
      feed.retries < kCueRetries) {
    const int retries = feed.retries + 1;
    Load(feed, feed.recording, m_timeline.Piece(feed.recording).TimeOf(feed.target), true);
    feed.retries = retries;
    return false;
  }
  for (std::size_t i = best; i < feed.recent.size(); ++i)
    feed.held.push_back(feed.recent[i].picture);
  feed.recent.clear();
  feed.matching = false;
  feed.offsetUs = m_timeline.Piece(feed.recording).TimeOf(feed.target);
  return true;
}

void RecordingChain::Landed(Feed& feed) {
  if (m_switchDue && &feed == &Waiting()) Switch();
  if (&feed != &Active() || m_started) return;
  Emit(feed.held.front(), feed.recording,
       m_timeline.Piece(feed.recording).PictureAt(feed.offsetUs));
  emit cued();
}

// The file's own picture at the target, decoded off this thread.
void RecordingChain::RequestWanted(Feed& feed) {
  feed.matching = true;
  feed.wanted = QImage();
  feed.wantedReady = false;
  feed.recent.clear();
  const ChainPiece& piece = m_timeline.Piece(feed.recording);
  const std::string path = piece.path;
  const std::int64_t target = feed.target;
  // The picture at or before a time: its start, rounded up to the
  // millisecond, is within it.
  const std::int64_t ms = (piece.TimeOf(target) + 999) / 1000;
  const int generation = feed.generation->load();
  std::weak_ptr<std::atomic<int>> alive = feed.generation;
  Feed* f = &feed;
  m_decodes.start([this, f, path, ms, target, generation, alive] {
    const QImage form = MatchForm(FramePicture(path, ms));
    QMetaObject::invokeMethod(
        this,
        [this, f, form, target, generation, alive] {
          const auto now = alive.lock();
          if (!now || now->load() != generation || !f->matching || f->target != target) return;
          f->wanted = form;
          f->wantedReady = true;
          if (f->waiting && f->held.empty() && Decide(*f)) Landed(*f);
        },
        Qt::QueuedConnection);
  });
}

// A cue's player that was paused near its picture and gives no more
// pictures is decided on those it gave.
void RecordingChain::KeepStepping() {
  for (auto& feed : m_feeds) {
    if (!feed->waiting || !feed->held.empty() || !feed->matching) continue;
    if (!feed->pauseAsked && !feed->inputEnded) continue;
    feed->ended = ++feed->idleSteps > kIdleSteps || feed->ended;
    if (!feed->ended) {
      m_stepper.start();
      continue;
    }
    // Paused before the picture (the count ran ahead): run on a picture.
    if (!feed->inputEnded && !CanDecide(*feed) && feed->runOns < kRunOns) {
      ++feed->runOns;
      feed->ended = false;
      feed->idleSteps = 0;
      feed->pauseAsked = false;
      SetPause(*feed, false);
      continue;
    }
    if (Decide(*feed)) Landed(*feed);
  }
}

// A paused chain asked for a picture a little ahead in the recording it
// shows steps its player on to it: the pictures it already holds first,
// then one asked of the library at a time. A key picture between them means
// opening there is as quick.
bool RecordingChain::StepOn(std::int64_t fromUs) {
  Feed& feed = Active();
  if (m_playing || m_cueAtUs >= 0 || !m_queue.empty() || feed.stopping || !feed.loaded)
    return false;
  if (feed.waiting && feed.held.empty()) return false;
  const ChainTimeline::Place place = m_timeline.PlaceOf(fromUs);
  const ChainPiece& piece = m_timeline.Piece(feed.recording);
  if (place.piece != feed.recording || piece.pictures <= 0) return false;
  const std::int64_t target = std::min(piece.PictureAt(place.offsetUs), piece.pictures - 1);
  const std::int64_t current = feed.waiting ? piece.PictureAt(feed.offsetUs) : m_shownPicture;
  if (target < current || (target > current + 1 && KeyPictureAtOrBefore(piece, target) > current))
    return false;
  if (!feed.waiting) {
    // Paused after playing: from here on it waits as a cued player does.
    feed.waiting = true;
    feed.held.assign(1, feed.last);
    feed.received = 1;
    feed.key = current - LostPictures(feed);
    feed.pauseAsked = true;
    m_started = false;
  }
  // The pictures held run from `current` on; those after them are asked for.
  const auto held = static_cast<std::int64_t>(feed.held.size());
  feed.offsetUs = piece.TimeOf(target);
  if (target < current + held) {
    feed.held.erase(feed.held.begin(), feed.held.begin() + (target - current));
    Emit(feed.held.front(), feed.recording, target);
    emit cued();
    return true;
  }
  feed.held.clear();
  feed.target = target;
  RequestWanted(feed);
  feed.pauseAsked = false;
  SetPause(feed, false);
  return true;
}
