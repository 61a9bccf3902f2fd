// IPlaybackPort: playback as the main window's helpers reach it.
#pragma once

#include <string>

// What the file commands and the clip export may do to playback; the
// playback controller implements it, so a helper never pauses, stops or
// reads a channel behind the controller's back.
class IPlaybackPort {
 public:
  virtual ~IPlaybackPort() = default;
  // Before a new card or file: pending seek dropped, both channels stopped,
  // normal rate.
  virtual void PrepareOpen() = 0;
  // Pauses both channels around a question or a dialog; true when they were
  // playing, which ResumeAfterHold then restarts.
  virtual bool HoldForDialog() = 0;
  virtual void ResumeAfterHold(bool wasPlaying) = 0;
  // After files were deleted: when a recording the channels hold is gone,
  // both channels stop and drop their media and the panels show their
  // logos; true then, false when playback was left alone.
  virtual bool ReleaseMissingRecordings() = 0;
  // The second channel shows the rear camera's picture.
  virtual bool ShowsRearPicture() = 0;
  // Writes the picture of channel 1 or 2 (the rear only while it shows) to
  // `file` as PNG at the video's own size; true when written.
  virtual bool TakePicture(int channel, const std::string& file) = 0;
};
