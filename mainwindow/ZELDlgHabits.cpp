/*
 * Adds the habits of other players to the window: window-wide shortcuts for frame stepping, zoom
 * at the pointer, the A-B loop, the drive's start and a key list, plus wheel and drag zoom on each
 * picture surface, a hover preview on the timeline and a checkable action for data drawn on the
 * picture. SetupHabits wires all of this and uses m_playback, m_fileOps and m_timeline directly,
 * so they must exist before it runs. Each channel's zoom lives in m_zoom and is read again by
 * ShapeSnapshot when a snapshot is saved. m_loop feeds the timeline's marks and FollowLoop's
 * seeks. Menu actions carry a string id that RetitleMenu uses to load their text again.
 */
#include <QAction>
#include <QCursor>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/AppSettings.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "controls/DriveTimeline.h"
#include "controls/GdipButton.h"
#include "controls/QorToolTipCtrl.h"
#include "controls/SpeedLabelStatic.h"
#include "controls/VideoStatic.h"
#include "mainwindow/FileOpsController.h"
#include "mainwindow/TimelinePreview.h"
#include "mainwindow/ZELDlg.h"
#include "mainwindow/core/PictureMoment.h"
#include "player/FramePicture.h"

// What users of other players reach for first: frame stepping, zooming
// into a picture to read a number plate, and snapshots that keep the zoom
// and carry the facts of their moment.

void CZELDlg::SetupHabits() {
  // Each shortcut is a child of the window, so Qt deletes it with the window, and
  // EnableCatalogueCommands finds it through findChildren<QShortcut*> to switch it off while a
  // scan runs.
  const auto key = [this](QKeySequence seq, auto fn) {
    auto* sc = new QShortcut(seq, this);
    sc->setContext(Qt::WindowShortcut);
    connect(sc, &QShortcut::activated, this, fn);
  };
  // Frames, as in mpv: "." forward, "," back, pausing first.
  m_playback->SetFrameInterval([this](const std::string& path) { return FrameIntervalOf(path); });
  // The step's length comes from FrameIntervalOf, which was handed to the controller just before.
  key(QKeySequence(Qt::Key_Period), [this] { m_playback->StepFrame(1); });
  key(QKeySequence(Qt::Key_Comma), [this] { m_playback->StepFrame(-1); });
  // Zoom at the pointer: Z in, Shift+Z out, 0 the whole picture again.
  const auto zoomKey = [this](double factor) {
    // The pointer's place is a fraction of the surface, 0 to 1 on each axis; with the pointer over
    // no picture, channel 1 zooms at its centre.
    QPointF at;
    const int channel = PictureUnderPointer(at);
    m_zoom.ZoomAt(channel, factor, at.x(), at.y());
  };
  // Z multiplies the zoom by kStep and Shift+Z by its inverse.
  key(QKeySequence(Qt::Key_Z), [zoomKey] { zoomKey(ZoomModel::kStep); });
  key(QKeySequence(Qt::SHIFT | Qt::Key_Z), [zoomKey] { zoomKey(1.0 / ZoomModel::kStep); });
  // Only the picture under the pointer is reset, or channel 1 when the pointer is over none; the
  // point found is not used.
  key(QKeySequence(Qt::Key_0), [this] {
    QPointF at;
    m_zoom.Reset(PictureUnderPointer(at));
  });
  for (int channel = 1; channel <= kChannels; ++channel) {
    CVideoStatic* surface = VideoSurface(channel);
    // One notch of a wheel is 120.
    connect(surface, &CVideoStatic::wheelTurned, this, [this, channel](QPointF at, int delta) {
      // The factor is kStep raised to the number of notches: +240 zooms by kStep squared, and -120
      // by 1/kStep.
      m_zoom.ZoomAt(channel, std::pow(ZoomModel::kStep, delta / 120.0), at.x(), at.y());
    });
    connect(surface, &CVideoStatic::dragged, this,
            [this, channel](QPointF delta) { m_zoom.Pan(channel, delta.x(), delta.y()); });
  }
  // L: A, then B, then no loop. Home: the drive from its beginning (after
  // a resume, say).
  key(QKeySequence(Qt::Key_L), [this] { PressLoopKey(); });
  // Seeks to drive time 0, the drive's first moment.
  key(QKeySequence(Qt::Key_Home), [this] { m_playback->SeekDrive(0); });
  key(QKeySequence(Qt::Key_F1), [this] { ShowKeyHelp(); });
  key(QKeySequence(Qt::Key_Question), [this] { ShowKeyHelp(); });
  // A child of the window; leaving the timeline hides it, and a hover outside any recording hides
  // it too.
  m_preview = new TimelinePreview(this);
  connect(m_timeline, &DriveTimeline::hoverMoved, this,
          [this](qint64 driveMs, QPoint global) { ShowTimelinePreview(driveMs, global); });
  connect(m_timeline, &DriveTimeline::hoverLeft, m_preview, &QWidget::hide);
  // The file commands call back here to crop a still to the zoom, and to get the facts at the
  // drive position at the moment they ask.
  m_fileOps->SetPictureShaper(
      [this](int channel, const QImage& picture) { return ShapeSnapshot(channel, picture); });
  m_fileOps->SetFactsSource(
      [this] { return FactsAt(m_drivePresenter, m_playback->DrivePositionMs()); });
  // Setting the check state from the settings does not emit triggered, so setup draws no data; the
  // first D press flips the state loaded here.
  m_pictureDataAction = AddMenuAction(kStrMenuPictureData, QKeySequence(Qt::Key_D),
                                      [this] { SetPictureData(!m_pictureDataOn); });
  m_pictureDataAction->setCheckable(true);
  m_pictureDataOn = GetSettings().IsPictureDataShown();
  m_pictureDataAction->setChecked(m_pictureDataOn);
}

// ------------------------------------------------------- data on the picture

QAction* CZELDlg::AddMenuAction(int stringId, const QKeySequence& key, std::function<void()> fn) {
  // RetitleMenu reads the string id back from the dynamic property to load the text in the current
  // language.
  auto* action = new QAction(QString::fromStdString(LoadLocalizedString(stringId)), this);
  action->setProperty("stringId", stringId);
  action->setShortcut(key);
  action->setShortcutContext(Qt::WindowShortcut);
  connect(action, &QAction::triggered, this, std::move(fn));
  addAction(action);
  return action;
}

// Actions without the property (an invalid QVariant) keep their text.
void CZELDlg::RetitleMenu() {
  for (QAction* action : actions()) {
    const QVariant id = action->property("stringId");
    if (id.isValid()) action->setText(QString::fromStdString(LoadLocalizedString(id.toInt())));
  }
}

// Keeps the flag, the menu's check and the saved setting in step; turning on draws at once at the
// current drive position.
void CZELDlg::SetPictureData(bool on) {
  m_pictureDataOn = on;
  if (m_pictureDataAction) m_pictureDataAction->setChecked(on);
  GetSettings().SetPictureDataShown(on);
  if (!on) return HidePictureData();
  ShowPictureData(m_playback->DrivePositionMs());
}

// Drawn on the picture shown large (the front one when all are equal), at
// the size of its video; the library scales it with the picture.
void CZELDlg::ShowPictureData(std::int64_t driveMs) {
  // A LargeChannel outside 1..kChannels, such as 0, falls back to channel 1; moving to another
  // channel first clears the logo from the old one.
  if (!m_pictureDataOn) return;
  const int large = m_playback->LargeChannel();
  const int channel = large >= 1 && large <= kChannels ? large : 1;
  if (channel != m_pictureDataChannel) HidePictureData();
  unsigned width = 0, height = 0;
  // With no video size known yet, nothing is drawn and the channel is not recorded.
  if (!Channel(channel).VideoSize(width, height)) return;
  // Miles only when a speed label exists and is not set to km/h.
  const bool mph = m_speed && !m_speed->IsKmh();
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  const auto logo =
      m_pictureData.Update(PictureMomentAt(m_drivePresenter, driveMs),
                           QSize(static_cast<int>(width), static_cast<int>(height)), mph, now);
  // When Update gives nothing, the logo already on the picture stays as it is.
  if (!logo) return;
  Channel(channel).SetLogo(logo->file.toStdString(), logo->x, logo->y);
  m_pictureDataChannel = channel;
}

void CZELDlg::HidePictureData() {
  // Channel 0 means no logo is set; an empty file name with 0,0 clears it.
  if (m_pictureDataChannel != 0) Channel(m_pictureDataChannel).SetLogo("", 0, 0);
  m_pictureDataChannel = 0;
  m_pictureData.Reset();
}

// Calls FrameIntervalUs once per path and keeps each result for the window's lifetime; entries are
// never removed.
std::int64_t CZELDlg::FrameIntervalOf(const std::string& path) {
  auto found = m_frameIntervals.find(path);
  if (found == m_frameIntervals.end())
    found = m_frameIntervals.emplace(path, FrameIntervalUs(path)).first;
  return found->second;
}

// Visible surfaces are tried in channel order and the first containing the pointer wins; the
// pointer at (320,90) on a 640x360 surface gives (0.5,0.25).
int CZELDlg::PictureUnderPointer(QPointF& at) const {
  const QPoint global = QCursor::pos();
  for (int channel = 1; channel <= kChannels; ++channel) {
    const CVideoStatic* surface = VideoSurface(channel);
    if (!surface || !surface->isVisible()) continue;
    const QPoint local = surface->mapFromGlobal(global);
    if (!surface->rect().contains(local)) continue;
    at = QPointF(double(local.x()) / surface->width(), double(local.y()) / surface->height());
    return channel;
  }
  at = QPointF(0.5, 0.5);
  return 1;
}

// Unzoomed channels and null stills pass through unchanged. Channel 1 uses the main position and
// the others their companion position, clamped to 0. If the file cannot be decoded, the library's
// still is cropped instead. Example: a zoom showing 960x540 of a 1920x1080 frame is copied and
// stretched back to 1920x1080.
QImage CZELDlg::ShapeSnapshot(int channel, const QImage& picture) {
  const ZoomModel& zoom = m_zoom.Of(channel);
  if (!zoom.Zoomed() || picture.isNull()) return picture;
  // The library's still of a cropped picture is the whole picture squeezed
  // to the crop's size, so the picture shown is decoded from the file.
  const std::int64_t ms =
      channel == 1 ? m_playback->PositionMs() : m_playback->CompanionPositionMs(channel);
  QImage whole = FramePicture(Channel(channel).Path(), std::max<std::int64_t>(ms, 0));
  if (whole.isNull()) whole = picture;
  // The part shown, brought to the recording's size so that the zoomed
  // detail keeps every pixel the screen shows.
  const LayoutRect r = zoom.Visible(whole.width(), whole.height());
  return whole.copy(r.left, r.top, r.Width(), r.Height())
      .scaled(whole.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// ------------------------------------------------------------ A-B loop

void CZELDlg::PressLoopKey() {
  // The loop's kNone is turned into the timeline's kNoMark for each unset end.
  m_loop.Press(m_playback->DrivePositionMs());
  m_timeline->SetLoop(m_loop.A() == AbLoop::kNone ? DriveTimelineModel::kNoMark : m_loop.A(),
                      m_loop.B() == AbLoop::kNone ? DriveTimelineModel::kNoMark : m_loop.B());
}

void CZELDlg::FollowLoop(std::int64_t driveMs) {
  // The resume store sees every position, paused or playing, before the loop is checked.
  m_resume.Follow(driveMs);
  if (!m_playback->IsPlaying()) return;
  const std::int64_t target = m_loop.WrapTarget(driveMs);
  // kNone means the position needs no wrap.
  if (target == AbLoop::kNone) return;
  // Not from inside the controller's own call: the seek runs next, at once.
  QTimer::singleShot(0, this, [this, target] {
    m_playback->SeekDrive(target);
    m_playback->ApplyPendingSeek();
  });
}

// ------------------------------------------------------------- resume

void CZELDlg::ResumeDrive(int drive, const DriveLayout& layout) {
  // A new drive drops the old loop; Begin gives kNone when there is nothing to resume, and the
  // seek waits for a zero timer so it runs after the current call returns.
  m_loop.Clear();
  const std::int64_t at = m_resume.Begin(m_catalog, drive, layout, m_playback->CurrentRecording());
  if (at == ResumeStore::kNone) return;
  QTimer::singleShot(0, this, [this, at] { m_playback->SeekDrive(at); });
}

// --------------------------------------------------------------- help

namespace {

// The table is written by hand, apart from the bindings: a new shortcut needs its own row here to
// be listed.
struct KeyHelp {
  std::initializer_list<QKeyCombination> keys;  // shown with " / " between them
  StringId what;
};

const KeyHelp kKeyHelp[] = {
    {{Qt::Key_Space}, kStrKeyPlayPause},
    {{Qt::Key_Left, Qt::Key_Right}, kStrKeySeek},
    {{Qt::Key_Comma, Qt::Key_Period}, kStrKeyFrame},
    {{Qt::Key_Plus, Qt::Key_Equal, Qt::Key_Minus}, kStrKeyRate},
    {{Qt::Key_PageUp, Qt::Key_PageDown}, kStrKeyRecording},
    {{Qt::CTRL | Qt::Key_Left, Qt::CTRL | Qt::Key_Right}, kStrKeyDrive},
    {{Qt::Key_Home}, kStrKeyDriveStart},
    {{Qt::Key_N, Qt::SHIFT | Qt::Key_N}, kStrKeyEvent},
    {{Qt::Key_I, Qt::Key_O}, kStrKeyMarks},
    {{Qt::Key_E}, kStrKeyExport},
    {{Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4}, kStrKeyLargePicture},
    {{Qt::Key_R}, kStrKeyRepair},
    {{Qt::Key_P, Qt::SHIFT | Qt::Key_P}, kStrKeyReport},
    {{Qt::Key_L}, kStrKeyLoop},
    {{Qt::Key_Z, Qt::SHIFT | Qt::Key_Z}, kStrKeyZoom},
    {{Qt::Key_0}, kStrKeyWholePicture},
    {{Qt::Key_F}, kStrKeyFullScreen},
    {{Qt::Key_Escape}, kStrKeyLeaveFullScreen},
    {{Qt::Key_D}, kStrKeyPictureData},
    {{Qt::CTRL | Qt::Key_L}, kStrKeyLibrary},
    {{Qt::Key_F1, Qt::Key_Question}, kStrKeyHelp},
};

// The keys' names as the desktop writes them, in the language chosen
// (Qt's own catalogue names Space, Page Up, Ctrl and the like).
QString KeyNames(const KeyHelp& k) {
  QStringList names;
  // NativeText writes names the way the platform shows them, e.g. Ctrl+Left.
  for (QKeyCombination key : k.keys) names << QKeySequence(key).toString(QKeySequence::NativeText);
  return names.join(QStringLiteral(" / "));
}

QString Text(StringId id) { return QString::fromStdString(LoadLocalizedString(id)); }

}  // namespace

// Rows follow kKeyHelp's order; both cells are HTML-escaped, so a translation holding < or & shows
// as written.
QString CZELDlg::KeyHelpText() {
  QString html = QStringLiteral("<table cellspacing=\"4\">");
  for (const KeyHelp& k : kKeyHelp)
    html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                .arg(KeyNames(k).toHtmlEscaped(), Text(k.what).toHtmlEscaped());
  return html + QStringLiteral("</table>");
}

void CZELDlg::ShowKeyHelp() {
  // One list at a time; it stays open beside the playing pictures.
  if (auto* open = findChild<QMessageBox*>(QStringLiteral("keyHelp"))) {
    open->raise();
    return;
  }
  // WA_DeleteOnClose frees the box when it is closed, so findChild no longer finds it and the next
  // press builds a new one.
  auto* box = new QMessageBox(QMessageBox::NoIcon, Text(kStrHelpKeys), KeyHelpText(),
                              QMessageBox::Close, this);
  box->setObjectName(QStringLiteral("keyHelp"));
  box->setTextFormat(Qt::RichText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

// Autoplay on shows the normal image and off the alternate one; the tooltip text is set again each
// time to match.
void CZELDlg::UpdateLoopButton() {
  CGdipButton* loop = m_buttons[kIdLoop];
  if (!loop) return;
  const bool on = m_playback->AutoPlayNext();
  loop->SetImageType(on ? CGdipButton::kNormal : CGdipButton::kAlternate);
  loop->update();
  if (m_tooltip)
    m_tooltip->AddControlTool(loop, Text(on ? kStrTipAutoPlayOn : kStrTipAutoPlayOff), QRect(),
                              kIdLoop);
}

// ------------------------------------------------------------- window

void CZELDlg::RestoreWindowMode() {
  CAppSettings& settings = GetSettings();
  // No place saved yet: four fifths of the screen, not the smallest size,
  // where file names are cut before their camera letter.
  if (!settings.HasWindowPos()) SetMediumSize();
  // ToggleMaximize flips the state, so it is called only when the window is not already maximized.
  if (settings.IsMaximized() && !m_maximized) ToggleMaximize();
}

// Only the maximized flag is stored here.
void CZELDlg::SaveWindowMode() { GetSettings().SetMaximized(m_maximized); }

// ----------------------------------------------------------- preview

void CZELDlg::ShowTimelinePreview(std::int64_t driveMs, QPoint global) {
  const DriveLayout& layout = m_drivePresenter.Layout();
  const int piece = layout.PieceAt(driveMs);
  // No piece at that drive time, or a piece whose entry lies outside the catalogue, hides the
  // preview.
  if (piece < 0) return m_preview->hide();
  const DrivePiece& p = layout.pieces[std::size_t(piece)];
  if (p.entry < 0 || p.entry >= m_catalog.EntryCount()) return m_preview->hide();
  QString caption = QString::fromStdString(m_timeline->Model().ClockText(driveMs));
  if (const DriveTrackPoint* point = m_drivePresenter.FixShownAt(driveMs)) {
    if (point->fix.speedMps) {
      const bool kmh = !m_speed || m_speed->IsKmh();
      // Kilometres are divided by 1.609344 for miles: 100 km/h shows as 62 mph. No speed is added
      // when the fix's speed is zero.
      const double speed = point->fix.SpeedKmh() / (kmh ? 1.0 : 1.609344);
      caption += QStringLiteral("  %1 %2")
                     .arg(std::lround(speed))
                     .arg(QString::fromStdString(
                         LoadLocalizedString(kmh ? kStrOverlayKmh : kStrOverlayMph)));
    }
  }
  // The file's own time is the drive time minus the piece's start: 95000 ms over a piece starting
  // at 60000 opens its file at 35000 ms. Trimming drops the leading spaces when the clock text is
  // empty.
  m_preview->ShowAt(m_catalog.Entries()[std::size_t(p.entry)].FullPath(), driveMs - p.startMs,
                    caption.trimmed(), global);
}
