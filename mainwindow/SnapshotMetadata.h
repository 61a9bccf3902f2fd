// The facts of a snapshot written into its file: EXIF for JPEG, text
// chunks for PNG.
#pragma once

#include <QByteArray>
#include <QImage>

#include "mainwindow/core/SnapshotFacts.h"

// Text chunks a PNG of `picture` will carry: "Creation Time" (local, ISO
// 8601 with the offset where known), "GPSLatitude", "GPSLongitude" and
// "GPSAltitude" (degrees, metres), "GPSSpeed" (km/h), "GPSTrack" (degrees
// from north), "Make" and "Model"; each only where known.
void AddPngFacts(QImage& picture, const SnapshotFacts& facts);

// Writes the facts as EXIF into an encoded JPEG: DateTimeOriginal with
// its sub-seconds and offset, the GPS position, altitude, speed (km/h),
// track and image direction, the GPS date and time (UTC clocks only),
// make and model. Unknown facts are left out; nothing known leaves the
// file as it is. False when the file cannot be rewritten.
bool AddExifFacts(QByteArray& jpeg, const SnapshotFacts& facts);
