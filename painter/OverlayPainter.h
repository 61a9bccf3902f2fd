#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

#include "export/OverlayRenderer.h"
#include "painter/CarSignalsPainter.h"
#include "painter/RouteInset.h"

// The export's overlay drawn with the window's instruments: a translucent
// block at the top edge of the main picture with the camera's clock and
// the speed (preset minimal), plus the heading with a compass rose, a G
// meter and a route inset with the position, and for a car that records its
// own signals a row of them (preset full); each picture
// of a composed clip labelled with its channel, a picture in picture
// framed. Text at 5.6 % of the picture height, in the scene's language and
// speed unit. What never changes is drawn once in Begin; a frame redraws
// only the block's texts and the route's mark, and only when they change.
class OverlayPainter : public OverlayRenderer {
 public:
  bool Begin(const OverlayScene& scene) override;
  const OverlayImage& Draw(const OverlayMoment& moment) override;

  // The rectangles of the text block and the route inset (empty when the
  // preset has none), for tests and the dialog's preview.
  QRect Block() const { return m_block; }
  QRect Inset() const { return m_inset; }

 private:
  struct Texts {
    QString clock, speed, unit, heading, g;
    std::optional<double> headingDeg;
    double gx = 0, gy = 0;
    std::optional<GeoPosition> position;
    std::optional<CarSignalSample> carSignals;
    QString Key() const;
  };

  QString Text(int id) const;
  Texts TextsOf(const OverlayMoment& moment) const;
  void PlanBlock(const OverlayPicture& main);
  void PaintStatic();
  void PaintLabel(QPainter& p, const OverlayPicture& picture);
  void Restore(const QRect& r);
  void PaintBlock(QPainter& p, const Texts& t);
  void AddRect(const QRect& r);

  OverlayScene m_scene;
  QImage m_base;  // the parts drawn once
  QImage m_work;  // the base with the frame's texts and mark
  QRect m_block, m_inset;
  qreal m_em = 0;
  std::unique_ptr<RouteProjection> m_projection;
  OverlayImage m_image;
  QString m_lastKey;
  CarSignalWords m_signalWords;  // loaded when the scene has the car's signals
};

// A factory for the export: a new OverlayPainter per export.
OverlayRendererFactory OverlayPainterFactory();
