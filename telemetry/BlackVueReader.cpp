/*
 * Reads the camera's telemetry from a recording. It first looks for the camera's `free` box among
 * the top-level boxes, copies its payload and picks out the start clock, the NMEA text and the
 * acceleration records. Failing that, it reads the same contents from the .gps and .3gf files
 * beside the recording. Both paths decode through DecodeBlackVueGps and DecodeBlackVue3gf into one
 * Track and end in FinishTrack, which names the layout and variant and takes the start from the
 * fixes. The probes answer from the box, or from the sidecars' heads and sizes, without decoding a
 * whole track.
 */
#include "telemetry/BlackVueReader.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "telemetry/ByteReader.h"
#include "telemetry/MovieTracks.h"
#include "telemetry/NmeaText.h"
#include "telemetry/SidecarFile.h"
#include "telemetry/SourceTrack.h"

namespace {

// Largest `free` payload that is copied into memory (64 MiB); a bigger box is refused before
// anything is allocated.
constexpr std::uint64_t kMaxBox = 64ull << 20;
// One day in milliseconds: the widest gap between `sttm` and the first fix's clock that still
// counts as the same clock.
constexpr std::int64_t kDayMs = 86400000;
// Each 3gf record is 4 bytes of time plus three 2-byte axes.
constexpr std::size_t kRecordSize = 10;

// Child types that mark a `free` box as the camera's; only the box's first child is compared
// against them.
constexpr std::uint32_t kOwnChildren[] = {
    MakeFourCC("cprt"), MakeFourCC("sttm"), MakeFourCC("ptnm"), MakeFourCC("ptrh"),
    MakeFourCC("thum"), MakeFourCC("gps "), MakeFourCC("3gf ")};

bool IsOwnChild(std::uint32_t type) {
  for (const std::uint32_t t : kOwnChildren)
    if (type == t) return true;
  return false;
}

// The camera's `free` box: its first child is one of the camera's own
// boxes, small enough that its size starts with two zero bytes.
bool FindOwnBox(ByteReader& file, BoxSpan& out) {
  for (const BoxSpan& box : ListTopLevelBoxes(file)) {
    // A payload under 8 bytes cannot hold a child header, and a payload that cannot be reached is
    // passed over rather than ending the search.
    if (box.type != MakeFourCC("free") || box.size < 8 || !file.Seek(box.payload)) continue;
    const std::uint32_t size = file.U32Be();
    const std::uint32_t type = file.FourCC();
    // The first child must hold at least its own 8-byte header and be under 0x10000 bytes; the
    // first box that passes wins.
    if (file.Ok() && size < 0x10000 && size >= 8 && IsOwnChild(type)) {
      out = box;
      return true;
    }
  }
  return false;
}

// What ReadOwnBoxes takes from the box; a field stays empty, or startMs stays 0, when its child is
// missing.
struct OwnBoxes {
  std::int64_t startMs = 0;
  std::string gps;
  std::vector<std::uint8_t> accel;
};

bool ReadOwnBoxes(ByteReader& file, const BoxSpan& box, bool withAccel, OwnBoxes& out) {
  // The whole payload is read at once, with box.size taken as the payload's length, and then
  // walked in memory.
  if (box.size > kMaxBox || !file.Seek(box.payload)) return false;
  const std::vector<std::uint8_t> bytes = file.ReadBytes(static_cast<std::size_t>(box.size));
  if (!file.Ok()) return false;
  const std::span<const std::uint8_t> all(bytes);
  for (const BoxSpan& child : ChildBoxes(all, 0, all.size())) {
    const auto payload = all.subspan(child.payload, child.size);
    // A shorter `sttm` payload is ignored and startMs stays 0. The top bit is masked off so the
    // cast to a signed value stays non-negative.
    if (child.type == MakeFourCC("sttm") && payload.size() >= 8) {
      ByteReader r(payload);
      out.startMs = static_cast<std::int64_t>(r.U64Be() & 0x7fffffffffffffffull);
    } else if (child.type == MakeFourCC("gps ")) {
      out.gps.assign(payload.begin(), payload.end());
    } else if (child.type == MakeFourCC("3gf ") && withAccel) {
      out.accel.assign(payload.begin(), payload.end());
    }
  }
  return true;
}

// An empty path means no sidecar was found, so no read is tried.
bool ReadFileBytes(const std::filesystem::path& path, std::string& text) {
  return !path.empty() && ReadSidecar(path, text);
}

void FinishTrack(Track& out, const char* variant) {
  out.layout = "blackvue";
  out.variant = variant;
  // The start comes from the decoded fixes, so a track without a timed fix has an unknown start.
  out.start = StartOfFixes(out.fixes);
}

// The recording's own `sttm`, when it has the camera's box: the sidecars'
// clocks are placed against it too.
std::int64_t RecordingStartMs(ByteReader& file) {
  BoxSpan box;
  OwnBoxes own;
  // Returning 0 makes DecodeBlackVueGps fall back to the first fix's own clock.
  if (!FindOwnBox(file, box) || !ReadOwnBoxes(file, box, false, own)) return 0;
  return own.startMs;
}

bool ReadSidecars(ByteReader& file, const std::filesystem::path& path, Track& out) {
  std::string gps, accel;
  const bool haveGps = ReadFileBytes(FindSidecarOf(path, SidecarKind::kBlackVueGps), gps);
  const bool haveAccel = ReadFileBytes(FindSidecarOf(path, SidecarKind::kBlackVue3gf), accel);
  // Either sidecar alone is enough; the missing one decodes as empty text or as zero records.
  if (!haveGps && !haveAccel) return false;
  DecodeBlackVueGps(gps, RecordingStartMs(file), out);
  DecodeBlackVue3gf({reinterpret_cast<const std::uint8_t*>(accel.data()), accel.size()}, out);
  FinishTrack(out, "sidecar");
  // Success needs something decoded, not just files that exist.
  return !out.Empty();
}

bool LooksLikeGpsSidecar(const std::filesystem::path& path) {
  std::string head;
  if (path.empty() || !ReadSidecarHead(path, 4096, head)) return false;
  const std::size_t line = head.rfind('\n');
  // When the head filled all 4096 bytes, the text after the last newline may be a cut-off line, so
  // it is dropped before the sentence check.
  if (head.size() == 4096 && line != std::string::npos) head.resize(line);
  // Each line of the camera's GPS text starts with its bracketed clock, so the first byte must be
  // '['.
  return !head.empty() && head[0] == '[' && HasCheckedNmeaSentence(head);
}

}  // namespace

void DecodeBlackVueGps(std::string_view text, std::int64_t startMs, Track& out) {
  NmeaFixBuilder builder;
  for (const NmeaSentence& s : FindNmeaSentences(text)) builder.Add(s);
  std::vector<TrackFix> fixes = builder.Finish();
  // Read with the same index as fixes: one optional clock per fix.
  const auto& prefixes = builder.Prefixes();
  std::int64_t first = -1;
  for (const auto& p : prefixes)
    if (p) {
      first = *p;
      break;
    }
  // The camera's clock against its start; a start that puts the first fix
  // outside a day of the recording is another clock, and the first fix
  // then marks the start.
  std::int64_t origin = startMs;
  // Example: startMs 1000000 with a first prefix of 1001500 keeps origin 1000000 and puts that fix
  // at 1500. With startMs 0, or a first prefix more than a day away, origin becomes the first
  // prefix and that fix lands at 0. With no prefix at all, both first and origin are -1.
  if (first < 0 || origin <= 0 || first - origin < -kDayMs || first - origin > kDayMs)
    origin = first;
  std::optional<std::int64_t> firstTime;
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    TrackFix& f = fixes[i];
    // A fix without a usable prefix falls back to its own time, measured from the first known time
    // among such fixes; a fix with neither keeps the builder's offset.
    if (prefixes[i] && origin >= 0) {
      f.offsetMs = static_cast<double>(*prefixes[i] - origin);
    } else if (f.time.Known()) {
      if (!firstTime) firstTime = f.time.ms;
      f.offsetMs = static_cast<double>(f.time.ms - *firstTime);
    }
    // Dropping fixes whose offset goes back keeps out.fixes in non-decreasing order, including
    // against fixes already in `out`.
    if (!out.fixes.empty() && f.offsetMs < out.fixes.back().offsetMs) continue;  // clock went back
    out.fixes.push_back(f);
  }
}

void DecodeBlackVue3gf(std::span<const std::uint8_t> records, Track& out) {
  ByteReader r(records);
  // A trailing piece shorter than a record is ignored.
  while (r.Remaining() >= kRecordSize) {
    const std::uint32_t ms = r.U32Be();
    if (ms == 0xffffffffu) break;
    MotionSample s;
    s.offsetMs = ms;
    // Each axis is read as signed: raw 0xFFF6 gives -10, and so -1.0.
    s.x = static_cast<std::int16_t>(r.U16Be()) / 10.0;
    s.y = static_cast<std::int16_t>(r.U16Be()) / 10.0;
    s.z = static_cast<std::int16_t>(r.U16Be()) / 10.0;
    // The same ordering rule as for the fixes: a sample earlier than the last one kept is dropped.
    if (!out.accel.empty() && s.offsetMs < out.accel.back().offsetMs) continue;
    out.accel.push_back(s);
  }
}

bool ProbeBlackVueBox(ByteReader& file, const std::filesystem::path&, const MediaInfo&) {
  BoxSpan box;
  return FindOwnBox(file, box);
}

bool ProbeBlackVue(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info) {
  // The box is tried first; the sidecars are tried only when the file has no such box.
  return ProbeBlackVueBox(file, path, info) || ProbeBlackVueSidecar(file, path, info);
}

bool ProbeBlackVueSidecar(ByteReader&, const std::filesystem::path& path, const MediaInfo&) {
  if (LooksLikeGpsSidecar(FindSidecarOf(path, SidecarKind::kBlackVueGps))) return true;
  const std::filesystem::path accel = FindSidecarOf(path, SidecarKind::kBlackVue3gf);
  std::error_code ec;
  const auto size = accel.empty() ? 0 : std::filesystem::file_size(accel, ec);
  // With no .3gf found, size is 0 and the probe fails. Otherwise the file needs at least one whole
  // record and no partial one: 40 bytes pass, 45 do not.
  return !ec && size >= kRecordSize && size % kRecordSize == 0;
}

bool ReadBlackVue(ByteReader& file, const std::filesystem::path& path, const MediaInfo&,
                  Track& out) {
  BoxSpan box;
  OwnBoxes own;
  // The box path counts only when it yields text or records; an empty box falls through to the
  // sidecars.
  if (FindOwnBox(file, box) && ReadOwnBoxes(file, box, true, own) &&
      (!own.gps.empty() || !own.accel.empty())) {
    DecodeBlackVueGps(own.gps, own.startMs, out);
    DecodeBlackVue3gf(own.accel, out);
    FinishTrack(out, "box");
    if (!out.Empty()) return true;
  }
  // An I/O error while finding or reading the box ends the read with that error instead of trying
  // the sidecars.
  if (file.IoError()) {
    out.status = ParseStatus::kIoError;
    out.error = file.IoErrorText();
    return false;
  }
  // Clears whatever the box path left, so the sidecars fill the track afresh.
  out = Track{};
  return ReadSidecars(file, path, out);
}

bool BlackVueStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                       TrackClock& out) {
  Track track;
  BoxSpan box;
  OwnBoxes own;
  // The box path skips the accel because only the start is wanted. A box without GPS text falls to
  // the sidecars, whose result goes unchecked because the start's Known() decides.
  if (FindOwnBox(file, box) && ReadOwnBoxes(file, box, false, own) && !own.gps.empty()) {
    DecodeBlackVueGps(own.gps, own.startMs, track);
    FinishTrack(track, "box");
  } else {
    ReadSidecars(file, path, track);
  }
  (void)info;
  out = track.start;
  return out.Known();
}
