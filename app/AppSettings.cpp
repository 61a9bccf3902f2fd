/*
 * Keeps the program's settings in one INI-style file, read and written through the private-profile
 * calls. The constructor fixes the file's path and reads the language once. After that, most
 * getters read their key from the file each time and setters write straight to it, so the object
 * holds only the path, the language row and the last map provider read. Some values are cleaned as
 * they are read: the window rectangle is clamped and fitted to the screen, the map provider is
 * held to its range, and folders that no longer exist read as empty. GetSettings hands out one
 * shared store, and UseSettingsFolder may choose its folder before the first call.
 */
#include "app/AppSettings.h"

#include <system_error>

#include "app/Languages.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/PrivateProfile.h"

namespace {

// The smallest window LoadWindowPos allows on each axis, unless the screen is smaller. These are
// also the RIGHT and BOTTOM defaults, so a missing WINPOS gives an 800 x 560 window at the top
// left corner.
constexpr int kMinWidth = 800;
constexpr int kMinHeight = 560;
// The highest map provider index GetMapProvider accepts; a larger stored value reads as this one.
constexpr int kMaxMapProvider = 2;
constexpr std::size_t kLangBufferSize = 64;
constexpr std::size_t kPathBufferSize = 1024;
constexpr std::size_t kLongPathBufferSize = 4096;
// Room for ResumeStore's most drives in the settings value.
constexpr std::size_t kResumeTextSize = 16384;
constexpr const char* kExportSection = "EXPORT";

// Joins the folder and "Zel.ini", adding a '/' only when one is missing; an empty folder gives the
// bare relative name "Zel.ini".
std::string IniPathIn(const std::filesystem::path& folder) {
  std::string path = folder.string();
  if (!path.empty() && path.back() != '/') path += '/';
  return path + "Zel.ini";
}

// The process's working directory, or an empty path when it cannot be read. IniPathIn turns the
// empty path into a path relative to whatever directory is current when the file is opened.
std::filesystem::path CurrentFolder() {
  std::error_code ec;
  auto folder = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path() : folder;
}

// Fits one axis: the extent grows to the minimum, shrinks to the screen,
// and the start moves so that the window lies on the screen.
void FitAxis(int& start, int& end, int minimum, int screen) {
  // Example with screen 1920 and minimum 800: start 1900 and end 2100 give extent 200, which is
  // raised to 800. Start is then above 1920 - 800 = 1120, so it becomes 1120 and end becomes 1920.
  // An extent of 3000 is cut to 1920, and start is then forced to 0.
  int extent = end - start;
  if (extent < minimum) extent = minimum;
  if (extent > screen) extent = screen;
  if (start > screen - extent) start = screen - extent;
  else if (start < 0) start = 0;
  end = start + extent;
}

}  // namespace

// Uses the working directory as it is at construction, so a later change of directory does not
// move the file.
CAppSettings::CAppSettings() : CAppSettings(CurrentFolder()) {}

CAppSettings::CAppSettings(const std::filesystem::path& folder)
    : m_iniPath(IniPathIn(folder)),
      m_langIndex(kEnglishIndex),
      m_langId(g_languages[kEnglishIndex].LanguageId()) {
  // Only the language is read at construction; every other value is read when it is asked for.
  LoadLanguage();
}

void CAppSettings::LoadLanguage() {
  const std::string code =
      GetPrivateProfileString("UI", "LANGID", "ENG", kLangBufferSize, m_iniPath);
  // An unknown or missing code leaves m_langIndex as it was, which is English on construction,
  // instead of failing.
  const int index = FindLanguage(code);
  if (index >= 0) m_langIndex = index;
  m_langId = g_languages[m_langIndex].LanguageId();
}

std::uint16_t CAppSettings::GetLanguageId() {
  // Recomputed from the index each time, so m_langId always matches the row last selected.
  m_langId = g_languages[m_langIndex].LanguageId();
  return m_langId;
}

std::uint16_t CAppSettings::GetDefaultLanguageId() {
  return g_languages[kEnglishIndex].LanguageId();
}

int CAppSettings::GetLanguageCount() { return kLanguageCount; }

std::string CAppSettings::GetLanguageCode(int index) {
  if (index < 0 || index >= kLanguageCount) return {};
  return g_languages[index].code;
}

std::string CAppSettings::GetLanguageName(std::string_view code) {
  const int index = FindLanguage(code);
  return index < 0 ? std::string() : std::string(g_languages[index].nativeName);
}

// An index out of range returns false before memory or the file is touched. Otherwise memory
// changes first, and the result is only that of the file write.
bool CAppSettings::SetLanguage(int index) {
  if (index < 0 || index >= kLanguageCount) return false;
  m_langIndex = index;
  m_langId = g_languages[index].LanguageId();
  return WritePrivateProfileString("UI", "LANGID", g_languages[index].code, m_iniPath);
}

int CAppSettings::GetMapProvider() {
  // Example: a stored 5 reads as 2 and a stored -1 as 0. The clamped value, not the stored one,
  // becomes the last provider.
  int provider = GetPrivateProfileInt("UI", "MAP", 0, m_iniPath);
  if (provider > kMaxMapProvider) provider = kMaxMapProvider;
  if (provider < 0) provider = 0;
  m_mapProvider = provider;
  return provider;
}

// Unlike GetMapProvider, nothing is clamped here, and the result is true whatever WriteInt
// reports.
bool CAppSettings::SetMapProvider(int provider) {
  m_mapProvider = provider;
  WriteInt("UI", "MAP", provider);
  return true;
}

WindowRect CAppSettings::LoadWindowPos() const {
  WindowRect r;
  r.left = GetPrivateProfileInt("WINPOS", "LEFT", 0, m_iniPath);
  r.top = GetPrivateProfileInt("WINPOS", "TOP", 0, m_iniPath);
  r.right = GetPrivateProfileInt("WINPOS", "RIGHT", kMinWidth, m_iniPath);
  r.bottom = GetPrivateProfileInt("WINPOS", "BOTTOM", kMinHeight, m_iniPath);
  // Extremes from a damaged file must not overflow the subtraction below.
  auto tame = [](int& v) { v = v < -(1 << 24) ? -(1 << 24) : (v > (1 << 24) ? (1 << 24) : v); };
  // Each edge is held to plus or minus 16,777,216, so end minus start in FitAxis stays within
  // 33,554,432, far inside int.
  tame(r.left);
  tame(r.top);
  tame(r.right);
  tame(r.bottom);
  // Width is fitted before height, each axis on its own. Both start from a screen origin of 0,
  // since FitAxis never lets start go below 0.
  const ScreenSize screen = GetScreenSize();
  FitAxis(r.left, r.right, kMinWidth, screen.width);
  FitAxis(r.top, r.bottom, kMinHeight, screen.height);
  return r;
}

// Stores the rectangle as given; fitting to the screen happens only when LoadWindowPos reads it
// back.
bool CAppSettings::SaveWindowPos(const WindowRect& rect) {
  WriteInt("WINPOS", "LEFT", rect.left);
  WriteInt("WINPOS", "TOP", rect.top);
  WriteInt("WINPOS", "RIGHT", rect.right);
  WriteInt("WINPOS", "BOTTOM", rect.bottom);
  return true;
}

SplitterPositions CAppSettings::LoadSplitters() const {
  const auto read = [this](const char* key) {
    return GetPrivateProfileInt("UI", key, 0, m_iniPath);
  };
  return {read("SPLIT_COLUMN"), read("SPLIT_MAP"), read("SPLIT_LIST"), read("SPLIT_CHART")};
}

bool CAppSettings::SaveSplitters(const SplitterPositions& positions) {
  // The && chain stops at the first failed write, so the keys after it keep their old values.
  return WriteInt("UI", "SPLIT_COLUMN", positions.column) &&
         WriteInt("UI", "SPLIT_MAP", positions.map) &&
         WriteInt("UI", "SPLIT_LIST", positions.list) &&
         WriteInt("UI", "SPLIT_CHART", positions.chart);
}

// On by default: a missing key reads as 1, and any nonzero value counts as enabled.
bool CAppSettings::IsMapEnabled() const {
  return GetPrivateProfileInt("UI", "MAP_ENABLE", 1, m_iniPath) != 0;
}

bool CAppSettings::SetMapEnabled(bool enabled) {
  return WriteInt("UI", "MAP_ENABLE", enabled ? 1 : 0);
}

bool CAppSettings::IsGSensorEnabled() const {
  return GetPrivateProfileInt("UI", "GSNR_ENABLE", 1, m_iniPath) != 0;
}

bool CAppSettings::SetGSensorEnabled(bool enabled) {
  return WriteInt("UI", "GSNR_ENABLE", enabled ? 1 : 0);
}

std::string CAppSettings::GetMediaFolder() const {
  std::string folder = GetPrivateProfileString("UI", "Folder", "", kPathBufferSize, m_iniPath);
  // The stored path is dropped when FileExists rejects it, so a removed drive or folder reads as
  // empty.
  if (!FileExists(folder)) folder.clear();
  return folder;
}

bool CAppSettings::SetMediaFolder(std::string& folder) {
  // The caller's string is changed in place, so the caller can see that a path was rejected. In
  // that case an empty value is written, which clears the key.
  if (!FileExists(folder)) folder.clear();
  return WritePrivateProfileString("UI", "Folder", folder, m_iniPath);
}

bool CAppSettings::GetKmlFolder(std::string& folder) const {
  // Builds on whatever GetDocumentsFolder put in folder; on success, folder ends in "VANTREL/KML/"
  // with a trailing slash.
  if (!GetDocumentsFolder(folder)) return false;
  if (folder.back() != '/') folder += '/';
  folder += "VANTREL/KML/";
  if (FileExists(folder)) return true;
  return CreateDirectoryChain(folder);
}

std::string CAppSettings::GetRouteFolder() const {
  std::string folder =
      GetPrivateProfileString("UI", "ROUTE_FOLDER", "", kPathBufferSize, m_iniPath);
  // An empty value skips the existence check and comes back empty.
  if (!folder.empty() && !FileExists(folder)) folder.clear();
  return folder;
}

bool CAppSettings::SetRouteFolder(const std::string& folder) {
  return WritePrivateProfileString("UI", "ROUTE_FOLDER", folder, m_iniPath);
}

std::string CAppSettings::GetSnapshotFolder() const {
  std::string folder = GetPrivateProfileString("UI", "SNAP_FOLDER", "", kPathBufferSize, m_iniPath);
  if (!folder.empty() && !FileExists(folder)) folder.clear();
  return folder;
}

bool CAppSettings::SetSnapshotFolder(const std::string& folder) {
  // Comparing with the cleaned value read from the file skips writes that would change nothing, so
  // an unchanged choice neither rewrites nor creates the file.
  if (folder == GetSnapshotFolder()) return true;
  return WritePrivateProfileString("UI", "SNAP_FOLDER", folder, m_iniPath);
}

bool CAppSettings::GetSnapshotAllCameras() const {
  return GetPrivateProfileInt("UI", "SNAP_BOTH", 0, m_iniPath) != 0;
}

bool CAppSettings::SetSnapshotAllCameras(bool all) {
  // Same shortcut as SetSnapshotFolder: the file is written only when the stored choice differs.
  if (all == GetSnapshotAllCameras()) return true;
  return WriteInt("UI", "SNAP_BOTH", all ? 1 : 0);
}

std::string CAppSettings::GetMapUrl() const {
  return GetPrivateProfileString("UI", "MAP_URL", "", kPathBufferSize, m_iniPath);
}

std::string CAppSettings::GetReportTileUrl() const {
  return GetPrivateProfileString("REPORT", "TILE_URL", "", kPathBufferSize, m_iniPath);
}

ExportChoices CAppSettings::GetExportChoices() const {
  // Missing keys give layout 0, both flags off and an empty folder; each flag is on for any
  // nonzero value.
  ExportChoices c;
  c.layout = GetPrivateProfileInt(kExportSection, "LAYOUT", 0, m_iniPath);
  c.overlay = GetPrivateProfileInt(kExportSection, "OVERLAY", 0, m_iniPath) != 0;
  c.original = GetPrivateProfileInt(kExportSection, "ORIGINAL", 0, m_iniPath) != 0;
  c.folder = GetPrivateProfileString(kExportSection, "FOLDER", "", kLongPathBufferSize, m_iniPath);
  return c;
}

bool CAppSettings::SetExportChoices(const ExportChoices& c) {
  // Each key is written even when one fails: the next export offers what
  // could be kept.
  bool ok = WriteInt(kExportSection, "LAYOUT", c.layout);
  ok = WriteInt(kExportSection, "OVERLAY", c.overlay ? 1 : 0) && ok;
  ok = WriteInt(kExportSection, "ORIGINAL", c.original ? 1 : 0) && ok;
  return WritePrivateProfileString(kExportSection, "FOLDER", c.folder, m_iniPath) && ok;
}

bool CAppSettings::IsPictureDataShown() const {
  // Only exactly 1 counts as shown, unlike the flags above, where any nonzero value is on.
  return GetPrivateProfileInt("UI", "PICTURE_DATA", 0, m_iniPath) == 1;
}

bool CAppSettings::SetPictureDataShown(bool shown) {
  return WriteInt("UI", "PICTURE_DATA", shown ? 1 : 0);
}

std::string CAppSettings::GetResumeDrives() const {
  return GetPrivateProfileString("RESUME", "DRIVES", "", kResumeTextSize, m_iniPath);
}

bool CAppSettings::SetResumeDrives(const std::string& text) {
  return WritePrivateProfileString("RESUME", "DRIVES", text, m_iniPath);
}

bool CAppSettings::HasWindowPos() const {
  // The default of -1 marks a missing key. A saved RIGHT of 0 or more counts as a saved place; a
  // negative one does not.
  return GetPrivateProfileInt("WINPOS", "RIGHT", -1, m_iniPath) >= 0;
}

bool CAppSettings::IsMaximized() const {
  return GetPrivateProfileInt("WINPOS", "MAXIMIZED", 0, m_iniPath) == 1;
}

bool CAppSettings::SetMaximized(bool maximized) {
  return WriteInt("WINPOS", "MAXIMIZED", maximized ? 1 : 0);
}

bool CAppSettings::GetLibraryAddsOpened() const {
  // A missing key reads as 1, so adding opened folders stays on until it is set to 0.
  return GetPrivateProfileInt("LIBRARY", "ADD_OPENED", 1, m_iniPath) != 0;
}

bool CAppSettings::SetLibraryAddsOpened(bool on) {
  return WriteInt("LIBRARY", "ADD_OPENED", on ? 1 : 0);
}

bool CAppSettings::WriteInt(std::string_view section, std::string_view key, int value) {
  // Stores the number as decimal text, the form GetPrivateProfileInt reads back.
  return WritePrivateProfileString(section, key, std::to_string(value), m_iniPath);
}

namespace {

// The folder chosen by UseSettingsFolder; empty means the working directory.
std::filesystem::path& ChosenSettingsFolder() {
  // A function-local static, so it exists whenever GetSettings first needs it, whatever the order
  // of static construction.
  static std::filesystem::path folder;
  return folder;
}

}  // namespace

CAppSettings& GetSettings() {
  // Built once, on the first call. The folder is fixed at that point, so a later UseSettingsFolder
  // call does not move the shared store's file.
  static CAppSettings settings(ChosenSettingsFolder().empty() ? CurrentFolder()
                                                              : ChosenSettingsFolder());
  return settings;
}

std::filesystem::path UserSettingsFolder() {
  const std::string config = GetUserConfigFolder();
  // With no configuration folder there is no place to offer; the caller gets an empty path, which
  // UseSettingsFolder refuses.
  if (config.empty()) return {};
  return std::filesystem::path(config) / "vantrel";
}

bool UseSettingsFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  // The result of creation is not checked directly. The is_directory test that follows covers both
  // a failed creation and a path that is a plain file.
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder, ec)) return false;
  ChosenSettingsFolder() = folder;
  return true;
}
