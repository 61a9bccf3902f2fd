#include "player/ChainTimeline.h"

#include <algorithm>
#include <optional>

extern "C" {
#include <libavformat/avformat.h>
}

ChainTimeline::ChainTimeline(std::vector<ChainPiece> pieces) : m_pieces(std::move(pieces)) {
  m_starts.reserve(m_pieces.size() + 1);
  std::int64_t at = 0;
  m_starts.push_back(at);
  for (const ChainPiece& p : m_pieces) {
    at += std::max<std::int64_t>(p.lengthUs, 0);
    m_starts.push_back(at);
  }
}

ChainTimeline::Place ChainTimeline::PlaceOf(std::int64_t chainUs) const {
  if (m_pieces.empty() || chainUs <= 0) return {};
  if (chainUs >= LengthUs()) return {m_pieces.size() - 1, m_pieces.back().lengthUs};
  // The last start at or before chainUs.
  const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), chainUs);
  const auto piece = static_cast<std::size_t>(after - m_starts.begin() - 1);
  return {piece, chainUs - m_starts[piece]};
}

namespace {

struct Probed {
  ChainVideoFormat format;
  std::int64_t lengthUs = 0;
  std::int64_t pictures = 0;
};

std::optional<Probed> ProbeVideo(const std::string& path) {
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  std::optional<Probed> result;
  const int index = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index >= 0) {
    const AVStream* s = ctx->streams[index];
    const AVCodecParameters* p = s->codecpar;
    Probed probed;
    probed.format.codecId = p->codec_id;
    probed.format.width = p->width;
    probed.format.height = p->height;
    probed.format.extradata.assign(p->extradata, p->extradata + p->extradata_size);
    // The stream's own duration counts the last picture's; the file's may
    // include a longer sound track.
    if (s->duration > 0) probed.lengthUs = av_rescale_q(s->duration, s->time_base, {1, 1000000});
    else if (ctx->duration > 0) probed.lengthUs = ctx->duration;
    probed.pictures = s->nb_frames;
    if (probed.pictures <= 0 && s->avg_frame_rate.num > 0)
      probed.pictures = av_rescale_q(probed.lengthUs, {1, 1000000},
                                     {s->avg_frame_rate.den, s->avg_frame_rate.num});
    if (probed.lengthUs > 0) result = std::move(probed);
  }
  avformat_close_input(&ctx);
  return result;
}

// The first video packet from where the file is now: its showing time, or
// none.
std::optional<std::int64_t> NextVideoPts(AVFormatContext* ctx, int index, std::int64_t& dts) {
  AVPacket* packet = av_packet_alloc();
  std::optional<std::int64_t> pts;
  while (packet && av_read_frame(ctx, packet) >= 0) {
    const bool video = packet->stream_index == index;
    if (video && packet->pts != AV_NOPTS_VALUE) {
      pts = packet->pts;
      dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    }
    av_packet_unref(packet);
    if (video) break;
  }
  av_packet_free(&packet);
  return pts;
}

// A seek finds key pictures by their decoding time, which comes before
// their showing time when pictures are reordered: a key found whose
// picture shows after the target is passed over for the one before it.
constexpr int kKeySearches = 4;

}  // namespace

std::int64_t KeyPictureAtOrBefore(const ChainPiece& piece, std::int64_t picture) {
  const std::int64_t pictureUs = piece.PictureUs();
  if (picture <= 0 || pictureUs <= 0) return 0;
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, piece.path.c_str(), nullptr, nullptr) < 0) return 0;
  std::int64_t key = 0;
  const int index = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index >= 0) {
    const AVStream* s = ctx->streams[index];
    const std::int64_t first = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
    const auto toStream = [&](std::int64_t us) {
      return av_rescale_q(us, {1, 1000000}, s->time_base);
    };
    // Half a picture of leeway: a picture's time in the file and ours differ
    // by rounding.
    const std::int64_t target = first + toStream(picture * pictureUs + pictureUs / 2);
    std::int64_t seekTs = target;
    for (int search = 0; search < kKeySearches; ++search) {
      if (av_seek_frame(ctx, index, seekTs, AVSEEK_FLAG_BACKWARD) < 0) break;
      std::int64_t dts = 0;
      const std::optional<std::int64_t> pts = NextVideoPts(ctx, index, dts);
      if (!pts) break;
      if (*pts <= target) {
        const std::int64_t us = av_rescale_q(*pts - first, s->time_base, {1, 1000000});
        key = std::clamp<std::int64_t>((us + pictureUs / 2) / pictureUs, 0, picture);
        break;
      }
      seekTs = std::min(seekTs, dts) - 1;
    }
  }
  avformat_close_input(&ctx);
  return key;
}

ChainTimeline ProbeChain(const std::vector<std::string>& paths, std::string* why) {
  std::vector<ChainPiece> pieces;
  std::optional<ChainVideoFormat> first;
  for (const std::string& path : paths) {
    const std::optional<Probed> probed = ProbeVideo(path);
    if (!probed || (first && !(*first == probed->format))) {
      if (why) *why = path;
      break;
    }
    if (!first) first = probed->format;
    pieces.push_back({path, probed->lengthUs, probed->pictures});
  }
  return ChainTimeline(std::move(pieces));
}
