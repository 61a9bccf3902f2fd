// vantrel-gallery OUTDIR
//
// Renders the instruments and the skin in representative states to PNG
// files in OUTDIR, without a display (the offscreen platform is used unless
// QT_QPA_PLATFORM says otherwise), so the look can be reviewed without
// running the player.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <vector>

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

// Near-black background behind every sheet, strip and Backdrop, so the saved images show controls
// on the main window's colour.
const QColor kWindowColor(5, 5, 5);

// Saves images as OUTDIR/name.png and prints "wrote" or "FAILED" with the path. It also remembers
// whether any save failed, so main can exit with 1. A null image counts as a failure without being
// written.
class Gallery {
 public:
  explicit Gallery(const QString& dir) : m_dir(dir) {}

  bool Save(const QString& name, const QImage& img) {
    const QString path = m_dir.filePath(name + QStringLiteral(".png"));
    const bool ok = !img.isNull() && img.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    // Once false, m_ok stays false for the rest of the run.
    m_ok = m_ok && ok;
    return ok;
  }
  // Grabs the widget's current rendering. The widget need not be shown.
  bool Save(const QString& name, QWidget& w) { return Save(name, w.grab().toImage()); }
  bool Ok() const { return m_ok; }

 private:
  QDir m_dir;
  bool m_ok = true;
};

// A dark parent so that controls drawn over their parent look as in the
// main window.
struct Backdrop {
  // The palette colour and auto-fill make the parent paint kWindowColor under children that draw
  // over it.
  explicit Backdrop(QSize size) {
    widget.resize(size);
    QPalette pal = widget.palette();
    pal.setColor(QPalette::Window, kWindowColor);
    widget.setPalette(pal);
    widget.setAutoFillBackground(true);
  }
  QWidget widget;
};

// 1 G up and some swaying, 10 samples a second, in sixty-fourths of a G
// as a ±2 G sensor reads them.
std::vector<MotionSample> DemoSamples(int count) {
  // Values are rounded to whole sixty-fourths before dividing. At i = 10 (t = 1, 1000 ms), x =
  // round(31.33) = 31, or 31/64. z = round(64 - 7.41) = 57, or 57/64.
  std::vector<MotionSample> s(count);
  for (int i = 0; i < count; ++i) {
    const double t = i / 10.0;
    s[i].offsetMs = i * 100.0;
    s[i].x = std::round(40 * std::sin(t * 0.9)) / 64.0;
    s[i].y = std::round(25 * std::sin(t * 2.3) + 10 * std::cos(t * 0.4)) / 64.0;
    s[i].z = std::round(64 + 8 * std::sin(t * 5.1)) / 64.0;
  }
  return s;
}

// Four states: an empty control, and loaded controls at 60 s into 120 s of samples that are
// playing, have the Y axis hidden, or are stopped at 0 and inactive. `loaded` clears before
// setting, so each control starts from the same samples.
void RenderCurves(Gallery& g) {
  CGSensorCtrl empty;
  empty.resize(560, 140);
  g.Save(QStringLiteral("gsensor_empty"), empty);

  const auto samples = DemoSamples(1200);  // 120 s at 10 samples per second
  auto loaded = [&](CGSensorCtrl& c) {
    c.resize(560, 140);
    c.ClearSamples();
    c.SetSamples(samples);
    c.SetPosition(60000);
  };
  CGSensorCtrl curve;
  loaded(curve);
  g.Save(QStringLiteral("gsensor_playing"), curve);

  CGSensorCtrl hidden;
  loaded(hidden);
  hidden.Model().SetAxisEnabled(GSensorModel::kAxisY, false);
  g.Save(QStringLiteral("gsensor_y_hidden"), hidden);

  CGSensorCtrl inactive;
  loaded(inactive);
  inactive.SetPosition(0);
  inactive.SetInactive(true);
  g.Save(QStringLiteral("gsensor_stopped"), inactive);
}

// Index 0 is saved as the no-fix image; indices 1 to 8 take kNames[index - 1]. Each 32×32 grab is
// drawn scaled to 48×48 on a 472-pixel sheet. Cell i is at x = 4 + 52 × i, so the last cell ends
// at 468.
void RenderCompass(Gallery& g) {
  static const char* const kNames[] = {"n", "nw", "w", "sw", "s", "se", "e", "ne"};
  const QSize cell(48, 48);
  QImage sheet(cell.width() * 9 + 10 * 4, cell.height() + 8, QImage::Format_RGB32);
  sheet.fill(kWindowColor);
  QPainter sp(&sheet);
  for (unsigned index = 0; index <= 8; ++index) {
    Backdrop back(QSize(32, 32));
    CPngCompassStatic compass(&back.widget);
    compass.resize(32, 32);
    for (int id = kPngCompassN; id <= kPngCompassNE; ++id) compass.AddImage(id);
    compass.SetImage(index);
    const QImage img = back.widget.grab().toImage();
    const QString name = index == 0 ? QStringLiteral("compass_no_fix")
                                    : QStringLiteral("compass_") + QLatin1String(kNames[index - 1]);
    g.Save(name, img);
    sp.drawImage(QRect(4 + index * (cell.width() + 4), 4, cell.width(), cell.height()), img);
  }
  // The painter is ended before the sheet is saved.
  sp.end();
  g.Save(QStringLiteral("compass_all"), sheet);
}

// Speeds are given in m/s through kMpsPerKmh. 100 km/h is saved in both units, and the unit goes
// back to km/h before the 5 km/h image. The last image uses a false second argument and is saved
// as the no-fix state.
void RenderSpeed(Gallery& g) {
  CSpeedLabelStatic speed;
  speed.resize(80, 40);
  speed.SetSpeed(100 * kMpsPerKmh, true);
  g.Save(QStringLiteral("speed_100_kmh"), speed);
  speed.SetKmh(false);
  g.Save(QStringLiteral("speed_100_mph"), speed);
  speed.SetKmh(true);
  speed.SetSpeed(5 * kMpsPerKmh, true);
  g.Save(QStringLiteral("speed_5_kmh"), speed);
  speed.SetSpeed(0, false);
  g.Save(QStringLiteral("speed_no_fix"), speed);
}

void RenderStatus(Gallery& g) {
  CStatusBoardStatic board;
  board.resize(300, 30);
  board.SetPattern(kBmpProgressPattern);
  board.SetPercent(42);
  g.Save(QStringLiteral("status_42"), board);
  board.SetPercent(100);
  g.Save(QStringLiteral("status_100"), board);
}

// The volume slider draws over its parent, so the backdrop is grabbed rather than the slider.
void RenderSliders(Gallery& g) {
  CVideoSlider seek;
  seek.resize(400, 20);
  seek.setRange(0, 1000);
  seek.setValue(350);
  g.Save(QStringLiteral("slider_seek"), seek);

  Backdrop back(QSize(80, 20));
  CMySliderControl volume(&back.widget);
  volume.setGeometry(0, 0, 80, 20);
  volume.setRange(0, 100);
  volume.setValue(70);
  g.Save(QStringLiteral("slider_volume"), back.widget);
}

// For each button it saves a strip of its seven faces with 4-pixel gaps. It also saves one sheet
// with a row of 56-pixel cells per entry: 7 × 56 + 8 = 400 wide and 22 × 56 + 8 = 1240 tall. Each
// face is centred in its cell, so a 48-pixel face starts 4 pixels in.
void RenderButtons(Gallery& g) {
  struct Entry {
    const char* name;
    int normal;
    int alternate;
    QSize size;
  };
  const Entry entries[] = {
      {"play", kPngPlay, kPngPause, {48, 48}},
      {"stop", kPngStop, 0, {40, 40}},
      {"fast", kPngFast, 0, {40, 40}},
      {"slow", kPngSlow, 0, {40, 40}},
      {"open", kPngOpen, 0, {48, 36}},
      {"snap", kPngSnap, 0, {48, 36}},
      {"save", kPngSave, 0, {48, 36}},
      {"delete", kPngDelete, 0, {48, 36}},
      {"conf", kPngConf, 0, {48, 36}},
      {"loop", kPngLoop, kPngLoopOff, {48, 48}},
      {"kml", kPngKml, 0, {48, 48}},
      {"map", kPngMap, 0, {48, 48}},
      {"gsr", kPngGsr, 0, {48, 48}},
      {"lock", kPngLock, 0, {48, 48}},
      {"volume", kPngVolume, kPngVolumeMuted, {12, 24}},
      {"close", kPngClose, 0, {25, 25}},
      {"maximise", kPngMaximise, 0, {25, 25}},
      {"minimise", kPngMinimise, 0, {25, 25}},
      {"about", kPngAbout, 0, {25, 25}},
      {"size_s", kPngSizeSmall, 0, {16, 16}},
      {"size_m", kPngSizeMedium, 0, {16, 16}},
      {"size_l", kPngSizeLarge, 0, {16, 16}},
  };
  const CGdipButton::Face faces[] = {
      CGdipButton::kFaceNormal,        CGdipButton::kFaceNormalHot,
      CGdipButton::kFaceNormalPressed, CGdipButton::kFaceAlternate,
      CGdipButton::kFaceAlternateHot,  CGdipButton::kFaceAlternatePressed,
      CGdipButton::kFaceGrey};
  const int cell = 56;
  const int count = static_cast<int>(std::size(entries));
  QImage sheet(cell * 7 + 8, cell * count + 8, QImage::Format_RGB32);
  sheet.fill(kWindowColor);
  QPainter sp(&sheet);
  for (int row = 0; row < count; ++row) {
    const Entry& e = entries[row];
    CGdipButton button;
    button.resize(e.size);
    button.LoadNormalImage(e.normal);
    if (e.alternate) button.LoadAlternateImage(e.alternate);
    QImage strip(e.size.width() * 7 + 6 * 4, e.size.height(), QImage::Format_RGB32);
    strip.fill(kWindowColor);
    QPainter p(&strip);
    for (int col = 0; col < 7; ++col) {
      const QPixmap& face = button.FacePixmap(faces[col]);
      // A face that comes back null is skipped, leaving its slot in the window colour.
      if (face.isNull()) continue;
      p.drawPixmap(col * (e.size.width() + 4), 0, face);
      sp.drawPixmap(4 + col * cell + (cell - e.size.width()) / 2,
                    4 + row * cell + (cell - e.size.height()) / 2, face);
    }
    p.end();
    g.Save(QStringLiteral("button_") + QLatin1String(e.name), strip);
  }
  sp.end();
  g.Save(QStringLiteral("buttons_all"), sheet);
}

// Two GPS indicators, active and inactive, side by side on one backdrop. Then the panel background
// in variants 1 and 0, and the video surface showing a count of 137.
void RenderStatics(Gallery& g) {
  Backdrop back(QSize(90, 40));
  CPngStatic gps(&back.widget);
  gps.LoadPng(kPngGps);
  gps.setGeometry(4, 4, 36, 32);
  gps.SetActive(true);
  CPngStatic gpsOff(&back.widget);
  gpsOff.LoadPng(kPngGps);
  gpsOff.setGeometry(48, 4, 36, 32);
  gpsOff.SetActive(false);
  g.Save(QStringLiteral("gps_indicator_on_off"), back.widget);

  CVideoStaticBg logo;
  logo.resize(400, 260);
  logo.SetVariant(1);
  g.Save(QStringLiteral("panel_logo"), logo);
  logo.SetVariant(0);
  g.Save(QStringLiteral("panel_black"), logo);

  CVideoStatic surface;
  surface.resize(400, 260);
  surface.SetCountVisible(true);
  surface.SetCount(137);
  g.Save(QStringLiteral("video_scan_count"), surface);
}

void RenderTextAndTips(Gallery& g) {
  QImage text(420, 130, QImage::Format_RGB32);
  text.fill(kWindowColor);
  {
    QPainter p(&text);
    DrawTitleText(p, QStringLiteral("VANTREL"), 8, 8, 16);
    DrawWarmText(p, QStringLiteral("123"), 8, 40, 20);
    DrawWarmText(p, QStringLiteral("Km/h"), 48, 48, 12);
    DrawCoolText(p, QStringLiteral("42\n"), 160, 20, 72);
  }
  g.Save(QStringLiteral("styled_text"), text);

  ToolTipWindow tip;
  tip.SetContent(QStringLiteral("Play/Pause video"), QString(), kBmpCheckMark);
  g.Save(QStringLiteral("tooltip"), tip);
  tip.SetContent(QStringLiteral("Change Speed Unit KPH/MPH."), QStringLiteral("Click the display"),
                 0);
  g.Save(QStringLiteral("tooltip_no_icon"), tip);

  // 272 × 72 on light grey: the lock icons are scaled into 192×48, and the app icon into 64×64 at
  // x = 204.
  QImage icons(8 + 96 * 2 + 8 + 64, 8 + 64, QImage::Format_RGB32);
  icons.fill(QColor(230, 230, 230));
  {
    QPainter p(&icons);
    p.drawImage(QRect(4, 4, 192, 48), QImage(ImageResourcePath(kBmpLockIcons)));
    p.drawImage(QRect(8 + 192 + 4, 4, 64, 64), QImage(ImageResourcePath(kIconApp)));
  }
  g.Save(QStringLiteral("icons_lock_and_app"), icons);
}

}  // namespace

int main(int argc, char** argv) {
  // The platform is chosen when QApplication is built, so the variable must be set first. A value
  // that is already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // argc is checked after QApplication, which removes the Qt options it recognises from argc and
  // argv. Exit 2 means wrong usage and 1 means a directory or save failure. mkpath also succeeds
  // if the directory already exists.
  if (argc != 2) {
    std::fprintf(stderr, "usage: vantrel-gallery OUTDIR\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(out)) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  Gallery g(out);
  RenderCurves(g);
  RenderCompass(g);
  RenderSpeed(g);
  RenderStatus(g);
  RenderSliders(g);
  RenderButtons(g);
  RenderStatics(g);
  RenderTextAndTips(g);
  return g.Ok() ? 0 : 1;
}
