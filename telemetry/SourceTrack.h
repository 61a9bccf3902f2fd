#pragma once

#include <vector>

#include "telemetry/TelemetryTypes.h"
#include "telemetry/Track.h"

// What the further sources (other cameras' layouts, loggers' logs) share
// once their fixes are in the model's units.

// A pair of decimal degrees that can be placed on a map: finite, latitude
// within ±90, longitude within ±180.
bool Placeable(double latitude, double longitude);

// Headings for fixes whose source gives none: the bearing towards the
// next fix that lies apart (the previous heading while standing still).
// Fixes without a position keep none.
void FillHeadings(std::vector<TrackFix>& fixes);

// Keeps the fixes inside the recording when both its start and its length
// are known (a phone's track covers more than one recording); otherwise
// keeps them all. Fixes without a time are kept.
void ClipToRecording(std::vector<TrackFix>& fixes, const MediaInfo& info);

// Places fixes on the recording's time line by their own times: the first
// timed fix after the untimed ones before it, each later one by its
// distance in time from it, never before the fix ahead of it. A fix
// without a time lies a second after the one before it.
void PlaceByTime(std::vector<TrackFix>& fixes);
