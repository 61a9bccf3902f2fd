// A car's USB drive: the catalogue's cold listing of a TeslaCam tree of
// 1,000 one-minute clips of six cameras (6,000 files), read calls per file;
// and reading one minute's telemetry from the SEI of a front clip at the
// car's bit rate, the bytes it requests against the file's size and its
// cold time beside a cold sequential read of the whole file. Read calls and
// bytes come from /proc/self/io, times from a steady clock; page caches
// are dropped before each cold run.
//
//   bench_car_clips [--clips N] [--frame-bytes B]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalog/MediaCatalog.h"
#include "telemetry/ByteReader.h"
#include "telemetry/ParserChoice.h"
#include "telemetry/ReadTelemetry.h"
#include "tools/recgen/TeslaCamWriter.h"

namespace fs = std::filesystem;

namespace {

struct Io {
  unsigned long long calls = 0, bytes = 0;
};

Io ReadIo() {
  std::ifstream io("/proc/self/io");
  std::string key;
  unsigned long long value = 0;
  Io out;
  while (io >> key >> value) {
    if (key == "syscr:") out.calls = value;
    if (key == "rchar:") out.bytes = value;
  }
  return out;
}

void DropCache(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  // Pages still to be written cannot be dropped: written first.
  ::fsync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

std::string NameAt(const recgen::DateTime& t, const std::string& camera) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d_%02d-%02d-%02d-%s.mp4", t.year, t.month, t.day,
                t.hour, t.minute, t.second, camera.c_str());
  return buf;
}

// One clip per camera, written once; the tree's other clips are copies of
// them under the names of the clips that follow on, so that they chain into
// one drive.
int ListTree(const fs::path& dir, int clips) {
  recgen::TeslaCamRecipe recipe;
  recipe.minutes = 1;
  recipe.clipSeconds = 2;
  recipe.savedMinutes = 0;
  recipe.missingCamera.clear();
  recgen::TeslaCamWritten written;
  std::string error;
  if (!recgen::WriteTeslaCam(recipe, dir, &written, &error)) {
    std::fprintf(stderr, "bench_car_clips: %s\n", error.c_str());
    return 1;
  }
  const fs::path recent = dir / "TeslaCam" / "RecentClips";
  std::vector<fs::path> files;
  for (int k = 0; k < clips; ++k) {
    for (const std::string& camera : recipe.cameras) {
      const fs::path name = recent / NameAt(recipe.start.Plus(k * recipe.clipSeconds), camera);
      if (k > 0) fs::copy_file(recent / NameAt(recipe.start, camera), name);
      files.push_back(name);
    }
  }
  for (const fs::path& f : files) DropCache(f);
  const Io before = ReadIo();
  const auto t0 = std::chrono::steady_clock::now();
  MediaCatalog catalog;
  catalog.Load((dir / "TeslaCam").string(), "");
  const auto t1 = std::chrono::steady_clock::now();
  const Io after = ReadIo();
  const double perFile =
      static_cast<double>(after.calls - before.calls) / static_cast<double>(files.size());
  std::printf(
      "| TeslaCam tree, %d clips x 6 cameras | %zu files | %zu drives | %.2f reads per file "
      "| %.1f s cold |\n",
      clips, files.size(), catalog.Groups().size(), perFile, Seconds(t1 - t0));
  std::printf("tree_reads_per_file=%.2f\n", perFile);
  return 0;
}

int OneMinute(const fs::path& dir, int frameBytes) {
  recgen::TeslaCamRecipe recipe;
  recipe.minutes = 1;
  recipe.clipSeconds = 60;
  recipe.cameras = {"front"};
  recipe.savedMinutes = 0;
  recipe.missingCamera.clear();
  recipe.frontFrameBytes = frameBytes;
  recgen::TeslaCamWritten written;
  std::string error;
  if (!recgen::WriteTeslaCam(recipe, dir, &written, &error) || written.frontClips.empty()) {
    std::fprintf(stderr, "bench_car_clips: %s\n", error.c_str());
    return 1;
  }
  const fs::path clip = written.frontClips[0];
  const std::uint64_t size = fs::file_size(clip);
  FileHandle parsed(clip);
  const MediaInfo info = CreateParser(ChooseParser(clip))->ParseFile(parsed).info;

  DropCache(clip);
  const Io before = ReadIo();
  const auto t0 = std::chrono::steady_clock::now();
  const Track track = ReadTelemetry(clip, info);
  const auto t1 = std::chrono::steady_clock::now();
  const Io after = ReadIo();

  DropCache(clip);
  std::vector<char> buffer(1 << 20);
  const auto s0 = std::chrono::steady_clock::now();
  std::ifstream whole(clip, std::ios::binary);
  while (whole.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || whole.gcount()) {
  }
  const auto s1 = std::chrono::steady_clock::now();

  const double share =
      100.0 * static_cast<double>(after.bytes - before.bytes) / static_cast<double>(size);
  std::printf(
      "| one minute's SEI, %zu frames, %.1f MB (%.1f Mbit/s) | %llu bytes requested "
      "(%.2f %%) in %llu reads | %.0f ms cold | whole file read cold: %.0f ms |\n",
      track.fixes.size(), static_cast<double>(size) / 1e6, static_cast<double>(size) * 8 / 60 / 1e6,
      after.bytes - before.bytes, share, after.calls - before.calls, Seconds(t1 - t0) * 1000,
      Seconds(s1 - s0) * 1000);
  std::printf("sei_share_percent=%.2f\n", share);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int clips = 1000;
  // The car's front camera at about 4.5 Mbit/s and 36 pictures a second.
  int frameBytes = 15600;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--clips") == 0) clips = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--frame-bytes") == 0) frameBytes = std::atoi(argv[i + 1]);
  }
  char pattern[] = "/tmp/vantrel-bench-car-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const fs::path dir = pattern;
  std::printf("| What | Size | Requests | Cold time | |\n|---|---|---|---|---|\n");
  const int status = ListTree(dir / "tree", clips) + OneMinute(dir / "minute", frameBytes);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return status;
}
