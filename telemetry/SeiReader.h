#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

class ByteReader;

// The telemetry a car writes into its camera's H.264 stream, frame by frame.
//
// The file is an MP4 whose video track (handler `vide`, sample description
// `avc1` or `avc3`) holds each picture as one sample of NAL units, each
// after its length (big-endian, 1, 2 or 4 bytes as the `avcC` box says).
// Before the picture's slice (NAL type 1 or 5) lies an SEI NAL unit (type 6)
// whose RBSP - the NAL's bytes after its header with every emulation-
// prevention byte (the 03 of 00 00 03) removed - holds SEI messages, each a
// payload type and a payload size (a run of FF bytes plus one last byte,
// summed) and its payload. The car's message is of type 5 (user data
// unregistered): a 16-byte UUID of fifteen 42 bytes and one 69, then a
// protobuf (proto3) message SeiMetadata (SeiMetadata.proto): speed (m/s),
// accelerator pedal, steering wheel angle, blinkers, brake, Autopilot state,
// gear, latitude and longitude (degrees), heading (degrees), linear
// acceleration on three axes (m/s^2). Frames taken while the car is parked
// carry none. A proto3 writer leaves a field at its default (0, false) off
// the wire, so an absent field reads as that default; a position of
// exactly (0, 0) is taken as none.
//
// Each frame with the message gives a fix (position, heading, speed), a
// motion sample (m/s^2 -> g, axes as stored) and the car's signals, at the
// frame's time on the recording's line. Clock: the time in the clip's name
// (the car's local wall clock, CarClipName.h) plus the frame's time; none
// for a file named otherwise. The SEI precedes the slice, so only the first
// bytes of each sample are read (and the rest of an SEI that reaches past
// them), never the picture data. Frame times are decoding times: the car's
// streams have no reordered (B) frames.

// Decodes one SEI NAL unit (`nal` starts at its header byte, emulation-
// prevention bytes still in). When it holds the car's message, appends the
// frame's fix, motion sample and signals at `offsetMs` (the fix's time:
// `start` plus the offset, none when `start` is unknown) and returns true.
bool DecodeSeiNal(std::span<const std::uint8_t> nal, double offsetMs, const TrackClock& start,
                  Track& out);

// The car's start clock from a clip's file name; kNone for another name.
TrackClock SeiStartOfName(const std::filesystem::path& path);

bool ProbeSei(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info);
bool ReadSei(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
             Track& out);
bool SeiStartTime(ByteReader& file, const std::filesystem::path& path, const MediaInfo& info,
                  TrackClock& out);
