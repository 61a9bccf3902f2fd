/*
 * Decodes single pictures from a recording file through FrameReader and turns them into RGB32
 * images in their on-screen shape, and reads the video stream's frame interval. FramePicture
 * decodes forward from where the reader opens and keeps the last frame not past the target.
 * KeyFramePicture takes only the first frame the reader gives. ToImage does its scaling with
 * swscale, and DisplaySize sets the target size from the pixel aspect ratio.
 */
#include "player/FramePicture.h"

#include <algorithm>
#include <utility>

extern "C" {
#include <libswscale/swscale.h>
}

#include "export/ClipExport.h"
#include "export/FrameReader.h"

namespace {

// The frame's size on screen: a pixel wider than high widens the picture,
// one higher than wide makes it taller, as the player's stills do.
QSize DisplaySize(const AVFrame& frame) {
  const AVRational sar = frame.sample_aspect_ratio;
  // A missing, invalid or one-to-one ratio counts as square pixels.
  if (sar.num <= 0 || sar.den <= 0 || sar.num == sar.den) return {frame.width, frame.height};
  // For example, 720x576 at 16:11 gives 1047x576; the 64-bit product keeps width times numerator
  // from overflowing int.
  if (sar.num > sar.den) return {int(std::int64_t(frame.width) * sar.num / sar.den), frame.height};
  return {frame.width, int(std::int64_t(frame.height) * sar.den / sar.num)};
}

QImage ToImage(const AVFrame& frame) {
  const QSize size = DisplaySize(frame);
  if (size.isEmpty()) return QImage();
  SwsContext* scaler =
      sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format), size.width(),
                     size.height(), AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!scaler) return QImage();
  // AV_PIX_FMT_RGB32 is 0xAARRGGBB in the machine's byte order, as is
  // QImage's RGB32.
  QImage image(size, QImage::Format_RGB32);
  std::uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
  int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
  const int rows = sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
  sws_freeContext(scaler);
  return rows > 0 ? image : QImage();
}

}  // namespace

QImage FramePicture(const std::string& utf8Path, std::int64_t ms) {
  FrameReader reader;
  ExportMessage error;
  if (!reader.Open(utf8Path, ms, error)) return QImage();
  const std::int64_t targetUs = std::max<std::int64_t>(ms, 0) * 1000;
  AvFramePtr shown = MakeFrame();
  AvFramePtr next = MakeFrame();
  bool have = false;
  std::int64_t offsetUs = 0;
  while (reader.Next(next.get(), offsetUs)) {
    // Stops before a frame past the target replaces the kept one, so a frame after the target is
    // kept only when it is the first decoded.
    if (have && offsetUs > targetUs) break;
    // The swap keeps the candidate in `shown` and reuses the old buffer, once unreferenced, for
    // the next decode.
    std::swap(shown, next);
    av_frame_unref(next.get());
    have = true;
    if (offsetUs >= targetUs) break;
  }
  return have ? ToImage(*shown) : QImage();
}

std::int64_t FrameIntervalUs(const std::string& utf8Path) {
  MediaInput input;
  ExportMessage error;
  if (!input.Open(utf8Path, error)) return 0;
  const AVStream* video = input.VideoStream();
  AVRational rate = video->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = video->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) return 0;
  // For example, 30000/1001 gives 1,000,000 * 1001 / 30000, rounded to 33,367 microseconds.
  return av_rescale(1'000'000, rate.den, rate.num);
}

QImage KeyFramePicture(const std::string& utf8Path, std::int64_t ms, int width,
                       std::int64_t& keyMs) {
  FrameReader reader;
  ExportMessage error;
  if (!reader.Open(utf8Path, ms, error)) return QImage();
  AvFramePtr frame = MakeFrame();
  std::int64_t offsetUs = 0;
  if (!reader.Next(frame.get(), offsetUs)) return QImage();
  keyMs = offsetUs / 1000;
  const QImage picture = ToImage(*frame);
  return picture.isNull() ? picture : picture.scaledToWidth(width, Qt::SmoothTransformation);
}
