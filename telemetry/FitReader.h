#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "telemetry/SpanningLog.h"
#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

class ByteReader;

// FIT files (Garmin's Flexible and Interoperable Data Transfer protocol):
// the tracks of Garmin action cameras, bike computers and watches, beside
// a recording (FILE.fit, FILE.FIT) or chosen for it (TrackFile.h).
//
// Layout, after the public protocol description: a header of 12 or more
// bytes (its own size, the protocol and profile versions, the data's size
// u32 little-endian at 4, ".FIT" at 8, a CRC of the header in a 14-byte
// one), the data records, then a CRC-16 of all that; FIT files may follow
// one another. Each record starts with a header byte:
//   0 1 d l l l l   a definition of local message l: a reserved byte, the
//                   architecture (0 little-, 1 big-endian), the global
//                   message number (u16), the field count and per field
//                   its number, size and base type; with d a developer
//                   field count and per field number, size and index
//   0 0 0 l l l l   a data message of local message l: its fields' bytes
//                   in the order defined
//   1 l l t t t t t a data message of local message l (0-3) whose time is
//                   the last time given, carried forward to t mod 32 s
// Messages read, values of all ones (0x7f.. signed) meaning not given:
//   record (20)         253 timestamp (s since 1989-12-31 00:00 UTC),
//                       0/1 position_lat/long (sint32 semicircles),
//                       2 altitude (uint16, /5 - 500 m), 78 enhanced_altitude
//                       (uint32, the same), 6 speed (uint16 mm/s),
//                       73 enhanced_speed (uint32 mm/s)
//   gps_metadata (160)  253 timestamp, 0 timestamp_ms, 1/2 position,
//                       3 enhanced_altitude, 4 enhanced_speed, 5 heading
//                       (uint16, /100 degrees), 6 utc_timestamp
// A timestamp below 0x10000000 counts seconds since the device started,
// not UTC: such a fix keeps no clock unless its utc_timestamp gives one.
// FIT times are UTC. The track (the variant) is the gps_metadata messages
// where they give positions, at their own rate and with a heading, else
// the records (headings then from the positions).

struct FitData {
  std::vector<TrackFix> records;      // every record message, in file order
  std::vector<TrackFix> gpsMetadata;  // every gps_metadata message
  bool cutOff = false;                // the data ends before its declared size
  bool checksumOk = true;             // every file's CRC matched
};

// True when the bytes start with a FIT header.
bool LooksLikeFit(std::span<const std::uint8_t> head);
// The protocol's CRC-16 of a header or a file's bytes.
std::uint16_t FitCrc16(std::span<const std::uint8_t> bytes);
// Decodes every FIT file in `bytes`; false when they do not start with one.
bool DecodeFit(std::span<const std::uint8_t> bytes, FitData& out);
// The FIT file's track as a log of many recordings (layout "fit"); empty
// when the bytes are no FIT file.
void DecodeFitLog(std::string_view bytes, SpanningLog& out);

bool ProbeFit(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadFit(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
             Track& out);
bool FitStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                  TrackClock& out);
