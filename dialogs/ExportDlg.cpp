/*
 * Runs the export dialog: the user picks a layout of camera pictures, whether to draw an overlay
 * and in which style, whether to copy original quality, and the output file. UpdateEnabled is the
 * hub, and every choice change passes through it. It disables layout rows that the offered cameras
 * cannot fill or that a copy cannot make, the overlay controls that a copy or the per-camera
 * layout rules out, and OK while the path is blank, and then schedules a preview. The preview
 * shows only after SetPreviewRequest, and a zero-delay single-shot timer redraws it from that
 * request with the current Choice applied. accept asks before overwriting an existing file.
 */
#include "dialogs/ExportDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/StringIds.h"
#include "app/StringTable.h"
#include "dialogs/WindowTitle.h"
#include "export/ExportPreview.h"
#include "painter/OverlayPainter.h"

namespace {

QString Localized(int id) { return QString::fromStdString(LoadLocalizedString(id)); }

// The layouts in list order; each needs its cameras.
const struct {
  // Row i of m_layout is kLayouts[i], and the code indexes this table with the box's current
  // index, so order and count must match the items the constructor adds.
  ExportLayout layout;
  int text;
} kLayouts[] = {{ExportLayout::kFront, kStrExportFront},
                {ExportLayout::kRear, kStrExportRear},
                {ExportLayout::kSideBySide, kStrExportSideBySide},
                {ExportLayout::kPictureInPicture, kStrExportPip},
                {ExportLayout::kInterior, kStrExportInterior},
                {ExportLayout::kSide, kStrExportSide},
                {ExportLayout::kGrid, kStrExportGrid},
                {ExportLayout::kLargeStrip, kStrExportLargeStrip},
                {ExportLayout::kEveryCamera, kStrExportEveryCamera}};

// Composed of several cameras' pictures: not in original quality.
bool IsComposed(int row) {
  // Row -1, with no current item, is never treated as composed.
  return row >= 0 &&
         (UsesBothCameras(kLayouts[row].layout) || UsesEveryCamera(kLayouts[row].layout));
}

bool Has(const std::vector<Camera>& cameras, Camera camera) {
  return std::find(cameras.begin(), cameras.end(), camera) != cameras.end();
}

// Whether the span's cameras allow a layout.
bool Allows(ExportLayout layout, const std::vector<Camera>& cameras) {
  // The checks run in order: a both-camera layout only needs a rear camera, an every-camera one at
  // least three cameras, the one-file-per-camera row at least two, and any other row needs the
  // camera CameraOfLayout names.
  if (UsesBothCameras(layout)) return Has(cameras, Camera::kRear);
  if (UsesEveryCamera(layout)) return cameras.size() >= 3;
  if (layout == ExportLayout::kEveryCamera) return cameras.size() >= 2;
  return Has(cameras, CameraOfLayout(layout));
}

// The preview's size in the dialog: the picture scaled into it.
constexpr int kPreviewWidth = 480, kPreviewHeight = 270;

// The combo box's own model is a QStandardItemModel; with any other model the row is left as it
// is.
void SetRowEnabled(QComboBox* box, int row, bool on) {
  if (auto* model = qobject_cast<QStandardItemModel*>(box->model()))
    if (QStandardItem* item = model->item(row)) item->setEnabled(on);
}

}  // namespace

ExportDlg::ExportDlg(const QString& spanText, const QString& defaultPath, bool hasRear,
                     QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(WindowTitle(kStrExportTitle));
  auto* form = new QFormLayout;
  m_layout = new QComboBox(this);
  for (const auto& l : kLayouts) m_layout->addItem(Localized(l.text));
  // Without a rear camera only the front can be exported.
  m_cameras = {Camera::kFront};
  if (hasRear) m_cameras.push_back(Camera::kRear);
  m_overlay = new QCheckBox(Localized(kStrExportOverlay), this);
  m_preset = new QComboBox(this);
  m_preset->addItem(Localized(kStrExportOverlayFull));
  m_preset->addItem(Localized(kStrExportOverlayMinimal));
  m_original = new QCheckBox(Localized(kStrExportOriginal), this);
  m_preview = new QLabel(this);
  m_preview->setMinimumSize(kPreviewWidth, kPreviewHeight);
  m_preview->setAlignment(Qt::AlignCenter);
  m_preview->setWordWrap(true);
  m_preview->setAccessibleName(Localized(kStrExportPreview));
  m_preview->hide();
  m_previewTimer = new QTimer(this);
  m_previewTimer->setSingleShot(true);
  m_path = new QLineEdit(defaultPath, this);
  auto* browse = new QPushButton(Localized(kStrExportBrowse), this);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(m_path, 1);
  pathRow->addWidget(browse);
  form->addRow(new QLabel(spanText, this));
  form->addRow(Localized(kStrExportLayout), m_layout);
  form->addRow(m_overlay);
  form->addRow(Localized(kStrExportOverlayStyle), m_preset);
  form->addRow(m_original);
  form->addRow(Localized(kStrExportFile), pathRow);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_ok = buttons->button(QDialogButtonBox::Ok);
  auto* top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addWidget(m_preview, 1);
  top->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(browse, &QPushButton::clicked, this, &ExportDlg::Browse);
  // Layout, copy, overlay and path changes all go through UpdateEnabled; the style changes no
  // enabled state, so it only reschedules the preview.
  connect(m_layout, &QComboBox::currentIndexChanged, this, &ExportDlg::UpdateEnabled);
  connect(m_original, &QCheckBox::toggled, this, &ExportDlg::UpdateEnabled);
  connect(m_overlay, &QCheckBox::toggled, this, &ExportDlg::UpdateEnabled);
  connect(m_preset, &QComboBox::currentIndexChanged, this, &ExportDlg::SchedulePreview);
  connect(m_previewTimer, &QTimer::timeout, this, &ExportDlg::UpdatePreview);
  connect(m_path, &QLineEdit::textChanged, this, &ExportDlg::UpdateEnabled);
  // One pass at the start, so the rows, the overlay controls and OK match the initial choices and
  // the default path.
  UpdateEnabled();
}

void ExportDlg::OfferCameras(const std::vector<Camera>& cameras) {
  m_cameras = cameras;
  // max(…, 0) treats no selection as row 0; a current layout that the new cameras cannot fill
  // falls back to row 0.
  if (!Allows(kLayouts[std::max(m_layout->currentIndex(), 0)].layout, m_cameras))
    m_layout->setCurrentIndex(0);
  UpdateEnabled();
}

// Original quality copies one camera's streams: no composed layouts and no
// overlay with it; one file per camera is always a copy.
void ExportDlg::UpdateEnabled() {
  const bool copy = m_original->isChecked();
  // setCurrentIndex emits currentIndexChanged, which re-enters UpdateEnabled before this pass goes
  // on.
  if (copy && IsComposed(m_layout->currentIndex())) m_layout->setCurrentIndex(0);
  for (int row = 0; row < m_layout->count(); ++row)
    SetRowEnabled(m_layout, row,
                  Allows(kLayouts[row].layout, m_cameras) && !(copy && IsComposed(row)));
  // One file per camera is written as copies, so both the overlay and the original-quality box are
  // disabled for it, and Choice forces a copy too.
  const bool each =
      kLayouts[std::max(m_layout->currentIndex(), 0)].layout == ExportLayout::kEveryCamera;
  m_overlay->setEnabled(!copy && !each);
  m_original->setEnabled(!each);
  m_preset->setEnabled(!copy && !each && m_overlay->isChecked());
  // Only a blank path disables OK; an existing file is dealt with in accept.
  m_ok->setEnabled(!m_path->text().trimmed().isEmpty());
  SchedulePreview();
}

void ExportDlg::SetPreviewRequest(const ExportRequest& request) {
  m_previewRequest = std::make_unique<ExportRequest>(request);
  m_preview->show();
  UpdatePreview();
}

// Choices often change in a row (a layout that turns the overlay off):
// the picture is drawn once they have settled.
void ExportDlg::SchedulePreview() {
  // start restarts a pending timer, so several changes in one pass of the event loop lead to a
  // single UpdatePreview.
  if (m_previewRequest) m_previewTimer->start(0);
}

void ExportDlg::UpdatePreview() {
  if (!m_previewRequest) return;
  const ExportChoice c = Choice();
  ExportRequest request = *m_previewRequest;
  // A copy is previewed as the front picture, whatever layout row is current.
  request.layout = c.copy ? ExportLayout::kFront : c.layout;
  request.overlay = c.overlay;
  request.overlayPreset = c.preset;
  request.overlayRenderer = OverlayPainterFactory();
  PreviewPicture picture;
  ExportMessage error;
  // On failure the old picture is cleared and a fixed message is shown; error is not displayed.
  if (!ComposeExportPreview(request, picture, error)) {
    m_preview->setPixmap({});
    m_preview->setText(Localized(kStrExportNoPreview));
    return;
  }
  // The QImage only wraps picture.rgb, with 3 bytes per pixel and rows picture.width * 3 long;
  // scaled makes its own image while picture is still alive. A 1920×1080 picture becomes exactly
  // 480×270.
  const QImage image(picture.rgb.data(), picture.width, picture.height, picture.width * 3,
                     QImage::Format_RGB888);
  m_preview->setPixmap(QPixmap::fromImage(
      image.scaled(kPreviewWidth, kPreviewHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void ExportDlg::accept() {
  const QString path = Choice().path;
  // Cancel, or closing the question, leaves the dialog open so that another path can be entered.
  if (QFileInfo::exists(path)) {
    QString text = Localized(kStrOverwriteQuestion);
    text.replace(QLatin1String("%s"), QDir::toNativeSeparators(path));
    if (QMessageBox::question(this, Localized(kStrOverwriteTitle), text,
                              QMessageBox::Ok | QMessageBox::Cancel,
                              QMessageBox::Cancel) != QMessageBox::Ok)
      return;
  }
  QDialog::accept();
}

void ExportDlg::Browse() {
  const QString path = QFileDialog::getSaveFileName(this, Localized(kStrExportTitle),
                                                    m_path->text(), QStringLiteral("MP4 (*.mp4)"));
  if (path.isEmpty()) return;
  // A name ending in ".MP4" is kept as typed; "clip" becomes "clip.mp4".
  m_path->setText(path.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive) ? path : path + ".mp4");
}

ExportChoice ExportDlg::Choice() const {
  ExportChoice c;
  c.layout = kLayouts[std::max(m_layout->currentIndex(), 0)].layout;
  const bool each = c.layout == ExportLayout::kEveryCamera;
  // A checked overlay box still yields no overlay for a copy, since a disabled box keeps its
  // checked state.
  c.copy = each || m_original->isChecked();
  c.overlay = !c.copy && m_overlay->isChecked();
  // Row 1 is minimal; any other index, -1 included, gives the full style.
  c.preset = m_preset->currentIndex() == 1 ? OverlayPreset::kMinimal : OverlayPreset::kFull;
  // Trimmed here, so accept checks for an existing file at the same trimmed path that is exported.
  c.path = m_path->text().trimmed();
  return c;
}
