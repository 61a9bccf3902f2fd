#include "catalog/CameraNaming.h"

#include <algorithm>
#include <cctype>

#include "telemetry/CarClipName.h"

namespace {

constexpr char kFrontLetter = 'F';
constexpr char kRearLetter = 'R';

// How a channel shows in a path. A folder naming is a family: a card
// names all its channel folders one way, so a recording's other channels
// lie in the folders of the same family.
enum class Naming {
  kNameWord,      // a car's clip name: the camera's word after its time
  kNameLetter,    // letter before the extension (also after a mode letter)
  kFolderWord,    // Front, Rear, Inside, Interior, Cabin; any case
  kFolderLetter,  // F, R, I; upper case
  kFolderNumber,  // CH1 .. CH4; any case
};

struct ChannelRule {
  Naming naming;
  std::string_view text;
  Camera camera;
};

constexpr ChannelRule kRules[] = {
    {Naming::kNameWord, "front", Camera::kFront},
    {Naming::kNameWord, "back", Camera::kRear},
    {Naming::kNameWord, "rear_view", Camera::kRear},
    {Naming::kNameWord, "left_repeater", Camera::kLeftRepeater},
    {Naming::kNameWord, "right_repeater", Camera::kRightRepeater},
    {Naming::kNameWord, "left_pillar", Camera::kLeftPillar},
    {Naming::kNameWord, "right_pillar", Camera::kRightPillar},
    {Naming::kNameLetter, "F", Camera::kFront},
    {Naming::kNameLetter, "R", Camera::kRear},
    {Naming::kNameLetter, "I", Camera::kInterior},
    {Naming::kNameLetter, "S", Camera::kSide},
    {Naming::kFolderWord, "Front", Camera::kFront},
    {Naming::kFolderWord, "Rear", Camera::kRear},
    {Naming::kFolderWord, "Inside", Camera::kInterior},
    {Naming::kFolderWord, "Interior", Camera::kInterior},
    {Naming::kFolderWord, "Cabin", Camera::kInterior},
    {Naming::kFolderLetter, "F", Camera::kFront},
    {Naming::kFolderLetter, "R", Camera::kRear},
    {Naming::kFolderLetter, "I", Camera::kInterior},
    {Naming::kFolderNumber, "CH1", Camera::kFront},
    {Naming::kFolderNumber, "CH2", Camera::kRear},
    {Naming::kFolderNumber, "CH3", Camera::kInterior},
    {Naming::kFolderNumber, "CH4", Camera::kSide},
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsNameRule(const ChannelRule& rule) {
  return rule.naming == Naming::kNameLetter || rule.naming == Naming::kNameWord;
}

bool Matches(const ChannelRule& rule, std::string_view text) {
  const bool exactCase = rule.naming != Naming::kFolderWord && rule.naming != Naming::kFolderNumber;
  return exactCase ? text == rule.text : SameIgnoringCase(text, rule.text);
}

std::string_view WithoutTrailingSlashes(std::string_view folder) {
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  return folder;
}

std::string_view LastComponent(std::string_view folder) {
  folder = WithoutTrailingSlashes(folder);
  const std::size_t slash = folder.rfind('/');
  return slash == std::string_view::npos ? folder : folder.substr(slash + 1);
}

// The folder rule a folder's name fits; null for none.
const ChannelRule* FolderRuleOf(std::string_view folderName) {
  for (const ChannelRule& rule : kRules) {
    if (!IsNameRule(rule) && Matches(rule, folderName)) return &rule;
  }
  return nullptr;
}

// Index of the channel letter of a name: the character before its
// extension; npos when the name has no extension or nothing before it.
std::size_t NameLetterIndex(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string_view::npos;
  return dot - 1;
}

char LetterOf(Camera camera) {
  for (const ChannelRule& rule : kRules)
    if (rule.naming == Naming::kNameLetter && rule.camera == camera) return rule.text[0];
  return kFrontLetter;
}

// The index of the last character of the folder's name in `path`, looked
// for among the separator at `slash` and at most three characters before
// it (a doubled separator is skipped); npos for none.
std::size_t FolderLetterIndex(std::string_view path, std::size_t slash) {
  for (std::size_t k = 0; k < 4 && k <= slash; ++k) {
    if (path[slash - k] != '/') return slash - k;
  }
  return std::string_view::npos;
}

// `word` spelt in the case of `like` when that is all upper or all lower.
std::string InCaseOf(std::string_view word, std::string_view like) {
  std::string out(word);
  const auto is = [&](int (*test)(int)) {
    return std::all_of(like.begin(), like.end(), [&](char c) {
      return !std::isalpha(static_cast<unsigned char>(c)) || test(static_cast<unsigned char>(c));
    });
  };
  if (is(std::isupper)) {
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else if (is(std::islower)) {
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

void AddCandidate(std::vector<std::string>& out, const std::string& candidate,
                  const std::string& path) {
  if (candidate == path || std::find(out.begin(), out.end(), candidate) != out.end()) return;
  out.push_back(candidate);
}

}  // namespace

const char* CameraWord(Camera camera) {
  switch (camera) {
    case Camera::kFront: return "front";
    case Camera::kRear: return "rear";
    case Camera::kInterior: return "interior";
    case Camera::kSide: return "side";
    case Camera::kLeftRepeater: return "left-repeater";
    case Camera::kRightRepeater: return "right-repeater";
    case Camera::kLeftPillar: return "left-pillar";
    case Camera::kRightPillar: return "right-pillar";
  }
  return "front";
}

namespace {

// The word rule of a car's clip name; null for any other name.
const ChannelRule* WordRuleOf(std::string_view name) {
  CarClipName clip;
  if (!ParseCarClipName(name, clip)) return nullptr;
  for (const ChannelRule& rule : kRules)
    if (rule.naming == Naming::kNameWord && Matches(rule, clip.camera)) return &rule;
  return nullptr;
}

// A car's clip name with the camera's word swapped for each of `camera`'s
// words, in the table's order; none when the name is no such clip.
std::vector<std::string> WithCameraWords(std::string_view name, Camera camera) {
  std::vector<std::string> out;
  CarClipName clip;
  if (!WordRuleOf(name) || !ParseCarClipName(name, clip)) return out;
  const std::size_t at = static_cast<std::size_t>(clip.camera.data() - name.data());
  for (const ChannelRule& rule : kRules) {
    if (rule.naming != Naming::kNameWord || rule.camera != camera) continue;
    out.emplace_back(name);
    out.back().replace(at, clip.camera.size(), rule.text);
  }
  return out;
}

}  // namespace

bool CameraOfName(std::string_view name, Camera& camera) {
  if (const ChannelRule* word = WordRuleOf(name)) {
    camera = word->camera;
    return true;
  }
  const std::size_t at = NameLetterIndex(name);
  if (at == std::string_view::npos) return false;
  for (const ChannelRule& rule : kRules) {
    if (rule.naming != Naming::kNameLetter || !Matches(rule, name.substr(at, 1))) continue;
    camera = rule.camera;
    return true;
  }
  return false;
}

bool CameraOfFolder(std::string_view folder, Camera& camera) {
  const std::string_view name = LastComponent(folder);
  if (const ChannelRule* rule = FolderRuleOf(name)) {
    camera = rule->camera;
    return true;
  }
  const char letter = CameraLetterOfFolder(name);
  if (letter == '\0') return false;
  camera = letter == kRearLetter ? Camera::kRear : Camera::kFront;
  return true;
}

char CameraLetterOfFolder(std::string_view folder) {
  folder = WithoutTrailingSlashes(folder);
  if (folder.empty()) return '\0';
  const char last = folder.back();
  return last == kFrontLetter || last == kRearLetter ? last : '\0';
}

std::string OriginalOfRepaired(std::string_view name) {
  constexpr std::string_view kMark = ".repaired.";
  const std::size_t at = name.rfind(kMark);
  if (at == std::string_view::npos || at == 0 ||
      name.find('.', at + kMark.size()) != std::string_view::npos)
    return {};
  return std::string(name.substr(0, at)) + std::string(name.substr(at + kMark.size() - 1));
}

Camera CameraOfRecording(std::string_view folder, std::string_view nameAsFound) {
  // A repaired copy is of the camera its original is.
  std::string name = OriginalOfRepaired(nameAsFound);
  if (name.empty()) name = nameAsFound;
  Camera camera = Camera::kFront;
  if (CameraOfName(name, camera)) return camera;
  if (CameraOfFolder(folder, camera)) return camera;
  return Camera::kFront;
}

std::vector<std::string> RearCandidatesOf(const std::string& path) {
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  if (WordRuleOf(slash == std::string::npos ? path : path.substr(slash + 1)))
    return ChannelCandidatesOf(path, Camera::kRear);
  // No extension, or the character before the dot is a separator: there is
  // no camera letter to swap.
  if (dot == std::string::npos || dot == 0) return {};
  if (slash != std::string::npos && (dot < slash || dot == slash + 1)) return {};
  std::vector<std::string> candidates;
  std::string s = path;
  s[dot - 1] = kRearLetter;
  if (s != path) candidates.push_back(s);
  if (slash == std::string::npos) return candidates;
  const std::size_t letter = FolderLetterIndex(s, slash);
  if (letter == std::string::npos) return candidates;
  s[letter] = kRearLetter;
  if (s != path && (candidates.empty() || s != candidates.back())) candidates.push_back(s);
  return candidates;
}

std::vector<std::string> ChannelCandidatesOf(const std::string& path, Camera camera) {
  std::vector<std::string> out;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = path.substr(dir.size());
  // A car's clips of one minute differ only in the camera's word.
  if (WordRuleOf(name)) {
    for (const std::string& swapped : WithCameraWords(name, camera))
      AddCandidate(out, dir + swapped, path);
    return out;
  }
  if (camera == Camera::kRear) out = RearCandidatesOf(path);
  const std::size_t letter = NameLetterIndex(name);
  if (letter == std::string::npos) return out;
  // The name with the channel's letter, when it carries one.
  std::string swapped = name;
  Camera own = Camera::kFront;
  if (CameraOfName(name, own)) swapped[letter] = LetterOf(camera);
  AddCandidate(out, dir + swapped, path);
  // The same naming's folder of the channel, beside the recording's own.
  const std::string_view folderName = LastComponent(dir);
  const ChannelRule* folderRule = FolderRuleOf(folderName);
  if (!folderRule) return out;
  const std::string_view folderPath = WithoutTrailingSlashes(dir);
  const std::string parent(folderPath.substr(0, folderPath.size() - folderName.size()));
  for (const ChannelRule& rule : kRules) {
    if (rule.naming != folderRule->naming || rule.camera != camera) continue;
    const std::string folder = parent + InCaseOf(rule.text, folderName) + "/";
    AddCandidate(out, folder + swapped, path);
    AddCandidate(out, folder + name, path);
  }
  return out;
}
