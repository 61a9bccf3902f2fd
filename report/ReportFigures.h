#pragma once

#include <QImage>

#include "report/ReportModel.h"

// The report's two figures, drawn by the instrument painter: the span's
// route as a vector line with the moment marked, and the speed and G
// curves over the span with the moment marked.

QImage DrawRouteFigure(const ReportModel& model, QSize size = {1200, 700});
// Speed above, the three G axes below.
QImage DrawCurvesFigure(const ReportModel& model, QSize size = {1200, 600});
