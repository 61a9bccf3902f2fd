#pragma once

#include <filesystem>
#include <memory>

#include "telemetry/ZelVideoParser.h"

class ByteReader;

enum class ParserKind { kMp4, kBox, kAvi };

// Which parser the name alone calls for, by its last four characters:
// ".avi" in any case -> AVI; ".mp4" (lower case only) -> MP4 data track;
// anything else (.MOV, .MP4, .3GP ...) -> box walk.
ParserKind ChooseParser(const std::filesystem::path& path);
// Which parser reads what `file` holds: RIFF -> AVI; ISO boxes with a data
// stream of 32-byte fix or 12-byte sample packets -> MP4 data track; other
// ISO boxes -> box walk, but for a ".mp4" name, which the MP4 data-track
// parser reads as it always has (a fragmented data track lists no samples
// in its movie box to tell it by). Bytes that are neither keep the name's
// choice (its parser says what is wrong with them).
ParserKind ChooseParser(ByteReader& file, const std::filesystem::path& path);
// "mp4", "box" or "avi".
const char* ParserKindName(ParserKind kind);
std::unique_ptr<CZelVideoParser> CreateParser(ParserKind kind);
