/*
 * A Qt strip that draws a whole drive from a DriveTimelineModel and turns mouse input into seek
 * and hover signals. Every setter passes its value to the model and schedules a repaint;
 * paintEvent then asks the model for pixel columns across the strip's width and layers pieces,
 * played bar, no-fix shading, boundaries, clip marks, loop band, cursor and hover clock, in that
 * order, so later layers cover earlier ones. A press starts a drag that seeks on each move; until
 * release, playing positions from outside are ignored so they cannot pull the cursor away from the
 * mouse.
 */
#include "controls/DriveTimeline.h"

#include <QMouseEvent>
#include <QPainter>
#include <utility>

namespace {
// The strip begins at x = kTextWidth, and the elapsed/total text is drawn in the space to its
// left.
constexpr int kTextWidth = 150;  // room for "h:mm:ss / h:mm:ss" left of the strip
constexpr int kMargin = 4;
const QColor kBackground(24, 24, 24);
const QColor kPiece(70, 70, 70);
const QColor kPieceAlt(85, 85, 85);
const QColor kPlayed(40, 150, 60);
const QColor kNoFix(120, 120, 120, 150);
const QColor kLocked(220, 60, 50);
const QColor kCursor(255, 255, 255);
const QColor kEvent(255, 210, 0);
const QColor kMark(80, 170, 255);
const QColor kSpan(80, 170, 255, 70);
const QColor kLoop(0, 220, 220);
}  // namespace

DriveTimeline::DriveTimeline(QWidget* parent) : QWidget(parent) {
  // Without tracking, move events would arrive only while a button is held, and the hover clock
  // and hover signals would never appear.
  setMouseTracking(true);
  setMinimumHeight(22);
  setCursor(Qt::PointingHandCursor);
}

void DriveTimeline::SetLayout(const DriveLayout& layout) {
  m_model.SetLayout(layout);
  update();
}

void DriveTimeline::SetLoop(std::int64_t a, std::int64_t b) {
  m_model.SetLoop(a, b);
  update();
}

void DriveTimeline::SetPrecise(bool precise) {
  m_model.SetPrecise(precise);
  update();
}

void DriveTimeline::SetPosition(std::int64_t driveMs) {
  // A drag in progress wins over the playing position.
  if (m_dragging) return;
  m_model.SetPosition(driveMs);
  update();
}

void DriveTimeline::SetEvents(std::vector<std::int64_t> driveMs) {
  m_model.SetEvents(std::move(driveMs));
  update();
}

void DriveTimeline::MarkIn(std::int64_t driveMs) {
  // Ignored for a negative position or when there is no drive, so this path never stores kNoMark;
  // the model clamps anything past the end to the drive's length.
  if (driveMs < 0 || m_model.Empty()) return;
  m_model.SetInMark(driveMs);
  update();
}

void DriveTimeline::MarkOut(std::int64_t driveMs) {
  if (driveMs < 0 || m_model.Empty()) return;
  m_model.SetOutMark(driveMs);
  update();
}

// The 2-pixel floor keeps the strip's width above 1 on a tiny widget; XOf and MsAt divide by width
// - 1 and return 0 at width 1 or less.
QRect DriveTimeline::StripRect() const {
  return QRect(kTextWidth, kMargin, std::max(width() - kTextWidth - kMargin, 2),
               std::max(height() - 2 * kMargin, 2));
}

void DriveTimeline::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kBackground);
  p.setPen(Qt::white);
  p.drawText(QRect(kMargin, 0, kTextWidth - 2 * kMargin, height()),
             Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(m_model.ElapsedText()));
  // With no drive only the text is drawn, so "0:00 / 0:00" still shows.
  if (m_model.Empty()) return;
  const QRect strip = StripRect();
  const int w = strip.width();
  const auto column = [&](std::int64_t ms) { return strip.left() + m_model.XOf(ms, w); };
  const DriveLayout& layout = m_model.Layout();
  for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
    const DrivePiece& piece = layout.pieces[i];
    // Each piece runs from its own start column to its end column, so neighbours meet without a
    // gap; the 1-pixel minimum keeps a very short recording visible.
    const int x0 = column(piece.startMs), x1 = column(piece.startMs + piece.durationMs);
    p.fillRect(QRect(x0, strip.top(), std::max(x1 - x0, 1), strip.height()),
               i % 2 ? kPieceAlt : kPiece);
    if (piece.locked) p.fillRect(QRect(x0, strip.top(), std::max(x1 - x0, 1), 3), kLocked);
  }
  const int played = column(m_model.Position());
  // The played bar fills the middle third of the strip's height, from its left edge to the cursor
  // column.
  p.fillRect(QRect(strip.left(), strip.top() + strip.height() / 3, played - strip.left(),
                   strip.height() / 3),
             kPlayed);
  for (const auto& [from, to] : layout.noFixSpans) {
    const int x0 = column(from), x1 = column(to);
    // The grey band covers the bottom 4 rows; the loop band is painted later in the same rows and
    // covers it where they overlap.
    p.fillRect(QRect(x0, strip.bottom() - 3, std::max(x1 - x0, 1), 4), kNoFix);
  }
  p.setPen(Qt::black);
  // Boundary lines come before the marks and cursor, so those stay on top of them.
  for (int x : m_model.BoundaryColumns(w))
    p.drawLine(strip.left() + x, strip.top(), strip.left() + x, strip.bottom());
  PaintMarks(p, strip);
  PaintLoop(p, strip);
  p.setPen(QPen(kCursor, 2));
  p.drawLine(played, strip.top() - 2, played, strip.bottom() + 2);
  if (m_hoverX < 0) return;
  const std::string clock = m_model.ClockText(m_model.MsAt(m_hoverX, w));
  // Empty when the layout gives no clock time for that position, and then no box is drawn.
  if (clock.empty()) return;
  p.setPen(Qt::white);
  const int x = strip.left() + m_hoverX;
  // The 60-pixel box sits 4 pixels right of the mouse but is pulled left so it stays inside the
  // strip: with strip.right() at 600 and the mouse at 590 it starts at min(594, 540) = 540.
  const QRect box(std::min(x + 4, strip.right() - 60), strip.top(), 60, strip.height());
  p.fillRect(box, QColor(0, 0, 0, 170));
  p.drawText(box, Qt::AlignCenter, QString::fromStdString(clock));
}

void DriveTimeline::PaintMarks(QPainter& p, const QRect& strip) {
  const int w = strip.width();
  const auto column = [&](std::int64_t ms) { return strip.left() + m_model.XOf(ms, w); };
  // The span tint is translucent, so pieces and the played bar still show beneath it.
  if (m_model.HasSpan())
    p.fillRect(
        QRect(column(m_model.InMark()), strip.top(),
              std::max(column(m_model.OutMark()) - column(m_model.InMark()), 1), strip.height()),
        kSpan);
  p.setPen(QPen(kMark, 2));
  for (std::int64_t mark : {m_model.InMark(), m_model.OutMark()}) {
    // A single set mark still gets its line, before the other one exists.
    if (mark == DriveTimelineModel::kNoMark) continue;
    p.drawLine(column(mark), strip.top(), column(mark), strip.bottom());
  }
  // An event: a tick from the top edge, so it stays visible over the
  // played bar.
  p.setPen(QPen(kEvent, 2));
  for (int x : m_model.EventColumns(w))
    p.drawLine(strip.left() + x, strip.top(), strip.left() + x, strip.top() + strip.height() / 2);
}

void DriveTimeline::PaintLoop(QPainter& p, const QRect& strip) {
  const std::int64_t a = m_model.LoopA();
  if (a == DriveTimelineModel::kNoMark) return;
  const int w = strip.width();
  const int left = strip.left() + m_model.XOf(a, w);
  const std::int64_t b = m_model.LoopB();
  // With only A set, the band shrinks to a 2-pixel tick at A.
  const int right = b == DriveTimelineModel::kNoMark ? left + 2 : strip.left() + m_model.XOf(b, w);
  // Along the bottom edge, clear of the clip's span and the event ticks.
  p.fillRect(QRect(left, strip.bottom() - 3, std::max(right - left, 2), 4), kLoop);
}

void DriveTimeline::SeekToColumn(int x) {
  if (m_model.Empty()) return;
  const QRect strip = StripRect();
  // MsAt clamps the column, so a click on the text area to the left seeks to 0 and one past the
  // right end seeks to the drive's end.
  const std::int64_t ms = m_model.MsAt(x - strip.left(), strip.width());
  // The model is moved here rather than through SetPosition, which ignores positions during a
  // drag, so the cursor follows the mouse before the seek is carried out.
  m_model.SetPosition(ms);
  update();
  emit seekRequested(ms);
}

void DriveTimeline::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Set before the seek so that positions arriving from playback during the drag are already
  // ignored.
  m_dragging = true;
  SeekToColumn(event->position().toPoint().x());
}

void DriveTimeline::mouseMoveEvent(QMouseEvent* event) {
  const QRect strip = StripRect();
  const int x = event->position().toPoint().x();
  // Only a mouse left of the strip counts as outside; a column past the right edge is kept and
  // later clamped by MsAt.
  m_hoverX = x >= strip.left() ? x - strip.left() : -1;
  // While dragging, every move seeks and no hover signals are sent.
  if (m_dragging) {
    SeekToColumn(x);
    return;
  }
  update();
  if (m_hoverX < 0 || m_model.Empty()) return emit hoverLeft();
  // The global point is taken at the strip's top edge under the mouse, not at the mouse's own
  // height.
  emit hoverMoved(m_model.MsAt(m_hoverX, strip.width()), mapToGlobal(QPoint(x, strip.top())));
}

void DriveTimeline::mouseReleaseEvent(QMouseEvent* event) {
  // After release SetPosition takes playback positions again; other buttons leave the drag
  // running.
  if (event->button() == Qt::LeftButton) m_dragging = false;
}

void DriveTimeline::leaveEvent(QEvent*) {
  // Clearing the column stops paintEvent from drawing the hover clock.
  m_hoverX = -1;
  update();
  emit hoverLeft();
}
