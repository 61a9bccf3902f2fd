// vantrel-bench-repair [WORKDIR]: repair speed of a cut-off recording of
// about 1 GB read from the page cache, against a one-minute template of the
// same camera.
//
// The recording (made once in WORKDIR, default $TMPDIR/vantrel-bench-repair)
// is what a camera writes at 20 Mbit/s: 1280 x 720 H.264 at 30 pictures a
// second (noise, so the encoder spends the bits), AAC sound and the
// design's data track of one GPS packet a second, about seven minutes, cut
// off 1 % before its end with its movie box lost. Each run repairs it into
// a new file (fsync included) and prints the throughput over the cut-off
// file's size; the median of three runs is the figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "repair/RecordingRepair.h"
#include "tools/recgen/ProgramRunner.h"
#include "tools/recgen/RecordingGenerator.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSeconds = 420;
constexpr int kTemplateSeconds = 60;
constexpr int kRuns = 3;

bool Ffmpeg(const std::vector<std::string>& args) {
  std::vector<std::string> a = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
  a.insert(a.end(), args.begin(), args.end());
  std::string error;
  if (recgen::RunProgram(a, &error)) return true;
  std::fprintf(stderr, "vantrel-bench-repair: ffmpeg: %s\n", error.c_str());
  return false;
}

// A data-track MP4 of `seconds` s as above.
bool MakeRecording(const fs::path& dir, const std::string& name, int seconds, int minute) {
  recgen::RouteProfile route;
  route.start = {2024, 5, 17, 8, minute, 0};
  route.count = seconds;
  const fs::path fixes = dir / (name + ".fixes");
  const fs::path movie = dir / (name + ".mov");
  if (!recgen::WriteBytes(fixes, recgen::EncodeGpsPayload(recgen::MakeRoute(route)))) return false;
  const std::string d = std::to_string(seconds);
  const bool made =
      Ffmpeg({"-f",
              "lavfi",
              "-i",
              "testsrc2=size=1280x720:rate=30:duration=" + d + ",noise=alls=24:allf=t",
              "-f",
              "lavfi",
              "-i",
              "anoisesrc=color=pink:amplitude=0.1:sample_rate=48000:duration=" + d,
              "-f",
              "data",
              "-raw_packet_size",
              "32",
              "-i",
              fixes.string(),
              "-map",
              "0:v",
              "-map",
              "1:a",
              "-map",
              "2",
              "-c:v",
              "libx264",
              "-preset",
              "ultrafast",
              "-pix_fmt",
              "yuv420p",
              "-b:v",
              "20M",
              "-maxrate",
              "20M",
              "-bufsize",
              "40M",
              "-g",
              "30",
              "-c:a",
              "aac",
              "-b:a",
              "128k",
              "-c:d",
              "copy",
              "-tag:d",
              "gpmd",
              "-bsf:d",
              "setts=ts=N/TB:duration=1/TB",
              "-f",
              "mov",
              movie.string()}) &&
      Ffmpeg({"-i", movie.string(), "-map", "0", "-c", "copy", "-f", "mp4", (dir / name).string()});
  fs::remove(fixes);
  fs::remove(movie);
  return made;
}

// The recording without its movie box (written last) and its last 1 %.
bool CutOff(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  const std::uint64_t size = fs::file_size(from);
  std::vector<char> buffer(8 << 20);
  std::uint64_t left =
      size - size / 100 - 1024 * 1024;  // the moov of 7 minutes is well under 1 MiB
  while (left > 0 && in) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    in.read(buffer.data(), static_cast<std::streamsize>(n));
    out.write(buffer.data(), in.gcount());
    left -= static_cast<std::uint64_t>(in.gcount());
  }
  return static_cast<bool>(out);
}

void WarmCache(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> buffer(8 << 20);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path dir =
      argc > 1 ? fs::path(argv[1]) : fs::path(tmp ? tmp : "/tmp") / "vantrel-bench-repair";
  fs::create_directories(dir);
  const fs::path whole = dir / "MP4_0002F.whole";
  const fs::path tmpl = dir / "MP4_0001F.mp4";
  const fs::path cut = dir / "MP4_0002F.mp4";
  if (!fs::exists(tmpl) && !MakeRecording(dir, tmpl.filename().string(), kTemplateSeconds, 29))
    return 1;
  if (!fs::exists(cut)) {
    if (!MakeRecording(dir, whole.filename().string(), kSeconds, 30) || !CutOff(whole, cut))
      return 1;
    fs::remove(whole);
  }
  const double megabytes = static_cast<double>(fs::file_size(cut)) / 1e6;
  std::printf(
      "cut-off recording: %.0f MB (%d s at 20 Mbit/s, H.264 1280x720 30/s, AAC, GPS track)\n",
      megabytes, kSeconds);
  std::vector<double> rates;
  for (int run = 0; run < kRuns; ++run) {
    const fs::path out = dir / "MP4_0002F.repaired.mp4";
    fs::remove(out);
    WarmCache(cut);
    const auto start = std::chrono::steady_clock::now();
    const RepairResult r = RepairRecording({cut.string(), tmpl.string(), out.string()});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!r.ok) {
      std::fprintf(stderr, "vantrel-bench-repair: %s\n", r.error.c_str());
      return 1;
    }
    rates.push_back(megabytes / seconds);
    std::printf(
        "run %d: %.2f s, %.0f MB/s; %zu pictures, %zu sound frames, %zu data samples, %.1f %% of "
        "the media data\n",
        run + 1, seconds, megabytes / seconds, r.facts.pictures, r.facts.audioFrames,
        r.facts.dataSamples,
        100.0 * static_cast<double>(r.facts.recoveredBytes) /
            static_cast<double>(r.facts.mediaBytes));
    fs::remove(out);
  }
  std::sort(rates.begin(), rates.end());
  std::printf("median: %.0f MB/s\n", rates[rates.size() / 2]);
  return 0;
}
