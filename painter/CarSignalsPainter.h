#pragma once

#include <QFont>
#include <QPainter>
#include <QString>
#include <array>
#include <cstdint>

#include "telemetry/Track.h"

// The car's own signals drawn as one row, the same in the window beside the
// instruments, in the export's full overlay and in a report: the gear in
// words, the driver assistance (lit while it drives), two turn arrows (lit
// while a signal blinks), the brake (red while applied) and a steering
// wheel turned to its angle, with the angle.
struct CarSignalWords {
  std::array<QString, 4> gear;    // by CarGear
  std::array<QString, 4> assist;  // by DriverAssist
  QString brake;
  QString steering;  // "Steering %1°"
};

// The words in the language `languageId` (0: the settings').
CarSignalWords LoadCarSignalWords(std::uint16_t languageId = 0);

// The row's width in `font` (the same whatever the signals, so that a block
// around it keeps its size).
qreal CarSignalsRowWidth(const QFont& font, const CarSignalWords& words);

// Paints the row at `baselineLeft` in `font`; null `carSignals`: every part
// unlit, no gear and no angle.
void PaintCarSignalsRow(QPainter& p, const QPointF& baselineLeft, const QFont& font,
                        const CarSignalWords& words, const CarSignalSample* carSignals);
