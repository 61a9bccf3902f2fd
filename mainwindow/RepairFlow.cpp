/*
 * Repairs a cut-off recording as a background job behind a window-modal progress dialog, then
 * reports the outcome in a message box. RepairRow checks the port's busy state, the row's path and
 * whether the recording is cut off. It then puts the output in the recording's folder, or in a
 * folder the user picks when that one cannot take new files, and starts the job. Progress signals
 * move the dialog; on finish, a successful copy goes to the port's join and finished(ok) is
 * emitted. The R key anywhere in the window repairs the chosen row.
 */
#include "mainwindow/RepairFlow.h"

#include <unistd.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QShortcut>
#include <filesystem>

#include "app/StringIds.h"
#include "app/StringTable.h"

namespace {

QString Localized(int id) { return QString::fromStdString(LoadLocalizedString(id)); }

// A new file can be made in the recording's folder (a card may be
// write-protected).
bool FolderTakesFiles(const std::string& file) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  // An empty parent, as for a bare file name, means the current directory; creating a file there
  // needs both write and search permission.
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

// Where the copy went, and when it holds less than the recording held
// before the cut, how much it kept.
QString DoneText(const RepairResult& result) {
  const QString output = QString::fromStdString(result.output);
  // %1 is the output path. A partial result also fills %2 with the kept share as a truncated whole
  // percent (0.987 gives 98) and %3 with the picture count.
  if (result.keptAll) return Localized(kStrRepairDone).replace(QLatin1String("%1"), output);
  return Localized(kStrRepairPartial)
      .replace(QLatin1String("%1"), output)
      .replace(QLatin1String("%2"),
               QString::number(static_cast<int>(result.facts.KeptShare() * 100)))
      .replace(QLatin1String("%3"), QString::number(result.facts.pictures));
}

}  // namespace

RepairFlow::RepairFlow(RepairPort port, QObject* parent)
    : QObject(parent), m_port(std::move(port)) {
  connect(&m_job, &BackgroundJob::progress, this, &RepairFlow::OnProgress);
  connect(&m_job, &BackgroundJob::finished, this, &RepairFlow::OnFinished);
  // The box is opened rather than run modally and deletes itself when closed, so reporting never
  // blocks the caller.
  m_tell = [this](const QString& text) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, Localized(kStrRepairTitle), text,
                                QMessageBox::Ok, m_port.window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  };
  m_chooseFolder = [this] {
    return QFileDialog::getExistingDirectory(m_port.window, Localized(kStrRepairChooseFolder));
  };
  if (m_port.window) {
    auto* key = new QShortcut(QKeySequence(Qt::Key_R), m_port.window);
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, [this] { RepairChosen(); });
  }
}

bool RepairFlow::RepairChosen() { return RepairRow(m_port.chosenRow ? m_port.chosenRow() : -1); }

bool RepairFlow::RepairRow(int row) {
  // Only one repair runs at a time, and none starts while the port reports busy.
  if (Running() || (m_port.busy && m_port.busy())) return false;
  // A negative row, as when no row is chosen, gives an empty input and ends the repair here.
  const std::string input = row >= 0 ? m_port.pathOfRow(row) : std::string();
  if (input.empty()) return false;
  if (!m_port.isCutOff(row)) {
    m_tell(Localized(kStrRepairNotNeeded));
    return false;
  }
  m_request = RepairRequest{input, std::string(), RepairedPath(input)};
  if (!FolderTakesFiles(input)) {
    const QString folder = m_chooseFolder();
    // Cancelling the folder choice abandons the repair without a message.
    if (folder.isEmpty()) return false;
    m_request.output = RepairedPath(input, folder.toStdString());
  }
  // Clears the last run's result so that OnFinished reads only this one.
  m_result = {};
  m_dialog =
      new QProgressDialog(QString::fromStdString(std::filesystem::path(input).filename().string()),
                          Localized(kStrCancel), 0, 100, m_port.window);
  m_dialog->setWindowTitle(Localized(kStrRepairTitle));
  m_dialog->setWindowModality(Qt::WindowModal);
  m_dialog->setMinimumDuration(0);
  // With auto close and auto reset off, the dialog stays up, even at 100%, until OnFinished
  // removes it.
  m_dialog->setAutoClose(false);
  m_dialog->setAutoReset(false);
  connect(m_dialog, &QProgressDialog::canceled, this, &RepairFlow::Cancel);
  // The job's thread writes m_result, which OnFinished reads once the job reports it has finished.
  m_job.Start([this](const BackgroundJob::Progress& progress, const std::atomic<bool>& cancel) {
    m_result = RepairRecording(
        m_request, [&progress](double fraction) { progress(fraction); }, &cancel);
  });
  return true;
}

void RepairFlow::OnProgress(int percent) {
  if (m_dialog) m_dialog->setValue(percent);
}

void RepairFlow::OnFinished() {
  if (m_dialog) {
    // Deletion waits for the event loop, and the pointer is cleared at once so that any later
    // progress signal finds no dialog.
    m_dialog->deleteLater();
    m_dialog = nullptr;
  }
  if (m_result.ok) {
    // Only a successful copy is handed on, together with the path it was repaired from.
    m_port.join(m_request.input, m_result.output);
    m_tell(DoneText(m_result));
  } else if (m_result.cancelled) {
    m_tell(Localized(kStrRepairCancelled));
  } else {
    m_tell(Localized(kStrRepairFailed)
               .replace(QLatin1String("%1"), QString::fromStdString(m_result.error)));
  }
  emit finished(m_result.ok);
}
