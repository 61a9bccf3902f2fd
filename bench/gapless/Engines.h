// The ways of playing a drive that the gapless benchmark compares.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gapless {

// The recordings of each channel, in drive order.
using DrivePaths = std::vector<std::vector<std::string>>;

class Engine {
 public:
  virtual ~Engine() = default;
  // Starts playing every channel's first recording into `places` (one
  // widget per channel, the picture filling it).
  virtual bool Start(const DrivePaths& drive, const std::vector<QWidget*>& places) = 0;
  // A playing seek of every channel to `driveMs` on the drive's time line.
  virtual void Seek(std::int64_t driveMs) = 0;
  virtual void Stop() = 0;
};

// "today": one player per channel drawing into a native window; at the end
// of a recording the next one is opened (prepared ahead), as the window
// does now.
// "chain": one player per channel drawing into a native window, its input
// one continuous remux of the channel's recordings (ChainInput).
// "callbacks": two players per channel, the next recording started and
// paused on its first picture; pictures come through the video callbacks
// and are painted by us; the switch is ours, timed from the pictures.
// "frames": the callbacks way as built (player/RecordingChain).
// "group": every channel in one player/ChainGroup, its pictures handed out
// by one drive clock.
// "swap": two players per channel, each drawing into its own native
// window, the next one paused on its first picture and raised at the end.
std::unique_ptr<Engine> MakeEngine(const std::string& name, int fps);

}  // namespace gapless
