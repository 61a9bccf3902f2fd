#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

#include "export/ClipExport.h"
#include "mainwindow/BackgroundJob.h"

class DriveTimelineModel;
class IPlaybackPort;
class IProgressPort;
class MediaCatalog;
class QPushButton;
class QWidget;

// The player's clip export: the span between the drive timeline's in and
// out marks, the Export dialog, then ExportClip on a worker thread while
// the window stays responsive, the window's progress bar with a Cancel
// button beside it, and a final message with the file's path.
class ClipExportFlow : public QObject {
  Q_OBJECT
 public:
  // The dialog: fills the request's layout, overlay, copy and outPath;
  // false when cancelled. Replaceable, so the flow runs without a modal loop.
  using Chooser =
      std::function<bool(ExportRequest& request, const QString& spanText, bool hasRear)>;
  // The messages: the text for the user.
  using Teller = std::function<void(const QString& text)>;

  // The span comes from `marks` (the drive timeline's in and out marks and
  // its drive), the recordings from `catalog`; `owner` parents the dialog,
  // the messages and the Cancel button.
  ClipExportFlow(QWidget& owner, const MediaCatalog& catalog, const DriveTimelineModel& marks,
                 IPlaybackPort& playback, IProgressPort& progress);
  // A running export is cancelled and waited for (by its job).

  void SetChooser(Chooser fn) { m_choose = std::move(fn); }
  void SetTeller(Teller fn) { m_tell = std::move(fn); }
  // The overlay's speed unit: the one the speed display shows.
  void SetMph(bool mph) { m_mph = mph; }

  // The E key: asks and starts; false when nothing was started.
  bool Open();
  void Cancel() { m_job.Cancel(); }
  bool Running() const { return m_job.Running(); }
  const ExportResult& LastResult() const { return m_result; }
  QPushButton* CancelButton() const { return m_cancelButton; }

 signals:
  void finished();

 private:
  void Start(const ExportRequest& request);
  void OnProgress(int percent);
  void OnFinished();

  QWidget& m_owner;
  const MediaCatalog& m_catalog;
  const DriveTimelineModel& m_marks;
  IPlaybackPort& m_playback;
  IProgressPort& m_progress;
  Chooser m_choose;
  Teller m_tell;
  QPushButton* m_cancelButton = nullptr;
  ExportRequest m_request;
  ExportResult m_result;
  bool m_mph = false;
  // Last: it joins its worker, which uses the request and the result.
  BackgroundJob m_job;
};
