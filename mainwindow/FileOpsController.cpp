#include "mainwindow/FileOpsController.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <string_view>

#include "app/AppSettings.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "catalog/DriveLayout.h"
#include "catalog/DriveTrack.h"
#include "catalog/MediaCatalog.h"
#include "dialogs/FolderDialog.h"
#include "dialogs/MediaOpenDialog.h"
#include "export/ChannelTiles.h"
#include "mainwindow/SnapshotMetadata.h"
#include "mainwindow/WindowPorts.h"
#include "mainwindow/core/MainLayout.h"
#include "mainwindow/core/PlaybackPort.h"
#include "platform/FileSystem.h"
#include "platform/ReplacingFile.h"
#include "telemetry/TelemetryUtil.h"

namespace {

QString Localized(int id) { return QString::fromStdString(LoadLocalizedString(id)); }

QString WithPath(QString text, const QString& path) {
  return text.replace(QLatin1String("%s"), path);
}

// The save dialog of a snapshot, JPEG or PNG. The check box for every
// camera needs Qt's own dialog: a native one has no room for it.
QString RunSnapshotDialog(const QString& proposed, bool offerBoth, int pictures, bool& both) {
  QFileDialog dialog(nullptr);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({Localized(kStrJpegFiles), Localized(kStrPngFiles)});
  dialog.setDefaultSuffix(QStringLiteral("jpg"));
  dialog.setDirectory(QFileInfo(proposed).absolutePath());
  dialog.selectFile(QFileInfo(proposed).fileName());
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
    dialog.setDefaultSuffix(f.contains(QLatin1String("png")) ? QStringLiteral("png")
                                                             : QStringLiteral("jpg"));
  });
  QCheckBox* bothBox = nullptr;
  if (offerBoth) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      bothBox = new QCheckBox(
          Localized(pictures > 2 ? kStrSnapshotAllCameras : kStrSnapshotBothCameras), &dialog);
      bothBox->setChecked(both);
      grid->addWidget(bothBox, grid->rowCount(), 0, 1, grid->columnCount());
    }
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  if (bothBox) both = bothBox->isChecked();
  return dialog.selectedFiles().first();
}

// A channel's picture at the video's own size. The library writes a PNG
// whatever the name says.
QImage TakePicture(IPlaybackPort& playback, int channel, const QString& file) {
  if (!playback.TakePicture(channel, QFile::encodeName(file).toStdString())) return QImage();
  return QImage(file);
}

// The rear picture scaled to the front's height, to the right of it.
QImage SideBySide(const QImage& front, const QImage& rear) {
  if (rear.isNull()) return front;
  const QImage scaled = rear.scaledToHeight(front.height(), Qt::SmoothTransformation);
  QImage both(front.width() + scaled.width(), front.height(), QImage::Format_RGB32);
  both.fill(Qt::black);
  QPainter painter(&both);
  painter.drawImage(0, 0, front);
  painter.drawImage(front.width(), 0, scaled);
  return both;
}

// Three or four pictures as the window arranges them: the first (the large
// one where there is one) at its own size, each kept in its shape.
QImage Arranged(const std::vector<QImage>& pictures, int largeChannel) {
  const QImage& first = pictures.front();
  const int count = static_cast<int>(pictures.size());
  const TileLayout tiles =
      ArrangeTiles(PictureArrangement(count, largeChannel), count, first.width(), first.height());
  QImage all(std::max(tiles.width, 2), std::max(tiles.height, 2), QImage::Format_RGB32);
  all.fill(Qt::black);
  QPainter painter(&all);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (std::size_t i = 0; i < pictures.size() && i < tiles.tiles.size(); ++i) {
    const Tile& t = tiles.tiles[i];
    const QSize size = pictures[i].size().scaled(t.w, t.h, Qt::KeepAspectRatio);
    painter.drawImage(QRect(t.x + (t.w - size.width()) / 2, t.y + (t.h - size.height()) / 2,
                            size.width(), size.height()),
                      pictures[i]);
  }
  return all;
}

// PNG for a .png name, else JPEG, as the snapshot dialog offers, with the
// facts of the moment inside; the file appears only when whole.
int WriteWhole(QImage picture, const QString& path, const SnapshotFacts& facts) {
  const bool png = path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
  if (png) AddPngFacts(picture, facts);
  QByteArray encoded;
  QBuffer buffer(&encoded);
  if (!buffer.open(QIODevice::WriteOnly)) return 0;
  if (!picture.save(&buffer, png ? "PNG" : "JPG", png ? -1 : 92)) return 0;
  if (!png && !AddExifFacts(encoded, facts)) return 0;
  ReplacingFile file;
  if (!file.Open(QFile::encodeName(path).toStdString())) return 0;
  file.Write(std::string_view(encoded.constData(), static_cast<std::size_t>(encoded.size())));
  return file.Commit() ? 1 : 0;
}

// How many files lie in a folder the open found nothing to play in (every
// video among them is listed: what could not be read is named apart). A
// single file is looked at as its own folder.
int FilesIn(const QString& source) {
  const QFileInfo info(source);
  if (source.isEmpty() || !info.isDir()) return 0;
  // A bounded look: enough to say whether anything was there, never a second scan.
  constexpr int kMostFiles = 10000;
  int total = 0;
  QDirIterator it(source, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext() && total < kMostFiles) {
    it.next();
    ++total;
  }
  return total;
}

// The first few names of a list, then an ellipsis.
QString NameList(const QStringList& names) {
  constexpr int kShown = 5;
  QStringList shown = names.mid(0, kShown);
  if (names.size() > kShown) shown << QStringLiteral("\u2026");
  return shown.join(QStringLiteral(", "));
}

// How many files go and from which drives, each named as the drive list
// names it, with its start.
QString DeleteQuestion(const MediaCatalog& catalog) {
  int files = 0;
  QStringList drives;
  for (const MediaGroup& g : catalog.Groups()) {
    if (!g.checked) continue;
    files += g.memberCount;
    const MediaEntry& first = catalog.Entries()[static_cast<std::size_t>(g.firstEntry)];
    QString drive = QStringLiteral("G%1").arg(g.number);
    if (first.facts.startTime != 0)
      drive += QStringLiteral("  ") +
               QString::fromStdString(FormatLocalTime(first.facts.startTime, "%Y-%m-%d %H:%M:%S"));
    drives << drive;
  }
  return Localized(kStrDeleteCount).arg(files).arg(drives.size()) + QStringLiteral("\n") +
         drives.join(QLatin1Char('\n'));
}

}  // namespace

FileOpsController::FileOpsController(QWidget* owner, MediaCatalog& catalog, IPlaybackPort& playback,
                                     IMediaSourcePort& media, IProgressPort& progress)
    : m_owner(owner),
      m_catalog(catalog),
      m_playback(playback),
      m_media(media),
      m_progress(progress),
      m_ops(catalog) {
  m_messageBox = [this](QMessageBox::Icon icon, const QString& caption, const QString& text,
                        QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, m_owner);
    return static_cast<QMessageBox::StandardButton>(box.exec());
  };
  m_notice = [this](QMessageBox::Icon icon, const QString& caption, const QString& text,
                    QMessageBox::StandardButtons buttons) {
    auto* box = new QMessageBox(icon, caption, text, buttons, m_owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);  // the window stays usable behind it
    box->show();
    return QMessageBox::Ok;
  };
  m_chooseMedia = [this](int& kind, QString& path) {
    CMediaOpenDialog dialog(m_owner);
    if (!dialog.DoModal()) return false;
    kind = dialog.GetSourceKind();
    path = kind == CMediaOpenDialog::kSourceDisk     ? dialog.GetDrive()
           : kind == CMediaOpenDialog::kSourceFolder ? dialog.GetFolderPath()
                                                     : dialog.GetFilePath();
    return true;
  };
  m_chooseFolder = [this] {
    CFolderDialog dialog(Localized(kStrSelectFolder), QString(), m_owner,
                         CFolderDialog::kFolderBrowseFlags);
    return dialog.DoModal() ? dialog.GetFolderPath() : QString();
  };
  m_chooseSnapshot = [this](bool offerBoth, bool& both) {
    return RunSnapshotDialog(ProposedSnapshotPath(), offerBoth, m_snapshotPictures, both);
  };
  m_chooseRoute = [this](const QString& proposed) {
    const QString kml = QStringLiteral("KML (*.kml *.KML)"),
                  gpx = QStringLiteral("GPX (*.gpx *.GPX)");
    return QFileDialog::getSaveFileName(m_owner, Localized(kStrRouteTitle), proposed,
                                        kml + QStringLiteral(";;") + gpx);
  };
  m_ops.SetOverwriteQuestion([this](const std::string& target) {
    const QString text = WithPath(Localized(kStrOverwriteQuestion), QString::fromStdString(target));
    return Ask(QMessageBox::NoIcon, kStrOverwriteTitle, text,
               QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
  });
  m_ops.SetProgressDisplay(
      [this](int percent, bool visible) { m_progress.ShowProgress(percent, visible); });
}

QMessageBox::StandardButton FileOpsController::Ask(QMessageBox::Icon icon, StringId caption,
                                                   const QString& text,
                                                   QMessageBox::StandardButtons buttons) {
  return m_messageBox(icon, Localized(caption), text, buttons);
}

void FileOpsController::Tell(StringId caption, StringId text) {
  Ask(QMessageBox::NoIcon, caption, Localized(text), QMessageBox::Ok);
}

bool FileOpsController::RefuseEmptyCatalogue() {
  if (!m_catalog.Empty()) return false;
  Tell(kStrNoRecordingTitle, kStrNoRecording);
  return true;
}

// ------------------------------------------------------------------- open

// A folder or file that is not there must not cost the user the list that
// is open now: the catalogue is only replaced for a source that exists.
bool FileOpsController::IsUsableSource(int kind, const QString& path) const {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  if (kind == CMediaOpenDialog::kSourceFile) return info.exists() && !info.isDir();
  return info.isDir();
}

int FileOpsController::OnOpen() {
  if (!m_media.AcceptsOpen()) return 0;
  // Playback only pauses while the user chooses: a Cancel leaves it as it was.
  const bool wasPlaying = m_playback.HoldForDialog();
  int kind = CMediaOpenDialog::kSourceFile;
  QString path;
  const bool chosen = m_chooseMedia && m_chooseMedia(kind, path);
  // No disk to choose: nothing happens, as with an empty drive list.
  if (!chosen || (kind == CMediaOpenDialog::kSourceDisk && path.isEmpty())) {
    m_playback.ResumeAfterHold(wasPlaying);
    return 0;
  }
  // OK with nothing chosen is not a folder that went missing.
  if (path.isEmpty()) {
    Ask(QMessageBox::Warning, kStrWarning, Localized(kStrChooseSource), QMessageBox::Ok);
    m_playback.ResumeAfterHold(wasPlaying);
    return 0;
  }
  if (!IsUsableSource(kind, path)) {
    ReportMissing(true);
    m_playback.ResumeAfterHold(wasPlaying);
    return 0;
  }
  m_playback.PrepareOpen();
  const int opened = m_media.OpenMedia(kind, path, LoadReport::kMessageBox);
  if (opened == IMediaSourcePort::kOpenScanning) return 1;
  ReportLoad(true, path);
  return opened;
}

void FileOpsController::ReportMissing(bool waits) {
  (waits ? m_messageBox : m_notice)(QMessageBox::Warning, Localized(kStrWarning),
                                    Localized(kStrFolderMissing), QMessageBox::Ok);
}

// Files that are not recordings stay listed as unreadable; a card of only
// such files has nothing to play, which is said first, with what the open
// found in `source` and left out.
void FileOpsController::ReportLoad(bool waits, const QString& source) {
  const int unreadable = m_catalog.UnreadableCount();
  QStringList lines;
  if (m_catalog.EntryCount() == unreadable) {
    if (m_catalog.Empty() && FilesIn(source) == 0 && !source.isEmpty())
      lines << Localized(kStrFolderEmpty).arg(QDir::toNativeSeparators(source));
    else lines << Localized(kStrNoRecording);
  }
  if (unreadable > 0) {
    // Which ones: a name says more than a number.
    QStringList names;
    for (const MediaEntry& e : m_catalog.Entries())
      if (e.unreadable) names << QString::fromStdString(e.name);
    lines << Localized(kStrUnreadableFiles).arg(unreadable) + QStringLiteral(" (") +
                 NameList(names) + QStringLiteral(")");
  }
  if (lines.isEmpty()) return;
  (waits ? m_messageBox : m_notice)(QMessageBox::Warning, Localized(kStrWarning),
                                    lines.join(QLatin1Char('\n')), QMessageBox::Ok);
}

// ------------------------------------------------------------ bulk commands

int FileOpsController::OnDelete() {
  if (RefuseEmptyCatalogue()) return 0;
  // Nothing ticked: nothing to confirm.
  if (!m_catalog.RefreshTicks()) {
    Tell(kStrSelectionTitle, kStrNothingTicked);
    return 0;
  }
  const bool wasPlaying = m_playback.HoldForDialog();
  if (Ask(QMessageBox::Question, kStrDeleteTitle, DeleteQuestion(m_catalog),
          QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
    m_playback.ResumeAfterHold(wasPlaying);
    return 0;
  }
  m_ops.DeleteTicked();
  // A channel must not keep a file that is gone, nor offer it to Play, and
  // nothing of its drive may stay on screen; the deletion of other drives
  // leaves playback as it was.
  const bool released = m_ops.LastCounts().done > 0 && m_playback.FollowCatalogue({});
  if (!released) m_playback.ResumeAfterHold(wasPlaying);
  ReportFailures(kStrDeleteFailed);
  return 1;
}

int FileOpsController::OnUnlock() {
  if (RefuseEmptyCatalogue()) return 0;
  if (!m_ops.UnlockTicked()) {
    Tell(kStrSelectionTitle, kStrNothingTicked);
    return 0;
  }
  // Playback follows its recordings to their new names.
  m_playback.FollowCatalogue(m_ops.LastRenames());
  ReportFailures(kStrUnlockFailed);
  return 1;
}

int FileOpsController::OnSaveAs() {
  if (RefuseEmptyCatalogue()) return 0;
  // Copies read the recordings while they play; playback only pauses for
  // the questions and the progress.
  const bool wasPlaying = m_playback.HoldForDialog();
  int result = 0;
  const QString folder = m_chooseFolder ? m_chooseFolder() : QString();
  if (!folder.isEmpty()) {
    if (QFileInfo(folder).isDir()) {
      if (m_ops.CopyTicked(folder.toStdString())) {
        ReportFailures(kStrCopyFailed);
        ReportCopied(folder);
        result = 1;
      } else {
        Tell(kStrSelectionTitle, kStrNothingTicked);
      }
    } else {
      Ask(QMessageBox::Warning, kStrWarning, Localized(kStrFolderMissing), QMessageBox::Ok);
    }
  }
  m_playback.ResumeAfterHold(wasPlaying);
  return result;
}

// A copy that went through says so, with where the files went: without it
// the bar's brief flash is all a user would see of a finished backup.
void FileOpsController::ReportCopied(const QString& folder) {
  const FileOpCounts& counts = m_ops.LastCounts();
  if (counts.failed > 0 || counts.done == 0) return;
  const QLocale locale;  // the chosen language's (QtTranslations sets it)
  Ask(QMessageBox::Information, kStrSelectionTitle,
      Localized(kStrCopyDone)
          .arg(counts.done)
          .arg(locale.formattedDataSize(static_cast<qint64>(counts.bytes)))
          .arg(QDir::toNativeSeparators(folder)),
      QMessageBox::Ok);
}

// A full or read-only destination must not look like a finished backup,
// nor a protected card like a cleaned one.
void FileOpsController::ReportFailures(StringId text) {
  const FileOpCounts& counts = m_ops.LastCounts();
  if (counts.failed == 0) return;
  Ask(QMessageBox::Warning, kStrWarning,
      Localized(text).arg(counts.failed).arg(counts.done + counts.failed + counts.skipped),
      QMessageBox::Ok);
}

// ------------------------------------------------------------------ exports

bool FileOpsController::RouteToSave(int& drive, std::string& folder) {
  if (RefuseEmptyCatalogue()) return false;
  drive = std::max(m_catalog.DriveOf(m_catalog.CurrentIndex()), 0);
  // Nothing to write or ask a file name for.
  if (MakeDriveTrack(m_catalog, MakeDriveLayout(m_catalog, drive, false)).Empty()) {
    Ask(QMessageBox::Information, kStrRouteTitle, Localized(kStrRouteNoGps), QMessageBox::Ok);
    return false;
  }
  folder = GetSettings().GetRouteFolder();
  if (folder.empty()) folder = m_kmlFolder;
  if (folder.empty()) GetSettings().GetKmlFolder(folder);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return true;
}

int FileOpsController::WriteRoute(int drive, const QString& path) {
  const DriveLayout layout = MakeDriveLayout(m_catalog, drive, false);
  const DriveTrack track = MakeDriveTrack(m_catalog, layout);
  const RouteFormat format = path.endsWith(QStringLiteral(".gpx"), Qt::CaseInsensitive)
                                 ? RouteFormat::kGpx
                                 : RouteFormat::kKml;
  std::string error;
  const bool ok =
      WriteRouteOfDrive(m_catalog, drive, layout, track, path.toStdString(), format, error) == 1;
  QString text = Localized(ok ? kStrRouteSaved : kStrRouteFailed).arg(path);
  if (!ok) text += QStringLiteral("\n") + QString::fromStdString(error);
  Ask(ok ? QMessageBox::NoIcon : QMessageBox::Warning, kStrRouteTitle, text, QMessageBox::Ok);
  return ok ? 1 : 0;
}

// The route of the whole drive on screen as KML, named after the drive,
// into the folder of the last saved route.
int FileOpsController::OnKml() {
  int drive = 0;
  std::string folder;
  if (!RouteToSave(drive, folder)) return 0;
  const DriveLayout layout = MakeDriveLayout(m_catalog, drive, false);
  const std::string path =
      FreeFileName(folder + RouteFileNameOfDrive(m_catalog, layout, drive, RouteFormat::kKml));
  return WriteRoute(drive, QString::fromStdString(path));
}

// The same route where the user chooses, as KML or GPX; the folder is
// remembered for the next time.
int FileOpsController::OnSaveRouteAs() {
  int drive = 0;
  std::string folder;
  if (!RouteToSave(drive, folder)) return 0;
  const DriveLayout layout = MakeDriveLayout(m_catalog, drive, false);
  const std::string proposed =
      folder + RouteFileNameOfDrive(m_catalog, layout, drive, RouteFormat::kKml);
  const QString chosen = m_chooseRoute ? m_chooseRoute(QString::fromStdString(proposed))
                                       : QString::fromStdString(proposed);
  if (chosen.isEmpty()) return 0;
  const int written = WriteRoute(drive, chosen);
  if (written) GetSettings().SetRouteFolder(QFileInfo(chosen).absolutePath().toStdString());
  return written;
}

void FileOpsController::SetSnapshotChooser(PathChooser fn) {
  m_chooseSnapshot = [fn = std::move(fn)](bool, bool& both) {
    both = false;
    return fn ? fn() : QString();
  };
}

int FileOpsController::OnSnapshot() {
  if (RefuseEmptyCatalogue()) return 0;
  // Both cameras pause together and resume together, so they stay in step
  // and their pictures show the same moment.
  const bool wasPlaying = m_playback.HoldForDialog();
  m_snapshotPictures = static_cast<int>(m_playback.PictureChannels().size());
  const bool offerBoth = m_snapshotPictures > 1;
  bool both = offerBoth && GetSettings().GetSnapshotAllCameras();
  const QString path = m_chooseSnapshot ? m_chooseSnapshot(offerBoth, both) : QString();
  int written = 0;
  if (!path.isEmpty()) {
    if (offerBoth) GetSettings().SetSnapshotAllCameras(both);
    GetSettings().SetSnapshotFolder(QFileInfo(path).absolutePath().toStdString());
    written = SnapshotTo(path, offerBoth && both);
    if (written != 1) ReportSnapshotFailure(written, path);
  }
  m_playback.ResumeAfterHold(wasPlaying);
  return written == 1 ? 1 : 0;
}

// The recording's name and the moment shown, in the folder the last
// snapshot went to (first the pictures folder): AVI_0004F_20240517_083312.jpg.
QString FileOpsController::ProposedSnapshotPath() const {
  QString folder = QString::fromStdString(GetSettings().GetSnapshotFolder());
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  QString name = QFileInfo(QString::fromStdString(m_catalog.CurrentPath())).completeBaseName();
  if (name.isEmpty()) name = QStringLiteral("snapshot");
  std::string dateTime, offset;
  if (m_facts && LocalDateTime(m_facts().time, dateTime, offset)) {
    // "YYYY:MM:DD hh:mm:ss" -> "YYYYMMDD_hhmmss"
    QString stamp = QString::fromStdString(dateTime);
    stamp.remove(QLatin1Char(':')).replace(QLatin1Char(' '), QLatin1Char('_'));
    name += QLatin1Char('_') + stamp;
  }
  return QDir(folder).filePath(name + QStringLiteral(".jpg"));
}

void FileOpsController::ReportSnapshotFailure(int result, const QString& path) {
  const QString text =
      result < 0 ? WithPath(Localized(kStrSnapshotNotWritten), QDir::toNativeSeparators(path))
                 : Localized(kStrSnapshotNoPicture);
  Ask(QMessageBox::Warning, kStrWarning, text, QMessageBox::Ok);
}

int FileOpsController::SnapshotTo(const QString& path, bool both) {
  if (path.isEmpty()) return 0;
  // The library's pictures go to a folder of their own, removed with
  // whatever is in it; the named file appears only when whole.
  const QTemporaryDir frames;
  if (!frames.isValid()) return 0;
  const std::vector<int> channels = both ? m_playback.PictureChannels() : std::vector<int>{1};
  // A picture the library cannot give is left out.
  std::vector<QImage> pictures;
  for (int channel : channels) {
    QImage picture =
        TakePicture(m_playback, channel, frames.filePath(QStringLiteral("%1.png").arg(channel)));
    if (picture.isNull()) continue;
    // A zoomed picture is saved as it is shown.
    if (m_shapePicture) picture = m_shapePicture(channel, picture);
    pictures.push_back(std::move(picture));
  }
  if (pictures.empty()) return 0;
  const QImage all = pictures.size() == 1   ? pictures.front()
                     : pictures.size() == 2 ? SideBySide(pictures[0], pictures[1])
                                            : Arranged(pictures, m_playback.LargeChannel());
  const SnapshotFacts facts = m_facts ? m_facts() : SnapshotFacts();
  return WriteWhole(all, path, facts) ? 1 : -1;
}
