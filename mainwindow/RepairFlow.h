// RepairFlow: Repair of a recording cut off by a power loss, in the window.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <string>

#include "mainwindow/BackgroundJob.h"
#include "repair/RecordingRepair.h"

class CZelFileListCtrl;
class MediaCatalog;
class PlaybackController;
class QProgressDialog;
class QWidget;

// What the flow needs of the window; made where the window is assembled.
struct RepairPort {
  QWidget* window = nullptr;  // parent of the dialogs; owner of the R key
  // The recording of a file-list row ("" for none) and whether it is cut off.
  std::function<std::string(int row)> pathOfRow;
  std::function<bool(int row)> isCutOff;
  // The row the R key means: the file list's current row, else the playing
  // recording's; -1 for none.
  std::function<int()> chosenRow;
  // The catalogue is being built (a scan runs): no repair joins it now.
  std::function<bool()> busy;
  // Lists the repaired recording in its drive beside the original and
  // plays it (which reads its telemetry); nothing when the original left
  // the catalogue meanwhile.
  std::function<void(const std::string& original, const std::string& repaired)> join;
};

// The port over the window's parts (RepairFlowPort.cpp): `window` parents
// the dialogs, `files` tells the chosen row, `busy` says a scan runs.
RepairPort RepairPortOver(QWidget* window, MediaCatalog& catalog, PlaybackController& playback,
                          const CZelFileListCtrl& files, std::function<bool()> busy);

// Repair from the file list's menu or with the R key: the core repair on a
// worker thread, a progress dialog with Cancel meanwhile, then the repaired
// recording joins its drive and plays, and a message says where it went
// (or why there is none). The copy goes beside the original; where that
// folder takes no new file, the user picks another.
class RepairFlow : public QObject {
  Q_OBJECT
 public:
  // The messages for the user.
  using Teller = std::function<void(const QString& text)>;
  // A folder for the repaired file when the original's refuses one; empty
  // when the user declined.
  using FolderChooser = std::function<QString()>;

  RepairFlow(RepairPort port, QObject* parent);
  // A running repair is cancelled and waited for (by its job).

  void SetTeller(Teller fn) { m_tell = std::move(fn); }
  void SetFolderChooser(FolderChooser fn) { m_chooseFolder = std::move(fn); }

  // Repairs the recording of `row`; false when nothing was started.
  bool RepairRow(int row);
  // The R key: the chosen row.
  bool RepairChosen();
  void Cancel() { m_job.Cancel(); }
  bool Running() const { return m_job.Running(); }
  const RepairResult& LastResult() const { return m_result; }
  QProgressDialog* Progress() const { return m_dialog; }

 signals:
  // A repair ended, successfully or not.
  void finished(bool ok);

 private:
  void OnProgress(int percent);
  void OnFinished();

  RepairPort m_port;
  Teller m_tell;
  FolderChooser m_chooseFolder;
  QProgressDialog* m_dialog = nullptr;
  RepairRequest m_request;
  RepairResult m_result;
  // Last: it joins its worker, which uses the request and the result.
  BackgroundJob m_job;
};
