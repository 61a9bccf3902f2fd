// What the X server shows of the window: a grab of the root window (the
// pixels a user sees, the media player's windows and the composed web map
// included), checked part by part where the layout puts each part.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

class CZELDlg;

namespace screencheck {

// A part of the window and where it lies on the screen.
struct Part {
  QString name;
  QRect onScreen;
};

// The root window as the X server holds it now.
QImage GrabScreen();

// A region holds a drawing: some pixels lit above near-black, and more than
// two colours (a black or a blank area holds neither).
bool Painted(const QImage& screen, const QRect& region);

// The parts a user reads in the window as it is laid out now: the lists,
// the map, the G-sensor chart, the drive timeline, the instruments and every
// visible button (hidden parts are left out).
std::vector<Part> VisibleParts(const CZELDlg& dlg);

// The names of the parts not painted on `screen`, one string for a test's
// message ("" when all are).
std::string Unpainted(const QImage& screen, const std::vector<Part>& parts);

// Waits (up to `timeoutMs`, the event loop running) for every visible part
// of the window to be painted on the screen; returns what is still not, ""
// when all are. The last grab goes to `lastGrab` when given.
std::string WaitUntilPainted(const CZELDlg& dlg, int timeoutMs = 15000, QImage* lastGrab = nullptr);

}  // namespace screencheck
