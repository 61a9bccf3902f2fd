/*
 * Computes everything the G-sensor chart draws from the samples and a few settings. SetSamples
 * derives the sample step and whether the offsets place the samples in time. UpdateSpan turns the
 * span mode into the view's width in ms, and SetPosition clamps the cursor and slides the view
 * window around it. The pixel helpers then map times and g values onto the plot, using the stored
 * view start and display range. Double-to-int steps go through Truncate and ClampToInt, so NaN or
 * huge values give bounded pixels.
 */
#include "controls/GSensorModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Integer conversion that never overflows or sees NaN.
long long Truncate(double v) {
  // Casting a non-finite or out-of-range double to an integer is undefined, so NaN and infinities
  // become 0 and magnitudes past 9e18 saturate; anything else truncates toward zero.
  if (!std::isfinite(v)) return 0;
  if (v >= 9.0e18) return 9000000000000000000LL;
  if (v <= -9.0e18) return -9000000000000000000LL;
  return static_cast<long long>(v);
}

// Bounds pixel values to ±1e9, so adding a plot coordinate to them stays far from int's limits.
int ClampToInt(long long v) {
  return static_cast<int>(std::clamp<long long>(v, -1000000000LL, 1000000000LL));
}

}  // namespace

// With no samples and mode kSpanWhole the duration is 0, which the clamp raises to a 1000 ms span.
GSensorModel::GSensorModel() { UpdateSpan(); }

int GSensorModel::SetSamples(std::vector<MotionSample> samples) {
  m_samples = std::move(samples);
  // The step is the mean gap: offsets 0, 100, ..., 900 over 10 samples give 900 / 9 = 100 ms; a
  // lone sample gets kSingleSampleMs.
  m_stepMs = m_samples.size() > 1 ? (m_samples.back().offsetMs - m_samples.front().offsetMs) /
                                        static_cast<double>(m_samples.size() - 1)
                                  : kSingleSampleMs;
  // Equal first and last offsets give a step of 0, so several samples at one instant are not
  // placeable either.
  m_placeable = !m_samples.empty() && std::isfinite(m_stepMs) && m_stepMs > 0;
  // Stops at the first offset that is negative, non-finite or earlier than its predecessor; equal
  // neighbours are allowed.
  for (std::size_t k = 0; k < m_samples.size() && m_placeable; ++k) {
    const double at = m_samples[k].offsetMs;
    m_placeable = std::isfinite(at) && at >= 0 && (k == 0 || at >= m_samples[k - 1].offsetMs);
  }
  UpdateSpan();
  return m_samples.empty() ? 0 : 1;
}

// The span, step and event marks are left as they were; the span changes on the next UpdateSpan or
// SetPosition.
void GSensorModel::ClearSamples() {
  m_samples.clear();
  m_placeable = false;
  m_positionMs = 0;
  m_durationMs = 0;
}

void GSensorModel::SetRange(double displayRange) {
  if (displayRange <= 0 || !std::isfinite(displayRange)) displayRange = kDefaultRange;
  m_displayRange = displayRange;
}

void GSensorModel::SetTimeScale(double pixelsPerMs) {
  m_pixelsPerMs = pixelsPerMs;
  UpdateSpan();
}

// Only stores the mode; the span follows on the next UpdateSpan or SetPosition.
bool GSensorModel::SetSpanMode(int mode) {
  m_spanMode = mode;
  return true;
}

double GSensorModel::Duration() const {
  // Samples that cannot be placed in time span nothing.
  if (!RateUsable()) return 0;
  // The last sample holds for one step: offsets 0..900 with a 100 ms step give 1000 ms.
  const double d = m_samples.back().offsetMs + m_stepMs;
  return std::isfinite(d) ? d : 0;
}

double GSensorModel::FitToRecording(double spanMs) const {
  const double duration = Duration();
  return duration > 0 && spanMs > duration ? duration : spanMs;
}

void GSensorModel::UpdateSpan() {
  m_durationMs = Duration();
  switch (m_spanMode) {
    // A 500 ms recording, or none at all, still gets a 1000 ms span.
    case kSpanWhole: m_spanMs = std::clamp(m_durationMs, kMinAutoSpanMs, kMaxAutoSpanMs); break;
    case kSpanFixed: m_spanMs = m_fixedSpanMs; break;
    case kSpanScaled: {
      // Plot width over the scale: 800 px at 0.01 px/ms is 80000 ms, cut to 30000 for a 30 s
      // recording; a zero or unusable scale gives 20000 ms.
      const double s = (std::isfinite(m_pixelsPerMs) && m_pixelsPerMs > 0)
                           ? FitToRecording(m_plotWidth / m_pixelsPerMs)
                           : kFallbackSpanMs;
      m_spanMs = std::isfinite(s) ? s : kFallbackSpanMs;
      break;
    }
    // Any other mode keeps the previous span.
    default: break;
  }
}

void GSensorModel::SetPosition(int ms) {
  m_positionMs = ms;
  UpdateSpan();
  // UpdateSpan has just refreshed m_durationMs, so the cursor lands in 0 .. duration.
  m_positionMs = std::clamp(m_positionMs, 0.0, m_durationMs);
  m_durationMs = Duration();
  // With a 60000 ms recording and a 20000 ms span, cursor 5000 gives start 0, cursor 30000 gives
  // 20000 and cursor 55000 gives 40000; a span longer than the recording starts at 0.
  if (m_spanMs / 2 > m_positionMs || m_spanMs > m_durationMs) {
    m_viewStartMs = 0;
  } else if (m_durationMs > m_positionMs + m_spanMs / 2) {
    m_viewStartMs = m_positionMs - m_spanMs / 2;  // cursor in the middle
  } else {
    m_viewStartMs = m_durationMs - m_spanMs;  // pinned to the end
  }
}

long long GSensorModel::SampleIndexAt(double t) const {
  if (!RateUsable() || !std::isfinite(t) || t < 0) return -1;
  // Whole milliseconds only: 150.7 becomes 150.
  t = static_cast<double>(Truncate(t));
  if (t >= Duration()) return -1;
  // upper_bound finds the first sample after t, so the one before it is the last sample at or
  // before t: offsets 0, 100, 200 and t = 150 give 1; t before the first offset gives -1.
  const auto after =
      std::upper_bound(m_samples.begin(), m_samples.end(), t,
                       [](double ms, const MotionSample& s) { return ms < s.offsetMs; });
  return static_cast<long long>(after - m_samples.begin()) - 1;
}

double GSensorModel::PaintSpanMs(int plotWidth) const {
  // Nothing to place: an empty chart shows the same ticks in every mode.
  if (!RateUsable()) return kFallbackSpanMs;
  double span = 0;
  if (m_spanMode == kSpanWhole) {
    // The recording's own length, not raised to kMinAutoSpanMs as SpanMs() is.
    span = static_cast<double>(Truncate(Duration()));
  } else if (m_spanMode == kSpanFixed) {
    span = m_fixedSpanMs;
  } else if (std::isfinite(m_pixelsPerMs) && m_pixelsPerMs > 0) {
    span = FitToRecording(static_cast<double>(Truncate(plotWidth / m_pixelsPerMs)));
  }
  if (!std::isfinite(span) || span <= 0) span = kFallbackSpanMs;
  return span;
}

GSensorModel::Rect GSensorModel::PlotRect(int clientWidth, int clientHeight) {
  // A 400 x 120 client gives x 24..398 and y 20..112, a plot 374 wide and 92 high.
  Rect r{24, 20, clientWidth - 2, clientHeight - 8};
  // A window smaller than the margins gets an empty plot, never a negative one.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

long long GSensorModel::TickCount(double spanMs) {
  // One tick per 200 ms: a 20000 ms span has 100.
  const double n = std::ceil(spanMs / kTickMs);
  if (!std::isfinite(n) || n <= 0) return 0;
  return std::min<long long>(Truncate(n), 100000);
}

int GSensorModel::TickX(const Rect& plot, long long i, double spanMs) {
  const double perTick = spanMs / kTickMs;
  if (!(perTick > 0)) return plot.left;
  // Ticks lie width / (span / 200) apart: width 374 and span 20000 put tick 50 at 24 + 187 = 211.
  return plot.left + ClampToInt(Truncate(static_cast<double>(i) * plot.Width() / perTick));
}

int GSensorModel::TickLength(long long i) {
  // Every tenth tick (each 2 s) is longest, the fifth between them medium.
  if (i % 10 == 0) return 6;
  if (i % 10 == 5) return 4;
  return 2;
}

int GSensorModel::ValueToY(double g, const Rect& plot) const {
  if (!std::isfinite(g)) g = 0;
  const double v = std::clamp(g, -m_displayRange, m_displayRange);
  // Positive g goes up: height 92 and range 2 give 23 px per g, so 1 g lies at 66 - 23 = 43 and 3
  // g clamps to the top, 20.
  const double scale = plot.Height() / (2 * m_displayRange);
  return ZeroY(plot) - ClampToInt(Truncate(scale * v));
}

double GSensorModel::ColumnTime(int column, int plotWidth, double spanMs) const {
  if (plotWidth <= 0) return m_viewStartMs;
  // Linear in the column: column 187 of 374 at a 20000 ms span is 10000 ms after the view start.
  return column * spanMs / plotWidth + m_viewStartMs;
}

int GSensorModel::CursorX(const Rect& plot, double spanMs) const {
  if (!(spanMs > 0)) return plot.left;
  // Not clamped to the plot: a cursor outside the view window yields an x outside it.
  return plot.left + ClampToInt(Truncate(plot.Width() * (m_positionMs - m_viewStartMs) / spanMs));
}

std::vector<int> GSensorModel::EventMarkXs(const Rect& plot, double spanMs) const {
  std::vector<int> xs;
  if (!(spanMs > 0)) return xs;
  for (double ms : m_eventMarks) {
    const double offset = ms - m_viewStartMs;
    // Half-open window: a mark exactly at view start + span is left out.
    if (offset < 0 || offset >= spanMs) continue;
    xs.push_back(plot.left + ClampToInt(Truncate(plot.Width() * offset / spanMs)));
  }
  return xs;
}

double GSensorModel::Component(std::size_t k, int axis) const {
  const MotionSample& s = m_samples[k];
  // Any axis other than X or Y reads z; k must be below SampleCount().
  return axis == kAxisX ? s.x : axis == kAxisY ? s.y : s.z;
}

std::array<double, 3> GSensorModel::ValuesAtCursor() const {
  const long long k = SampleIndexAt(m_positionMs);
  // No sample at the cursor, as before the first offset or at the recording's end, gives zeros.
  if (k < 0) return {0, 0, 0};
  const auto i = static_cast<std::size_t>(k);
  return {Component(i, 0), Component(i, 1), Component(i, 2)};
}

std::string GSensorModel::LegendText(int axis, double value) {
  static const char* const kNames[] = {"X", "Y", "Z"};
  char buf[64];
  // An out-of-range axis takes the nearest axis's name; LegendText(1, 0.25) gives "Y: 0.2500 G
  // ".
  std::snprintf(buf, sizeof buf, "%s: %0.4f G    ", kNames[std::clamp(axis, 0, 2)], value);
  return buf;
}

std::string GSensorModel::ScaleLabel(int which) const {
  char buf[48];
  if (which == 0) {
    // The leading space lines " 8G" up with "-8G" at the bottom.
    std::snprintf(buf, sizeof buf, " %1.0fG", m_displayRange);
  } else if (which == 1) {
    std::snprintf(buf, sizeof buf, " %0.0fG", 0.0);
  } else {
    std::snprintf(buf, sizeof buf, "-%1.0fG", m_displayRange);
  }
  return buf;
}

int GSensorModel::ClickLegend(int x, int y) {
  for (int axis = 0; axis < kAxisCount; ++axis) {
    // Legend rectangles start empty, so nothing is hit until SetLegendRect has set them.
    if (m_legendRects[axis].Contains(x, y)) {
      m_axisEnabled[axis] = !m_axisEnabled[axis];
      return axis;
    }
  }
  return -1;
}

bool GSensorModel::LegendDimmed(int axis) const {
  // Uses the duration last stored, so after ClearSamples, or with unplaceable samples, every
  // legend is dimmed.
  return m_inactive || !m_axisEnabled[axis] || m_durationMs == 0;
}
