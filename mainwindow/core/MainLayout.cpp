/*
 * Turns the client size, the splitter shares and the picture shape into rectangles for every
 * widget, and turns splitter drags back into shares. FitSplittersToWindow converts the stored
 * shares, which are parts of SplitterShares::kWhole, into pixel sizes within each area's limits.
 * ComputeMainLayout then places the title buttons, the right column, the left area and the bottom
 * bar; the left area depends on the column's left edge. HitTestDrag and ApplySplitterDrag use that
 * layout to find the splitter under the pointer and store its new size as pixels and as a share.
 */
#include "mainwindow/core/MainLayout.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

constexpr int kTop = 48;
constexpr int kTimelineHeight = 22;
constexpr int kGripSize = 20;
// Title bar and bottom bar together; what is left of the client height is
// the room the splitters divide.
constexpr int kBarsHeight = 112;
// Left-area height that is neither pictures, list nor chart: the timeline,
// the seek slider and the gaps around them.
constexpr int kPictureFrame = 57;
constexpr int kMinShare = 100;
constexpr int kMaxShare = 9000;

LayoutRect At(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

int Room(const MainLayoutInput& in) { return in.cy - kBarsHeight; }

// Share of `whole` in pixels, rounded, and back; 64-bit so that no size
// overflows.
int PixelsOf(int share, int whole) {
  // Rounds to the nearest value by adding half of kWhole before dividing.
  return static_cast<int>((std::int64_t{share} * whole + SplitterShares::kWhole / 2) /
                          SplitterShares::kWhole);
}

int ShareOf(int pixels, int whole) {
  // A zero or negative whole gives the smallest share instead of dividing by zero.
  if (whole <= 0) return kMinShare;
  const std::int64_t share = (std::int64_t{pixels} * SplitterShares::kWhole + whole / 2) / whole;
  return static_cast<int>(std::clamp<std::int64_t>(share, kMinShare, kMaxShare));
}

// `v` within lo..hi; lo wins when the window is too small for both.
int Within(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

int ValidOr(int share, int fallback) {
  return share >= kMinShare && share <= kMaxShare ? share : fallback;
}

// Height the pictures leave unused at their width: they keep their shape
// inside the panel, so any more height would only show as bars.
int UnusedPictureHeight(const MainLayoutInput& in, int listHeight) {
  if (in.pictureWidth <= 0 || in.pictureHeight <= 0) return 0;
  const int columnLeft = in.cx - 5 - in.columnWidth;
  // The width inside one of the two picture panels: half of what the column leaves, less the
  // 5-pixel gap and both edges.
  const int inner = columnLeft / 2 - 5 - 2 * kPictureEdge;
  if (inner <= 0) return 0;
  const int chart = in.gsensorShown ? in.gsensorHeight : 0;
  const int panel = Room(in) - listHeight - chart - kPictureFrame;
  // The height the picture needs at that width, plus its edges; for example, an inner width of 640
  // for a 1920x1080 picture needs 360 plus 2*kPictureEdge.
  int needed =
      static_cast<int>(std::int64_t{inner} * in.pictureHeight / in.pictureWidth) + 2 * kPictureEdge;
  if (in.channels > 2) {
    // The arrangement's own shape across the width of both halves.
    const TileLayout tiles = ArrangeTiles(PictureArrangement(in.channels, in.largeChannel),
                                          in.channels, in.pictureWidth * 8, in.pictureHeight * 8);
    // With more channels the tiles span both halves, so the needed height comes from the
    // arrangement's own shape across that width.
    const int width = 2 * (columnLeft / 2 - 5);
    if (tiles.width > 0)
      needed = static_cast<int>(std::int64_t{width} * tiles.height / tiles.width);
  }
  return std::max(0, panel - needed);
}

void PlaceTitleButtons(const MainLayoutInput& in, MainLayout& out) {
  const int cx = in.cx;
  out.close = At(cx - 32, 2, 25, 25);
  out.maximize = At(cx - 59, 2, 25, 25);
  out.minimize = At(cx - 86, 2, 25, 25);
  out.about = At(cx - 113, 2, 25, 25);
  out.sizeLarge = At(cx - 159, 11, 16, 16);
  out.sizeMedium = At(cx - 179, 11, 16, 16);
  out.sizeSmall = At(cx - 199, 11, 16, 16);
  // After the rate display (which ends at 464), up to the size buttons.
  constexpr int kSignalsLeft = 472;
  // The car signals area runs from x 472 to 8 pixels before the small-size button, capped at
  // kMaxCarSignalsWidth; narrower than kMinCarSignalsWidth, it stays unset.
  const int width = std::min(kMaxCarSignalsWidth, out.sizeSmall.left - 8 - kSignalsLeft);
  if (width >= kMinCarSignalsWidth) out.carSignals = At(kSignalsLeft, 8, width, 32);
}

// Returns the left edge of the right column.
int PlaceRightColumn(const MainLayoutInput& in, MainLayout& out) {
  // The same room as Room(): the client height less both bars; bottom is where the lists end above
  // the bottom bar.
  const int avail = in.cy - 112;
  const int bottom = in.cy - 64;
  int w = in.columnWidth;
  if (w > in.cx - 20) w = in.cx - 20;
  else if (w < 20) w = 20;
  const int right = in.cx - 5;
  const int left = right - w;
  if (in.mapShown) {
    int m = in.mapHeight;
    // The map leaves at least 15 pixels below it: the 5-pixel gap and a file list at least 10
    // pixels high.
    if (m > avail - 15) m = avail - 15;
    else if (m < 20) m = 20;
    out.map = {left, kTop, right, kTop + m};
    out.fileList = {left, kTop + m + 5, right, bottom};
    out.splitMap = {left, kTop, right, bottom};
  } else {
    // With the map hidden it becomes a zero-height rectangle at the top, the file list takes the
    // whole height and there is no map splitter.
    out.map = {left, kTop, right, kTop};
    out.fileList = {left, kTop, right, kTop + avail};
    out.splitMap = {};
  }
  out.splitColumn = {left - 5, kTop, left, bottom};
  return left;
}

void PlaceLeftArea(const MainLayoutInput& in, int columnLeft, MainLayout& out) {
  const int avail = in.cy - 112;
  const int bottom = in.cy - 64;
  const int half = columnLeft / 2 - 5;
  const int g = in.gsensorShown ? in.gsensorHeight : 0;
  int l = in.groupListHeight;
  // The group list is capped at the room less the chart and 40 pixels, and kept at least 20 high.
  if (l > avail - 20 - g - 20) l = avail - 20 - g - 20;
  else if (l < 20) l = 20;
  // vb is the seek slider's top: the list, the chart and 35 pixels for the slider and its gaps are
  // taken from the bottom of the room.
  const int vb = kTop + avail - l - g - 35;
  const int right = 2 * half + 5;
  // The drive timeline sits between the pictures and the seek slider.
  const int tb = vb - kTimelineHeight;
  // Both pictures get the same width; more channels share the same room.
  out.panel1 = {5, kTop, 5 + half, tb};
  out.panel2 = {5 + half, kTop, right, tb};
  out.panels = {out.panel1, out.panel2, LayoutRect{}, LayoutRect{}};
  if (in.channels > 2) {
    // For three or more channels the tiles are fitted into the whole picture area, and panel1 and
    // panel2 become the tiles of channels 1 and 2.
    out.panels = PlacePicturePanels({5, kTop, right, tb}, in);
    out.panel1 = out.panels[0];
    out.panel2 = out.panels[1];
  }
  out.timeline = {5, tb, right, vb};
  out.seekSlider = {5, vb, right, vb + 20};
  int listTop = vb + 25;
  if (in.gsensorShown) {
    out.gsensor = {5, vb + 25, right, vb + 25 + g};
    out.splitChart = {5, vb + 20, right, vb + 25};
    listTop = vb + 25 + g + 5;
  } else {
    out.gsensor = {};
    out.splitChart = {};
  }
  out.groupList = {5, listTop, right, bottom};
  out.splitList = {5, listTop - 5, right, listTop};
  out.progress = {5, tb - 30, half, tb};
}

void PlaceBottomBar(const MainLayoutInput& in, MainLayout& out) {
  const int cx = in.cx, cy = in.cy;
  LayoutRect* files[] = {&out.open, &out.snap, &out.save, &out.del, &out.conf};
  for (int k = 0; k < 5; ++k) *files[k] = At(8 + 48 * k, cy - 44, 48, 36);
  int x = 268;
  out.slow = At(x, cy - 48, 40, 40);
  // The transport buttons follow one another with a 1-pixel gap; play is larger and sits 8 pixels
  // higher.
  x = out.slow.right + 1;
  out.stop = At(x, cy - 48, 40, 40);
  x = out.stop.right + 1;
  out.play = At(x, cy - 56, 48, 48);
  x = out.play.right + 1;
  out.fast = At(x, cy - 48, 40, 40);
  x = out.fast.right;
  out.mute = At(x + 10, cy - 40, 12, 24);
  out.volume = At(x + 24, cy - 36, 80, 20);
  out.loop = At(cx - 195, cy - 40, 32, 32);
  out.kml = At(cx - 161, cy - 40, 32, 32);
  out.mapButton = At(cx - 127, cy - 40, 32, 32);
  out.gsrButton = At(cx - 93, cy - 40, 32, 32);
  out.lock = At(cx - 59, cy - 40, 32, 32);
}

}  // namespace

TileArrangement PictureArrangement(int channels, int largeChannel) {
  // Five or more channels are arranged around the car; four with no large channel form a grid; any
  // other case shows one large picture with a column.
  if (channels >= 5) return TileArrangement::kCarAround;
  return channels == 4 && largeChannel == 0 ? TileArrangement::kGrid
                                            : TileArrangement::kLargeWithColumn;
}

std::vector<int> PictureOrder(int channels, int largeChannel) {
  const TileArrangement arrangement = PictureArrangement(channels, largeChannel);
  const bool hasLarge = arrangement != TileArrangement::kGrid;
  // An out-of-range large channel falls back to channel 1; a grid has no large channel.
  const int large =
      hasLarge ? (largeChannel >= 1 && largeChannel <= channels ? largeChannel : 1) : 0;
  std::vector<int> order;
  if (arrangement == TileArrangement::kCarAround) {
    for (int channel = 1; channel <= channels; ++channel) order.push_back(channel);
    // Around the car keeps the channel order but swaps the large channel into the first slot; for
    // example, 5 channels with large 3 give 3,2,1,4,5.
    std::swap(order[0], order[static_cast<std::size_t>(large - 1)]);
    return order;
  }
  // Otherwise the large channel comes first, then the rest in order; for example, 4 channels with
  // large 2 give 2,1,3,4.
  if (large) order.push_back(large);
  for (int channel = 1; channel <= channels; ++channel)
    if (channel != large) order.push_back(channel);
  return order;
}

std::array<LayoutRect, kMaxLayoutChannels> PlacePicturePanels(const LayoutRect& area,
                                                              const MainLayoutInput& in) {
  std::array<LayoutRect, kMaxLayoutChannels> panels{};
  const int channels = std::clamp(in.channels, 1, kMaxLayoutChannels);
  // Large numbers keep the small pictures' sizes from rounding away.
  const TileLayout unit =
      ArrangeTiles(PictureArrangement(channels, in.largeChannel), channels,
                   std::max(in.pictureWidth, 1) * 64, std::max(in.pictureHeight, 1) * 64);
  const TileLayout fitted = FitTiles(unit, area.left, area.top, area.Width(), area.Height());
  const std::vector<int> order = PictureOrder(channels, in.largeChannel);
  for (std::size_t i = 0; i < order.size() && i < fitted.tiles.size(); ++i) {
    const Tile& t = fitted.tiles[i];
    // The i-th tile goes to the channel in the i-th place of the order, so panels are indexed by
    // channel minus one.
    panels[order[i] - 1] = {t.x, t.y, t.x + t.w, t.y + t.h};
  }
  return panels;
}

SplitterShares SanitizeShares(const SplitterShares& stored) {
  // Each stored share that is out of range is replaced by its own default, independently of the
  // others.
  const SplitterShares defaults;
  return {ValidOr(stored.column, defaults.column), ValidOr(stored.map, defaults.map),
          ValidOr(stored.list, defaults.list), ValidOr(stored.chart, defaults.chart)};
}

void FitSplittersToWindow(MainLayoutInput& in) {
  const int room = Room(in);
  // Each picture panel is half of what the column leaves, less the margins.
  int column =
      Within(PixelsOf(in.shares.column, in.cx), kMinColumnWidth, in.cx - 15 - 2 * kMinPictureWidth);
  if (!in.mapShown) column = std::min(column, kListColumnWidth);
  in.columnWidth = column;
  in.mapHeight =
      Within(PixelsOf(in.shares.map, room), kMinMapHeight, room - 5 - kMinFileListHeight);
  // List and chart share what the pictures' minimum leaves.
  const int budget = room - kPictureFrame - kMinPictureHeight;
  in.gsensorHeight =
      Within(PixelsOf(in.shares.chart, room), kMinChartHeight, budget - kMinGroupListHeight);
  const int chart = in.gsensorShown ? in.gsensorHeight : 0;
  const int list = Within(PixelsOf(in.shares.list, room), kMinGroupListHeight, budget - chart);
  // Height the pictures cannot use at their shape goes to the group list instead.
  in.groupListHeight = list + UnusedPictureHeight(in, list);
}

MainLayout ComputeMainLayout(const MainLayoutInput& in) {
  MainLayout out;
  PlaceTitleButtons(in, out);
  const int columnLeft = PlaceRightColumn(in, out);
  PlaceLeftArea(in, columnLeft, out);
  PlaceBottomBar(in, out);
  return out;
}

DragKind HitTestDrag(const MainLayout& layout, int cx, int cy, int x, int y) {
  if (x >= cx - kGripSize && x < cx && y >= cy - kGripSize && y < cy) return DragKind::kGrip;
  if (layout.splitMap.Contains(x, y)) return DragKind::kMapHeight;
  if (layout.splitList.Contains(x, y)) return DragKind::kListHeight;
  if (layout.splitChart.Contains(x, y)) return DragKind::kChartHeight;
  if (layout.splitColumn.Contains(x, y)) return DragKind::kColumnWidth;
  return DragKind::kNone;
}

void ApplySplitterDrag(DragKind kind, int cx, int cy, int x, int y, MainLayoutInput& in) {
  const int room = cy - kBarsHeight;
  switch (kind) {
    case DragKind::kMapHeight:
      // The pixels follow the pointer unclamped; the share stored beside them is clamped to
      // kMinShare..kMaxShare.
      in.mapHeight = y - kTop;
      in.shares.map = ShareOf(in.mapHeight, room);
      break;
    case DragKind::kListHeight:
      in.groupListHeight = cy - y - 74;
      in.shares.list = ShareOf(in.groupListHeight, room);
      break;
    case DragKind::kChartHeight: {
      // The chart's bottom edge stays; its top follows the pointer.
      const int bottom = ComputeMainLayout(in).gsensor.bottom;
      in.gsensorHeight = bottom - y - 3;
      in.shares.chart = ShareOf(in.gsensorHeight, room);
      break;
    }
    case DragKind::kColumnWidth:
      in.columnWidth = cx - x - 10;
      // The column's share is a part of the window width, while the height shares are parts of the
      // room below the bars.
      in.shares.column = ShareOf(in.columnWidth, cx);
      break;
    default: break;
  }
}

LayoutRect FitWindowToScreen(const LayoutRect& window, int screenWidth, int screenHeight) {
  LayoutRect r = window;
  // A top edge off the screen moves the window to y 0 and keeps its height; the left edge is
  // handled the same way with x 0.
  if (r.top < 0 || r.top > screenHeight) {
    r.bottom -= r.top;
    r.top = 0;
  }
  if (r.left < 0 || r.left > screenWidth) {
    r.right -= r.left;
    r.left = 0;
  }
  if (r.Width() < kMinWindowWidth) r.right = r.left + kMinWindowWidth;
  if (r.Height() < kMinWindowHeight) r.bottom += kMinWindowHeight;
  // A window larger than the screen in either direction becomes the whole screen.
  if (r.Width() > screenWidth || r.Height() > screenHeight) r = {0, 0, screenWidth, screenHeight};
  return r;
}
