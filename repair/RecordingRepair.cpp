#include "repair/RecordingRepair.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "catalog/CameraNaming.h"
#include "catalog/MediaCatalog.h"
#include "repair/AviRepair.h"
#include "repair/MovieRepair.h"
#include "telemetry/ByteReader.h"
#include "telemetry/CutOffProbe.h"
#include "telemetry/ParserChoice.h"

namespace fs = std::filesystem;

namespace {

// The walk of the media data is a small share of the work; copying it
// into the new file is the rest.
constexpr double kPlanShare = 0.2;
// Candidates parsed while looking for a template.
constexpr int kMaxTemplateTries = 16;

std::string Lower(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return s;
}

bool IsRepairedName(const std::string& name) {
  return Lower(name).find(".repaired.") != std::string::npos;
}

// Why a file that is no cut-off recording cannot be repaired.
std::string NotCutOffReason(const std::string& path) {
  const ParseResult parsed = CreateParser(ChooseParser(path))->ParseFile(path);
  switch (parsed.status) {
    case ParseStatus::kOk: return "the recording is complete: it has its index";
    case ParseStatus::kNotThisFormat: return "not a recording this program reads";
    default: return "damaged, but not cut off by a power loss: " + parsed.error;
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

RepairResult Failure(std::string why) {
  RepairResult r;
  r.error = std::move(why);
  return r;
}

}  // namespace

std::string RepairedPath(const std::string& input, const std::string& folder) {
  const fs::path in(input);
  const std::string name = in.stem().string() + ".repaired" + in.extension().string();
  return ((folder.empty() ? in.parent_path() : fs::path(folder)) / name).string();
}

std::string FindRepairTemplate(const std::string& input) {
  const fs::path in(input);
  const fs::path dir = in.parent_path().empty() ? fs::path(".") : in.parent_path();
  const std::string name = in.filename().string();
  const std::string folder = dir.string() + "/";
  const Camera camera = CameraOfRecording(folder, name);
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string other = it->path().filename().string();
    std::error_code statError;
    if (other == name || other.empty() || other[0] == '.' || IsRepairedName(other) ||
        Lower(it->path().extension().string()) != Lower(in.extension().string()) ||
        !it->is_regular_file(statError) || CameraOfRecording(folder, other) != camera)
      continue;
    names.push_back(other);
  }
  std::sort(names.begin(), names.end());
  // Nearest before it first, then nearest after.
  const auto split = std::lower_bound(names.begin(), names.end(), name);
  std::vector<std::string> order(std::make_reverse_iterator(split), names.rend());
  order.insert(order.end(), split, names.end());
  int tries = 0;
  for (const std::string& candidate : order) {
    if (++tries > kMaxTemplateTries) break;
    const std::string path = (dir / candidate).string();
    if (CreateParser(ChooseParser(path))->ParseFile(path).Ok()) return path;
  }
  return {};
}

RepairResult RepairRecording(const RepairRequest& request, const RepairProgress& progress,
                             const std::atomic<bool>* cancel) {
  FileHandle file;
  if (!file.Open(request.input)) return Failure(request.input + ": " + std::strerror(errno));
  ByteReader reader(file);
  if (reader.Failed()) return Failure(request.input + ": " + reader.IoErrorText());

  CutOffFacts cut;
  const bool avi = ProbeAviCutOff(reader, cut);
  if (!avi && !ProbeMovieCutOff(reader, cut) && !ProbeUnindexedTail(reader, cut)) {
    if (reader.IoError()) return Failure(request.input + ": " + reader.IoErrorText());
    return Failure("cannot repair " + request.input + ": " + NotCutOffReason(request.input));
  }

  RepairResult result;
  std::error_code ec;
  result.output = request.output.empty() ? RepairedPath(request.input) : request.output;
  if (!request.output.empty() && fs::is_directory(request.output, ec))
    result.output = RepairedPath(request.input, request.output);
  if (result.output == request.input || SameFile(result.output, request.input))
    return Failure("the repaired file cannot replace the original " + request.input);
  if (fs::exists(result.output, ec)) return Failure(result.output + " already exists");

  auto walkProgress = [&](double fraction) {
    if (progress) progress(fraction * kPlanShare);
    return !(cancel && cancel->load());
  };
  RepairPlan plan;
  std::string why;
  ParseStatus planned;
  if (avi) {
    planned = PlanAviRepair(reader, cut, walkProgress, plan, why);
  } else {
    if (cut.kind == CutOffKind::kMovieUnindexedTail && request.templatePath.empty()) {
      result.templateUsed = request.input;
    } else {
      result.templateUsed =
          request.templatePath.empty() ? FindRepairTemplate(request.input) : request.templatePath;
    }
    if (result.templateUsed.empty())
      return Failure("cannot repair " + request.input +
                     ": no healthy recording of the same camera beside it to learn the index from");
    FileHandle tmplFile;
    if (!tmplFile.Open(result.templateUsed))
      return Failure(result.templateUsed + ": " + std::strerror(errno));
    ByteReader tmplReader(tmplFile);
    planned = PlanMovieRepair(reader, tmplReader, cut, walkProgress, plan, why);
  }
  if (plan.cancelled || (cancel && cancel->load())) {
    result.cancelled = true;
    result.error = "cancelled";
    return result;
  }
  if (planned != ParseStatus::kOk) return Failure("cannot repair " + request.input + ": " + why);

  auto writeProgress = [&](double fraction) {
    if (progress) progress(kPlanShare + (1 - kPlanShare) * fraction);
  };
  bool cancelled = false;
  if (!WriteRepairPlan(plan, file, result.output, writeProgress, cancel, cancelled, result.error)) {
    result.cancelled = cancelled;
    return result;
  }
  plan.pieces.clear();
  plan.patches.clear();
  result.facts = std::move(plan);
  result.ok = true;
  return result;
}
