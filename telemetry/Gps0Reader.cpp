/*
 * Reads GPS fixes and accelerations from `gps0` and `gsen` boxes found at the top level or inside
 * moov. FindBoxes locates the data boxes and the optional `gpsa` and `gsea` rate bytes. FormOf
 * picks the text or binary form from the first records. DecodeGps0Payload lays the fixes a fixed
 * step apart on the recording's time line, and DecodeGsenPayload adds the accelerations unless
 * only fixes are wanted. The probe declines files whose MediaInfo already names a GPS or g-sensor
 * payload.
 */
#include "telemetry/Gps0Reader.h"

#include <cmath>

#include "telemetry/ByteReader.h"
#include "telemetry/LayoutSupport.h"
#include "telemetry/MovieBoxes.h"
#include "telemetry/XorTextRecord.h"

namespace {

// Cap on any payload read here (moov, gps0, gsen), 64 MiB.
constexpr std::uint64_t kMaxPayload = 64u << 20;

// Spans stay empty and rates stay 0 when a box is absent; a rate of 0 then selects the callers'
// defaults.
struct Gps0Boxes {
  BoxSpan gps0, gsen;
  std::uint8_t gpsRate = 0, gsenRate = 0;
  std::uint32_t durationMs = 0;
};

// A box from the top level, else from inside moov (offsets made file offsets).
bool Locate(const TopLevelBoxes& top, const BoxSpan& moovBox, std::span<const std::uint8_t> moov,
            std::uint32_t type, BoxSpan& out) {
  if (FindTopLevel(top, type, out)) return true;
  // FindChild searches the moov buffer from offset 0, so the span it gives is relative to that
  // buffer. Adding moov's own payload offset turns it into a file offset that Seek can use.
  if (!FindChild(moov, {0, 0, moov.size()}, type, out)) return false;
  out.payload += moovBox.payload;
  return true;
}

std::uint8_t FirstByte(ByteReader& file, const BoxSpan& box) {
  // Returns 0 for an empty box or a failed seek, the same value as "no rate given".
  if (box.size == 0 || !file.Seek(box.payload)) return 0;
  return file.U8();
}

bool FindBoxes(ByteReader& file, Gps0Boxes& out) {
  TopLevelBoxes top;
  if (ReadTopLevelBoxes(file, top) != ParseStatus::kOk) return false;
  BoxSpan moovBox;
  std::vector<std::uint8_t> moov;
  // If moov is missing or unreadable the buffer stays empty, and the lookups below fall back to
  // top-level boxes only.
  if (FindTopLevel(top, MakeFourCC("moov"), moovBox)) ReadPayload(file, moovBox, kMaxPayload, moov);
  out.durationMs = MovieDurationMs(moov);
  const bool gps = Locate(top, moovBox, moov, MakeFourCC("gps0"), out.gps0);
  Locate(top, moovBox, moov, MakeFourCC("gsen"), out.gsen);
  BoxSpan attr;
  if (Locate(top, moovBox, moov, MakeFourCC("gpsa"), attr)) out.gpsRate = FirstByte(file, attr);
  if (Locate(top, moovBox, moov, MakeFourCC("gsea"), attr)) out.gsenRate = FirstByte(file, attr);
  // Only `gps0` is required; `gsen` and the rate boxes are optional.
  return gps && !file.IoError();
}

// A binary record whose coordinates a camera can write (ExifTool skips
// the others too).
bool PlausibleRecord(FieldView& v, std::size_t at) {
  // Coordinates are in ddmm.mmmm form, so the bounds are 9000 (90°00') and 18000 (180°00').
  // Garbage bytes read as doubles seldom land inside them.
  const double lat = v.DoubleLe(at), lon = v.DoubleLe(at + 8);
  return v.Ok() && std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 9000 &&
         std::fabs(lon) <= 18000;
}

TrackFix BinaryFix(FieldView& v, std::size_t at) {
  TrackFix f;
  f.position = MakePosition(DegreesFromDdmm(v.DoubleLe(at)), DegreesFromDdmm(v.DoubleLe(at + 8)));
  f.altitudeM = v.I32Le(at + 0x10);
  f.speedMps = v.U16Le(at + 0x14) * kMpsPerKmh;
  const int year = v.U8(at + 0x16);
  if (year != 0)
    f.time = ClockFromFields(true, 2000 + year, v.U8(at + 0x17), v.U8(at + 0x18), v.U8(at + 0x19),
                             v.U8(at + 0x1A), v.U8(at + 0x1B));
  // The course byte counts 2-degree steps, e.g. 45 gives 90°.
  f.headingDeg = Heading(v.U8(at + 0x1C) * 2.0);
  // Valid only when status bit 0 is set and MakePosition produced a position.
  f.state = (v.U8(at + 0x1D) & 1) && f.position ? FixState::kValid : FixState::kNone;
  return f;
}

// The form of a payload from its first record.
enum class Form { kNone, kBinary, kText };

Form FormOf(std::span<const std::uint8_t> payload) {
  // The text form is tested first and needs at least one full 311-byte record.
  if (payload.size() >= kGps0TextRecord && IsXorTextRecord(payload)) return Form::kText;
  FieldView v(payload);
  // Scans at most the first 8 binary records. The first plausible record whose date is absent
  // (year 0) or has a sane month and day decides binary. A plausible record with a bad date only
  // moves the scan on.
  for (std::size_t at = 0; at + kGps0Record <= payload.size() && at < 8 * kGps0Record;
       at += kGps0Record) {
    if (!PlausibleRecord(v, at)) continue;
    const int year = v.U8(at + 0x16), month = v.U8(at + 0x17), day = v.U8(at + 0x18);
    if (year == 0 || (month >= 1 && month <= 12 && day >= 1 && day <= 31)) return Form::kBinary;
  }
  return Form::kNone;
}

bool ReadBox(ByteReader& file, const BoxSpan& box, std::vector<std::uint8_t>& out) {
  return ReadPayload(file, box, kMaxPayload, out);
}

bool ReadTrack(ByteReader& file, bool fixesOnly, Track& out) {
  out = Track{};
  Gps0Boxes boxes;
  std::vector<std::uint8_t> gps;
  if (!FindBoxes(file, boxes) || !ReadBox(file, boxes.gps0, gps)) {
    if (file.IoError()) {
      out.status = ParseStatus::kIoError;
      out.error = file.IoErrorText();
    }
    return false;
  }
  // A rate byte of 0 or a missing `gpsa` means one fix per second.
  if (!DecodeGps0Payload(gps, boxes.gpsRate ? boxes.gpsRate : 1, out)) return false;
  std::vector<std::uint8_t> gsen;
  // At least 3 bytes are needed for one sample; `gsen` is not read when only fixes are wanted.
  if (!fixesOnly && boxes.gsen.size >= 3 && ReadBox(file, boxes.gsen, gsen))
    DecodeGsenPayload(gsen, boxes.gsenRate, boxes.durationMs, out);
  return true;
}

}  // namespace

bool DecodeGps0Payload(std::span<const std::uint8_t> payload, double perSecond, Track& out) {
  const Form form = FormOf(payload);
  if (form == Form::kNone) return false;
  out.layout = "gps0";
  out.variant = form == Form::kText ? "xor-text" : "binary";
  // E.g. 10 per second gives 100 ms between fixes.
  const double step = 1000.0 / (perSecond > 0 ? perSecond : 1);
  if (form == Form::kText) {
    for (std::size_t at = 0; at + kGps0TextRecord <= payload.size(); at += kGps0TextRecord) {
      const auto record = payload.subspan(at, kGps0TextRecord);
      XorTextRecord r;
      // Decoding stops at the first record that fails, keeping the fixes before it.
      if (!IsXorTextRecord(record) ||
          !DecodeXorText(XorTextPlain(record, 0, kGps0TextRecord), false, true, r))
        break;
      // Offsets count the decoded fixes, so the third fix at 10 per second lies at 200 ms.
      const double offset = static_cast<double>(out.fixes.size()) * step;
      r.fix.offsetMs = offset;
      out.fixes.push_back(r.fix);
      // A record's accelerations are spread evenly inside its step, e.g. 5 samples in a 1000 ms
      // step lie at 0, 200, … 800 ms after the fix.
      for (std::size_t k = 0; k < r.accel.size(); ++k)
        out.accel.push_back(
            {offset + step * static_cast<double>(k) / static_cast<double>(r.accel.size()),
             r.accel[k][0], r.accel[k][1], r.accel[k][2]});
    }
  } else {
    FieldView v(payload);
    for (std::size_t i = 0; (i + 1) * kGps0Record <= payload.size(); ++i) {
      if (!PlausibleRecord(v, i * kGps0Record)) continue;
      TrackFix f = BinaryFix(v, i * kGps0Record);
      // Here the offset follows the record index, so skipped implausible records leave gaps in
      // time rather than shifting later fixes earlier.
      f.offsetMs = static_cast<double>(i) * step;
      out.fixes.push_back(f);
    }
  }
  SetTrackStart(out);
  return !out.fixes.empty();
}

void DecodeGsenPayload(std::span<const std::uint8_t> payload, double perSecond,
                       std::uint32_t durationMs, Track& out) {
  // One to two trailing bytes that do not make a full sample are ignored.
  const std::size_t count = payload.size() / 3;
  if (count == 0) return;
  double step = 1;
  out.accelTimed = true;
  // The rate wins; otherwise the duration is shared out, e.g. 60000 ms over 600 samples gives 100
  // ms. Without either, the samples are only indexed 1 apart and marked untimed.
  if (perSecond > 0) step = 1000.0 / perSecond;
  else if (durationMs > 0) step = static_cast<double>(durationMs) / static_cast<double>(count);
  else out.accelTimed = false;
  out.accel.clear();
  out.accel.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto s = [&](std::size_t k) {
      // Signed 1/16 g, e.g. byte 0xF0 is -16, giving -1 g.
      return static_cast<std::int8_t>(payload[3 * i + k]) / 16.0;
    };
    out.accel.push_back({static_cast<double>(i) * step, s(0), s(1), s(2)});
  }
  // A signed byte over 16 spans -8 to about 7.94 g.
  out.accelRangeG = 8;
}

bool ProbeGps0(ByteReader& file, const std::filesystem::path&, const MediaInfo& info) {
  // What the box parser took is the camera family's own.
  if (info.gpsSize != 0 || info.gsensorSize != 0) return false;
  Gps0Boxes boxes;
  if (!FindBoxes(file, boxes) || boxes.gps0.size < kGps0Record || !file.Seek(boxes.gps0.payload))
    return false;
  // The head holds up to 8 binary records but at least one text record when the box is that large,
  // so FormOf can test both forms.
  const std::size_t n =
      static_cast<std::size_t>(std::min<std::uint64_t>(boxes.gps0.size, 8 * kGps0Record));
  std::vector<std::uint8_t> head =
      file.ReadBytes(std::max(n, std::min<std::size_t>(kGps0TextRecord, boxes.gps0.size)));
  return FormOf(head) != Form::kNone;
}

bool ReadGps0(ByteReader& file, const std::filesystem::path&, const MediaInfo&, Track& out) {
  return ReadTrack(file, false, out) && !out.Empty();
}

bool Gps0StartTime(ByteReader& file, const std::filesystem::path&, const MediaInfo&,
                   TrackClock& out) {
  Track track;
  // Fixes only: `gsen` is skipped because the start time comes from the fixes alone.
  if (!ReadTrack(file, true, track) || !track.start.Known()) return false;
  out = track.start;
  return true;
}
