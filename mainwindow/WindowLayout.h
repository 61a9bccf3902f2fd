// WindowLayout: where the main window's children go outside full screen.
#pragma once

#include <QPoint>
#include <functional>
#include <utility>

#include "mainwindow/core/MainLayout.h"

class ChannelSurfaces;
class DriveDisplay;
class IPlaybackCatalog;
class PlaybackController;
class QWidget;

// Places every child of the window where MainLayout puts it for the
// window's size, the splitters, the map and chart shown and the pictures'
// shape and arrangement; drags the splitters and keeps where they were let
// go in the settings.
class WindowLayout {
 public:
  struct Parts {
    QWidget& window;
    // The window's controls by id.
    std::function<QWidget*(int id)> control;
    ChannelSurfaces& surfaces;
    DriveDisplay& drive;
    PlaybackController& playback;
    IPlaybackCatalog& catalog;
  };

  explicit WindowLayout(Parts parts);

  const MainLayoutInput& Input() const { return m_in; }
  bool MapShown() const { return m_in.mapShown; }
  bool ChartShown() const { return m_in.gsensorShown; }
  void SetMapShown(bool shown) { m_in.mapShown = shown; }
  void SetChartShown(bool shown) { m_in.gsensorShown = shown; }

  void Place();
  // A recording of another shape, or another number of channels or large
  // one, lays the window out anew; else the pictures fit their panels.
  void FitPictures();
  // The shape the pictures are laid out for: the current recording's, 16:9
  // (the cameras' own) before one is known.
  std::pair<int, int> PictureShape() const;

  // A left press at `at` (window coordinates) on a splitter or the grip
  // starts a drag (true); `resizable` says whether the grip may.
  bool Press(const QPoint& at, bool resizable);
  // While a drag goes on (true), and the cursor for what a press would start.
  bool Drag(const QPoint& at);
  // The end of a drag; false when none was going on.
  bool Release(const QPoint& at);
  // The grip is being dragged (the window's size changes by hand).
  bool Gripping() const { return m_drag == DragKind::kGrip; }
  // On a splitter or the grip.
  bool OnHandle(const QPoint& at) const;

 private:
  void SaveMovedSplitters();
  void ShowCursor(DragKind kind);

  Parts m_parts;
  MainLayoutInput m_in;
  MainLayout m_out;
  SplitterShares m_savedShares;  // as last read from or written to the settings
  DragKind m_drag = DragKind::kNone;
};
