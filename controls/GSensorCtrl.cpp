/*
 * A Qt widget that draws a scrolling chart of motion-sensor axes over time, with a cursor, event
 * ticks, scale labels and one legend box per axis. A GSensorModel holds the samples, ranges, span
 * and legend state; the widget forwards setters to it and repaints. Each paint renders into an
 * off-screen image: PaintChart builds a StripChart from the model's columns and values,
 * PaintLabels draws the scale labels and legends and stores each legend's rectangle back in the
 * model. A left-button release passes the point to the model's ClickLegend, so clicks are matched
 * against the rectangles of the last paint.
 */
#include "controls/GSensorCtrl.h"

#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "painter/Curves.h"
#include "painter/Instruments.h"

namespace {

using Rect = GSensorModel::Rect;

QFont ChartFont(int pixelHeight) {
  QFont f(QStringLiteral("Arial"));
  f.setStyleHint(QFont::SansSerif);
  // A pixel size, rather than a point size, keeps the labels the same height in logical pixels
  // whatever the screen's DPI.
  f.setPixelSize(pixelHeight);
  f.setWeight(QFont::Normal);
  return f;
}

// A one-pixel 3-D frame: light on the top and left, dark on the bottom and
// right, around the inclusive rectangle r.
void Draw3dFrame(QPainter& p, const QRect& r, const QColor& light, const QColor& dark) {
  p.setPen(light);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  p.setPen(dark);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

}  // namespace

CGSensorCtrl::CGSensorCtrl(QWidget* parent) : QWidget(parent) {
  // Opaque painting is declared because paintEvent covers the whole widget with the buffer.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(60, 40);
  m_model.SetRange(kPlayerRangeG);
  m_model.SetTimeScale(kPlayerPixelsPerMs);
  m_model.SetSpanMode(GSensorModel::kSpanScaled);
}

QColor CGSensorCtrl::AxisColor(int axis) { return GAxisColor(axis); }

int CGSensorCtrl::SetSamples(std::vector<MotionSample> samples) {
  const int result = m_model.SetSamples(std::move(samples));
  update();
  return result;
}

int CGSensorCtrl::ClearSamples() {
  m_model.ClearSamples();
  update();
  return 1;
}

// Neither this nor the time scale or span setters call update(); the change appears at the next
// repaint.
void CGSensorCtrl::SetRange(double displayRange) { m_model.SetRange(displayRange); }

int CGSensorCtrl::SetTimeScale(double pixelsPerMs) {
  m_model.SetTimeScale(pixelsPerMs);
  return 1;
}

bool CGSensorCtrl::SetSpanMode(int mode) { return m_model.SetSpanMode(mode); }

void CGSensorCtrl::UpdateSpan() { m_model.UpdateSpan(); }

int CGSensorCtrl::SetPosition(int ms) {
  m_model.SetPosition(ms);
  update();
  return 1;
}

int CGSensorCtrl::SetInactive(bool flag) {
  m_model.SetInactive(flag);
  update();
  return 1;
}

int CGSensorCtrl::Refresh() {
  update();
  return 1;
}

void CGSensorCtrl::SetEventMarks(std::vector<double> ms) {
  m_model.SetEventMarks(std::move(ms));
  update();
}

void CGSensorCtrl::resizeEvent(QResizeEvent*) {
  // The plot width changes with the widget, so the span is worked out again at once.
  m_model.SetPlotWidth(GSensorModel::PlotRect(width(), height()).Width());
  m_model.UpdateSpan();
}

void CGSensorCtrl::paintEvent(QPaintEvent*) {
  // Drawn off-screen first and copied in one go, so the chart never flickers.
  // In device pixels, so that the curve stays sharp on a high-density screen.
  const qreal ratio = devicePixelRatioF();
  // The buffer is sized in device pixels; its pixel ratio lets drawImage at logical 0,0 cover the
  // widget exactly.
  QImage buffer(size() * ratio, QImage::Format_RGB32);
  buffer.setDevicePixelRatio(ratio);
  buffer.fill(Qt::black);
  {
    QPainter p(&buffer);
    PaintChart(p);
    PaintLabels(p);
  }
  QPainter(this).drawImage(0, 0, buffer);
}

void CGSensorCtrl::PaintChart(QPainter& p) {
  const Rect plot = GSensorModel::PlotRect(width(), height());
  // Set again on every paint, since the span below is computed from the current plot width.
  m_model.SetPlotWidth(plot.Width());
  const double span = m_model.PaintSpanMs(plot.Width());
  StripChart chart;
  chart.plot = QRect(plot.left, plot.top, plot.Width(), plot.Height());
  chart.zeroY = GSensorModel::ZeroY(plot);
  chart.cursorColor = CursorColor();
  const long long ticks = GSensorModel::TickCount(span);
  for (long long i = 0; i < ticks; ++i)
    chart.ticks.push_back({GSensorModel::TickX(plot, i, span), GSensorModel::TickLength(i)});

  // Each visible axis from the zero line at the left edge, one point per
  // column while there are samples.
  for (int axis = 0; axis < GSensorModel::kAxisCount; ++axis) {
    if (!m_model.CurvesVisible(axis)) continue;
    // Each curve starts on the zero line at the plot's left edge.
    StripChart::Curve curve{{QPoint(plot.left, chart.zeroY)}, AxisColor(axis)};
    for (int c = 0; c < plot.Width(); ++c) {
      const long long k = m_model.SampleIndexAt(m_model.ColumnTime(c, plot.Width(), span));
      // A negative index means no sample at that column's time; the curve stops there and the
      // remaining columns stay empty for that axis.
      if (k < 0) break;
      const double g = m_model.Component(static_cast<std::size_t>(k), axis);
      curve.points << QPoint(plot.left + c, m_model.ValueToY(g, plot));
    }
    chart.curves.push_back(std::move(curve));
  }
  chart.eventXs = m_model.EventMarkXs(plot, span);
  chart.cursorX = m_model.CursorX(plot, span);
  PaintStripChart(p, chart);
}

void CGSensorCtrl::PaintLabels(QPainter& p) {
  // An opaque black background puts a black box behind each label, so curves under it cannot make
  // the text hard to read.
  p.setBackgroundMode(Qt::OpaqueMode);
  p.setBackground(Qt::black);

  const QFont small = ChartFont(10);
  p.setFont(small);
  p.setPen(Qt::white);
  const int ascent = QFontMetrics(small).ascent();
  const int h = (height() - 20) / 6;
  // The space below the top 20 pixels is cut into sixths and labels sit at 1/6, 3/6 and 5/6,
  // raised 10 pixels: a height of 140 gives h = 20 and rows at 30, 70 and 110.
  const int ys[3] = {20 + h - 10, 20 + 3 * h - 10, 20 + 5 * h - 10};
  for (int i = 0; i < 3; ++i) {
    p.drawText(4, ys[i] + ascent, QString::fromStdString(m_model.ScaleLabel(i)));
  }

  const QFont big = ChartFont(13);
  p.setFont(big);
  const QFontMetrics fm(big);
  const auto values = m_model.ValuesAtCursor();
  int x = 40;
  for (int axis = 0; axis < GSensorModel::kAxisCount; ++axis) {
    const QString text = QString::fromStdString(GSensorModel::LegendText(axis, values[axis]));
    const int w = fm.horizontalAdvance(text);
    const int th = fm.height();
    const bool dimmed = m_model.LegendDimmed(axis);
    // An axis that is not dimmed is drawn one pixel down and right, with a lighter frame.
    const int shift = dimmed ? 0 : 1;
    const QRect box(x - 1 + shift, 2 - 1 + shift, w + 2, th + 2);
    if (dimmed) {
      Draw3dFrame(p, box, QColor(100, 100, 100), QColor(50, 50, 50));
    } else {
      Draw3dFrame(p, box, QColor(130, 130, 130), QColor(80, 80, 80));
    }
    p.setPen(dimmed ? QColor(160, 160, 160) : AxisColor(axis));
    p.drawText(x + shift, 2 + shift + fm.ascent(), text);
    // Stored in widget coordinates, which is what mouseReleaseEvent later hands to ClickLegend.
    m_model.SetLegendRect(axis, {x + shift, 2 + shift, x + shift + w, 2 + shift + th});
    x += w + 8;
  }
  p.setBackgroundMode(Qt::TransparentMode);
}

void CGSensorCtrl::mousePressEvent(QMouseEvent* e) {
  // Qt grabs the mouse for the press, so the release arrives here.
  e->accept();
}

void CGSensorCtrl::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint pt = e->position().toPoint();
  // The point reaches the model, which holds the legend rectangles from the last paint; update()
  // then redraws with the model's new state.
  m_model.ClickLegend(pt.x(), pt.y());
  update();
}

void CGSensorCtrl::mouseMoveEvent(QMouseEvent* e) {
  // While the left button is held, each move repaints the chart.
  if (e->buttons() & Qt::LeftButton) update();
}

// Accepted so the double click is not passed on to the parent widget.
void CGSensorCtrl::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }
