// The painter layer drawn into real images: where the route, its mark and
// the curves land, checked by the pixels.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "painter/Curves.h"
#include "painter/Instruments.h"
#include "painter/RouteInset.h"

namespace {

TrackFix Fix(double offsetMs, double lat, double lon, double kmh, bool valid = true) {
  TrackFix f;
  f.offsetMs = offsetMs;
  f.position = GeoPosition{lat, lon};
  f.speedMps = kmh / 3.6;
  f.state = valid ? FixState::k3D : FixState::kNone;
  return f;
}

RouteRuns RunsOf(const std::vector<TrackFix>& fixes, double fromMs, double toMs) {
  RouteRuns route;
  route.Add(fixes, fromMs, toMs);
  return route;
}

QImage Canvas(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

// The brightest of each channel around a point: anti-aliased lines spread
// over neighbouring pixels.
QRgb Around(const QImage& img, int x, int y) {
  int r = 0, g = 0, b = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const QRgb c = img.pixel(x + dx, y + dy);
      r = std::max(r, qRed(c)), g = std::max(g, qGreen(c)), b = std::max(b, qBlue(c));
    }
  }
  return qRgb(r, g, b);
}

bool Reddish(QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; }

// North up, east right, the shape kept (a degree of longitude is shorter
// by the cosine of the latitude), the route inside the box, a lost fix
// breaking the line, a still car drawn in the middle.
TEST(RouteInset, ProjectionKeepsNorthUpAndTheShape) {
  const QRectF box(10, 20, 200, 100);
  struct Case {
    const char* name;
    std::vector<TrackFix> fixes;
    std::size_t runs;
  } cases[] = {
      {"east then north at 60 degrees",
       {Fix(0, 60, 10, 50), Fix(1000, 60, 10.02, 50), Fix(2000, 60.01, 10.02, 50)},
       1},
      {"a lost fix in the middle",
       {Fix(0, 48.85, 2.29, 50), Fix(1000, 48.86, 2.30, 0, false), Fix(2000, 48.87, 2.31, 50),
        Fix(3000, 48.88, 2.30, 50)},
       2},
      {"standing still", {Fix(0, 48.85, 2.29, 0), Fix(1000, 48.85, 2.29, 0)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RouteRuns route = RunsOf(c.fixes, 0, 1e9);
    ASSERT_EQ(route.runs.size(), c.runs);
    const RouteProjection projection(route, box);
    ASSERT_TRUE(projection.Valid());
    for (const auto& run : route.runs) {
      for (const GeoPosition& g : run) EXPECT_TRUE(box.contains(projection.At(g)));
    }
    const GeoPosition first = *c.fixes.front().position;
    const QPointF at = projection.At(first);
    const QPointF north = projection.At({first.latitude + 0.001, first.longitude});
    const QPointF east = projection.At({first.latitude, first.longitude + 0.001});
    EXPECT_LT(north.y(), at.y());
    EXPECT_NEAR(north.x(), at.x(), 1e-9);
    EXPECT_GT(east.x(), at.x());
    // The cosine of the route's middle latitude, close to the first fix's.
    const double cosine = std::cos(first.latitude * 3.14159265358979 / 180);
    EXPECT_NEAR((east.x() - at.x()) / (at.y() - north.y()), cosine, 1e-3);
  }
  EXPECT_TRUE(RunsOf(cases[0].fixes, 5000, 6000).Empty());
  const QPointF still =
      RouteProjection(RunsOf(cases[2].fixes, 0, 1e9), box).At(*cases[2].fixes[0].position);
  EXPECT_EQ(still, box.center());
}

TEST(RouteInset, TheMarkSitsOnTheRoute) {
  const std::vector<TrackFix> fixes = {Fix(0, 48.85, 2.29, 50), Fix(1000, 48.86, 2.30, 50),
                                       Fix(2000, 48.87, 2.29, 50)};
  const RouteRuns route = RunsOf(fixes, 0, 1e9);
  QImage img = Canvas(160, 160);
  const QRectF box(0, 0, 160, 160);
  {
    QPainter p(&img);
    PaintRouteInset(p, box, route, *fixes[1].position);
  }
  const QPoint mark = RouteProjection(route, box).At(*fixes[1].position).toPoint();
  EXPECT_TRUE(Reddish(img.pixel(mark))) << std::hex << img.pixel(mark);
  EXPECT_FALSE(Reddish(img.pixel(RouteProjection(route, box).At(*fixes[0].position).toPoint())));
  EXPECT_GT(qAlpha(img.pixel(2, 80)), 150);  // the neutral background is drawn
}

// The marked moment's line and the curve's height, per curve kind.
TEST(Curves, MarkedMomentAndValuesLandWhereTheyBelong) {
  std::vector<TrackFix> fixes;
  std::vector<MotionSample> samples;
  for (int i = 0; i <= 100; ++i) {
    fixes.push_back(Fix(i * 100.0, 48.85, 2.29, 60));  // 60 km/h: the top is 60
    samples.push_back({i * 100.0, 1.0, -1.0, 0});
  }
  const QRectF box(0, 0, 400, 200);
  const CurveSpan span{0, 10000, 2500};
  QImage speed = Canvas(400, 200), g = Canvas(400, 200);
  {
    QPainter p(&speed);
    PaintSpeedCurve(p, box, fixes, span, false);
  }
  {
    QPainter p(&g);
    PaintGCurves(p, box, samples, span, 2.0);
  }
  // The plot starts below the caption; the cursor at a quarter of its width.
  const int label = 20;
  const QRect plot = box.toAlignedRect().adjusted(4, label + 6, -4, -4);
  const int cursorX = plot.left() + plot.width() / 4;
  const int midY = plot.top() + plot.height() / 2;
  for (const QImage* img : {&speed, &g}) {
    const QRgb c = img->pixel(cursorX, midY + 7);
    EXPECT_GT(qBlue(c), 200) << std::hex << c;
  }
  // 60 of 60 km/h at the plot's top; +1 g and -1 g at a quarter from top and bottom.
  EXPECT_GT(qBlue(Around(speed, plot.left() + 50, plot.top())), 200);
  const QRgb yellow = Around(g, plot.left() + 50, plot.top() + plot.height() / 4);
  EXPECT_GT(qRed(yellow), 200);
  EXPECT_GT(qGreen(yellow), 200);
  const QRgb green = Around(g, plot.left() + 50, plot.top() + plot.height() * 3 / 4);
  EXPECT_GT(qGreen(green), 200);
  EXPECT_LT(qRed(green), 120);
}

// The G meter's dot stays inside its ring however hard the push.
TEST(Instruments, GMeterDotStaysInsideTheRing) {
  struct Case {
    double x, y;
    QPoint dot;
  } cases[] = {{0, 0, {50, 50}}, {0, 0.5, {50, 30}}, {0, -5, {50, 90}}, {5, 0, {89, 50}}};
  for (const Case& c : cases) {
    QImage img = Canvas(100, 100);
    {
      QPainter p(&img);
      PaintGMeter(p, QRectF(0, 0, 100, 100), c.x, c.y, 1.0);
    }
    const QRgb at = img.pixel(c.dot);
    EXPECT_GT(qRed(at), 200) << c.x << "," << c.y;
    EXPECT_GT(qGreen(at), 150) << c.x << "," << c.y;
    EXPECT_LT(qBlue(at), 80) << c.x << "," << c.y;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
