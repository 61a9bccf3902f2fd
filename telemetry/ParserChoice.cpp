#include "telemetry/ParserChoice.h"

#include <string>
#include <vector>

#include "telemetry/ByteReader.h"
#include "telemetry/MovieTracks.h"
#include "telemetry/Zel3gpParser.h"
#include "telemetry/ZelAviParser.h"
#include "telemetry/ZelMP4Parser.h"

ParserKind ChooseParser(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name.size() < 4) return ParserKind::kBox;
  const std::string ext = name.substr(name.size() - 4);
  // Only the AVI parser reads RIFF, whatever case the name has; for ".mp4"
  // the case tells the data-track file from one with telemetry boxes.
  std::string lower = ext;
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == ".avi") return ParserKind::kAvi;
  if (ext == ".mp4") return ParserKind::kMp4;
  return ParserKind::kBox;
}

namespace {

// Samples looked at per track: a data stream's packets are all of one size.
constexpr std::size_t kSamplesLooked = 64;

// The container form the first bytes announce.
enum class Head { kRiff, kBoxes, kOther };

Head HeadOf(ByteReader& file) {
  if (!file.Seek(0) || !file.CanRead(8)) return Head::kOther;
  const std::uint32_t first = file.FourCC();
  const std::uint32_t second = file.FourCC();
  if (first == MakeFourCC("RIFF")) return Head::kRiff;
  for (const std::uint32_t box : {MakeFourCC("ftyp"), MakeFourCC("moov"), MakeFourCC("mdat"),
                                  MakeFourCC("wide"), MakeFourCC("free"), MakeFourCC("skip")})
    if (second == box) return Head::kBoxes;
  return Head::kOther;
}

// A timed-metadata track whose packets are all fixes (32 bytes) or all
// G-sensor samples (12 bytes): the data track of the MP4 form.
bool IsDataStream(const Movie& movie, const MovieTrack& track) {
  if (track.handler != MakeFourCC("meta")) return false;
  std::vector<TrackSample> samples;
  if (ListSamples(movie, track, samples, kSamplesLooked) != ParseStatus::kOk || samples.empty())
    return false;
  const std::uint32_t size = samples.front().size;
  if (size != GpsFix::kFileSize && size != GSensorWideSample::kFileSize) return false;
  for (const TrackSample& s : samples)
    if (s.size != size) return false;
  return true;
}

bool HoldsDataStream(ByteReader& file) {
  Movie movie;
  if (ReadMovie(file, movie) != ParseStatus::kOk) return false;
  for (const MovieTrack& track : movie.tracks)
    if (IsDataStream(movie, track)) return true;
  return false;
}

}  // namespace

ParserKind ChooseParser(ByteReader& file, const std::filesystem::path& path) {
  const ParserKind named = ChooseParser(path);
  const Head head = HeadOf(file);
  file.Seek(0);
  if (head == Head::kRiff) return ParserKind::kAvi;
  if (head == Head::kOther) return named;
  // A ".mp4" name keeps the data-track parser, which also reads the
  // fragmented form, whose movie box lists no samples to look at.
  if (named == ParserKind::kMp4) return named;
  const bool dataStream = HoldsDataStream(file);
  file.Seek(0);
  return dataStream ? ParserKind::kMp4 : ParserKind::kBox;
}

const char* ParserKindName(ParserKind kind) {
  switch (kind) {
    case ParserKind::kMp4: return "mp4";
    case ParserKind::kAvi: return "avi";
    case ParserKind::kBox: break;
  }
  return "box";
}

std::unique_ptr<CZelVideoParser> CreateParser(ParserKind kind) {
  switch (kind) {
    case ParserKind::kMp4: return std::make_unique<CZelMP4Parser>();
    case ParserKind::kAvi: return std::make_unique<CZelAviParser>();
    case ParserKind::kBox: break;
  }
  return std::make_unique<CZel3gpParser>();
}
