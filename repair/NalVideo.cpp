/*
 * Checks whether bytes at an offset form a plausible H.264 or H.265 access unit of length-prefixed
 * NAL units, and derives each picture's order count. Configure reads the avcC or hvcC payload for
 * the prefix length and the first parameter sets, and resets the decoding state. ReadAccessUnit
 * then walks units: ReadUnit checks each header, ParseSlice reads the slice header fields that are
 * needed, and CheckAndOrder tests frame numbering and computes the order count. The state in
 * m_state carries over from one picture to the next, so pictures must be read in decoding order. A
 * failed read restores both the state and the parameter sets.
 */
#include "repair/NalVideo.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "repair/BitReader.h"
#include "telemetry/ByteReader.h"

namespace {

// Bytes of a slice header read; the fields up to the picture order count
// fit well inside (emulation bytes included).
constexpr std::size_t kSliceHeadBytes = 96;
// Parameter sets are small; a larger one is not believed.
constexpr std::uint64_t kMaxParameterSet = 4096;
// ReadAccessUnit reads at most this many units, and the picture ends there.
constexpr int kMaxUnitsPerPicture = 256;

// Both bounds are inclusive.
bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// H.264 profiles whose sequence parameter set carries the chroma format,
// bit depths and scaling matrices.
bool HasChromaFields(int profile) {
  constexpr int kProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
  return std::find(std::begin(kProfiles), std::end(kProfiles), profile) != std::end(kProfiles);
}

// Consumes one scaling list's bits without keeping the values. A delta is read only while the next
// scale is nonzero, and adding 256 keeps the modulo result in 0..255.
void SkipScalingList(BitReader& b, int size) {
  int last = 8, next = 8;
  for (int j = 0; j < size && b.Ok(); ++j) {
    if (next != 0) next = (last + b.Se() + 256) % 256;
    last = next == 0 ? last : next;
  }
}

// The general part is 96 bits, up to and including the level. If any sub-layers exist, two
// reserved bits pad each slot from maxSubLayersMinus1 to 8. Then each sub-layer carries 88 profile
// bits and 8 level bits when its flags say so.
void SkipProfileTierLevel(BitReader& b, int maxSubLayersMinus1) {
  b.Skip(96);  // general profile space .. general level
  std::array<bool, 8> profile{}, level{};
  for (int i = 0; i < maxSubLayersMinus1; ++i) {
    profile[i] = b.Flag();
    level[i] = b.Flag();
  }
  if (maxSubLayersMinus1 > 0)
    for (int i = maxSubLayersMinus1; i < 8; ++i) b.Skip(2);
  for (int i = 0; i < maxSubLayersMinus1; ++i) {
    if (profile[i]) b.Skip(88);
    if (level[i]) b.Skip(8);
  }
}

// Picture order count from its least significant bits and the previous
// picture's (H.264 type 0 and H.265 alike).
std::int32_t OrderMsb(std::int32_t lsb, std::int32_t prevLsb, std::int32_t prevMsb,
                      std::int32_t maxLsb) {
  // With maxLsb 16 and previous lsb 14, an lsb of 1 (a drop of 13 ≥ 8) wraps forward, giving msb +
  // 16 and count 17. Going from 1 to 14 (a rise of 13 > 8) wraps back by 16.
  if (lsb < prevLsb && prevLsb - lsb >= maxLsb / 2) return prevMsb + maxLsb;
  if (lsb > prevLsb && lsb - prevLsb > maxLsb / 2) return prevMsb - maxLsb;
  return prevMsb;
}

}  // namespace

// Parameter sets that fail to parse are skipped; configuration fails only if the prefix length is
// 3 or no SPS and PPS were stored. Each set's NAL header (1 byte for H.264, 2 for H.265) is
// stripped before parsing. In avcC the SPS count sits in the low 5 bits and the PPS count takes a
// full byte; in hvcC the length-size byte is the 22nd.
bool NalVideo::Configure(NalCodec codec, std::span<const std::uint8_t> config) {
  m_codec = codec;
  m_sps.clear();
  m_pps.clear();
  m_state = State{};
  ByteReader r(config);
  if (codec == NalCodec::kH264) {
    r.Skip(4);  // version, profile, compatibility, level
    m_lengthSize = (r.U8() & 3) + 1;
    for (int set = 0; set < 2 && r.Ok(); ++set) {
      const int count = set == 0 ? (r.U8() & 0x1F) : r.U8();
      for (int i = 0; i < count && r.Ok(); ++i) {
        const std::vector<std::uint8_t> unit = r.ReadBytes(r.U16Be());
        if (unit.size() > 1) TakeParameterSet({unit.data() + 1, unit.size() - 1}, unit[0] & 0x1F);
      }
    }
  } else {
    r.Skip(21);
    m_lengthSize = (r.U8() & 3) + 1;
    const int arrays = r.U8();
    for (int a = 0; a < arrays && r.Ok(); ++a) {
      r.Skip(1);
      const int count = r.U16Be();
      for (int i = 0; i < count && r.Ok(); ++i) {
        const std::vector<std::uint8_t> unit = r.ReadBytes(r.U16Be());
        if (unit.size() > 2)
          TakeParameterSet({unit.data() + 2, unit.size() - 2}, (unit[0] >> 1) & 0x3F);
      }
    }
  }
  return m_lengthSize != 3 && !m_sps.empty() && !m_pps.empty();
}

// A maxUnitSize bounds each unit ReadUnit accepts. When slicesPerPicture is 0, ReadAccessUnit does
// not count slices to end a picture.
void NalVideo::SetLimits(std::uint64_t maxUnitSize, int slicesPerPicture) {
  m_maxUnit = maxUnitSize;
  m_slicesPerPicture = slicesPerPicture;
}

// Types other than SPS and PPS are ignored.
void NalVideo::TakeParameterSet(std::span<const std::uint8_t> payload, int type) {
  if (m_codec == NalCodec::kH264) {
    if (type == 7) ParseH264Sps(payload);
    if (type == 8) ParseH264Pps(payload);
  } else {
    if (type == 33) ParseH265Sps(payload);
    if (type == 34) ParseH265Pps(payload);
  }
}

// Keeps only the fields slice parsing and ordering need. A set that runs out of bits or has
// out-of-range values is not stored; a valid set with an id already seen replaces the earlier one.
bool NalVideo::ParseH264Sps(std::span<const std::uint8_t> payload) {
  BitReader b(payload);
  const int profile = static_cast<int>(b.Bits(8));
  b.Skip(16);  // constraint flags, level
  const std::uint32_t id = b.Ue();
  Sps sps;
  if (HasChromaFields(profile)) {
    const std::uint32_t chroma = b.Ue();
    if (chroma == 3) sps.separateColourPlane = b.Flag();
    b.Ue();
    b.Ue();
    b.Skip(1);
    if (b.Flag())
      for (int i = 0; i < (chroma == 3 ? 12 : 8) && b.Ok(); ++i)
        if (b.Flag()) SkipScalingList(b, i < 6 ? 16 : 64);
  }
  // This is the frame-number length minus 4, limited to 12, so frame_num takes 4 to 16 bits.
  const std::uint32_t frameNumBits = b.Ue();
  sps.orderType = static_cast<int>(b.Ue());
  if (sps.orderType == 0) {
    sps.log2MaxOrderLsb = static_cast<int>(b.Ue()) + 4;
  } else if (sps.orderType == 1) {
    b.Skip(1);
    b.Se();
    b.Se();
    // The cycle length is checked before the loop, which bounds the loop to 255 reads.
    const std::uint32_t cycle = b.Ue();
    if (cycle > 255) return false;
    for (std::uint32_t i = 0; i < cycle; ++i) b.Se();
  }
  b.Ue();  // reference frames
  sps.gapsAllowed = b.Flag();
  // These are the picture width and height in macroblocks, which are not needed.
  b.Ue();
  b.Ue();
  sps.frameMbsOnly = b.Flag();
  sps.log2MaxFrameNum = static_cast<int>(frameNumBits) + 4;
  if (!b.Ok() || id > 31 || frameNumBits > 12 || sps.orderType > 2 ||
      !InRange(sps.log2MaxOrderLsb, 4, 16))
    return false;
  m_sps[static_cast<int>(id)] = sps;
  return true;
}

// Only the PPS id and the id of the SPS it refers to are kept.
bool NalVideo::ParseH264Pps(std::span<const std::uint8_t> payload) {
  BitReader b(payload);
  const std::uint32_t id = b.Ue();
  Pps pps;
  pps.spsId = static_cast<int>(b.Ue());
  if (!b.Ok() || id > 255 || pps.spsId > 31) return false;
  m_pps[static_cast<int>(id)] = pps;
  return true;
}

// Reads up to the order count length, past chroma format, size, conformance window and bit depths;
// ids above 15 are rejected.
bool NalVideo::ParseH265Sps(std::span<const std::uint8_t> payload) {
  BitReader b(payload);
  b.Skip(4);  // video parameter set id
  const int maxSubLayersMinus1 = static_cast<int>(b.Bits(3));
  b.Skip(1);
  SkipProfileTierLevel(b, maxSubLayersMinus1);
  const std::uint32_t id = b.Ue();
  Sps sps;
  const std::uint32_t chroma = b.Ue();
  if (chroma == 3) sps.separateColourPlane = b.Flag();
  b.Ue();
  b.Ue();
  if (b.Flag())
    for (int i = 0; i < 4; ++i) b.Ue();  // conformance window
  b.Ue();
  b.Ue();
  sps.log2MaxOrderLsb = static_cast<int>(b.Ue()) + 4;
  if (!b.Ok() || id > 15 || chroma > 3 || !InRange(sps.log2MaxOrderLsb, 4, 16)) return false;
  m_sps[static_cast<int>(id)] = sps;
  return true;
}

// The three fields after the ids decide how many bits ParseSlice must skip before the slice type.
bool NalVideo::ParseH265Pps(std::span<const std::uint8_t> payload) {
  BitReader b(payload);
  const std::uint32_t id = b.Ue();
  Pps pps;
  pps.spsId = static_cast<int>(b.Ue());
  pps.dependentSlices = b.Flag();
  pps.outputFlag = b.Flag();
  pps.extraSliceBits = static_cast<int>(b.Bits(3));
  if (!b.Ok() || id > 63 || pps.spsId > 15) return false;
  m_pps[static_cast<int>(id)] = pps;
  return true;
}

// The unit is rejected if the span cannot hold prefix and header, the length is below the header
// size, above m_maxUnit or past `end`, or the forbidden bit is set. Otherwise it is checked
// against codec-specific type rules.
bool NalVideo::ReadUnit(ByteReader& r, std::uint64_t at, std::uint64_t end, Unit& unit) const {
  const int header = m_codec == NalCodec::kH264 ? 1 : 2;
  if (at >= end || end - at < static_cast<std::uint64_t>(m_lengthSize + header) || !r.Seek(at))
    return false;
  std::uint64_t length = 0;
  // The big-endian length takes m_lengthSize bytes: 00 00 01 2C with a 4-byte prefix gives 300.
  for (int i = 0; i < m_lengthSize; ++i) length = (length << 8) | r.U8();
  const std::uint8_t b0 = r.U8();
  const std::uint8_t b1 = header == 2 ? r.U8() : 0;
  if (!r.Ok() || length < static_cast<std::uint64_t>(header) || length > m_maxUnit ||
      length > end - at - m_lengthSize || (b0 & 0x80))
    return false;
  unit.length = length;
  if (m_codec == NalCodec::kH264) {
    unit.type = b0 & 0x1F;
    unit.refIdc = (b0 >> 5) & 3;
    if (unit.type == 0 || unit.type > 21 || unit.type == 13) return false;
    // Pictures decoding starts at and parameter sets are references;
    // delimiters, fillers and messages never are.
    if ((unit.type == 5 || unit.type == 7 || unit.type == 8) && unit.refIdc == 0) return false;
    if ((unit.type == 6 || (unit.type >= 9 && unit.type <= 12)) && unit.refIdc != 0) return false;
    return true;
  }
  unit.type = (b0 >> 1) & 0x3F;
  // The layer id spans the low bit of the first header byte and the top five bits of the second;
  // only layer 0 is accepted. A temporal id plus one of 0 gives −1 and is rejected.
  const int layer = ((b0 & 1) << 5) | (b1 >> 3);
  unit.temporalId = (b1 & 7) - 1;
  if (layer != 0 || unit.temporalId < 0) return false;
  const bool known = unit.type <= 9 || InRange(unit.type, 16, 21) || InRange(unit.type, 32, 40);
  if (!known) return false;
  // Random-access pictures, the VPS and the SPS must be on temporal layer 0.
  if ((InRange(unit.type, 16, 21) || InRange(unit.type, 32, 33)) && unit.temporalId != 0)
    return false;
  return true;
}

// True when the unit at `at` reads well and is a slice or a unit that may come before one.
bool NalVideo::MayStartPicture(ByteReader& r, std::uint64_t at, std::uint64_t end) const {
  Unit unit;
  return ReadUnit(r, at, end, unit) && (IsVcl(unit.type) || StartsPicture(unit.type));
}

bool NalVideo::IsVcl(int type) const {
  return m_codec == NalCodec::kH264 ? InRange(type, 1, 5) : type <= 31;
}

// These are the types that may come before a picture's first slice: for H.264, SEI, SPS, PPS,
// delimiter and 14–18; for H.265, VPS, SPS, PPS, delimiter and prefix SEI.
bool NalVideo::StartsPicture(int type) const {
  if (m_codec == NalCodec::kH264)
    return type == 6 || type == 7 || type == 8 || type == 9 || InRange(type, 14, 18);
  return InRange(type, 32, 35) || type == 39;
}

// Units that may follow a picture's slices: end of sequence or stream,
// filler, suffix messages. Each has a fixed length or ends in the stop bit.
bool NalVideo::MayTrail(ByteReader& r, std::uint64_t at, const Unit& unit) const {
  const bool h264 = m_codec == NalCodec::kH264;
  const bool endMark =
      h264 ? (unit.type == 10 || unit.type == 11) : (unit.type == 36 || unit.type == 37);
  // End-of-sequence and end-of-stream units are header only, so their length must be exactly the
  // header size.
  if (endMark) return unit.length == (h264 ? 1u : 2u);
  const bool stopBitEnded = h264 ? unit.type == 12 : (unit.type == 38 || unit.type == 40);
  // The unit's last byte must be exactly the stop bit, 0x80.
  if (!stopBitEnded || !r.Seek(at + m_lengthSize + unit.length - 1)) return false;
  return r.U8() == 0x80 && r.Ok();
}

// For H.264 it reads the first macroblock (0 means first slice), slice type, PPS, frame number,
// field flags and IDR id, then the order lsb under order type 0. For H.265 it reads the
// first-segment flag and PPS; a later segment returns early without type or lsb.
bool NalVideo::ParseSlice(std::span<const std::uint8_t> payload, const Unit& unit,
                          Slice& slice) const {
  BitReader b(payload);
  if (m_codec == NalCodec::kH264) {
    slice.firstInPicture = b.Ue() == 0;
    slice.sliceType = static_cast<int>(b.Ue());
    slice.ppsId = static_cast<int>(b.Ue());
    const auto pps = m_pps.find(slice.ppsId);
    if (!b.Ok() || slice.sliceType > 9 || pps == m_pps.end()) return false;
    const auto sps = m_sps.find(pps->second.spsId);
    if (sps == m_sps.end()) return false;
    if (sps->second.separateColourPlane) b.Skip(2);
    slice.frameNum = b.Bits(sps->second.log2MaxFrameNum);
    // If field pictures are allowed, a set field flag is followed by the bottom-field flag.
    if (!sps->second.frameMbsOnly && b.Flag()) b.Skip(1);
    if (unit.type == 5 && b.Ue() > 65535) return false;
    if (sps->second.orderType == 0) {
      slice.orderLsb = b.Bits(sps->second.log2MaxOrderLsb);
      slice.hasOrderLsb = true;
    }
    return b.Ok();
  }
  slice.firstInPicture = b.Flag();
  // IRAP types carry the no-output-of-prior-pictures flag here.
  if (InRange(unit.type, 16, 23)) b.Skip(1);
  slice.ppsId = static_cast<int>(b.Ue());
  const auto pps = m_pps.find(slice.ppsId);
  if (!b.Ok() || pps == m_pps.end()) return false;
  if (!slice.firstInPicture) return true;
  const auto sps = m_sps.find(pps->second.spsId);
  if (sps == m_sps.end()) return false;
  b.Skip(pps->second.extraSliceBits);
  slice.sliceType = static_cast<int>(b.Ue());
  if (pps->second.outputFlag) b.Skip(1);
  if (sps->second.separateColourPlane) b.Skip(2);
  // IDR pictures (types 19, 20) carry no lsb; their count stays 0.
  if (unit.type != 19 && unit.type != 20) {
    slice.orderLsb = b.Bits(sps->second.log2MaxOrderLsb);
    slice.hasOrderLsb = true;
  }
  // Only slice types 0 to 2 are accepted.
  return b.Ok() && slice.sliceType <= 2;
}

// Called only for a picture's first slice, after ParseSlice found its PPS and SPS, so at() finds
// both. A failure returns before any state changes.
bool NalVideo::CheckAndOrder(const Unit& unit, const Slice& slice, AccessUnit& au) {
  const Sps& sps = m_sps.at(m_pps.at(slice.ppsId).spsId);
  State& st = m_state;
  if (m_codec == NalCodec::kH264) {
    const bool idr = unit.type == 5;
    const int maxFrameNum = 1 << sps.log2MaxFrameNum;
    const int frameNum = static_cast<int>(slice.frameNum);
    // An IDR picture is all intra and numbered 0; the others count on from
    // the last reference picture.
    if (idr && (frameNum != 0 || (slice.sliceType % 5 != 2 && slice.sliceType % 5 != 4)))
      return false;
    // Unless gaps are allowed, frame_num must repeat the last reference's or follow it modulo the
    // maximum: with a maximum of 16 and a previous 15, only 15 or 0 pass.
    if (!idr && st.started && st.prevRefFrameNum >= 0 && !sps.gapsAllowed &&
        frameNum != st.prevRefFrameNum && frameNum != (st.prevRefFrameNum + 1) % maxFrameNum)
      return false;
    au.sync = idr;
    // The first picture read is treated as a reset, since no earlier count exists.
    au.orderReset = idr || !st.started;
    if (sps.orderType == 0) {
      if (au.orderReset) st.prevOrderMsb = st.prevOrderLsb = 0;
      const auto lsb = static_cast<std::int32_t>(slice.orderLsb);
      const std::int32_t msb =
          OrderMsb(lsb, st.prevOrderLsb, st.prevOrderMsb, 1 << sps.log2MaxOrderLsb);
      au.order = msb + lsb;
      au.orderKnown = true;
      // Only reference pictures carry the type-0 count on.
      if (unit.refIdc != 0) {
        st.prevOrderMsb = msb;
        st.prevOrderLsb = lsb;
      }
    } else if (sps.orderType == 2) {
      if (au.orderReset) st.frameNumOffset = 0;
      else if (st.prevFrameNum > frameNum) st.frameNumOffset += maxFrameNum;
      au.order =
          static_cast<std::int32_t>(2 * (st.frameNumOffset + frameNum) - (unit.refIdc ? 0 : 1));
      au.orderKnown = true;
    }
    st.prevFrameNum = frameNum;
    if (unit.refIdc != 0) st.prevRefFrameNum = idr ? 0 : frameNum;
    st.started = true;
    return true;
  }
  const bool irap = InRange(unit.type, 16, 21);
  const bool idr = unit.type == 19 || unit.type == 20;
  // IRAP pictures must be all intra.
  if (irap && slice.sliceType != 2) return false;
  const bool fresh = idr || InRange(unit.type, 16, 18) || !st.started;
  const auto lsb = static_cast<std::int32_t>(slice.hasOrderLsb ? slice.orderLsb : 0);
  std::int32_t msb = 0;
  // IDR, BLA and first pictures restart the count at their lsb; a later CRA continues it like any
  // picture.
  if (!(irap && fresh))
    msb = OrderMsb(lsb, st.prevOrderLsb, st.prevOrderMsb, 1 << sps.log2MaxOrderLsb);
  au.sync = irap;
  au.orderReset = irap && fresh;
  au.order = msb + lsb;
  au.orderKnown = true;
  // Leading pictures and sub-layer non-references do not carry the count on.
  const bool subLayerNonRef = unit.type <= 14 && unit.type % 2 == 0;
  if (unit.temporalId == 0 && !InRange(unit.type, 6, 9) && !subLayerNonRef) {
    st.prevOrderLsb = lsb;
    st.prevOrderMsb = msb;
  }
  st.started = true;
  return true;
}

// Reads leading non-slice units (parameter sets are applied), then the first slice, its further
// slices and any trailing units. It stops at the next picture's start, an unreadable unit, or the
// cap. au.size is the bytes consumed.
bool NalVideo::ReadAccessUnit(ByteReader& r, std::uint64_t at, std::uint64_t end, AccessUnit& au) {
  // Parameter sets met on the way are copied aside only then: most
  // pictures carry none.
  const State saved = m_state;
  std::optional<std::pair<std::map<int, Sps>, std::map<int, Pps>>> savedSets;
  auto undo = [&] {
    m_state = saved;
    if (savedSets) {
      m_sps = std::move(savedSets->first);
      m_pps = std::move(savedSets->second);
    }
    return false;
  };
  au = AccessUnit{};
  const std::size_t header = m_codec == NalCodec::kH264 ? 1 : 2;
  std::uint64_t pos = at;
  bool sawSlice = false;
  int slices = 0;
  for (int units = 0; units < kMaxUnitsPerPicture; ++units) {
    Unit unit;
    if (!ReadUnit(r, pos, end, unit)) break;
    // Once the known slice count is reached, the next slice belongs to a new picture.
    const bool complete = m_slicesPerPicture > 0 && slices >= m_slicesPerPicture;
    if (IsVcl(unit.type)) {
      // Only the head of the slice is read, at most kSliceHeadBytes.
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(unit.length - header, kSliceHeadBytes));
      if (complete || !r.Seek(pos + m_lengthSize + header)) break;
      const std::vector<std::uint8_t> head = r.ReadBytes(n);
      Slice slice;
      if (!r.Ok() || !ParseSlice(head, unit, slice)) break;
      if (slice.firstInPicture) {
        // A second first slice ends this picture. If the first one fails its checks, sawSlice
        // stays false and the read is undone.
        if (sawSlice || !CheckAndOrder(unit, slice, au)) break;
        sawSlice = true;
      } else if (!sawSlice) {
        break;
      }
      ++slices;
    } else if (sawSlice) {
      if (StartsPicture(unit.type) || !MayTrail(r, pos, unit)) break;
    } else {
      // Anything before the first slice that cannot start a picture fails the whole read.
      if (!StartsPicture(unit.type)) return undo();
      if (unit.length > kMaxParameterSet &&
          (unit.type == 7 || unit.type == 8 || unit.type == 33 || unit.type == 34))
        return undo();
      const bool parameterSet = m_codec == NalCodec::kH264 ? (unit.type == 7 || unit.type == 8)
                                                           : (unit.type == 33 || unit.type == 34);
      if (parameterSet) {
        r.Seek(pos + m_lengthSize + header);
        const std::vector<std::uint8_t> payload =
            r.ReadBytes(static_cast<std::size_t>(unit.length - header));
        if (!r.Ok()) return undo();
        // The sets are copied before the first change, so undo restores them as they were when the
        // call began.
        if (!savedSets) savedSets.emplace(m_sps, m_pps);
        TakeParameterSet(payload, unit.type);
      }
    }
    // The next unit starts past this unit's prefix and payload.
    pos += m_lengthSize + unit.length;
  }
  if (!sawSlice) return undo();
  // The size covers leading parameter sets and trailing units as well as the slices.
  au.size = pos - at;
  au.vclUnits = slices;
  return true;
}
