/*
 * Helpers shared by the parser tests: per-process scratch folders, parsing a file through the
 * parser chosen for its path, writing generated bytes and recordings with failures recorded in
 * gtest, a fixed test route, local-time conversion, fix comparison within tolerances, running
 * shell commands, and reading the process's byte counter.
 */
#include "ParserTestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "telemetry/ParserChoice.h"
#include "telemetry/TelemetryUtil.h"

namespace testing_support {

// The folder is named by tag and process id, so two TempDirs with one tag in a process share it.
// Anything left at that path is removed first.
TempDir::TempDir(const std::string& tag) {
  m_path = std::filesystem::temp_directory_path() /
           ("vantrel-" + tag + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(m_path);
  std::filesystem::create_directories(m_path);
}

// The error_code overload keeps the destructor from throwing when removal fails.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

ParseOutcome ParseFile(const std::filesystem::path& path) {
  ParseOutcome out;
  auto parser = CreateParser(ChooseParser(path));
  // The parser writes its media facts and status straight into `out`.
  parser->SetInfoTarget(&out.info);
  parser->SetStatusTarget(&out.status);
  out.result = parser->Parse(path);
  return out;
}

std::filesystem::path WriteFile(const std::filesystem::path& path, const recgen::Bytes& bytes) {
  std::string error;
  EXPECT_EQ(recgen::WriteBytes(path, bytes, &error), 1) << error;
  return path;
}

std::filesystem::path WriteRec(const std::filesystem::path& path,
                               const recgen::RecordingRecipe& recipe,
                               recgen::RecordingLayout* layout) {
  std::string error;
  EXPECT_EQ(recgen::WriteRecording(recipe, path, layout, &error), 1) << error;
  return path;
}

// The route starts 2024-05-17 08:30:00 and turns 3 degrees a second.
std::vector<TrackFix> TestRoute(int count, int rate) {
  recgen::RouteProfile p;
  p.start = {2024, 5, 17, 8, 30, 0};
  p.count = count;
  p.rate = rate;
  p.turnDegPerSecond = 3;
  return recgen::MakeRoute(p);
}

// On a failed conversion it records a test failure and returns 0.
CalendarTime Local(int y, int mo, int d, int h, int mi, int s) {
  CalendarTime t = 0;
  EXPECT_TRUE(LocalDateTimeToCalendar(y, mo, d, h, mi, s, t));
  return t;
}

bool SameFix(const TrackFix& a, const TrackFix& b) {
  const auto same = [](const std::optional<double>& x, const std::optional<double>& y) {
    // Two values match only if both are empty, or both are present and differ by under 1e-9.
    return x.has_value() == y.has_value() && (!x || std::fabs(*x - *y) < 1e-9);
  };
  const bool samePlace =
      a.position.has_value() == b.position.has_value() &&
      (!a.position || (std::fabs(a.position->latitude - b.position->latitude) < 1e-9 &&
                       std::fabs(a.position->longitude - b.position->longitude) < 1e-9));
  // Times must match exactly, while offsets may differ by up to 1e-6 ms.
  return samePlace && same(a.altitudeM, b.altitudeM) && same(a.speedMps, b.speedMps) &&
         same(a.headingDeg, b.headingDeg) && a.state == b.state && a.time == b.time &&
         std::fabs(a.offsetMs - b.offsetMs) < 1e-6;
}

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int rc = ::pclose(p);
  // A command ended by a signal gives -1. If popen failed, the status is left as the caller set
  // it.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

unsigned long long ProcessReadBytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  unsigned long long value = 0;
  // Reads key and value pairs up to the rchar line. If /proc/self/io cannot be read or has no such
  // key, it returns 0.
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

}  // namespace testing_support
