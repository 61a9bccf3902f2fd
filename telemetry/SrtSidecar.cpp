/*
 * Reads a drone's per-frame subtitle file, found beside the recording, into a track. DecodeSrt
 * walks the cues by their "-->" arrows and reads each start time from the beginning of the arrow's
 * line. It passes the cue text to DecodeSubtitleText and places the first fix at that start.
 * Probes and start-time queries decode only the first 8192 bytes. A full read decodes the whole
 * file and notes cues whose position form is unknown.
 */
#include "telemetry/SrtSidecar.h"

#include <string>

#include "telemetry/SidecarFile.h"
#include "telemetry/SourceTrack.h"
#include "telemetry/TelemetryUtil.h"
#include "telemetry/TextSampleDecoder.h"

namespace {

constexpr std::size_t kProbeBytes = 8192;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int Digits(std::string_view s, std::size_t at, std::size_t n) {
  if (at + n > s.size()) return -1;
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (!IsDigit(s[i])) return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// "hh:mm:ss,mmm" (or '.') at `at` -> ms; -1 when it is not one.
std::int64_t CueTime(std::string_view s, std::size_t at) {
  const int h = Digits(s, at, 2), m = Digits(s, at + 3, 2), sec = Digits(s, at + 6, 2);
  // Indexing at + 2, + 5 and + 8 is in range once all four Digits calls succeed, since the last
  // needed at + 12 <= size. For example, "00:01:02,345" gives 62345 ms.
  const int ms = Digits(s, at + 9, 3);
  if (h < 0 || m < 0 || sec < 0 || ms < 0 || s[at + 2] != ':' || s[at + 5] != ':' ||
      (s[at + 8] != ',' && s[at + 8] != '.'))
    return -1;
  return ((h * 60LL + m) * 60 + sec) * 1000 + ms;
}

bool ReadSubtitles(const std::filesystem::path& path, std::size_t limit, std::string& text) {
  const std::filesystem::path srt = FindSidecarOf(path, SidecarKind::kSubtitle);
  if (srt.empty()) return false;
  if (limit) return ReadSidecarHead(srt, limit, text);
  return ReadSidecar(srt, text);
}

}  // namespace

std::size_t DecodeSrt(std::string_view text, Track& out) {
  std::size_t unknown = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t arrow = text.find("-->", at);
    // A start time needs 13 characters ahead of the arrow ("hh:mm:ss,mmm "), so an arrow earlier
    // than that ends the scan.
    if (arrow == std::string_view::npos || arrow < 13) break;
    std::size_t lineStart = text.rfind('\n', arrow);
    lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    const std::int64_t start = CueTime(text, lineStart);
    std::size_t body = text.find('\n', arrow);
    if (body == std::string_view::npos) break;
    ++body;
    // The cue ends at the first blank line in either line-ending form, or at the text's end. `at`
    // moves there before any skip, so each cue is visited once and a cue without a valid start
    // line is passed over.
    std::size_t end = text.find("\n\n", body);
    const std::size_t crlf = text.find("\r\n\r\n", body);
    if (crlf != std::string_view::npos && (end == std::string_view::npos || crlf < end)) end = crlf;
    if (end == std::string_view::npos) end = text.size();
    at = end;
    TextSampleData cue;
    const std::string_view cueText = text.substr(body, end - body);
    if (start < 0) continue;
    if (!DecodeSubtitleText(cueText, cue)) {
      // Only cues that fail decoding but that SpeaksOfPosition recognises are counted. This count
      // is the return value.
      if (SpeaksOfPosition(cueText)) ++unknown;
      continue;
    }
    if (cue.fixes.empty()) continue;
    // Only a cue's first fix is used, placed at the cue's start. A fix earlier than the one before
    // it is dropped, and the variant comes from the first fix kept.
    TrackFix f = cue.fixes.front();
    f.offsetMs = static_cast<double>(start);
    if (!out.fixes.empty() && f.offsetMs < out.fixes.back().offsetMs) continue;
    if (out.variant.empty()) out.variant = cue.variant;
    out.fixes.push_back(f);
  }
  // The layout is set even when no cue gives a fix; the start comes from the fixes' own times.
  out.layout = "srt";
  out.start = StartOfFixes(out.fixes);
  FillHeadings(out.fixes);
  return unknown;
}

bool ProbeSrt(ByteReader&, const std::filesystem::path& path, const MediaInfo&) {
  std::string head;
  if (!ReadSubtitles(path, kProbeBytes, head)) return false;
  Track t;
  // Subtitles that speak of a position in a form not known are claimed
  // too, so that the read can say so rather than pass them over in silence.
  return DecodeSrt(head, t) > 0 || !t.fixes.empty();
}

bool ReadSrt(ByteReader&, const std::filesystem::path& path, const MediaInfo&, Track& out) {
  std::string text;
  if (!ReadSubtitles(path, 0, text)) return false;
  // The note names the subtitle file and is added only when unknown cues were seen and no cue gave
  // a fix.
  if (DecodeSrt(text, out) > 0 && out.fixes.empty())
    out.notes.push_back({TrackNote::Kind::kUnknownSubtitleForm,
                         FindSidecarOf(path, SidecarKind::kSubtitle).string()});
  return !out.fixes.empty();
}

bool SrtStartTime(ByteReader&, const std::filesystem::path& path, const MediaInfo&,
                  TrackClock& out) {
  std::string head;
  if (!ReadSubtitles(path, kProbeBytes, head)) return false;
  Track t;
  DecodeSrt(head, t);
  // `out` is written even when the start is unknown, and it reflects only the fixes found in the
  // first 8192 bytes.
  out = t.start;
  return out.Known();
}
