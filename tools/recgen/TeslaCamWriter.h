#pragma once

// A car's USB drive as it records to it (catalog/CarEvents.h,
// telemetry/CarClipName.h, telemetry/SeiReader.h): TeslaCam/RecentClips/
// with one clip per camera and minute, a SavedClips/ event folder holding
// copies of the last minutes with its event.json and thumb.png, one camera's
// clip of one minute missing, and the car's telemetry in an SEI NAL unit
// before the slice of every front picture. ffmpeg makes the pictures; the
// SEI units are put in here, sample by sample.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/recgen/RecordingGenerator.h"

namespace recgen {

// What one front picture's SEI said, in the message's own units.
struct CarFrame {
  double offsetMs = 0;  // the picture's time in its clip
  std::uint64_t sequence = 0;
  double latitude = 0, longitude = 0;  // degrees
  double headingDeg = 0;
  float speedMps = 0;
  float acceleratorPercent = 0;
  float steeringDeg = 0;
  bool blinkerLeft = false, blinkerRight = false, brake = false;
  int gear = 1;                               // SeiMetadata.Gear
  int autopilot = 0;                          // SeiMetadata.AutopilotState
  double accelX = 0, accelY = 0, accelZ = 0;  // m/s^2: x along the car, y to its left
};

struct TeslaCamRecipe {
  DateTime start{2025, 6, 1, 10, 0, 0};  // the first clip's name (local time)
  int minutes = 3;                       // clips per camera in RecentClips
  int clipSeconds = 60;                  // each clip's length; the names follow on by it
  int fps = 36;
  int width = 160, height = 120;  // small, so that six decoders fit two cores
  int videoKbps = 150;
  // Each front picture padded with filler data to this many bytes, so that a
  // file has the car's bit rate without the cost of encoding it (0: none).
  int frontFrameBytes = 0;
  // The cameras, by the car's words (four on older cars).
  std::vector<std::string> cameras = {"front",          "back",        "left_repeater",
                                      "right_repeater", "left_pillar", "right_pillar"};
  bool dateFolders = false;    // RecentClips/YYYY-MM-DD/ as newer firmware writes
  bool secondsInNames = true;  // older firmware names clips without the seconds
  // One camera's clip of one minute left out (-1: none).
  std::string missingCamera = "left_pillar";
  int missingMinute = 1;
  // The saved event: the last `savedMinutes` clips copied into
  // SavedClips/<time>/ (0: no event folder), at `eventSecond` into the drive.
  int savedMinutes = 2;
  double eventSecond = 0;  // 0: three quarters into the last clip
  std::string reason = "user_interaction_honk";
  std::string city = "Palo Alto";
  // A hard brake in the SEI: from `brakeSecond` into the drive, 6 m/s^2 for
  // two seconds (negative: none).
  double brakeSecond = 0;  // 0: a third into the second clip (or the first)
  double latitude = 37.4275, longitude = -122.1697;  // where the drive starts
  std::string ffmpegPath = "ffmpeg";
  std::string fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
};

// What was written: every file, and per RecentClips front clip the frames
// its SEI carries.
struct TeslaCamWritten {
  std::vector<std::filesystem::path> files;
  std::vector<std::filesystem::path> frontClips;
  std::vector<std::vector<CarFrame>> frames;  // per front clip
  std::filesystem::path eventFolder;          // empty without one
};

int WriteTeslaCam(const TeslaCamRecipe& recipe, const std::filesystem::path& out,
                  TeslaCamWritten* written, std::string* error);

// The frames of a drive of `clips` clips as the recipe drives it.
std::vector<std::vector<CarFrame>> MakeCarFrames(const TeslaCamRecipe& recipe);

// The SEI NAL unit (header byte first, emulation-prevention bytes in) that
// carries `frame`'s message.
Bytes CarSeiNal(const CarFrame& frame);

// Writes `in` (an MP4 of H.264 with 4-byte NAL lengths) to `out` with the
// SEI of frames[k] before the NAL units of its k-th picture; pictures past
// the frames keep none. With `frameBytes`, a filler-data NAL unit after the
// slice makes each picture that long. ffmpeg's libraries read and write
// the file.
int InsertCarSei(const std::filesystem::path& in, const std::filesystem::path& out,
                 const std::vector<CarFrame>& frames, std::string* error, int frameBytes = 0);

}  // namespace recgen
