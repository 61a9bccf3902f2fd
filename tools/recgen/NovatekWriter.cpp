/*
 * Writes GPS blocks in the many FreeGpsForm layouts and the test movies that carry them.
 * MakeFreeGpsBlock chooses the path: kGpmd0x00 becomes a bare 0x60-byte sample, and every other
 * form starts from BlockHead. ListedBlock fills those forms, or ScannedBlock does for kAtcRing and
 * each form declared after it. MakeFreeGpsMovie then places the blocks: gpmd samples on a metadata
 * track, scanned blocks as loose data between video samples, and listed blocks as data indexed by
 * a "gps " box in moov. The two MakeNovatek functions map the older layout names onto kAt0x10 and
 * kClassic.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/recgen/ByteBlocks.h"
#include "tools/recgen/CameraLayouts.h"
#include "tools/recgen/LayoutPoke.h"
#include "tools/recgen/MovieBuilder.h"

namespace recgen {

namespace {

// Size of each block that the moov "gps " box lists by offset; every listed form keeps its fields
// below this.
constexpr std::size_t kListedSize = 0x400;
// Size of each block found by scanning the data; the 30-slot ring ends at 0x30 + 30 × 52 = 1608
// bytes, well inside it.
constexpr std::size_t kScannedSize = 0x8000;
// Seconds held by the kAtcRing block, one record slot each.
constexpr std::size_t kRingSlots = 30;
// Bytes in one ATC record, including the last byte, 0x33, which no key touches.
constexpr std::size_t kAtcRecord = 52;

// Hour, minute, second, year (from 2000 or absolute), month, day as int32.
void PokeStamp(Bytes& b, std::size_t at, const DateTime& t, bool absoluteYear) {
  // The six fields take 24 bytes from `at`; with absoluteYear false, 2023 is written as 23.
  const int fields[6] = {t.hour,  t.minute, t.second, absoluteYear ? t.year : t.year - 2000,
                         t.month, t.day};
  for (int i = 0; i < 6; ++i) PokeLe32(b, at + 4 * i, static_cast<std::uint32_t>(fields[i]));
}

void PokeAccel(Bytes& b, std::size_t at, const Accel* a, double scale) {
  // A null reading writes nothing, so the fields keep the zeros the block was made with.
  if (!a) return;
  // Each axis is rounded after scaling and stored as two's-complement int32: −0.5 G becomes −128
  // at scale 256 and −500 at scale 1000.
  for (int i = 0; i < 3; ++i)
    PokeLe32(b, at + 4 * i,
             static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround((*a)[i] * scale))));
}

// 100 km/h gives about 54.0 knots.
double Knots(const PlainFix& f) { return f.speedKmh / 1.852; }

std::string NmeaTime(const DateTime& t) {
  char buf[16];
  // Hundredths of a second are always 00; 9:05:07 becomes "090507.00".
  std::snprintf(buf, sizeof buf, "%02d%02d%02d.00", t.hour, t.minute, t.second);
  return buf;
}

std::string NmeaCoordinates(const PlainFix& f) {
  char buf[64];
  // Latitude is zero-padded to 9 characters and longitude to 10, each with 4 decimals and followed
  // by its hemisphere letter.
  std::snprintf(buf, sizeof buf, "%09.4f,%c,%010.4f,%c", Ddmm(f.latitude), Ns(f), Ddmm(f.longitude),
                Ew(f));
  return buf;
}

std::string Rmc(const PlainFix& f) {
  const DateTime t = DateTime::FromUtcSeconds(f.utc);
  char buf[128];
  // Status A or V follows f.valid; the date is ddmmyy with the year modulo 100, magnetic variation
  // is left empty and the mode is A. NmeaSentence adds the $ and the checksum.
  std::snprintf(buf, sizeof buf, "GPRMC,%s,%c,%s,%.3f,%.2f,%02d%02d%02d,,,A", NmeaTime(t).c_str(),
                f.valid ? 'A' : 'V', NmeaCoordinates(f).c_str(), Knots(f), f.headingDeg, t.day,
                t.month, t.year % 100);
  return NmeaSentence(buf);
}

std::string Gga(const PlainFix& f) {
  const DateTime t = DateTime::FromUtcSeconds(f.utc);
  char buf[128];
  // Fix quality is 1 or 0 from f.valid; the satellite count 08 and HDOP 0.9 are fixed, altitude is
  // in metres and the geoid separation is 0.0.
  std::snprintf(buf, sizeof buf, "GPGGA,%s,%s,%d,08,0.9,%.1f,M,0.0,M,,", NmeaTime(t).c_str(),
                NmeaCoordinates(f).c_str(), f.valid ? 1 : 0, f.altitude);
  return NmeaSentence(buf);
}

Bytes BlockHead(std::size_t size) {
  // Zero-filled, so any field a form leaves out reads as zero.
  Bytes b(size, 0);
  // Big-endian block size, then the 8-byte tag, then 0x4C little-endian at 12; every form but
  // kGpmd0x00 writes its fields after this head.
  PokeBe32(b, 0, static_cast<std::uint32_t>(size));
  std::memcpy(b.data() + 4, "freeGPS ", 8);
  PokeLe32(b, 12, 0x4C);
  return b;
}

// The at-0x10 and classic record at `base`.
void FloatRecord(Bytes& b, std::size_t base, const PlainFix& f, bool absoluteYear) {
  // The stamp fills base..base+0x17, followed by status, the two hemisphere letters and four
  // floats: latitude, longitude, speed in knots and heading.
  PokeStamp(b, base, DateTime::FromUtcSeconds(f.utc), absoluteYear);
  b[base + 0x18] = f.valid ? 'A' : 'V';
  b[base + 0x19] = static_cast<std::uint8_t>(Ns(f));
  b[base + 0x1A] = static_cast<std::uint8_t>(Ew(f));
  PokeFloat(b, base + 0x1C, static_cast<float>(Ddmm(f.latitude)));
  PokeFloat(b, base + 0x20, static_cast<float>(Ddmm(f.longitude)));
  PokeFloat(b, base + 0x24, static_cast<float>(Knots(f)));
  PokeFloat(b, base + 0x28, static_cast<float>(f.headingDeg));
}

// One ATC record: plain fields, then each half XOR its key.
void AtcRecord(Bytes& b, std::size_t at, const PlainFix* f, std::uint8_t key1, std::uint8_t key2) {
  // Built in a scratch buffer so the XOR passes run over the record before it is copied to `at`;
  // the caller must leave 52 bytes there.
  Bytes r(kAtcRecord, 0);
  r[0] = 1;
  if (f) {
    // Under the +255 & 0xFF form below, hour 0 wraps to 255.
    const DateTime t = DateTime::FromUtcSeconds(f->utc);
    r[0x0D] = static_cast<std::uint8_t>((t.hour + 255) & 0xFF);  // hour less one
    r[0x0E] = static_cast<std::uint8_t>(t.minute);
    r[0x0F] = static_cast<std::uint8_t>(t.second);
    // Degrees × 1e7 as signed int32: −33.8688 becomes −338688000.
    PokeLe32(r, 0x10,
             static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(f->latitude * 1e7))));
    PokeLe32(
        r, 0x18,
        static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(f->longitude * 1e7))));
    // Speed in hundredths of a metre per second: 36 km/h is 10 m/s, stored as 1000.
    PokeLe32(r, 0x20, static_cast<std::uint32_t>(std::lround(f->speedKmh / 3.6 * 100)));
    // Heading is folded to (−180, 180] and kept in hundredths: 270° becomes −90°, stored as −9000
    // in int16.
    const double h = f->headingDeg > 180 ? f->headingDeg - 360 : f->headingDeg;
    PokeLe16(r, 0x24, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(h * 100))));
    // Altitude in millimetres.
    PokeLe32(
        r, 0x28,
        static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(f->altitude * 1000))));
    PokeLe16(r, 0x2C, static_cast<std::uint16_t>(t.year));
    r[0x2E] = static_cast<std::uint8_t>(t.month);
    r[0x2F] = static_cast<std::uint8_t>(t.day);
  } else {
    r[0x2E] = 0xFF;  // an empty slot: no month, so no record
  }
  // Bytes 0..0x14 and 0x18..0x1B go through key1, and 0x1C and 0x20..0x32 through key2;
  // 0x15..0x17, 0x1D..0x1F and 0x33 are left out.
  for (std::size_t i = 0; i <= 0x14; ++i) r[i] ^= key1;
  for (std::size_t i = 0x18; i <= 0x1B; ++i) r[i] ^= key1;
  r[0x1C] ^= key2;
  for (std::size_t i = 0x20; i <= 0x32; ++i) r[i] ^= key2;
  // The two tags are copied after the XOR, so they stay plain text in every slot, empty ones
  // included.
  std::memcpy(r.data() + 0x15, "ATC", 3);
  std::memcpy(r.data() + 0x1D, "001", 3);
  std::copy(r.begin(), r.end(), b.begin() + at);
}

// Fills a block for the forms before kAtcRing; each case writes only its own offsets and relies on
// the block being at least as large as they reach, as kListedSize is.
void ListedBlock(Bytes& b, const PlainFix& f, FreeGpsForm form, const Accel* a) {
  const DateTime t = DateTime::FromUtcSeconds(f.utc);
  switch (form) {
    case FreeGpsForm::kXorText:
    case FreeGpsForm::kXorTextLongSpeed: {
      // Only this block's one reading, if any, goes into the text.
      const std::vector<Accel> triples = a ? std::vector<Accel>{*a} : std::vector<Accel>{};
      // A 0x101-byte enciphered text copied from byte 18, so it ends at 275.
      const Bytes text = XorTextBytes(f, triples, form == FreeGpsForm::kXorTextLongSpeed, 0x101);
      std::copy(text.begin(), text.end(), b.begin() + 18);
      return;
    }
    case FreeGpsForm::kNmeaText: {
      char stamp[16];
      std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                    t.minute, t.second);
      // Fourteen digits with no terminator, ending at 66; the reading follows at 68 in 1/256 G.
      std::memcpy(b.data() + 52, stamp, 14);
      PokeAccel(b, 68, a, 256);
      // Both sentences with CRLF from 0x80; no terminator is needed because the block is zeroed.
      const std::string text = Rmc(f) + "\r\n" + Gga(f) + "\r\n";
      std::memcpy(b.data() + 0x80, text.data(), text.size());
      return;
    }
    case FreeGpsForm::kAt0x10:
    case FreeGpsForm::kAt0x10WallClock:
      // Only kAt0x10WallClock keeps the full year.
      FloatRecord(b, 0x10, f, form == FreeGpsForm::kAt0x10WallClock);
      // FloatRecord from 0x10 ends at 0x3C, where the reading starts.
      PokeAccel(b, 0x3C, a, 256);
      return;
    case FreeGpsForm::kAkaso:
      PokeStamp(b, 0x30, t, true);  // hour, minute, second; the date moves below
      // PokeStamp put year, month and day at 0x3C..0x47; clearing them leaves zeros in the gaps
      // between the status, floats and letters written over that range next.
      for (std::size_t i = 0x3C; i < 0x48; ++i) b[i] = 0;
      PokeLe32(b, 0x58, static_cast<std::uint32_t>(t.year));
      PokeLe32(b, 0x5C, static_cast<std::uint32_t>(t.month));
      PokeLe32(b, 0x60, static_cast<std::uint32_t>(t.day));
      b[0x3C] = f.valid ? 'A' : 'V';
      PokeFloat(b, 0x40, static_cast<float>(Ddmm(f.latitude)));
      b[0x44] = static_cast<std::uint8_t>(Ns(f));
      PokeFloat(b, 0x48, static_cast<float>(Ddmm(f.longitude)));
      b[0x4C] = static_cast<std::uint8_t>(Ew(f));
      // Speed here is km/h, not knots, and heading is stored less 180.
      PokeFloat(b, 0x50, static_cast<float>(f.speedKmh));
      PokeFloat(b, 0x54, static_cast<float>(f.headingDeg - 180));
      return;
    case FreeGpsForm::kShiftedRmc: {
      const std::string text = Rmc(f);
      // The whole sentence, $ and checksum included, is cut or padded to 80 bytes, and each byte
      // is raised by 16, so padding reads 16.
      for (std::size_t i = 0; i < 80; ++i)
        b[60 + i] = static_cast<std::uint8_t>((i < text.size() ? text[i] : 0) + 16);
      return;
    }
    case FreeGpsForm::kDouble0x50:
      PokeStamp(b, 0x30, t, true);
      // Status is 'A' whatever f.valid says, and the stamp keeps the full year.
      b[0x48] = 'A';
      b[0x49] = static_cast<std::uint8_t>(Ns(f));
      b[0x4A] = static_cast<std::uint8_t>(Ew(f));
      PokeDouble(b, 0x50, Ddmm(f.latitude) * 1.5);  // stands for the enciphered value
      PokeDouble(b, 0x58, Ddmm(f.longitude) * 1.5);
      PokeFloat(b, 0x60, static_cast<float>(f.speedKmh));
      PokeFloat(b, 0x64, static_cast<float>(f.headingDeg - 180));
      return;
    case FreeGpsForm::kAt0x40:
      b[0x40] = f.valid ? 'A' : 'V';
      b[0x41] = static_cast<std::uint8_t>(Ns(f));
      b[0x42] = static_cast<std::uint8_t>(Ew(f));
      // Date, then time, one int32 each, with the year counted from 2000.
      PokeLe32(b, 0x44, static_cast<std::uint32_t>(t.year - 2000));
      PokeLe32(b, 0x48, static_cast<std::uint32_t>(t.month));
      PokeLe32(b, 0x4C, static_cast<std::uint32_t>(t.day));
      PokeLe32(b, 0x50, static_cast<std::uint32_t>(t.hour));
      PokeLe32(b, 0x54, static_cast<std::uint32_t>(t.minute));
      PokeLe32(b, 0x58, static_cast<std::uint32_t>(t.second));
      // Longitude comes before latitude in this form.
      PokeFloat(b, 0x5C, static_cast<float>(Ddmm(f.longitude)));
      PokeFloat(b, 0x60, static_cast<float>(Ddmm(f.latitude)));
      PokeFloat(b, 0x64, static_cast<float>(Knots(f)));
      PokeFloat(b, 0x68, static_cast<float>(f.headingDeg));
      PokeFloat(b, 0x6C, static_cast<float>(f.altitude));
      // Readings in thousandths of a G.
      PokeAccel(b, 0x70, a, 1000);
      return;
    case FreeGpsForm::kClassic:
    case FreeGpsForm::kClassicDouble:
      // The float record at 0x30, year counted from 2000; status follows f.valid.
      FloatRecord(b, 0x30, f, false);
      if (form == FreeGpsForm::kClassicDouble) {
        // kClassicDouble repeats latitude, longitude and altitude as doubles after the floats.
        PokeDouble(b, 0x70, Ddmm(f.latitude));
        PokeDouble(b, 0x80, Ddmm(f.longitude));
        PokeDouble(b, 0xA0, f.altitude);
      }
      return;
    // Any other form leaves the block with only its head.
    default: return;
  }
}

// Fills a block for kAtcRing and the forms after it; `ring` holds the fixes written before f, one
// per second, and only kAtcRing reads it.
void ScannedBlock(Bytes& b, const PlainFix& f, FreeGpsForm form, const Accel* a,
                  const std::vector<PlainFix>& ring) {
  const DateTime t = DateTime::FromUtcSeconds(f.utc);
  switch (form) {
    case FreeGpsForm::kAtcRing: {
      // The ring holds the last kRingSlots seconds, each in its own slot.
      const std::size_t now = ring.size();
      // f is second `now`. Slot k holds the latest second s ≤ now with s mod 30 = k, found as now
      // − (now − k) mod 30: with now 35, slot 5 holds f, slot 6 holds ring[6] and slot 4 holds
      // ring[34].
      for (std::size_t slot = 0; slot < kRingSlots; ++slot) {
        const PlainFix* in = nullptr;
        // A slot past `now` has no second yet and is written empty: with now 3, slots 4 to 29 are
        // empty.
        if (slot <= now) {
          const std::size_t second = now - (now - slot) % kRingSlots;
          in = second == now ? &f : &ring[second];
        }
        AtcRecord(b, 0x30 + slot * kAtcRecord, in, static_cast<std::uint8_t>(0x35 + slot),
                  static_cast<std::uint8_t>(0x91 ^ slot));
      }
      // The tag at 0x10 ends at 0x1C, before the first record at 0x30.
      std::memcpy(b.data() + 0x10, "IQS20130306B", 12);
      return;
    }
    case FreeGpsForm::kType2Double:
      // Time at 0x30..0x3B, then doubles in knots and degrees, the date from 2000 at 0x70 and
      // readings in milli-G at 0x7C.
      PokeLe32(b, 0x30, static_cast<std::uint32_t>(t.hour));
      PokeLe32(b, 0x34, static_cast<std::uint32_t>(t.minute));
      PokeLe32(b, 0x38, static_cast<std::uint32_t>(t.second));
      // Status is always 'A' here, unlike FloatRecord's.
      b[0x3C] = 'A';
      PokeDouble(b, 0x40, Ddmm(f.latitude));
      b[0x48] = static_cast<std::uint8_t>(Ns(f));
      PokeDouble(b, 0x50, Ddmm(f.longitude));
      b[0x58] = static_cast<std::uint8_t>(Ew(f));
      PokeDouble(b, 0x60, Knots(f));
      PokeDouble(b, 0x68, f.headingDeg);
      PokeLe32(b, 0x70, static_cast<std::uint32_t>(t.year - 2000));
      PokeLe32(b, 0x74, static_cast<std::uint32_t>(t.month));
      PokeLe32(b, 0x78, static_cast<std::uint32_t>(t.day));
      PokeAccel(b, 0x7C, a, 1000);
      return;
    case FreeGpsForm::kIqsInt:
      std::memcpy(b.data() + 16, "IQS_A7_20150417", 15);
      // The tag at 16 ends at 31, before the stamp at 0x30, whose year counts from 2000.
      PokeStamp(b, 0x30, t, false);
      b[0x48] = 'A';
      b[0x49] = static_cast<std::uint8_t>(Ns(f));
      b[0x4A] = static_cast<std::uint8_t>(Ew(f));
      // Absolute values × 1e7; the sign lives only in the hemisphere letters at 0x49 and 0x4A.
      PokeLe32(b, 0x4C, static_cast<std::uint32_t>(std::lround(std::fabs(f.latitude) * 1e7)));
      PokeLe32(b, 0x50, static_cast<std::uint32_t>(std::lround(std::fabs(f.longitude) * 1e7)));
      PokeLe32(b, 0x54, static_cast<std::uint32_t>(std::lround(f.speedKmh / 3.6 * 100)));
      // Altitude in millimetres, stored as a float.
      PokeFloat(b, 0x58, static_cast<float>(f.altitude * 1000));
      return;
    // The same record as kClassic, without the doubles.
    case FreeGpsForm::kType3Float: FloatRecord(b, 0x30, f, false); return;
    case FreeGpsForm::kFloat0x40:
      PokeLe32(b, 0x30, static_cast<std::uint32_t>(t.hour));
      PokeLe32(b, 0x34, static_cast<std::uint32_t>(t.minute));
      PokeLe32(b, 0x38, static_cast<std::uint32_t>(t.second));
      b[0x3C] = 'A';
      PokeFloat(b, 0x40, static_cast<float>(Ddmm(f.latitude)));
      b[0x44] = static_cast<std::uint8_t>(Ns(f));
      PokeFloat(b, 0x48, static_cast<float>(Ddmm(f.longitude)));
      b[0x4C] = static_cast<std::uint8_t>(Ew(f));
      // Same offsets as kAkaso, but the heading is not shifted by 180 and the year counts from
      // 2000.
      PokeFloat(b, 0x50, static_cast<float>(f.speedKmh));
      PokeFloat(b, 0x54, static_cast<float>(f.headingDeg));
      PokeLe32(b, 0x58, static_cast<std::uint32_t>(t.year - 2000));
      PokeLe32(b, 0x5C, static_cast<std::uint32_t>(t.month));
      PokeLe32(b, 0x60, static_cast<std::uint32_t>(t.day));
      PokeAccel(b, 0x64, a, 1000);
      return;
    case FreeGpsForm::kInnovv:
      // No time fields at all; the record starts right after the 16-byte head.
      b[16] = 'A';
      b[17] = static_cast<std::uint8_t>(Ns(f));
      b[18] = static_cast<std::uint8_t>(Ew(f));
      PokeFloat(b, 20, static_cast<float>(Ddmm(f.latitude)));
      PokeFloat(b, 24, static_cast<float>(Ddmm(f.longitude)));
      PokeFloat(b, 28, static_cast<float>(Knots(f)));
      PokeFloat(b, 32, static_cast<float>(f.headingDeg));
      // Scale 1 rounds each axis to a whole G: 0.6 becomes 1.
      PokeAccel(b, 36, a, 1);
      return;
    case FreeGpsForm::kDouble0x20:
      // kType2Double's fields, each 0x20 bytes earlier.
      PokeLe32(b, 0x10, static_cast<std::uint32_t>(t.hour));
      PokeLe32(b, 0x14, static_cast<std::uint32_t>(t.minute));
      PokeLe32(b, 0x18, static_cast<std::uint32_t>(t.second));
      b[0x1C] = 'A';
      PokeDouble(b, 0x20, Ddmm(f.latitude));
      b[0x28] = static_cast<std::uint8_t>(Ns(f));
      PokeDouble(b, 0x30, Ddmm(f.longitude));
      b[0x38] = static_cast<std::uint8_t>(Ew(f));
      PokeDouble(b, 0x40, Knots(f));
      PokeDouble(b, 0x48, f.headingDeg);
      PokeLe32(b, 0x50, static_cast<std::uint32_t>(t.year - 2000));
      PokeLe32(b, 0x54, static_cast<std::uint32_t>(t.month));
      PokeLe32(b, 0x58, static_cast<std::uint32_t>(t.day));
      PokeAccel(b, 0x5C, a, 1000);
      return;
    case FreeGpsForm::kBeRecords: {
      // Every number in this form is big-endian; the fixed text at 0x10, 0x20 and 0x30 precedes
      // the record.
      std::memcpy(b.data() + 0x10, "x.xx", 4);
      std::memcpy(b.data() + 0x20, "00000", 5);
      std::memcpy(b.data() + 0x30, "$S", 2);
      const double h = f.headingDeg > 180 ? f.headingDeg - 360 : f.headingDeg;
      // Speed in hundredths of a m/s and heading folded to (−180, 180] in hundredths, as in
      // AtcRecord.
      PokeBe16(b, 0x32, static_cast<std::uint16_t>(std::lround(f.speedKmh / 3.6 * 100)));
      PokeBe16(b, 0x34,
               static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(h * 100))));
      PokeBe16(b, 0x36, static_cast<std::uint16_t>(t.year));
      b[0x38] = static_cast<std::uint8_t>(t.month);
      b[0x39] = static_cast<std::uint8_t>(t.day);
      b[0x3A] = static_cast<std::uint8_t>(t.hour);
      b[0x3B] = static_cast<std::uint8_t>(t.minute);
      // Seconds in tenths: 7 s is stored as 70.
      PokeBe16(b, 0x3C, static_cast<std::uint16_t>(t.second * 10));
      b[0x3E] = 2;
      // Signed latitude and longitude × 1e7 at the unaligned offsets 0x3F and 0x43.
      PokeBe32(
          b, 0x3F,
          static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(f.latitude * 1e7))));
      PokeBe32(
          b, 0x43,
          static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(f.longitude * 1e7))));
      b[0x47] = 16;
      return;
    }
    default: return;
  }
}

// The gpmd-0x00 sample: the at-0x10 fields from byte 0, floats after.
Bytes GpmdSample(const PlainFix& f, const Accel* a) {
  // A 0x60-byte sample of its own with no BlockHead; MakeFreeGpsBlock's size and ring do not
  // apply.
  Bytes b(0x60, 0);
  PokeStamp(b, 0, DateTime::FromUtcSeconds(f.utc), true);
  b[0x18] = 'A';
  b[0x19] = static_cast<std::uint8_t>(Ns(f));
  b[0x1A] = static_cast<std::uint8_t>(Ew(f));
  b[0x1B] = '1';
  PokeFloat(b, 0x1C,
            static_cast<float>(Ddmm(f.latitude) * 1.5));  // stands for the enciphered value
  PokeFloat(b, 0x20, static_cast<float>(Ddmm(f.longitude) * 1.5));
  PokeFloat(b, 0x24, static_cast<float>(Knots(f)));
  PokeFloat(b, 0x28, static_cast<float>(f.headingDeg));
  // Readings as plain floats in G at 0x2C..0x37; without one these bytes stay zero.
  if (a)
    for (int i = 0; i < 3; ++i) PokeFloat(b, 0x2C + 4 * i, static_cast<float>((*a)[i]));
  // The tag ends at 0x5B, inside the 0x60 bytes.
  std::memcpy(b.data() + 0x4C, "&&&&LIGOGPSINFO", 15);
  return b;
}

}  // namespace

// Lays out a fixed-width text record, XORs every byte with 0xAA and returns exactly `size` bytes.
Bytes XorTextBytes(const PlainFix& f, const std::vector<Accel>& triples, bool longSpeed,
                   std::size_t size) {
  const DateTime t = DateTime::FromUtcSeconds(f.utc);
  char head[128];
  // After the 8-byte prefix come 14 date digits, a 0x0C byte, a 15-wide left-justified field and
  // each hemisphere letter with its value × 1e4 in 8 and 9 digits: 49 characters when the values
  // fit.
  std::snprintf(head, sizeof head, "%04d%02d%02d%02d%02d%02d\x0c%-15s%c%08lld%c%09lld", t.year,
                t.month, t.day, t.hour, t.minute, t.second, "5567GP", Ns(f),
                static_cast<long long>(std::llround(Ddmm(f.latitude) * 1e4)), Ew(f),
                static_cast<long long>(std::llround(Ddmm(f.longitude) * 1e4)));
  std::string plain = std::string("\0\0XKZD\xFE\xFE", 8) + head;
  char tail[64];
  // The tail holds the speed in km/h as 8 digits, or a signed 5-wide altitude such as +0123 and a
  // 3-digit speed.
  if (longSpeed) std::snprintf(tail, sizeof tail, "%08ld", std::lround(f.speedKmh));
  else
    std::snprintf(tail, sizeof tail, "%+05ld%03ld", std::lround(f.altitude),
                  std::lround(f.speedKmh));
  plain += tail;
  // At least 185 bytes, so a triple at 173 can always be replaced before the final resize.
  plain.resize(std::max<std::size_t>(size, 185), '\0');
  // In the short form 8 + 49 + 8 = 65, so triples follow the tail directly; the long form leaves
  // zeros from 65 up to 173.
  std::size_t at = longSpeed ? 173 : 65;
  for (const Accel& a : triples) {
    char acc[16];
    // Each axis × 100 as a sign and 3 digits: 0.25 G gives "+025", so one triple is 12 characters.
    std::snprintf(acc, sizeof acc, "%+04ld%+04ld%+04ld", std::lround(a[0] * 100),
                  std::lround(a[1] * 100), std::lround(a[2] * 100));
    if (at + 12 > size) break;
    plain.replace(at, 12, acc);
    at += 12;
  }
  // Cuts anything written past `size`, or keeps the zero padding up to it.
  plain.resize(size);
  Bytes out;
  // Zero padding also goes through the XOR and comes out as 0xAA.
  for (char c : plain) out.push_back(static_cast<std::uint8_t>(c) ^ 0xAA);
  return out;
}

// Rests on the enum order: kAtcRing and every form declared after it are scanned.
bool IsScannedForm(FreeGpsForm form) { return form >= FreeGpsForm::kAtcRing; }

Bytes MakeFreeGpsBlock(const PlainFix& fix, FreeGpsForm form, const Accel* accel, std::size_t size,
                       const std::vector<PlainFix>& ring) {
  // kGpmd0x00 is handled before the scanned test, so IsScannedForm's answer for it never matters.
  if (form == FreeGpsForm::kGpmd0x00) return GpmdSample(fix, accel);
  Bytes b = BlockHead(size);
  if (IsScannedForm(form)) ScannedBlock(b, fix, form, accel, ring);
  else ListedBlock(b, fix, form, accel);
  return b;
}

Bytes MakeFreeGpsMovie(const std::vector<PlainFix>& fixes, FreeGpsForm form,
                       const std::vector<Accel>& accel) {
  MovieBuilder movie;
  // Body of the "gps " box: a zero word, the block count, then one big-endian offset and size pair
  // per listed block.
  Bytes list;
  PutBe(list, 0, 4);
  PutBe(list, fixes.size(), 4);
  // Fixes already written, passed as the ring, so ring.size() equals the index of the current fix.
  std::vector<PlainFix> before;
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    // Fixes past the end of `accel` get no reading.
    const Accel* a = i < accel.size() ? &accel[i] : nullptr;
    if (form == FreeGpsForm::kGpmd0x00) {
      movie.AddMetaSample(MakeFreeGpsBlock(fixes[i], form, a, 0));
      continue;
    }
    // Scanned blocks get no index; they sit between video samples whose sizes cycle through 3000,
    // 3017, ... 3068 with i % 5.
    if (IsScannedForm(form)) {
      // A second of video around each block, as a camera interleaves them.
      movie.AddVideoSample(3000 + 17 * (i % 5));
      movie.AddData(MakeFreeGpsBlock(fixes[i], form, a, kScannedSize, before));
      // Pushed only after the block is made, so the block for fix i sees fixes 0..i−1.
      before.push_back(fixes[i]);
      continue;
    }
    movie.AddVideoSample(2000);
    // AddData returns the block's file offset, which goes into the list with the block's size.
    const std::uint64_t at = movie.AddData(MakeFreeGpsBlock(fixes[i], form, a, kListedSize));
    PutBe(list, at, 4);
    PutBe(list, kListedSize, 4);
  }
  // Only listed forms get the index box, added once every offset is known.
  if (!IsScannedForm(form) && form != FreeGpsForm::kGpmd0x00)
    movie.AddMovieChild(Box("gps ", list));
  // Creation time is the first fix's, or 0 without fixes; duration is one second per fix, so 5
  // fixes give 5000 ms.
  const std::int64_t created = fixes.empty() ? 0 : fixes.front().utc;
  return movie.Finish(static_cast<std::uint32_t>(fixes.size() * 1000), created);
}

// The two forms the older interface names.
Bytes MakeNovatekBlock(const TrackFix& fix, NovatekLayout layout,
                       const std::array<double, 3>* accelG) {
  // kNewer maps to kAt0x10 and any other layout to kClassic, in a kListedSize block.
  return MakeFreeGpsBlock(
      PlainOf(fix), layout == NovatekLayout::kNewer ? FreeGpsForm::kAt0x10 : FreeGpsForm::kClassic,
      accelG, kListedSize);
}

Bytes MakeNovatekMovie(const std::vector<TrackFix>& fixes, NovatekLayout layout,
                       const std::vector<std::array<double, 3>>& accelG) {
  return MakeFreeGpsMovie(
      PlainRoute(fixes),
      layout == NovatekLayout::kNewer ? FreeGpsForm::kAt0x10 : FreeGpsForm::kClassic, accelG);
}

}  // namespace recgen
