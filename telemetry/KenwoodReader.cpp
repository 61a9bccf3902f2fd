/*
 * Finds the top-level udta box whose payload starts with kMarker, reads that payload and splits it
 * into text records at each pair of 0xFE bytes. A Cursor parses each record left to right into one
 * fix and, when a speed follows the altitude, that second's accelerations. Fix offsets count only
 * the records that decoded, so a record that fails leaves no gap: the k-th good record sits at k x
 * 1000 ms. Probe only looks for the box, while Read and StartTime both decode the whole payload,
 * and StartTime keeps just the track's start.
 */
#include "telemetry/KenwoodReader.h"

#include <string_view>

#include "telemetry/ByteReader.h"
#include "telemetry/LayoutSupport.h"
#include "telemetry/MovieBoxes.h"

namespace {

constexpr std::string_view kMarker = "VIDEOUUUUUUUUUUUUUUUUUUUUUU";
// 16 MiB; a larger box is not read at all.
constexpr std::uint64_t kMaxPayload = 16u << 20;

// Reads one text record left to right.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : m_text(text) {}

  // Exactly `n` digits.
  std::optional<std::int64_t> Digits(std::size_t n) {
    // Fails without moving when fewer than n bytes remain; n is capped at 18 because 18 decimal
    // digits always fit an int64. Digits(0) succeeds with 0, so Run guards against an empty run
    // itself.
    if (m_text.size() - m_at < n || n > 18) return std::nullopt;
    std::int64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = m_text[m_at + i];
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    m_at += n;
    return v;
  }
  // One or more digits, as many as there are (at most 18).
  std::optional<std::int64_t> Run() {
    // A run longer than 18 digits is read as its first 18, and the rest stays for the next read.
    std::size_t n = 0;
    while (m_at + n < m_text.size() && n < 18 && m_text[m_at + n] >= '0' && m_text[m_at + n] <= '9')
      ++n;
    if (n == 0) return std::nullopt;
    return Digits(n);
  }
  // One of `set`, returned; 0 when the next byte is none of them.
  char OneOf(std::string_view set) {
    // Moves one byte on a match only, so a miss leaves the cursor where it was.
    if (m_at >= m_text.size() || set.find(m_text[m_at]) == std::string_view::npos) return 0;
    return m_text[m_at++];
  }
  bool Skip() { return m_at < m_text.size() ? (++m_at, true) : false; }
  // A sign and `n` digits (n = 0: a run of digits).
  std::optional<std::int64_t> SignedNumber(std::size_t n) {
    // A sign is required; on any failure the position is restored, so a lone '+' or '-' is not
    // consumed. Example: "-0012" with n = 4 gives -12.
    const std::size_t at = m_at;
    const char sign = OneOf("+-");
    const auto v = sign ? (n ? Digits(n) : Run()) : std::nullopt;
    if (!v) {
      m_at = at;
      return std::nullopt;
    }
    return sign == '-' ? -*v : *v;
  }

 private:
  std::string_view m_text;
  std::size_t m_at = 0;
};

// Reads the 14-digit wall clock as 8 date and 6 time digits, then skips one byte, the second
// 14-digit time (read and discarded) and one more byte. Latitude 48123456 becomes 4812.3456 and
// then 48 + 12.3456 / 60 = 48.20576 degrees.
bool DecodeRecord(std::string_view text, double offsetMs, Track& out) {
  Cursor c(text);
  const auto date = c.Digits(8), time = c.Digits(6);
  if (!date || !time || !c.Skip() || !c.Digits(14) || !c.Skip()) return false;
  const char ns = c.OneOf("NS");
  const auto lat = ns ? c.Run() : std::nullopt;
  const char ew = c.OneOf("EW");
  const auto lon = ew ? c.Run() : std::nullopt;
  if (!lat || !lon) return false;
  TrackFix f;
  f.offsetMs = offsetMs;
  f.time =
      ClockFromFields(false, static_cast<int>(*date / 10000), static_cast<int>(*date / 100 % 100),
                      static_cast<int>(*date % 100), static_cast<int>(*time / 10000),
                      static_cast<int>(*time / 100 % 100), static_cast<double>(*time % 100));
  const double latitude = DegreesFromDdmm(static_cast<double>(*lat) / 1e4),
               longitude = DegreesFromDdmm(static_cast<double>(*lon) / 1e4);
  f.position = MakePosition(ns == 'S' ? -latitude : latitude, ew == 'W' ? -longitude : longitude);
  // A fix is kept even when its position is out of range, marked kNone; it still counts as a
  // record and still yields an offset.
  f.state = f.position ? FixState::kValid : FixState::kNone;
  // Speed is tried only after a signed 4-digit altitude. Without both, the fix keeps no altitude
  // or speed and no accelerations are read.
  const auto altitude = c.SignedNumber(4);
  const auto speed = altitude ? c.Run() : std::nullopt;
  out.fixes.push_back(f);
  if (!speed) return true;  // accelerations follow the speed only
  out.fixes.back().altitudeM = static_cast<double>(*altitude);
  out.fixes.back().speedMps = static_cast<double>(*speed) * kMpsPerKmh;
  std::vector<std::array<double, 3>> triples;
  // Reading stops at the first incomplete triple, which is dropped.
  for (;;) {
    const auto x = c.SignedNumber(0), y = c.SignedNumber(0), z = c.SignedNumber(0);
    if (!x || !y || !z) break;
    triples.push_back({static_cast<double>(*x) / 1000.0, static_cast<double>(*y) / 1000.0,
                       static_cast<double>(*z) / 1000.0});
  }
  // Triples are spread evenly over the record's second: with 4 triples the offsets are +0, +250,
  // +500 and +750 ms.
  for (std::size_t k = 0; k < triples.size(); ++k)
    out.accel.push_back(
        {offsetMs + 1000.0 * static_cast<double>(k) / static_cast<double>(triples.size()),
         triples[k][0], triples[k][1], triples[k][2]});
  return true;
}

// Takes the first udta box whose payload begins with the marker; boxes too small to hold it, or
// that fail to seek or read, are passed over.
bool FindBox(ByteReader& file, BoxSpan& box) {
  TopLevelBoxes top;
  if (ReadTopLevelBoxes(file, top) != ParseStatus::kOk) return false;
  for (const BoxSpan& b : top.boxes) {
    if (b.type != MakeFourCC("udta") || b.size < kMarker.size() || !file.Seek(b.payload)) continue;
    std::string head(kMarker.size(), '\0');
    if (file.Read(head.data(), head.size()) && head == kMarker) {
      box = b;
      return true;
    }
  }
  return false;
}

bool ReadTrack(ByteReader& file, Track& out) {
  // Reset first, so a failed read never leaves an earlier track's data behind.
  out = Track{};
  BoxSpan box;
  std::vector<std::uint8_t> bytes;
  if (FindBox(file, box) && ReadPayload(file, box, kMaxPayload, bytes))
    return DecodeKenwoodPayload(bytes, out);
  // Without an I/O error, a missing box or a payload over the cap is simply "not Kenwood", and the
  // status stays as reset.
  if (file.IoError()) {
    out.status = ParseStatus::kIoError;
    out.error = file.IoErrorText();
  }
  return false;
}

}  // namespace

bool DecodeKenwoodPayload(std::span<const std::uint8_t> payload, Track& out) {
  const std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
  if (text.substr(0, kMarker.size()) != kMarker) return false;
  out.layout = "kenwood";
  std::size_t records = 0;
  // Each record runs from just after a 0xFE pair to the next 0xFE byte or the end of the text.
  // Setting at to that byte lets the next search find the pair that starts the following record.
  for (std::size_t at = text.find("\xFE\xFE"); at != std::string_view::npos;
       at = text.find("\xFE\xFE", at)) {
    at += 2;
    const std::size_t end = std::min(text.find('\xFE', at), text.size());
    if (DecodeRecord(text.substr(at, end - at), static_cast<double>(records) * 1000.0, out))
      ++records;
    at = end;
  }
  SetTrackStart(out);
  // Fixes with no valid position still count here.
  return !out.fixes.empty();
}

bool ProbeKenwood(ByteReader& file, const std::filesystem::path&, const MediaInfo&) {
  BoxSpan box;
  return FindBox(file, box);
}

bool ReadKenwood(ByteReader& file, const std::filesystem::path&, const MediaInfo&, Track& out) {
  return ReadTrack(file, out);
}

bool KenwoodStartTime(ByteReader& file, const std::filesystem::path&, const MediaInfo&,
                      TrackClock& out) {
  Track track;
  // False when the track fails to read or no fix gave it a known start.
  if (!ReadTrack(file, track) || !track.start.Known()) return false;
  out = track.start;
  return true;
}
