#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

// What the readers of other cameras' layouts share: fixed-offset fields of
// a record, the coordinate and clock conversions at the border, and the
// track's start.

// Fields at fixed offsets of one record. A field that does not lie wholly
// inside the record reads as zero and clears Ok(), which stays cleared, so
// a decoder reads every field and checks once.
class FieldView {
 public:
  explicit FieldView(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

  bool Ok() const { return m_ok; }
  std::size_t Size() const { return m_bytes.size(); }
  bool Has(std::size_t at, std::size_t count) const {
    return at <= m_bytes.size() && count <= m_bytes.size() - at;
  }
  std::span<const std::uint8_t> Bytes(std::size_t at, std::size_t count);

  std::uint8_t U8(std::size_t at);
  std::int8_t I8(std::size_t at) { return static_cast<std::int8_t>(U8(at)); }
  std::uint16_t U16Le(std::size_t at) { return static_cast<std::uint16_t>(Unsigned(at, 2, false)); }
  std::uint16_t U16Be(std::size_t at) { return static_cast<std::uint16_t>(Unsigned(at, 2, true)); }
  std::int16_t I16Le(std::size_t at) { return static_cast<std::int16_t>(U16Le(at)); }
  std::int16_t I16Be(std::size_t at) { return static_cast<std::int16_t>(U16Be(at)); }
  std::uint32_t U32Le(std::size_t at) { return static_cast<std::uint32_t>(Unsigned(at, 4, false)); }
  std::uint32_t U32Be(std::size_t at) { return static_cast<std::uint32_t>(Unsigned(at, 4, true)); }
  std::int32_t I32Le(std::size_t at) { return static_cast<std::int32_t>(U32Le(at)); }
  std::int32_t I32Be(std::size_t at) { return static_cast<std::int32_t>(U32Be(at)); }
  std::uint64_t U64Le(std::size_t at) { return Unsigned(at, 8, false); }
  std::uint64_t U64Be(std::size_t at) { return Unsigned(at, 8, true); }
  float FloatLe(std::size_t at);
  float FloatBe(std::size_t at);
  double DoubleLe(std::size_t at);
  double DoubleBe(std::size_t at);
  // True when the bytes at `at` are `text` (without its terminator).
  bool Is(std::size_t at, std::string_view text) const;
  // `count` ASCII digits at `at` as a number; empty when any is not a digit.
  std::optional<std::int64_t> Digits(std::size_t at, std::size_t count) const;

 private:
  std::uint64_t Unsigned(std::size_t at, int width, bool bigEndian);

  std::span<const std::uint8_t> m_bytes;
  bool m_ok = true;
};

// Decimal degrees of a coordinate stored as degrees x 100 + minutes
// (ddmm.mmmm); the sign is kept.
double DegreesFromDdmm(double ddmm);

// A position to keep: finite, latitude within ±90 and longitude within
// ±180; empty otherwise.
std::optional<GeoPosition> MakePosition(double latitude, double longitude);

// Milliseconds since 1970 of a date and time read as UTC; empty when the
// fields are no date (month 1-12, day 1-31, 00:00:00-23:59:59, 1970-3000).
// `year` below 100 counts from 2000.
std::optional<std::int64_t> FieldsToMs(int year, int month, int day, int hour, int minute,
                                       int second, int millisecond = 0);

// A fix's clock from date fields: UTC, or the camera's zone-less wall clock.
TrackClock ClockFromFields(bool utc, int year, int month, int day, int hour, int minute,
                           double second);

// A heading in [0, 360), or empty when it is not a number.
std::optional<double> Heading(double degrees);

// Sets the track's start from its first timed fix (its time less its
// offset), and sorts nothing: readers deliver fixes in time order.
void SetTrackStart(Track& track);
