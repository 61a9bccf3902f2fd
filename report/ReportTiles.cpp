/*
 * Draws the report's route over web map tiles. ReportTiles holds a tile URL template, and Draw
 * picks the highest zoom at which the route's box fits in 80% of the figure and centres that box.
 * It then lists the tiles covering the figure, fetches them all on this thread with a deadline and
 * a cancel poll, and pastes each at its world-pixel place. The route and mark are painted with the
 * same projection; a failed, undecodable or excess tile gives a null image rather than a partial
 * map.
 */
#include "report/ReportTiles.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "painter/RouteInset.h"
#include "platform/Version.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Web Mercator stops short of the poles.
constexpr double kMaxLatitude = 85.0511287798;
// The margin around the route: a tenth of the figure on every side.
constexpr double kFill = 0.8;

// Replaces every occurrence, so a template using {x} twice gets both.
void Replace(std::string& s, const std::string& what, int value) {
  for (std::size_t at; (at = s.find(what)) != std::string::npos;)
    s.replace(at, what.size(), std::to_string(value));
}

// Fetches every URL on this thread; the images in order, or none when one
// is missing or unreadable, the deadline passes or `cancelled` says so.
std::vector<QImage> FetchAll(const std::vector<QUrl>& urls,
                             const std::function<bool()>& cancelled) {
  // All requests start at once; each finished reply lowers pending, and the first error quits the
  // loop without waiting for the rest.
  std::size_t pending = urls.size();
  bool failed = false;
  QNetworkAccessManager manager;
  QEventLoop loop;
  std::vector<QNetworkReply*> replies;
  // The tile server's usage policy asks for a User-Agent naming the program.
  const QByteArray agent = QByteArray(vantrel::kProductName) + "/" + vantrel::kProductVersion;
  for (const QUrl& url : urls) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, agent);
    QNetworkReply* reply = manager.get(request);
    replies.push_back(reply);
    QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
      failed = failed || reply->error() != QNetworkReply::NoError;
      if (--pending == 0 || failed) loop.quit();
    });
  }
  QTimer deadline, poll;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (cancelled && cancelled()) loop.quit();
  });
  deadline.start(ReportTiles::kDeadlineMs);
  poll.start(100);
  // With no URLs pending is 0, the loop is skipped and the result is empty.
  if (pending > 0 && !failed) loop.exec();
  std::vector<QImage> images;
  for (QNetworkReply* reply : replies) {
    // Disconnecting first keeps the finished signal that abort emits from running the handler and
    // changing pending or failed after the loop.
    QObject::disconnect(reply, nullptr, &loop, nullptr);
    if (!reply->isFinished()) reply->abort();
    if (failed || pending > 0) continue;
    images.push_back(QImage::fromData(reply->readAll()));
    // One reply whose bytes are not an image spoils the whole set.
    if (images.back().isNull()) return {};
  }
  return images;
}

// The route's bounding box in world pixels at `zoom`; empty (low > high)
// for a route without positions.
void WorldBounds(const RouteRuns& route, int zoom, QPointF& low, QPointF& high) {
  // Starting at +∞ and −∞ leaves low above high when there are no positions, which FitZoom tests
  // for.
  const double inf = std::numeric_limits<double>::infinity();
  low = {inf, inf};
  high = {-inf, -inf};
  for (const auto& run : route.runs) {
    for (const GeoPosition& g : run) {
      const QPointF at = ReportTiles::WorldPixel(g, zoom);
      low = {std::min(low.x(), at.x()), std::min(low.y(), at.y())};
      high = {std::max(high.x(), at.x()), std::max(high.y(), at.y())};
    }
  }
}

}  // namespace

std::string ReportTiles::UrlOfSetting(const std::string& setting) {
  // An empty setting means the default template, "none" means no tiles, and anything else is the
  // template itself.
  if (setting.empty()) return kDefaultTileUrl;
  return setting == "none" ? std::string() : setting;
}

QPointF ReportTiles::WorldPixel(const GeoPosition& g, int zoom) {
  const double world = std::ldexp(kTileSize, zoom);
  const double lat = std::clamp(g.latitude, -kMaxLatitude, kMaxLatitude) * kPi / 180;
  // Web Mercator: longitude 0, latitude 0 lands at the world's centre (world/2, world/2); the
  // clamp keeps tan and log finite near the poles.
  const double y = (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / kPi) / 2;
  return {(g.longitude + 180) / 360 * world, y * world};
}

QPoint ReportTiles::TileOf(const GeoPosition& g, int zoom) {
  const QPointF at = WorldPixel(g, zoom);
  const int last = (1 << zoom) - 1;
  return {std::clamp(static_cast<int>(std::floor(at.x() / kTileSize)), 0, last),
          std::clamp(static_cast<int>(std::floor(at.y() / kTileSize)), 0, last)};
}

int ReportTiles::FitZoom(const RouteRuns& route, QSize size) {
  QPointF low, high;
  WorldBounds(route, 0, low, high);
  if (!(low.x() <= high.x()) || size.isEmpty()) return -1;
  // The zoom-0 box is scaled by 2^zoom: a route 0.01 world pixels wide in a 500-wide figure fits
  // while 0.01 × 2^zoom ≤ 400, so up to zoom 15 if kMaxZoom allows.
  for (int zoom = kMaxZoom; zoom > 0; --zoom) {
    const double scale = std::ldexp(1, zoom);
    if ((high.x() - low.x()) * scale <= size.width() * kFill &&
        (high.y() - low.y()) * scale <= size.height() * kFill)
      return zoom;
  }
  // Zoom 0 is returned without checking the fit.
  return 0;
}

std::string ReportTiles::Host() const {
  const QUrl url(QString::fromStdString(m_url));
  // A URL without a host, such as a file one, is named by its scheme.
  return url.host().isEmpty() ? url.scheme().toStdString() + "://" : url.host().toStdString();
}

bool ReportTiles::FromOpenStreetMap() const {
  const std::string host = Host();
  const std::string osm = "openstreetmap.org";
  // Matches the host or any subdomain: tile.openstreetmap.org passes, notopenstreetmap.org does
  // not.
  return host == osm || (host.size() > osm.size() && host.ends_with("." + osm));
}

std::string ReportTiles::TileUrl(int zoom, int x, int y) const {
  std::string url = m_url;
  Replace(url, "{z}", zoom);
  Replace(url, "{x}", x);
  Replace(url, "{y}", y);
  return url;
}

QImage ReportTiles::Draw(const RouteRuns& route, const std::optional<GeoPosition>& mark, QSize size,
                         const std::function<bool()>& cancelled) const {
  const int zoom = FitZoom(route, size);
  if (zoom < 0 || m_url.empty()) return {};
  // The figure's top left corner in world pixels: the route's box centred.
  QPointF low, high;
  WorldBounds(route, zoom, low, high);
  const QPointF origin = (low + high) / 2 - QPointF(size.width(), size.height()) / 2;
  const int count = 1 << zoom;
  const auto first = [](double v) { return static_cast<int>(std::floor(v / kTileSize)); };
  std::vector<QPoint> tiles;  // x before wrapping: where the tile lies in the figure
  std::vector<QUrl> urls;
  // Rows are clipped to 0..count−1, columns are not: a figure across the antimeridian keeps each
  // tile's place in the figure while its URL wraps, so with count 4, x = −1 fetches tile 3.
  for (int y = std::max(0, first(origin.y()));
       y <= std::min(count - 1, first(origin.y() + size.height() - 1)); ++y) {
    for (int x = first(origin.x()); x <= first(origin.x() + size.width() - 1); ++x) {
      tiles.emplace_back(x, y);
      urls.push_back(QUrl(QString::fromStdString(TileUrl(zoom, (x % count + count) % count, y))));
    }
  }
  // No tiles, or more than kMaxTiles, give no figure rather than a long fetch.
  if (tiles.empty() || static_cast<int>(tiles.size()) > kMaxTiles) return {};
  const std::vector<QImage> images = FetchAll(urls, cancelled);
  if (images.size() != tiles.size()) return {};

  QImage figure(size, QImage::Format_RGB32);
  // The fill shows where there is no tile, above or below the clipped rows.
  figure.fill(QColor(236, 234, 226));
  QPainter painter(&figure);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const QRectF at(QPointF(tiles[i] * kTileSize) - origin, QSizeF(kTileSize, kTileSize));
    painter.drawImage(at, images[i]);
  }
  const QRectF box(QPointF(0, 0), size);
  // The route and mark use the tiles' zoom and origin, so they line up with the map.
  const auto project = [&](const GeoPosition& g) { return WorldPixel(g, zoom) - origin; };
  PaintRouteLine(painter, box, route, project);
  if (mark) PaintMarkAt(painter, box, project(*mark));
  return figure;
}
