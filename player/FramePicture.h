#pragma once

#include <QImage>
#include <cstdint>
#include <string>

// The picture a recording shows at `ms` into it, decoded from the file:
// the last frame at or before that time (the first frame when none is),
// at the size the player shows it, that is with a non-square pixel shape
// widened or heightened as the player's own stills are. Null when the file
// cannot be read or holds no decodable picture.
QImage FramePicture(const std::string& utf8Path, std::int64_t ms);

// The time between two pictures of a recording's video in microseconds,
// by its average frame rate (else its nominal one); 0 when the file cannot
// be read or tells no rate.
std::int64_t FrameIntervalUs(const std::string& utf8Path);

// The key frame at or before `ms` into a recording, scaled to `width`
// pixels across (its shape kept), and that frame's own time in `keyMs`:
// quick, as nothing after the key frame is decoded. Null when the file
// cannot be read.
QImage KeyFramePicture(const std::string& utf8Path, std::int64_t ms, int width,
                       std::int64_t& keyMs);
