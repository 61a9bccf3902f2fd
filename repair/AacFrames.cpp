/*
 * Runs libavcodec's AAC decoder only to measure raw frames. Open builds a codec context from the
 * AudioSpecificConfig. Split sends a whole run of frames as one packet and reads decoded frames
 * back; each frame's pkt_size, the packet bytes left when it began, becomes the previous frame's
 * size. The context, packet and frame are reused across calls.
 */
#include "repair/AacFrames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include <cstring>

void AacFrames::Deleter::operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
void AacFrames::Deleter::operator()(AVPacket* p) const { av_packet_free(&p); }
void AacFrames::Deleter::operator()(AVFrame* f) const { av_frame_free(&f); }

AacFrames::AacFrames() = default;
AacFrames::~AacFrames() = default;

bool AacFrames::Open(std::span<const std::uint8_t> audioConfig) {
  m_config.assign(audioConfig.begin(), audioConfig.end());
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
  if (!codec || audioConfig.empty()) return false;
  m_context.reset(avcodec_alloc_context3(codec));
  m_packet.reset(av_packet_alloc());
  m_frame.reset(av_frame_alloc());
  if (!m_context || !m_packet || !m_frame) return false;
  // The decoder may read past the end of extradata, so it gets zeroed padding; the context owns
  // this buffer and frees it along with itself.
  auto* extra =
      static_cast<std::uint8_t*>(av_mallocz(audioConfig.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!extra) return false;
  std::memcpy(extra, audioConfig.data(), audioConfig.size());
  m_context->extradata = extra;
  m_context->extradata_size = static_cast<int>(audioConfig.size());
  // One thread, and its complaints about the bytes it is tried on kept to
  // the debug level: the frames are decoded only to learn their lengths.
  m_context->log_level_offset = AV_LOG_DEBUG;
  m_context->thread_count = 1;
  return avcodec_open2(m_context.get(), codec, nullptr) == 0;
}

bool AacFrames::Split(std::span<const std::uint8_t> bytes, std::size_t maxFrames,
                      std::vector<std::uint32_t>& sizes) {
  sizes.clear();
  // Packets over 1 MiB are refused, which also keeps the size within av_new_packet's int.
  if (!m_context || bytes.empty() || bytes.size() > (1u << 20)) return false;
  if (av_new_packet(m_packet.get(), static_cast<int>(bytes.size())) < 0) return false;
  std::memcpy(m_packet->data, bytes.data(), bytes.size());
  const int sent = avcodec_send_packet(m_context.get(), m_packet.get());
  av_packet_unref(m_packet.get());
  if (sent < 0) {
    avcodec_flush_buffers(m_context.get());
    return false;
  }
  // Each frame reports the packet bytes that were left when it began.
  std::int64_t left = static_cast<std::int64_t>(bytes.size());
  bool ok = true;
  for (;;) {
    const int got = avcodec_receive_frame(m_context.get(), m_frame.get());
    if (got == AVERROR(EAGAIN)) break;
    if (got < 0) {
      ok = false;
      break;
    }
    const std::int64_t remaining = m_frame->pkt_size;
    av_frame_unref(m_frame.get());
    if (!sizes.empty()) {
      if (remaining <= 0 || remaining >= left) {
        ok = false;
        break;
      }
      // With 900 bytes holding frames of 300 and 600: the first frame reports 900 and 900 is
      // pushed; the second reports 600, so the first becomes 900 - 600 = 300 and 600 is pushed as
      // the last size.
      sizes.back() = static_cast<std::uint32_t>(left - remaining);
      left = remaining;
    } else if (remaining != left) {
      ok = false;
      break;
    }
    sizes.push_back(static_cast<std::uint32_t>(left));
    if (sizes.size() > maxFrames) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    // The decoder keeps what is left of a packet it failed on.
    avcodec_flush_buffers(m_context.get());
    sizes.clear();
  }
  return ok && !sizes.empty();
}
