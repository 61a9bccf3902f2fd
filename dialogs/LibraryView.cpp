/*
 * Builds the library view and ties it to a LibraryBrowser opened from m_db. Each filter control,
 * map click or drawn box updates the browser's query and calls Search, which sends the matched ids
 * to the map through a script and refills the match tree. Reload sends every route to the map
 * before searching. Adding cards runs one LibraryAddJob at a time, and its callbacks are posted
 * back to the view with queued calls guarded by a QPointer. If the library fails to open,
 * m_browser stays null, every method that needs it returns early, and the error stays in the
 * status line.
 */
#include "dialogs/LibraryView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/AppSettings.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "map/LibraryMapScripts.h"
#include "map/LibraryMapView.h"
#include "telemetry/TelemetryUtil.h"

namespace {

QString Localized(int id) { return QString::fromStdString(LoadLocalizedString(id)); }

// The event kinds in DrivingEventKind order, with their names' string ids.
struct EventChoice {
  const char* kind;
  int text;
};
constexpr EventChoice kEventChoices[] = {{"braking", kStrEventBraking},
                                         {"acceleration", kStrEventAcceleration},
                                         {"cornering", kStrEventCornering},
                                         {"harsh", kStrEventHarsh},
                                         {"impact", kStrEventImpact}};

constexpr int kMatchRole = Qt::UserRole;       // index into the matches
constexpr int kMomentRole = Qt::UserRole + 1;  // index into its moments

// "2024-05-17 08:30:15" of an ISO text as the lists show it.
QString Shown(const std::string& iso) {
  // Keeps the first 19 characters, up to the seconds, so fractions and any zone suffix are
  // dropped; substr takes the whole text when it is shorter.
  QString text = QString::fromStdString(iso.substr(0, 19));
  return text.replace(u'T', u' ');
}

// Returns 0 for a kind not in the table, which ShowMatches takes as a sign to show the raw kind
// text.
int EventText(const std::string& kind) {
  for (const EventChoice& c : kEventChoices)
    if (kind == c.kind) return c.text;
  return 0;
}

// Tiles under the drives: the report's tile source (REPORT/TILE_URL), by
// default OpenStreetMap's; "none" draws the drives alone.
std::string TileScript() {
  std::string url = GetSettings().GetReportTileUrl();
  if (url == "none") return LibraryTilesScript("", "");
  if (url.empty()) url = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
  return LibraryTilesScript(url, LoadLocalizedString(kStrReportOsmContributors));
}

}  // namespace

CLibraryView::CLibraryView(const std::string& db, QWidget* parent) : QWidget(parent), m_db(db) {
  BuildUi();
  // A failed open leaves m_browser null; the view is still built and shows the error instead of a
  // list.
  try {
    m_browser = std::make_unique<LibraryBrowser>(OpenLibrary(m_db));
  } catch (const LibraryError& e) {
    ShowError(Localized(kStrLibraryCannotOpen).arg(QString::fromUtf8(e.what())));
  }
  m_map->RunScript(TileScript());
  // RetranslateUi fills the event list before Reload's Search reads its current data, so the first
  // search already sees index 0, any event.
  RetranslateUi();
  Reload();
}

CLibraryView::~CLibraryView() = default;

void CLibraryView::BuildUi() {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  m_useDates = new QCheckBox(this);
  // The default range is the last month; the dates stay disabled until the dates box is ticked,
  // and Search passes empty days while it is not.
  m_from = new QDateEdit(QDate::currentDate().addMonths(-1), this);
  m_to = new QDateEdit(QDate::currentDate(), this);
  for (QDateEdit* d : {m_from, m_to}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setEnabled(false);
  }
  m_event = new QComboBox(this);
  m_clearPlace = new QPushButton(this);
  m_add = new QPushButton(this);
  bar->addWidget(m_useDates);
  bar->addWidget(m_from);
  bar->addWidget(m_to);
  bar->addWidget(m_event);
  bar->addWidget(m_clearPlace);
  bar->addStretch(1);
  bar->addWidget(m_add);
  layout->addLayout(bar);

  auto* split = new QSplitter(Qt::Horizontal, this);
  m_map = new CLibraryMapView(split);
  m_list = new QTreeWidget(split);
  m_list->setColumnCount(4);
  m_list->setRootIsDecorated(true);
  m_list->setUniformRowHeights(true);
  m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  split->addWidget(m_map);
  split->addWidget(m_list);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  split->setSizes({600, 400});
  layout->addWidget(split, 1);

  auto* foot = new QHBoxLayout;
  m_status = new QLabel(this);
  m_addOpened = new QCheckBox(this);
  // Set before the toggled signal is connected at the end, so this initial value is not written
  // back to the settings.
  m_addOpened->setChecked(AddsOpenedCards());
  foot->addWidget(m_status, 1);
  foot->addWidget(m_addOpened);
  layout->addLayout(foot);

  // Every filter change searches again at once; there is no Apply step.
  connect(m_useDates, &QCheckBox::toggled, this, [this](bool on) {
    m_from->setEnabled(on);
    m_to->setEnabled(on);
    Search();
  });
  connect(m_from, &QDateEdit::dateChanged, this, [this] { Search(); });
  connect(m_to, &QDateEdit::dateChanged, this, [this] { Search(); });
  connect(m_event, &QComboBox::currentIndexChanged, this, [this] { Search(); });
  // Without a library only the map's marker is cleared; Search then returns early.
  connect(m_clearPlace, &QPushButton::clicked, this, [this] {
    if (m_browser) m_browser->ClearPlace();
    m_map->RunScript(kLibraryClearPlaceScript);
    Search();
  });
  connect(m_add, &QPushButton::clicked, this, &CLibraryView::OnAddClicked);
  connect(m_addOpened, &QCheckBox::toggled, this, [](bool on) { SetAddsOpenedCards(on); });
  connect(m_map, &CLibraryMapView::PlaceClicked, this, &CLibraryView::OnPlace);
  connect(m_map, &CLibraryMapView::BoxDrawn, this, &CLibraryView::OnBox);
  connect(m_list, &QTreeWidget::itemActivated, this, &CLibraryView::OnActivated);
}

void CLibraryView::RetranslateUi() {
  m_useDates->setText(Localized(kStrLibraryDates));
  m_clearPlace->setText(Localized(kStrLibraryAnyPlace));
  m_add->setText(Localized(kStrLibraryAddCard));
  m_addOpened->setText(Localized(kStrLibraryAddOpened));
  // Keeps the chosen index across the refill (0 while the box is still empty, since currentIndex
  // is -1 then). Signals are blocked so that clearing and refilling do not fire a Search for each
  // change.
  const int chosen = std::max(0, m_event->currentIndex());
  m_event->blockSignals(true);
  m_event->clear();
  // The item data is the kind string the browser filters on; the empty string means any event.
  m_event->addItem(Localized(kStrLibraryAnyEvent), QString());
  for (const EventChoice& c : kEventChoices)
    m_event->addItem(Localized(c.text), QString::fromLatin1(c.kind));
  m_event->setCurrentIndex(chosen);
  m_event->blockSignals(false);
  m_list->setHeaderLabels({Localized(kStrLibraryColumnStart), Localized(kStrLibraryColumnCard),
                           Localized(kStrLibraryColumnDistance),
                           Localized(kStrLibraryColumnWhere)});
  m_map->RunScript(LibraryTextsScript(LoadLocalizedString(kStrLibraryMapHint)));
  // Rebuilds the rows so their reachable and moment texts use the new language.
  ShowMatches();
}

bool CLibraryView::AddsOpenedCards() { return GetSettings().GetLibraryAddsOpened(); }

void CLibraryView::SetAddsOpenedCards(bool on) { GetSettings().SetLibraryAddsOpened(on); }

void CLibraryView::CardOpened(const QString& folder) {
  if (AddsOpenedCards()) AddCards({folder});
}

void CLibraryView::AddCards(const QStringList& folders) {
  // Only one job runs at a time; folders arriving meanwhile wait in m_queued, and JobDone starts
  // them all as one batch.
  if (m_job) {
    m_queued += folders;
    return;
  }
  std::vector<std::string> paths;
  for (const QString& f : folders) paths.push_back(f.toStdString());
  // An empty folder list starts no job and leaves the status line alone.
  if (paths.empty()) return;
  m_status->setText(Localized(kStrLibraryAdding).arg(folders.size()));
  // The callbacks copy what they need into plain values and post them with queued calls, so
  // JobProgress and JobDone run later on the view's thread. The QPointer becomes null if the view
  // is deleted first, and the posted calls then do nothing.
  QPointer<CLibraryView> self(this);
  m_job = std::make_unique<LibraryAddJob>(
      m_db, std::move(paths), 2,
      [self](const std::string& path, const AddResult* r, const std::string& error) {
        const QString p = QString::fromStdString(path), e = QString::fromStdString(error);
        // r is null when the card failed; the counts are read only when it is set.
        const bool ok = r != nullptr;
        const int added = r ? r->drivesAdded : 0, updated = r ? r->drivesUpdated : 0;
        QMetaObject::invokeMethod(
            self,
            [self, p, ok, added, updated, e] {
              if (self) self->JobProgress(p, ok, added, updated, e);
            },
            Qt::QueuedConnection);
      },
      [self] {
        QMetaObject::invokeMethod(
            self,
            [self] {
              if (self) self->JobDone();
            },
            Qt::QueuedConnection);
      });
}

void CLibraryView::JobProgress(const QString& path, bool ok, int drivesAdded, int drivesUpdated,
                               const QString& error) {
  // A failed card puts its error in the status line instead of the counts.
  if (!ok) {
    ShowError(error);
    return;
  }
  m_status->setText(Localized(kStrLibraryAdded).arg(path).arg(drivesAdded).arg(drivesUpdated));
}

void CLibraryView::JobDone() {
  // Resetting first makes IsAdding false and lets the AddCards below start a fresh job instead of
  // queueing the folders again.
  m_job.reset();
  // Reload puts the new drives on the map and in the list before CardsAdded tells the window.
  Reload();
  emit CardsAdded();
  if (!m_queued.isEmpty()) {
    const QStringList next = m_queued;
    m_queued.clear();
    AddCards(next);
  }
}

void CLibraryView::OnAddClicked() {
  const QString folder = QFileDialog::getExistingDirectory(this, Localized(kStrLibraryChooseCard));
  if (!folder.isEmpty()) AddCards({folder});
}

void CLibraryView::OnPlace(double latitude, double longitude) {
  // Without a library the click is ignored and no marker is drawn.
  if (!m_browser) return;
  m_browser->SetPlace(latitude, longitude);
  m_map->RunScript(LibraryPlaceScript(latitude, longitude, LibraryBrowser::kPlaceRadiusM));
  Search();
}

void CLibraryView::OnBox(double south, double west, double north, double east) {
  if (!m_browser) return;
  // The fields take the order the map's BoxDrawn signal delivers: south, west, north, east.
  const GeoBox box{south, west, north, east};
  m_browser->SetBox(box);
  m_map->RunScript(LibraryBoxScript(box));
  Search();
}

void CLibraryView::Reload() {
  if (!m_browser) return;
  try {
    std::vector<LibraryMapDrive> drives;
    for (auto& [id, route] : m_browser->Routes()) drives.push_back({id, std::move(route)});
    m_map->RunScript(LibraryDrivesScript(drives));
  } catch (const LibraryError& e) {
    ShowError(QString::fromUtf8(e.what()));
    return;
  }
  Search();
}

void CLibraryView::Search() {
  if (!m_browser) return;
  // Both days are empty strings while the dates box is unticked, which the narrowed test below
  // counts as no date filter.
  m_browser->SetDays(
      m_useDates->isChecked() ? m_from->date().toString(Qt::ISODate).toStdString() : "",
      m_useDates->isChecked() ? m_to->date().toString(Qt::ISODate).toStdString() : "");
  m_browser->SetEventKind(m_event->currentData().toString().toStdString());
  try {
    m_browser->Search();
  } catch (const LibraryError& e) {
    ShowError(QString::fromUtf8(e.what()));
    return;
  }
  const LibraryQuery& q = m_browser->Query();
  // Only an active filter narrows: a place, a box, a start day or an event kind. With none of them
  // the map gets an empty id list instead of the browser's matched ids.
  const bool narrowed = q.nearLat || q.box || !q.fromDay.empty() || !q.eventKind.empty();
  m_map->RunScript(LibraryMatchesScript(
      narrowed ? m_browser->MatchedIds() : std::vector<std::int64_t>(), false));
  ShowMatches();
}

void CLibraryView::ShowMatches() {
  m_list->clear();
  if (!m_browser) return;
  const auto& matches = m_browser->Matches();
  // Each drive row stores its match index i with moment 0, and each moment row stores i with its
  // own index k, so OnActivated can ask the browser for the right drive and moment.
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const DriveMatch& m = matches[i];
    const DriveSummary& d = m.drive;
    auto* row = new QTreeWidgetItem(m_list);
    row->setText(0, Shown(d.start));
    row->setText(1, QString::fromStdString(d.cardName));
    row->setText(2, QString::fromStdString(FormatFixedC(d.stats.distanceM / 1000, 1)) +
                        QStringLiteral(" km"));
    row->setText(
        3, d.reachable ? Localized(kStrLibraryReachable) : Localized(kStrLibraryNotReachable));
    row->setData(0, kMatchRole, static_cast<qulonglong>(i));
    row->setData(0, kMomentRole, 0);
    for (std::size_t k = 0; k < m.moments.size(); ++k) {
      const LibraryMoment& moment = m.moments[k];
      auto* child = new QTreeWidgetItem(row);
      child->setText(0, Shown(moment.time));
      // The kinds near and start have their own texts, and other kinds go through the event table;
      // an unknown kind (0) is shown as its raw string.
      const int kind = moment.kind == "near"    ? kStrLibraryMomentNear
                       : moment.kind == "start" ? kStrLibraryMomentStart
                                                : EventText(moment.kind);
      child->setText(1, kind ? Localized(kind) : QString::fromStdString(moment.kind));
      child->setText(3, QString::fromStdString(moment.recording));
      child->setData(0, kMatchRole, static_cast<qulonglong>(i));
      child->setData(0, kMomentRole, static_cast<qulonglong>(k));
    }
  }
  m_list->expandAll();
  m_status->setText(Localized(kStrLibraryFound).arg(matches.size()));
}

void CLibraryView::OnActivated(QTreeWidgetItem* item) {
  if (!item || !m_browser) return;
  // An item without these roles reads as 0 for both indices.
  const auto match = item->data(0, kMatchRole).toULongLong();
  const auto moment = item->data(0, kMomentRole).toULongLong();
  const LibraryBrowser::OpenRequest r = m_browser->OpenRequestFor(match, moment);
  // An invalid request, for example one whose indices no longer match, does nothing.
  if (!r.valid) return;
  if (r.reachable) {
    emit OpenDriveRequested(QString::fromStdString(r.cardRoot), QString::fromStdString(r.recording),
                            r.recordingMs, r.driveMs);
    return;
  }
  const QString name = QString::fromStdString(r.cardName);
  // Only the first 12 characters of the fingerprint are shown and passed with CardNeeded; a
  // shorter fingerprint is kept whole.
  const QString fingerprint = QString::fromStdString(r.fingerprint.substr(0, 12));
  m_status->setText(Localized(kStrLibraryInsertCard).arg(name, fingerprint));
  emit CardNeeded(name, fingerprint);
}

void CLibraryView::ShowError(const QString& text) { m_status->setText(text); }

QString CLibraryView::StatusText() const { return m_status->text(); }
