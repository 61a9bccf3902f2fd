/*
 * Six ways of playing one drive's channels side by side for the gapless benchmark, picked by name
 * in MakeEngine: `today` reopens one player per channel at each end event; `chain` plays one
 * remuxed stream per channel through ChainInput; `callbacks` and `swap` keep two players per
 * channel and switch between them; `frames` and `group` use RecordingChain and ChainGroup. Library
 * calls CVlcPlayer does not wrap are looked up by name and skipped when missing. Events arriving
 * on library threads are posted to a QObject's thread before they touch engine state. Each engine
 * puts its surfaces into the given places, one per channel, and starts from the drive's beginning.
 */
#include "bench/gapless/Engines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

#include "bench/gapless/ChainInput.h"
#include "controls/PictureSurface.h"
#include "controls/VideoStatic.h"
#include "player/CVlcPlayer.h"
#include "player/ChainGroup.h"
#include "player/RecordingChain.h"
#include "player/VlcEventTypes.h"

namespace gapless {

namespace {

// The library's calls the prototypes make beyond the channel's own, looked
// up in the loaded library as the channel does.
template <class Fn>
Fn* Vlc(const char* name) {
  // Null when the loaded library has no function of that name.
  return VlcBinding::Shared().Lookup<Fn>(name);
}
using LockCb = void*(void*, void**);
using DisplayCb = void(void*, void*);
using SetCallbacksFn = void(libvlc_media_player_t*, LockCb*, void*, DisplayCb*, void*);
using SetFormatFn = void(libvlc_media_player_t*, const char*, unsigned, unsigned, unsigned);
using EventManagerFn = libvlc_event_manager_t*(libvlc_media_player_t*);
using AttachFn = int(libvlc_event_manager_t*, int, VlcEventCallback, void*);
using SetPauseFn = void(libvlc_media_player_t*, int);
using GetMediaFn = libvlc_media_t*(libvlc_media_player_t*);
using MediaReleaseFn = void(libvlc_media_t*);
// The head of the library's media statistics record.
struct MediaStats {
  int readBytes;
  float inputBitrate;
  int demuxReadBytes;
  float demuxBitrate;
  int demuxCorrupted, demuxDiscontinuity, decodedVideo, decodedAudio;
  // Only lostPictures is read; the fields before it must follow the library's record in order and
  // size, and `rest` leaves room for the fields after them.
  int displayedPictures, lostPictures;
  int rest[16];
};
using GetStatsFn = int(libvlc_media_t*, MediaStats*);
constexpr int kVoutEvent = 274;

// Does nothing when the library lacks the call.
void SetPause(CVlcPlayer& p, int on) {
  if (auto* f = Vlc<SetPauseFn>("libvlc_media_player_set_pause")) f(p.Handle(), on);
}
void Attach(CVlcPlayer& p, int type, VlcEventCallback cb, void* owner) {
  auto* manager = Vlc<EventManagerFn>("libvlc_media_player_event_manager");
  auto* attach = Vlc<AttachFn>("libvlc_event_attach");
  if (manager && attach) attach(manager(p.Handle()), type, cb, owner);
}
// Takes a reference to the player's current media and releases it after reading; 0 when there is
// no media, and the zeroed record gives 0 when the stats call is missing.
int LostPictures(CVlcPlayer& p) {
  auto* get = Vlc<GetMediaFn>("libvlc_media_player_get_media");
  auto* stats = Vlc<GetStatsFn>("libvlc_media_get_stats");
  auto* release = Vlc<MediaReleaseFn>("libvlc_media_release");
  libvlc_media_t* media = get ? get(p.Handle()) : nullptr;
  if (!media) return 0;
  MediaStats s{};
  if (stats) stats(media, &s);
  if (release) release(media);
  return s.lostPictures;
}

// Runs `fn` on the thread of `context` (from a library thread).
template <class Fn>
void Post(QObject* context, Fn fn) {
  // Queued: `fn` runs later from the event loop of the thread `context` lives in, not on the
  // library thread that calls Post.
  QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

// The place owns the new surface through Qt's parent; its size is taken from the place once.
CVideoStatic* NativeSurface(QWidget* place) {
  auto* surface = new CVideoStatic(place);
  surface->setGeometry(place->rect());
  surface->show();
  return surface;
}

// Which recording and time a drive time falls on, for equal recordings.
struct DrivePlace {
  std::size_t recording = 0;
  std::int64_t offsetMs = 0;
};

// ------------------------------------------------------------------ today

class TodayEngine : public Engine {
 public:
  // Recording length comes from the first channel's first recording and is used for all channels;
  // it stays 5000 ms when that chain is empty.
  bool Start(const DrivePaths& drive, const std::vector<QWidget*>& places) override {
    m_drive = drive;
    const ChainTimeline timeline = ProbeChain(drive.front());
    if (!timeline.Empty()) m_recordingMs = timeline.Piece(0).lengthUs / 1000;
    for (std::size_t c = 0; c < drive.size(); ++c) {
      auto ch = std::make_unique<Channel>();
      ch->engine = this;
      ch->index = c;
      ch->player.SetWindow(NativeSurface(places[c])->VideoWindowId());
      ch->player.AttachEvents(&OnEvent, ch.get());
      m_channels.push_back(std::move(ch));
    }
    for (auto& ch : m_channels) Begin(*ch, 0, 0);
    return m_channels.front()->player.IsAvailable();
  }
  void Seek(std::int64_t driveMs) override {
    // Equal recordings split a drive time by division: 5000 ms recordings put 12300 ms on
    // recording 2 at 2300 ms.
    const std::int64_t length = RecordingMs();
    for (auto& ch : m_channels)
      Begin(*ch, static_cast<std::size_t>(driveMs / length), driveMs % length);
  }
  void Stop() override {
    for (auto& ch : m_channels) ch->player.Stop();
  }

 private:
  struct Channel {
    TodayEngine* engine = nullptr;
    std::size_t index = 0;
    std::size_t recording = 0;
    CVlcPlayer player;
  };
  std::int64_t RecordingMs() const { return m_recordingMs; }
  void Begin(Channel& ch, std::size_t recording, std::int64_t offsetMs) {
    const auto& paths = m_drive[ch.index];
    // Past the channel's last recording nothing is opened, and the player stays as it was.
    if (recording >= paths.size()) return;
    ch.recording = recording;
    ch.player.Open(paths[recording]);
    ch.player.Play();
    // The offset is applied after Play; 0 skips it.
    if (offsetMs > 0) ch.player.SetTime(offsetMs);
    if (recording + 1 < paths.size()) ch.player.Prepare(paths[recording + 1]);
  }
  static void OnEvent(const libvlc_event_t* event, void* owner) {
    // Only the end of a recording matters; it arrives on a library thread, so the next Begin is
    // posted to m_context's thread.
    if (VlcEventTypeOf(event) != kVlcEndReached) return;
    auto* ch = static_cast<Channel*>(owner);
    // The captured Channel pointer stays valid while the channel is in m_channels.
    Post(&ch->engine->m_context, [ch] { ch->engine->Begin(*ch, ch->recording + 1, 0); });
  }

  DrivePaths m_drive;
  std::vector<std::unique_ptr<Channel>> m_channels;
  // Used when the probed chain of the first channel is empty.
  std::int64_t m_recordingMs = 5000;
  QObject m_context;
};

// ------------------------------------------------------------------ chain

class ChainEngine : public Engine {
 public:
  // Each channel's ChainInput gets its probed chain; Seek(0) starts the remux and playback.
  bool Start(const DrivePaths& drive, const std::vector<QWidget*>& places) override {
    for (std::size_t c = 0; c < drive.size(); ++c) {
      auto ch = std::make_unique<Channel>(ProbeChain(drive[c]));
      ch->player.SetWindow(NativeSurface(places[c])->VideoWindowId());
      m_channels.push_back(std::move(ch));
    }
    Seek(0);
    return m_channels.front()->player.IsAvailable();
  }
  // The stream cannot seek: every channel's remux starts again.
  void Seek(std::int64_t driveMs) override {
    using MediaNewCallbacksFn =
        libvlc_media_t*(libvlc_instance_t*, decltype(&OpenStream), decltype(&ReadStream), void*,
                        decltype(&CloseStream), void*);
    using SetMediaFn = void(libvlc_media_player_t*, libvlc_media_t*);
    // Without any of these three calls Seek does nothing.
    auto* create = Vlc<MediaNewCallbacksFn>("libvlc_media_new_callbacks");
    auto* setMedia = Vlc<SetMediaFn>("libvlc_media_player_set_media");
    auto* release = Vlc<MediaReleaseFn>("libvlc_media_release");
    if (!create || !setMedia || !release) return;
    for (auto& ch : m_channels) {
      ch->input.Stop();  // the library may be waiting for the next bytes
      // Stopping the input first frees a library read blocked in ReadStream, which the player's
      // Stop could otherwise wait on.
      ch->player.Stop();
      // The drive time goes from milliseconds to the time line's microseconds.
      ch->input.Start(driveMs * 1000);
      libvlc_media_t* media = create(VlcBinding::Shared().GetInstance(), &OpenStream, &ReadStream,
                                     nullptr, &CloseStream, &ch->input);
      // The player keeps its own reference to the media, so this one is released right away;
      // ChainInput reaches the callbacks as their opaque pointer.
      setMedia(ch->player.Handle(), media);
      release(media);
      if (auto* play = Vlc<int(libvlc_media_player_t*)>("libvlc_media_player_play"))
        play(ch->player.Handle());
    }
  }
  void Stop() override {
    for (auto& ch : m_channels) {
      ch->input.Stop();
      ch->player.Stop();
    }
  }

 private:
  struct Channel {
    explicit Channel(ChainTimeline timeline) : input(std::move(timeline)) {}
    ChainInput input;
    CVlcPlayer player;
  };
  // The media callbacks: a stream of unknown size that cannot seek.
  static int OpenStream(void* opaque, void** data, std::uint64_t* size) {
    *data = opaque;
    *size = UINT64_MAX;
    // UINT64_MAX stands for a stream of unknown size.
    return 0;
  }
  static long ReadStream(void* opaque, unsigned char* buffer, std::size_t size) {
    // 0 at the end of the chain or after Stop ends the player's input.
    return static_cast<long>(static_cast<ChainInput*>(opaque)->Read(buffer, size));
  }
  // Nothing to release: the ChainInput belongs to the channel and is stopped by Seek and Stop.
  static void CloseStream(void*) {}

  std::vector<std::unique_ptr<Channel>> m_channels;
};

// ------------------------------------------- two players: shared switching

// One channel of two players: the active one plays its recording, the
// other has the next one started and paused on its first picture. The
// switch comes when the active one has shown its last picture (its count
// of shown and lost pictures reaches the recording's) a frame period later,
// or at its end event, whichever is first.
class PairChannel : public QObject {
 public:
  // Per-player state; `shown` is raised on library threads, the flags are changed only on the
  // channel's thread.
  struct Player {
    CVlcPlayer player;
    std::size_t recording = 0;
    // Atomic because Display increments it on a library thread while LastShown reads it on the
    // channel's thread.
    std::atomic<int> shown{0};
    bool standby = false;
    bool pauseAsked = false;
    bool ended = false;
    // Callbacks: the picture being drawn and those held while in standby.
    std::mutex mutex;
    // The buffer the library decodes into through Lock, sized to the place at Build.
    QImage drawing;
    std::deque<QImage> held;
    QWidget* native = nullptr;  // swap: its own window
  };

  // `framesPerRecording` decides when the last picture has been shown, `periodMs` is the frame
  // period, and `callbacks` picks picture callbacks over native windows.
  PairChannel(std::vector<std::string> paths, std::int64_t framesPerRecording, int periodMs,
              bool callbacks)
      : m_paths(std::move(paths)),
        m_frames(framesPerRecording),
        m_periodMs(periodMs),
        m_callbacks(callbacks) {}

  // Callback mode sends every picture through one PictureSurface; native mode gives each player
  // its own window, and a switch raises the new active one. Both modes listen for the end of a
  // recording.
  void Build(QWidget* place) {
    if (m_callbacks) {
      m_surface = new PictureSurface(place);
      m_surface->setGeometry(place->rect());
      m_surface->show();
    }
    for (auto& p : m_players) {
      p = std::make_unique<Player>();
      libvlc_media_player_t* h = p->player.Handle();
      // A player without a handle gets no callbacks, window or events.
      if (!h) continue;
      if (m_callbacks) {
        const int w = place->width(), hgt = place->height();
        p->drawing = QImage(w, hgt, QImage::Format_RGB32);
        Vlc<SetCallbacksFn>("libvlc_video_set_callbacks")(h, &Lock, nullptr, &Display, p.get());
        // RV32 has four bytes a pixel, so the pitch is w * 4, e.g. 5120 bytes for a width of 1280.
        Vlc<SetFormatFn>("libvlc_video_set_format")(h, "RV32", static_cast<unsigned>(w),
                                                    static_cast<unsigned>(hgt),
                                                    static_cast<unsigned>(w * 4));
        // The callbacks receive only a Player pointer; this map, shared by all channels, leads
        // back to the channel.
        m_owner[p.get()] = this;
      } else {
        CVideoStatic* surface = NativeSurface(place);
        p->native = surface;
        p->player.SetWindow(surface->VideoWindowId());
        Attach(p->player, kVoutEvent, &OnVout, p.get());
        m_owner[p.get()] = this;
      }
      Attach(p->player, kVlcEndReached, &OnEnd, p.get());
    }
  }

  // Readies `recording` at `offsetMs` paused on its picture (the other
  // player with the one after it); Go starts it.
  void Begin(std::size_t recording, std::int64_t offsetMs) {
    // With player 1 marked active, the first Switch makes player 0 active; for recording 0 the
    // unsigned `recording - 1` wraps, and its `+ 1` wraps back to 0, so Switch's check still
    // passes.
    m_active = 1;
    m_players[1]->recording = recording - 1;  // so the switch takes player 0
    // Standby: OnPicture holds its pictures and pauses it on the first one.
    Load(*m_players[0], recording, true);
    if (offsetMs > 0) m_players[0]->player.SetTime(offsetMs);
    // The recording Go loads into player 1.
    m_next = recording + 1;
  }
  // Ready once player 0 holds a picture.
  bool Ready() const { return !m_players[0]->held.empty(); }
  void Go() {
    Switch();
    // Player 1 gets the following recording, in standby.
    if (m_next < m_paths.size()) Load(*m_players[1], m_next, true);
  }
  void Stop() {
    for (auto& p : m_players) p->player.Stop();
  }

 private:
  static inline std::map<Player*, PairChannel*> m_owner;

  // State is reset before Open so pictures and events of the new recording start from zero; `held`
  // is cleared under the player's mutex.
  void Load(Player& p, std::size_t recording, bool standby) {
    p.recording = recording;
    p.shown = 0;
    p.standby = standby;
    p.pauseAsked = false;
    p.ended = false;
    {
      std::lock_guard<std::mutex> lock(p.mutex);
      p.held.clear();
    }
    p.player.Open(m_paths[recording]);
    p.player.Play();
  }
  void Raise(Player& p) {
    if (p.native) p.native->raise();
  }

  // The library writes the picture straight into `drawing`'s pixels, one plane.
  static void* Lock(void* opaque, void** planes) {
    auto* p = static_cast<Player*>(opaque);
    planes[0] = p->drawing.bits();
    return nullptr;
  }
  static void Display(void* opaque, void*) {
    auto* p = static_cast<Player*>(opaque);
    // Copied on the library thread so the next decode into `drawing` cannot change the picture
    // posted for display.
    const QImage copy = p->drawing.copy();
    ++p->shown;
    PairChannel* self = m_owner[p];
    Post(self, [self, p, copy] { self->OnPicture(*p, copy); });
  }
  static void OnVout(const libvlc_event_t*, void* opaque) {
    auto* p = static_cast<Player*>(opaque);
    PairChannel* self = m_owner[p];
    // Native mode has no picture to hand on: a null image marks the event, and `shown` is not
    // counted.
    Post(self, [self, p] { self->OnPicture(*p, QImage()); });
  }
  static void OnEnd(const libvlc_event_t*, void* opaque) {
    auto* p = static_cast<Player*>(opaque);
    PairChannel* self = m_owner[p];
    Post(self, [self, p] {
      p->ended = true;
      // Only the active player's end switches; a standby player's end just sets `ended`.
      if (p == self->m_players[self->m_active].get()) self->Switch();
    });
  }

  void OnPicture(Player& p, const QImage& picture) {
    // Standby pictures are kept, a repeat of the last one held is skipped, and the pause is asked
    // for once.
    if (p.standby) {
      // A paused player shows its picture again now and then.
      if (!picture.isNull() && (p.held.empty() || !(p.held.back() == picture)))
        p.held.push_back(picture);
      if (!p.pauseAsked) {
        p.pauseAsked = true;
        SetPause(p.player, 1);
      }
      return;
    }
    if (!picture.isNull() && m_surface) m_surface->Show(picture);
    // When the count says the last picture is out, the switch follows one frame period later if
    // this player is still the active one.
    if (LastShown(p))
      QTimer::singleShot(m_periodMs, this, [this, &p] {
        // The captured reference stays valid: players live as long as the channel.
        if (&p == m_players[m_active].get()) Switch();
      });
  }
  bool LastShown(Player& p) {
    if (!m_callbacks) return false;
    // Callback mode only: with 150 frames per recording, 148 shown and 2 lost count as done.
    return p.shown.load() + LostPictures(p.player) >= m_frames;
  }

  void Switch() {
    Player& old = *m_players[m_active];
    const std::size_t next = 1 - m_active;
    Player& now = *m_players[next];
    // Switches only to a standby player holding the very next recording, so a timer and an end
    // event for the same recording switch once.
    if (!now.standby || old.recording + 1 != now.recording) return;
    m_active = next;
    now.standby = false;
    // A paused player shows its picture again now and then: what it has
    // really shown are the pictures held.
    now.shown = static_cast<int>(now.held.size());
    Raise(now);
    // Held pictures are shown one a period and playback resumes on the last: three held at 33 ms
    // show at 0, 33 and 66 ms, and the pause lifts at 66 ms.
    int delay = 0;
    if (m_surface) {
      for (const QImage& picture : now.held) {
        QTimer::singleShot(delay, this, [this, picture] { m_surface->Show(picture); });
        delay += m_periodMs;
      }
      delay = std::max(0, delay - m_periodMs);
    }
    QTimer::singleShot(delay, this, [&now] { SetPause(now.player, 0); });
    // These conditions hold only on the first switch after Begin, while player 1 has not been
    // loaded.
    if (&old == m_players[1].get() && m_next == now.recording + 1 && !old.standby &&
        old.held.empty() && old.shown == 0)
      return;  // the start: Go loads the next one
    // The player just left takes the recording after the new one, in standby, or stops after the
    // last recording.
    if (now.recording + 1 < m_paths.size()) Load(old, now.recording + 1, true);
    else old.player.Stop();
  }

  std::vector<std::string> m_paths;
  std::int64_t m_frames;
  int m_periodMs;
  bool m_callbacks;
  PictureSurface* m_surface = nullptr;
  std::array<std::unique_ptr<Player>, 2> m_players;
  std::size_t m_active = 0;
  std::size_t m_next = 0;
};

class PairEngine : public Engine {
 public:
  PairEngine(bool callbacks, int fps) : m_callbacks(callbacks), m_fps(fps) {}
  bool Start(const DrivePaths& drive, const std::vector<QWidget*>& places) override {
    const ChainTimeline timeline = ProbeChain(drive.front());
    if (timeline.Empty()) return false;
    m_recordingMs = timeline.Piece(0).lengthUs / 1000;
    // Pictures a recording holds: 5000000 µs at 30 per second gives 150.
    const auto frames = static_cast<std::int64_t>(
        std::llround(static_cast<double>(timeline.Piece(0).lengthUs) * m_fps / 1e6));
    for (std::size_t c = 0; c < drive.size(); ++c) {
      // The period is whole milliseconds: 1000 / 30 gives 33.
      auto ch = std::make_unique<PairChannel>(drive[c], frames, 1000 / m_fps, m_callbacks);
      ch->Build(places[c]);
      m_channels.push_back(std::move(ch));
    }
    Seek(0);
    return true;
  }
  // Every channel waits on its first picture, then all start together.
  void Seek(std::int64_t driveMs) override {
    // Same split as TodayEngine, by the first recording's length.
    for (auto& ch : m_channels)
      ch->Begin(static_cast<std::size_t>(driveMs / m_recordingMs), driveMs % m_recordingMs);
    QElapsedTimer waited;
    waited.start();
    // Pumps events for up to 5 s so the posted pictures reach the channels; after that every
    // channel goes, ready or not.
    while (waited.elapsed() < 5000 &&
           !std::all_of(m_channels.begin(), m_channels.end(), [](auto& c) { return c->Ready(); }))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (auto& ch : m_channels) ch->Go();
  }
  void Stop() override {
    for (auto& ch : m_channels) ch->Stop();
  }

 private:
  bool m_callbacks;
  int m_fps;
  std::int64_t m_recordingMs = 5000;
  std::vector<std::unique_ptr<PairChannel>> m_channels;
};

// ------------------------------------------------- frames: RecordingChain

class FramesEngine : public Engine {
 public:
  bool Start(const DrivePaths& drive, const std::vector<QWidget*>& places) override {
    for (std::size_t c = 0; c < drive.size(); ++c) {
      auto* surface = new PictureSurface(places[c]);
      surface->setGeometry(places[c]->rect());
      surface->show();
      // Each chain decodes to its place's size and sends pictures to that place's surface.
      auto chain = std::make_unique<RecordingChain>(ProbeChain(drive[c]), places[c]->size());
      QObject::connect(chain.get(), &RecordingChain::picture, surface,
                       [surface](const QImage& p) { surface->Show(p); });
      m_chains.push_back(std::move(chain));
    }
    Seek(0);
    return m_chains.front()->IsAvailable();
  }
  // Every channel cued, then all play at once.
  void Seek(std::int64_t driveMs) override {
    // Milliseconds to microseconds; the wait below gives up after 5 s and plays whatever has been
    // cued.
    for (auto& c : m_chains) c->Cue(driveMs * 1000);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000 &&
           !std::all_of(m_chains.begin(), m_chains.end(), [](auto& c) { return c->Cued(); }))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (auto& c : m_chains) c->Play();
  }
  void Stop() override {
    for (auto& c : m_chains) c->Stop();
  }

 private:
  std::vector<std::unique_ptr<RecordingChain>> m_chains;
};

// ------------------------------------------------- group: ChainGroup

class GroupEngine : public Engine {
 public:
  bool Start(const DrivePaths& drive, const std::vector<QWidget*>& places) override {
    std::vector<ChainTimeline> channels;
    std::vector<QSize> sizes;
    for (std::size_t c = 0; c < drive.size(); ++c) {
      auto* surface = new PictureSurface(places[c]);
      surface->setGeometry(places[c]->rect());
      surface->show();
      m_surfaces.push_back(surface);
      channels.push_back(ProbeChain(drive[c]));
      sizes.push_back(places[c]->size());
    }
    m_group = std::make_unique<ChainGroup>(std::move(channels), sizes);
    // Connected with the first surface as context; the lambda picks the surface by channel number.
    QObject::connect(m_group.get(), &ChainGroup::picture, m_surfaces.front(),
                     [this](int channel, const QImage& p) {
                       m_surfaces[static_cast<std::size_t>(channel)]->Show(p);
                     });
    m_group->Seek(0);
    m_group->Play();
    return m_group->IsAvailable();
  }
  // Every channel lands on the picture asked, then all play on together.
  void Seek(std::int64_t driveMs) override { m_group->Seek(driveMs * 1000); }
  void Stop() override { m_group->Stop(); }

 private:
  std::vector<PictureSurface*> m_surfaces;
  std::unique_ptr<ChainGroup> m_group;
};

}  // namespace

// Null for an unknown name; `fps` is used only by the two-player engines.
std::unique_ptr<Engine> MakeEngine(const std::string& name, int fps) {
  if (name == "today") return std::make_unique<TodayEngine>();
  if (name == "chain") return std::make_unique<ChainEngine>();
  if (name == "callbacks") return std::make_unique<PairEngine>(true, fps);
  if (name == "swap") return std::make_unique<PairEngine>(false, fps);
  if (name == "frames") return std::make_unique<FramesEngine>();
  if (name == "group") return std::make_unique<GroupEngine>();
  return nullptr;
}

}  // namespace gapless
