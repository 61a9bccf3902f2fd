/*
 * Appends group rows to the group list and reads or sets their check boxes. Each row's cells come
 * from GroupRowCells, and the group's number is passed to AppendRow as the drive, so drive event
 * counts and the drive filter reach the row by that number. The check box lives in column 0 and is
 * addressed by row index; a row that does not exist reads as unchecked, and setting it does
 * nothing.
 */
#include "dialogs/ZelGroupListCtrl.h"

#include "app/StringIds.h"
#include "catalog/CatalogRows.h"

// Every column takes a share of the spare width: the drives read as one
// table across the window.
CZelGroupListCtrl::CZelGroupListCtrl(QWidget* parent)
    : ZelListCtrlBase({{kStrColumnGroup, kGrows},
                       {kStrColumnResolution, kGrows},
                       {kStrColumnStartTime, kGrows},
                       {kStrColumnLength, kGrows},
                       {kStrColumnFileSize, kGrows | kDecimal},
                       {kStrColumnEvents, kGrows | kEvents}},
                      parent) {}

int CZelGroupListCtrl::InsertGroupRow(const GroupRow& row) {
  QStringList texts;
  for (const std::string& s : GroupRowCells(row)) texts << QString::fromStdString(s);
  // Every group row is checkable; AppendRow leaves out the event cell, which SetEventCount fills
  // later.
  return AppendRow(texts, row.flags, true, row.number);
}

bool CZelGroupListCtrl::IsRowChecked(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item && item->checkState(0) == Qt::Checked;
}

void CZelGroupListCtrl::SetRowChecked(int row, bool checked) {
  if (QTreeWidgetItem* item = topLevelItem(row))
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}
