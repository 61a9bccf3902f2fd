#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "report/ReportModel.h"
#include "report/ReportStills.h"

// The report's pages: the moment (time, position, speed, heading, event),
// the route and the curves of the span, the stills, the events, a row per
// second and the recordings with their SHA-256, in one language. Numbers,
// coordinates and times are written the same in every language so they
// read unambiguously.

enum class PaperSize { kA4, kLetter };

struct ReportDocument {
  const ReportModel* model = nullptr;
  const std::vector<ReportStill>* stills = nullptr;
  QImage route;  // the span's route with the moment marked; null: left out
  // The route lies over tiles from this URL template (their attribution
  // goes under the figure); empty: a plain figure.
  std::string tileUrl;
  bool tilesUnavailable = false;  // tiles were asked for but not had
  QImage curves;                  // speed and g over the span with the moment marked
  std::uint16_t languageId = 0x0409;
  PaperSize paper = PaperSize::kA4;
  bool withClip = false;  // clip.mp4 and clip.gpx lie beside the report
};

// Letter where the locale's country uses it (the Americas that do), else A4.
PaperSize PaperOfLocale(const std::string& localeName);

// Writes the PDF at `path`. False with a reason when it cannot be written.
// Needs a QGuiApplication (fonts).
bool WriteReportPdf(const std::string& path, const ReportDocument& doc, std::string& error);

// The event kind in the language.
std::string EventKindText(DrivingEventKind kind, std::uint16_t languageId);
