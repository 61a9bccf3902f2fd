#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

class ByteReader;

// H.264 and H.265 video as MP4/MOV store it: each sample is one access
// unit (one picture), a run of NAL units each led by its length. Reading
// one tells where the picture ends, whether decoding can start there and
// in which order it is shown (its picture order count). Only the fields
// on the way to the picture order count are decoded: parameter sets from
// the sample description (avcC, hvcC) or in-band, and the first slice
// header of each picture.

enum class NalCodec : std::uint8_t { kH264, kH265 };

struct AccessUnit {
  std::uint64_t size = 0;   // bytes, length fields included
  bool sync = false;        // IDR (H.264), IRAP (H.265)
  bool orderReset = false;  // the picture order count starts afresh here
  bool orderKnown = false;  // `order` holds the picture order count
  std::int32_t order = 0;
  int vclUnits = 0;  // slices of the picture
};

class NalVideo {
 public:
  // From the payload of the sample description's avcC or hvcC box; false
  // when it is none (or holds no usable parameter set).
  bool Configure(NalCodec codec, std::span<const std::uint8_t> config);
  // The longest NAL unit believed, and the slices every picture has (0:
  // any number). A picture with a fixed slice count ends after its last
  // slice, so media of another track after it is never taken for more.
  void SetLimits(std::uint64_t maxUnitSize, int slicesPerPicture);

  // Reads the access unit at `at`, before `end`. False, with nothing
  // changed, when no picture starts there.
  bool ReadAccessUnit(ByteReader& r, std::uint64_t at, std::uint64_t end, AccessUnit& au);

  // A cheap first look: a unit that can lead a picture starts at `at`.
  bool MayStartPicture(ByteReader& r, std::uint64_t at, std::uint64_t end) const;

  // The decoding state that a read moves on, for undoing a tentative read.
  struct State {
    bool started = false;
    std::int32_t prevRefFrameNum = -1;
    std::int32_t prevOrderMsb = 0;
    std::int32_t prevOrderLsb = 0;
    std::int32_t prevFrameNum = 0;
    std::int64_t frameNumOffset = 0;
  };
  State Save() const { return m_state; }
  void Restore(const State& s) { m_state = s; }

 private:
  struct Sps {
    int log2MaxFrameNum = 4;
    int orderType = 0;
    int log2MaxOrderLsb = 4;
    bool frameMbsOnly = true;
    bool separateColourPlane = false;
    bool gapsAllowed = false;
  };
  struct Pps {
    int spsId = 0;
    bool dependentSlices = false;  // H.265
    bool outputFlag = false;       // H.265
    int extraSliceBits = 0;        // H.265
  };
  struct Unit {
    std::uint64_t length = 0;  // payload bytes after the length field
    int type = 0;
    int refIdc = 0;      // H.264 nal_ref_idc
    int temporalId = 0;  // H.265
  };
  struct Slice {
    bool firstInPicture = false;
    int ppsId = 0;
    int sliceType = 0;
    std::uint32_t frameNum = 0;
    std::uint32_t orderLsb = 0;
    bool hasOrderLsb = false;
  };

  bool ReadUnit(ByteReader& r, std::uint64_t at, std::uint64_t end, Unit& unit) const;
  bool IsVcl(int type) const;
  bool StartsPicture(int type) const;  // non-VCL units that only lead a picture
  bool MayTrail(ByteReader& r, std::uint64_t at, const Unit& unit) const;
  bool ParseSlice(std::span<const std::uint8_t> payload, const Unit& unit, Slice& slice) const;
  bool CheckAndOrder(const Unit& unit, const Slice& slice, AccessUnit& au);
  void TakeParameterSet(std::span<const std::uint8_t> payload, int type);
  bool ParseH264Sps(std::span<const std::uint8_t> payload);
  bool ParseH264Pps(std::span<const std::uint8_t> payload);
  bool ParseH265Sps(std::span<const std::uint8_t> payload);
  bool ParseH265Pps(std::span<const std::uint8_t> payload);

  NalCodec m_codec = NalCodec::kH264;
  int m_lengthSize = 4;
  std::uint64_t m_maxUnit = 8u << 20;
  int m_slicesPerPicture = 0;
  std::map<int, Sps> m_sps;
  std::map<int, Pps> m_pps;
  State m_state;
};
