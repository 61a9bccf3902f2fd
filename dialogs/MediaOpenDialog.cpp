/*
 * Builds the Open dialog's three source rows in one grid and records each control in m_controls
 * under its ControlId, so ApplyTexts, tests and callers reach them through Control. The checked
 * radio is mirrored in m_sourceRadio by clicks, by typing into a path field and by the browse
 * buttons. accept reads the radio, the drive's root and both trimmed paths once, and the getters
 * return those stored values. The file and folder browsers are replaceable function objects that
 * default to a QFileDialog and to CFolderDialog.
 */
#include "dialogs/MediaOpenDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/AppSettings.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "dialogs/FolderDialog.h"
#include "dialogs/WindowTitle.h"

namespace {

QString Localized(int id) { return QString::fromStdString(LoadLocalizedString(id)); }

QString DefaultFileChooser(QWidget* parent) {
  return QFileDialog::getOpenFileName(parent, QString(), QString(), CMediaOpenDialog::FileFilter(),
                                      nullptr, QFileDialog::DontConfirmOverwrite);
}

QString DefaultFolderChooser(QWidget* parent, const QString& start) {
  CFolderDialog dialog(Localized(kStrSelectFolder), start, parent,
                       CFolderDialog::kFolderBrowseFlags);
  // Cancel, or a choice that is no folder, gives an empty string, which OnBrowseFolder treats as
  // cancelled.
  return dialog.DoModal() ? dialog.GetFolderPath() : QString();
}

}  // namespace

CMediaOpenDialog::CMediaOpenDialog(QWidget* parent, VolumeSource volumes)
    : QDialog(parent), m_chooseFile(DefaultFileChooser), m_chooseFolder(DefaultFolderChooser) {
  CreateControls();
  // The file row starts checked; CheckRadio needs the button group, so it must follow
  // CreateControls.
  CheckRadio(kRadioFile);
  ApplyTexts();
  // An empty volumes function falls back to the system's MountedVolumes.
  FillDrives(volumes ? volumes : VolumeSource(MountedVolumes));
  // The folder field shows the remembered media folder, but the radio stays on File until the user
  // picks the folder row.
  m_folderEdit->setText(QString::fromStdString(GetSettings().GetMediaFolder()));
}

void CMediaOpenDialog::CreateControls() {
  m_radios = new QButtonGroup(this);
  auto* grid = new QGridLayout;
  const struct {
    int id;
    int radio;
  } radios[] = {
      {kIdDiskRadio, kRadioDisk}, {kIdFileRadio, kRadioFile}, {kIdFolderRadio, kRadioFolder}};
  for (const auto& r : radios) {
    auto* button = new QRadioButton(this);
    m_radios->addButton(button, r.radio);
    m_controls[r.id] = button;
    grid->addWidget(button, r.radio, 0);
  }
  // idClicked covers clicks only; changes made in code go through CheckRadio, which updates
  // m_sourceRadio itself.
  connect(m_radios, &QButtonGroup::idClicked, this, [this](int radio) { m_sourceRadio = radio; });

  m_driveList = new QComboBox(this);
  m_controls[kIdDriveList] = m_driveList;
  grid->addWidget(m_driveList, kRadioDisk, 1, 1, 2);

  m_fileEdit = new QLineEdit(this);
  m_folderEdit = new QLineEdit(this);
  // A path may be typed or pasted as well as browsed for; typing picks
  // its kind.
  connect(m_fileEdit, &QLineEdit::textEdited, this, [this] { CheckRadio(kRadioFile); });
  connect(m_folderEdit, &QLineEdit::textEdited, this, [this] { CheckRadio(kRadioFolder); });
  m_controls[kIdFileEdit] = m_fileEdit;
  m_controls[kIdFolderEdit] = m_folderEdit;
  auto* fileBrowse = new QPushButton(QStringLiteral("..."), this);
  auto* folderBrowse = new QPushButton(QStringLiteral("..."), this);
  m_controls[kIdFileBrowse] = fileBrowse;
  m_controls[kIdFolderBrowse] = folderBrowse;
  grid->addWidget(m_fileEdit, kRadioFile, 1);
  grid->addWidget(fileBrowse, kRadioFile, 2);
  grid->addWidget(m_folderEdit, kRadioFolder, 1);
  grid->addWidget(folderBrowse, kRadioFolder, 2);
  grid->setColumnStretch(1, 1);
  connect(fileBrowse, &QPushButton::clicked, this, &CMediaOpenDialog::OnBrowseFile);
  connect(folderBrowse, &QPushButton::clicked, this, &CMediaOpenDialog::OnBrowseFolder);

  auto* ok = new QPushButton(this);
  auto* cancel = new QPushButton(this);
  ok->setDefault(true);
  m_controls[kIdOk] = ok;
  m_controls[kIdCancel] = cancel;
  connect(ok, &QPushButton::clicked, this, &CMediaOpenDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &CMediaOpenDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  setMinimumWidth(420);
}

QString CMediaOpenDialog::FileFilter() {
  // Cameras name their files in capitals, and the file system tells cases
  // apart.
  QString patterns;
  // Each extension adds both cases, for example "*.mp4 *.MP4 ". trimmed drops the final space, and
  // ";;" separates the videos filter from the all-files one.
  for (const char* ext : {"mp4", "mov", "avi", "3gp", "ts"}) {
    const QString e = QString::fromLatin1(ext);
    patterns += QStringLiteral("*.%1 *.%2 ").arg(e, e.toUpper());
  }
  return Localized(kStrFilterVideos) + QStringLiteral(" (") + patterns.trimmed() +
         QStringLiteral(");;") + Localized(kStrFilterAllFiles) + QStringLiteral(" (*)");
}

void CMediaOpenDialog::ApplyTexts() {
  setWindowTitle(WindowTitle(kStrSelectMedia));
  // The casts rely on CreateControls having registered these buttons under these ids.
  static_cast<QRadioButton*>(Control(kIdDiskRadio))->setText(Localized(kStrDisk));
  static_cast<QRadioButton*>(Control(kIdFileRadio))->setText(Localized(kStrFile));
  static_cast<QRadioButton*>(Control(kIdFolderRadio))->setText(Localized(kStrFolder));
  static_cast<QPushButton*>(Control(kIdOk))->setText(Localized(kStrOk));
  static_cast<QPushButton*>(Control(kIdCancel))->setText(Localized(kStrCancel));
}

// The item's data is the mount root; the text adds the label for the eye.
void CMediaOpenDialog::FillDrives(const VolumeSource& volumes) {
  m_driveList->clear();
  for (const VolumeItem& v : DriveItems(volumes())) {
    m_driveList->addItem(QString::fromStdString(DriveItemText(v)), QString::fromStdString(v.root));
  }
  // Selects the last drive. With no drives the index is -1, which selects nothing, and accept then
  // stores an empty drive.
  m_driveList->setCurrentIndex(m_driveList->count() - 1);
}

void CMediaOpenDialog::CheckRadio(int radio) {
  if (QAbstractButton* button = m_radios->button(radio)) button->setChecked(true);
  // Reads the id back from the group rather than trusting the argument, so an unknown radio leaves
  // m_sourceRadio at the radio that is really checked.
  m_sourceRadio = m_radios->checkedId();
}

int CMediaOpenDialog::GetSourceKind() const {
  switch (m_sourceRadio) {
    // Maps the radio order to SourceKind: the file radio (1) reports kSourceFile (2), and anything
    // else, including -1 when nothing is checked, reports a disk.
    case kRadioFile: return kSourceFile;
    case kRadioFolder: return kSourceFolder;
    default: return kSourceDisk;
  }
}

QWidget* CMediaOpenDialog::Control(int id) const {
  const auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

void CMediaOpenDialog::OnBrowseFile() {
  // A missing chooser counts as a cancelled browse.
  const QString path = m_chooseFile ? m_chooseFile(this) : QString();
  if (path.isEmpty()) return;
  m_filePath = path;
  m_fileEdit->setText(path);
  CheckRadio(kRadioFile);
}

// The chosen folder is remembered at once, even if this dialog is then
// cancelled.
void CMediaOpenDialog::OnBrowseFolder() {
  const QString start = QString::fromStdString(GetSettings().GetMediaFolder());
  const QString path = m_chooseFolder ? m_chooseFolder(this, start) : QString();
  if (path.isEmpty()) return;
  m_folderPath = path;
  m_folderEdit->setText(path);
  CheckRadio(kRadioFolder);
  std::string stored = path.toStdString();
  GetSettings().SetMediaFolder(stored);
}

void CMediaOpenDialog::accept() {
  // The radio is read again, and the typed paths are trimmed, so a pasted path with surrounding
  // spaces still works and a hand-edited path replaces a browsed one.
  m_sourceRadio = m_radios->checkedId();
  m_drive = m_driveList->currentIndex() >= 0 ? m_driveList->currentData().toString() : QString();
  m_folderPath = m_folderEdit->text().trimmed();
  m_filePath = m_fileEdit->text().trimmed();
  QDialog::accept();
}
