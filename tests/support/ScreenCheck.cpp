/*
 * Grabs the primary screen, finds where each visible part of the main dialog lies on it and
 * samples each part's region to decide whether it holds a drawing. VisibleParts lists the parts in
 * window coordinates. Unpainted checks them all against one grab, converting each region to device
 * pixels through the grab's ratio. WaitUntilPainted repeats the grab and check while running the
 * event loop, until nothing is missing or the deadline passes.
 */
#include "support/ScreenCheck.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <set>

#include "controls/DriveTimeline.h"
#include "controls/GSensorCtrl.h"
#include "controls/GdipButton.h"
#include "controls/PngCompassStatic.h"
#include "controls/SpeedLabelStatic.h"
#include "dialogs/ZelFileListCtrl.h"
#include "dialogs/ZelGroupListCtrl.h"
#include "mainwindow/ZELDlg.h"
#include "map/HtmlMapDlg.h"

namespace screencheck {
namespace {

// Lit: brighter than the window's darkest skin colours (near #141619).
constexpr int kLit = 48;
// A list's text, a chart's lines: a small share of a region is enough.
constexpr double kLitShare = 0.004;

// Null or hidden widgets, and any smaller than 4 pixels either way, are skipped; the position is
// the widget's origin mapped to global coordinates.
void AddIfShown(std::vector<Part>& parts, const QString& name, const QWidget* w) {
  if (!w || !w->isVisible() || w->width() < 4 || w->height() < 4) return;
  parts.push_back({name, QRect(w->mapToGlobal(QPoint(0, 0)), w->size())});
}

}  // namespace

// grabWindow(0) takes the whole screen; with no primary screen the result is a null QImage.
QImage GrabScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// A region in the window's coordinates as pixels of the grab, which holds
// device pixels (twice as many each way on a screen scaled by two).
QRect InDevicePixels(const QImage& screen, const QRect& region) {
  // With ratio 2, a region at 10,20 of 30x40 becomes 20,40 of 60x80; toAlignedRect rounds outwards
  // when a fractional ratio gives partial pixels.
  const qreal ratio = screen.devicePixelRatio();
  return QRectF(QPointF(region.topLeft()) * ratio, QSizeF(region.size()) * ratio).toAlignedRect();
}

bool Painted(const QImage& screen, const QRect& region) {
  const QRect r = InDevicePixels(screen, region).intersected(screen.rect());
  if (r.isEmpty()) return false;
  std::set<QRgb> colours;
  long lit = 0;
  long seen = 0;
  // Samples every second pixel each way: a 100x100 device region gives 2500 samples, so at least
  // 10 must be lit.
  for (int y = r.top(); y <= r.bottom(); y += 2) {
    const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    for (int x = r.left(); x <= r.right(); x += 2) {
      const QRgb c = line[x];
      ++seen;
      if (std::max({qRed(c), qGreen(c), qBlue(c)}) > kLit) ++lit;
      // Masking keeps the top four bits of each channel, so near-identical shades count as one;
      // collecting stops at 8 because only "more than 2" matters.
      if (colours.size() < 8) colours.insert(c & 0xf0f0f0);
    }
  }
  return colours.size() > 2 && static_cast<double>(lit) >= kLitShare * static_cast<double>(seen);
}

std::vector<Part> VisibleParts(const CZELDlg& dlg) {
  std::vector<Part> parts;
  AddIfShown(parts, QStringLiteral("drive list"), dlg.GroupList());
  AddIfShown(parts, QStringLiteral("file list"), dlg.FileList());
  AddIfShown(parts, QStringLiteral("map"), dlg.MapView());
  AddIfShown(parts, QStringLiteral("G-sensor chart"), dlg.GSensorChart());
  AddIfShown(parts, QStringLiteral("drive timeline"), dlg.Timeline());
  AddIfShown(parts, QStringLiteral("compass"), dlg.Compass());
  AddIfShown(parts, QStringLiteral("speed"), dlg.SpeedDisplay());
  for (const auto* button : dlg.findChildren<CGdipButton*>())
    AddIfShown(parts, QStringLiteral("a button"), button);
  return parts;
}

std::string Unpainted(const QImage& screen, const std::vector<Part>& parts) {
  std::string missing;
  for (const Part& part : parts) {
    // A part the window holds beyond the screen's edge is not seen by anyone.
    if (!screen.rect().contains(InDevicePixels(screen, part.onScreen))) continue;
    if (Painted(screen, part.onScreen)) continue;
    const QRect& r = part.onScreen;
    // Parts are joined by "; " as "name at x,y wxh", in window coordinates.
    missing += (missing.empty() ? "" : "; ") + part.name.toStdString() + " at " +
               std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + "x" + std::to_string(r.height());
  }
  return missing;
}

std::string WaitUntilPainted(const CZELDlg& dlg, int timeoutMs, QImage* lastGrab) {
  QDeadlineTimer deadline(timeoutMs);
  std::string missing;
  QImage screen;
  do {
    // Lets pending paints run for up to 50 ms before each grab.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    screen = GrabScreen();
    // Parts are gathered again on each pass because widgets may be shown, hidden or moved while
    // waiting.
    missing = Unpainted(screen, VisibleParts(dlg));
    if (missing.empty()) break;
    QThread::msleep(100);
  } while (!deadline.hasExpired());
  // The last grab is handed back on timeout too, so a failing test can save what was on screen.
  if (lastGrab) *lastGrab = screen;
  return missing;
}

}  // namespace screencheck
