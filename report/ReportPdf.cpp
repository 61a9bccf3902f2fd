/*
 * Renders a ReportDocument into a PDF in two passes. First a PageFlow walks the sections top to
 * bottom: summary, route figure with its tile note, curves, stills, events, a row per second and
 * the recordings. Each section turns its lines into drawing closures, filed under the current page
 * at the vertical position current when they were added, while Need and NewPage decide the page
 * breaks. Only after layout does a QPainter replay every page's closures onto a QPdfWriter, adding
 * footers that can state the total page count. The finished PDF stays in a memory buffer until it
 * is written to the target path in one go.
 */
#include "report/ReportPdf.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>

#include "app/CarNames.h"
#include "app/StringIds.h"
#include "app/StringTable.h"
#include "platform/ReplacingFile.h"
#include "platform/Version.h"
#include "report/ReportTiles.h"
#include "telemetry/TelemetryUtil.h"

namespace {

// Page geometry in points (the writer runs at 72 dots per inch).
constexpr double kMargin = 42;
// Room kept free above the bottom margin for the footer: content stops at page height minus
// kMargin minus kFooter.
constexpr double kFooter = 24;
// Height of one text row; every vertical step in the layout is a multiple of it.
constexpr double kRow = 13;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Fills numbered placeholders: argument i replaces every "%i", counting from 1, so {"a", "b"}
// turns "%1 to %2" into "a to b"; placeholders without an argument stay as they are.
QString Text(int id, std::uint16_t language, const QStringList& args = {}) {
  QString s = Q(LoadLocalizedString(id, language));
  for (int i = 0; i < args.size(); ++i) s.replace(QString("%%1").arg(i + 1), args[i]);
  return s;
}

// The recordings' clock is local time in milliseconds; dividing by 1000 gives the whole seconds
// the formatters take, dropping the fraction.
QString Clock(std::int64_t ms) { return Q(FormatLocalDateTime(ms / 1000)); }
QString ClockOfDay(std::int64_t ms) { return Q(FormatLocalTime(ms / 1000, "%H:%M:%S")); }

// Ligatures off: "fi" must stay two letters, so a search of the PDF for
// "fix" finds it.
QFont Unligated(QFont f) {
  f.setStyleStrategy(QFont::PreferNoShaping);
  return f;
}

QFont BodyFont(double points, bool bold = false) {
  QFont f("DejaVu Sans");
  f.setPointSizeF(points);
  f.setBold(bold);
  return Unligated(f);
}

QFont MonoFont(double points) {
  QFont f("DejaVu Sans Mono");
  f.setPointSizeF(points);
  return Unligated(f);
}

// Metres per second to whole kilometres per hour: 13.9 m/s times 3.6 is 50.04, shown as "50 km/h".
// A missing or non-finite value shows as a dash.
QString Speed(const std::optional<double>& mps) {
  if (!mps || !std::isfinite(*mps)) return "-";
  return QString("%1 km/h").arg(std::lround(*mps * 3.6));
}

QString Heading(const std::optional<double>& deg) {
  if (!deg || !std::isfinite(*deg)) return "-";
  static const char* const kPoints[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
  const long d = std::lround(*deg) % 360;
  // Each of the eight points covers 45° centred on its bearing: (d*2+45)/90 is d/45 rounded half
  // up, so 22° gives 0 (N), 23° gives 1 (NE), and 350° gives 8, which % 8 turns back into N. The
  // degrees are zero-padded to three digits, as in "095° E".
  return QString("%1\u00b0 %2").arg(d, 3, 10, QChar('0')).arg(kPoints[(d * 2 + 45) / 90 % 8]);
}

QString Degrees(double v) { return Q(FormatFixedC(v, 6)); }

// Lays the report out top to bottom and breaks pages; every page's drawing
// is kept until the end, so the footers can say how many pages there are.
class PageFlow {
 public:
  using Draw = std::function<void(QPainter&)>;

  // The constructor opens the first page, so Add always has a page to append to.
  PageFlow(QSizeF page) : m_page(page) { NewPage(); }

  double Width() const { return m_page.width() - 2 * kMargin; }
  double Y() const { return m_y; }
  // Starts a new page unless `height` still fits on this one.
  void Need(double height) {
    // With A4 at 72 dpi, 842 points tall, content must end by 776 points.
    if (m_y + height > m_page.height() - kMargin - kFooter) NewPage();
  }
  void NewPage() {
    m_pages.emplace_back();
    m_y = kMargin;
  }
  // Closures go to the last page whatever m_y says; callers call Need before adding so what they
  // add fits there.
  void Add(Draw draw) { m_pages.back().push_back(std::move(draw)); }
  void Skip(double height) { m_y += height; }

  // One line of text at x (from the left margin).
  void Line(double x, const QString& text, const QFont& font, double width = -1) {
    // The y is captured now, at layout time, and the closure draws there later when the pages are
    // painted. Nothing advances m_y here, so callers Skip after each line.
    const double y = m_y;
    const double w = width < 0 ? Width() - x : width;
    Add([=](QPainter& p) {
      p.setFont(font);
      p.drawText(QRectF(kMargin + x, y, w, kRow * 2), Qt::AlignLeft | Qt::AlignTop, text);
    });
  }
  // A heading with some room before it.
  void Heading(const QString& text) {
    // Asks for four rows so a heading is not left at the foot of a page with nothing under it.
    Need(kRow * 4);
    Skip(kRow * 0.8);
    Line(0, text, BodyFont(12, true));
    Skip(kRow * 1.5);
  }
  void Image(const QImage& image, double height) {
    if (image.isNull()) return;
    Need(height);
    // Keeps the image's aspect ratio at the given height, capped at the text width: an 800×400
    // figure at height 220 is 440 points wide.
    const double w = std::min(Width(), height * image.width() / image.height());
    const QRectF box(kMargin, m_y, w, height);
    Add([=](QPainter& p) { p.drawImage(box, image); });
    Skip(height + kRow * 0.5);
  }

  const std::vector<std::vector<Draw>>& Pages() const { return m_pages; }

 private:
  QSizeF m_page;
  double m_y = kMargin;
  std::vector<std::vector<Draw>> m_pages;
};

// A table row: one text per column at the given x positions.
void Row(PageFlow& flow, const std::vector<double>& xs, const QStringList& cells,
         const QFont& font) {
  // Need comes before any cell, so all cells of a row land on one page at one y. Each cell's box
  // ends 4 points before the next column's x and the last runs to the right margin; with xs {0,
  // 120} on A4 the boxes are 116 and 391 points wide. Cells beyond the xs are dropped.
  flow.Need(kRow);
  for (int i = 0; i < cells.size() && i < static_cast<int>(xs.size()); ++i) {
    const double next = i + 1 < static_cast<int>(xs.size()) ? xs[i + 1] : flow.Width();
    flow.Line(xs[i], cells[i], font, next - xs[i] - 4);
  }
  flow.Skip(kRow);
}

// The car's signals at the moment in words: gear, assistance, brake, turn
// signals and steering angle, the parts the car gave.
QString SignalsText(const CarSignalSample& s, std::uint16_t lang) {
  QStringList parts;
  // Only the parts the car gave appear; brake and turn signals appear only when reported as on,
  // and an empty list gives an empty string.
  if (s.gear) parts << Text(CarGearText(*s.gear), lang);
  if (s.assist) parts << Text(DriverAssistText(*s.assist), lang);
  if (s.brake.value_or(false)) parts << Text(kStrCarBrake, lang);
  if (s.blinkerLeft.value_or(false)) parts << Text(kStrCarBlinkerLeft, lang);
  if (s.blinkerRight.value_or(false)) parts << Text(kStrCarBlinkerRight, lang);
  if (s.steeringWheelDeg && std::isfinite(*s.steeringWheelDeg))
    parts << Text(kStrCarSteering, lang, {QString::number(std::lround(*s.steeringWheelDeg))});
  if (s.acceleratorPercent && std::isfinite(*s.acceleratorPercent))
    parts << Text(kStrCarAccelerator, lang, {QString::number(std::lround(*s.acceleratorPercent))});
  return parts.join(QStringLiteral(", "));
}

// Why the car saved the event, where and which camera saw it.
void CarEventRows(PageFlow& flow, const std::vector<double>& xs, const QFont& font,
                  const DrivingEvent& e, std::uint16_t lang) {
  // Each cell list starts with an empty label, so the words sit in the value column under the
  // event row.
  if (e.reason.empty() && e.city.empty() && !e.camera) return;
  if (!e.reason.empty()) Row(flow, xs, {"", Q(CarReasonWords(e.reason, lang))}, font);
  if (!e.city.empty()) Row(flow, xs, {"", Text(kStrCarCity, lang, {Q(e.city)})}, font);
  if (e.camera) Row(flow, xs, {"", Text(kStrCarCamera, lang, {QString::number(*e.camera)})}, font);
}

// Title, span and moment; then either the fix's GPS time, position in decimal and DMS, speed and
// heading, or a single no-fix row; then the moment's event, any car details and signals, and
// one-line notes for a span crossing drives, with gaps or with a clip beside it.
void Summary(PageFlow& flow, const ReportDocument& doc) {
  const ReportModel& m = *doc.model;
  const std::uint16_t lang = doc.languageId;
  const QFont label = BodyFont(9.5, true), value = BodyFont(9.5);
  const std::vector<double> xs{0, 120};
  auto pair = [&](int id, const QString& v) { Row(flow, xs, {Text(id, lang), v}, value); };
  flow.Line(0, Text(kStrReportTitle, lang), BodyFont(18, true));
  flow.Skip(kRow * 2.2);
  flow.Line(0, Text(kStrReportSpan, lang, {Clock(m.fromMs), Clock(m.toMs)}), value);
  flow.Skip(kRow * 1.6);
  pair(kStrReportMoment, Clock(m.momentMs));
  if (!m.momentFix) {
    Row(flow, xs, {Text(kStrReportPosition, lang), Text(kStrReportNoFix, lang)}, label);
  } else {
    // The model keeps a moment fix only when it is valid, so its position is read without a check.
    const TrackFix& f = *m.momentFix;
    const std::string gps = FormatTrackClockPrecise(f.time);
    pair(kStrReportGpsTime, gps.empty() ? QString("-") : Q(gps));
    const GeoPosition& at = *f.position;
    pair(kStrReportPosition, Degrees(at.latitude) + ", " + Degrees(at.longitude));
    Row(flow, xs, {"", Q(FormatDms(at.latitude, true) + " " + FormatDms(at.longitude, false))},
        value);
    pair(kStrReportSpeed, Speed(f.speedMps));
    pair(kStrReportHeading, Heading(f.headingDeg));
  }
  QString event = Text(kStrReportNoEvent, lang);
  if (m.momentEvent) {
    const DrivingEvent& e = m.momentEvent->event;
    event = Q(EventKindText(e.kind, lang)) + ", " +
            Text(kStrReportPeakG, lang, {Q(FormatFixedC(e.peakG, 2))}) + "  (" +
            ClockOfDay(m.momentEvent->clockMs) + ")";
  }
  pair(kStrReportEvent, event);
  if (m.momentEvent) CarEventRows(flow, xs, value, m.momentEvent->event, lang);
  if (m.momentSignals) pair(kStrCarSignals, SignalsText(*m.momentSignals, lang));
  if (m.drivesCrossed > 1)
    flow.Line(0, Text(kStrReportCrossesDrives, lang, {QString::number(m.drivesCrossed)}), value);
  if (m.drivesCrossed > 1) flow.Skip(kRow);
  if (m.spanHasGaps) flow.Line(0, Text(kStrReportGaps, lang), value);
  if (m.spanHasGaps) flow.Skip(kRow);
  if (doc.withClip) flow.Line(0, Text(kStrReportClipNote, lang), value);
  if (doc.withClip) flow.Skip(kRow);
}

// The line under the route: where its tiles come from, or that they could
// not be had.
void RouteNote(PageFlow& flow, const ReportDocument& doc) {
  QString note;
  if (!doc.tileUrl.empty()) {
    const ReportTiles tiles(doc.tileUrl);
    // The OpenStreetMap contributors line is added only when the tile host is openstreetmap.org or
    // one of its subdomains.
    note = Text(kStrReportMapTiles, doc.languageId, {Q(tiles.Host())});
    if (tiles.FromOpenStreetMap()) note += "  " + Text(kStrReportOsmContributors, doc.languageId);
  } else if (doc.tilesUnavailable) {
    note = Text(kStrMapTilesUnavailable, doc.languageId);
  }
  if (note.isEmpty()) return;
  // Pulls the note up under the figure, into part of the half row Image left below it.
  flow.Skip(-kRow * 0.3);
  flow.Line(0, note, BodyFont(7.5));
  flow.Skip(kRow * 1.2);
}

void Stills(PageFlow& flow, const ReportDocument& doc) {
  if (!doc.stills || doc.stills->empty()) return;
  const std::uint16_t lang = doc.languageId;
  // Three pictures per row with two 8-point gaps: on A4 the text width is 511 points, so each cell
  // is 165 wide and a 16:9 placeholder about 93 tall.
  const double cell = (flow.Width() - 2 * 8) / 3;
  flow.Need(kRow * 6 + cell * 9 / 16);  // the heading stays with its first row
  flow.Heading(Text(kStrReportStills, lang));
  const QFont caption = BodyFont(8);
  for (std::size_t row = 0; row * 3 < doc.stills->size(); ++row) {
    // A row is as tall as its tallest picture at cell width but never shorter than 16:9, so a row
    // without pictures still has room for its placeholder boxes.
    double height = cell * 9 / 16;
    for (std::size_t c = 0; c < 3 && row * 3 + c < doc.stills->size(); ++c) {
      const QImage& img = (*doc.stills)[row * 3 + c].image;
      if (!img.isNull()) height = std::max(height, cell * img.height() / img.width());
    }
    flow.Need(height + kRow * 2);
    for (std::size_t c = 0; c < 3 && row * 3 + c < doc.stills->size(); ++c) {
      const ReportStill& s = (*doc.stills)[row * 3 + c];
      const double x = static_cast<double>(c) * (cell + 8);
      const QString camera = Text(s.rear ? kStrReportRear : kStrReportFront, lang);
      // The sign is a true minus (U+2212) or a plus and zero has none: "−2 s", "0 s", "+2 s".
      const QString offset = s.secondsFromMoment == 0
                                 ? QString("0 s")
                                 : QString("%1%2 s")
                                       .arg(s.secondsFromMoment > 0 ? "+" : "\u2212")
                                       .arg(std::abs(s.secondsFromMoment));
      flow.Line(x, camera + "  " + offset + "  " + ClockOfDay(s.clockMs), caption, cell);
      // The picture starts one row under its caption; all captions of a row share one y because
      // nothing is skipped until the row ends.
      const double y = flow.Y() + kRow;
      if (s.image.isNull()) {
        // An empty recording path means no file covered that second; a path with a null image
        // means the file could not be decoded there.
        const QString none =
            Text(s.recording.empty() ? kStrReportNoRecording : kStrReportNoPicture, lang);
        flow.Add([=](QPainter& p) {
          p.setPen(Qt::gray);
          p.drawRect(QRectF(kMargin + x, y, cell, cell * 9 / 16));
          p.setFont(caption);
          p.drawText(QRectF(kMargin + x, y, cell, cell * 9 / 16), Qt::AlignCenter, none);
          p.setPen(Qt::black);
        });
      } else {
        const QImage img = s.image;
        const QRectF box(kMargin + x, y, cell, cell * img.height() / img.width());
        flow.Add([=](QPainter& p) { p.drawImage(box, img); });
      }
    }
    // Moves past the tallest picture plus the caption row and a gap.
    flow.Skip(height + kRow * 1.6);
  }
}

void Events(PageFlow& flow, const ReportDocument& doc) {
  const ReportModel& m = *doc.model;
  if (m.events.empty()) return;
  const std::uint16_t lang = doc.languageId;
  flow.Heading(Text(kStrReportEvents, lang));
  const std::vector<double> xs{0, 70, 200};
  Row(flow, xs, {Text(kStrReportTime, lang), Text(kStrReportEvent, lang), ""}, BodyFont(8.5, true));
  for (const ReportEvent& e : m.events) {
    Row(flow, xs,
        {ClockOfDay(e.clockMs), Q(EventKindText(e.event.kind, lang)),
         Text(kStrReportPeakG, lang, {Q(FormatFixedC(e.event.peakG, 2))})},
        BodyFont(8.5));
  }
}

void Seconds(PageFlow& flow, const ReportDocument& doc) {
  const ReportModel& m = *doc.model;
  const std::uint16_t lang = doc.languageId;
  flow.Heading(Text(kStrReportFixes, lang));
  const std::vector<double> xs{0, 60, 140, 220, 290, 360};
  const QFont head = BodyFont(8.5, true), body = BodyFont(8.5);
  Row(flow, xs,
      {Text(kStrReportTime, lang), Text(kStrReportLatitude, lang), Text(kStrReportLongitude, lang),
       Text(kStrReportSpeed, lang), Text(kStrReportHeading, lang), "g (x, y, z)"},
      head);
  for (const ReportSecond& s : m.seconds) {
    QString g = "-";
    if (s.g)
      g = Q(FormatFixedC(s.g->x, 2) + ", " + FormatFixedC(s.g->y, 2) + ", " +
            FormatFixedC(s.g->z, 2));
    // Three row shapes: no recording (time and a note only), recorded but without a valid fix (a
    // note, empty position columns and g when a sample exists), and a full fix.
    if (!s.recorded) {
      Row(flow, xs, {ClockOfDay(s.clockMs), Text(kStrReportNoRecording, lang)}, body);
    } else if (!s.fix) {
      Row(flow, xs, {ClockOfDay(s.clockMs), Text(kStrReportNoFixShort, lang), "", "", "", g}, body);
    } else {
      const TrackFix& f = *s.fix;
      Row(flow, xs,
          {ClockOfDay(s.clockMs), Degrees(f.position->latitude), Degrees(f.position->longitude),
           Speed(f.speedMps), Heading(f.headingDeg), g},
          body);
    }
  }
}

void Recordings(PageFlow& flow, const ReportDocument& doc) {
  const ReportModel& m = *doc.model;
  const std::uint16_t lang = doc.languageId;
  flow.Heading(Text(kStrReportRecordings, lang));
  const std::vector<double> xs{0, 150, 230, 350};
  Row(flow, xs,
      {Text(kStrReportFile, lang), Text(kStrReportSize, lang), Text(kStrReportStart, lang),
       Text(kStrReportLength, lang)},
      BodyFont(8.5, true));
  for (const ReportRecording& r : m.recordings) {
    // Reserves room for the table row, the full path and the hash line together, so one
    // recording's block is not split across pages.
    flow.Need(kRow * 3.2);
    Row(flow, xs,
        {QFileInfo(Q(r.path)).fileName(), QString::number(r.size), Clock(r.startMs),
         Q(FormatFixedC(static_cast<double>(r.durationMs) / 1000.0, 3)) + " s"},
        BodyFont(8.5));
    flow.Line(10, Q(r.path), BodyFont(7));
    flow.Skip(kRow * 0.9);
    flow.Line(10, "SHA-256 " + Q(r.sha256.empty() ? std::string("-") : r.sha256), MonoFont(7.5));
    flow.Skip(kRow * 1.3);
  }
}

void Footers(QPainter& p, QSizeF page, int number, int count, const QString& made,
             std::uint16_t lang) {
  p.setFont(BodyFont(7.5));
  p.setPen(Qt::darkGray);
  // The box sits just above the bottom margin, inside the strip kFooter keeps free of content; the
  // maker line goes left and the page count right.
  const QRectF box(kMargin, page.height() - kMargin - kRow, page.width() - 2 * kMargin, kRow);
  p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, made);
  p.drawText(box, Qt::AlignRight | Qt::AlignVCenter,
             Text(kStrReportPage, lang, {QString::number(number), QString::number(count)}));
  p.setPen(Qt::black);
}

}  // namespace

std::string EventKindText(DrivingEventKind kind, std::uint16_t languageId) {
  // Harsh is the fallback for any kind value outside the listed cases.
  int id = kStrEventHarsh;
  switch (kind) {
    case DrivingEventKind::kBraking: id = kStrEventBraking; break;
    case DrivingEventKind::kAcceleration: id = kStrEventAcceleration; break;
    case DrivingEventKind::kCornering: id = kStrEventCornering; break;
    case DrivingEventKind::kImpact: id = kStrEventImpact; break;
    case DrivingEventKind::kHarsh: id = kStrEventHarsh; break;
    case DrivingEventKind::kSaved: id = kStrEventSaved; break;
    case DrivingEventKind::kSentry: id = kStrEventSentry; break;
  }
  return LoadLocalizedString(id, languageId);
}

PaperSize PaperOfLocale(const std::string& localeName) {
  static const QLocale::Territory kLetter[] = {
      QLocale::UnitedStates, QLocale::Canada,    QLocale::Mexico,      QLocale::Chile,
      QLocale::Colombia,     QLocale::Venezuela, QLocale::Philippines, QLocale::PuertoRico,
      QLocale::CostaRica,    QLocale::Guatemala, QLocale::Panama,      QLocale::ElSalvador};
  const QLocale locale(Q(localeName));
  // Only the territory of the parsed locale counts; any territory not in the list gets A4.
  for (QLocale::Territory t : kLetter) {
    if (locale.territory() == t) return PaperSize::kLetter;
  }
  return PaperSize::kA4;
}

bool WriteReportPdf(const std::string& path, const ReportDocument& doc, std::string& error) {
  // Made in memory (a few megabytes), then written whole.
  QBuffer pdf;
  if (!doc.model || !pdf.open(QIODevice::WriteOnly)) {
    error = path + ": the PDF could not be started";
    return false;
  }
  QPdfWriter writer(&pdf);
  // At 72 dots per inch a device unit is a point, so the layout constants map one to one; zero
  // page margins leave kMargin as the only margin.
  writer.setResolution(72);
  writer.setPageSize(
      QPageSize(doc.paper == PaperSize::kLetter ? QPageSize::Letter : QPageSize::A4));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setTitle(Text(kStrReportTitle, doc.languageId));
  writer.setCreator(vantrel::ProductLine());
  // The page size in points drives both the layout and the footers.
  const QSizeF page = QPageSize(writer.pageLayout().pageSize()).sizePoints();

  // All layout is done before painting starts, so the page count is known when the first footer is
  // drawn.
  PageFlow flow(page);
  const std::uint16_t lang = doc.languageId;
  Summary(flow, doc);
  flow.Heading(Text(kStrReportRoute, lang));
  flow.Image(doc.route, 220);
  // The tile note only belongs under a drawn route figure.
  if (!doc.route.isNull()) RouteNote(flow, doc);
  flow.Heading(Text(kStrReportCurves, lang));
  flow.Image(doc.curves, 150);
  Stills(flow, doc);
  Events(flow, doc);
  Seconds(flow, doc);
  Recordings(flow, doc);

  const QString made =
      Text(kStrReportMadeBy, lang,
           {vantrel::ProductLine(),
            Q(FormatLocalTime(doc.model->createdUtcMs / 1000, "%Y-%m-%d %H:%M:%S %z"))});
  QPainter painter;
  if (!painter.begin(&writer)) {
    error = path + ": the PDF could not be started";
    return false;
  }
  const int count = static_cast<int>(flow.Pages().size());
  for (int i = 0; i < count; ++i) {
    // The writer already has a first page open, so newPage is called only between pages.
    if (i > 0) writer.newPage();
    for (const auto& draw : flow.Pages()[i]) draw(painter);
    Footers(painter, page, i + 1, count, made, lang);
  }
  // Ending the painter finishes the PDF in the buffer before its bytes are read.
  painter.end();
  ReplacingFile file;
  // The bytes go through ReplacingFile; Commit is checked even when Open fails, and a failure
  // reports the path with errno's message.
  if (file.Open(path))
    file.Write(
        std::string_view(pdf.data().constData(), static_cast<std::size_t>(pdf.data().size())));
  if (!file.Commit()) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}
