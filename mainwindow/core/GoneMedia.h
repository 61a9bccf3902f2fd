#pragma once

#include <string>

// What is no longer on disk of a recording the player could not play: the
// file itself (deleted by another program), or a folder above it (a card
// pulled out, a folder removed); then `path` is the highest folder that
// is gone, which is what the user recognises (the card's folder rather
// than its DCIM/Movie/F).
struct GoneMedia {
  enum Kind { kNothing, kFile, kFolder };
  Kind kind = kNothing;
  std::string path;
};

GoneMedia FindGoneMedia(const std::string& recordingPath);
