// ExportDlg: the choices of a clip export, a QDialog.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

#include "export/ClipExport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

// What the user chose for a clip: the picture layout, the burned-in
// overlay, original quality (one camera copied without re-encoding; no
// overlay then) and the MP4 file.
struct ExportChoice {
  ExportLayout layout = ExportLayout::kFront;
  bool overlay = false;
  OverlayPreset preset = OverlayPreset::kFull;
  bool copy = false;
  QString path;
};

// The Export dialog: the span it exports as a caption, a layout list (one
// camera, two composed, every camera composed or one file each), the
// overlay box with its preset (minimal or full), the original-quality box,
// the file name with a Browse button, and a preview of the span's first
// picture as the chosen layout and overlay make it. OK is enabled only
// with a file name.
class ExportDlg : public QDialog {
  Q_OBJECT
 public:
  ExportDlg(const QString& spanText, const QString& defaultPath, bool hasRear,
            QWidget* parent = nullptr);

  // The cameras the span has (the front and, with hasRear, the rear until
  // told): the layouts offered follow them.
  void OfferCameras(const std::vector<Camera>& cameras);
  ExportChoice Choice() const;
  // The span to preview (its drive, start and end); the dialog adds its
  // choices and draws the picture again whenever they change.
  void SetPreviewRequest(const ExportRequest& request);

  // Parts, for tests.
  QComboBox* LayoutBox() const { return m_layout; }
  QCheckBox* OverlayBox() const { return m_overlay; }
  QComboBox* PresetBox() const { return m_preset; }
  QLabel* Preview() const { return m_preview; }
  QCheckBox* OriginalBox() const { return m_original; }
  QLineEdit* PathEdit() const { return m_path; }

 public slots:
  // OK: a file that exists already is replaced only when the user says so.
  void accept() override;

 private:
  void UpdateEnabled();
  void Browse();
  void SchedulePreview();
  void UpdatePreview();

  QComboBox* m_layout = nullptr;
  QCheckBox* m_overlay = nullptr;
  QComboBox* m_preset = nullptr;
  QLabel* m_preview = nullptr;
  QTimer* m_previewTimer = nullptr;
  std::unique_ptr<ExportRequest> m_previewRequest;
  QCheckBox* m_original = nullptr;
  QLineEdit* m_path = nullptr;
  QPushButton* m_ok = nullptr;
  std::vector<Camera> m_cameras;
};
