// Boxes, RIFF chunks and telemetry payloads as byte strings.
#include "tools/recgen/ByteBlocks.h"

#include <cstdio>
#include <cstring>

#include "telemetry/CameraRecords.h"

namespace recgen {

// Writes the low n bytes of v, most significant first: PutBe(b, 0x0102, 4) appends 00 00 01 02,
// and any bytes above n are dropped.
void PutBe(Bytes& b, std::uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Writes the same low n bytes, least significant first.
void PutLe(Bytes& b, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Copies exactly four characters and no terminator.
void PutCode(Bytes& b, const char code[5]) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(code[i]));
}

void PutZeros(Bytes& b, std::size_t n) { b.insert(b.end(), n, 0); }

void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// Overwrites four existing bytes at `at`; operator[] checks no bounds, so the vector must already
// hold at least at+4 bytes.
void PokeBe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}

void PokeLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t PeekBe32(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | b[at + i];
  return v;
}

std::uint32_t PeekLe32(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

// ISO box: a 32-bit big-endian size that counts the 8-byte header, then the type and the payload;
// only the low 32 bits of the size are kept.
Bytes Box(const char type[5], const Bytes& payload) {
  Bytes b;
  b.reserve(payload.size() + 8);
  PutBe(b, payload.size() + 8, 4);
  PutCode(b, type);
  Append(b, payload);
  return b;
}

// Unlike Box, the size here leaves out the 8-byte header.
Bytes Chunk(const char code[5], const Bytes& payload) {
  Bytes b;
  b.reserve(payload.size() + 8);
  PutCode(b, code);
  PutLe(b, payload.size(), 4);
  Append(b, payload);
  if (payload.size() % 2) b.push_back(0);  // RIFF pad byte, not counted in the size
  return b;
}

// The LIST size counts the 4-byte list type and the contents, but not the list's own 8-byte
// header.
Bytes List(const char type[5], const Bytes& contents) {
  Bytes b;
  PutCode(b, "LIST");
  PutLe(b, contents.size() + 4, 4);
  PutCode(b, type);
  Append(b, contents);
  return b;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) Append(b, p);
  return b;
}

// Concatenates one encoded record per fix, so an empty route gives an empty payload.
Bytes EncodeGpsPayload(const std::vector<TrackFix>& route) {
  Bytes b;
  for (const TrackFix& f : route) {
    const auto record = EncodeCameraFix(f);
    b.insert(b.end(), record.begin(), record.end());
  }
  return b;
}

Bytes EncodeGSensorPayload(const std::vector<MotionSample>& s, double rangeG) {
  Bytes b;
  for (const MotionSample& g : s) {
    const auto record = EncodeCameraSample(g, rangeG);
    b.insert(b.end(), record.begin(), record.end());
  }
  return b;
}

Bytes EncodeWideGSensor(const std::vector<MotionSample>& s, double rangeG) {
  Bytes b;
  for (const MotionSample& g : s) {
    const auto record = EncodeCameraWideSample(g, rangeG);
    b.insert(b.end(), record.begin(), record.end());
  }
  return b;
}

Bytes EncodeAttr(std::uint8_t b0, std::uint8_t b1) { return Bytes{b0, b1, 0, 0}; }

// Stores the text with its NUL and pads it to an even length: a 2-character text becomes 4 bytes,
// and a 3-character one stays at 4.
Bytes EncodeIdit(const std::string& text) {
  Bytes b(text.begin(), text.end());
  b.push_back(0);
  if (b.size() % 2) b.push_back(0);  // keeps RIFF chunks word-aligned
  return b;
}

}  // namespace recgen
