/*
 * Finds the logs a camera writes beside a recording and reads them. Candidate names come from the
 * recording's path with its extension replaced; for BlackVue, the camera letter is first cut from
 * the stem. Only existing regular files other than the recording are returned, in the order their
 * extensions are listed. Both reads go through ReadPrefix: a whole read refuses a file above 64
 * MiB, and a head read stops at its count.
 */
#include "telemetry/SidecarFile.h"

#include <string>
#include <system_error>

#include "telemetry/ByteReader.h"

namespace {

constexpr std::uint64_t kMaxSidecar = 64ull << 20;

// With wholeOnly, a file larger than `limit` is refused. Otherwise at most `limit` bytes are taken
// from the start. `text` is sized to min(size, limit) first and then filled by a single Read.
bool ReadPrefix(const std::filesystem::path& path, std::uint64_t limit, bool wholeOnly,
                std::string& text) {
  FileHandle file;
  if (!file.Open(path)) return false;
  ByteReader r(file);
  if (!r.Ok()) return false;
  if (wholeOnly && r.Size() > limit) return false;
  const std::uint64_t n = r.Size() < limit ? r.Size() : limit;
  text.assign(static_cast<std::size_t>(n), '\0');
  return r.Read(text.data(), text.size());
}

}  // namespace

std::filesystem::path FindSidecar(const std::filesystem::path& recording,
                                  std::initializer_list<const char*> extensions) {
  for (const char* ext : extensions) {
    std::filesystem::path candidate = recording;
    candidate.replace_extension(ext);
    // The error_code overload keeps a failing status query from throwing; such a candidate simply
    // counts as absent.
    std::error_code ec;
    // A candidate equal to the recording, because the recording already has that extension, is
    // never offered as its own sidecar.
    if (candidate != recording && std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

std::string BlackVueSidecarStem(const std::filesystem::path& recording) {
  // yyyymmdd_hhmmss_ then the recording mode (N normal, E event, P parking,
  // M manual, ...) and the camera (F front, R rear, I interior, ...).
  const std::string stem = recording.stem().string();
  // Positions 0-7 and 9-14 must be digits, and 16-17 upper-case letters. For example,
  // "20170708_221449_NF" keeps its first 17 characters, dropping the camera letter F.
  if (stem.size() != 18 || stem[8] != '_' || stem[15] != '_') return {};
  for (std::size_t i = 0; i < 15; ++i)
    if (i != 8 && (stem[i] < '0' || stem[i] > '9')) return {};
  for (std::size_t i = 16; i < 18; ++i)
    if (stem[i] < 'A' || stem[i] > 'Z') return {};
  return stem.substr(0, 17);
}

std::vector<std::filesystem::path> SidecarCandidates(const std::filesystem::path& recording,
                                                     SidecarKind kind) {
  std::filesystem::path base = recording;
  std::vector<const char*> extensions;
  switch (kind) {
    case SidecarKind::kNmea: extensions = {".NMEA", ".nmea", ".gps"}; break;
    case SidecarKind::kGpx: extensions = {".gpx", ".GPX"}; break;
    case SidecarKind::kBlackVueGps:
    case SidecarKind::kBlackVue3gf: {
      const std::string stem = BlackVueSidecarStem(recording);
      // A name not of the BlackVue form has no BlackVue sidecar, so the result is empty.
      if (stem.empty()) return {};
      // replace_extension swaps the placeholder .x for .gps or .3gf, giving for example
      // "20170708_221449_N.gps" in the recording's folder.
      base = recording.parent_path() / (stem + ".x");
      extensions = {kind == SidecarKind::kBlackVueGps ? ".gps" : ".3gf"};
      break;
    }
    case SidecarKind::kSubtitle: extensions = {".SRT", ".srt"}; break;
    case SidecarKind::kTextLog:
      extensions = {".gpx", ".GPX", ".txt", ".TXT", ".log", ".LOG", ".csv", ".CSV"};
      break;
    case SidecarKind::kFit: extensions = {".fit", ".FIT"}; break;
  }
  std::vector<std::filesystem::path> found;
  for (const char* ext : extensions) {
    std::filesystem::path candidate = base;
    candidate.replace_extension(ext);
    std::error_code ec;
    // The same test as FindSidecar, but every match is kept rather than only the first.
    if (candidate != recording && std::filesystem::is_regular_file(candidate, ec))
      found.push_back(candidate);
  }
  return found;
}

std::filesystem::path FindSidecarOf(const std::filesystem::path& recording, SidecarKind kind) {
  std::vector<std::filesystem::path> found = SidecarCandidates(recording, kind);
  return found.empty() ? std::filesystem::path{} : found.front();
}

bool ReadSidecar(const std::filesystem::path& path, std::string& text) {
  return ReadPrefix(path, kMaxSidecar, true, text);
}

bool ReadSidecarHead(const std::filesystem::path& path, std::size_t count, std::string& text) {
  return ReadPrefix(path, count, false, text);
}
