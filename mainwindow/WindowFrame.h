// WindowFrame: where the main window stands and how large it is.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

// The frameless window's geometry and modes: its rounded shape, the three
// size buttons, maximised, full screen (the whole monitor, as a mode, so
// that leaving it restores what was before), moving it by a press on its
// own surface, and its place and mode kept in the settings for the next
// start.
class WindowFrame {
 public:
  explicit WindowFrame(QWidget& window) : m_window(window) {}

  // The monitor the window is on.
  QRect MonitorRect() const;
  bool IsMaximized() const { return m_maximized; }
  bool IsFullScreen() const { return m_fullScreen; }

  void SetSmallSize();
  void SetMediumSize();
  void SetLargeSize();
  void ToggleMaximize();
  // A size dragged with the grip is no longer maximised.
  void LeaveMaximized() { m_maximized = false; }
  void EnterFullScreen();
  void LeaveFullScreen();

  // The rounded shape for a client size (square in full screen).
  void UpdateShape(int cx, int cy);

  // A press on the window's own surface moves it, as a caption would.
  void StartMove(const QPoint& global);
  bool MoveTo(const QPoint& global);
  void EndMove() { m_moving = false; }

  // The place saved last, brought onto the screen; the first run opens at a
  // size that fits the screen, a window closed maximised opens maximised.
  void Restore();
  void Save() const;

 private:
  void SetSize(const QRect& rect);

  QWidget& m_window;
  bool m_maximized = false;
  bool m_fullScreen = false;
  bool m_maximizedBeforeFullScreen = false;
  QRect m_savedNormal;
  bool m_moving = false;
  QPoint m_moveOffset;
};
