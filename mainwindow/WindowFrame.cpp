/*
 * Keeps the frameless window's geometry and modes by hand: sizes, maximised and full screen are
 * all set with setGeometry, maximised and full screen from the monitor's rectangle. m_savedNormal
 * holds the normal rectangle across maximise and full screen, and m_maximizedBeforeFullScreen lets
 * LeaveFullScreen return to either mode. UpdateShape sets the window's mask for a size; Restore
 * and Save carry the normal rectangle and the maximised flag through the settings.
 */
#include "mainwindow/WindowFrame.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "app/AppSettings.h"
#include "mainwindow/core/MainLayout.h"
#include "platform/Environment.h"

QRect WindowFrame::MonitorRect() const {
  QScreen* screen = m_window.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  // With no screen at all, a 1280 x 800 rectangle at the origin is used.
  return screen ? screen->geometry() : QRect(0, 0, 1280, 800);
}

void WindowFrame::SetSize(const QRect& rect) {
  // Size buttons do nothing in full screen; any set size ends the maximised mode.
  if (m_fullScreen) return;
  m_maximized = false;
  m_window.setGeometry(rect);
}

void WindowFrame::SetSmallSize() {
  const QRect m = MonitorRect();
  // Centred on the monitor at the minimum size: left is the monitor's left plus half of what the
  // minimum width leaves free.
  SetSize(QRect(m.left() + (m.width() - kMinWindowWidth) / 2,
                m.top() + (m.height() - kMinWindowHeight) / 2, kMinWindowWidth, kMinWindowHeight));
}

void WindowFrame::SetMediumSize() {
  const QRect m = MonitorRect();
  // Four fifths of the monitor unless the minimum is larger, an eighth in from its corner: 1920 x
  // 1080 gives 1536 x 864 at 240, 135.
  const int w = std::max(m.width() * 4 / 5, kMinWindowWidth);
  const int h = std::max(m.height() * 4 / 5, kMinWindowHeight);
  SetSize(QRect(m.left() + m.width() / 8, m.top() + m.height() / 8, w, h));
}

void WindowFrame::SetLargeSize() { SetSize(MonitorRect()); }

void WindowFrame::ToggleMaximize() {
  if (m_fullScreen) return;
  if (m_maximized) {
    m_maximized = false;
    // With no normal rectangle saved, the window keeps its geometry but is no longer counted as
    // maximised.
    if (m_savedNormal.isValid()) m_window.setGeometry(m_savedNormal);
  } else {
    m_savedNormal = m_window.geometry();
    m_window.setGeometry(MonitorRect());
    m_maximized = true;
  }
  m_window.raise();
}

void WindowFrame::EnterFullScreen() {
  if (m_fullScreen) return;
  // When maximised, m_savedNormal already holds the normal rectangle from ToggleMaximize and is
  // not overwritten with the monitor's.
  if (!m_maximized) m_savedNormal = m_window.geometry();
  m_maximizedBeforeFullScreen = m_maximized;
  m_fullScreen = true;
  m_maximized = false;
  m_window.setGeometry(MonitorRect());
  // In full screen the mask becomes the plain rectangle, without rounded corners.
  UpdateShape(m_window.width(), m_window.height());
}

void WindowFrame::LeaveFullScreen() {
  if (!m_fullScreen) return;
  m_fullScreen = false;
  if (m_maximizedBeforeFullScreen) {
    m_window.setGeometry(MonitorRect());
    m_maximized = true;
  } else if (m_savedNormal.isValid()) {
    m_window.setGeometry(m_savedNormal);
  }
  m_window.raise();
  UpdateShape(m_window.width(), m_window.height());
}

void WindowFrame::UpdateShape(int cx, int cy) {
  // A zero or negative size, as while minimised, leaves the mask as it is.
  if (cx <= 0 || cy <= 0) return;
  if (m_fullScreen) {
    m_window.setMask(QRegion(0, 0, cx, cy));
    return;
  }
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(0, 0, cx, cy), 5, 5);
  // Corners are rounded with a radius of 5 pixels, turned into a polygon for the region.
  QRegion region(rounded.toFillPolygon().toPolygon());
  // The top-left corner gets a larger arc: the part of the 30 x 30 corner
  // square outside the circle inscribed in (0, 0)-(60, 60) is cut away.
  const QRegion corner(0, 0, 30, 30);
  const QRegion circle(0, 0, 60, 60, QRegion::Ellipse);
  region = region.subtracted(corner.subtracted(circle));
  m_window.setMask(region);
}

void WindowFrame::StartMove(const QPoint& global) {
  if (m_maximized || m_fullScreen) return;
  QWindow* handle = m_window.windowHandle();
  // The platform's own move is tried first; only when it is refused does MoveTo move the window
  // itself, keeping the press's offset from the frame's corner.
  if (handle && handle->startSystemMove()) return;
  m_moving = true;
  m_moveOffset = global - m_window.frameGeometry().topLeft();
}

bool WindowFrame::MoveTo(const QPoint& global) {
  if (!m_moving) return false;
  m_window.move(global - m_moveOffset);
  return true;
}

void WindowFrame::Restore() {
  CAppSettings& settings = GetSettings();
  const ScreenSize screen = GetScreenSize();
  const WindowRect saved = settings.LoadWindowPos();
  // A saved place on a screen that is no longer there is brought back.
  const LayoutRect r = FitWindowToScreen({saved.left, saved.top, saved.right, saved.bottom},
                                         screen.width, screen.height);
  m_window.setGeometry(r.left, r.top, r.Width(), r.Height());
  UpdateShape(m_window.width(), m_window.height());
  // No place saved yet: four fifths of the screen, not the smallest size,
  // where file names are cut before their camera letter.
  if (!settings.HasWindowPos()) SetMediumSize();
  // Maximising after the restore makes ToggleMaximize keep the restored rectangle as the normal
  // one.
  if (settings.IsMaximized() && !m_maximized) ToggleMaximize();
}

void WindowFrame::Save() const {
  // Maximised and full screen are modes, not positions: the normal
  // rectangle is what the next start should restore.
  const QRect r = (m_fullScreen || m_maximized) && m_savedNormal.isValid() ? m_savedNormal
                                                                           : m_window.geometry();
  CAppSettings& settings = GetSettings();
  settings.SaveWindowPos(WindowRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
  // Full screen is not saved; since entering it clears m_maximized, a window closed in full screen
  // saves not maximised even if it was before.
  settings.SetMaximized(m_maximized);
}
