/*
 * Turns FFmpeg error codes into text and implements MediaInput's open, seek and timestamp
 * conversion. Open must succeed before SeekTo or OffsetUs is called, because both read the format
 * context and the video index it sets. originUs, the file's start time, is added when seeking and
 * subtracted when converting, so every offset counts from the recording's first timestamp.
 */
#include "export/AvHandles.h"

#include "app/StringIds.h"
#include "export/ClipExport.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

bool MediaInput::Open(const std::string& path, ExportMessage& error, bool generatePts) {
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) {
    error = {kStrExportCannotRead, {path + ": " + AvErrorText(AVERROR(ENOMEM))}};
    return false;
  }
  if (generatePts) raw->flags |= AVFMT_FLAG_GENPTS;
  int r = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  if (r < 0) {
    error = {kStrExportCannotRead, {path + ": " + AvErrorText(r)}};
    return false;
  }
  // The context is owned only after a successful open, because avformat_open_input frees it itself
  // on failure; after this point, every failure return leaves it to be closed with the input.
  format.reset(raw);
  r = avformat_find_stream_info(raw, nullptr);
  if (r < 0) {
    error = {kStrExportCannotRead, {path + ": " + AvErrorText(r)}};
    return false;
  }
  video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  audio = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (video < 0) {
    error = {kStrExportCannotRead, {path}};
    return false;
  }
  // av_find_best_stream answers a negative error code when there is no audio; it is stored as -1,
  // the field's value for none.
  if (audio < 0) audio = -1;
  if (raw->start_time != AV_NOPTS_VALUE) originUs = raw->start_time;
  return true;
}

bool MediaInput::SeekTo(std::int64_t ms) {
  if (ms <= 0) return true;  // a freshly opened input is at its start
  // Example: with ms 2000 and originUs 500000, 2,500,000 µs in a 1/90000 time base gives ts
  // 225000; the backward flag lands on the key frame at or before it.
  const std::int64_t ts =
      av_rescale_q(ms * 1000 + originUs, kMicroseconds, VideoStream()->time_base);
  return av_seek_frame(format.get(), video, ts, AVSEEK_FLAG_BACKWARD) >= 0;
}

std::int64_t MediaInput::OffsetUs(std::int64_t ts, int index) const {
  return av_rescale_q(ts, format->streams[index]->time_base, kMicroseconds) - originUs;
}
