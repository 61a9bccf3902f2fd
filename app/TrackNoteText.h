#pragma once

#include <string>

#include "app/StringIds.h"
#include "telemetry/Track.h"

// What the window says of a note a telemetry reader left on a track
// (Track::notes): a subtitle file in a form not known, a chosen track file
// that cannot be read or holds no position within the recording.
StringId TrackNoteTextId(TrackNote::Kind kind);
// The same in the chosen language, the file's name in place of %1.
std::string TrackNoteMessage(const TrackNote& note);
