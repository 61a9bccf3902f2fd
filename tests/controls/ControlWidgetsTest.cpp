// The controls as widgets: rendered offscreen (or under Xvfb), driven with
// synthetic mouse input, checked by the signals they emit and by a few
// pixel colours.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <vector>

#include "controls/CarSignalsCtrl.h"
#include "controls/GSensorCtrl.h"
#include "controls/GdipButton.h"
#include "controls/ImageResources.h"
#include "controls/MySliderControl.h"
#include "controls/PngCompassStatic.h"
#include "controls/PngStatic.h"
#include "controls/QorToolTipCtrl.h"
#include "controls/SpeedLabelStatic.h"
#include "controls/StatusBoardStatic.h"
#include "controls/VideoSlider.h"
#include "controls/VideoStatic.h"
#include "controls/VideoStaticBg.h"
#include "painter/StyledText.h"

namespace {

// Converted to RGB32 so pixel() values can be compared directly with qRgb colours.
QImage Grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Counts the pixels of one colour, comparing only the low 24 bits so the alpha byte of either
// value does not matter.
int CountColour(const QImage& img, QRgb colour) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  }
  return n;
}

// Tolerance of 12 per channel pair, so antialiased or tinted grey still counts as grey.
bool IsGreyish(QRgb c) {
  return std::abs(qRed(c) - qGreen(c)) < 12 && std::abs(qGreen(c) - qBlue(c)) < 12;
}

// A real double-click as the window system delivers it.
void DoubleClick(QWidget* w, QPoint pos) {
  // A full first click, then the double-click event, then a closing release. The tests below count
  // how often a widget reacts to this whole sequence, for example one net unit switch or two
  // toggles.
  QTest::mouseClick(w, Qt::LeftButton, {}, pos);
  QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
  QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
}

// --- G-sensor chart ---------------------------------------------------------

class GSensorCtrlTest : public ::testing::Test {
 protected:
  // `count` samples of `g`, 10 a second (0: all at the start, unplaceable),
  // on the player's ±2 G chart.
  void Load(CGSensorCtrl& c, MotionSample g, std::size_t count, double perSecond = 10) {
    // All samples are copies of g; only their offsets differ.
    std::vector<MotionSample> v(count, g);
    for (std::size_t k = 0; k < count; ++k)
      v[k].offsetMs = perSecond > 0 ? static_cast<double>(k) * 1000.0 / perSecond : 0;
    c.resize(560, 140);
    c.ClearSamples();
    c.SetSamples(v);
    // 30 s in: a quarter of the way through the 1200-sample, 120 s recordings used below.
    c.SetPosition(30000);
  }
  // Colours the grabs are checked against. The pixel checks show X drawn yellow and Y drawn green.
  // Red is counted when Z is non-zero, and blue is the cursor.
  const QRgb kYellow = qRgb(255, 255, 0);
  const QRgb kGreen = qRgb(60, 255, 60);
  const QRgb kRed = qRgb(255, 60, 60);
  const QRgb kBlue = qRgb(0, 0, 255);
};

// Without samples the chart still paints its black plot, a white zero line and the blue cursor at
// the left edge, but no curves. The value at the cursor reads 0.
TEST_F(GSensorCtrlTest, EmptyChartShowsFrameCursorAndDimmedLegends) {
  CGSensorCtrl c;
  c.resize(560, 140);
  const QImage img = Grab(c);
  const auto plot = GSensorModel::PlotRect(560, 140);
  const int zeroY = GSensorModel::ZeroY(plot);
  // The zero line is white, and 20 px above it the plot background is black.
  EXPECT_EQ(img.pixel(300, zeroY), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(300, zeroY - 20), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(plot.left, plot.top + 10), kBlue);  // cursor at the left edge
  EXPECT_EQ(CountColour(img, kYellow), 0);
  EXPECT_EQ(CountColour(img, kGreen), 0);
  EXPECT_EQ(CountColour(img, kRed), 0);
  EXPECT_EQ(c.Model().ValuesAtCursor()[0], 0.0);
}

// X = +1 G, Y = -1 G and Z = 127/64 G, just under the 2 G bound, so all three curves fall inside
// the plot.
TEST_F(GSensorCtrlTest, CurvesLegendTogglesAndInactiveState) {
  CGSensorCtrl c;
  Load(c, {0, 1.0, -1.0, 127 / 64.0}, 1200);
  const auto plot = GSensorModel::PlotRect(560, 140);
  QImage img = Grab(c);
  // X at +1 G, Y at -1 G: a quarter of the plot height off the zero line.
  EXPECT_EQ(img.pixel(plot.left + 100, c.Model().ValueToY(1.0, plot)), kYellow);
  EXPECT_EQ(img.pixel(plot.left + 100, c.Model().ValueToY(-1.0, plot)), kGreen);
  EXPECT_GT(CountColour(img, kRed), 0);

  // The widget is shown and exposed before clicking, and the Y legend's rectangle must be
  // non-empty before its centre is used as a click point.
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  const auto& r = c.Model().LegendRect(GSensorModel::kAxisY);
  ASSERT_FALSE(r.IsEmpty());
  // Centre of the Y legend's rectangle.
  const QPoint yLegend((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  QTest::mouseClick(&c, Qt::LeftButton, {}, yLegend);
  EXPECT_FALSE(c.Model().AxisEnabled(GSensorModel::kAxisY));
  img = Grab(c);
  EXPECT_EQ(CountColour(img, kGreen), 0);  // curve gone, legend dimmed
  EXPECT_GT(CountColour(img, kYellow), 0);
  QTest::mouseClick(&c, Qt::LeftButton, {}, yLegend);
  EXPECT_TRUE(c.Model().AxisEnabled(GSensorModel::kAxisY));
  // A click in the plot, away from every legend, toggles no axis.
  QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(300, 100));  // outside the legends
  EXPECT_TRUE(c.Model().AxisEnabled(0) && c.Model().AxisEnabled(1) && c.Model().AxisEnabled(2));

  // Inactive hides every curve but keeps the blue cursor.
  c.SetInactive(true);
  img = Grab(c);
  EXPECT_EQ(CountColour(img, kYellow), 0);
  EXPECT_EQ(CountColour(img, kGreen), 0);
  EXPECT_EQ(CountColour(img, kRed), 0);
  EXPECT_GT(CountColour(img, kBlue), 0);  // the cursor stays
}

// -2 G equals the lower bound of the ±2 G chart, so the X curve must sit on the plot's bottom row,
// not outside it.
TEST_F(GSensorCtrlTest, BottomValueSitsOnThePlotEdge) {
  CGSensorCtrl c;
  Load(c, {0, -2.0, 0, 0}, 1200);
  const auto plot = GSensorModel::PlotRect(560, 140);
  const QImage img = Grab(c);
  EXPECT_EQ(img.pixel(plot.left + 100, plot.bottom), kYellow);
  EXPECT_DOUBLE_EQ(c.Model().ValuesAtCursor()[0], -2.0);
}

// 300 samples cover 30 s. At both widths the column just left of the plot's right edge must still
// show the X curve at +1 G, so the curve is stretched to the full width.
TEST_F(GSensorCtrlTest, AShortRecordingFillsAWideChart) {
  CGSensorCtrl c;
  Load(c, {0, 1.0, 0, 0}, 300);  // 30 s: 300 columns at 100 ms each
  for (int width : {560, 1400}) {
    c.resize(width, 140);
    // The cursor goes back to the start after each resize.
    c.SetPosition(0);
    const auto plot = GSensorModel::PlotRect(width, 140);
    const QImage img = Grab(c);
    EXPECT_EQ(img.pixel(plot.right - 1, c.Model().ValueToY(1.0, plot)), kYellow) << width;
  }
}

// With every offset at 0, painting succeeds but draws no curve.
TEST_F(GSensorCtrlTest, UnplaceableSamplesPaintWithoutCurves) {
  CGSensorCtrl c;
  Load(c, {0, 1.0, 0, 0}, 100, 0);
  c.SetPosition(1000);
  const QImage img = Grab(c);
  EXPECT_EQ(CountColour(img, kYellow), 0);
}

// --- compass, speed, progress -----------------------------------------------

TEST(CompassStatic, ImagesHeadingsAndGreyNoFix) {
  // Before any image is added, SetHeading returns 0 and the index stays 0.
  CPngCompassStatic compass;
  compass.resize(48, 48);
  EXPECT_EQ(compass.SetHeading(90), 0);  // no images: nothing changes
  EXPECT_EQ(compass.ImageIndex(), 0u);
  // The eight compass ids each add one image. An unknown id returns 0 and is not counted.
  for (int id = kPngCompassN; id <= kPngCompassNE; ++id) ASSERT_EQ(compass.AddImage(id), 1);
  EXPECT_EQ(compass.AddImage(99999), 0);
  EXPECT_EQ(compass.ImageCount(), 8u);

  // 90 degrees maps to image 7, which is E in the 1-based order N, NW, W, SW, S, SE, E, NE.
  EXPECT_EQ(compass.SetHeading(90), 1);
  EXPECT_EQ(compass.ImageIndex(), 7u);  // E
  // Index 9 is past the eight images; it is refused and the index stays 7.
  EXPECT_EQ(compass.SetImage(9), 0);
  EXPECT_EQ(compass.ImageIndex(), 7u);

  // The north needle is amber in colour and grey without a fix.
  compass.SetImage(1);
  // (24, 6) lies near the top centre of the 48×48 image, on the north needle. Amber means red
  // exceeds blue by more than 80.
  const QRgb colour = Grab(compass).pixel(24, 6);
  EXPECT_GT(qRed(colour), qBlue(colour) + 80);
  // Image 0 is the no-fix state and is drawn grey.
  compass.SetImage(0);
  EXPECT_TRUE(IsGreyish(Grab(compass).pixel(24, 6)));
}

TEST(SpeedLabel, UnitSwitchByClickAndInvalidFix) {
  CSpeedLabelStatic speed;
  speed.resize(80, 40);
  speed.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&speed));
  EXPECT_FALSE(speed.IsValid());  // no "0 Km/h" before anything is loaded
  speed.SetSpeed(100 * kMpsPerKmh, true);
  EXPECT_EQ(speed.Text(), QStringLiteral("100"));
  EXPECT_EQ(speed.Unit(), QStringLiteral("Km/h"));
  // A single click inside the display switches from Km/h to MPH, and the 100 km/h speed becomes "
  // 62".
  QTest::mouseClick(&speed, Qt::LeftButton, {}, QPoint(40, 20));
  EXPECT_FALSE(speed.IsKmh());
  EXPECT_EQ(speed.Text(), QStringLiteral(" 62"));
  EXPECT_EQ(speed.Unit(), QStringLiteral("MPH"));
  // A double-click ends with the unit switched once.
  DoubleClick(&speed, QPoint(40, 20));
  EXPECT_TRUE(speed.IsKmh());
  DoubleClick(&speed, QPoint(40, 20));
  EXPECT_FALSE(speed.IsKmh());
  // A release outside the display does not switch.
  QTest::mousePress(&speed, Qt::LeftButton, {}, QPoint(40, 20));
  QTest::mouseRelease(&speed, Qt::LeftButton, {}, QPoint(200, 20));
  EXPECT_FALSE(speed.IsKmh());

  // (5, 5, 5) is the background. Some of it shows, but less than the full 80×40, so digits were
  // drawn.
  const QImage shown = Grab(speed);
  EXPECT_GT(CountColour(shown, qRgb(5, 5, 5)), 0);
  EXPECT_LT(CountColour(shown, qRgb(5, 5, 5)), 80 * 40);  // digits drawn
  // With the second argument false, nothing but the background is painted: all 3200 pixels.
  speed.SetSpeed(0, false);
  EXPECT_EQ(CountColour(Grab(speed), qRgb(5, 5, 5)), 80 * 40);  // background only
}

// The board stays hidden until a percentage is set.
TEST(StatusBoard, ModuloShareTextAndPattern) {
  QWidget parent;
  CStatusBoardStatic board(&parent);
  board.setGeometry(0, 0, 300, 30);
  EXPECT_TRUE(board.isHidden());
  board.SetPattern(kBmpProgressPattern);
  // 150 wraps to a share of 49 (150 − 101), while the text keeps "150 %".
  board.SetPercent(150);
  EXPECT_FALSE(board.isHidden());
  EXPECT_EQ(board.Percent(), 49);
  EXPECT_EQ(board.Text(), QStringLiteral("150 %"));
  QImage img = Grab(board);
  // The filled part is 300 × 49 / 100 = 147 px wide, so x 60 lies in the tiles and x 240 in the
  // background.
  EXPECT_GT(qBlue(img.pixel(60, 6)), 200);  // light blue tile in the filled part
  EXPECT_EQ(img.pixel(240, 6), qRgb(5, 5, 5));
  board.SetPercent(100);
  img = Grab(board);
  // At 100 the fill reaches x 294, near the right edge.
  EXPECT_GT(qBlue(img.pixel(294, 6)), 200);
}

// --- sliders ----------------------------------------------------------------

void Wheel(QWidget& w, int angle) {
  const QPointF at(w.width() / 2, w.height() / 2);
  QWheelEvent e(at, w.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(&w, &e);
}

TEST(Sliders, SeekSliderJumpsAndReports) {
  CVideoSlider slider;
  QSignalSpy seeks(&slider, &CVideoSlider::seekRequested);
  slider.resize(212, 20);  // channel from x 6 to 206
  slider.setRange(0, 1000);
  slider.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));

  // x 106 is the middle of the 200 px channel starting at x 6, so (106 − 6) / 200 × 1000 = 500.
  QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(106, 10));
  EXPECT_EQ(slider.value(), 500);
  EXPECT_TRUE(seeks.isEmpty());                               // a press alone reports nothing
  EXPECT_EQ(Grab(slider).pixel(106, 10), qRgb(240, 0, 180));  // pressed thumb
  // Dragging past the channel's right end clamps to the maximum.
  QTest::mouseMove(&slider, QPoint(400, 10));
  EXPECT_EQ(slider.value(), 1000);
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(400, 10));
  EXPECT_EQ(slider.value(), 1000);
  // Two reports after the drag and the release, the last carrying 1000.
  ASSERT_EQ(seeks.count(), 2);
  EXPECT_EQ(seeks.at(1).at(0).toInt(), 1000);

  // x 2 is left of the channel, so the click clamps to 0 and adds one report.
  QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(2, 10));
  EXPECT_EQ(slider.value(), 0);
  ASSERT_EQ(seeks.count(), 3);
  EXPECT_EQ(seeks.at(2).at(0).toInt(), 0);
  const QImage img = Grab(slider);
  EXPECT_EQ(img.pixel(6, 10), qRgb(100, 250, 100));  // thumb at the start
  EXPECT_EQ(img.pixel(150, 10), qRgb(0, 0, 0));      // black channel

  // With nothing to seek in, a click, a drag, the wheel and the keys leave
  // the dot where it is and report nothing.
  bool seekable = false;
  // While the gate returns false, mouse, wheel and key input are all ignored; the value stays 0
  // and no report is added.
  slider.SetInputGate([&seekable] { return seekable; });
  QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(106, 10));
  QTest::mouseMove(&slider, QPoint(150, 10));
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(150, 10));
  Wheel(slider, 120);
  QTest::keyClick(&slider, Qt::Key_Right);
  EXPECT_EQ(slider.value(), 0);
  EXPECT_EQ(seeks.count(), 3);
  seekable = true;
  // With the gate open again, the same click position gives 500 as before.
  QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(106, 10));
  EXPECT_EQ(slider.value(), 500);

  // A slider without width keeps working.
  slider.resize(0, 20);
  EXPECT_EQ(slider.PositionFromPoint(50), 0);
}

TEST(Sliders, VolumeSliderReportsTheNewVolume) {
  QWidget owner;
  CMySliderControl volume(&owner);
  QSignalSpy changes(&volume, &CMySliderControl::volumeChanged);
  volume.setGeometry(0, 0, 112, 20);  // channel from 6 to 106
  volume.setRange(0, 100);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  // x 56 is the middle of the 100 px channel from 6, so the value is 50; x 31 gives (31 − 6) / 100
  // × 100 = 25.
  QTest::mousePress(&volume, Qt::LeftButton, {}, QPoint(56, 10));
  EXPECT_EQ(volume.value(), 50);
  QTest::mouseMove(&volume, QPoint(31, 10));
  EXPECT_EQ(volume.value(), 25);
  QTest::mouseRelease(&volume, Qt::LeftButton, {}, QPoint(31, 10));
  // Two reports in total, the last carrying the value left by the drag.
  ASSERT_EQ(changes.count(), 2);
  EXPECT_EQ(changes.at(1).at(0).toInt(), 25);
  // The volume thumb is drawn red at its new place.
  EXPECT_EQ(Grab(volume).pixel(31, 10), qRgb(255, 0, 0));
}

// Wheel and arrow-key steps move the value and report it through the same
// signal as a drag; a step against a bound reports nothing.
void ExpectStepsReported(SkinSlider& s, QSignalSpy& spy, int max) {
  // Starts from the middle of the range so both wheel directions have room.
  s.resize(112, 20);
  s.setRange(0, max);
  s.setValue(max / 2);

  // One notch up raises the value above the middle and reports exactly once with the new value.
  Wheel(s, 120);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_GT(s.value(), max / 2);
  EXPECT_EQ(spy.at(0).at(0).toInt(), s.value());

  // Two notches down end below the middle, again with one report.
  Wheel(s, -240);
  ASSERT_EQ(spy.count(), 2);
  EXPECT_LT(s.value(), max / 2);
  EXPECT_EQ(spy.at(1).at(0).toInt(), s.value());

  const int before = s.value();
  // One Right arrow step adds exactly 1.
  QTest::keyClick(&s, Qt::Key_Right);
  ASSERT_EQ(spy.count(), 3);
  EXPECT_EQ(spy.at(2).at(0).toInt(), before + 1);

  // Neither setValue nor a wheel step at the minimum adds a report; the count stays 3.
  s.setValue(0);
  Wheel(s, -120);
  EXPECT_EQ(s.value(), 0);
  EXPECT_EQ(spy.count(), 3);
}

// The same checks run on both slider kinds through their common SkinSlider base.
TEST(Sliders, WheelAndKeyStepsReportTheNewValue) {
  CVideoSlider seek;
  QSignalSpy seeks(&seek, &CVideoSlider::seekRequested);
  ExpectStepsReported(seek, seeks, 1000);
  CMySliderControl volume;
  QSignalSpy volumes(&volume, &CMySliderControl::volumeChanged);
  ExpectStepsReported(volume, volumes, 100);
}

// --- skin toolkit -----------------------------------------------------------

TEST(ImageButton, ToggleOncePerClickAndFaces) {
  CGdipButton plain;
  plain.resize(48, 48);
  ASSERT_TRUE(plain.LoadNormalImage(kPngStop));
  // Toggle mode is refused for a button without an alternate image, and a click leaves it on its
  // normal image.
  plain.SetToggleMode(true);  // no alternate: ignored
  EXPECT_FALSE(plain.ToggleMode());
  plain.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
  QTest::mouseClick(&plain, Qt::LeftButton, {}, QPoint(24, 24));
  EXPECT_FALSE(plain.IsAlternate());

  CGdipButton play;
  play.resize(48, 48);
  ASSERT_TRUE(play.LoadNormalImage(kPngPlay));
  ASSERT_TRUE(play.LoadAlternateImage(kPngPause));
  play.SetToggleMode(true);
  std::vector<bool> seen;
  // Records the state as seen inside the clicked() receiver, so it shows whether the flip happened
  // before the signal.
  QObject::connect(&play, &QAbstractButton::clicked, [&] { seen.push_back(play.IsAlternate()); });
  play.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&play));
  QTest::mouseClick(&play, Qt::LeftButton, {}, QPoint(24, 24));
  EXPECT_TRUE(play.IsAlternate());
  for (int i = 0; i < 3; ++i) play.repaint();  // repaints never flip
  EXPECT_TRUE(play.IsAlternate());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0]);                // receivers of clicked() see the new state
  DoubleClick(&play, QPoint(24, 24));  // two presses, two flips
  EXPECT_TRUE(play.IsAlternate());
  EXPECT_EQ(seen.size(), 3u);

  // The play glyph is amber; the grey face shows it grey, whatever the mouse does.
  play.SetImageType(CGdipButton::kNormal);
  const QPoint glyph(24, 22);
  EXPECT_GT(qRed(Grab(play).pixel(glyph)), qBlue(Grab(play).pixel(glyph)) + 80);
  // The disabled type shows the grey face even while pressed, and its release does not flip the
  // image.
  play.SetImageType(CGdipButton::kDisabled);
  QTest::mousePress(&play, Qt::LeftButton, {}, QPoint(24, 24));
  EXPECT_EQ(play.CurrentFace(), CGdipButton::kFaceGrey);
  EXPECT_TRUE(IsGreyish(Grab(play).pixel(glyph)));
  QTest::mouseRelease(&play, Qt::LeftButton, {}, QPoint(24, 24));
  EXPECT_EQ(play.ImageType(), CGdipButton::kDisabled);  // no flip while grey
  // Back on the normal type, the button leaves the grey face and is not on its alternate image.
  play.SetImageType(CGdipButton::kNormal);
  EXPECT_NE(play.CurrentFace(), CGdipButton::kFaceGrey);
  EXPECT_FALSE(play.IsAlternate());
}

TEST(ImageStatic, ColourWhenActiveGreyOtherwise) {
  CPngStatic gps;
  gps.resize(36, 32);
  ASSERT_TRUE(gps.LoadPng(kPngGps));
  gps.SetActive(true);
  // The GPS glyph is green while active: green exceeds red by more than 60.
  const QRgb on = Grab(gps).pixel(12, 20);
  EXPECT_GT(qGreen(on), qRed(on) + 60);
  gps.SetActive(false);
  EXPECT_TRUE(IsGreyish(Grab(gps).pixel(12, 20)));

  // Without a fix the compass and the GPS indicator are drawn faint.
  CPngCompassStatic compass;
  compass.resize(48, 48);
  compass.AddImage(kPngCompassN);
  // Renders the widget over black and returns the highest grey level of any pixel.
  auto brightest = [](QWidget& w) {
    QImage img(w.size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    int most = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) most = std::max(most, qGray(img.pixel(x, y)));
    return most;
  };
  // Each instrument with a function that switches it between live and no fix.
  const std::pair<QWidget*, std::function<void(bool)>> instruments[] = {
      {&gps, [&gps](bool live) { gps.SetActive(live); }},
      {&compass, [&compass](bool live) { compass.SetImage(live ? 1 : 0); }},
  };
  for (const auto& [widget, setLive] : instruments) {
    setLive(true);
    const int live = brightest(*widget);
    setLive(false);
    // Faint means the brightest pixel drops below 60% of its live value.
    EXPECT_LT(brightest(*widget), live * 0.6) << widget->metaObject()->className();
  }

  CPngStatic empty;
  // An unknown id fails to load and leaves the widget without an image.
  EXPECT_FALSE(empty.LoadPng(4242));
  EXPECT_FALSE(empty.HasImage());
}

// Each image id must load at its listed logical size and also have a file at twice that size.
TEST(SkinImages, EveryNumberedImageLoadsAtItsSize) {
  const struct {
    int id, w, h;
  } table[] = {
      {kPngPlay, 64, 64},
      {kPngPause, 64, 64},
      {kPngStop, 64, 64},
      {kPngFast, 64, 64},
      {kPngSlow, 64, 64},
      {kPngConf, 64, 48},
      {kPngOpen, 64, 48},
      {kPngSnap, 64, 48},
      {kPngSave, 64, 48},
      {kPngDelete, 64, 48},
      {kPngLoop, 32, 32},
      {kPngLoopOff, 32, 32},
      {kPngKml, 32, 32},
      {kPngMap, 32, 32},
      {kPngGsr, 32, 32},
      {kPngLock, 32, 32},
      {kPngClose, 32, 33},
      {kPngMaximise, 32, 33},
      {kPngMinimise, 32, 33},
      {kPngAbout, 32, 33},
      {kPngVolume, 24, 44},
      {kPngVolumeMuted, 24, 44},
      {kPngSizeSmall, 16, 16},
      {kPngSizeMedium, 16, 16},
      {kPngSizeLarge, 16, 16},
      {kPngGps, 36, 32},
      {kBmpLockIcons, 96, 24},
      {kBmpCheckMark, 32, 32},
      {kBmpProgressPattern, 30, 30},
      {kBmpLogo, 733, 459},
      {kBmpBlack, 320, 240},
      {kIconApp, 256, 256},
  };
  for (const auto& t : table) {
    CGdiPlusBitmapResource img;
    ASSERT_TRUE(img.LoadResourceImage(t.id)) << t.id;
    EXPECT_EQ(img.Width(), t.w) << t.id;
    EXPECT_EQ(img.Height(), t.h) << t.id;
    // Each has a rendering at twice the size for high-density screens.
    qreal ratio = 0;
    // Asking for scale 2 returns the path of the double-size file and sets ratio to 2.
    ASSERT_TRUE(img.LoadImageFile(ImageResourcePath(t.id, 2, &ratio))) << t.id;
    EXPECT_EQ(ratio, 2) << t.id;
    EXPECT_EQ(img.Image().size(), QSize(t.w, t.h) * 2) << t.id;
  }
  // All eight compass images are 48 px wide.
  for (int id = kPngCompassN; id <= kPngCompassNE; ++id) {
    CGdiPlusBitmapResource img;
    ASSERT_TRUE(img.LoadResourceImage(id)) << id;
    EXPECT_EQ(img.Width(), 48);
  }
  CGdiPlusBitmapResource img;
  // Loading a PNG id under the "BMP" type fails, as does id 1, and the object stays empty.
  EXPECT_FALSE(img.LoadResourceImage(kPngPlay, "BMP"));
  EXPECT_FALSE(img.LoadResourceImage(1));
  EXPECT_TRUE(img.IsEmpty());
}

TEST(StyledText, GradientsAreAnchoredToThePainterNotTheText) {
  // Draws the same text at height y on black and crops a 26 px band around it.
  auto render = [](double y) {
    QImage img(200, 300, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    DrawWarmText(p, QStringLiteral("MMMMMM"), 10, y, 12);
    p.end();
    return img.copy(0, static_cast<int>(y) - 6, 200, 26);
  };
  auto mean = [](const QImage& img) {
    long r = 0, g = 0, n = 0;
    for (int y = 0; y < img.height(); ++y) {
      for (int x = 0; x < img.width(); ++x) {
        const QRgb c = img.pixel(x, y);
        if (qRed(c) + qGreen(c) < 250) continue;  // fill only, not the glow
        r += qRed(c);
        g += qGreen(c);
        ++n;
      }
    }
    return std::make_tuple(n, n ? r / n : 0, n ? g / n : 0);
  };
  // Small text covers less than one period of the repeating gradients, so
  // moving it by half a period changes its colour.
  const auto [n1, r1, g1] = mean(render(10));
  const auto [n2, r2, g2] = mean(render(25));
  ASSERT_GT(n1, 50);
  ASSERT_GT(n2, 50);
  // Moving the text by 15 px must change the summed mean red and green by more than 20.
  EXPECT_GT(std::abs(r1 - r2) + std::abs(g1 - g2), 20);
}

TEST(ToolTip, IconItemsAndDescriptions) {
  QWidget window;
  QWidget play(&window), speed(&window);
  CQorToolTipCtrl tips;
  // Description text exists only for id 7; every other id gets an empty string.
  tips.SetStringLoader([](int id) { return id == 7 ? QStringLiteral("described") : QString(); });
  ASSERT_TRUE(tips.CreateThemed(&window, 0, true));
  EXPECT_EQ(tips.AddControlTool(&play, QStringLiteral("Play/Pause video"), {}, 1015), 1);
  EXPECT_EQ(tips.AddControlTool(&speed, QStringLiteral("Change Speed Unit KPH/MPH."), {}, 1056), 1);
  // Tool 1015 gets the check-mark icon and no description (0). Tool 1056 gets description 7 and no
  // icon.
  tips.AddIconItem(1015, 0, kBmpCheckMark);
  tips.AddIconItem(1056, 7, 0);

  // Each tip shows its own text, description and icon as set above.
  ASSERT_TRUE(tips.ShowTipFor(&play, QPoint(10, 10)));
  EXPECT_EQ(tips.TipWindow()->Text(), QStringLiteral("Play/Pause video"));
  EXPECT_TRUE(tips.TipWindow()->Description().isEmpty());
  EXPECT_TRUE(tips.TipWindow()->HasIcon());
  ASSERT_TRUE(tips.ShowTipFor(&speed, QPoint(10, 10)));
  EXPECT_EQ(tips.TipWindow()->Description(), QStringLiteral("described"));
  EXPECT_FALSE(tips.TipWindow()->HasIcon());

  // Re-adding a tool (language change) replaces its text.
  tips.AddControlTool(&play, QStringLiteral("Lecture"), {}, 1015);
  // Adding a tool for the same widget again still leaves two tools, and the text is replaced.
  EXPECT_EQ(tips.ToolCount(), 2u);
  EXPECT_EQ(tips.ToolText(&play), QStringLiteral("Lecture"));
  // A deactivated control shows no tip.
  tips.Activate(false);
  EXPECT_FALSE(tips.ShowTipFor(&play, QPoint(10, 10)));
  tips.RemoveAllControlTools();
  EXPECT_EQ(tips.ToolCount(), 0u);
}

// --- video surfaces -----------------------------------------------------------

TEST(VideoSurface, DoubleClicksAskForFullScreenOnce) {
  QWidget parent;
  parent.resize(420, 280);
  CVideoStatic surface(&parent);
  surface.setGeometry(10, 10, 400, 260);
  // The panel sits behind the surface at the same place, so each double-click below must reach
  // only the widget it is sent to.
  CVideoStaticBg panel(&parent);
  QSignalSpy fromSurface(&surface, &CVideoStatic::fullScreenRequested);
  QSignalSpy fromPanel(&panel, &CVideoStaticBg::fullScreenRequested);
  panel.setGeometry(10, 10, 400, 260);
  panel.lower();
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

  DoubleClick(&panel, QPoint(50, 50));
  EXPECT_EQ(fromPanel.count(), 1);
  DoubleClick(&surface, QPoint(50, 50));
  EXPECT_EQ(fromSurface.count(), 1);

  // Over the native video window the double-click still arrives.
  EXPECT_NE(surface.VideoWindowId(), WId(0));
  QWindow* video = surface.VideoWindow();
  ASSERT_NE(video, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(video));
  // A double-click sent straight to the native video window is reported by the surface alone.
  QTest::mouseDClick(video, Qt::LeftButton, {}, QPoint(30, 30));
  EXPECT_EQ(fromSurface.count(), 2);
  EXPECT_EQ(fromPanel.count(), 1);
}

TEST(VideoSurface, CountOverlayAndPanels) {
  CVideoStatic surface;
  surface.resize(300, 200);
  surface.VideoWindowId();
  // The count text ends with a newline.
  EXPECT_EQ(CVideoStatic::CountText(42), QStringLiteral("42\n"));
  // Before any count is shown, the whole surface is the (5, 5, 5) background.
  EXPECT_EQ(CountColour(Grab(surface), qRgb(5, 5, 5)), 300 * 200);
  surface.SetCountVisible(true);
  surface.SetCount(42);
  // Showing the count hides the video container, and at least 500 pixels change from the
  // background.
  EXPECT_TRUE(surface.VideoContainer()->isHidden());
  EXPECT_LT(CountColour(Grab(surface), qRgb(5, 5, 5)), 300 * 200 - 500);
  surface.SetCountVisible(false);
  EXPECT_FALSE(surface.VideoContainer()->isHidden());

  CVideoStaticBg panel;
  panel.resize(367, 230);
  // Variant 1 is the default and draws a logo with more than 200 pixels brighter than grey level
  // 60. Variant 0 paints pure black.
  EXPECT_EQ(panel.GetVariant(), 1);
  const QImage logo = Grab(panel);
  int bright = 0;
  for (int y = 0; y < logo.height(); ++y) {
    for (int x = 0; x < logo.width(); ++x) bright += qGray(logo.pixel(x, y)) > 60;
  }
  EXPECT_GT(bright, 200);
  panel.SetVariant(0);
  EXPECT_EQ(CountColour(Grab(panel), qRgb(0, 0, 0)), 367 * 230);
}

// The car's signals: nothing lit without any, the brake red and a turn
// arrow green while the car says so.
TEST(CarSignals, LightsWhatTheCarSignals) {
  CCarSignalsCtrl w;
  w.resize(420, 32);
  // Counts strongly red pixels and strongly green pixels after showing the given sample, or none.
  const auto lit = [&](const CarSignalSample* s) {
    w.SetSignals(s);
    const QImage img = Grab(w);
    int red = 0, green = 0;
    for (int y = 0; y < img.height(); ++y) {
      for (int x = 0; x < img.width(); ++x) {
        const QColor c(img.pixel(x, y));
        red += c.red() > 200 && c.green() < 90 && c.blue() < 90;
        green += c.green() > 180 && c.red() < 120 && c.blue() < 120;
      }
    }
    return std::pair(red, green);
  };
  // With no sample nothing red or green is lit.
  EXPECT_EQ(lit(nullptr), std::pair(0, 0));
  CarSignalSample s;
  s.gear = CarGear::kDrive;
  s.brake = true;
  s.steeringWheelDeg = -12;
  // The brake lights red only; with the brake off and the left blinker on, only green shows.
  EXPECT_GT(lit(&s).first, 10);
  EXPECT_EQ(lit(&s).second, 0);
  s.brake = false;
  s.blinkerLeft = true;
  EXPECT_EQ(lit(&s).first, 0);
  EXPECT_GT(lit(&s).second, 10);
  // Shown() holds a sample equal to the last one given.
  ASSERT_TRUE(w.Shown());
  EXPECT_EQ(*w.Shown(), s);
}

}  // namespace

int main(int argc, char** argv) {
  // With neither a platform nor an X display set, Qt is told to render offscreen. Under Xvfb,
  // DISPLAY is set and the real display is used.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // The application object must exist before any widget is made. It is built before InitGoogleTest
  // so Qt takes its own arguments out of argv first.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
