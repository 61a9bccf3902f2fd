/*
 * Decodes one recording's video from a seek point and hands out each picture with its offset,
 * while passing audio packets to `onAudio`. RearPictures builds on it to pick the picture due at a
 * given time. Next takes frames from the decoder and calls Feed whenever the decoder needs input.
 * Feed calls Begin on the first video packet to choose how timestamps are derived. When reading
 * ends, Feed flushes the decoder and sets `m_draining`, after which Next only empties what the
 * decoder still holds.
 */
#include "export/FrameReader.h"

#include "app/StringIds.h"
#include "export/ClipExport.h"

bool FrameReader::Open(const std::string& path, std::int64_t fromMs, ExportMessage& error) {
  if (!m_input.Open(path, error, /*generatePts=*/false)) return false;
  const AVCodecParameters* par = m_input.VideoStream()->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  m_decoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
  // A missing decoder leaves `m_decoder` null, so both failures give the same cannot-read message.
  if (!m_decoder || avcodec_parameters_to_context(m_decoder.get(), par) < 0) {
    error = {kStrExportCannotRead, {path}};
    return false;
  }
  m_decoder->thread_count = 0;  // as many as the machine has, as the ffmpeg command does
  m_decoder->pkt_timebase = m_input.VideoStream()->time_base;
  if (avcodec_open2(m_decoder.get(), codec, nullptr) < 0) {
    error = {kStrExportCannotRead, {path}};
    return false;
  }
  // Resetting `m_started` makes Begin run again on the first video packet read after the seek.
  m_input.SeekTo(fromMs);
  m_started = m_numbered = false;
  m_shown = 0;
  return true;
}

void FrameReader::Begin(const AVPacket& first) {
  m_started = true;
  const AVStream* stream = m_input.VideoStream();
  const AVRational rate = stream->avg_frame_rate;
  // Falls back to one frame at the average rate in stream ticks: 30 fps in a 1/90000 time base
  // gives 3000 ticks.
  m_frameTicks = first.duration;
  if (m_frameTicks <= 0 && rate.num > 0 && rate.den > 0)
    m_frameTicks = av_rescale_q(1, av_inv_q(rate), stream->time_base);
  // Numbering is used only when packets carry a decoding time but no presentation time, and a
  // frame length is known.
  m_numbered = first.pts == AV_NOPTS_VALUE && first.dts != AV_NOPTS_VALUE && m_frameTicks > 0;
  m_firstTicks = first.dts;
}

// Reads packets until one video packet went to the decoder (or the end).
bool FrameReader::Feed() {
  while (true) {
    const int r = av_read_frame(m_input.format.get(), m_packet.get());
    if (r < 0) {
      // A null packet flushes the decoder so it releases the pictures it holds; `m_draining` stops
      // Next from feeding more.
      avcodec_send_packet(m_decoder.get(), nullptr);
      m_draining = true;
      return false;
    }
    const int stream = m_packet->stream_index;
    // A false return from `onAudio` ends the reading through `m_stopped`; otherwise the audio
    // packet falls through and is unreferenced like any other non-video packet.
    if (stream == m_input.audio && onAudio && !onAudio(m_packet.get())) {
      av_packet_unref(m_packet.get());
      m_stopped = true;
      return false;
    }
    if (stream != m_input.video) {
      av_packet_unref(m_packet.get());
      continue;
    }
    if (!m_started) Begin(*m_packet);
    const int sent = avcodec_send_packet(m_decoder.get(), m_packet.get());
    av_packet_unref(m_packet.get());
    // Feed still returns true on a refused packet, so Next goes on receiving.
    if (sent < 0 && sent != AVERROR(EAGAIN)) ++m_skipped;
    return true;
  }
}

bool FrameReader::Next(AVFrame* frame, std::int64_t& offsetUs) {
  while (!m_stopped) {
    const int r = avcodec_receive_frame(m_decoder.get(), frame);
    if (r == 0) {
      std::int64_t ts = frame->best_effort_timestamp;
      if (ts == AV_NOPTS_VALUE) ts = frame->pts;
      // The k-th picture gets first + k × frame: with a first dts of 0 and 3000-tick frames, the
      // third picture (k = 2) shows at 6000.
      if (m_numbered) ts = m_firstTicks + m_frameTicks * m_shown++;
      if (ts == AV_NOPTS_VALUE) {
        ++m_skipped;
        av_frame_unref(frame);
        continue;
      }
      offsetUs = m_input.OffsetUs(ts, m_input.video);
      return true;
    }
    if (r == AVERROR_EOF) return false;
    if (r != AVERROR(EAGAIN)) {
      ++m_skipped;
      if (m_draining) return false;
    }
    if (m_draining) return false;
    // Feed returning false without draining means `onAudio` stopped the reading; after the end of
    // input, the loop keeps receiving flushed pictures instead.
    if (!Feed() && !m_draining) return false;
  }
  return false;
}

bool RearPictures::Open(const std::string& path, std::int64_t fromMs, ExportMessage& error) {
  return m_reader.Open(path, fromMs, error);
}

// With pictures at 0, 33333 and 66666 µs, At(50000) returns the 33333 one and keeps 66666 as
// look-ahead; once the reader ends, the last current picture keeps being returned.
const AVFrame* RearPictures::At(std::int64_t offsetUs) {
  while (!m_ended) {
    if (!m_haveNext) {
      av_frame_unref(m_next.get());
      m_haveNext = m_reader.Next(m_next.get(), m_nextUs);
      if (!m_haveNext) {
        m_ended = true;
        break;
      }
    }
    if (m_nextUs > offsetUs) break;
    // The swap turns the old current frame into the next read target, which is unreferenced before
    // it is reused.
    std::swap(m_current, m_next);
    m_haveCurrent = true;
    m_haveNext = false;
  }
  return m_haveCurrent ? m_current.get() : nullptr;
}
