#include "dialogs/ZelFileListCtrl.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QImage>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <algorithm>
#include <numeric>

#include "app/ChannelNames.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "catalog/CatalogRows.h"
#include "controls/ImageResources.h"

namespace {

// A number cell ("0.5 MB", as the catalogue writes it, or in an earlier
// language's form) with the default locale's decimal separator.
QString LocalDecimals(QString text) {
  const QString point = QLocale().decimalPoint();
  for (qsizetype i = 1; i + 1 < text.size(); ++i) {
    const bool separator = text[i] == u'.' || text[i] == u',';
    if (separator && text[i - 1].isDigit() && text[i + 1].isDigit()) text.replace(i, 1, point);
  }
  return text;
}

constexpr int kMarkedRole = Qt::UserRole + 1;
constexpr int kIconRole = Qt::UserRole + 2;
constexpr int kDriveRole = Qt::UserRole + 3;        // the row's drive number
constexpr int kDriveEventsRole = Qt::UserRole + 4;  // events of that drive; absent while unknown
constexpr int kCutOffRole = Qt::UserRole + 5;
constexpr int kCameraRole =
    Qt::UserRole + 6;  // the recording's camera       // the recording was cut off by a power loss
constexpr int kIconSize = 24;
constexpr int kMinColumnWidth = 24;
// The characters of a recording's name up to the end of its number.
constexpr int kNameNumberChars = 8;
// What the header style takes beside a title's text and its two margins
// (its frame and the section divider); measured on the Fusion style.
constexpr int kHeaderSlack = 10;

QString Localized(int id) { return QString::fromStdString(LoadLocalizedString(id)); }

// One lock-icon strip (magenta is transparent) cut into its four tiles and
// added to `icons` at the strip's scale, so each icon has a sharp pixmap
// for ordinary and for double-density screens.
void AddLockIconTiles(const QString& path, qreal scale, std::array<QIcon, 4>& icons) {
  QImage strip(path);
  if (strip.isNull()) return;
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < strip.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
    for (int x = 0; x < strip.width(); ++x)
      if ((line[x] & 0xFFFFFF) == 0xFF00FF) line[x] = 0;
  }
  const int size = qRound(kIconSize * scale);
  for (int i = 0; i < 4; ++i) {
    QPixmap tile = QPixmap::fromImage(strip.copy(i * size, 0, size, size));
    tile.setDevicePixelRatio(scale);
    icons[i].addPixmap(tile);
  }
}

// The four 24 x 24 lock icons.
std::array<QIcon, 4> LoadLockIcons() {
  std::array<QIcon, 4> icons;
  AddLockIconTiles(ImageResourcePath(kBmpLockIcons), 1, icons);
  qreal scale = 1;
  const QString sharp = ImageResourcePath(kBmpLockIcons, 2, &scale);
  if (scale > 1) AddLockIconTiles(sharp, scale, icons);
  return icons;
}

}  // namespace

ZelListCtrlBase::ZelListCtrlBase(std::vector<Column> columns, QWidget* parent)
    : QTreeWidget(parent),
      m_columns(std::move(columns)),
      m_cellWidths(m_columns.size(), 0),
      m_decoration(m_columns.size(), -1) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setIconSize(QSize(kIconSize, kIconSize));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setTextElideMode(Qt::ElideRight);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  header()->setTextElideMode(Qt::ElideRight);
  header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QIcon ZelListCtrlBase::LockIcon(unsigned flags) {
  static const std::array<QIcon, 4> icons = LoadLockIcons();
  return icons[flags & 3];
}

// A film frame torn across by a lightning bolt, drawn at 1x and 2x.
QIcon ZelListCtrlBase::CutOffIcon() {
  static const QIcon icon = [] {
    QIcon out;
    for (const int scale : {1, 2}) {
      QPixmap pixmap(kIconSize * scale, kIconSize * scale);
      pixmap.fill(Qt::transparent);
      QPainter p(&pixmap);
      p.setRenderHint(QPainter::Antialiasing);
      p.scale(scale, scale);
      p.setPen(QPen(QColor(0xd0, 0xd0, 0xd0), 1.5));
      p.setBrush(QColor(0x30, 0x30, 0x30));
      p.drawRoundedRect(QRectF(2.5, 4.5, 19, 15), 2, 2);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xff, 0xb0, 0x20));
      const QPointF bolt[] = {{13, 2}, {7, 13}, {11.5, 13}, {9, 22}, {17, 10}, {12.5, 10}, {15, 2}};
      p.drawPolygon(bolt, 7);
      p.end();
      pixmap.setDevicePixelRatio(scale);
      out.addPixmap(pixmap);
    }
    return out;
  }();
  return icon;
}

void ZelListCtrlBase::SetupList() {
  setColumnCount(static_cast<int>(m_columns.size()));
  RetitleColumns();
  // The filter menu opens over the rows and over the header.
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QTreeWidgetItem* item = itemAt(pos);
    ShowFilterMenu(viewport()->mapToGlobal(pos), item ? indexOfTopLevelItem(item) : -1);
  });
  header()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    ShowFilterMenu(header()->viewport()->mapToGlobal(pos), -1);
  });
  FitColumns();
}

void ZelListCtrlBase::RetitleColumns() {
  QStringList titles;
  for (const Column& c : m_columns) titles << Localized(c.titleId);
  setHeaderLabels(titles);
  // The numbers follow the language's decimal separator.
  for (int row = 0; row < RowCount(); ++row) {
    QTreeWidgetItem* item = topLevelItem(row);
    for (std::size_t c = 0; c < m_columns.size(); ++c)
      if (m_columns[c].traits & kDecimal) {
        const int column = static_cast<int>(c);
        item->setText(column, LocalDecimals(item->text(column)));
      }
  }
  OnRetitled();
  FitColumns();
}

int ZelListCtrlBase::EventsColumn() const {
  for (std::size_t c = 0; c < m_columns.size(); ++c)
    if (m_columns[c].traits & kEvents) return static_cast<int>(c);
  return -1;
}

// ------------------------------------------------------------------ widths

void ZelListCtrlBase::Measure(QTreeWidgetItem* item, int column) {
  const QString text = item->text(column);
  auto& decoration = m_decoration[static_cast<std::size_t>(column)];
  if (decoration < 0) {
    // Margins, icon and check box: what the delegate adds to the text.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = indexFromItem(item, column);
    const int hint = itemDelegateForIndex(index)->sizeHint(option, index).width();
    decoration = std::max(0, hint - QFontMetrics(option.font).horizontalAdvance(text));
  }
  // The playing row is bold: every row is measured as if it were.
  QFont bold = font();
  bold.setBold(true);
  const int width = decoration + QFontMetrics(bold).horizontalAdvance(text) + 2;
  int& widest = m_cellWidths[static_cast<std::size_t>(column)];
  widest = std::max(widest, width);
}

std::vector<int> ZelListCtrlBase::ColumnWidths(int available) const {
  const std::size_t n = m_columns.size();
  std::vector<int> widths(n), headers(n);
  for (std::size_t c = 0; c < n; ++c) {
    if (isColumnHidden(static_cast<int>(c))) continue;  // takes no room
    headers[c] = TitleWidth(static_cast<int>(c));
    // An empty list shows whole titles; rows size the columns to their cells.
    widths[c] = RowCount() == 0 ? headers[c] : std::max(m_cellWidths[c], kMinColumnWidth);
  }
  int spare = available - std::accumulate(widths.begin(), widths.end(), 0);
  if (spare < 0) {
    // Too narrow: the file name gives way down to its number, so that the
    // columns after it that must stay in view (its camera, the start time)
    // do. The columns beyond them are scrolled to anyway, so they show
    // their whole titles.
    for (std::size_t c = 0; c + 1 < n; ++c) {
      if (!(m_columns[c].traits & kKeepsNumber)) continue;
      std::size_t kept = c + 1;
      while (kept < n && (m_columns[kept].traits & kStaysInView)) ++kept;
      kept = std::max(kept, c + 2);
      for (std::size_t later = kept; later < n; ++later)
        widths[later] = std::max(widths[later], headers[later]);
      // Their whole titles too, where they fit beside the whole name.
      int used = widths[c];
      for (std::size_t k = c + 1; k < kept; ++k) {
        if (used + headers[k] <= available) widths[k] = std::max(widths[k], headers[k]);
        used += widths[k];
      }
      const int visible =
          std::accumulate(widths.begin(), widths.begin() + static_cast<long>(kept), 0);
      QFont bold = font();
      bold.setBold(true);
      const QString sample = QString(kNameNumberChars, QLatin1Char('0')) + QChar(0x2026);
      const int least =
          std::max(m_decoration[c], 0) + QFontMetrics(bold).horizontalAdvance(sample) + 2;
      widths[c] -= std::clamp(visible - available, 0, std::max(0, widths[c] - least));
    }
    return widths;
  }
  // Whole titles first, in column order, then the rest to the growing columns.
  for (std::size_t c = 0; c < n && spare > 0; ++c) {
    const int add = std::min(spare, std::max(0, headers[c] - widths[c]));
    widths[c] += add;
    spare -= add;
  }
  std::vector<std::size_t> growing;
  for (std::size_t c = 0; c < n; ++c)
    if (m_columns[c].traits & kGrows) growing.push_back(c);
  if (growing.empty() && n > 0) growing.push_back(n - 1);
  for (std::size_t i = 0; i < growing.size(); ++i) {
    const int left = static_cast<int>(growing.size() - i);
    const int add = spare / left;
    widths[growing[i]] += add;
    spare -= add;
  }
  return widths;
}

void ZelListCtrlBase::ShowColumn(int column, bool shown) {
  if (isColumnHidden(column) == !shown) return;
  setColumnHidden(column, !shown);
  ScheduleFit();
}

void ZelListCtrlBase::FitColumns() {
  m_fitPending = false;
  if (columnCount() != static_cast<int>(m_columns.size())) return;
  const std::vector<int> widths = ColumnWidths(viewport()->width());
  for (std::size_t c = 0; c < widths.size(); ++c)
    if (columnWidth(static_cast<int>(c)) != widths[c])
      setColumnWidth(static_cast<int>(c), widths[c]);
  UpdateHeaderTips();
}

// The width a column's whole title needs: the text and the header's margins
// on both sides (measured on the title, not on an elided one shown now).
int ZelListCtrlBase::TitleWidth(int column) const {
  const int margin = header()->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header());
  const QString title = Localized(m_columns[static_cast<std::size_t>(column)].titleId);
  return header()->fontMetrics().horizontalAdvance(title) + 2 * margin + kHeaderSlack;
}

// A title cut short ends in an ellipsis and can be read whole in its
// tooltip (the header style would only clip it).
void ZelListCtrlBase::UpdateHeaderTips() {
  QTreeWidgetItem* titles = headerItem();
  const int margin = header()->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header());
  for (int c = 0; c < columnCount(); ++c) {
    const QString title = Localized(m_columns[static_cast<std::size_t>(c)].titleId);
    const bool cut = !isColumnHidden(c) && columnWidth(c) < TitleWidth(c);
    const QString shown =
        cut ? header()->fontMetrics().elidedText(title, Qt::ElideRight,
                                                 columnWidth(c) - 2 * margin - kHeaderSlack)
            : title;
    if (titles->text(c) != shown) titles->setText(c, shown);
    const QString tip = cut ? title : QString();
    if (titles->toolTip(c) != tip) titles->setToolTip(c, tip);
  }
}

// Many rows arrive at once: the widths follow once they are all in.
void ZelListCtrlBase::ScheduleFit() {
  if (m_fitPending) return;
  m_fitPending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (m_fitPending) FitColumns();
      },
      Qt::QueuedConnection);
}

void ZelListCtrlBase::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  FitColumns();
}

// ------------------------------------------------------------------- rows

void ZelListCtrlBase::DeleteAllItems() {
  clear();
  std::fill(m_cellWidths.begin(), m_cellWidths.end(), 0);
  ScheduleFit();
  emit rowsCleared();
}

bool ZelListCtrlBase::IsRowMarked(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item && item->data(0, kMarkedRole).toBool();
}

bool ZelListCtrlBase::IsRowHidden(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item && item->isHidden();
}

QString ZelListCtrlBase::CellText(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(column) : QString();
}

int ZelListCtrlBase::RowIcon(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(0, kIconRole).toInt() : -1;
}

int ZelListCtrlBase::AppendRow(const QStringList& cells, unsigned flags, bool checkable,
                               int drive) {
  QStringList texts = cells;
  const int events = EventsColumn();
  if (events >= 0 && events <= texts.size()) texts.insert(events, QString());
  if (texts.size() != static_cast<int>(m_columns.size())) return 0;
  for (int c = 0; c < texts.size(); ++c)
    if (m_columns[static_cast<std::size_t>(c)].traits & kDecimal)
      texts[c] = LocalDecimals(texts[c]);
  auto* item = new QTreeWidgetItem(texts);
  item->setIcon(0, LockIcon(flags));
  item->setData(0, kIconRole, static_cast<int>(flags & 3));
  item->setData(0, kDriveRole, drive);
  if (checkable) item->setCheckState(0, Qt::Unchecked);
  addTopLevelItem(item);
  for (int c = 0; c < texts.size(); ++c) Measure(item, c);
  ApplyFilter(item);
  ScheduleFit();
  return 1;
}

void ZelListCtrlBase::SetEventCount(int row, int count) {
  QTreeWidgetItem* item = topLevelItem(row);
  const int column = EventsColumn();
  if (!item || column < 0) return;
  item->setText(column, count < 0 ? QString() : QString::number(count));
  Measure(item, column);
  ScheduleFit();
}

void ZelListCtrlBase::SetDriveEventCount(int drive, int count) {
  for (int row = 0; row < RowCount(); ++row) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (item->data(0, kDriveRole).toInt() != drive) continue;
    item->setData(0, kDriveEventsRole, count);
    ApplyFilter(item);
  }
}

// ----------------------------------------------------------------- filter

void ZelListCtrlBase::SetRowFilter(RowFilter filter) {
  m_filter = filter;
  for (int row = 0; row < RowCount(); ++row) ApplyFilter(topLevelItem(row));
}

void ZelListCtrlBase::ApplyFilter(QTreeWidgetItem* item) {
  bool shown = true;
  if (m_filter == RowFilter::kDrivesWithEvents) shown = item->data(0, kDriveEventsRole).toInt() > 0;
  if (m_filter == RowFilter::kLocked) shown = item->data(0, kIconRole).toInt() != 0;
  item->setHidden(!shown);
}

QMenu* ZelListCtrlBase::CreateFilterMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  auto* group = new QActionGroup(menu);
  const std::pair<RowFilter, StringId> choices[] = {
      {RowFilter::kAll, kStrFilterAll},
      {RowFilter::kDrivesWithEvents, kStrFilterDrivesWithEvents},
      {RowFilter::kLocked, kStrFilterLocked},
  };
  for (const auto& [filter, title] : choices) {
    QAction* action = menu->addAction(Localized(title));
    action->setCheckable(true);
    action->setChecked(filter == m_filter);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, filter = filter] {
      SetRowFilter(filter);
      emit rowFilterChosen(filter);
    });
  }
  return menu;
}

void ZelListCtrlBase::ShowFilterMenu(const QPoint& globalPos, int row) {
  QMenu* menu = CreateFilterMenu(this);
  QAction* first = menu->actions().value(0);
  if (row >= 0 && AddRowActions(menu, first, row)) menu->insertSeparator(first);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(globalPos);
}

// ------------------------------------------------------------- the rest

void ZelListCtrlBase::MarkRow(int row, bool marked) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return;
  item->setData(0, kMarkedRole, marked);
  // The playing row stands out without touching the user's selection.
  const QBrush background = marked ? QBrush(QColor(0x1f, 0x5f, 0x66)) : QBrush();
  QFont font = item->font(0);
  font.setBold(marked);
  for (int c = 0; c < columnCount(); ++c) {
    item->setBackground(c, background);
    item->setFont(c, font);
  }
}

void ZelListCtrlBase::ShowRow(int row) {
  if (QTreeWidgetItem* item = topLevelItem(row))
    scrollToItem(item, QAbstractItemView::EnsureVisible);
}

void ZelListCtrlBase::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  const int row = item ? indexOfTopLevelItem(item) : -1;
  emit rowActivated(row);
  event->accept();
}

// ------------------------------------------------------------------ files

CZelFileListCtrl::CZelFileListCtrl(QWidget* parent)
    : ZelListCtrlBase({{kStrColumnFileName, kKeepsNumber},
                       {kStrColumnCamera, kStaysInView},
                       {kStrColumnStartTime, kStaysInView},
                       {kStrColumnEndTime},
                       {kStrColumnFileSize, kDecimal},
                       {kStrColumnEvents, kEvents},
                       {kStrColumnId},
                       {kStrColumnFolder, kGrows}},
                      parent) {
  ShowColumn(kCameraColumn, false);
}

void CZelFileListCtrl::DeleteAllRows() {
  m_names.clear();
  ShowColumn(kCameraColumn, false);
  DeleteAllItems();
}

// The name, its camera and the start time lead: they are what a narrow
// list must still show (files of one minute in several channel folders
// share a name). The lock icon stands in front of the name.
int CZelFileListCtrl::InsertFileRow(const FileRow& row) {
  const auto cells = FileRowCells(row);  // ID, name, start, end, size, folder
  QStringList texts{QString::fromStdString(cells[1]), CameraText(row.camera)};
  for (std::size_t c : {2, 3, 4, 0, 5}) texts << QString::fromStdString(cells[c]);
  if (!AppendRow(texts, row.flags, false, row.group)) return 0;
  topLevelItem(RowCount() - 1)->setData(kCameraColumn, kCameraRole, static_cast<int>(row.camera));
  // Most cameras put the channel into the name; where files of one minute
  // share a name (one folder per camera), the camera column tells them
  // apart, and only then does it take room from the name.
  if (m_names.contains(texts[0])) ShowColumn(kCameraColumn, true);
  m_names.insert(texts[0]);
  if (!row.cutOff) return 1;
  QTreeWidgetItem* item = topLevelItem(RowCount() - 1);
  item->setData(0, kCutOffRole, true);
  item->setIcon(0, CutOffIcon());
  for (int c = 0; c < columnCount(); ++c) item->setToolTip(c, Localized(kStrCutOffTip));
  return 1;
}

bool CZelFileListCtrl::IsRowCutOff(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item && item->data(0, kCutOffRole).toBool();
}

int CZelFileListCtrl::CurrentRow() const {
  QTreeWidgetItem* item = currentItem();
  return item ? indexOfTopLevelItem(item) : -1;
}

bool CZelFileListCtrl::AddRowActions(QMenu* menu, QAction* before, int row) {
  if (IsRowCutOff(row)) {
    auto* repair = new QAction(Localized(kStrRepair), menu);
    repair->setShortcut(QKeySequence(Qt::Key_R));
    connect(repair, &QAction::triggered, this, [this, row] { emit repairRequested(row); });
    menu->insertAction(before, repair);
  }
  // A track kept apart from the video (a bike computer's FIT file, a GPS
  // log) for this recording.
  auto* use = new QAction(Localized(kStrMenuUseTrackFile), menu);
  connect(use, &QAction::triggered, this, [this, row] { emit trackFileRequested(row); });
  menu->insertAction(before, use);
  if (m_hasTrackFile && m_hasTrackFile(row)) {
    auto* forget = new QAction(Localized(kStrMenuForgetTrackFile), menu);
    connect(forget, &QAction::triggered, this, [this, row] { emit trackFileForgetRequested(row); });
    menu->insertAction(before, forget);
  }
  return true;
}

QString CZelFileListCtrl::CameraText(Camera camera) {
  return QString::fromStdString(ChannelName(camera));
}

void CZelFileListCtrl::OnRetitled() {
  for (int row = 0; row < RowCount(); ++row) {
    QTreeWidgetItem* item = topLevelItem(row);
    item->setText(kCameraColumn,
                  CameraText(static_cast<Camera>(item->data(kCameraColumn, kCameraRole).toInt())));
  }
  for (int row = 0; row < RowCount(); ++row) {
    if (!IsRowCutOff(row)) continue;
    QTreeWidgetItem* item = topLevelItem(row);
    for (int c = 0; c < columnCount(); ++c) item->setToolTip(c, Localized(kStrCutOffTip));
  }
}
