#include "mainwindow/FileOpsController.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <string_view>

#include "app/AppSettings.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "catalog/MediaCatalog.h"
#include "dialogs/FolderDialog.h"
#include "dialogs/MediaOpenDialog.h"
#include "mainwindow/SnapshotMetadata.h"
#include "mainwindow/WindowPorts.h"
#include "mainwindow/core/PlaybackPort.h"
#include "platform/PrivateProfile.h"
#include "platform/ReplacingFile.h"

namespace {

QString Localized(int id) { return QString::fromStdString(LoadLocalizedString(id)); }

// A text the tables may not carry yet; English until they do.
QString LocalizedOr(int id, const char* english) {
  const std::string text = LoadLocalizedString(id);
  return text.empty() ? QString::fromUtf8(english) : QString::fromStdString(text);
}

QString WithPath(QString text, const QString& path) {
  return text.replace(QLatin1String("%s"), path);
}

// Whether the last snapshot with a rear picture shown took both cameras.
constexpr const char* kSnapBothKey = "SNAP_BOTH";

bool RememberedBoth() {
  return GetPrivateProfileInt("UI", kSnapBothKey, 0, GetSettings().GetIniPath()) != 0;
}

void RememberBoth(bool both) {
  if (both != RememberedBoth()) GetSettings().WriteInt("UI", kSnapBothKey, both ? 1 : 0);
}

// The save dialog of a snapshot, JPEG or PNG. The check box for both
// cameras needs Qt's own dialog: a native one has no room for it.
QString RunSnapshotDialog(bool offerBoth, bool& both) {
  QFileDialog dialog(nullptr);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({QStringLiteral("Jpeg File(*.jpg)"), QStringLiteral("Png File(*.png)")});
  dialog.setDefaultSuffix(QStringLiteral("jpg"));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
    dialog.setDefaultSuffix(f.contains(QLatin1String("png")) ? QStringLiteral("png")
                                                             : QStringLiteral("jpg"));
  });
  QCheckBox* bothBox = nullptr;
  if (offerBoth) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      bothBox = new QCheckBox(Localized(kStrSnapshotBothCameras), &dialog);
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

int TotalTicked(const MediaCatalog& catalog) {
  int total = 0;
  for (const MediaGroup& g : catalog.Groups())
    if (g.checked) total += g.memberCount;
  return total;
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
    if (dialog.DoModal() != 1) return false;
    kind = dialog.GetSourceKind();
    path = kind == CMediaOpenDialog::kSourceDisk     ? dialog.GetDrive()
           : kind == CMediaOpenDialog::kSourceFolder ? dialog.GetFolderPath()
                                                     : dialog.GetFilePath();
    return true;
  };
  m_chooseFolder = [this] {
    CFolderDialog dialog(Localized(kStrSelectFolder), QString(), m_owner,
                         CFolderDialog::kFolderBrowseFlags);
    return dialog.DoModal() == 1 ? dialog.GetFolderPath() : QString();
  };
  m_chooseSnapshot = RunSnapshotDialog;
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
  if (!IsUsableSource(kind, path)) {
    ReportMissing(true);
    m_playback.ResumeAfterHold(wasPlaying);
    return 0;
  }
  m_playback.PrepareOpen();
  const int opened = m_media.OpenMedia(kind, path, LoadReport::kMessageBox);
  if (opened == IMediaSourcePort::kOpenScanning) return 1;
  ReportLoad(true);
  return opened;
}

void FileOpsController::ReportMissing(bool waits) {
  (waits ? m_messageBox : m_notice)(QMessageBox::Warning, Localized(kStrWarning),
                                    Localized(kStrFolderMissing), QMessageBox::Ok);
}

// Files that are not recordings stay listed as unreadable; a card of only
// such files has nothing to play, which is said first.
void FileOpsController::ReportLoad(bool waits) {
  const int unreadable = m_catalog.UnreadableCount();
  QStringList lines;
  if (m_catalog.EntryCount() == unreadable) lines << Localized(kStrNoRecording);
  if (unreadable > 0) lines << Localized(kStrUnreadableFiles).arg(unreadable);
  if (lines.isEmpty()) return;
  (waits ? m_messageBox : m_notice)(QMessageBox::Warning, Localized(kStrWarning),
                                    lines.join(QLatin1Char('\n')), QMessageBox::Ok);
}

// ------------------------------------------------------------ bulk commands

int FileOpsController::OnDelete() {
  if (RefuseEmptyCatalogue()) return 0;
  const bool wasPlaying = m_playback.HoldForDialog();
  if (Ask(QMessageBox::NoIcon, kStrDeleteTitle, Localized(kStrDeleteQuestion),
          QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
    m_playback.ResumeAfterHold(wasPlaying);
    return 0;
  }
  if (!m_ops.DeleteTicked()) {
    Tell(kStrSelectionTitle, kStrNothingTicked);
    m_playback.ResumeAfterHold(wasPlaying);
    return 0;
  }
  // A channel must not keep a file that is gone, nor offer it to Play;
  // the deletion of other drives leaves playback as it was.
  const bool released = m_ops.LastCounts().done > 0 && m_playback.ReleaseMissingRecordings();
  if (!released) m_playback.ResumeAfterHold(wasPlaying);
  return 1;
}

int FileOpsController::OnUnlock() {
  if (RefuseEmptyCatalogue()) return 0;
  if (!m_ops.UnlockTicked()) {
    Tell(kStrSelectionTitle, kStrNothingTicked);
    return 0;
  }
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
        ReportCopyFailures();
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

// A full or read-only destination must not look like a finished backup.
void FileOpsController::ReportCopyFailures() {
  const FileOpCounts& counts = m_ops.LastCounts();
  if (counts.failed == 0) return;
  const QString text = LocalizedOr(kStrCopyFailed, "%1 of %2 files could not be copied.")
                           .arg(counts.failed)
                           .arg(TotalTicked(m_catalog));
  Ask(QMessageBox::Warning, kStrWarning, text, QMessageBox::Ok);
}

// ------------------------------------------------------------------ exports

int FileOpsController::OnKml() {
  if (RefuseEmptyCatalogue()) return 0;
  std::string folder = m_kmlFolder;
  if (folder.empty()) GetSettings().GetKmlFolder(folder);
  std::string name;
  const bool ok = m_catalog.ExportKml(folder, name);
  const QString text =
      WithPath(Localized(ok ? kStrKmlSaved : kStrKmlFailed), QString::fromStdString(name));
  Ask(QMessageBox::NoIcon, kStrSaveKmlTitle, text, QMessageBox::Ok);
  return ok ? 1 : 0;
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
  const bool offerBoth = m_playback.ShowsRearPicture();
  bool both = offerBoth && RememberedBoth();
  const QString path = m_chooseSnapshot ? m_chooseSnapshot(offerBoth, both) : QString();
  int written = 0;
  if (!path.isEmpty()) {
    if (offerBoth) RememberBoth(both);
    written = SnapshotTo(path, offerBoth && both);
    if (written != 1) ReportSnapshotFailure(written, path);
  }
  m_playback.ResumeAfterHold(wasPlaying);
  return written == 1 ? 1 : 0;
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
  QImage front = TakePicture(m_playback, 1, frames.filePath(QStringLiteral("front.png")));
  if (front.isNull()) return 0;
  // A rear picture the library cannot give leaves the front alone.
  QImage rearPicture =
      both ? TakePicture(m_playback, 2, frames.filePath(QStringLiteral("rear.png"))) : QImage();
  if (m_shapePicture) {
    front = m_shapePicture(1, front);
    if (!rearPicture.isNull()) rearPicture = m_shapePicture(2, rearPicture);
  }
  const SnapshotFacts facts = m_facts ? m_facts() : SnapshotFacts();
  return WriteWhole(SideBySide(front, rearPicture), path, facts) ? 1 : -1;
}
