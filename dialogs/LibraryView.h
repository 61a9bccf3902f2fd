// CLibraryView: the library of every drive, a self-contained QWidget.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "library/LibraryBrowser.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class CLibraryMapView;

// The map of every drive (lines, a heat map zoomed out), a search by place
// (a click on the map, or a box dragged with Shift), dates and event kind,
// and the list of matches: a drive per row, its moments below it. A
// double-click opens a match where its card is, else names the card to
// insert. It talks to the window only through its two signals and
// CardOpened; the library is the user's file (or --db's server), opened
// by the view itself.
class CLibraryView : public QWidget {
  Q_OBJECT
 public:
  // `db` as OpenLibrary takes it (empty: the user's library file).
  explicit CLibraryView(const std::string& db = {}, QWidget* parent = nullptr);
  ~CLibraryView() override;

  // LIBRARY/ADD_OPENED in the settings (on unless set to 0): cards the
  // window opens are added to the library.
  static bool AddsOpenedCards();
  static void SetAddsOpenedCards(bool on);
  // The window calls this when it has opened a card or folder: added in
  // the background when the setting is on.
  void CardOpened(const QString& folder);
  // Adds cards in the background (also the view's own Add button).
  void AddCards(const QStringList& folders);

  // Texts again in the user's language.
  void RetranslateUi();
  // Runs the search as the controls say and shows its matches.
  void Search();
  // Reloads every drive onto the map and searches again.
  void Reload();

  // For checks: the matches shown and the map.
  const LibraryBrowser* Browser() const { return m_browser.get(); }
  QTreeWidget* MatchList() const { return m_list; }
  CLibraryMapView* Map() const { return m_map; }
  QString StatusText() const;
  bool IsAdding() const { return m_job != nullptr; }

 signals:
  // A match was double-clicked and its card is here: open the card's folder
  // `cardRoot`, play `recording` from `recordingMs` (the same moment is
  // `driveMs` into the drive).
  void OpenDriveRequested(const QString& cardRoot, const QString& recording, qint64 recordingMs,
                          qint64 driveMs);
  // A match was double-clicked but its card is not where it was read last.
  void CardNeeded(const QString& cardName, const QString& fingerprint);
  // Cards added in the background are in the library.
  void CardsAdded();

 private:
  void BuildUi();
  void OnPlace(double latitude, double longitude);
  void OnBox(double south, double west, double north, double east);
  void OnActivated(QTreeWidgetItem* item);
  void OnAddClicked();
  void ShowMatches();
  void ShowError(const QString& text);
  void JobProgress(const QString& path, bool ok, int drivesAdded, int drivesUpdated,
                   const QString& error);
  void JobDone();

  std::string m_db;
  std::unique_ptr<LibraryBrowser> m_browser;
  std::unique_ptr<LibraryAddJob> m_job;
  QStringList m_queued;  // cards to add once the running job ends

  CLibraryMapView* m_map = nullptr;
  QTreeWidget* m_list = nullptr;
  QCheckBox* m_useDates = nullptr;
  QDateEdit* m_from = nullptr;
  QDateEdit* m_to = nullptr;
  QComboBox* m_event = nullptr;
  QPushButton* m_clearPlace = nullptr;
  QPushButton* m_add = nullptr;
  QCheckBox* m_addOpened = nullptr;
  QLabel* m_status = nullptr;
};
