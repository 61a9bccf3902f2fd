// CCarSignalsCtrl: the car's own signals beside the instruments, a QWidget.
#pragma once

#include <QWidget>
#include <optional>

#include "painter/CarSignalsPainter.h"
#include "telemetry/Track.h"

// One row of the car's signals as it recorded them with its pictures: the
// gear, the driver assistance, the turn signals, the brake and the steering
// wheel (painter/CarSignalsPainter). Empty (every part unlit) while the
// recording playing carries none. Fed by the drive presenter's
// ICarSignalsView; it reads nothing itself.
class CCarSignalsCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit CCarSignalsCtrl(QWidget* parent = nullptr);

  // The signals shown; null: none.
  void SetSignals(const CarSignalSample* carSignals);
  // The words after a change of language.
  void Retranslate();

  const std::optional<CarSignalSample>& Shown() const { return m_shown; }
  // The width the row needs at the widget's height.
  int RowWidth() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QFont FittingFont() const;
  std::optional<CarSignalSample> m_shown;
  CarSignalWords m_words;
};
