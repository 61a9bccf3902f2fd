#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

class ByteReader;

// BlackVue dash cameras: a top-level `free` box whose payload is a list of
// boxes of their own (`cprt`, `sttm`, `ptnm`, `thum`, `gps `, `3gf `):
//   sttm  the recording's start, u64 big-endian ms since 1970 (camera clock)
//   gps   NMEA text, each line "[ms]$GPRMC,..." with the camera clock in
//         front (the fix lies at that clock less sttm into the recording)
//   3gf   10-byte records: u32 big-endian ms into the recording, then the
//         x, y, z accelerations as s16 big-endian in tenths of g; a time of
//         0xffffffff ends the list.
// The same `gps ` and `3gf ` contents also come as files beside the
// recording, named without the camera letter ("20170708_221449_NF.mp4"
// has "20170708_221449_N.gps" and "..._N.3gf"). Variants: "box", "sidecar".

// Decodes the contents of a `gps ` box or .gps file into `out.fixes`,
// placed by their clock less `startMs` (by the first clock when 0 or when
// that would put them outside a day of the recording).
void DecodeBlackVueGps(std::string_view text, std::int64_t startMs, Track& out);
// Decodes 3gf records into `out.accel`.
void DecodeBlackVue3gf(std::span<const std::uint8_t> records, Track& out);

// The probes: the camera's box in the file, or its files beside it (asked
// after the layouts inside recordings); ProbeBlackVue is either.
bool ProbeBlackVueBox(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ProbeBlackVueSidecar(ByteReader& file, const std::filesystem::path& path,
                          const MediaInfo& info);
bool ProbeBlackVue(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadBlackVue(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                  Track& out);
bool BlackVueStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                       TrackClock& out);
