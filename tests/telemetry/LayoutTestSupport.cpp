/*
 * Runs a LayoutReader's function pointers on a file the way the telemetry sources call them: open
 * the file, probe it with one ByteReader, then read the track or take the start with a second
 * ByteReader over the same file. Every call gets a default MediaInfo. HaveExifTool checks whether
 * the exiftool command runs.
 */
#include "LayoutTestSupport.h"

#include "ParserTestSupport.h"
#include "telemetry/ByteReader.h"

namespace testing_support {

Track ReadLayout(const std::filesystem::path& path, const LayoutReader& reader) {
  Track out;
  out.status = ParseStatus::kNotThisFormat;
  FileHandle file;
  if (!file.Open(path)) return out;
  const MediaInfo info;
  ByteReader probe(file);
  if (!reader.probe(probe, path, info)) return out;
  ByteReader read(file);
  Track track;
  // When `read` returns false while the track reports Ok, the kNotThisFormat track is returned; in
  // every other case the reader's own track comes back as it is.
  if (!reader.read(read, path, info, track) && track.Ok()) return out;
  return track;
}

bool ReadLayoutStart(const std::filesystem::path& path, const LayoutReader& reader,
                     TrackClock& out) {
  FileHandle file;
  if (!file.Open(path)) return false;
  const MediaInfo info;
  ByteReader probe(file);
  if (!reader.probe(probe, path, info)) return false;
  ByteReader read(file);
  return reader.start(read, path, info, out);
}

bool HaveExifTool() {
  int status = -1;
  // RunCommand leaves status at -1 if the pipe cannot be opened, so a missing shell also counts as
  // no ExifTool.
  RunCommand("exiftool -ver >/dev/null 2>&1", &status);
  return status == 0;
}

}  // namespace testing_support
