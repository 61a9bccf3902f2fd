/*
 * Runs one recording parse for every format. ParseReader clears the results, points m_reader at
 * the bytes and lets the format's Walk fill the protected fields. When a walk fails on the file's
 * own bytes, it then asks the format's probe whether the file is a recording cut off by a power
 * loss. The path, handle and memory entry points all end in ParseReader, and Parse wraps it for
 * the older target-based interface. The helpers here serve the walks: they derive the start time
 * from GPS records or a date text, and build the ok, failure and cut-off results from the fields.
 */
#include "telemetry/ZelVideoParser.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "telemetry/TelemetryUtil.h"

// Clears every result field so a reused parser carries nothing over from the previous file;
// m_reader, m_info and m_status are left alone.
void CZelVideoParser::ResetResults() {
  m_startTime = 0;
  m_containerStartTime = 0;
  m_length = 0;
  m_gpsOffset = 0;
  m_gpsSize = 0;
  m_gsensorOffset = 0;
  m_gsensorSize = 0;
  m_width = 0;
  m_height = 0;
  m_fileSize = 0;
  m_durationMs = 0;
  m_gpsAttr = {};
  m_gsensorAttr = {};
  m_startTimeKnown = false;
  m_dateText.fill(0);
}

ParseResult CZelVideoParser::ParseReader(ByteReader& reader) {
  ResetResults();
  // A reader that has already failed is reported without a walk; an I/O error keeps the reader's
  // own text.
  if (reader.Failed()) {
    return ParseResult::Failure(reader.IoError() ? ParseStatus::kIoError : ParseStatus::kDamaged,
                                reader.IoError() ? reader.IoErrorText() : "unreadable");
  }
  m_reader = &reader;
  m_fileSize = reader.Size();
  ParseResult result = Walk();
  // Cleared once the walk ends, so m_reader never outlives the caller's reader; CheckUnindexedTail
  // returns early without it.
  m_reader = nullptr;
  // Only damaged or not-this-format walks are probed, because an I/O error says nothing about the
  // bytes; the probe gets a restarted reader so it reads from the start wherever the walk stopped.
  const bool ownBytes =
      result.status == ParseStatus::kDamaged || result.status == ParseStatus::kNotThisFormat;
  if (ownBytes) {
    ByteReader again = reader.Restarted();
    CutOffFacts facts;
    if (ProbeCutOff(again, facts)) result = CutOffResult(facts.kind);
  }
  // Other failures drop the partial facts, while a cut-off result keeps the header facts
  // CutOffResult put in.
  if (!result.Ok() && result.status != ParseStatus::kCutOff) result.info = MediaInfo{};
  return result;
}

ParseResult CZelVideoParser::ParseMemory(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  return ParseReader(reader);
}

ParseResult CZelVideoParser::ParseFile(const std::filesystem::path& path) {
  FileHandle file;
  if (!file.Open(path)) return ParseResult::Failure(ParseStatus::kIoError, std::strerror(errno));
  return ParseFile(file);
}

ParseResult CZelVideoParser::ParseFile(const FileHandle& file) {
  ByteReader reader(file);
  ParseResult result = ParseReader(reader);
  // The attribute is written only on success and only by parsers that fill it; CZelMP4Parser does
  // not, so its target stays as it was.
  if (result.Ok() && m_status && FillsFileStatus())
    m_status->attribute = file.IsReadOnly() ? FileStatus::kReadOnly : 0;
  return result;
}

int CZelVideoParser::Parse(const std::filesystem::path& path) {
  ParseResult result = ParseFile(path);
  if (!result.Ok()) return -1;
  // A failed parse returned above, so the info target is only written on success.
  if (m_info) *m_info = std::move(result.info);
  return 0;
}

bool CZelVideoParser::StartTimeFromFix(const GpsFix& fix, std::uint64_t index, unsigned rate,
                                       bool& convertFailed) {
  convertFailed = false;
  // The year field counts from 2000, and 0 means the record has no time.
  if (fix.year == 0) return false;
  const int year = 2000 + fix.year;
  if (!IsValidDateTime(year, fix.month, fix.day, fix.hour, fix.minute, fix.second)) return false;
  // Example: the record at index 25 with 10 fixes per second moves the start back 25 / 10 = 2
  // seconds, since integer division drops the fraction; a rate of 0 is taken as 1.
  CalendarTime t = 0;
  if (!LocalDateTimeToCalendar(year, fix.month, fix.day, fix.hour, fix.minute, fix.second, t)) {
    // Tells the caller that a valid date failed to convert (the parse fails), not that the record
    // merely lacked a time.
    convertFailed = true;
    return false;
  }
  // The series started index / rate seconds before this record.
  m_startTime = t - static_cast<CalendarTime>(index / (rate ? rate : 1));
  return true;
}

bool CZelVideoParser::ScanGpsPayloadForStartTime(std::uint64_t offset, std::uint64_t size) {
  // Once a start time is known, later payloads do not replace it.
  if (m_startTimeKnown) return true;
  // A trailing partial record is not counted.
  const std::uint64_t count = size / GpsFix::kFileSize;
  for (std::uint64_t i = 0; i < count && !m_startTimeKnown; ++i) {
    const std::uint64_t at = offset + i * GpsFix::kFileSize;
    // Records cut off by the end of the file are not there to read.
    if (at > m_fileSize || m_fileSize - at < GpsFix::kFileSize) break;
    // A failed seek or read also ends the scan with false.
    if (!m_reader->Seek(at)) return false;
    const GpsFix fix = GpsFix::Read(*m_reader);
    if (!m_reader->Ok()) return false;
    if (fix.year == 0) continue;
    if (!IsValidDateTime(2000 + fix.year, fix.month, fix.day, fix.hour, fix.minute, fix.second))
      continue;
    // A rate outside 1..10 is not believed; the attribute is set to 1.
    unsigned rate = m_gpsAttr[0];
    if (rate == 0 || rate > 10) {
      m_gpsAttr[0] = 1;
      rate = 1;
    }
    bool convertFailed = false;
    // The year and date were checked above, so this fails only on conversion, and the scan then
    // returns false.
    if (!StartTimeFromFix(fix, i, rate, convertFailed)) return !convertFailed;
    m_startTimeKnown = true;
  }
  return true;
}

bool CZelVideoParser::TakeDateText(std::uint64_t offset, std::uint64_t size) {
  // Set before reading; it is cleared again below when the text holds no valid date.
  m_startTimeKnown = true;
  // Only the first 64 bytes are kept; the rest of the buffer stays as it
  // was and the last byte is always the terminator.
  std::uint64_t n = size < kDateTextSize ? size : kDateTextSize;
  if (n > 0) {
    if (!m_reader->Seek(offset)) return false;
    // Clamped to what is left of the reader, so a size running past the file reads only the bytes
    // that exist.
    if (n > m_reader->Remaining()) n = m_reader->Remaining();
    if (!m_reader->Read(m_dateText.data(), static_cast<std::size_t>(n))) return false;
  }
  m_dateText[kDateTextSize] = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Fields sscanf cannot parse stay 0 and go to the date check as they are.
  std::sscanf(m_dateText.data(), "%04d-%02d-%02d %02d:%02d:%02d", &year, &month, &day, &hour,
              &minute, &second);
  if (!IsValidDateTime(year, month, day, hour, minute, second)) {
    m_startTimeKnown = false;
    return true;
  }
  CalendarTime t = 0;
  if (!LocalDateTimeToCalendar(year, month, day, hour, minute, second, t)) return false;
  m_startTime = t;
  return true;
}

MediaInfo CZelVideoParser::Results() const {
  MediaInfo info;
  info.gpsOffset = m_gpsOffset;
  info.gpsSize = m_gpsSize;
  info.gsensorOffset = m_gsensorOffset;
  info.gsensorSize = m_gsensorSize;
  info.width = m_width;
  info.height = m_height;
  // Without a found start time the result reports 0, whatever m_startTime holds.
  info.startTime = m_startTimeKnown ? m_startTime : 0;
  info.containerStartTime = m_containerStartTime;
  info.length = m_length;
  info.durationMs = m_durationMs;
  info.fileSize = m_fileSize;
  info.gpsAttr = m_gpsAttr;
  info.gsensorAttr = m_gsensorAttr;
  return info;
}

ParseResult CZelVideoParser::ReadFailure(const char* what) const {
  if (m_reader && m_reader->IoError())
    return ParseResult::Failure(ParseStatus::kIoError, m_reader->IoErrorText());
  return ParseResult::Failure(ParseStatus::kDamaged, what);
}

ParseResult CZelVideoParser::CutOffResult(CutOffKind kind) const {
  ParseResult result = ParseResult::Failure(ParseStatus::kCutOff, CutOffReason(kind));
  result.info = Results();
  // Zeroed because nothing lists the media data of a cut-off file.
  result.info.durationMs = 0;
  result.info.length = 0;
  result.info.fileSize = m_fileSize;
  return result;
}

void CZelVideoParser::CheckUnindexedTail(ParseResult& result) const {
  // Only an ok result is probed; the status and text change, but the info is kept.
  if (!result.Ok() || !m_reader) return;
  ByteReader again = m_reader->Restarted();
  CutOffFacts facts;
  if (!ProbeUnindexedTail(again, facts)) return;
  result.status = ParseStatus::kCutOff;
  result.error = CutOffReason(facts.kind);
}

ParseResult CZelVideoParser::FinishWalk() {
  // All three must be non-zero; any one missing makes the file damaged.
  if (!m_width || !m_height || !m_durationMs)
    return ParseResult::Failure(ParseStatus::kDamaged, "no picture size or duration found");
  ParseResult result;
  result.status = ParseStatus::kOk;
  result.info = Results();
  return result;
}
