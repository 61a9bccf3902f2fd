#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalog/MediaEntry.h"

// The cameras' naming on a card, in one place: a recording's name ends in
// its camera's letter before the extension ('F' front, 'R' rear), or,
// failing that, the name of its folder does (.../Movie/F beside
// .../Movie/R). Upper case only; anything else is the front camera.

// The camera of the recording `name` in `folder` (with or without a
// trailing '/').
Camera CameraOfRecording(std::string_view folder, std::string_view name);

// The camera letter a folder's name ends in ('F' or 'R', trailing '/'
// ignored), or '\0' for any other folder.
char CameraLetterOfFolder(std::string_view folder);

// Where the rear camera's recording of the minute of `path` would lie, in
// the order to look: the letter before the extension made 'R', then also
// the letter ending the folder's name. Never `path` itself; empty for a
// path without a name and an extension.
std::vector<std::string> RearCandidatesOf(const std::string& path);
