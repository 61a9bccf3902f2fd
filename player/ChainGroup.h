#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <cstdint>
#include <memory>
#include <vector>

#include "player/DriveClock.h"
#include "player/RecordingChain.h"

// Every camera of a drive played in step: one RecordingChain per camera,
// the first camera's time line the drive's.
//
// A seek cues every channel at the picture of the drive time asked (the
// last picture of that camera at or before it, recording by recording, so
// that the channels cross their boundaries together even when a camera's
// recordings are a picture longer or shorter than the first's); once each
// holds its picture they start together. While playing, every channel hands
// its pictures out by one drive clock (DriveClock): a picture the library
// gives early waits for its time, one that comes late shows at once and
// the older pictures due with it are passed over. The channels' own
// players keep their pace; how late a channel runs against the clock
// (LateUs) is what the rule for larger slips works from.
//
// Paused, every channel shows the picture of the drive time shown; a step
// moves that time one picture of the first camera, into the next or the
// previous recording at its ends.
class ChainGroup : public QObject {
  Q_OBJECT
 public:
  ChainGroup(std::vector<ChainTimeline> channels, std::vector<QSize> pictureSizes,
             VlcBinding& binding = VlcBinding::Shared());
  ~ChainGroup() override;

  std::size_t Count() const { return m_chains.size(); }
  RecordingChain& Channel(std::size_t channel) { return *m_chains[channel]; }
  const ChainTimeline& Drive() const { return m_chains.front()->Timeline(); }
  bool IsAvailable() const;

  // Every channel to the picture of `driveUs`; playing on from there if
  // playing, else paused on it.
  void Seek(std::int64_t driveUs);
  // Pauses and moves one picture forward (+1) or back (-1).
  void StepFrame(int direction);
  void Play();
  void Pause();
  void Stop();
  void SetRate(float rate);
  bool Playing() const { return m_wantPlay; }
  // Every channel holds the picture of the time asked.
  bool Ready() const;
  // The drive time of the picture shown (the first camera's).
  std::int64_t PositionUs() const;
  std::int64_t LateUs(std::size_t channel) const { return m_chains[channel]->LateUs(); }

 signals:
  void picture(int channel, const QImage& picture);
  // Every channel shows the picture of the time asked (after a seek or step).
  void ready();
  void recordingChanged(int recording);
  void ended();

 private:
  void OnCued();
  void StartTogether();
  // The time on `channel`'s own time line of drive time `driveUs`.
  std::int64_t ChannelUs(std::size_t channel, std::int64_t driveUs) const;

  DriveClock m_clock;
  std::vector<std::unique_ptr<RecordingChain>> m_chains;
  float m_rate = 1.0f;
  bool m_wantPlay = false;  // starts every channel once all are cued
  bool m_running = false;
  bool m_cued = false;            // a seek has been asked
  std::int64_t m_positionUs = 0;  // the time asked last
};
