/*
 * Reads a healthy recording's movie box into a MovieTemplate that the walk can follow.
 * ReadMovieTemplate keeps each track that has a handler, media header, sample table and samples,
 * records its sizes and durations, and classifies it by its sample entry and by up to 30 of its
 * first samples. The tracks' chunk offsets, sorted, give the order in which the camera wrote them.
 * FindCycle finds the repeating part of that order, which ChunkAt uses to go on past the
 * template's own end, and leadIn records where the first chunk sits in its mdat. MediaWalk applies
 * the packet checks and GpmfItemSize to the cut-off file.
 */
#include "repair/MovieTemplate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "telemetry/ByteReader.h"
#include "telemetry/SampleTable.h"
#include "telemetry/TelemetryTypes.h"

namespace {

constexpr std::uint32_t kProbeSamples = 30;  // samples of each track looked at
// The probe also stops once the samples read would pass 4 MiB in total.
constexpr std::uint32_t kMaxProbedBytes = 4u << 20;
// GPMF items may nest this deep below the top item before they are rejected.
constexpr int kMaxGpmfDepth = 4;
// Fixed fields of a visual and of a sound sample entry before their
// child boxes (after the 8-byte box header).
constexpr std::uint64_t kVisualEntryFields = 78;
constexpr std::uint64_t kSoundEntryFields = 28;

std::uint32_t Fourcc(const char (&s)[5]) { return MakeFourCC(s); }

std::uint32_t Be32At(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
         std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

bool IsNalFormat(std::uint32_t f, NalCodec& codec) {
  if (f == Fourcc("avc1") || f == Fourcc("avc3")) {
    codec = NalCodec::kH264;
    return true;
  }
  if (f == Fourcc("hvc1") || f == Fourcc("hev1")) {
    codec = NalCodec::kH265;
    return true;
  }
  return false;
}

// A descriptor of an esds: tag and the size in 7-bit groups.
bool ReadDescriptor(ByteReader& r, std::uint8_t& tag, std::uint32_t& size) {
  // Reads up to four length bytes; each gives 7 bits and its top bit says another follows, so 81
  // 05 gives 128 + 5 = 133.
  tag = r.U8();
  size = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t b = r.U8();
    size = (size << 7) | (b & 0x7F);
    if (!(b & 0x80)) break;
  }
  // A size beyond the remaining bytes marks the descriptor as damaged.
  return r.Ok() && size <= r.Remaining();
}

// The AudioSpecificConfig inside an esds payload, when the stream is AAC.
std::vector<std::uint8_t> AacConfigOf(std::span<const std::uint8_t> esds) {
  ByteReader r(esds);
  // Skips the full-box version and flags.
  r.Skip(4);
  std::uint8_t tag = 0;
  std::uint32_t size = 0;
  // The ES descriptor (tag 3) comes first; after its 2-byte ID, its flags say which optional
  // fields follow: a depends-on ID, a length-prefixed URL, and an OCR ID.
  if (!ReadDescriptor(r, tag, size) || tag != 0x03) return {};
  r.Skip(2);
  const std::uint8_t flags = r.U8();
  if (flags & 0x80) r.Skip(2);
  if (flags & 0x40) r.Skip(r.U8());
  if (flags & 0x20) r.Skip(2);
  // The decoder config descriptor (tag 4) starts with the object type; stream type, buffer size
  // and two bit rates fill the 12 skipped bytes.
  if (!ReadDescriptor(r, tag, size) || tag != 0x04) return {};
  const std::uint8_t objectType = r.U8();
  r.Skip(12);
  const bool aac = objectType == 0x40 || (objectType >= 0x66 && objectType <= 0x68);
  // Other object types, or a missing, empty or oversized specific info descriptor (tag 5), give an
  // empty result, which Classify takes to mean the track is not AAC.
  if (!aac || !ReadDescriptor(r, tag, size) || tag != 0x05 || size == 0 || size > 64) return {};
  return r.ReadBytes(size);
}

// Searches the child boxes of [begin, end) of `bytes` (and inside a
// QuickTime `wave` box) for `type`.
bool FindNested(std::span<const std::uint8_t> bytes, std::uint64_t begin, std::uint64_t end,
                std::uint32_t type, BoxSpan& out, int depth = 0) {
  for (const BoxSpan& b : ChildBoxes(bytes, begin, end)) {
    if (b.type == type) {
      out = b;
      return true;
    }
    // Sound entries may keep their esds inside a wave box; such nesting is followed two levels
    // deep.
    if (b.type == Fourcc("wave") && depth < 2 &&
        FindNested(bytes, b.payload, b.payload + b.size, type, out, depth + 1))
      return true;
  }
  return false;
}

std::uint32_t MostCommonDuration(const SampleTable& t) {
  std::map<std::uint32_t, std::uint64_t> counts;
  // Each duration is weighted by how many samples have it; on a tie the smaller duration wins,
  // because the map is walked in ascending order and only a strictly larger count replaces the
  // best.
  for (const auto& [n, d] : t.durations) counts[d] += n;
  std::uint32_t best = 0;
  std::uint64_t most = 0;
  for (const auto& [d, n] : counts)
    if (n > most) {
      most = n;
      best = d;
    }
  return best;
}

std::int64_t FirstEditMediaTime(std::span<const std::uint8_t> moov, const BoxSpan& trak) {
  BoxSpan elst;
  // Returns -1 when the track has no edit list, or when every entry has a negative media time,
  // which marks an empty edit.
  if (!FindPath(moov, trak, {Fourcc("edts"), Fourcc("elst")}, elst)) return -1;
  ByteReader r(moov.subspan(elst.payload, elst.size));
  const std::uint8_t version = r.U8();
  r.Skip(3);
  const std::uint32_t count = r.U32Be();
  for (std::uint32_t i = 0; i < count && r.Ok(); ++i) {
    std::int64_t mediaTime = 0;
    if (version == 1) {
      // Version 1 entries hold an 8-byte duration and media time, and version 0 entries hold
      // 4-byte ones; the 4 bytes after them are the rate.
      r.Skip(8);
      mediaTime = static_cast<std::int64_t>(r.U64Be());
    } else {
      r.Skip(4);
      mediaTime = static_cast<std::int32_t>(r.U32Be());
    }
    r.Skip(4);
    if (r.Ok() && mediaTime >= 0) return mediaTime;
  }
  return -1;
}

struct ProbedSamples {
  std::vector<std::vector<std::uint8_t>> bytes;  // the first samples, whole
};

// Samples are read in chunk order from each chunk's offset; a sample past the file's end stops the
// probe with what has been read so far, while a read failure discards everything.
ProbedSamples ReadFirstSamples(ByteReader& file, const SampleTable& table) {
  ProbedSamples out;
  std::uint64_t total = 0;
  for (const SampleChunk& c : table.chunks) {
    std::uint64_t at = c.offset;
    for (std::uint32_t k = 0; k < c.sampleCount && out.bytes.size() < kProbeSamples; ++k) {
      const std::uint32_t size = table.SizeOf(c.firstSample + k);
      total += size;
      if (total > kMaxProbedBytes || at > file.Size() || size > file.Size() - at) return out;
      file.Seek(at);
      out.bytes.push_back(file.ReadBytes(size));
      if (!file.Ok()) return ProbedSamples{};
      at += size;
    }
    if (out.bytes.size() >= kProbeSamples) break;
  }
  return out;
}

// Slices per picture when every probed picture has the same number.
int SlicesPerPicture(const TemplateTrack& t, const ProbedSamples& probe) {
  NalVideo video;
  if (!video.Configure(t.codec, t.codecConfig)) return 0;
  int slices = -1;
  for (const auto& sample : probe.bytes) {
    ByteReader r(sample);
    AccessUnit au;
    if (!video.ReadAccessUnit(r, 0, sample.size(), au) || au.size != sample.size()) return 0;
    if (slices >= 0 && au.vclUnits != slices) return 0;
    slices = au.vclUnits;
  }
  return std::max(slices, 0);
}

void Classify(std::span<const std::uint8_t> moov, const SampleTable& table,
              const ProbedSamples& probe, TemplateTrack& t) {
  // A track counts as same-size when the table has one size for all samples, or when every listed
  // size matches the first.
  const bool sameSize =
      table.fixedSize != 0 ||
      (!table.sizes.empty() && std::all_of(table.sizes.begin(), table.sizes.end(),
                                           [&](std::uint32_t s) { return s == table.sizes[0]; }));
  const std::uint32_t firstSize = table.SampleCount() ? table.SizeOf(0) : 0;
  BoxSpan entry;
  if (!FirstSampleEntry(moov, t.trak, entry)) return;
  BoxSpan config;
  if (IsNalFormat(t.format, t.codec)) {
    // A video track is recognised only when its avcC or hvcC is found after the visual entry's
    // fixed fields and the decoder accepts it.
    const std::uint32_t configType = t.codec == NalCodec::kH264 ? Fourcc("avcC") : Fourcc("hvcC");
    if (entry.size < kVisualEntryFields ||
        !FindNested(moov, entry.payload + kVisualEntryFields, entry.payload + entry.size,
                    configType, config))
      return;
    t.codecConfig.assign(moov.begin() + config.payload,
                         moov.begin() + config.payload + config.size);
    NalVideo check;
    if (!check.Configure(t.codec, t.codecConfig)) return;
    t.kind = TrackKind::kNalVideo;
    t.slicesPerPicture = SlicesPerPicture(t, probe);
    return;
  }
  // QuickTime sound descriptions of version 1 and 2 have more fields.
  const std::uint64_t soundVersion =
      entry.size >= 10 ? (moov[entry.payload + 8] << 8 | moov[entry.payload + 9]) : 0;
  // Example: a version 1 entry has its child boxes from byte 28 + 16 = 44 of the payload.
  const std::uint64_t soundFields = kSoundEntryFields + (soundVersion == 1   ? 16
                                                         : soundVersion == 2 ? 36
                                                                             : 0);
  if (t.format == Fourcc("mp4a") && entry.size >= soundFields &&
      FindNested(moov, entry.payload + soundFields, entry.payload + entry.size, Fourcc("esds"),
                 config)) {
    t.audioConfig = AacConfigOf(moov.subspan(config.payload, config.size));
    // An esds that holds no AAC config leaves the track to the checks below.
    if (!t.audioConfig.empty()) {
      t.kind = TrackKind::kAac;
      return;
    }
  }
  const auto all = [&](auto check) {
    return !probe.bytes.empty() && std::all_of(probe.bytes.begin(), probe.bytes.end(), check);
  };
  // The checks run in order: the camera's fix packets, its sample packets, GPMF, then same-size
  // sound as PCM. Every probed sample must pass, so a track with no probed samples matches none of
  // them.
  if (sameSize && firstSize == GpsFix::kFileSize &&
      all([](const auto& s) { return LooksLikeFixPacket(s.data()); })) {
    t.kind = TrackKind::kDesignFixes;
  } else if (sameSize && firstSize == GSensorWideSample::kFileSize &&
             all([](const auto& s) { return LooksLikeSamplePacket(s.data()); })) {
    t.kind = TrackKind::kDesignSamples;
  } else if (all([](const auto& s) { return GpmfItemSize(s) == s.size(); })) {
    t.kind = TrackKind::kGpmf;
  } else if (sameSize && t.handler == Fourcc("soun")) {
    t.kind = TrackKind::kFixedSize;
  }
  // Every same-size track gets its size, whatever kind it ends up with.
  if (sameSize) t.fixedSize = firstSize;
}

// The payload start of the top-level mdat that holds `offset`.
std::uint64_t MdatPayloadHolding(ByteReader& file, std::uint64_t offset) {
  std::uint64_t at = 0;
  // Walks at most 4096 top-level boxes; a size of 0 means the box runs to the end of the file, and
  // a size of 1 means a 64-bit size follows.
  for (int i = 0; i < 4096 && at < file.Size() && file.Size() - at >= 8 && file.Seek(at); ++i) {
    std::uint64_t total = file.U32Be();
    const std::uint32_t type = file.FourCC();
    std::uint64_t header = 8;
    if (total == 1) {
      total = file.U64Be();
      header = 16;
    } else if (total == 0) {
      total = file.Size() - at;
    }
    if (!file.Ok() || total < header) return 0;
    // Returns the payload start only when `offset` lies inside that mdat's payload, and 0
    // otherwise.
    if (type == Fourcc("mdat") && offset >= at + header && offset - at < total) return at + header;
    at += total;
  }
  return 0;
}

// The shortest cycle of the pattern between its first tenth (the
// encoder settling) and its last chunks (flushed at the end).
void FindCycle(MovieTemplate& t) {
  constexpr std::size_t kMinCompared = 64;
  const std::size_t n = t.pattern.size();
  // Leaves out the last 2 percent of chunks, at least 4 of them; example: 1000 chunks give end 980
  // and from 100.
  const std::size_t end = n - std::min<std::size_t>(n, std::max<std::size_t>(4, n / 50));
  const std::size_t from = n / 10;
  const auto same = [&](std::size_t a, std::size_t b) {
    return t.pattern[a].track == t.pattern[b].track && t.pattern[a].samples == t.pattern[b].samples;
  };
  // Lengths are tried from 1 upward, so the shortest cycle that repeats over all of [from, end) is
  // kept; at least 64 chunks must be compared, and with no cycle found nothing is set.
  for (std::size_t cycle = 1; from + cycle + kMinCompared <= end && cycle <= end / 2; ++cycle) {
    std::size_t i = from;
    while (i + cycle < end && same(i, i + cycle)) ++i;
    if (i + cycle < end) continue;
    t.cycle = cycle;
    t.cycleEnd = end;
    return;
  }
}

}  // namespace

bool MovieTemplate::ChunkAt(std::size_t i, PatternChunk& out) const {
  // Below cycleEnd, or when there is no cycle, the template's own order is used.
  if (i < pattern.size() && (cycle == 0 || i < cycleEnd)) {
    out = pattern[i];
    return true;
  }
  if (cycle == 0) return false;
  const std::size_t base = cycleEnd - cycle;
  // Past that point the last full cycle repeats: with cycleEnd 980 and cycle 3, base is 977, and
  // index 985 gives 977 + 8 % 3 = 979.
  out = pattern[base + (i - base) % cycle];
  return true;
}

bool FirstSampleEntry(std::span<const std::uint8_t> moov, const BoxSpan& trak, BoxSpan& entry) {
  BoxSpan stsd;
  if (!FindPath(moov, trak, {Fourcc("mdia"), Fourcc("minf"), Fourcc("stbl"), Fourcc("stsd")},
                stsd) ||
      stsd.size < 16)
    return false;
  // The stsd payload starts with version, flags and an entry count, so the entries begin 8 bytes
  // in.
  const auto entries = ChildBoxes(moov, stsd.payload + 8, stsd.payload + stsd.size);
  if (entries.empty()) return false;
  entry = entries[0];
  return true;
}

bool LooksLikeFixPacket(const std::uint8_t* p) {
  double lat = 0, lon = 0;
  std::uint64_t bits = 0;
  // Latitude and longitude are little-endian doubles at bytes 0 and 8, assembled byte by byte so
  // the host's byte order does not matter.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  std::memcpy(&lat, &bits, 8);
  bits = 0;
  for (int i = 15; i >= 8; --i) bits = (bits << 8) | p[i];
  std::memcpy(&lon, &bits, 8);
  if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 9000 || std::fabs(lon) > 18000)
    return false;
  // Year (from 2000), month, day, hour, minute, second; a record without a
  // time may leave them zero.
  const std::uint8_t* d = p + 22;
  const bool noTime = d[0] == 0 && d[1] == 0 && d[2] == 0;
  const bool time = d[1] >= 1 && d[1] <= 12 && d[2] >= 1 && d[2] <= 31;
  if (!noTime && !time) return false;
  // Hour, minute and second must be in range whether or not a date is present.
  return d[3] <= 23 && d[4] <= 59 && d[5] <= 59 && p[28] < 180;
}

bool LooksLikeSamplePacket(const std::uint8_t* p) {
  // Each of the three axes is a little-endian signed 32-bit value and must stay within ±2^20.
  for (int axis = 0; axis < 3; ++axis) {
    const std::uint32_t u = std::uint32_t(p[4 * axis]) | std::uint32_t(p[4 * axis + 1]) << 8 |
                            std::uint32_t(p[4 * axis + 2]) << 16 |
                            std::uint32_t(p[4 * axis + 3]) << 24;
    const auto v = static_cast<std::int32_t>(u);
    if (v > (1 << 20) || v < -(1 << 20)) return false;
  }
  return true;
}

namespace {

bool KeyChar(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool TypeChar(std::uint8_t c) {
  // Type 0 marks an item whose payload is nested items; only the listed characters are accepted as
  // other types.
  return c == 0 || std::strchr("bBcdfFGhHjJlLqQsSuUU?", static_cast<char>(c)) != nullptr;
}

// The nested items of [begin, end) fill it exactly.
bool GpmfItemsFit(std::span<const std::uint8_t> b, std::size_t begin, std::size_t end, int depth) {
  std::size_t at = begin;
  while (at < end) {
    if (end - at < 8) return false;
    if (!KeyChar(b[at]) || !KeyChar(b[at + 1]) || !KeyChar(b[at + 2]) || !KeyChar(b[at + 3]) ||
        !TypeChar(b[at + 4]))
      return false;
    // The payload size is struct size times repeat count, padded to a multiple of 4.
    const std::size_t size = std::size_t(b[at + 5]) * ((std::size_t(b[at + 6]) << 8) | b[at + 7]);
    const std::size_t padded = (size + 3) & ~std::size_t{3};
    if (padded > end - at - 8) return false;
    // Nested items (type 0) must themselves fill their padded payload exactly, down to
    // kMaxGpmfDepth.
    if (b[at + 4] == 0 &&
        (depth >= kMaxGpmfDepth || !GpmfItemsFit(b, at + 8, at + 8 + padded, depth + 1)))
      return false;
    at += 8 + padded;
  }
  return true;
}

}  // namespace

std::uint32_t GpmfItemSize(std::span<const std::uint8_t> b) {
  // The top item must be a nested DEVC; example: struct size 1 and count 20 give a padded payload
  // of 20 and a result of 28, while 0 means not an item.
  if (b.size() < 8 || Be32At(b, 0) != Fourcc("DEVC") || b[4] != 0) return 0;
  const std::size_t size = std::size_t(b[5]) * ((std::size_t(b[6]) << 8) | b[7]);
  const std::size_t padded = (size + 3) & ~std::size_t{3};
  // An empty DEVC is rejected, and `b` may run past the item: only the returned size belongs to
  // it.
  if (padded == 0 || padded > b.size() - 8 || !GpmfItemsFit(b, 8, 8 + padded, 1)) return 0;
  return static_cast<std::uint32_t>(8 + padded);
}

ParseStatus ReadMovieTemplate(ByteReader& file, MovieTemplate& out, std::string& why) {
  out = MovieTemplate{};
  const ParseStatus status = ReadMovieBox(file, out.moov);
  if (status != ParseStatus::kOk) {
    why = status == ParseStatus::kIoError ? file.IoErrorText() : "the template has no movie box";
    return status;
  }
  const std::span<const std::uint8_t> moov = out.moov;
  const BoxSpan root{0, 0, moov.size()};
  BoxSpan box;
  if (FindChild(moov, root, Fourcc("mvhd"), box) && box.size >= 20) {
    ByteReader r(moov.subspan(box.payload, box.size));
    // Version 1 headers have 8-byte creation and modification times and version 0 headers 4-byte
    // ones, ahead of the time scale.
    r.Skip(r.U8() == 1 ? 3 + 16 : 3 + 8);
    out.movieTimeScale = r.U32Be();
  }
  // Records whether the template's movie box itself holds a `gps ` box.
  out.listsGpsBlocks = FindChild(moov, root, Fourcc("gps "), box);

  struct Placed {
    std::uint64_t offset;
    int track;
    std::uint32_t samples;
  };
  std::vector<Placed> chunks;
  for (const BoxSpan& trak : ChildBoxes(moov, 0, moov.size())) {
    if (trak.type != Fourcc("trak")) continue;
    TemplateTrack t;
    t.trak = trak;
    BoxSpan hdlr, mdhd, stbl, entry;
    SampleTable table;
    // A track lacking any of these boxes, or any samples, is left out, and track indices count
    // only the tracks that are kept.
    if (!FindPath(moov, trak, {Fourcc("mdia"), Fourcc("hdlr")}, hdlr) || hdlr.size < 12 ||
        !FindPath(moov, trak, {Fourcc("mdia"), Fourcc("mdhd")}, mdhd) || mdhd.size < 20 ||
        !FindPath(moov, trak, {Fourcc("mdia"), Fourcc("minf"), Fourcc("stbl")}, stbl) ||
        !FirstSampleEntry(moov, trak, entry) ||
        ReadSampleTable(moov, stbl, table) != ParseStatus::kOk || table.SampleCount() == 0)
      continue;
    t.handler = Be32At(moov, hdlr.payload + 8);
    t.format = entry.type;
    ByteReader h(moov.subspan(mdhd.payload, mdhd.size));
    h.Skip(h.U8() == 1 ? 3 + 16 : 3 + 8);
    t.timeScale = h.U32Be();
    t.sampleDuration = MostCommonDuration(table);
    // PlanMovieRepair divides by timeScale and multiplies by sampleDuration, so tracks with either
    // at zero are dropped.
    if (t.timeScale == 0 || t.sampleDuration == 0) continue;
    t.maxSampleSize = table.MaxSize();
    for (const SampleChunk& c : table.chunks) {
      t.maxSamplesPerChunk = std::max(t.maxSamplesPerChunk, c.sampleCount);
      // A single chunk holding other than one sample clears oneSamplePerChunk for good.
      t.oneSamplePerChunk = t.oneSamplePerChunk && c.sampleCount == 1;
    }
    t.editMediaTime = FirstEditMediaTime(moov, trak);
    Classify(moov, table, ReadFirstSamples(file, table), t);
    // A failed read of the probed samples fails the whole template.
    if (!file.Ok()) {
      why = file.IoError() ? file.IoErrorText() : "the template's samples cannot be read";
      return file.IoError() ? ParseStatus::kIoError : ParseStatus::kDamaged;
    }
    const int index = static_cast<int>(out.tracks.size());
    for (const SampleChunk& c : table.chunks) chunks.push_back({c.offset, index, c.sampleCount});
    out.tracks.push_back(std::move(t));
  }
  if (out.tracks.empty()) {
    why = "the template has no track with samples";
    return ParseStatus::kDamaged;
  }
  // The sort is stable, so chunks at the same offset keep track order.
  std::stable_sort(chunks.begin(), chunks.end(),
                   [](const Placed& a, const Placed& b) { return a.offset < b.offset; });
  for (const Placed& c : chunks) out.pattern.push_back({c.track, c.samples});
  FindCycle(out);
  // leadIn is the first chunk's distance from its mdat's payload start, or 0 when that mdat cannot
  // be found.
  const std::uint64_t payload = MdatPayloadHolding(file, chunks.front().offset);
  out.leadIn = payload ? chunks.front().offset - payload : 0;
  return ParseStatus::kOk;
}
