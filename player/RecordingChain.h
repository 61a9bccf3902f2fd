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
// all Play at the same moment. Everything runs on the thread the chain
// lives on; the library's threads only post to it.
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
  // Starts from the cued picture, or resumes after Pause.
  void Play();
  void Pause();
  void Stop();
  bool Playing() const { return m_playing; }

  // The recording shown (an index into the time line) and the chain time
  // of the picture shown: the recording's start plus the pictures it has
  // shown since it was cued or started.
  std::size_t Recording() const;
  std::int64_t PositionUs() const;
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
  void Load(Feed& feed, std::size_t recording, std::int64_t offsetUs);
  void OnPicture(Feed& feed, const QImage& picture);
  void OnEnd(Feed& feed);
  // The recording has shown its last picture: `lost` the library dropped.
  bool LastShown(const Feed& feed, int lost) const;
  int LostPictures(Feed& feed);
  // When the recording's last picture ends by the clock of its turn.
  qint64 EndMs(const Feed& feed) const;
  void Switch();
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
  QThreadPool m_stops;  // stops the players off this thread
};
