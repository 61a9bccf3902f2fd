/*
 * Compares pictures by reducing them to a small, smoothed RGB32 form and averaging the absolute
 * difference per colour channel. BestMatch uses those differences to choose a candidate, breaking
 * near ties by closeness to a preferred index. Callers pass forms already made by MatchForm, since
 * forms of differing sizes get the maximal difference.
 */
#include "player/PictureMatch.h"

#include <cstdlib>
#include <limits>

namespace {

// Differences below this are a picture and itself through two decoders.
constexpr double kAlike = 0.5;

}  // namespace

QImage MatchForm(const QImage& picture) {
  if (picture.isNull()) return picture;
  return picture.scaled(kMatchWidth, kMatchHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_RGB32);
}

double PictureDifference(const QImage& a, const QImage& b) {
  if (a.isNull() || b.isNull() || a.size() != b.size()) return std::numeric_limits<double>::max();
  long long sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      sum += std::abs(qRed(p[x]) - qRed(q[x])) + std::abs(qGreen(p[x]) - qGreen(q[x])) +
             std::abs(qBlue(p[x]) - qBlue(q[x]));
  }
  // For example, one channel off by 30 in a single pixel of 64x36 gives 30 / (3 * 2304), about
  // 0.0043.
  return static_cast<double>(sum) / (3.0 * a.width() * a.height());
}

std::size_t BestMatch(const std::vector<QImage>& candidates, const QImage& wanted,
                      std::size_t preferred) {
  std::vector<double> differences;
  double least = std::numeric_limits<double>::max();
  for (const QImage& c : candidates) {
    differences.push_back(PictureDifference(c, wanted));
    least = std::min(least, differences.back());
  }
  std::size_t best = preferred;
  std::size_t bestDistance = std::numeric_limits<std::size_t>::max();
  for (std::size_t i = 0; i < differences.size(); ++i) {
    // Candidates within kAlike of the least difference count as tied; an empty list returns
    // `preferred` unchanged.
    if (differences[i] > least + kAlike) continue;
    const std::size_t distance = i > preferred ? i - preferred : preferred - i;
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}
