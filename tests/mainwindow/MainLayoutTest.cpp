/*
 * Tests the pure layout functions of the main window: ComputeMainLayout turns a MainLayoutInput
 * (window size, splitter sizes, visibility, channel count) into rectangles, and HitTestDrag and
 * ApplySplitterDrag map a press to a splitter and write the dragged size back into the input.
 * FitSplittersToWindow derives the splitter sizes from stored shares, so most tests build the
 * input, fit it, then lay it out in that order. Other tests cover fitting the window to the
 * screen, sanitizing stored shares, tiling channel pictures and the title bar's car signals.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "mainwindow/core/MainLayout.h"

namespace {

// Builds an input with explicit size and a 100-pixel chart, leaving the other fields at their
// defaults; it does not call FitSplittersToWindow.
MainLayoutInput Input(int cx, int cy) {
  MainLayoutInput in;
  in.cx = cx;
  in.cy = cy;
  in.gsensorHeight = 100;
  return in;
}

TEST(MainLayout, DefaultColumnAndVideoPanels) {
  // At 1000x700 with the default 240 column, the column runs 755..995 inside a 5-pixel margin, and
  // 5..749 is halved into two 372-wide panels.
  const MainLayout l = ComputeMainLayout(Input(1000, 700));
  EXPECT_EQ(l.fileList.left, 755);
  EXPECT_EQ(l.fileList.right, 995);
  EXPECT_EQ(l.panel1.left, 5);
  EXPECT_EQ(l.panel1.right, 377);
  EXPECT_EQ(l.panel2.left, 377);
  EXPECT_EQ(l.panel2.right, 749);
  EXPECT_EQ(l.panel1.Width(), l.panel2.Width());
  // The content starts at y 48 under the title bar, and the default map is 240 square.
  EXPECT_EQ(l.map, (LayoutRect{755, 48, 995, 288}));
  // The file list starts 5 below the map; 636 is 700 minus the 64-pixel bar at the bottom.
  EXPECT_EQ(l.fileList.top, 293);
  EXPECT_EQ(l.fileList.bottom, 636);
  // Videos end above the slider, the curve and the group list.
  const int vb = 48 + 588 - 120 - 100 - 35;
  // vb works out to 381: the pictures end 22 above it, where the timeline sits, and the 20-pixel
  // slider starts at vb.
  EXPECT_EQ(l.panel1.bottom, vb - 22);
  EXPECT_EQ(l.timeline, (LayoutRect{5, vb - 22, 749, vb}));
  EXPECT_EQ(l.seekSlider, (LayoutRect{5, vb, 749, vb + 20}));
  // The chart is the 100 from Input, 5 below the slider, and the group list fills the rest down to
  // 636.
  EXPECT_EQ(l.gsensor, (LayoutRect{5, vb + 25, 749, vb + 125}));
  EXPECT_EQ(l.groupList.top, vb + 130);
  EXPECT_EQ(l.groupList.bottom, 636);
  // The play button is 48 square, 8 below the content.
  EXPECT_EQ(l.play, (LayoutRect{350, 644, 398, 692}));
  EXPECT_EQ(l.fast.right, 439);
  EXPECT_EQ(l.volume.left, 463);
  EXPECT_EQ(l.close.left, 968);
  EXPECT_EQ(l.sizeSmall.left, 801);
}

TEST(MainLayout, ColumnSplitterDragAndLimits) {
  MainLayoutInput in = Input(1000, 700);
  // A press at x 100 leaves the column 1000 - 100 - 10 = 890 wide, so its left edge lands at 105,
  // 5 right of the pointer.
  ApplySplitterDrag(DragKind::kColumnWidth, 1000, 700, 100, 300, in);
  EXPECT_EQ(in.columnWidth, 890);
  MainLayout l = ComputeMainLayout(in);
  EXPECT_EQ(l.fileList.left, 105);
  EXPECT_EQ(l.fileList.right, 995);
  // Out-of-range widths are clamped only in the result: 5000 gives a 980 column from 15 to 995,
  // and 3 gives the 20-pixel minimum starting at 975.
  in.columnWidth = 5000;
  EXPECT_EQ(ComputeMainLayout(in).fileList.left, 15);
  in.columnWidth = 3;
  EXPECT_EQ(ComputeMainLayout(in).fileList.left, 975);
}

TEST(MainLayout, MapHeightIsClampedButTheStoredValueStays) {
  MainLayoutInput in = Input(1000, 700);
  in.mapHeight = 5;
  // A 5-pixel map shows 20 tall, and 9000 is capped at 573, the 588 content height less 15, while
  // in.mapHeight keeps the stored value.
  EXPECT_EQ(ComputeMainLayout(in).map.Height(), 20);
  EXPECT_EQ(in.mapHeight, 5);
  in.mapHeight = 9000;
  EXPECT_EQ(ComputeMainLayout(in).map.Height(), 588 - 15);
}

TEST(MainLayout, HiddenMapGivesTheFileListTheWholeColumn) {
  MainLayoutInput in = Input(1000, 700);
  in.mapShown = false;
  const MainLayout l = ComputeMainLayout(in);
  EXPECT_EQ(l.fileList, (LayoutRect{755, 48, 995, 636}));
  EXPECT_EQ(l.map.Height(), 0);
  // With no map there is no map splitter, so a press where the map splitter was starts nothing.
  EXPECT_EQ(HitTestDrag(l, 1000, 700, 800, 200), DragKind::kNone);
}

TEST(MainLayout, HiddenCurveLetsTheGroupListStartUnderTheSlider) {
  MainLayoutInput in = Input(1000, 700);
  in.gsensorShown = false;
  const MainLayout l = ComputeMainLayout(in);
  // Without the chart the group list and its splitter move up to 5 below the slider.
  EXPECT_EQ(l.groupList.top, l.seekSlider.bottom + 5);
  EXPECT_EQ(l.splitList.bottom, l.groupList.top);
}

TEST(MainLayout, PressesStartTheRightDrag) {
  const MainLayout l = ComputeMainLayout(Input(1000, 700));
  // The corner press hits the size grip; y 290 is the gap between the map (ending at 288) and the
  // file list (starting at 293); x 752 is the gap between panel2 (ending at 749) and the column.
  EXPECT_EQ(HitTestDrag(l, 1000, 700, 990, 690), DragKind::kGrip);
  EXPECT_EQ(HitTestDrag(l, 1000, 700, 800, 290), DragKind::kMapHeight);
  EXPECT_EQ(HitTestDrag(l, 1000, 700, 752, 300), DragKind::kColumnWidth);
  EXPECT_EQ(HitTestDrag(l, 1000, 700, 300, l.groupList.top - 2), DragKind::kListHeight);
  // y 20 lies in the title bar, above every splitter.
  EXPECT_EQ(HitTestDrag(l, 1000, 700, 300, 20), DragKind::kNone);
  MainLayoutInput in = Input(1000, 700);
  // The map height follows the pointer from the content top: 300 - 48 = 252.
  ApplySplitterDrag(DragKind::kMapHeight, 1000, 700, 0, 300, in);
  EXPECT_EQ(in.mapHeight, 252);
  ApplySplitterDrag(DragKind::kListHeight, 1000, 700, 0, 400, in);
  EXPECT_EQ(in.groupListHeight, 226);
}

TEST(MainLayout, WindowRectangleIsFittedToTheScreen) {
  // A window fully on screen is kept as it is.
  EXPECT_EQ(FitWindowToScreen({100, 100, 1100, 800}, 1920, 1080),
            (LayoutRect{100, 100, 1100, 800}));
  // One off the screen is moved to the origin with its 1000x700 size kept.
  EXPECT_EQ(FitWindowToScreen({-50, 2000, 950, 2700}, 1920, 1080), (LayoutRect{0, 0, 1000, 700}));
  // One smaller than 800x650 is grown to that size from its own corner.
  EXPECT_EQ(FitWindowToScreen({10, 10, 200, 100}, 1920, 1080), (LayoutRect{10, 10, 810, 660}));
  // One wider than the screen is set to the whole screen, height included.
  EXPECT_EQ(FitWindowToScreen({0, 0, 3000, 700}, 1920, 1080), (LayoutRect{0, 0, 1920, 1080}));
}

// --- sizes from the splitter shares -------------------------------------------

MainLayoutInput Window(int cx, int cy, bool map = true, bool chart = true) {
  // Unlike Input, this leaves every splitter size to FitSplittersToWindow, so the sizes come from
  // the default shares and the window.
  MainLayoutInput in;
  in.cx = cx;
  in.cy = cy;
  in.mapShown = map;
  in.gsensorShown = chart;
  FitSplittersToWindow(in);
  return in;
}

// Height a 16:9 picture needs in a panel of the given width.
int PictureNeeds(const LayoutRect& panel) {
  // The picture's edge is counted on both sides: only the inner width sets the 9/16 height.
  return (panel.Width() - 2 * kPictureEdge) * 9 / 16 + 2 * kPictureEdge;
}

bool Overlap(const LayoutRect& a, const LayoutRect& b) {
  // Strict comparisons, so rectangles that only share an edge do not overlap.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST(MainLayoutShares, EveryWindowSizeHasRoomForEverything) {
  for (auto [cx, cy] :
       {std::pair{800, 560}, {1100, 720}, {1600, 1000}, {1920, 1080}, {1920, 700}}) {
    // Bit 0 of shown turns on the map and bit 1 the chart, giving all four combinations for each
    // size, including the short, wide 1920x700.
    for (int shown = 0; shown < 4; ++shown) {
      const bool map = shown & 1, chart = shown & 2;
      const std::string at = std::to_string(cx) + "x" + std::to_string(cy) + " map " +
                             std::to_string(map) + " chart " + std::to_string(chart);
      const MainLayout l = ComputeMainLayout(Window(cx, cy, map, chart));
      std::vector<LayoutRect> parts = {l.fileList, l.panel1,     l.panel2,
                                       l.timeline, l.seekSlider, l.groupList};
      if (map) parts.push_back(l.map);
      if (chart) parts.push_back(l.gsensor);
      for (std::size_t i = 0; i < parts.size(); ++i) {
        const LayoutRect& r = parts[i];
        // 48 and cy - 64 are the title bar and the bottom bar; no part may reach into them.
        EXPECT_TRUE(r.left >= 0 && r.top >= 48 && r.right <= cx && r.bottom <= cy - 64)
            << at << " part " << i;
        EXPECT_TRUE(r.Width() > 0 && r.Height() > 0) << at << " part " << i;
        // Each part is checked against every earlier one, so each pair is checked once.
        for (std::size_t j = 0; j < i; ++j)
          EXPECT_FALSE(Overlap(r, parts[j])) << at << " parts " << j << ", " << i;
      }
      EXPECT_EQ(l.panel1.Width(), l.panel2.Width()) << at;
      EXPECT_EQ(l.panel1.Height(), l.panel2.Height()) << at;
      // No bars above and below the pictures: they get no more height than
      // their width can use.
      EXPECT_LE(l.panel1.Height(), PictureNeeds(l.panel1)) << at;
      EXPECT_GE(l.panel1.Width(), kMinPictureWidth) << at;
      if (map) {
        EXPECT_GE(l.map.Height(), kMinMapHeight) << at;
      }
      // Without the map, the column may shrink to the list's width when that is below the usual
      // minimum.
      EXPECT_GE(l.fileList.Width(),
                map ? kMinColumnWidth : std::min(kMinColumnWidth, kListColumnWidth))
          << at;
      if (chart) {
        EXPECT_GE(l.gsensor.Height(), kMinChartHeight) << at;
      }
      EXPECT_GE(l.groupList.Height(), kMinGroupListHeight) << at;
    }
  }
}

TEST(MainLayoutShares, TheMapAndTheListsGrowWithTheWindow) {
  // The default window keeps the sizes of old.
  MainLayoutInput in = Window(1100, 720);
  // At 1100x720 the shares reproduce the sizes that the first tests use as their defaults.
  EXPECT_EQ(in.columnWidth, 240);
  EXPECT_EQ(in.mapHeight, 240);
  EXPECT_EQ(in.gsensorHeight, 100);
  int lastMap = 0, lastList = 0, lastChart = 0;
  // Each larger window must give the map, the file list and the chart strictly more room than the
  // one before.
  for (auto [cx, cy] : {std::pair{800, 560}, {1100, 720}, {1600, 1000}, {1920, 1080}}) {
    const MainLayout l = ComputeMainLayout(Window(cx, cy));
    const int map = l.map.Width() * l.map.Height();
    EXPECT_GT(map, lastMap) << cx;
    EXPECT_GT(l.fileList.Height() * l.fileList.Width(), lastList) << cx;
    EXPECT_GT(l.gsensor.Height(), lastChart) << cx;
    lastMap = map;
    lastList = l.fileList.Height() * l.fileList.Width();
    lastChart = l.gsensor.Height();
  }
  const MainLayout big = ComputeMainLayout(Window(1600, 1000));
  EXPECT_GE(big.map.Width(), 340);
  EXPECT_GE(big.map.Height(), 340);
}

TEST(MainLayoutShares, HidingTheMapOrTheChartGivesThePicturesRoom) {
  // Pictures short of width: without the map the column narrows to a
  // list's width and the pictures widen (and grow taller with it).
  const MainLayout withMap = ComputeMainLayout(Window(1600, 1000));
  const MainLayout noMap = ComputeMainLayout(Window(1600, 1000, false));
  // Without the map the column narrows to exactly the list's width.
  EXPECT_EQ(noMap.fileList.Width(), kListColumnWidth);
  EXPECT_GT(noMap.panel1.Width(), withMap.panel1.Width());
  EXPECT_GT(noMap.panel1.Height(), withMap.panel1.Height());
  // Pictures short of height: the chart's room goes to them.
  const MainLayout withChart = ComputeMainLayout(Window(1920, 700));
  const MainLayout noChart = ComputeMainLayout(Window(1920, 700, true, false));
  EXPECT_GT(noChart.panel1.Height(), withChart.panel1.Height());
  // Height the pictures cannot use goes to the group list.
  const MainLayout wide = ComputeMainLayout(Window(1920, 1080, true, false));
  // At 1920x1080 without the chart, the pictures get only the height their width needs and the
  // group list runs to the bottom bar.
  EXPECT_EQ(wide.panel1.Height(), PictureNeeds(wide.panel1));
  EXPECT_EQ(wide.groupList.bottom, 1080 - 64);
  // A 4:3 recording is laid out for its own shape.
  MainLayoutInput square = Window(1920, 1080);
  // A 4:3 shape is set, then the shares are fitted again, since the splitter sizes depend on the
  // picture shape.
  square.pictureWidth = 4;
  square.pictureHeight = 3;
  FitSplittersToWindow(square);
  const LayoutRect p = ComputeMainLayout(square).panel1;
  EXPECT_LE(p.Height(), (p.Width() - 4) * 3 / 4 + 4);
  // The 4:3 panel is taller than a 16:9 picture of that width needs and no taller than its own
  // shape needs, with a 4-pixel allowance for the edges.
  EXPECT_GT(p.Height(), PictureNeeds(p));
}

TEST(MainLayoutShares, ADraggedSplitterKeepsItsPlaceAndScalesWithTheWindow) {
  struct Drag {
    DragKind kind;
    int x, y;
  };
  for (const Drag& d :
       {Drag{DragKind::kColumnWidth, 700, 300}, Drag{DragKind::kMapHeight, 900, 320},
        Drag{DragKind::kChartHeight, 200, 300}}) {
    MainLayoutInput in = Window(1100, 480 + 240);
    // A 1:4 shape makes the pictures want more height than any window has, so no height is capped
    // and given to another part.
    in.pictureWidth = 1;  // tall pictures: every height is theirs
    in.pictureHeight = 4;
    FitSplittersToWindow(in);
    ApplySplitterDrag(d.kind, 1100, 720, d.x, d.y, in);
    const MainLayoutInput dragged = in;
    // Refitting right after the drag must leave the dragged sizes as they were, so
    // ApplySplitterDrag has to update in.shares to match.
    FitSplittersToWindow(in);
    const MainLayout l = ComputeMainLayout(in);
    switch (d.kind) {
      // The column edge lands 5 right of the pointer and the chart top 3 below it; the map bottom
      // lands on the pointer.
      case DragKind::kColumnWidth: EXPECT_EQ(l.fileList.left, d.x + 5); break;
      case DragKind::kMapHeight: EXPECT_EQ(l.map.bottom, d.y); break;
      default: EXPECT_EQ(l.gsensor.top, d.y + 3); break;
    }
    EXPECT_EQ(in.columnWidth, dragged.columnWidth);
    EXPECT_EQ(in.mapHeight, dragged.mapHeight);
    EXPECT_EQ(in.gsensorHeight, dragged.gsensorHeight);
    EXPECT_NE(in.shares, SplitterShares{});
    // A window half as large again gives the part half as much again.
    MainLayoutInput larger = in;
    larger.cx = 1650;
    // 112 is the 48 title bar plus the 64 bottom bar, and 608 is what remains of 720, so only the
    // content area is scaled by 1.5, like the width 1650 = 1100 * 1.5.
    larger.cy = 112 + 608 * 3 / 2;
    FitSplittersToWindow(larger);
    EXPECT_NEAR(larger.columnWidth, in.columnWidth * 1.5, 1);
    EXPECT_NEAR(larger.mapHeight, in.mapHeight * 1.5, 1);
    EXPECT_NEAR(larger.gsensorHeight, in.gsensorHeight * 1.5, 1);
  }
  // The chart splitter is the strip between the seek slider and the chart.
  const MainLayout l = ComputeMainLayout(Window(1100, 720));
  EXPECT_EQ(HitTestDrag(l, 1100, 720, 300, l.seekSlider.bottom + 2), DragKind::kChartHeight);
  // Without the chart its splitter rectangle is empty, so it cannot be hit.
  EXPECT_EQ(ComputeMainLayout(Window(1100, 720, true, false)).splitChart, LayoutRect{});
  // Dragged far out, a splitter stops where the others keep their minimum.
  MainLayoutInput in = Window(800, 560);
  // The map is dragged far down and the column far left; after refitting, the file list and the
  // pictures sit at their minimums instead of vanishing.
  ApplySplitterDrag(DragKind::kMapHeight, 800, 560, 700, 5000, in);
  ApplySplitterDrag(DragKind::kColumnWidth, 800, 560, -900, 300, in);
  FitSplittersToWindow(in);
  const MainLayout squeezed = ComputeMainLayout(in);
  EXPECT_EQ(squeezed.fileList.Height(), kMinFileListHeight);
  EXPECT_EQ(squeezed.panel1.Width(), kMinPictureWidth);
}

TEST(MainLayoutShares, StoredValuesOutsideTheirRangeFallBackToDefaults) {
  const SplitterShares d;
  // The second field is the map share and the fourth the chart share, as the last case shows.
  const struct {
    SplitterShares stored, expected;
  } cases[] = {
      {{0, 0, 0, 0}, d},  // missing keys
      {{-5, 99, 9001, 2147483647}, d},
      {{100, 9000, 2500, 1000}, {100, 9000, 2500, 1000}},
      {{3000, 0, 1500, -1}, {3000, d.map, 1500, d.chart}},
  };
  // Each field is checked on its own: an out-of-range value, including zero for a missing key or
  // INT_MAX, falls back to that field's default while in-range fields are kept.
  for (const auto& c : cases) EXPECT_EQ(SanitizeShares(c.stored), c.expected);
}

}  // namespace

namespace {

// Tiles of 1920 x 1080 pictures: the canvas and every place, in order.
TEST(ChannelTiles, GridStripAndColumn) {
  // Each tile is {x, y, width, height} on a canvas holding 1920x1080 pictures.
  const struct {
    TileArrangement arrangement;
    int count;
    TileLayout expected;
  } cases[] = {
      {TileArrangement::kGrid,
       4,
       {3840,
        2160,
        {{0, 0, 1920, 1080},
         {1920, 0, 1920, 1080},
         {0, 1080, 1920, 1080},
         {1920, 1080, 1920, 1080}}}},
      {TileArrangement::kGrid,
       3,
       {3840, 2160, {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}, {0, 1080, 1920, 1080}}}},
      {TileArrangement::kLargeWithStrip,
       3,
       {1920, 1620, {{0, 0, 1920, 1080}, {0, 1080, 960, 540}, {960, 1080, 960, 540}}}},
      {TileArrangement::kLargeWithStrip,
       4,
       {1920,
        1440,
        {{0, 0, 1920, 1080}, {0, 1080, 640, 360}, {640, 1080, 640, 360}, {1280, 1080, 640, 360}}}},
      {TileArrangement::kLargeWithColumn,
       3,
       {2880, 1080, {{0, 0, 1920, 1080}, {1920, 0, 960, 540}, {1920, 540, 960, 540}}}},
      {TileArrangement::kGrid, 0, {}},
  };
  for (const auto& c : cases) {
    // A grid of 3 keeps the 2x2 canvas and leaves the last cell empty; with a strip or a column,
    // the other pictures share the large picture's width or height, for example three at 640x360
    // under it, making the canvas 1080 + 360 = 1440 tall; a count of 0 gives an empty layout.
    const TileLayout t = ArrangeTiles(c.arrangement, c.count, 1920, 1080);
    EXPECT_EQ(t.width, c.expected.width) << c.count;
    EXPECT_EQ(t.height, c.expected.height) << c.count;
    EXPECT_EQ(t.tiles, c.expected.tiles) << c.count;
  }
  // Scaled into a box, centred, the shape kept.
  const TileLayout fitted =
      FitTiles(ArrangeTiles(TileArrangement::kGrid, 4, 160, 90), 10, 20, 800, 900);
  EXPECT_EQ(fitted.width, 800);
  EXPECT_EQ(fitted.height, 450);
  EXPECT_EQ(fitted.tiles[3], (Tile{410, 468, 400, 224}));
}

// Three pictures as one large with two small beside it, four as a grid
// until one is chosen large, five and six around the large one; the panels
// never overlap and stay in the pictures' room.
TEST(MainLayout, ThreeToSixChannelPanels) {
  // Panel widths name the large picture: the widest panel's channel is counted 1-based, and ties
  // with every panel give 0.
  const struct {
    int channels, large;
    int largest;  // the channel with the widest panel, 0 for equal ones
  } cases[] = {{3, 0, 1}, {3, 2, 2}, {4, 0, 0}, {4, 3, 3}, {5, 0, 1}, {6, 0, 1}, {6, 4, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " large " + std::to_string(c.large));
    MainLayoutInput in = Input(1280, 800);
    in.channels = c.channels;
    in.largeChannel = c.large;
    FitSplittersToWindow(in);
    const MainLayout l = ComputeMainLayout(in);
    // The room runs from the left margin to the timeline, below the first panel's top; only the
    // top is checked against 48 instead.
    const LayoutRect room{5, l.panel1.top, l.timeline.right, l.timeline.top};
    int widest = 0, widestChannel = 0, equal = 0;
    for (int k = 0; k < c.channels; ++k) {
      const LayoutRect& p = l.panels[k];
      EXPECT_GT(p.Width(), 100) << k;
      EXPECT_TRUE(p.left >= room.left && p.right <= room.right && p.top >= 48 &&
                  p.bottom <= room.bottom)
          << k;
      for (int j = k + 1; j < c.channels; ++j) {
        const LayoutRect& q = l.panels[j];
        EXPECT_TRUE(p.right <= q.left || q.right <= p.left || p.bottom <= q.top ||
                    q.bottom <= p.top)
            << k << " and " << j << " overlap";
      }
      // equal counts the panels as wide as the widest so far and restarts at 1 when a wider one is
      // found.
      if (p.Width() == widest) ++equal;
      if (p.Width() > widest)
        std::tie(widest, widestChannel, equal) = std::tuple(p.Width(), k + 1, 1);
    }
    EXPECT_EQ(equal == c.channels ? 0 : widestChannel, c.largest);
    // Slots past the channel count must stay empty, up to kMaxLayoutChannels.
    for (int k = c.channels; k < kMaxLayoutChannels; ++k) EXPECT_EQ(l.panels[k].Width(), 0) << k;
  }
}

// A car's six cameras where they look from: the rear below the front, the
// repeaters beside its lower half, the pillars above them; a camera chosen
// large trades places with the front.
TEST(MainLayout, SixCamerasAroundTheFront) {
  MainLayoutInput in = Input(1280, 800);
  in.channels = 6;
  FitSplittersToWindow(in);
  // Panels are indexed by channel: front, rear, left and right repeaters, left and right pillars.
  const auto& p = ComputeMainLayout(in).panels;  // front, rear, repeaters L R, pillars L R
  EXPECT_GE(p[1].top, p[0].bottom);
  EXPECT_TRUE(p[1].left > p[0].left && p[1].right < p[0].right);
  EXPECT_LE(p[2].right, p[0].left);
  EXPECT_GE(p[3].left, p[0].right);
  EXPECT_LE(p[4].bottom, p[2].top);
  EXPECT_LE(p[5].bottom, p[3].top);
  EXPECT_EQ(p[4].left, p[2].left);
  // Choosing channel 3 moves it into the front's first place and the front into slot 3; with no
  // choice (0) the order is unchanged.
  EXPECT_EQ(PictureOrder(6, 3), (std::vector<int>{3, 2, 1, 4, 5, 6}));
  EXPECT_EQ(PictureOrder(5, 0), (std::vector<int>{1, 2, 3, 4, 5}));
}

// The car's signals take the title bar's room after the instruments, up to
// the size buttons, and give way in a narrow window.
TEST(MainLayout, CarSignalsInTheTitleBar) {
  // At 800 wide the signals are hidden (width 0); from 1280 their width stops at 420.
  const struct { int cx, width; } cases[] = {{800, 0}, {1024, 345}, {1280, 420}, {1920, 420}};
  for (const auto& c : cases) {
    MainLayoutInput in = Input(c.cx, 720);
    FitSplittersToWindow(in);
    const MainLayout l = ComputeMainLayout(in);
    EXPECT_EQ(l.carSignals.Width(), c.width) << c.cx;
    EXPECT_TRUE(c.width == 0 || l.carSignals.right < l.sizeSmall.left) << c.cx;
  }
}

}  // namespace
