#include "mainwindow/ClipExportFlow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include "app/AppSettings.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "controls/DriveTimeline.h"
#include "dialogs/ExportDlg.h"
#include "mainwindow/WindowPorts.h"
#include "mainwindow/core/ClipSpan.h"
#include "mainwindow/core/PlaybackPort.h"
#include "painter/OverlayPainter.h"
#include "platform/FileSystem.h"
#include "telemetry/TelemetryUtil.h"

namespace {

constexpr int kExportNice = 10;

QString Localized(int id) { return QString::fromStdString(LoadLocalizedString(id)); }

// The cameras the drive's recordings have, in camera order.
std::vector<Camera> CamerasOf(const ExportRequest& request) {
  std::vector<Camera> cameras;
  for (Camera camera : kAllCameras) {
    for (const ExportRecording& r : request.drive) {
      if (r.PathOf(camera).empty()) continue;
      cameras.push_back(camera);
      break;
    }
  }
  return cameras;
}

// Where the clip goes first: the folder of the last export while it is
// there, else the user's Videos folder, else the home folder.
QString ExportFolder() {
  const QString last = QString::fromStdString(GetSettings().GetExportChoices().folder);
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  if (!movies.isEmpty() && QFileInfo(movies).isDir()) return movies;
  return QDir::homePath();
}

// The choices of the last export, kept for the next one.
void Remember(const ExportDlg& dialog) {
  ExportChoices choices;
  choices.layout = dialog.LayoutBox()->currentIndex();
  choices.overlay = dialog.OverlayBox()->isChecked();
  choices.original = dialog.OriginalBox()->isChecked();
  choices.folder = QFileInfo(dialog.Choice().path).absolutePath().toStdString();
  GetSettings().SetExportChoices(choices);
}

// The last choices; OfferCameras then rules out a layout this drive
// cannot give.
void Recall(ExportDlg& dialog) {
  const ExportChoices last = GetSettings().GetExportChoices();
  if (last.layout >= 0 && last.layout < dialog.LayoutBox()->count())
    dialog.LayoutBox()->setCurrentIndex(last.layout);
  dialog.OverlayBox()->setChecked(last.overlay);
  dialog.OriginalBox()->setChecked(last.original);
}

bool RunExportDialog(QWidget* parent, ExportRequest& request, const QString& spanText,
                     bool hasRear) {
  const QString stamp = QString::fromStdString(FormatLocalTime(request.start, "%Y%m%d-%H%M%S"));
  // A name no file has yet: a second export of the same moment adds " (2)".
  const QString path = QString::fromStdString(FreeFileName(
      QDir(ExportFolder()).filePath(QStringLiteral("VANTREL-%1.mp4").arg(stamp)).toStdString()));
  ExportDlg dialog(spanText, path, hasRear, parent);
  // The last choices first; the cameras of this drive then rule out what
  // it cannot give.
  Recall(dialog);
  dialog.OfferCameras(CamerasOf(request));
  dialog.SetPreviewRequest(request);
  const int answer = dialog.exec();
  // Nothing of the dialog may stay painted over the pictures, which the
  // player's own windows draw.
  dialog.hide();
  if (parent) parent->repaint();
  if (answer != QDialog::Accepted) return false;
  Remember(dialog);
  const ExportChoice c = dialog.Choice();
  request.layout = c.layout;
  request.overlay = c.overlay;
  request.overlayPreset = c.preset;
  request.overlayRenderer = OverlayPainterFactory();
  request.copy = c.copy;
  request.outPath = c.path.toStdString();
  return true;
}

bool DriveHasRear(const ExportRequest& request) {
  for (const ExportRecording& r : request.drive)
    if (!r.rearPath.empty()) return true;
  return false;
}

QString TextOf(const ExportMessage& message) { return QString::fromStdString(message.Localized()); }

}  // namespace

ClipExportFlow::ClipExportFlow(QWidget& owner, const MediaCatalog& catalog,
                               const DriveTimelineModel& marks, IPlaybackPort& playback,
                               IProgressPort& progress)
    : QObject(&owner),
      m_owner(owner),
      m_catalog(catalog),
      m_marks(marks),
      m_playback(playback),
      m_progress(progress) {
  connect(&m_job, &BackgroundJob::progress, this, &ClipExportFlow::OnProgress);
  connect(&m_job, &BackgroundJob::finished, this, &ClipExportFlow::OnFinished);
  m_choose = [this](ExportRequest& request, const QString& spanText, bool hasRear) {
    return RunExportDialog(&m_owner, request, spanText, hasRear);
  };
  m_tell = [this](const QString& text) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, Localized(kStrExportTitle), text,
                                QMessageBox::Ok, &m_owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  };
}

bool ClipExportFlow::Open() {
  if (Running()) return false;
  const DriveTimelineModel& marks = m_marks;
  ExportRequest request;
  if (!marks.HasSpan() ||
      !FillExportSpan(m_catalog, marks.Layout(), marks.InMark(), marks.OutMark(), request)) {
    m_tell(Localized(kStrExportNeedsMarks));
    return false;
  }
  request.mph = m_mph;
  const QString spanText = QString::fromStdString(FormatLocalDateTime(request.start) + "  -  " +
                                                  FormatLocalDateTime(request.end));
  const bool wasPlaying = m_playback.HoldForDialog();
  const bool chosen = m_choose(request, spanText, DriveHasRear(request));
  m_playback.ResumeAfterHold(wasPlaying);
  if (!chosen) return false;
  Start(request);
  return true;
}

void ClipExportFlow::Start(const ExportRequest& request) {
  m_request = request;
  m_result = {};
  if (!m_cancelButton) {
    m_cancelButton = new QPushButton(Localized(kStrCancel), &m_owner);
    connect(m_cancelButton, &QPushButton::clicked, this, &ClipExportFlow::Cancel);
  }
  // Playback and the window go first (the drive timeline keeps up with the
  // pictures); the export takes the rest of the processor.
  m_job.Start([this](const BackgroundJob::Progress& progress,
                     const std::atomic<bool>&) { m_result = ExportClip(m_request, progress); },
              kExportNice);
}

void ClipExportFlow::OnProgress(int percent) {
  if (!m_job.Running()) return;
  m_progress.ShowProgress(percent, true);
  // The button sits at the right end of the bar.
  const QRect g = m_progress.ProgressGeometry();
  m_cancelButton->setGeometry(g.right() + 4, g.top(), 80, std::max(g.height(), 22));
  m_cancelButton->show();
  m_cancelButton->raise();
}

void ClipExportFlow::OnFinished() {
  m_progress.ShowProgress(0, false);
  m_cancelButton->hide();
  if (m_result.cancelled) {
    m_tell(Localized(kStrExportCancelled));
  } else if (!m_result.ok) {
    m_tell(Localized(kStrExportFailed).replace(QLatin1String("%1"), TextOf(m_result.error)));
  } else {
    QStringList videos;  // one per camera for one file each
    for (const std::string& video : m_result.videoPaths) videos << QString::fromStdString(video);
    QString text =
        Localized(kStrExportDone).replace(QLatin1String("%1"), videos.join(QLatin1Char('\n')));
    for (const ExportMessage& notice : m_result.notices) text += "\n" + TextOf(notice);
    m_tell(text);
  }
  emit finished();
}
