/*
 * Implements FieldView's bounds-checked reads and the coordinate, clock and heading helpers the
 * layout readers share. Every failed FieldView read clears m_ok for good and returns zero. The
 * float and double readers reinterpret the bits of an integer read, so they inherit the same
 * check.
 */
#include "telemetry/LayoutSupport.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "telemetry/TelemetryUtil.h"

std::span<const std::uint8_t> FieldView::Bytes(std::size_t at, std::size_t count) {
  if (!Has(at, count)) {
    m_ok = false;
    return {};
  }
  return m_bytes.subspan(at, count);
}

std::uint8_t FieldView::U8(std::size_t at) {
  if (!Has(at, 1)) {
    m_ok = false;
    return 0;
  }
  return m_bytes[at];
}

// Builds the value most significant byte first; for little-endian it walks the bytes from the last
// one back. Example: bytes 01 02 as width 2 give 0x0102 big-endian and 0x0201 little-endian.
std::uint64_t FieldView::Unsigned(std::size_t at, int width, bool bigEndian) {
  if (!Has(at, static_cast<std::size_t>(width))) {
    m_ok = false;
    return 0;
  }
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) {
    const std::uint64_t byte = m_bytes[at + (bigEndian ? i : width - 1 - i)];
    v = (v << 8) | byte;
  }
  return v;
}

// Reinterprets the bits rather than converting the number. An out-of-range read yields zero bits,
// which is 0.0f, with Ok() cleared.
float FieldView::FloatLe(std::size_t at) {
  const std::uint32_t bits = U32Le(at);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

float FieldView::FloatBe(std::size_t at) {
  const std::uint32_t bits = U32Be(at);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

double FieldView::DoubleLe(std::size_t at) {
  const std::uint64_t bits = U64Le(at);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

double FieldView::DoubleBe(std::size_t at) {
  const std::uint64_t bits = U64Be(at);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Const, so a miss here never clears Ok().
bool FieldView::Is(std::size_t at, std::string_view text) const {
  return Has(at, text.size()) && std::memcmp(m_bytes.data() + at, text.data(), text.size()) == 0;
}

// Also const and leaves Ok() alone; count 0 or over 18 (which could overflow) is refused.
std::optional<std::int64_t> FieldView::Digits(std::size_t at, std::size_t count) const {
  if (!Has(at, count) || count == 0 || count > 18) return std::nullopt;
  std::int64_t v = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t c = m_bytes[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Example: 4812.3456 gives whole 48 and minutes 12.3456, so 48.20576. For -4812.3456, trunc gives
// -48, and the minutes stay negative, which keeps the sign.
double DegreesFromDdmm(double ddmm) {
  const double whole = std::trunc(ddmm / 100.0);
  return whole + (ddmm - whole * 100.0) / 60.0;
}

std::optional<GeoPosition> MakePosition(double latitude, double longitude) {
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90 ||
      std::fabs(longitude) > 180)
    return std::nullopt;
  return GeoPosition{latitude, longitude};
}

std::optional<std::int64_t> FieldsToMs(int year, int month, int day, int hour, int minute,
                                       int second, int millisecond) {
  // Example: year 24 becomes 2024.
  if (year >= 0 && year < 100) year += 2000;
  const CalendarTime t = UtcFromFields(year, month, day, hour, minute, second);
  // A negative calendar time is taken as a refused date.
  if (t < 0 || millisecond < 0 || millisecond > 999) return std::nullopt;
  return t * 1000 + millisecond;
}

TrackClock ClockFromFields(bool utc, int year, int month, int day, int hour, int minute,
                           double second) {
  // Example: second 59.9996 gives whole 59 and lround(999.6) = 1000, which is clamped to 999 so
  // the time never rolls into the next minute.
  if (!std::isfinite(second) || second < 0 || second >= 60) return {};
  const int whole = static_cast<int>(second);
  const int ms = static_cast<int>(std::lround((second - whole) * 1000));
  const auto t = FieldsToMs(year, month, day, hour, minute, whole, ms > 999 ? 999 : ms);
  if (!t) return {};
  return utc ? TrackClock::Utc(*t) : TrackClock::Local(*t);
}

std::optional<double> Heading(double degrees) {
  if (!std::isfinite(degrees)) return std::nullopt;
  // fmod keeps the sign of its input, so -90 gives -90, which becomes 270.
  double h = std::fmod(degrees, 360.0);
  if (h < 0) h += 360.0;
  return h < 360.0 ? h : 0.0;  // a tiny negative value rounds up to 360
}

void SetTrackStart(Track& track) { track.start = StartOfFixes(track.fixes); }
