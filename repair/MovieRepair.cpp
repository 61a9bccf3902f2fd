/*
 * Turns a cut-off MP4/MOV into a repair plan. PlanMovieRepair reads the template and lets
 * MediaWalk find every whole sample from cut.mediaOffset on. It rejects the result when no picture
 * or sample is found or the first sync picture does not decode. Otherwise it lists the new file:
 * the copied head, a fresh mdat header, the walked media bytes, and a movie box built from the
 * template with its offsets shifted to the new payload.
 */
#include "repair/MovieRepair.h"

#include <algorithm>

#include "repair/MediaWalk.h"
#include "repair/MovieTemplate.h"
#include "repair/MovieWriter.h"
#include "repair/PictureCheck.h"
#include "telemetry/ByteReader.h"

namespace {

// A box header and a freeGPS block's head the cut may go through.
constexpr std::uint64_t kHeaderSlack = 4096;

// Example: a 1000-byte payload gives a 4-byte size of 1008; with `wide`, the 32-bit size is 1 and
// a 64-bit size of 1016 follows the type.
std::vector<std::uint8_t> MdatHeader(std::uint64_t payload, bool wide) {
  std::vector<std::uint8_t> h;
  auto put = [&h](std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) h.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  if (wide) {
    put(1, 4);
    put(MakeFourCC("mdat"), 4);
    put(payload + 16, 8);
  } else {
    put(payload + 8, 4);
    put(MakeFourCC("mdat"), 4);
  }
  return h;
}

// The copied head keeps its boxes in place; a movie box among them (its
// index lists only part of the data) becomes free space.
void CopyHead(ByteReader& file, std::uint64_t end, RepairPlan& plan) {
  std::uint64_t at = 0, copied = 0;
  while (at < end && end - at >= 8 && file.Seek(at)) {
    std::uint64_t total = file.U32Be();
    const std::uint32_t type = file.FourCC();
    if (total == 1) total = file.U64Be();
    // A box that cannot be read or runs past `end` ends the loop; everything after it is copied
    // unchanged.
    if (!file.Ok() || total < 8 || total > end - at) break;
    if (type == MakeFourCC("moov")) {
      // The moov's size field stays and only its type is replaced by free, with copying resumed
      // after the type, so the box keeps its length and every later offset holds.
      plan.Copy(copied, at + 4 - copied);
      plan.Add({'f', 'r', 'e', 'e'});
      copied = at + 8;
    }
    at += total;
  }
  if (end > copied) plan.Copy(copied, end - copied);
}

// The first whole picture the walk found (a sync one: it decodes alone)
// decodes with the template's codec configuration; true when there is none
// to try.
bool FirstPictureDecodes(ByteReader& file, const MovieTemplate& tmpl, const WalkResult& walk) {
  for (std::size_t k = 0; k < tmpl.tracks.size(); ++k) {
    const TemplateTrack& t = tmpl.tracks[k];
    if (t.kind != TrackKind::kNalVideo) continue;
    for (const WalkSample& sample : walk.tracks[k].samples) {
      // Only the first sync sample of a video track is tried; a track with none passes the check
      // on to the next track.
      if (!sample.sync) continue;
      if (!file.Seek(sample.offset)) return false;
      const std::vector<std::uint8_t> bytes = file.ReadBytes(sample.size);
      return bytes.size() == sample.size && PictureDecodes(t.codec, t.codecConfig, bytes);
    }
  }
  return true;
}

}  // namespace

ParseStatus PlanMovieRepair(ByteReader& file, ByteReader& tmplFile, const CutOffFacts& cut,
                            const std::function<bool(double)>& progress, RepairPlan& plan,
                            std::string& why) {
  plan = RepairPlan{};
  MovieTemplate tmpl;
  std::string templateWhy;
  const ParseStatus read = ReadMovieTemplate(tmplFile, tmpl, templateWhy);
  if (read != ParseStatus::kOk) {
    why = "the template cannot be used: " + templateWhy;
    return read;
  }
  MediaWalk walker(tmpl, file);
  const WalkResult walk = walker.Run(cut.mediaOffset, cut.mediaEnd, progress);
  // A read failure during the walk outranks cancellation and whatever the walk found.
  if (file.IoError()) {
    why = file.IoErrorText();
    return ParseStatus::kIoError;
  }
  if (walk.cancelled) {
    plan.cancelled = true;
    why = "cancelled";
    return ParseStatus::kOk;
  }
  bool hasVideo = false, anyVideo = false;
  std::uint64_t longestMs = 0, sampleSlack = 0, chunkSlack = 0;
  for (std::size_t k = 0; k < tmpl.tracks.size(); ++k) {
    const TemplateTrack& t = tmpl.tracks[k];
    const std::size_t n = walk.tracks[k].count;
    if (t.kind == TrackKind::kNalVideo) {
      anyVideo = true;
      hasVideo = hasVideo || n > 0;
      plan.pictures += n;
    } else if (t.kind == TrackKind::kAac || t.handler == MakeFourCC("soun")) {
      plan.audioFrames += n;
    } else {
      plan.dataSamples += n;
    }
    // Example: 300 samples of 1001 units at a time scale of 30000 give 300 × 1001 × 1000 / 30000 =
    // 10010 ms.
    longestMs = std::max<std::uint64_t>(longestMs,
                                        std::uint64_t(n) * t.sampleDuration * 1000 / t.timeScale);
    // The cut goes through a sample, and a chunk of a track whose samples
    // are found by what follows them (sound) is lost with its follower.
    std::uint64_t largest = std::max<std::uint64_t>(t.fixedSize, t.maxSampleSize);
    for (const WalkSample& sample : walk.tracks[k].samples)
      largest = std::max<std::uint64_t>(largest, sample.size);
    // Example: a largest sample of 60000 bytes gives a sample slack of 120000.
    sampleSlack = std::max(sampleSlack, 2 * largest);
    if (t.kind == TrackKind::kAac || t.kind == TrackKind::kFixedSize || t.kind == TrackKind::kOther)
      chunkSlack = std::max(chunkSlack, largest * t.maxSamplesPerChunk);
  }
  plan.cutSlack = sampleSlack + chunkSlack + kHeaderSlack;
  // With a video track, at least one picture is needed; without one, any sample taken moves
  // dataEnd past the start.
  if (anyVideo ? !hasVideo : walk.dataEnd == cut.mediaOffset) {
    why = anyVideo ? "no whole picture in the media data matches the template's video"
                   : "no whole sample in the media data matches the template's tracks";
    return ParseStatus::kDamaged;
  }

  if (!FirstPictureDecodes(file, tmpl, walk)) {
    why =
        "its pictures do not decode with the template's video settings (another picture "
        "size or encoder): the template does not fit this recording";
    // FirstPictureDecodes also fails on a read error, which is reported as an I/O error rather
    // than as damage.
    return file.IoError() ? ParseStatus::kIoError : ParseStatus::kDamaged;
  }

  const std::uint64_t media = walk.dataEnd - cut.mediaOffset;
  const std::uint64_t oldHeader = cut.mediaOffset - cut.mediaHeader;
  // An old 16-byte header stays 16 bytes, and the 8-byte form is used only while the new size fits
  // in 32 bits.
  const bool wide = oldHeader >= 16 || media + 8 > UINT32_MAX;
  const std::uint64_t newPayload = cut.mediaHeader + (wide ? 16 : 8);
  // The head is copied up to cut.mediaHeader, so the new mdat header starts there and its payload
  // starts at newPayload.
  CopyHead(file, cut.mediaHeader, plan);
  plan.Add(MdatHeader(media, wide));
  plan.Copy(cut.mediaOffset, media);
  // The walk's offsets are those of the cut-off file, and this difference moves them to the new
  // payload; example: an 8-byte old header at 1000 with more than 4 GiB of media becomes wide,
  // moving the payload from 1008 to 1016, a shift of +8.
  plan.Add(BuildMovieBox(
      tmpl, walk,
      static_cast<std::int64_t>(newPayload) - static_cast<std::int64_t>(cut.mediaOffset)));
  // mediaBytes is what the cut-off file held after the header; recoveredBytes is what the walk
  // kept of it.
  plan.mediaBytes = cut.mediaEnd - cut.mediaOffset;
  plan.recoveredBytes = media;
  plan.durationMs = static_cast<std::uint32_t>(std::min<std::uint64_t>(longestMs, UINT32_MAX));
  return ParseStatus::kOk;
}
