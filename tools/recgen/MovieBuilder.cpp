/*
 * Assembles a QuickTime/MP4 file in memory from boxes and samples. The constructor writes ftyp and
 * registers the picture track at index 0. AddData and AddSample append to the mdat payload and
 * return absolute file offsets, computed from the size of the head. For this reason every
 * AddBeforeMedia call must come before any data is added, since a later one would move mdat and
 * invalidate earlier offsets. Finish builds moov from the recorded samples, with one chunk per
 * sample, and lays out head, mdat, moov, extra boxes and trailer.
 */
#include "tools/recgen/MovieBuilder.h"

#include <algorithm>
#include <cstring>

#include "tools/recgen/ByteBlocks.h"

namespace recgen {

namespace {

// A full box: a 4-byte version-and-flags word before the body.
Bytes Full(const char type[5], std::uint32_t versionFlags, const Bytes& rest) {
  Bytes b;
  PutBe(b, versionFlags, 4);
  Append(b, rest);
  return Box(type, b);
}

// Four characters, cut or padded with spaces.
Bytes Code(const std::string& s) {
  Bytes b(4, ' ');
  // "qt" becomes "qt  ", and "mp42x" becomes "mp42".
  std::copy_n(s.begin(), std::min<std::size_t>(4, s.size()), b.begin());
  return b;
}

Bytes Mvhd(std::uint32_t durationMs, std::int64_t createdUtc, std::uint32_t nextTrack) {
  const std::uint32_t created =
      createdUtc ? static_cast<std::uint32_t>(createdUtc + kQuickTimeEpochOffset) : 0;
  Bytes b;
  PutBe(b, created, 4);
  // Creation and modification times are the same value.
  PutBe(b, created, 4);
  // Timescale 1000, so every duration here is in milliseconds.
  PutBe(b, 1000, 4);
  PutBe(b, durationMs, 4);
  PutBe(b, 0x00010000, 4);  // rate 1.0
  PutBe(b, 0x0100, 2);      // volume 1.0
  PutZeros(b, 10);
  // The identity transformation matrix in 16.16 and 2.30 fixed point.
  for (std::uint32_t v : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) PutBe(b, v, 4);
  PutZeros(b, 24);
  PutBe(b, nextTrack, 4);
  return Full("mvhd", 0, b);
}

Bytes Tkhd(std::uint32_t id, std::uint32_t durationMs, bool video) {
  Bytes b;
  PutZeros(b, 8);
  PutBe(b, id, 4);
  PutZeros(b, 4);
  PutBe(b, durationMs, 4);
  PutZeros(b, 8 + 2 + 2 + 2 + 2);
  for (std::uint32_t v : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) PutBe(b, v, 4);
  // Width and height are 16.16 fixed point, so 1920 is 1920 << 16; non-video tracks get 0.
  PutBe(b, video ? 1920u << 16 : 0, 4);
  PutBe(b, video ? 1080u << 16 : 0, 4);
  // Flags 7 mark the track as enabled, in the movie and in the preview.
  return Full("tkhd", 7, b);
}

Bytes Ftyp(const std::string& brand) {
  Bytes payload = Code(brand);
  // Minor version 0x200, then the major brand again as the only compatible brand.
  PutBe(payload, 0x200, 4);
  Append(payload, Code(brand));
  return Box("ftyp", payload);
}

}  // namespace

MovieBuilder::MovieBuilder(const std::string& brand) : m_head(Ftyp(brand)) {
  m_tracks.push_back({"vide", Avc1Entry(1920, 1080), {}});
}

void MovieBuilder::AddBeforeMedia(const Bytes& box) { Append(m_head, box); }

// The 8 bytes are the mdat box header, which comes right after the head.
std::uint64_t MovieBuilder::DataStart() const { return m_head.size() + 8; }

std::uint64_t MovieBuilder::AddData(const Bytes& bytes) {
  const std::uint64_t at = DataStart() + m_data.size();
  Append(m_data, bytes);
  return at;
}

// This goes to track 0, the picture track, with the default 1000 ms duration.
void MovieBuilder::AddVideoSample(std::size_t size) {
  // A filler no layout marker can be read in.
  AddSample(0, Bytes(size, 0x11));
}

std::size_t MovieBuilder::AddTrack(const std::string& handler, const Bytes& sampleEntry) {
  m_tracks.push_back({handler, sampleEntry, {}});
  return m_tracks.size() - 1;
}

std::uint64_t MovieBuilder::AddSample(std::size_t track, const Bytes& sample,
                                      std::uint32_t durationMs) {
  const std::uint64_t at = AddData(sample);
  m_tracks.at(track).samples.push_back({at, static_cast<std::uint32_t>(sample.size()), durationMs});
  return at;
}

std::uint64_t MovieBuilder::AddMetaSample(const Bytes& sample, std::uint32_t durationMs,
                                          const char format[5]) {
  // Index 0 can stand for "none" because it is always the picture track. Only the first call's
  // `format` is used; later calls reuse the same track.
  if (m_metaTrack == 0) {
    Bytes entry;
    PutZeros(entry, 6);
    // Six reserved zero bytes, then data reference index 1.
    PutBe(entry, 1, 2);
    m_metaTrack = AddTrack("meta", Box(format, entry));
  }
  return AddSample(m_metaTrack, sample, durationMs);
}

// One chunk per sample: the offsets are the samples' places in the file.
Bytes MovieBuilder::Trak(std::uint32_t id, const Track& track, std::uint32_t movieMs) const {
  std::uint32_t durationMs = 0;
  for (const Sample& s : track.samples) durationMs += s.durationMs;
  // A track without samples, such as an unused picture track, takes the movie's duration.
  if (track.samples.empty()) durationMs = movieMs;
  Bytes hdlr;
  PutCode(hdlr, "mhlr");
  Append(hdlr, Code(track.handler));
  PutZeros(hdlr, 13);
  Bytes stsd;
  PutBe(stsd, 1, 4);
  Append(stsd, track.sampleEntry);
  Bytes stts;
  PutBe(stts, track.samples.size(), 4);
  for (const Sample& s : track.samples) {
    PutBe(stts, 1, 4);
    PutBe(stts, s.durationMs, 4);
  }
  Bytes stsc;
  PutBe(stsc, 1, 4);
  // A single stsc entry (first chunk 1, one sample per chunk, description 1) matches the stco
  // list, which has one chunk per sample.
  for (std::uint32_t v : {1u, 1u, 1u}) PutBe(stsc, v, 4);
  Bytes stsz;
  // A default size of 0 means a size for each sample follows.
  PutBe(stsz, 0, 4);
  PutBe(stsz, track.samples.size(), 4);
  for (const Sample& s : track.samples) PutBe(stsz, s.size, 4);
  Bytes stco;
  PutBe(stco, track.samples.size(), 4);
  // Each chunk offset is written as 4 bytes.
  for (const Sample& s : track.samples) PutBe(stco, s.offset, 4);
  const Bytes stbl =
      Box("stbl", Concat({Full("stsd", 0, stsd), Full("stts", 0, stts), Full("stsc", 0, stsc),
                          Full("stsz", 0, stsz), Full("stco", 0, stco)}));
  const bool video = track.handler == "vide";
  // Tracks other than video get a gmhd header before the sample table.
  const Bytes minf = video ? Box("minf", stbl) : Box("minf", Concat({Box("gmhd", {}), stbl}));
  return Box(
      "trak",
      Concat({Tkhd(id, durationMs, video),
              Box("mdia", Concat({MdhdBox(0, 1000, durationMs), Full("hdlr", 0, hdlr), minf}))}));
}

Bytes MovieBuilder::Finish(std::uint32_t durationMs, std::int64_t createdUtc) const {
  for (const Track& t : m_tracks) {
    std::uint32_t ms = 0;
    for (const Sample& s : t.samples) ms += s.durationMs;
    // The stated duration is raised to the longest track's total sample duration.
    durationMs = std::max(durationMs, ms);
  }
  // The next free track ID is one past the last, since tracks are numbered from 1.
  Bytes moovPayload = Mvhd(durationMs, createdUtc, static_cast<std::uint32_t>(m_tracks.size() + 1));
  for (std::size_t i = 0; i < m_tracks.size(); ++i)
    Append(moovPayload, Trak(static_cast<std::uint32_t>(i + 1), m_tracks[i], durationMs));
  for (const Bytes& child : m_movieChildren) Append(moovPayload, child);
  Bytes file = Concat({m_head, Box("mdat", m_data), Box("moov", moovPayload)});
  for (const Bytes& box : m_topLevel) Append(file, box);
  Append(file, m_trailer);
  return file;
}

}  // namespace recgen
