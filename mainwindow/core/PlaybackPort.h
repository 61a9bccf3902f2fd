// IPlaybackPort: playback as the main window's helpers reach it.
#pragma once

#include <string>

#include <vector>
#include "mainwindow/core/FileOperations.h"

// What the file commands and the clip export may do to playback; the
// playback controller implements it, so a helper never pauses, stops or
// reads a channel behind the controller's back.
class IPlaybackPort {
 public:
  virtual ~IPlaybackPort() = default;
  // Before a new card or file: pending seek dropped, every channel stopped,
  // normal rate.
  virtual void PrepareOpen() = 0;
  // Pauses every channel around a question or a dialog; true when they
  // were playing, which ResumeAfterHold then restarts.
  virtual bool HoldForDialog() = 0;
  virtual void ResumeAfterHold(bool wasPlaying) = 0;
  // After a file command changed the catalogue (recordings deleted, or
  // renamed as `renamed` lists): the recordings playing follow their new
  // names and the drive shown is laid out anew from the catalogue. When a
  // recording the channels hold is gone, every channel stops and drops its
  // media, the panels show their logos and nothing of its drive stays on
  // screen; true then, false when playback was left alone.
  virtual bool FollowCatalogue(const RenamedFiles& renamed) = 0;
  // The second channel shows the rear camera's picture.
  virtual bool ShowsRearPicture() = 0;
  // The channels (from 1) that show a picture now: the one shown large
  // first, then the others in channel order.
  virtual std::vector<int> PictureChannels() = 0;
  // The channel shown large (0: none chosen), see PlaybackController.
  virtual int LargeChannel() const = 0;
  // Writes the picture of a channel (one beside channel 1 only while it
  // shows) to `file` as PNG at the video's own size; true when written.
  virtual bool TakePicture(int channel, const std::string& file) = 0;
};
