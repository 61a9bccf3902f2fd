#pragma once

#include <QImage>

#include "report/ReportModel.h"

// The report's two figures: the span's route as a vector line with the
// moment marked, and the speed and g curves over the span with the moment
// marked. Drawn here until the instrument painter layer takes them over.

QImage DrawRouteFigure(const ReportModel& model, QSize size = {1200, 700});
QImage DrawCurvesFigure(const ReportModel& model, QSize size = {1200, 480});
