/*
 * Builds the keyboard help from a fixed table of key combinations and string ids. Each row's keys
 * are named as the platform writes them and joined, the description is loaded from the string
 * table, and both are escaped into one HTML table. ShowKeyHelp puts that table in a modeless
 * message box found again by its object name, so asking twice raises the open box instead of
 * making a second one.
 */
#include "mainwindow/KeyHelp.h"

#include <QKeySequence>
#include <QMessageBox>
#include <QStringList>

#include "app/StringIds.h"
#include "app/StringTable.h"

namespace {

struct KeyHelp {
  std::initializer_list<QKeyCombination> keys;  // shown with " / " between them
  StringId what;
};

// Rows appear in the help in this order, one per entry.
const KeyHelp kKeyHelp[] = {
    {{Qt::Key_Space}, kStrKeyPlayPause},
    {{Qt::Key_Left, Qt::Key_Right}, kStrKeySeek},
    {{Qt::Key_Comma, Qt::Key_Period}, kStrKeyFrame},
    {{Qt::Key_Plus, Qt::Key_Equal, Qt::Key_Minus}, kStrKeyRate},
    {{Qt::Key_PageUp, Qt::Key_PageDown}, kStrKeyRecording},
    {{Qt::CTRL | Qt::Key_Left, Qt::CTRL | Qt::Key_Right}, kStrKeyDrive},
    {{Qt::Key_Home}, kStrKeyDriveStart},
    {{Qt::Key_N, Qt::SHIFT | Qt::Key_N}, kStrKeyEvent},
    {{Qt::Key_I, Qt::Key_O}, kStrKeyMarks},
    {{Qt::Key_E}, kStrKeyExport},
    {{Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6}, kStrKeyLargePicture},
    {{Qt::Key_R}, kStrKeyRepair},
    {{Qt::Key_P, Qt::SHIFT | Qt::Key_P}, kStrKeyReport},
    {{Qt::Key_L}, kStrKeyLoop},
    {{Qt::Key_Z, Qt::SHIFT | Qt::Key_Z}, kStrKeyZoom},
    {{Qt::Key_0}, kStrKeyWholePicture},
    {{Qt::Key_F}, kStrKeyFullScreen},
    {{Qt::Key_Escape}, kStrKeyLeaveFullScreen},
    {{Qt::Key_D}, kStrKeyPictureData},
    {{Qt::CTRL | Qt::Key_L}, kStrKeyLibrary},
    {{Qt::Key_F1, Qt::Key_Question}, kStrKeyHelp},
};

// The keys' names as the desktop writes them, in the language chosen
// (Qt's own catalogue names Space, Page Up, Ctrl and the like).
QString KeyNames(const KeyHelp& k) {
  QStringList names;
  // NativeText gives the platform's own names and modifier spelling, in the current language,
  // rather than the portable form.
  for (QKeyCombination key : k.keys) names << QKeySequence(key).toString(QKeySequence::NativeText);
  return names.join(QStringLiteral(" / "));
}

QString Text(StringId id) { return QString::fromStdString(LoadLocalizedString(id)); }

}  // namespace

QString KeyHelpText() {
  QString html = QStringLiteral("<table cellspacing=\"4\">");
  // Both cells are escaped, so a key name or translation holding "<" or "&" stays text and does
  // not become markup.
  for (const KeyHelp& k : kKeyHelp)
    html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                .arg(KeyNames(k).toHtmlEscaped(), Text(k.what).toHtmlEscaped());
  return html + QStringLiteral("</table>");
}

void ShowKeyHelp(QWidget& parent) {
  // One list at a time; it stays open beside the playing pictures.
  if (auto* open = parent.findChild<QMessageBox*>(QStringLiteral("keyHelp"))) {
    open->raise();
    return;
  }
  auto* box = new QMessageBox(QMessageBox::NoIcon, Text(kStrHelpKeys), KeyHelpText(),
                              QMessageBox::Close, &parent);
  box->setObjectName(QStringLiteral("keyHelp"));
  box->setTextFormat(Qt::RichText);
  // Closing deletes the box, so the search above no longer finds it and the next call makes a new
  // one.
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Modeless, so the window keeps its keys and playback while the list is open.
  box->setModal(false);
  box->show();
}
