#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

#include "mainwindow/BackgroundJob.h"
#include "report/IncidentReport.h"

class DriveTimelineModel;
class IPlaybackPort;
class IProgressPort;
class MediaCatalog;
class QPushButton;
class QWidget;

// The window's incident report: on the playing moment or on the next
// driving event of the drive, a folder chosen by the user, then
// MakeIncidentReport on a worker thread with the window's progress bar, a
// Cancel button beside it and a final message with the folder.
class ReportFlow : public QObject {
  Q_OBJECT
 public:
  // Where the report goes: a new folder's path, empty when the user
  // cancelled. Replaceable, so the flow runs without a modal loop.
  using FolderChooser = std::function<QString(const QString& suggestedName)>;
  using Teller = std::function<void(const QString& text)>;
  // The drive position playing now (ms).
  using Position = std::function<std::int64_t()>;

  ReportFlow(QWidget& owner, const MediaCatalog& catalog, const DriveTimelineModel& timeline,
             IPlaybackPort& playback, IProgressPort& progress, Position position);
  // A running report is cancelled and waited for (by its job).

  void SetFolderChooser(FolderChooser fn) { m_chooseFolder = std::move(fn); }
  void SetTeller(Teller fn) { m_tell = std::move(fn); }

  // R: the playing moment; Shift+R: the next event. False when nothing started.
  bool Open(bool nextEvent);
  void Cancel() { m_job.Cancel(); }
  bool Running() const { return m_job.Running(); }
  const ReportResult& LastResult() const { return m_result; }

 signals:
  void finished();

 private:
  bool FillRequest(bool nextEvent, ReportRequest& request) const;
  void Start();
  void OnProgress(int percent);
  void OnFinished();

  QWidget& m_owner;
  const MediaCatalog& m_catalog;
  const DriveTimelineModel& m_timeline;
  IPlaybackPort& m_playback;
  IProgressPort& m_progress;
  Position m_position;
  FolderChooser m_chooseFolder;
  Teller m_tell;
  QPushButton* m_cancelButton = nullptr;
  ReportRequest m_request;
  ReportResult m_result;
  // Last: it joins its worker, which uses the request and the result.
  BackgroundJob m_job;
};
