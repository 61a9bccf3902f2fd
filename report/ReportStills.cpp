/*
 * Takes still pictures for the report straight from the video files with FFmpeg. GrabStills works
 * out from the source's drives which recording covers each wanted second and whether any recording
 * in the span has a rear file. DecodePictureAt then reads frames up to the wanted offset, and
 * ToImage scales the chosen frame to RGB for Qt.
 */
#include "report/ReportStills.h"

#include "export/FrameReader.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

QImage ToImage(const AVFrame* frame, int maxWidth) {
  // Scales down to maxWidth keeping the aspect ratio: 1920×1080 at 640 becomes 640×360; narrower
  // frames keep their size.
  if (frame->width <= 0 || frame->height <= 0) return {};
  int width = frame->width, height = frame->height;
  if (width > maxWidth) {
    height = std::max(1, height * maxWidth / width);
    width = maxWidth;
  }
  SwsContext* scaler =
      sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                     height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!scaler) return {};
  QImage image(width, height, QImage::Format_RGB888);
  // swscale writes straight into the QImage's pixels, using its bytes per line as the stride so
  // any row padding is respected.
  std::uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
  const int rows =
      sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
  sws_freeContext(scaler);
  return rows > 0 ? image : QImage();
}

// The recording of the drive (front or rear camera) that holds `ms`.
const ExportRecording* RecordingAt(const ReportSource& source, std::int64_t ms) {
  for (const auto& drive : source.drives) {
    for (const ExportRecording& r : drive) {
      const std::int64_t start = r.frontFacts.startTime * 1000;
      // Each recording covers [start, start + duration) by its front facts; the first match in
      // drive order wins.
      if (ms >= start && ms < start + r.frontFacts.durationMs) return &r;
    }
  }
  return nullptr;
}

bool SpanHasRear(const ReportSource& source) {
  for (const auto& drive : source.drives) {
    for (const ExportRecording& r : drive) {
      const std::int64_t start = r.frontFacts.startTime * 1000;
      const bool inSpan = start < source.toMs && start + r.frontFacts.durationMs > source.fromMs;
      if (inSpan && !r.rearPath.empty()) return true;
    }
  }
  return false;
}

}  // namespace

QImage DecodePictureAt(const std::string& path, std::int64_t offsetMs, int maxWidth) {
  FrameReader reader;
  ExportMessage error;
  if (!reader.Open(path, offsetMs, error)) return {};
  AvFramePtr frame = MakeFrame(), shown = MakeFrame();
  bool haveShown = false;
  std::int64_t offsetUs = 0;
  while (reader.Next(frame.get(), offsetUs)) {
    // Keeps the last frame at or before the target: for a target of 1500 ms, frames at 1467 and
    // 1533 ms stop on 1533 and keep 1467. The first frame read is kept even when it lies after the
    // target.
    if (haveShown && offsetUs > offsetMs * 1000) break;
    av_frame_unref(shown.get());
    av_frame_move_ref(shown.get(), frame.get());
    haveShown = true;
    if (offsetUs == offsetMs * 1000) break;
  }
  return haveShown ? ToImage(shown.get(), maxWidth) : QImage();
}

std::vector<ReportStill> GrabStills(const ReportSource& source,
                                    const std::function<bool()>& cancelled) {
  std::vector<ReportStill> stills;
  const bool rear = SpanHasRear(source);
  for (int camera = 0; camera < (rear ? 2 : 1); ++camera) {
    for (int seconds : {-2, 0, 2}) {
      if (cancelled && cancelled()) return stills;
      ReportStill still;
      still.rear = camera == 1;
      still.secondsFromMoment = seconds;
      still.clockMs = source.momentMs + seconds * 1000;
      if (const ExportRecording* r = RecordingAt(source, still.clockMs)) {
        // A rear-only minute lists its recording as the front's.
        const std::string& path = still.rear ? r->rearPath : r->frontPath;
        still.recording = path;
        // The offset is measured from the rear file's own start when it has one; a moment 30 s
        // after the start gives offsets of 28000, 30000 and 32000 ms for the three stills.
        const CalendarTime start =
            still.rear && r->rearFacts.startTime ? r->rearFacts.startTime : r->frontFacts.startTime;
        if (!path.empty()) still.image = DecodePictureAt(path, still.clockMs - start * 1000);
      }
      stills.push_back(std::move(still));
    }
  }
  return stills;
}
