/*
 * Makes an incident report for one moment of the drives on a worker thread. Open finds the moment
 * (the playing position or the next timeline event), fills a request, holds playback while the
 * folder is chosen and starts the job. The job's progress shows on the window's bar with a Cancel
 * button beside it, and its end hides both and tells the outcome. The worker uses the request and
 * result members, so Open refuses while a report runs.
 */
#include "mainwindow/ReportFlow.h"

#include <QDir>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "app/AppSettings.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "catalog/MediaCatalog.h"
#include "controls/DriveTimelineModel.h"
#include "export/ExportPlan.h"
#include "mainwindow/WindowPorts.h"
#include "mainwindow/core/PlaybackPort.h"
#include "report/ReportTiles.h"
#include "telemetry/TelemetryUtil.h"

namespace {

QString Localized(int id) { return QString::fromStdString(LoadLocalizedString(id)); }

QString TextOf(const ExportMessage& message) { return QString::fromStdString(message.Localized()); }

// Every drive of the catalogue, so a span that runs into the next drive
// finds it.
std::vector<std::vector<ExportRecording>> DrivesOf(const MediaCatalog& catalog) {
  std::vector<std::vector<ExportRecording>> drives;
  for (const MediaGroup& g : catalog.Groups()) {
    std::vector<ExportRecording> drive;
    for (int entry : catalog.DriveRecordings(g.number))
      drive.push_back(ExportRecordingOf(catalog, entry));
    drives.push_back(std::move(drive));
  }
  return drives;
}

}  // namespace

ReportFlow::ReportFlow(QWidget& owner, const MediaCatalog& catalog,
                       const DriveTimelineModel& timeline, IPlaybackPort& playback,
                       IProgressPort& progress, Position position)
    : QObject(&owner),
      m_owner(owner),
      m_catalog(catalog),
      m_timeline(timeline),
      m_playback(playback),
      m_progress(progress),
      m_position(std::move(position)) {
  connect(&m_job, &BackgroundJob::progress, this, &ReportFlow::OnProgress);
  connect(&m_job, &BackgroundJob::finished, this, &ReportFlow::OnFinished);
  // A new folder named after the moment inside the folder the user picks.
  m_chooseFolder = [this](const QString& suggestedName) {
    // An empty answer from the dialog stays empty, which Open takes as the user declining.
    const QString parent =
        QFileDialog::getExistingDirectory(&m_owner, Localized(kStrReportTitle), QDir::homePath());
    return parent.isEmpty() ? QString() : QDir(parent).filePath(suggestedName);
  };
  m_tell = [this](const QString& text) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, Localized(kStrReportTitle), text,
                                QMessageBox::Ok, &m_owner);
    // Deleted when closed and opened without a modal loop, so the teller returns at once.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  };
}

bool ReportFlow::FillRequest(bool nextEvent, ReportRequest& request) const {
  const DriveLayout& layout = m_timeline.Layout();
  if (m_timeline.Empty()) return false;
  std::int64_t at = m_position();
  if (nextEvent) {
    const auto& events = m_timeline.Events();
    // Strictly after the position: with events at 2000, 7000 and 9000 ms and the position at 7000,
    // the next is 9000, so repeated Shift+R steps forward.
    const auto next =
        std::find_if(events.begin(), events.end(), [at](std::int64_t e) { return e > at; });
    if (next == events.end()) return false;
    at = *next;
  }
  const std::int64_t clock = layout.ClockAt(at);
  // Zero means the timeline knows no clock at that moment, so there is nothing to report; ClockAt
  // gives seconds, stored as milliseconds.
  if (clock == 0) return false;
  request.atMs = clock * 1000;
  request.drives = DrivesOf(m_catalog);
  request.languageId = GetSettings().GetLanguageId();
  request.paper = PaperOfLocale(QLocale::system().name().toStdString());
  request.tileUrl = ReportTiles::UrlOfSetting(GetSettings().GetReportTileUrl());
  return true;
}

bool ReportFlow::Open(bool nextEvent) {
  if (Running()) return false;
  ReportRequest request;
  if (!FillRequest(nextEvent, request)) {
    m_tell(Localized(kStrReportNoMoment));
    return false;
  }
  const QString name =
      QStringLiteral("VANTREL-report-%1")
          .arg(QString::fromStdString(FormatLocalTime(request.atMs / 1000, "%Y%m%d-%H%M%S")));
  // Playback holds while the chooser is up and resumes as it was, whether or not a folder was
  // chosen.
  const bool wasPlaying = m_playback.HoldForDialog();
  const QString folder = m_chooseFolder(name);
  m_playback.ResumeAfterHold(wasPlaying);
  if (folder.isEmpty()) return false;
  request.outDir = folder.toStdString();
  // The worker reads m_request, so it is replaced only here, after the Running check and before
  // Start.
  m_request = std::move(request);
  Start();
  return true;
}

void ReportFlow::Start() {
  // Cleared first so a previous report's outcome cannot show; the button is made once, with the
  // window as its parent.
  m_result = {};
  if (!m_cancelButton) {
    m_cancelButton = new QPushButton(Localized(kStrCancel), &m_owner);
    connect(m_cancelButton, &QPushButton::clicked, this, &ReportFlow::Cancel);
  }
  m_job.Start([this](const BackgroundJob::Progress& progress, const std::atomic<bool>&) {
    m_result = MakeIncidentReport(m_request, progress);
  });
}

void ReportFlow::OnProgress(int percent) {
  // Progress that comes once the job no longer runs is dropped, so it cannot show the bar and
  // button again.
  if (!m_job.Running()) return;
  m_progress.ShowProgress(percent, true);
  const QRect g = m_progress.ProgressGeometry();
  // Placed again on each progress: a bar with right 500, top 10 and height 18 puts the button at
  // 504, 10, sized 80 by 22.
  m_cancelButton->setGeometry(g.right() + 4, g.top(), 80, std::max(g.height(), 22));
  m_cancelButton->setToolTip(Localized(kStrReportProgress));
  m_cancelButton->show();
  m_cancelButton->raise();
}

void ReportFlow::OnFinished() {
  m_progress.ShowProgress(0, false);
  m_cancelButton->hide();
  // Cancellation is checked before failure, so a cancelled report is told as such; finished is
  // emitted in each of the three cases.
  if (m_result.cancelled) {
    m_tell(Localized(kStrReportCancelled));
  } else if (!m_result.ok) {
    m_tell(Localized(kStrReportFailed).replace(QLatin1String("%1"), TextOf(m_result.error)));
  } else {
    QString text = Localized(kStrReportDone)
                       .replace(QLatin1String("%1"), QString::fromStdString(m_request.outDir));
    for (const ExportMessage& notice : m_result.notices) text += "\n" + TextOf(notice);
    m_tell(text);
  }
  emit finished();
}
