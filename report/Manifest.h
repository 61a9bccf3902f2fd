#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// manifest.json of a report folder: every original recording and every file
// of the folder but itself, each with its size and SHA-256, and when the
// report was made. `vantrel-cli verify` hashes them again.

struct ManifestEntry {
  std::string path;  // originals: absolute; the folder's files: relative to it
  std::uint64_t size = 0;
  std::string sha256;  // lower-case hex
};

struct Manifest {
  std::string program;  // "VANTREL 3.0"
  std::string created;  // ISO 8601 UTC, "2026-12-13T09:20:00Z"
  std::vector<ManifestEntry> originals;
  std::vector<ManifestEntry> files;
};

inline constexpr char kManifestName[] = "manifest.json";

// SHA-256 of a file as lower-case hex, and its size; false when it cannot
// be read. `cancelled`, when given, is asked every few megabytes.
bool HashFile(const std::string& path, std::string& sha256, std::uint64_t& size,
              const std::function<bool()>& cancelled = {});

// Lists and hashes every regular file below `dir` except the manifest, in
// path order. False when one cannot be read (or when cancelled).
bool HashFolder(const std::string& dir, std::vector<ManifestEntry>& files,
                const std::function<bool()>& cancelled = {});

// Writes DIR/manifest.json, whole or not at all. False with a reason.
bool WriteManifest(const std::string& dir, const Manifest& manifest, std::string& error);
// Reads DIR/manifest.json. False with a reason when it is missing or not a manifest.
bool ReadManifest(const std::string& dir, Manifest& manifest, std::string& error);

enum class FileState { kUnchanged, kChanged, kMissing };

struct CheckedFile {
  std::string path;  // as listed
  bool original = false;
  FileState state = FileState::kUnchanged;
};

// Hashes again what the manifest lists; the folder's files are found below
// `dir`, the originals where they were.
std::vector<CheckedFile> CheckManifest(const std::string& dir, const Manifest& manifest);

// The check passes when nothing listed changed and no file of the report
// folder is missing; an original no longer reachable (the card taken out)
// is reported but does not fail it.
bool CheckPassed(const std::vector<CheckedFile>& checked);
