// How the program draws the parts of the window Qt Quick renders (the web
// map's view), chosen before the application object exists.
#pragma once

#include <string>

enum class Rendering {
  kOpenGl,      // the display offers OpenGL (GLX)
  kSoftware,    // it does not: Qt Quick and the browser engine draw in software
  kUserChoice,  // QT_QUICK_BACKEND or QSG_RHI_BACKEND was set by the user
  kNoX11,       // not an X11 display (offscreen, a test platform): nothing to choose
};

// True when the X display `name` (null: $DISPLAY) answers and offers the
// GLX extension.
bool DisplayOffersGlx(const char* name);

// Looks at the environment and the display, sets QT_QUICK_BACKEND and the
// browser engine's flags for software rendering where OpenGL is missing,
// and returns what was chosen.
Rendering ChooseRendering();

// The one line saying what was chosen, for stderr; empty for kNoX11.
std::string RenderingLine(Rendering choice);
