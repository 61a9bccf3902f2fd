/*
 * Walks an AVI file's RIFF structure in one flat loop over positions. Walk reads a code at each
 * position and lets the hdrl and strl lists be entered by stepping just past their list type. It
 * skips other lists, movi included, as a whole, and moves 4 bytes on past any code it does not
 * know. The header readers copy into fixed buffers and return where they stopped. They share
 * m_structureOk with Walk, which also sets m_truncated, and these two flags choose the failure
 * status after the loop.
 */
#include "telemetry/ZelAviParser.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr std::uint32_t kRiff = MakeFourCC("RIFF");
constexpr std::uint32_t kList = MakeFourCC("LIST");
constexpr std::uint32_t kMovi = MakeFourCC("movi");
constexpr std::uint32_t kHdrl = MakeFourCC("hdrl");
constexpr std::uint32_t kStrl = MakeFourCC("strl");
constexpr std::uint32_t kAvih = MakeFourCC("avih");
constexpr std::uint32_t kStrh = MakeFourCC("strh");
constexpr std::uint32_t kStrf = MakeFourCC("strf");
constexpr std::uint32_t kIndx = MakeFourCC("indx");
constexpr std::uint32_t kJunk = MakeFourCC("JUNK");
constexpr std::uint32_t kIdx1 = MakeFourCC("idx1");
constexpr std::uint32_t kGps0 = MakeFourCC("gps0");
constexpr std::uint32_t kGsen = MakeFourCC("gsen");
constexpr std::uint32_t kGpsa = MakeFourCC("gpsa");
constexpr std::uint32_t kGsea = MakeFourCC("gsea");
constexpr std::uint32_t kIdit = MakeFourCC("IDIT");
constexpr std::uint32_t kVids = MakeFourCC("vids");
constexpr std::uint32_t kAuds = MakeFourCC("auds");

// Header buffers and the bytes the fields read need.
constexpr std::uint32_t kMainHeaderBuffer = 56;
// A chunk whose bytes fall short of one of these Needed sizes clears m_structureOk and makes the
// parse fail as damaged.
constexpr std::uint32_t kMainHeaderNeeded = 20;  // frames at 16
constexpr std::uint32_t kStreamHeaderBuffer = 64;
constexpr std::uint32_t kStreamHeaderNeeded = 4;  // stream type
constexpr std::uint32_t kVideoFormatBuffer = 40;
constexpr std::uint32_t kVideoFormatNeeded = 12;  // height at 8

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// The stream type is read this way so that it can be compared with kVids and kAuds.
std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
         std::uint32_t(p[3]);
}

// These are the codes followed by a 4-byte size. Walk ends when that size would run past the
// file's end.
bool NeedsSize(std::uint32_t code) {
  switch (code) {
    case kAvih:
    case kStrh:
    case kIndx:
    case kJunk:
    case kIdx1:
    case kGps0:
    case kGsen:
    case kGpsa:
    case kGsea:
    case kIdit: return true;
    default: return false;
  }
}

// NextChunk uses this to tell whether a code starts at a position.
bool IsKnownCode(std::uint32_t code) { return code == kList || NeedsSize(code); }

}  // namespace

// The position moves past the code only when the seek succeeds.
std::uint32_t CZelAviParser::ReadFourCC(std::uint64_t& position) {
  if (!m_reader->Seek(position)) return 0;
  const std::uint32_t code = m_reader->FourCC();
  position += 4;
  return code;
}

std::uint32_t CZelAviParser::ReadChunkSize(std::uint64_t& position) {
  if (!m_reader->Seek(position)) return 0;
  const std::uint32_t size = m_reader->U32Le();
  position += 4;
  return size;
}

bool CZelAviParser::KnownCodeAt(std::uint64_t position) {
  // The first test keeps the subtraction from wrapping when the position lies beyond the file.
  if (position > m_fileSize || m_fileSize - position < 4) return false;
  return IsKnownCode(ReadFourCC(position));
}

// For example, a payload at 100 with size 7 ends at 107. The result is 107 when a known code
// starts there and not at 108; otherwise it is 108. An even size never has a pad byte.
std::uint64_t CZelAviParser::NextChunk(std::uint64_t payload, std::uint32_t size) {
  const std::uint64_t end = payload + size;
  if ((size & 1) == 0) return end;
  // A writer that leaves the pad byte out puts the next code right after
  // the payload; then only that position starts a code we know.
  if (!KnownCodeAt(end + 1) && KnownCodeAt(end)) return end;
  return end + 1;
}

std::uint64_t CZelAviParser::ReadMainHeader(std::uint64_t position) {
  const std::uint32_t n = ReadChunkSize(position);
  std::array<std::uint8_t, kMainHeaderBuffer> buf{};
  const auto k = static_cast<std::size_t>(
      std::min<std::uint64_t>({n, kMainHeaderBuffer, m_reader->Remaining()}));
  if (k < kMainHeaderNeeded) {
    m_structureOk = false;
    return position;
  }
  m_reader->Read(buf.data(), k);
  // 64-bit: microseconds per frame x frames passes 2^32 within hours.
  const std::uint64_t micros = std::uint64_t(Le32(buf.data())) * Le32(buf.data() + 16);
  const std::uint64_t ms = micros / 1000;
  m_durationMs = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
  m_length = static_cast<TimeSpan>(ms / 1000);
  // This returns position + k, not + n. The rest of a header longer than the buffer is then walked
  // as unknown codes, 4 bytes at a time.
  return position + k;
}

std::uint64_t CZelAviParser::ReadStreamHeader(std::uint64_t position) {
  const std::uint32_t n = ReadChunkSize(position);
  std::array<std::uint8_t, kStreamHeaderBuffer> buf{};
  const auto k = static_cast<std::size_t>(
      std::min<std::uint64_t>({n, kStreamHeaderBuffer, m_reader->Remaining()}));
  if (k < kStreamHeaderNeeded) {
    m_structureOk = false;
    return position;
  }
  m_reader->Read(buf.data(), k);
  position += k;
  const std::uint32_t type = Be32(buf.data());
  // Only video and audio streams with 8 bytes left, room for the strf code and its size, go on to
  // their format chunk.
  if ((type != kVids && type != kAuds) || m_fileSize - position < 8) return position;
  std::uint64_t next = position;
  // Only `next` has moved, so when the code is not strf the walk reads that code itself.
  if (ReadFourCC(next) != kStrf) return position;  // leave that code to the walk
  return type == kVids ? ReadVideoFormat(next) : SkipAudioFormat(next);
}

std::uint64_t CZelAviParser::ReadVideoFormat(std::uint64_t position) {
  const std::uint32_t n = ReadChunkSize(position);
  std::array<std::uint8_t, kVideoFormatBuffer> buf{};
  const auto k = static_cast<std::size_t>(
      std::min<std::uint64_t>({n, kVideoFormatBuffer, m_reader->Remaining()}));
  if (k < kVideoFormatNeeded) {
    m_structureOk = false;
    return position;
  }
  m_reader->Read(buf.data(), k);
  const auto width = static_cast<std::int32_t>(Le32(buf.data() + 4));
  // A negative height marks a top-down picture; its size is the magnitude.
  const std::int64_t height = static_cast<std::int32_t>(Le32(buf.data() + 8));
  m_width = static_cast<std::uint16_t>(width);
  m_height = static_cast<std::uint16_t>(height < 0 ? -height : height);
  return position + k;
}

std::uint64_t CZelAviParser::SkipAudioFormat(std::uint64_t position) {
  const std::uint32_t n = ReadChunkSize(position);
  return position + n;
}

ParseResult CZelAviParser::Walk() {
  m_truncated = false;
  m_structureOk = true;
  // 12 bytes is the RIFF code, its size and the form type.
  if (m_fileSize < 12)
    return ParseResult::Failure(ParseStatus::kNotThisFormat, "shorter than a RIFF header");
  std::uint64_t position = 0;
  const std::uint32_t signature = ReadFourCC(position);
  // A disk failure is reported as a read failure, not as another format.
  if (m_reader->IoError()) return ReadFailure("");
  if (signature != kRiff)
    return ParseResult::Failure(ParseStatus::kNotThisFormat, "no RIFF signature at the start");
  // Position 8 is past the RIFF code and size. The form type then counts as an unknown code and is
  // stepped over by 4 bytes.
  position = 8;  // the form type is walked over like an unknown code

  bool ok = true;
  while (ok && m_structureOk && position < m_fileSize) {
    if (m_fileSize - position < 4) break;
    const std::uint32_t code = ReadFourCC(position);
    // A code whose size field is cut off by the end of the file ends the walk.
    if ((code == kList && m_fileSize - position < 8) ||
        (NeedsSize(code) && m_fileSize - position < 4))
      break;
    switch (code) {
      // The list's size counts from its type code. The hdrl and strl lists keep the position just
      // after their type, so their children are walked by this same loop. Other lists jump to
      // their end, with no pad byte added.
      case kList: {
        const std::uint32_t n = ReadChunkSize(position);
        const std::uint64_t end = position + n;
        const std::uint32_t type = ReadFourCC(position);
        if (type == kMovi) {
          // The audio and video data are stepped over in one move.
          if (end > m_fileSize) m_truncated = true;
          position = end;
        } else if (type != kHdrl && type != kStrl) {
          position = end;
        }
        break;
      }
      case kAvih: position = ReadMainHeader(position); break;
      case kStrh: position = ReadStreamHeader(position); break;
      case kIndx:
      case kJunk:
      case kIdx1: {
        const std::uint32_t n = ReadChunkSize(position);
        position = NextChunk(position, n);
        break;
      }
      case kGpsa:
      case kGsea: {
        const std::uint32_t n = ReadChunkSize(position);
        auto& attr = code == kGpsa ? m_gpsAttr : m_gsensorAttr;
        attr = {};  // a payload shorter than 4 bytes leaves the rest 0
        const auto k = static_cast<std::size_t>(
            std::min<std::uint64_t>({n, attr.size(), m_reader->Remaining()}));
        m_reader->Read(attr.data(), k);
        position = NextChunk(position, n);
        break;
      }
      case kGps0: {
        const std::uint32_t n = ReadChunkSize(position);
        m_gpsOffset = position;
        m_gpsSize = n;
        // A false result from the start-time scan fails the whole parse.
        ok = ScanGpsPayloadForStartTime(position, n);
        position = NextChunk(position, n);
        break;
      }
      case kGsen: {
        const std::uint32_t n = ReadChunkSize(position);
        m_gsensorOffset = position;
        m_gsensorSize = n;
        position = NextChunk(position, n);
        break;
      }
      case kIdit: {
        const std::uint32_t n = ReadChunkSize(position);
        const std::uint64_t available = m_fileSize - position;
        // The date text is limited to the bytes the file still holds.
        ok = TakeDateText(position, std::min<std::uint64_t>(n, available));
        position = NextChunk(position, n);
        break;
      }
      // ReadFourCC has already moved the position 4 bytes, so the next pass reads the following 4
      // bytes.
      default:
        // Not a code we know: try again 4 bytes further on.
        break;
    }
  }
  // Every read above is bounded first, so a failed read is a fault of the
  // file (or the disk) and the parse does not pass.
  if (m_reader->Failed()) ok = false;
  // Read and date failures are reported before truncation, and truncation before short headers.
  if (!ok) return ReadFailure("a chunk is cut off or holds a date that cannot be converted");
  if (m_truncated)
    return ParseResult::Failure(ParseStatus::kDamaged,
                                "the movi list runs past the end of the file");
  if (!m_structureOk)
    return ParseResult::Failure(ParseStatus::kDamaged, "a header is too short for its fields");
  // FinishWalk runs only when the walk met no failure.
  return FinishWalk();
}
