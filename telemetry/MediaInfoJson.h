#pragma once

#include <string>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

// JSON text of a string (quoted, escaped).
std::string JsonQuote(const std::string& text);

// The MediaInfo fields as JSON members, without braces, so that callers
// can add their own members around them:
//   "gpsOffset":..,"gpsSize":..,"gsensorOffset":..,"gsensorSize":..,
//   "width":..,"height":..,"startTime":..,"startTimeLocal":"..",
//   "length":..,"durationMs":..,"fileSize":..,"gpsAttr":[..],
//   "gsensorAttr":[..],"gpsFixCount":..,"gsensorSampleCount":..
// The counts are those of `track` when it is given (what ReadTelemetry
// read; an empty track of a counted data track counts as not read);
// otherwise of the data-track lists, the data track's sample table
// (trackFixCount, trackSampleCount) or, when there is none, of the
// payloads as the parser found them (gpsSize / 32, gsensorSize / 3).
// With `track`, two last members name its reader: "source", "design" for
// the camera's own layouts, else the further source ("gpmf", "freegps",
// "nmea", "gpx"), and "layout", the track's layout id and variant
// ("zel-payload", "gpmf/gps5"; empty when nothing was read).
std::string MediaInfoJsonMembers(const MediaInfo& info, const Track* track = nullptr);
// "design" for the camera's own layouts (and for no telemetry), else the
// further source's layout id.
std::string TrackSourceName(const Track& track);
// The layout id, with "/variant" when the layout has one.
std::string TrackLayoutName(const Track& track);
// The same members in one object.
std::string MediaInfoToJson(const MediaInfo& info);
