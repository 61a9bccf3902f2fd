#include "tools/recgen/MovieBuilder.h"

#include <cstring>

#include "tools/recgen/ByteBlocks.h"

namespace recgen {

namespace {

Bytes Full(const char type[5], std::uint32_t versionFlags, const Bytes& rest) {
  Bytes b;
  PutBe(b, versionFlags, 4);
  Append(b, rest);
  return Box(type, b);
}

Bytes Mvhd(std::uint32_t durationMs, std::int64_t createdUtc) {
  const std::uint32_t created = static_cast<std::uint32_t>(createdUtc + kQuickTimeEpochOffset);
  Bytes b;
  PutBe(b, created, 4);
  PutBe(b, created, 4);
  PutBe(b, 1000, 4);
  PutBe(b, durationMs, 4);
  PutBe(b, 0x00010000, 4);  // rate 1.0
  PutBe(b, 0x0100, 2);      // volume 1.0
  PutZeros(b, 10);
  for (std::uint32_t v : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) PutBe(b, v, 4);
  PutZeros(b, 24);
  PutBe(b, 3, 4);  // next track id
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
  PutBe(b, video ? 1920u << 16 : 0, 4);
  PutBe(b, video ? 1080u << 16 : 0, 4);
  return Full("tkhd", 7, b);
}

}  // namespace

MovieBuilder::MovieBuilder(const char brand[5]) {
  Bytes payload;
  PutCode(payload, brand);
  PutBe(payload, 0, 4);
  PutCode(payload, brand);
  m_ftyp = Box("ftyp", payload);
}

std::uint64_t MovieBuilder::DataStart() const { return m_ftyp.size() + 8; }

std::uint64_t MovieBuilder::AddData(const Bytes& bytes) {
  const std::uint64_t at = DataStart() + m_data.size();
  Append(m_data, bytes);
  return at;
}

void MovieBuilder::AddVideoSample(std::size_t size) {
  // A filler no layout marker can be read in.
  const std::uint64_t at = AddData(Bytes(size, 0x11));
  m_video.push_back({at, static_cast<std::uint32_t>(size), 0});
}

std::uint64_t MovieBuilder::AddMetaSample(const Bytes& sample, std::uint32_t durationMs,
                                          const char format[5]) {
  std::memcpy(m_metaFormat, format, 5);
  const std::uint64_t at = AddData(sample);
  m_meta.push_back({at, static_cast<std::uint32_t>(sample.size()), durationMs});
  return at;
}

Bytes MovieBuilder::Trak(std::uint32_t id, const char handler[5], const Bytes& sampleEntry,
                         const std::vector<Sample>& samples, std::uint32_t durationMs) const {
  Bytes hdlr;
  PutCode(hdlr, "mhlr");
  PutCode(hdlr, handler);
  PutZeros(hdlr, 13);
  Bytes stsd;
  PutBe(stsd, 1, 4);
  Append(stsd, sampleEntry);
  Bytes stts;
  PutBe(stts, samples.size(), 4);
  for (const Sample& s : samples) {
    PutBe(stts, 1, 4);
    PutBe(stts, s.durationMs ? s.durationMs : 1000, 4);
  }
  Bytes stsc;
  PutBe(stsc, 1, 4);
  for (std::uint32_t v : {1u, 1u, 1u}) PutBe(stsc, v, 4);
  Bytes stsz;
  PutBe(stsz, 0, 4);
  PutBe(stsz, samples.size(), 4);
  for (const Sample& s : samples) PutBe(stsz, s.size, 4);
  Bytes stco;
  PutBe(stco, samples.size(), 4);
  for (const Sample& s : samples) PutBe(stco, s.offset, 4);
  const Bytes stbl =
      Box("stbl", Concat({Full("stsd", 0, stsd), Full("stts", 0, stts), Full("stsc", 0, stsc),
                          Full("stsz", 0, stsz), Full("stco", 0, stco)}));
  return Box("trak", Concat({Tkhd(id, durationMs, id == 1),
                             Box("mdia", Concat({MdhdBox(0, 1000, durationMs),
                                                 Full("hdlr", 0, hdlr), Box("minf", stbl)}))}));
}

Bytes MovieBuilder::Finish(std::uint32_t durationMs, std::int64_t createdUtc) const {
  Bytes moovPayload = Concat(
      {Mvhd(durationMs, createdUtc), Trak(1, "vide", Avc1Entry(1920, 1080), m_video, durationMs)});
  if (!m_meta.empty()) {
    Bytes entry;
    PutZeros(entry, 6);
    PutBe(entry, 1, 2);
    Append(moovPayload, Trak(2, "meta", Box(m_metaFormat, entry), m_meta, durationMs));
  }
  for (const Bytes& child : m_movieChildren) Append(moovPayload, child);
  Bytes file = Concat({m_ftyp, Box("mdat", m_data), Box("moov", moovPayload)});
  for (const Bytes& box : m_topLevel) Append(file, box);
  Append(file, m_trailer);
  return file;
}

}  // namespace recgen
