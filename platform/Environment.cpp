/*
 * Answers the core's questions about the desktop from the process environment on POSIX. The
 * documents folder and the screen size go through replaceable providers held in function-local
 * statics, with built-in defaults while none is installed. The config and data folders always
 * follow the XDG variables and the home folder.
 */
#include "platform/Environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace {

std::string HomeFolder() {
  // HOME wins when set and non-empty, then the password database's entry for the real user id;
  // empty when neither yields a folder.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return {};
}

std::string DefaultDocumentsFolder() {
  // Unlike the config and data variables, XDG_DOCUMENTS_DIR is taken as it is, even when relative.
  if (const char* docs = std::getenv("XDG_DOCUMENTS_DIR"); docs && *docs) return docs;
  const std::string home = HomeFolder();
  if (home.empty()) return {};
  // No slash is doubled when home already ends in one: "/" gives "/Documents".
  return home + (home.back() == '/' ? "Documents" : "/Documents");
}

ScreenSize DefaultScreenSize() { return {1920, 1080}; }

DocumentsFolderProvider& DocumentsProvider() {
  static DocumentsFolderProvider provider;
  return provider;
}

ScreenSizeProvider& ScreenProvider() {
  static ScreenSizeProvider provider;
  return provider;
}

}  // namespace

void SetDocumentsFolderProvider(DocumentsFolderProvider provider) {
  DocumentsProvider() = std::move(provider);
}

bool GetDocumentsFolder(std::string& folder) {
  const auto& provider = DocumentsProvider();
  // An empty std::function tests false, which is how an empty provider brings back the default.
  folder = provider ? provider() : DefaultDocumentsFolder();
  return !folder.empty();
}

std::string GetUserConfigFolder() {
  // A relative or empty XDG_CONFIG_HOME is passed over for the home folder.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
    return config;
  const std::string home = HomeFolder();
  if (home.empty()) return {};
  return home + (home.back() == '/' ? ".config" : "/.config");
}

std::string GetUserDataFolder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return data;
  const std::string home = HomeFolder();
  if (home.empty()) return {};
  return home + (home.back() == '/' ? ".local/share" : "/.local/share");
}

void SetScreenSizeProvider(ScreenSizeProvider provider) { ScreenProvider() = std::move(provider); }

ScreenSize GetScreenSize() {
  const auto& provider = ScreenProvider();
  return provider ? provider() : DefaultScreenSize();
}
