#include "player/RecordingChain.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>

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

}  // namespace

// One of the two players and what it has shown.
struct RecordingChain::Feed {
  RecordingChain* owner = nullptr;
  CVlcPlayer player;
  QImage drawing;  // the library draws the next picture here
  std::size_t recording = 0;
  std::int64_t offsetUs = 0;  // where in its recording it was opened
  int shown = 0;              // pictures shown since opened
  int lostBefore = 0;         // dropped by the library before its turn
  qint64 turnMs = 0;          // when its turn's first picture was (or would have been) shown
  bool anchored = false;      // turnMs taken from a picture the library timed
  bool waiting = false;       // paused on its first pictures until its turn
  bool pauseAsked = false;
  bool loaded = false;
  std::deque<QImage> held;  // pictures shown while waiting
  // The last picture it showed, and the one it delivered last: the library
  // shows that again when the next recording starts on the same output,
  // which is no picture of that one.
  QImage last, stale;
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
  for (auto& feed : m_feeds) {
    feed = std::make_unique<Feed>(binding);
    feed->owner = this;
    Build(*feed);
  }
}

RecordingChain::~RecordingChain() {
  // A stop under way off this thread holds a feed.
  m_stops.waitForDone();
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

void RecordingChain::Load(Feed& feed, std::size_t recording, std::int64_t offsetUs) {
  // Pictures and events of what the player showed before are stale now.
  feed.generation->fetch_add(1);
  feed.recording = recording;
  feed.offsetUs = offsetUs;
  feed.shown = 0;
  feed.waiting = true;
  feed.pauseAsked = false;
  feed.held.clear();
  {
    std::lock_guard<std::mutex> lock(feed.deliveredMutex);
    feed.stale = feed.delivered;
  }
  feed.loaded = recording < m_timeline.Count();
  if (!feed.loaded) {
    feed.player.Stop();
    return;
  }
  feed.player.Open(m_timeline.Piece(recording).path, offsetUs / 1000);
  feed.player.Play();
}

void RecordingChain::Cue(std::int64_t fromUs) {
  if (m_timeline.Empty()) return;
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
  Load(Active(), place.piece, place.offsetUs);
}

bool RecordingChain::Cued() const { return Active().waiting && !Active().held.empty(); }

void RecordingChain::OnPicture(Feed& feed, const QImage& picture) {
  const bool again = picture == feed.last;
  feed.last = picture;
  if (feed.waiting) {
    if (feed.held.empty() && picture == feed.stale) return;
    // A paused player shows its picture again now and then.
    if (!feed.held.empty() && again) return;
    feed.held.push_back(picture);
    if (!feed.pauseAsked) {
      feed.pauseAsked = true;
      SetPause(feed, true);
    }
    if (m_switchDue && &feed == &Waiting()) Switch();
    if (&feed == &Active() && !m_started && feed.held.size() == 1) {
      emit this->picture(picture);
      emit cued();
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
  // A player whose pause came too late runs on behind its held pictures.
  if (!m_queue.empty()) m_queue.push_back(picture);
  else emit this->picture(picture);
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
  const std::int64_t skipped =
      feed.offsetUs / std::max<std::int64_t>(1, m_timeline.Piece(feed.recording).PictureUs());
  return skipped + feed.shown + lost >= pictures;
}

// The library's end comes when its input is read, a picture or two before
// the last one is shown: the switch still waits for the recording's end on
// the clock.
void RecordingChain::OnEnd(Feed& feed) {
  if (&feed != &Active() || feed.waiting) return;
  const int generation = feed.generation->load();
  QTimer::singleShot(static_cast<int>(std::max<qint64>(0, EndMs(feed) - m_clock.elapsed())), this,
                     [this, &feed, generation] {
                       if (&feed == &Active() && feed.generation->load() == generation) Switch();
                     });
}

qint64 RecordingChain::EndMs(const Feed& feed) const {
  const ChainPiece& piece = m_timeline.Piece(feed.recording);
  const std::int64_t first = feed.offsetUs / std::max<std::int64_t>(1, piece.PictureUs());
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
    SetPause(active, false);
    if (active.recording + 1 < m_timeline.Count()) Load(Waiting(), active.recording + 1, 0);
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
}

void RecordingChain::Stop() {
  m_playing = false;
  m_started = false;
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
  const Feed& a = Active();
  if (a.recording >= m_timeline.Count()) return m_timeline.LengthUs();
  const ChainPiece& piece = m_timeline.Piece(a.recording);
  const std::int64_t shown = std::max(0, a.shown - 1);
  return m_timeline.StartUs(a.recording) + a.offsetUs + shown * piece.PictureUs();
}

CVlcPlayer& RecordingChain::Shown() { return Active().player; }

void RecordingChain::PresentQueued() {
  if (m_queue.empty()) {
    m_presenter.stop();
    if (m_queueFeed && m_queueFeed == &Active() && m_playing) SetPause(*m_queueFeed, false);
    m_queueFeed = nullptr;
    return;
  }
  emit picture(m_queue.front());
  m_queue.pop_front();
}
