// VideoLabelWindow: a channel's name over its picture, a small window inside
// the native window the media player draws into.
#pragma once

#include <QBackingStore>
#include <QPainter>
#include <QString>
#include <QWindow>
#include <memory>

// The media player draws into a window of its own that it makes inside the
// video window, so nothing painted on the video window itself shows. The
// name is an opaque child window of the video window instead, raised above
// every window the player maps beside it. It is not a widget: a native
// child widget in a window that also composes the map's view breaks that
// composition.
class VideoLabelWindow : public QWindow {
  Q_OBJECT
 public:
  explicit VideoLabelWindow(QWindow* videoWindow);
  ~VideoLabelWindow() override;

  // Shows `text` in the top left corner, or hides the label for an empty text.
  void SetText(const QString& text);
  QString Text() const { return m_text; }

  // The label's size for its text, in device-independent pixels.
  static QSize SizeFor(const QString& text);
  // Draws the label for `text` at the top left of `p`'s device, or at its
  // place over a picture when `inset`.
  static void Draw(QPainter& p, const QString& text, bool inset);

 protected:
  void exposeEvent(QExposeEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void Paint();

  QString m_text;
  std::unique_ptr<QBackingStore> m_store;
};
