#include "program/RenderingChoice.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Qt picks xcb on an X display unless a platform is named; the program
// sets xcb itself under Wayland (see CZELApp::PrepareProcess).
bool UsesX11() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return std::strncmp(platform, "xcb", 3) == 0;
  return IsSet("DISPLAY");
}

// Appends a switch to the browser engine's command line, keeping the
// user's own switches.
void AddEngineFlag(const char* flag) {
  std::string flags =
      IsSet("QTWEBENGINE_CHROMIUM_FLAGS") ? std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") : "";
  if (flags.find(flag) != std::string::npos) return;
  if (!flags.empty()) flags += ' ';
  flags += flag;
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

}  // namespace

bool DisplayOffersGlx(const char* name) {
  using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;
  // The connection stays open for the life of the process. An X server
  // with no other client (a bare Xvfb) resets when its last client leaves,
  // and refuses the connection the application object makes next while it
  // does.
  static std::vector<Connection> kept;
  Connection connection(xcb_connect(name, nullptr), &xcb_disconnect);
  if (!connection || xcb_connection_has_error(connection.get())) return false;
  constexpr char kGlx[] = "GLX";
  const xcb_query_extension_cookie_t cookie =
      xcb_query_extension(connection.get(), sizeof kGlx - 1, kGlx);
  std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
      xcb_query_extension_reply(connection.get(), cookie, nullptr), &std::free);
  const bool present = reply && reply->present;
  kept.push_back(std::move(connection));
  return present;
}

Rendering ChooseRendering() {
  if (!UsesX11()) return Rendering::kNoX11;
  if (IsSet("QT_QUICK_BACKEND") || IsSet("QSG_RHI_BACKEND")) return Rendering::kUserChoice;
  if (DisplayOffersGlx(nullptr)) return Rendering::kOpenGl;
  // Without GLX an OpenGL context cannot be had: Qt Quick would fail to
  // compose the map's view, and the engine's GPU process to start.
  setenv("QT_QUICK_BACKEND", "software", 1);
  AddEngineFlag("--disable-gpu");
  return Rendering::kSoftware;
}

std::string RenderingLine(Rendering choice) {
  switch (choice) {
    case Rendering::kOpenGl: return "vantrel: drawing with OpenGL";
    case Rendering::kSoftware:
      return "vantrel: the display offers no OpenGL (GLX): drawing in software";
    case Rendering::kUserChoice:
      return "vantrel: drawing as QT_QUICK_BACKEND / QSG_RHI_BACKEND ask";
    case Rendering::kNoX11: break;
  }
  return {};
}
