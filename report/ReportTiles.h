#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <functional>
#include <optional>
#include <string>

#include "telemetry/Track.h"

// Map tiles under the report's route: standard XYZ tiles (Web Mercator,
// 256 px square) from a URL template with {z}, {x} and {y}, over http(s)://
// or file://. The figure is drawn at the highest zoom at which the route
// with a margin fits; the route and the mark are drawn over the tiles with
// the same projection, so they line up. Every tile must arrive within the
// deadline, else there is no tiled figure and the caller draws the plain one.

// OpenStreetMap's standard tiles: the source when nothing else is set.
inline constexpr const char* kDefaultTileUrl = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";

class ReportTiles {
 public:
  static constexpr int kTileSize = 256;
  static constexpr int kMaxZoom = 18;
  static constexpr int kMaxTiles = 40;
  static constexpr int kDeadlineMs = 8000;

  // The source a setting names: the default when empty, none for "none".
  static std::string UrlOfSetting(const std::string& setting);

  // Web Mercator: the position in pixels of the whole world at `zoom`
  // (256 << zoom pixels across), and the tile holding it.
  static QPointF WorldPixel(const GeoPosition& g, int zoom);
  static QPoint TileOf(const GeoPosition& g, int zoom);
  // The highest zoom at which the route's bounding box, with a tenth of
  // the figure as margin on every side, fits a figure of `size`; -1 for
  // a route without positions.
  static int FitZoom(const RouteRuns& route, QSize size);

  explicit ReportTiles(std::string urlTemplate) : m_url(std::move(urlTemplate)) {}

  // The host the tiles come from ("tile.openstreetmap.org"; empty for
  // file://), and whether it is OpenStreetMap's, whose attribution is due.
  std::string Host() const;
  bool FromOpenStreetMap() const;

  // The route over its tiles with the mark; a null image when a tile is
  // missing or unreadable, the deadline passes or `cancelled` says so.
  // Fetches on the calling thread, which needs an event dispatcher.
  QImage Draw(const RouteRuns& route, const std::optional<GeoPosition>& mark, QSize size,
              const std::function<bool()>& cancelled) const;

 private:
  std::string TileUrl(int zoom, int x, int y) const;

  std::string m_url;
};
