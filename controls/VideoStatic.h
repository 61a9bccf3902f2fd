// CVideoStatic: a video surface, a QWidget holding the native window libVLC draws into.
#pragma once

#include <QBackingStore>
#include <QWidget>
#include <QWindow>
#include <memory>

class CVideoStatic;
class VideoLabelWindow;

// The native window the media player renders into. Its mouse input is
// forwarded to the owning surface so that double-clicks over the video
// still reach the application.
class NativeVideoWindow : public QWindow {
  Q_OBJECT
 public:
  explicit NativeVideoWindow(CVideoStatic* owner);

 protected:
  void exposeEvent(QExposeEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;

 private:
  void Fill();

  CVideoStatic* m_owner;  // owns this window (through its container)
  std::unique_ptr<QBackingStore> m_store;
};

// A video surface: near-black between playbacks, with an optional large
// running count (shown during a media scan). A press emits pressed, a
// double-click fullScreenRequested. The picture itself goes into a native child window
// whose id VideoWindowId() hands to the media player
// (libvlc_media_player_set_xwindow on X11); it is hidden while the count is
// shown.
class CVideoStatic : public QWidget {
  Q_OBJECT
 public:
  explicit CVideoStatic(QWidget* parent = nullptr);
  ~CVideoStatic() override;

  // Native window id for the media player; creates the window on first use.
  WId VideoWindowId();
  QWindow* VideoWindow() const { return m_window; }
  QWidget* VideoContainer() const { return m_container; }

  // The channel's name in the picture's top left corner; empty hides it.
  void SetLabel(const QString& text);
  // The name shown now (empty while none is).
  QString Label() const;

  void SetCountVisible(bool flag);
  void SetCount(int n);
  bool CountVisible() const { return m_countVisible; }
  int Count() const { return m_count; }
  static QString CountText(int n);

  // Called for a press / double-click anywhere on the surface.
  void OnPress();
  void OnDoubleClick();
  // A right press over the picture, at `pos` on the surface.
  void OnContextMenu(QPoint pos, QPoint globalPos);
  // Pointer input over the picture, at `pos` in the surface's pixels: a
  // wheel turn, and a move (a drag while the left button is down).
  void OnWheel(QPointF pos, int angleDelta);
  void OnMove(QPointF pos, bool leftDown);

 signals:
  void pressed();
  void fullScreenRequested();
  // `at` and `delta` as fractions of the surface (0..1 across and down).
  void wheelTurned(QPointF at, int angleDelta);
  void dragged(QPointF delta);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;

 private:
  void UpdateContainer();
  QPointF Fraction(QPointF pos) const;

  NativeVideoWindow* m_window = nullptr;
  QWidget* m_container = nullptr;
  VideoLabelWindow* m_label = nullptr;  // a child of m_window
  QString m_labelText;
  bool m_countVisible = false;
  int m_count = 0;
  QPointF m_dragFrom{-1, -1};  // where the left button went down or last moved
};
