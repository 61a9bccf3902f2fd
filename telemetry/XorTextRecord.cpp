/*
 * Recognises, deciphers and decodes the XOR-enciphered GPS text records laid out in the header. A
 * caller first checks a stored record with IsXorTextRecord, then turns the enciphered bytes into
 * plain text with XorTextPlain, and only then hands that text to DecodeXorText. DecodeXorText
 * reads ASCII fields at fixed offsets through a FieldView to fill the fix and a list of
 * acceleration triples. It resets its output first, so a false result leaves an empty record.
 */
#include "telemetry/XorTextRecord.h"

#include <algorithm>

#include "telemetry/LayoutSupport.h"

namespace {

constexpr std::size_t kTimeAt = 8;
constexpr std::size_t kLatitudeAt = 38;
constexpr std::size_t kLongitudeAt = 47;
constexpr std::size_t kSpeedAt = 57;
constexpr std::size_t kAccelAt = 65;
constexpr std::size_t kLateAccelAt = 173;

// A sign and three digits at `at`.
std::optional<int> SignedThree(const FieldView& v, std::size_t at) {
  // All four bytes (the sign and three digits) must lie inside the text, and the first byte must
  // be '+' or '-'.
  if (!v.Has(at, 4)) return std::nullopt;
  const auto digits = v.Digits(at + 1, 3);
  if (!digits) return std::nullopt;
  // For example, "+123" gives 123, which Triples scales to 1.23 g.
  if (v.Is(at, "+")) return static_cast<int>(*digits);
  if (v.Is(at, "-")) return -static_cast<int>(*digits);
  return std::nullopt;
}

// Triples of signed three-digit values from `at` for as long as they run.
std::vector<std::array<double, 3>> Triples(const FieldView& v, std::size_t at, bool all) {
  std::vector<std::array<double, 3>> out;
  // Each triple takes 12 bytes, three values of 4 bytes each. The loop ends at the first triple
  // that has any value missing or malformed.
  for (std::size_t p = at;; p += 12) {
    const auto x = SignedThree(v, p), y = SignedThree(v, p + 4), z = SignedThree(v, p + 8);
    if (!x || !y || !z) break;
    out.push_back({*x / 100.0, *y / 100.0, *z / 100.0});
    if (!all) break;
  }
  return out;
}

}  // namespace

// The size check comes first, so the mark comparison never reads past the record's end.
bool IsXorTextRecord(std::span<const std::uint8_t> record) {
  return record.size() >= 2 + kXorTextMark.size() &&
         std::equal(kXorTextMark.begin(), kXorTextMark.end(), record.begin() + 2);
}

std::vector<std::uint8_t> XorTextPlain(std::span<const std::uint8_t> bytes, std::size_t at,
                                       std::size_t count) {
  std::vector<std::uint8_t> plain;
  if (at >= bytes.size()) return plain;
  // The count is cut to the bytes that are left. For example, with 100 bytes, at 90 and count 311,
  // only 10 bytes are deciphered.
  const std::size_t n = std::min(count, bytes.size() - at);
  plain.reserve(n);
  for (std::size_t i = 0; i < n; ++i) plain.push_back(bytes[at + i] ^ kXorTextKey);
  return plain;
}

bool DecodeXorText(std::span<const std::uint8_t> plain, bool utc, bool allTriples,
                   XorTextRecord& out) {
  // Cleared before any check, so a false return leaves no fields from an earlier record.
  out = XorTextRecord{};
  const FieldView v(plain);
  // The time 134509 splits by /10000, /100 % 100 and % 100 into 13, 45 and 9.
  const auto date = v.Digits(kTimeAt, 8), time = v.Digits(kTimeAt + 8, 6);
  const auto lat = v.Digits(kLatitudeAt + 1, 8), lon = v.Digits(kLongitudeAt + 1, 9);
  const bool north = v.Is(kLatitudeAt, "N"), south = v.Is(kLatitudeAt, "S");
  const bool east = v.Is(kLongitudeAt, "E"), west = v.Is(kLongitudeAt, "W");
  if (!date || !time || !lat || !lon || !(north || south) || !(east || west)) return false;

  TrackFix& f = out.fix;
  f.time =
      ClockFromFields(utc, static_cast<int>(*date / 10000), static_cast<int>(*date / 100 % 100),
                      static_cast<int>(*date % 100), static_cast<int>(*time / 10000),
                      static_cast<int>(*time / 100 % 100), static_cast<double>(*time % 100));
  // 8 latitude digits 52303000 / 1e4 give 5230.3 for DegreesFromDdmm. S and W make the result
  // negative.
  f.position = MakePosition(DegreesFromDdmm(static_cast<double>(*lat) / 1e4) * (south ? -1 : 1),
                            DegreesFromDdmm(static_cast<double>(*lon) / 1e4) * (west ? -1 : 1));
  // The fix is valid only when MakePosition gives a position.
  f.state = f.position ? FixState::kValid : FixState::kNone;
  if (const auto speed = v.Digits(kSpeedAt, 8)) {
    f.speedMps = static_cast<double>(*speed) * kMpsPerKmh;
  } else if ((v.Is(kSpeedAt, "+") || v.Is(kSpeedAt, "-")) && v.Digits(kSpeedAt + 1, 4)) {
    const double altitude = static_cast<double>(*v.Digits(kSpeedAt + 1, 4));
    f.altitudeM = v.Is(kSpeedAt, "-") ? -altitude : altitude;
    if (const auto speed = v.Digits(kSpeedAt + 5, 3))
      f.speedMps = static_cast<double>(*speed) * kMpsPerKmh;
  }
  out.accel = Triples(v, kAccelAt, allTriples);
  // The single triple at 173 is tried only when none was found at 65.
  if (out.accel.empty()) out.accel = Triples(v, kLateAccelAt, false);
  return true;
}
