#include "mainwindow/LibraryLink.h"

#include <QDir>
#include <QWidget>
#include <filesystem>
#include <utility>

#include "app/StringIds.h"
#include "app/StringTable.h"
#include "dialogs/LibraryView.h"
#include "library/Library.h"

namespace {

QString Localized(int id) { return QString::fromStdString(LoadLocalizedString(id)); }

}  // namespace

LibraryLink::LibraryLink(QWidget* window, Ports ports)
    : QObject(window), m_window(window), m_ports(std::move(ports)) {}

LibraryLink::~LibraryLink() { delete m_view; }

CLibraryView* LibraryLink::EnsureView() {
  if (m_view) return m_view;
  // A window of its own (no parent widget): it stays open beside the
  // player, and the player's shortcuts stay with the player.
  m_view = new CLibraryView();
  // Closing the player ends the program even with the library still open.
  m_view->setAttribute(Qt::WA_QuitOnClose, false);
  m_view->setWindowTitle(Localized(kStrLibraryTitle));
  m_view->resize(m_window->size() * 4 / 5);
  connect(m_view, &CLibraryView::OpenDriveRequested, this,
          [this](const QString& root, const QString& recording, qint64 recordingMs, qint64) {
            OpenDrive(root, recording, recordingMs);
          });
  connect(m_view, &CLibraryView::CardNeeded, this, &LibraryLink::CardNeeded);
  return m_view;
}

void LibraryLink::Show() {
  CLibraryView* view = EnsureView();
  view->show();
  view->raise();
  view->activateWindow();
}

void LibraryLink::OpenDrive(const QString& cardRoot, const QString& recording, qint64 recordingMs) {
  const std::string path = QDir::cleanPath(recording).toStdString();
  // The card is open already: no scan, the drive plays at once.
  const int index = m_ports.entryOf(path);
  if (index >= 0) {
    m_ports.playAt(index, recordingMs);
    m_window->activateWindow();
    return;
  }
  m_pendingRecording = path;
  m_pendingMs = recordingMs;
  if (m_ports.openCard(cardRoot) <= 0) m_pendingRecording.clear();
  m_window->activateWindow();
}

void LibraryLink::ScanEnded(int opened, const QString& folder) {
  const std::string pending = std::exchange(m_pendingRecording, std::string());
  if (opened <= 0) return;
  if (!pending.empty()) {
    const int index = m_ports.entryOf(pending);
    if (index >= 0) m_ports.playAt(index, m_pendingMs);
  }
  // Only for a user who keeps a library: nobody else gets a file made, and
  // a card is read once more only when its drives will be found again.
  if (folder.isEmpty() || !CLibraryView::AddsOpenedCards()) return;
  std::error_code ec;
  if (!m_view && !std::filesystem::exists(DefaultLibraryPath(), ec)) return;
  EnsureView()->CardOpened(folder);
}

void LibraryLink::CardNeeded(const QString& cardName, const QString& fingerprint) {
  m_ports.tell(Localized(kStrLibraryNotReachable),
               Localized(kStrLibraryInsertCard).arg(cardName, fingerprint));
}

void LibraryLink::RetranslateUi() {
  if (!m_view) return;
  m_view->setWindowTitle(Localized(kStrLibraryTitle));
  m_view->RetranslateUi();
}
