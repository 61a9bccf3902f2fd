#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <QTimer>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "player/CVlcPlayer.h"
#include "player/ChainTimeline.h"
#include "player/DriveClock.h"

// One channel's recordings played as one time line without a stand-still
// between them.
//
// Two media players take turns: one plays the recording shown; the other
// has the next recording opened, decoded and paused on its first picture.
// Neither draws into a window: their pictures come through the library's
// video callbacks, at `pictureSize`, and the chain hands each one to the
// window with picture(), so the window knows which picture is shown and
// draws whatever it wants over it. When the playing recording has shown its
// last picture (its count of shown and dropped pictures reaches the
// recording's, and its end has come by the clock its pictures imply), the
// next one's held pictures follow one picture period apart and the paused
// player runs on from them; the player let go is stopped off this thread
// and opens the recording after that. A recording that ends without its
// count switches at its end event, again not before its end by the clock.
// If the next recording is not ready yet (a slow machine), its first
// picture switches as soon as it comes: the boundary waits no longer than
// opening it would.
//
// Cue readies the picture at a time of the chain without playing: the
// channels of a drive are cued, and once every one has its picture they
// all Play at the same moment. The library's own start at a time lands a
// few pictures off either way, and its count of pictures is off by one now
// and then, so a cue opens the recording at the key picture before the
// time, lets it run (unseen) until its count nears the picture asked,
// pauses it there and holds, of the last pictures it gave, the one like the
// file's own picture at that time (decoded with libavformat, PictureMatch)
// and those after it; one that finds no such picture opens the recording
// again. A cue a little ahead of a paused picture in the same recording
// runs on from there. With a drive clock (SetPace) every picture
// is handed out when the clock reaches its time rather than as it comes, so
// the channels of a drive show the same moment. Everything runs on the
// thread the chain lives on; the library's threads only post to it.
class RecordingChain : public QObject {
  Q_OBJECT
 public:
  RecordingChain(ChainTimeline timeline, QSize pictureSize,
                 VlcBinding& binding = VlcBinding::Shared());
  ~RecordingChain() override;

  const ChainTimeline& Timeline() const { return m_timeline; }
  bool IsAvailable() const;

  // Opens the recording at `fromUs` on the chain's time line there, paused
  // on its picture; cued() follows when the picture is held (and shown).
  void Cue(std::int64_t fromUs);
  bool Cued() const;
  // Hands every picture out when `clock` reaches its drive time: its
  // recording's start on `drive` (the drive's time line; this chain's own
  // past its end) plus its time into the recording. Null: as they come.
  void SetPace(const DriveClock* clock, const ChainTimeline* drive);
  // How late the last picture handed out came against the clock (negative:
  // early), in microseconds; for the rule that corrects larger slips.
  std::int64_t LateUs() const { return m_lateUs; }
  void SetRate(float rate);
  // Starts from the cued picture, or resumes after Pause.
  void Play();
  void Pause();
  void Stop();
  bool Playing() const { return m_playing; }

  // The recording shown (an index into the time line) and the chain time
  // of the picture shown: the recording's start plus its picture's time.
  std::size_t Recording() const;
  std::int64_t PositionUs() const;
  // The recording and the picture in it last handed out.
  std::size_t ShownRecording() const { return m_shownRecording; }
  std::int64_t ShownPicture() const { return m_shownPicture; }
  // The player of the recording shown (sound, rate).
  CVlcPlayer& Shown();

 signals:
  void picture(const QImage& picture);
  void cued();
  void recordingChanged(int recording);
  void ended();

 private:
  struct Feed;
  static void* LockPicture(void* opaque, void** planes);
  static void ShowPicture(void* opaque, void* picture);
  static void OnPlayerEvent(const libvlc_event_t* event, void* opaque);

  void Build(Feed& feed);
  // `match`: a cue, whose picture is told by its likeness to the file's.
  void Load(Feed& feed, std::size_t recording, std::int64_t offsetUs, bool match = false);
  void OnPicture(Feed& feed, const QImage& picture);
  void OnEnd(Feed& feed);
  // The recording has shown its last picture: `lost` the library dropped.
  bool LastShown(const Feed& feed, int lost) const;
  int LostPictures(Feed& feed);
  // When the recording's last picture ends by the clock of its turn.
  qint64 EndMs(const Feed& feed) const;
  void Switch();
  // A cue at `fromUs` reached by stepping the paused player on; false when
  // it needs the recording opened anew.
  bool StepOn(std::int64_t fromUs);
  bool Land(Feed& feed, const QImage& picture);
  bool Decide(Feed& feed);
  bool CanDecide(const Feed& feed) const;
  void Landed(Feed& feed);
  void RequestWanted(Feed& feed);
  void KeepStepping();
  void HandOut(const QImage& picture, std::size_t recording, std::int64_t index);
  void PaceOut();
  void Emit(const QImage& picture, std::size_t recording, std::int64_t index);
  void Recycle(Feed& feed, std::size_t recording);
  void CueNow();
  void PresentQueued();
  void SetPause(Feed& feed, bool on);
  Feed& Active() { return *m_feeds[m_active]; }
  const Feed& Active() const { return *m_feeds[m_active]; }
  Feed& Waiting() { return *m_feeds[1 - m_active]; }

  ChainTimeline m_timeline;
  QSize m_size;
  VlcBinding& m_binding;
  std::array<std::unique_ptr<Feed>, 2> m_feeds;
  std::size_t m_active = 0;
  bool m_playing = false;
  bool m_started = false;    // the cued picture has been played from
  bool m_switchDue = false;  // the boundary waits for the next first picture
  QElapsedTimer m_clock;
  std::int64_t m_cueAtUs = -1;  // a cue waiting for a player's stop
  // Pictures still to show one a period after a switch, and whose they are.
  std::deque<QImage> m_queue;
  QTimer m_presenter;
  Feed* m_queueFeed = nullptr;
  QThreadPool m_stops;    // stops the players off this thread
  QThreadPool m_decodes;  // the file's pictures a cue is told by
  // The drive clock's pictures not due yet, oldest first.
  struct Timed {
    QImage picture;
    std::size_t recording;
    std::int64_t index;
    std::int64_t dueUs;
  };
  const DriveClock* m_pace = nullptr;
  const ChainTimeline* m_drive = nullptr;
  std::deque<Timed> m_out;
  QTimer m_pacer;
  QTimer m_stepper;  // decides a cue whose paused player gives no more pictures
  std::int64_t m_lateUs = 0;
  float m_rate = 1.0f;
  std::size_t m_shownRecording = 0;
  std::int64_t m_shownPicture = 0;
};
