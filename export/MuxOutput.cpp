/*
 * Writes an MP4 through FFmpeg into a temporary file held by ReplacingFile. Create allocates the
 * muxer, AddStream adds up to eight streams, and Begin opens the file and writes the header. Write
 * rescales and sends packets, and Finish writes the trailer and closes the file. Commit renames
 * the file onto the target only after Finish succeeded. `m_lastDts` keeps each stream's decoding
 * timestamps strictly increasing. The destructor calls Discard, which frees the context and hands
 * the temporary file to `m_file.Discard`.
 */
#include "export/MuxOutput.h"

#include "app/StringIds.h"
#include "export/ClipExport.h"

extern "C" {
#include <libavutil/mathematics.h>
}

MuxOutput::~MuxOutput() { Discard(); }

bool MuxOutput::Create(const std::string& target, ExportMessage& error) {
  m_target = target;
  if (!m_file.Open(target)) {
    error = {kStrExportCannotWrite, {target}};
    return false;
  }
  const int r =
      avformat_alloc_output_context2(&m_context, nullptr, "mp4", m_file.TempPath().c_str());
  if (r < 0 || !m_context) {
    error = {kStrExportCannotWrite, {target + ": " + AvErrorText(r)}};
    return false;
  }
  return true;
}

AVStream* MuxOutput::AddStream(const AVCodecParameters* codec, AVRational timeBase) {
  // The cap of eight matches `m_lastDts`, which Write indexes by stream number.
  if (m_context->nb_streams >= 8) return nullptr;
  AVStream* s = avformat_new_stream(m_context, nullptr);
  if (!s) return nullptr;
  if (avcodec_parameters_copy(s->codecpar, codec) < 0) return nullptr;
  // The MP4 muxer chooses the tag, but would mark H.265 `hev1`, which many
  // players refuse; `hvc1` (parameter sets in the sample description) is
  // what cameras write and what plays everywhere.
  s->codecpar->codec_tag = codec->codec_id == AV_CODEC_ID_HEVC ? MKTAG('h', 'v', 'c', '1') : 0;
  s->time_base = timeBase;
  return s;
}

bool MuxOutput::Begin(ExportMessage& error) {
  int r = avio_open(&m_context->pb, m_file.TempPath().c_str(), AVIO_FLAG_WRITE);
  if (r < 0) {
    error = {kStrExportCannotWrite, {m_target + ": " + AvErrorText(r)}};
    return false;
  }
  AVDictionary* options = nullptr;
  // `+faststart` makes FFmpeg move the index to the front of the file when the trailer is written,
  // so playback can start before the whole file is read.
  av_dict_set(&options, "movflags", "+faststart", 0);
  r = avformat_write_header(m_context, &options);
  av_dict_free(&options);
  if (r < 0) {
    error = {kStrExportCannotWrite, {m_target + ": " + AvErrorText(r)}};
    return false;
  }
  return true;
}

bool MuxOutput::Write(AVPacket* packet, int stream, ExportMessage& error) {
  AVStream* s = m_context->streams[stream];
  const AVRational us = kMicroseconds;
  packet->stream_index = stream;
  if (packet->pts != AV_NOPTS_VALUE) packet->pts = av_rescale_q(packet->pts, us, s->time_base);
  if (packet->dts != AV_NOPTS_VALUE) packet->dts = av_rescale_q(packet->dts, us, s->time_base);
  // Duration has no unset value to guard, so it is always rescaled.
  packet->duration = av_rescale_q(packet->duration, us, s->time_base);
  std::int64_t& last = m_lastDts[stream];
  if (packet->dts != AV_NOPTS_VALUE) {
    // INT64_MIN marks a stream with no packet yet. If the last dts was 1000 and two packets both
    // rescale to 1000, the second gets 1001. Its pts is then raised to 1001 if it was lower, since
    // pts may not precede dts.
    if (last != INT64_MIN && packet->dts <= last) packet->dts = last + 1;
    if (packet->pts != AV_NOPTS_VALUE && packet->pts < packet->dts) packet->pts = packet->dts;
    last = packet->dts;
  }
  const int r = av_interleaved_write_frame(m_context, packet);
  // A write can succeed while the buffered I/O has already recorded an error, such as a full disk,
  // so both are checked.
  if (r < 0 || (m_context->pb && m_context->pb->error < 0)) {
    const int code = r < 0 ? r : m_context->pb->error;
    error = {kStrExportCannotWrite, {m_target + ": " + AvErrorText(code)}};
    return false;
  }
  return true;
}

bool MuxOutput::Finish(ExportMessage& error) {
  int r = av_write_trailer(m_context);
  // The first error wins: a trailer error, then a recorded I/O error, then the close error.
  if (r >= 0 && m_context->pb->error < 0) r = m_context->pb->error;
  const int closed = avio_closep(&m_context->pb);
  if (r >= 0) r = closed;
  if (r < 0) {
    error = {kStrExportCannotWrite, {m_target + ": " + AvErrorText(r)}};
    return false;
  }
  // Commit checks this flag, so a file whose trailer failed is never renamed onto the target.
  m_finished = true;
  return true;
}

bool MuxOutput::Commit(ExportMessage& error) {
  if (!m_finished || !m_file.Commit()) {
    error = {kStrExportCannotWrite, {m_target}};
    return false;
  }
  return true;
}

void MuxOutput::Discard() {
  if (m_context) {
    if (m_context->pb) avio_closep(&m_context->pb);
    // Nulling the context lets the destructor's later Discard skip the free.
    avformat_free_context(m_context);
    m_context = nullptr;
  }
  m_file.Discard();
}
