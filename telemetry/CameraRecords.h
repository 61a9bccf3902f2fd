#pragma once

#include <array>
#include <cstdint>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

// The camera's own records (GpsFix, GSensorSample, GSensorWideSample) in
// the track model's units, both ways. Reading decodes them here and
// nowhere else; the encoders serve the test-recording generator, so no
// program outside the telemetry layer knows the stored forms.
//
// A fix: degrees x 100 + minutes become decimal degrees (a pair whose
// converted values are not finite or lie outside ±90 / ±180 has no
// position; speed and heading stay); whole km/h become m/s; heading units
// of 2 degrees become degrees; whole metres stay metres; the date and time
// are the camera's wall clock (offset unknown); the valid bit is kValid.

// The G-sensor's full scale of a recording: gsensorAttr[1] G, 0 meaning 8.
double CameraRangeG(const MediaInfo& info);

TrackFix CameraFixToTrack(const GpsFix& fix, double offsetMs);
// Three-byte counts: +128 is +rangeG.
MotionSample CameraSampleToTrack(const GSensorSample& sample, double rangeG, double offsetMs);
// Data-track samples: the whole 32-bit value at 64 steps per count.
MotionSample CameraWideSampleToTrack(const GSensorWideSample& sample, double rangeG,
                                     double offsetMs);

// The same from the bytes of one record (the caller guarantees its size).
TrackFix DecodeCameraFix(const std::uint8_t* record, double offsetMs);
MotionSample DecodeCameraSample(const std::uint8_t* record, double rangeG, double offsetMs);
MotionSample DecodeCameraWideSample(const std::uint8_t* record, double rangeG, double offsetMs);

// The 32 bytes the camera writes for `fix`: rounded to what the record
// holds (whole km/h, 2-degree steps, whole metres, whole seconds). A UTC
// time is written as the wall clock of its offset, or of the machine's
// zone without one; a time outside 2001..2255 or none is written as "no
// time". Bytes 30..31 are zero.
std::array<std::uint8_t, GpsFix::kFileSize> EncodeCameraFix(const TrackFix& fix);
// The three-byte and the data-track forms of a sample at `rangeG`,
// rounded and clamped to what each holds.
std::array<std::uint8_t, GSensorSample::kFileSize> EncodeCameraSample(const MotionSample& sample,
                                                                      double rangeG);
std::array<std::uint8_t, GSensorWideSample::kFileSize> EncodeCameraWideSample(
    const MotionSample& sample, double rangeG);

// What reading the camera's record of `fix` (or `sample`) gives back: the
// value as the camera stores it, offset kept.
TrackFix StoredCameraFix(const TrackFix& fix);
MotionSample StoredCameraSample(const MotionSample& sample, double rangeG);
