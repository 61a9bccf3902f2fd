// CPictureSurface is not a design class: a video surface without a native
// window, painting the pictures a RecordingChain hands it.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// Paints the last picture given, scaled to fit with its shape kept (the
// rest near-black), and the channel's label over its top-left corner on an
// opaque backing, so the label is read above the video without a window of
// its own. A plain widget: the window composes it like any other.
class PictureSurface : public QWidget {
 public:
  explicit PictureSurface(QWidget* parent = nullptr);

  void Show(const QImage& picture);
  void Clear();
  void SetLabel(const QString& label);
  const QString& Label() const { return m_label; }
  // Where the picture lies in the widget (empty without a picture).
  QRect PictureRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QImage m_picture;
  QString m_label;
};
