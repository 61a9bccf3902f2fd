#include "tools/recgen/MovieWriter.h"

#include <algorithm>

#include "tools/recgen/ByteBlocks.h"
#include "tools/recgen/OtherCameras.h"

namespace recgen {

namespace {

constexpr std::int64_t kMacEpochToUnix = 2082844800;

Bytes FullBox(const char type[5], std::uint32_t versionFlags, const Bytes& rest) {
  Bytes b;
  PutBe(b, versionFlags, 4);
  Append(b, rest);
  return Box(type, b);
}

Bytes Code(const std::string& s) {
  Bytes b(4, ' ');
  std::copy_n(s.begin(), std::min<std::size_t>(4, s.size()), b.begin());
  return b;
}

std::uint32_t TrackDuration(const MovieTrackPart& t) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < t.samples.size(); ++i)
    sum += i < t.durationsMs.size() ? t.durationsMs[i] : 1000;
  return sum;
}

// One chunk per sample: the offsets are the samples' places in the file.
Bytes Trak(const MovieTrackPart& t, std::uint32_t id, const std::vector<std::uint32_t>& offsets) {
  const std::uint32_t duration = TrackDuration(t);
  Bytes tkhd;
  PutZeros(tkhd, 8);
  PutBe(tkhd, id, 4);
  PutZeros(tkhd, 4);
  PutBe(tkhd, duration, 4);
  PutZeros(tkhd, 8 + 8 + 36 + 8);
  Bytes mdhd;
  PutZeros(mdhd, 8);
  PutBe(mdhd, 1000, 4);
  PutBe(mdhd, duration, 4);
  PutZeros(mdhd, 4);
  Bytes hdlr;
  PutCode(hdlr, "mhlr");
  Append(hdlr, Code(t.handler));
  PutZeros(hdlr, 13);
  Bytes stsd;
  PutBe(stsd, 1, 4);
  Append(stsd, t.sampleEntry);
  Bytes stts;
  PutBe(stts, static_cast<std::uint32_t>(t.samples.size()), 4);
  for (std::size_t i = 0; i < t.samples.size(); ++i) {
    PutBe(stts, 1, 4);
    PutBe(stts, i < t.durationsMs.size() ? t.durationsMs[i] : 1000, 4);
  }
  Bytes stsc;
  PutBe(stsc, 1, 4);
  for (std::uint32_t v : {1u, 1u, 1u}) PutBe(stsc, v, 4);
  Bytes stsz;
  PutBe(stsz, 0, 4);
  PutBe(stsz, static_cast<std::uint32_t>(t.samples.size()), 4);
  for (const Bytes& s : t.samples) PutBe(stsz, s.size(), 4);
  Bytes stco;
  PutBe(stco, static_cast<std::uint32_t>(offsets.size()), 4);
  for (std::uint32_t o : offsets) PutBe(stco, o, 4);
  const Bytes stbl = Box(
      "stbl", Concat({FullBox("stsd", 0, stsd), FullBox("stts", 0, stts), FullBox("stsc", 0, stsc),
                      FullBox("stsz", 0, stsz), FullBox("stco", 0, stco)}));
  const Bytes minf = Box("minf", Concat({Box("gmhd", {}), stbl}));
  const Bytes mdia =
      Box("mdia", Concat({FullBox("mdhd", 0, mdhd), FullBox("hdlr", 0, hdlr), minf}));
  return Box("trak", Concat({FullBox("tkhd", 7, tkhd), mdia}));
}

}  // namespace

Bytes SampleEntry(const char type[5], const Bytes& rest) {
  Bytes entry;
  PutZeros(entry, 6);
  PutBe(entry, 1, 2);
  Append(entry, rest);
  return Box(type, entry);
}

Bytes MakeMovie(const MovieParts& parts) {
  Bytes ftypPayload;
  Append(ftypPayload, Code(parts.brand));
  PutBe(ftypPayload, 0x200, 4);
  Append(ftypPayload, Code(parts.brand));
  Bytes head = Box("ftyp", ftypPayload);
  for (const Bytes& b : parts.boxesBeforeMedia) Append(head, b);

  Bytes media;
  std::vector<std::vector<std::uint32_t>> offsets(parts.tracks.size());
  std::uint32_t duration = parts.durationMs;
  for (std::size_t t = 0; t < parts.tracks.size(); ++t) {
    duration = std::max(duration, TrackDuration(parts.tracks[t]));
    for (const Bytes& s : parts.tracks[t].samples) {
      offsets[t].push_back(static_cast<std::uint32_t>(head.size() + 8 + media.size()));
      Append(media, s);
    }
  }
  Bytes mvhd;
  PutZeros(mvhd, 4);
  const std::uint32_t created =
      parts.creationUnix ? static_cast<std::uint32_t>(parts.creationUnix + kMacEpochToUnix) : 0;
  PutBe(mvhd, created, 4);
  PutBe(mvhd, created, 4);
  PutBe(mvhd, 1000, 4);
  PutBe(mvhd, duration, 4);
  PutBe(mvhd, 0x00010000, 4);
  PutBe(mvhd, 0x0100, 2);
  PutZeros(mvhd, 10 + 36 + 24);
  PutBe(mvhd, static_cast<std::uint32_t>(parts.tracks.size() + 2), 4);
  Bytes moovPayload = Concat({Box("mvhd", mvhd), PictureTrak(duration)});
  for (std::size_t t = 0; t < parts.tracks.size(); ++t)
    Append(moovPayload, Trak(parts.tracks[t], static_cast<std::uint32_t>(t + 2), offsets[t]));

  Bytes file = Concat({head, Box("mdat", media), Box("moov", moovPayload)});
  for (const Bytes& b : parts.boxesAfterMovie) Append(file, b);
  Append(file, parts.trailer);
  return file;
}

}  // namespace recgen
