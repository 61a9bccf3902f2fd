/*
 * Writes what is known of a snapshot into its encoded file. For JPEG, Exiv2 opens the bytes in
 * memory, keeps the EXIF already there, adds make, model, the local time and the GPS tags, and the
 * rewritten file replaces the bytes. For PNG the same facts become text entries of the image. Each
 * fact is written only when present.
 */
#include "mainwindow/SnapshotMetadata.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exiv2/exiv2.hpp>
#include <string>

namespace {

// "n/den" of `value`, rounded to 1/den.
std::string Rational(double value, int den) {
  // Example: Rational(12.3456, 1000) rounds 12345.6 to 12346 and gives "12346/1000".
  return std::to_string(std::llround(value * den)) + "/" + std::to_string(den);
}

// Degrees, minutes and seconds (to 1/10000 s) as three rationals.
std::string Dms(double degrees) {
  // Works on the absolute value, the sign going into the N/S or E/W reference; 10.25125 gives
  // 369045000 ten-thousandths, 36904 seconds and "10/1 15/1 45000/10000".
  const std::int64_t tenThousandths = std::llround(std::fabs(degrees) * 3600.0 * 10000.0);
  const std::int64_t seconds = tenThousandths / 10000;
  return std::to_string(seconds / 3600) + "/1 " + std::to_string(seconds / 60 % 60) + "/1 " +
         std::to_string(seconds % 60 * 10000 + tenThousandths % 10000) + "/10000";
}

bool HasAny(const SnapshotFacts& f) {
  return f.time.Known() || f.position || f.altitudeM || f.speedMps || f.headingDeg ||
         !f.make.empty() || !f.model.empty();
}

void SetTime(Exiv2::ExifData& exif, const TrackClock& time) {
  std::string local, offset;
  if (!LocalDateTime(time, local, offset)) return;
  // Milliseconds within the second, kept in 0..999 for times before the epoch: -1500 gives 500.
  const std::int64_t ms = ((time.ms % 1000) + 1000) % 1000;
  char sub[8];
  std::snprintf(sub, sizeof sub, "%03d", static_cast<int>(ms));
  exif["Exif.Image.DateTime"] = local;
  exif["Exif.Photo.DateTimeOriginal"] = local;
  exif["Exif.Photo.SubSecTimeOriginal"] = std::string(sub);
  if (!offset.empty()) exif["Exif.Photo.OffsetTimeOriginal"] = offset;
  if (time.kind != TrackClock::Kind::kUtc) return;
  // Seconds rounded down, not toward zero: -1500 ms gives -2 s, which with the 500 above is the
  // same instant.
  const std::time_t utc = static_cast<std::time_t>(time.ms / 1000 - (time.ms % 1000 < 0 ? 1 : 0));
  std::tm tm{};
  if (!gmtime_r(&utc, &tm)) return;
  char date[16];
  std::strftime(date, sizeof date, "%Y:%m:%d", &tm);
  exif["Exif.GPSInfo.GPSDateStamp"] = std::string(date);
  // The seconds carry the milliseconds: 7 s and 250 ms give "7250/1000".
  exif["Exif.GPSInfo.GPSTimeStamp"] = std::to_string(tm.tm_hour) + "/1 " +
                                      std::to_string(tm.tm_min) + "/1 " +
                                      std::to_string(tm.tm_sec * 1000 + ms) + "/1000";
}

void SetFix(Exiv2::ExifData& exif, const SnapshotFacts& f) {
  // Without any fix fact no GPS tag is written, not even the version and datum.
  if (!f.position && !f.altitudeM && !f.speedMps && !f.headingDeg) return;
  exif["Exif.GPSInfo.GPSVersionID"] = std::string("2 3 0 0");
  exif["Exif.GPSInfo.GPSMapDatum"] = std::string("WGS-84");
  if (f.position) {
    exif["Exif.GPSInfo.GPSLatitudeRef"] = std::string(f.position->latitude < 0 ? "S" : "N");
    exif["Exif.GPSInfo.GPSLatitude"] = Dms(f.position->latitude);
    exif["Exif.GPSInfo.GPSLongitudeRef"] = std::string(f.position->longitude < 0 ? "W" : "E");
    exif["Exif.GPSInfo.GPSLongitude"] = Dms(f.position->longitude);
  }
  if (f.altitudeM) {
    // Reference 1 marks an altitude below sea level; the value itself is always written positive.
    exif["Exif.GPSInfo.GPSAltitudeRef"] = std::string(*f.altitudeM < 0 ? "1" : "0");
    exif["Exif.GPSInfo.GPSAltitude"] = Rational(std::fabs(*f.altitudeM), 1000);
  }
  if (f.speedMps) {
    exif["Exif.GPSInfo.GPSSpeedRef"] = std::string("K");
    // Stored in km/h to match reference K: 10 m/s becomes 36 km/h, written "36000/1000".
    exif["Exif.GPSInfo.GPSSpeed"] = Rational(*f.speedMps * 3.6, 1000);
  }
  if (f.headingDeg) {
    // One heading fills both the track and the image direction, both against true north.
    for (const char* ref : {"Exif.GPSInfo.GPSTrackRef", "Exif.GPSInfo.GPSImgDirectionRef"})
      exif[ref] = std::string("T");
    exif["Exif.GPSInfo.GPSTrack"] = Rational(*f.headingDeg, 1000);
    exif["Exif.GPSInfo.GPSImgDirection"] = Rational(*f.headingDeg, 1000);
  }
}

QString Number(double value, int decimals) { return QString::number(value, 'f', decimals); }

}  // namespace

void AddPngFacts(QImage& picture, const SnapshotFacts& facts) {
  std::string local, offset;
  if (LocalDateTime(facts.time, local, offset)) {
    // ISO 8601: the date's colons become dashes.
    local[4] = local[7] = '-';
    local[10] = 'T';
    picture.setText(QStringLiteral("Creation Time"), QString::fromStdString(local + offset));
  }
  if (facts.position) {
    picture.setText(QStringLiteral("GPSLatitude"), Number(facts.position->latitude, 7));
    picture.setText(QStringLiteral("GPSLongitude"), Number(facts.position->longitude, 7));
  }
  if (facts.altitudeM) picture.setText(QStringLiteral("GPSAltitude"), Number(*facts.altitudeM, 1));
  if (facts.speedMps) picture.setText(QStringLiteral("GPSSpeed"), Number(*facts.speedMps * 3.6, 1));
  if (facts.headingDeg) picture.setText(QStringLiteral("GPSTrack"), Number(*facts.headingDeg, 1));
  if (!facts.make.empty())
    picture.setText(QStringLiteral("Make"), QString::fromStdString(facts.make));
  if (!facts.model.empty())
    picture.setText(QStringLiteral("Model"), QString::fromStdString(facts.model));
}

bool AddExifFacts(QByteArray& jpeg, const SnapshotFacts& facts) {
  if (!HasAny(facts)) return true;
  try {
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()),
                                           static_cast<long>(jpeg.size()));
    if (!image.get()) return false;
    // Reading first keeps the tags the encoder already wrote; the facts are added to them or
    // replace them.
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    if (!facts.make.empty()) exif["Exif.Image.Make"] = facts.make;
    if (!facts.model.empty()) exif["Exif.Image.Model"] = facts.model;
    SetTime(exif, facts.time);
    SetFix(exif, facts);
    // The rewritten file lives in the image's memory I/O, so it is read back whole and replaces
    // the bytes; an empty read counts as failure.
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    if (io.open() != 0) return false;
    const Exiv2::DataBuf written = io.read(static_cast<long>(io.size()));
    io.close();
    if (written.size_ <= 0) return false;
    jpeg = QByteArray(reinterpret_cast<const char*>(written.pData_), written.size_);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
