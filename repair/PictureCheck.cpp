/*
 * Decodes one stored picture with libavcodec, using the sample description payload as the
 * decoder's extradata, and answers whether a frame comes out without decode errors. The context,
 * packet and frame are held by unique_ptrs with Freer, so each early return frees them.
 */
#include "repair/PictureCheck.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include <cstring>
#include <memory>

namespace {

struct Freer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
  void operator()(AVPacket* p) const { av_packet_free(&p); }
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};

}  // namespace

bool PictureDecodes(NalCodec codec, std::span<const std::uint8_t> codecConfig,
                    std::span<const std::uint8_t> picture) {
  const AVCodec* decoder =
      avcodec_find_decoder(codec == NalCodec::kH265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
  // Pictures above 64 MiB are refused, which also keeps the size within the int that av_new_packet
  // takes.
  if (!decoder || codecConfig.empty() || picture.empty() || picture.size() > (64u << 20))
    return false;
  std::unique_ptr<AVCodecContext, Freer> context(avcodec_alloc_context3(decoder));
  std::unique_ptr<AVPacket, Freer> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, Freer> frame(av_frame_alloc());
  if (!context || !packet || !frame) return false;
  auto* extra =
      static_cast<std::uint8_t*>(av_mallocz(codecConfig.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!extra) return false;
  std::memcpy(extra, codecConfig.data(), codecConfig.size());
  context->extradata = extra;
  context->extradata_size = static_cast<int>(codecConfig.size());
  // Any error of the bitstream fails the decode instead of being hidden;
  // the decoder's complaints stay at the debug level.
  context->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM;
  context->log_level_offset = AV_LOG_DEBUG;
  context->thread_count = 1;
  if (avcodec_open2(context.get(), decoder, nullptr) < 0 ||
      av_new_packet(packet.get(), static_cast<int>(picture.size())) < 0)
    return false;
  std::memcpy(packet->data, picture.data(), picture.size());
  packet->flags |= AV_PKT_FLAG_KEY;
  // Sending nullptr drains the decoder, so a frame it would hold back for reordering is still
  // returned.
  if (avcodec_send_packet(context.get(), packet.get()) < 0 ||
      avcodec_send_packet(context.get(), nullptr) < 0)
    return false;
  if (avcodec_receive_frame(context.get(), frame.get()) < 0) return false;
  // A frame can arrive with concealed damage; these flags reveal it.
  return frame->decode_error_flags == 0 && !(frame->flags & AV_FRAME_FLAG_CORRUPT);
}
