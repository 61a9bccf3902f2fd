/*
 * Lets the user choose a track file and a clock offset for one catalogue entry, stores the choice
 * in the catalogue, then reads the drive again and reports what the track reader noted. The file
 * dialog, the offset question and the message box are std::function members that the constructor
 * fills with Qt dialogs, so Choose and AfterChange reach the user only through them. Choose and
 * Forget both end in AfterChange when something changed.
 */
#include "mainwindow/TrackFileFlow.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QWidget>

#include "app/StringIds.h"
#include "app/StringTable.h"
#include "app/TrackNoteText.h"
#include "catalog/MediaCatalog.h"
#include "telemetry/TrackFile.h"

namespace {

QString Localized(int id) { return QString::fromStdString(LoadLocalizedString(id)); }

// A day either way covers any clock set to another zone.
constexpr double kMaxOffsetSeconds = 86400;

}  // namespace

TrackFileFlow::TrackFileFlow(QWidget* owner, MediaCatalog& catalog,
                             std::function<void()> refreshDrive)
    : QObject(owner), m_owner(owner), m_catalog(catalog), m_refreshDrive(std::move(refreshDrive)) {
  m_chooseFile = [this](const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(m_owner, title, QString(), filter);
  };
  // Cancel leaves ok false and yields no offset, which makes Choose stop without touching the
  // catalogue; the value is bounded to a day either way with one decimal.
  m_askOffset = [this](double proposed) -> std::optional<double> {
    bool ok = false;
    const double seconds = QInputDialog::getDouble(m_owner, Localized(kStrTrackFileOffsetTitle),
                                                   Localized(kStrTrackFileOffset), proposed,
                                                   -kMaxOffsetSeconds, kMaxOffsetSeconds, 1, &ok);
    if (!ok) return std::nullopt;
    return seconds;
  };
  m_tell = [this](const QString& text) {
    QMessageBox::information(m_owner, Localized(kStrTrackFileOffsetTitle), text);
  };
}

void TrackFileFlow::Choose(int entry) {
  // An index outside the catalogue is ignored before Entries() is indexed, so no dialog opens for
  // it.
  if (entry < 0 || entry >= m_catalog.EntryCount()) return;
  const MediaEntry& e = m_catalog.Entries()[static_cast<std::size_t>(entry)];
  const QString filter =
      Localized(kStrTrackFileFilter) +
      QStringLiteral(" (*.fit *.FIT *.gpx *.GPX *.nmea *.NMEA *.txt *.TXT *.dat *.DAT)");
  const QString file =
      m_chooseFile(Localized(kStrTrackFileTitle).arg(QString::fromStdString(e.name)), filter);
  // An empty path is the chooser's Cancel.
  if (file.isEmpty()) return;
  // The offset asked before proposes the one chosen last for this recording.
  const TrackFileChoice* before = m_catalog.TrackFileOf(entry);
  // With no earlier choice the question proposes 0 seconds; after a choice of 3600 it proposes
  // 3600.
  const std::optional<double> offset = m_askOffset(before ? before->offsetSeconds : 0);
  if (!offset) return;
  // When the catalogue refuses the choice, nothing is refreshed or reported.
  if (!m_catalog.UseTrackFile(entry, TrackFileChoice{file.toStdString(), *offset})) return;
  AfterChange(entry);
}

void TrackFileFlow::Forget(int entry) {
  // An entry without a track file is left alone, so nothing is refreshed.
  if (!m_catalog.TrackFileOf(entry)) return;
  m_catalog.ForgetTrackFile(entry);
  AfterChange(entry);
}

void TrackFileFlow::AfterChange(int entry) {
  // The drive is refreshed first, then the entry's track is read for its notes; several notes
  // become one message, one per line, and no notes means no message.
  m_refreshDrive();
  // A file that cannot be read, or that holds nothing in the recording's
  // span (most often a wrong offset), is said at once.
  QStringList notes;
  for (const TrackNote& note : m_catalog.ReadTrackOf(entry).notes)
    notes << QString::fromStdString(TrackNoteMessage(note));
  if (!notes.isEmpty()) m_tell(notes.join(QLatin1Char('\n')));
}
