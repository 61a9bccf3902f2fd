#include "repair/RecordingRepair.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "catalog/CameraNaming.h"
#include "catalog/MediaCatalog.h"
#include "repair/AviRepair.h"
#include "repair/MovieRepair.h"
#include "telemetry/ByteReader.h"
#include "telemetry/CutOffProbe.h"
#include "telemetry/RecordingFacts.h"

namespace fs = std::filesystem;

namespace {

// The walk of the media data is a small share of the work; copying it
// into the new file is the rest.
constexpr double kPlanShare = 0.2;
// Candidates parsed while looking for a template, and planned with.
constexpr int kMaxTemplateTries = 16;
constexpr int kMaxTemplatePlans = 4;
// A template with which less of the media data reads does not fit: a wrong
// one stops within the first chunks, damage rarely comes so soon.
constexpr double kLeastFittingShare = 0.1;

std::string Percent(double share) { return std::to_string(static_cast<int>(share * 100)) + " %"; }

std::string Lower(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return s;
}

// Why a file that is no cut-off recording cannot be repaired.
std::string NotCutOffReason(const std::string& path) {
  const RecordingFacts parsed = ParseRecording(path);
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

// The names of the movie files of `camera` in `dir` but `except`, in name
// order: no hidden files, no repaired copies.
std::vector<std::string> MovieRecordingsOf(const fs::path& dir, Camera camera,
                                           const std::string& except) {
  std::vector<std::string> names;
  const std::string folder = dir.string() + "/";
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string other = it->path().filename().string();
    const std::string ext = Lower(it->path().extension().string());
    std::error_code statError;
    if (other == except || other.empty() || other[0] == '.' || !OriginalOfRepaired(other).empty() ||
        (ext != ".mov" && ext != ".mp4" && ext != ".3gp") || !it->is_regular_file(statError) ||
        CameraOfRecording(folder, other) != camera)
      continue;
    names.push_back(other);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The folders beside `dir` where the same camera records: .../Event/F for
// .../Movie/F (the same name under the folders beside its parent), and the
// folders beside it (a camera that names its channels in the file name).
std::vector<fs::path> CameraFoldersBeside(const fs::path& dir) {
  std::vector<fs::path> out;
  const fs::path parent = dir.parent_path();
  std::error_code ec;
  for (fs::directory_iterator it(parent.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::path cousin = it->path() / dir.filename();
    std::error_code statError;
    if (it->path() != parent && fs::is_directory(cousin, statError)) out.push_back(cousin);
  }
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statError;
    if (it->path() != dir && it->is_directory(statError)) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

RepairResult Failure(std::string why) {
  RepairResult r;
  r.error = std::move(why);
  return r;
}

// Why `tmpl` cannot be the template of `input`: empty when both are of one
// camera as CameraNaming tells it.
std::string OtherCamera(const std::string& input, const std::string& tmpl) {
  const auto cameraOf = [](const std::string& path) {
    const fs::path p(path);
    return CameraOfRecording(p.parent_path().string() + "/", p.filename().string());
  };
  const Camera want = cameraOf(input), got = cameraOf(tmpl);
  if (want == got) return {};
  return "the template " + tmpl + " is a recording of the " + CameraWord(got) +
         " camera, this one of the " + CameraWord(want) + " camera";
}

// Plans the repair of a cut-off MP4/MOV after the template asked for, else
// after the first candidate (RepairTemplateCandidates) whose plan keeps all
// the recording held, else the one that kept the most. A template with which
// hardly any of the media data reads does not fit: refused with the reason.
ParseStatus PlanMovie(const RepairRequest& request, ByteReader& reader, const CutOffFacts& cut,
                      const std::function<bool(double)>& progress, RepairPlan& plan,
                      std::string& used, std::string& why) {
  std::vector<std::string> templates;
  if (!request.templatePath.empty()) {
    why = OtherCamera(request.input, request.templatePath);
    if (!why.empty()) return ParseStatus::kDamaged;
    templates = {request.templatePath};
  } else if (cut.kind == CutOffKind::kMovieUnindexedTail) {
    templates = {request.input};  // its own index lists the first part
  } else {
    templates = RepairTemplateCandidates(request.input);
  }
  if (templates.empty()) {
    why = "no healthy recording of the same camera beside it to learn the index from";
    return ParseStatus::kDamaged;
  }
  bool planned = false;
  int tries = 0;
  for (const std::string& t : templates) {
    if (++tries > kMaxTemplatePlans) break;
    FileHandle tmplFile;
    if (!tmplFile.Open(t)) {
      if (why.empty()) why = t + ": " + std::strerror(errno);
      continue;
    }
    ByteReader tmplReader(tmplFile);
    RepairPlan candidate;
    std::string candidateWhy;
    const ParseStatus status =
        PlanMovieRepair(reader, tmplReader, cut, progress, candidate, candidateWhy);
    if (candidate.cancelled || status == ParseStatus::kIoError) {
      why = candidateWhy;
      plan = std::move(candidate);
      return status;
    }
    if (status != ParseStatus::kOk) {
      if (why.empty()) why = candidateWhy;
      continue;
    }
    if (!planned || candidate.recoveredBytes > plan.recoveredBytes) {
      plan = std::move(candidate);
      used = t;
      planned = true;
    }
    if (plan.KeptAllHeld()) break;
  }
  if (!planned) return ParseStatus::kDamaged;
  if (plan.KeptShare() < kLeastFittingShare) {
    why = "the template " + used + " does not fit this recording (another camera, codec or " +
          "track layout): with it only " + Percent(plan.KeptShare()) +
          " of the media data reads as its tracks";
    return ParseStatus::kDamaged;
  }
  return ParseStatus::kOk;
}

}  // namespace

std::string RepairedPath(const std::string& input, const std::string& folder) {
  const fs::path in(input);
  const std::string name = in.stem().string() + ".repaired" + in.extension().string();
  return ((folder.empty() ? in.parent_path() : fs::path(folder)) / name).string();
}

std::vector<std::string> RepairTemplateCandidates(const std::string& input) {
  const fs::path in(input);
  const fs::path dir = in.parent_path().empty() ? fs::path(".") : in.parent_path();
  const std::string name = in.filename().string();
  const Camera camera = CameraOfRecording(dir.string() + "/", name);
  const std::string extension = Lower(in.extension().string());
  // Its own folder: the same extension first; in each part those before it
  // by name, nearest first, then those after it.
  std::vector<std::string> own = MovieRecordingsOf(dir, camera, name);
  const auto key = [&](const std::string& other) {
    return std::make_pair(Lower(fs::path(other).extension().string()) != extension, other > name);
  };
  std::stable_sort(own.begin(), own.end(), [&](const std::string& a, const std::string& b) {
    if (key(a) != key(b)) return key(a) < key(b);
    return a > name ? a < b : a > b;
  });
  std::vector<std::string> order;
  for (const std::string& other : own) order.push_back((dir / other).string());
  for (const fs::path& folder : CameraFoldersBeside(dir))
    for (const std::string& other : MovieRecordingsOf(folder, camera, name))
      order.push_back((folder / other).string());
  std::vector<std::string> healthy;
  int tries = 0;
  for (const std::string& path : order) {
    if (++tries > kMaxTemplateTries) break;
    if (ParseRecording(path).Ok()) healthy.push_back(path);
  }
  return healthy;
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
    planned = PlanMovie(request, reader, cut, walkProgress, plan, result.templateUsed, why);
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
  result.keptAll = plan.KeptAllHeld();
  result.facts = std::move(plan);
  result.ok = true;
  return result;
}
