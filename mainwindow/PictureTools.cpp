/*
 * Gathers the window's picture tools: zoom and pan on each surface, frame and zoom keys, the A-B
 * loop, resuming a drive, data drawn on the large picture, and a preview when hovering the drive
 * timeline. The constructor wires the surfaces' wheel and drag signals and the timeline's hover
 * signals, then registers the keys. DriveShown and PositionShown are called for a newly shown
 * drive and for each position shown. They feed the resume store, the loop, the picture data and
 * the zoom. Seeks asked for during those calls are posted with zero-delay timers.
 */
#include "mainwindow/PictureTools.h"

#include <QAction>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/AppSettings.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "catalog/MediaCatalog.h"
#include "controls/DriveTimeline.h"
#include "controls/VideoStatic.h"
#include "mainwindow/ChannelSurfaces.h"
#include "mainwindow/DriveDisplay.h"
#include "mainwindow/PlayerChannels.h"
#include "mainwindow/TimelinePreview.h"
#include "mainwindow/WindowActions.h"
#include "mainwindow/core/PictureMoment.h"
#include "mainwindow/core/PlaybackController.h"
#include "player/FramePicture.h"

PictureTools::PictureTools(QWidget& window, PlayerChannels& channels, PlaybackController& playback,
                           ChannelSurfaces& surfaces, DriveDisplay& drive, MediaCatalog& catalog)
    : QObject(&window),
      m_window(window),
      m_channels(channels),
      m_playback(playback),
      m_surfaces(surfaces),
      m_drive(drive),
      m_catalog(catalog),
      m_zoom(channels),
      m_preview(new TimelinePreview(&window)) {
  // The controller asks for a file's frame interval through this cache.
  m_playback.SetFrameInterval([this](const std::string& path) { return FrameIntervalOf(path); });
  for (int channel = 1; channel <= ChannelSurfaces::kCount; ++channel) {
    CVideoStatic* surface = m_surfaces.Surface(channel);
    // One notch of a wheel is 120.
    connect(surface, &CVideoStatic::wheelTurned, this, [this, channel](QPointF at, int delta) {
      // The step is raised to the number of notches: a delta of 240 zooms by kStep squared, -120
      // by 1/kStep.
      m_zoom.ZoomAt(channel, std::pow(ZoomModel::kStep, delta / 120.0), at.x(), at.y());
    });
    connect(surface, &CVideoStatic::dragged, this,
            [this, channel](QPointF delta) { m_zoom.Pan(channel, delta.x(), delta.y()); });
  }
  DriveTimeline* timeline = m_drive.Timeline();
  connect(timeline, &DriveTimeline::hoverMoved, this,
          [this](qint64 driveMs, QPoint global) { ShowTimelinePreview(driveMs, global); });
  // Leaving the timeline hides the preview at once.
  connect(timeline, &DriveTimeline::hoverLeft, m_preview, &QWidget::hide);
  SetupKeys();
}

void PictureTools::SetupKeys() {
  const auto key = [this](QKeySequence seq, std::function<void()> fn) {
    AddWindowKey(m_window, seq, std::move(fn));
  };
  // Frames, as in mpv: "." forward, "," back, pausing first.
  key(QKeySequence(Qt::Key_Period), [this] { m_playback.StepFrame(1); });
  key(QKeySequence(Qt::Key_Comma), [this] { m_playback.StepFrame(-1); });
  // Zoom at the pointer: Z in, Shift+Z out, 0 the whole picture again.
  const auto zoomKey = [this](double factor) {
    QPointF at;
    // The channel under the pointer and the pointer's point within its picture.
    const int channel = m_surfaces.PictureUnderPointer(at);
    m_zoom.ZoomAt(channel, factor, at.x(), at.y());
  };
  key(QKeySequence(Qt::Key_Z), [zoomKey] { zoomKey(ZoomModel::kStep); });
  key(QKeySequence(Qt::SHIFT | Qt::Key_Z), [zoomKey] { zoomKey(1.0 / ZoomModel::kStep); });
  key(QKeySequence(Qt::Key_0), [this] { ResetZoomUnderPointer(); });
  // L: A, then B, then no loop. Home: the drive from its beginning (after
  // a resume, say).
  key(QKeySequence(Qt::Key_L), [this] { PressLoopKey(); });
  key(QKeySequence(Qt::Key_Home), [this] { m_playback.SeekDrive(0); });
  // D toggles the data; the checkable action is kept in step by SetPictureData.
  m_pictureDataAction = AddMenuAction(m_window, kStrMenuPictureData, QKeySequence(Qt::Key_D),
                                      [this] { SetPictureData(!m_pictureDataOn); });
  m_pictureDataAction->setCheckable(true);
  // The starting state comes from the settings, and the action is ticked to match.
  m_pictureDataOn = GetSettings().IsPictureDataShown();
  m_pictureDataAction->setChecked(m_pictureDataOn);
}

bool PictureTools::ResetZoomUnderPointer() {
  QPointF at;
  return m_zoom.Reset(m_surfaces.PictureUnderPointer(at));
}

std::int64_t PictureTools::FrameIntervalOf(const std::string& path) {
  auto found = m_frameIntervals.find(path);
  // Each path's interval is measured once and kept for later calls.
  if (found == m_frameIntervals.end())
    found = m_frameIntervals.emplace(path, FrameIntervalUs(path)).first;
  return found->second;
}

QImage PictureTools::ShapeSnapshot(int channel, const QImage& picture) {
  const ZoomModel& zoom = m_zoom.Of(channel);
  // An unzoomed channel or an empty picture passes through unchanged.
  if (!zoom.Zoomed() || picture.isNull()) return picture;
  // The library's still of a cropped picture is the whole picture squeezed
  // to the crop's size, so the picture shown is decoded from the file.
  const std::int64_t ms =
      channel == 1 ? m_playback.PositionMs() : m_playback.CompanionPositionMs(channel);
  QImage whole = FramePicture(m_channels.Player(channel).Path(), std::max<std::int64_t>(ms, 0));
  // If decoding fails, the library's still is used instead.
  if (whole.isNull()) whole = picture;
  // The part shown, brought to the recording's size so that the zoomed
  // detail keeps every pixel the screen shows.
  const LayoutRect r = zoom.Visible(whole.width(), whole.height());
  // A zoom that shows a 960×540 part of a 1920×1080 frame gives that part scaled back to
  // 1920×1080.
  return whole.copy(r.left, r.top, r.Width(), r.Height())
      .scaled(whole.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// ------------------------------------------------------- the drive's moments

void PictureTools::DriveShown(int drive, const DriveLayout& layout) {
  // A new drive drops the loop before anything else.
  m_loop.Clear();
  const std::int64_t at = m_resume.Begin(m_catalog, drive, layout, m_playback.CurrentRecording());
  if (at == ResumeStore::kNone) return;
  // The resume seek waits until the current call has returned.
  QTimer::singleShot(0, this, [this, at] { m_playback.SeekDrive(at); });
}

void PictureTools::PositionShown(std::int64_t driveMs) {
  FollowLoop(driveMs);
  ShowPictureData(driveMs);
  m_zoom.Follow();
}

void PictureTools::PressLoopKey() {
  m_loop.Press(m_playback.DrivePositionMs());
  // The loop's kNone becomes the timeline's kNoMark for each mark that is not set.
  m_drive.Timeline()->SetLoop(
      m_loop.A() == AbLoop::kNone ? DriveTimelineModel::kNoMark : m_loop.A(),
      m_loop.B() == AbLoop::kNone ? DriveTimelineModel::kNoMark : m_loop.B());
}

void PictureTools::FollowLoop(std::int64_t driveMs) {
  // The resume store follows even while paused; the loop wraps only during playback.
  m_resume.Follow(driveMs);
  if (!m_playback.IsPlaying()) return;
  const std::int64_t target = m_loop.WrapTarget(driveMs);
  // No target means the position is still inside the loop, or no loop is set.
  if (target == AbLoop::kNone) return;
  // Not from inside the controller's own call: the seek runs next, at once.
  QTimer::singleShot(0, this, [this, target] {
    m_playback.SeekDrive(target);
    m_playback.ApplyPendingSeek();
  });
}

// ------------------------------------------------------- data on the picture

void PictureTools::SetPictureData(bool on) {
  // The flag, the menu tick and the saved setting change together.
  m_pictureDataOn = on;
  m_pictureDataAction->setChecked(on);
  GetSettings().SetPictureDataShown(on);
  if (!on) return HidePictureData();
  // Switching on draws at once, at the current drive position.
  ShowPictureData(m_playback.DrivePositionMs());
}

// Drawn on the picture shown large (the front one when all are equal), at
// the size of its video; the library scales it with the picture.
void PictureTools::ShowPictureData(std::int64_t driveMs) {
  if (!m_pictureDataOn) return;
  const int large = m_playback.LargeChannel();
  // Any large channel outside 1 to kCount, such as when all pictures are equal, falls back to
  // channel 1.
  const int channel = large >= 1 && large <= ChannelSurfaces::kCount ? large : 1;
  // When the large picture moves to another channel, the old channel loses its logo and the
  // painter starts over.
  if (channel != m_pictureDataChannel) HidePictureData();
  unsigned width = 0, height = 0;
  CVlcPlayer& player = m_channels.Player(channel);
  // Without a video size yet, nothing is drawn.
  if (!player.VideoSize(width, height)) return;
  // A steady clock, so changing the system clock cannot skip or force a redraw.
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  const auto logo = m_pictureData.Update(PictureMomentAt(m_drive.Presenter(), driveMs),
                                         QSize(static_cast<int>(width), static_cast<int>(height)),
                                         m_drive.Mph(), now);
  // No logo means nothing changed, and the player keeps the one it has.
  if (!logo) return;
  player.SetLogo(logo->file.toStdString(), logo->x, logo->y);
  // The channel is recorded only once it holds a logo, so HidePictureData clears the right one.
  m_pictureDataChannel = channel;
}

void PictureTools::HidePictureData() {
  // An empty file removes the logo from that player.
  if (m_pictureDataChannel != 0) m_channels.Player(m_pictureDataChannel).SetLogo("", 0, 0);
  m_pictureDataChannel = 0;
  // Resetting makes the next show hand over a logo again.
  m_pictureData.Reset();
}

// ------------------------------------------------------------- preview

// Hovering the drive timeline: the picture of that moment, its clock time
// and speed.
void PictureTools::ShowTimelinePreview(std::int64_t driveMs, QPoint global) {
  const DrivePresenter& presenter = m_drive.Presenter();
  const DriveLayout& layout = presenter.Layout();
  // The preview hides outside the drive's pieces, and for a piece whose entry is not in the
  // catalogue.
  const int piece = layout.PieceAt(driveMs);
  if (piece < 0) return m_preview->hide();
  const DrivePiece& p = layout.pieces[std::size_t(piece)];
  if (p.entry < 0 || p.entry >= m_catalog.EntryCount()) return m_preview->hide();
  QString caption = QString::fromStdString(m_drive.Timeline()->Model().ClockText(driveMs));
  if (const DriveTrackPoint* point = presenter.FixShownAt(driveMs)) {
    // Speed is added only when the fix carries one.
    if (point->fix.speedMps) {
      const bool kmh = !m_drive.Mph();
      // Miles are km/h divided by 1.609344: 100 km/h shows as 62 mph after rounding.
      const double speed = point->fix.SpeedKmh() / (kmh ? 1.0 : 1.609344);
      caption += QStringLiteral("  %1 %2")
                     .arg(std::lround(speed))
                     .arg(QString::fromStdString(
                         LoadLocalizedString(kmh ? kStrOverlayKmh : kStrOverlayMph)));
    }
  }
  // The time inside the recording is the drive time less the piece's start; trimming drops the
  // leading spaces when the clock text is empty.
  m_preview->ShowAt(m_catalog.Entries()[std::size_t(p.entry)].FullPath(), driveMs - p.startMs,
                    caption.trimmed(), global);
}
