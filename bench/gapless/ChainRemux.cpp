/*
 * Copies the packets of each recording in the chain, in order, into one MPEG-TS muxer whose custom
 * IO context hands every written byte to the sink. Run sets up the muxer and walks the pieces from
 * the place of the start time; CopyPiece opens one recording, creates the output streams from the
 * first recording copied, and moves each packet's times onto the chain's time line. Output carries
 * the muxer and the last decoding time of each kind from one piece to the next, so the checks on
 * rising times hold across recording boundaries.
 */
#include "bench/gapless/ChainRemux.h"

#include <array>
#include <limits>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

constexpr AVRational kMicroseconds{1, 1000000};
constexpr int kIoBufferSize = 64 * 1024;

enum Kind : std::size_t { kVideo = 0, kAudio = 1, kKinds = 2 };

struct InputCloser {
  void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Null when the file cannot be opened; otherwise the closer releases the context.
Input OpenInput(const std::string& path) {
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return nullptr;
  return Input(ctx);
}

std::array<int, kKinds> BestStreams(AVFormatContext* in) {
  return {av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0),
          av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)};
}

// A missing time stays AV_NOPTS_VALUE rather than being rescaled, so callers can still test for
// it.
std::int64_t ToUs(std::int64_t ts, AVRational tb) {
  return ts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(ts, tb, kMicroseconds);
}

}  // namespace

struct ChainRemux::Output {
  AVFormatContext* ctx = nullptr;
  std::array<int, kKinds> stream{-1, -1};  // output stream of each kind
  // Starting at the minimum lets the first packet of each kind pass the rising-time check.
  std::array<std::int64_t, kKinds> lastDts{std::numeric_limits<std::int64_t>::min(),
                                           std::numeric_limits<std::int64_t>::min()};
  bool headerWritten = false;

  ~Output() {
    if (!ctx) return;
    // The IO context and its buffer are not owned by the muxer and are freed here; the buffer goes
    // through pb->buffer, the pointer the context now holds.
    if (ctx->pb) {
      av_freep(&ctx->pb->buffer);
      avio_context_free(&ctx->pb);
    }
    avformat_free_context(ctx);
  }
};

namespace {

int WriteToSink(void* opaque, std::uint8_t* data, int size) {
  auto* sink = static_cast<ChainRemux::Sink*>(opaque);
  // AVERROR_EXIT makes the muxer's write fail, which ends CopyPiece and Run; the IO context's
  // error flag then tells a stop by the sink from other failures.
  return (*sink)(data, static_cast<std::size_t>(size)) ? size : AVERROR_EXIT;
}

}  // namespace

ChainRemux::ChainRemux(ChainTimeline timeline, Sink sink)
    : m_timeline(std::move(timeline)), m_sink(std::move(sink)) {}

bool ChainRemux::Run(std::int64_t fromUs, std::string* error) {
  if (m_timeline.Empty()) {
    if (error) *error = "no recording to play";
    return false;
  }
  Output out;
  if (avformat_alloc_output_context2(&out.ctx, nullptr, "mpegts", nullptr) < 0) {
    if (error) *error = "no MPEG-TS writer";
    return false;
  }
  // Write-only IO context with the sink as its opaque pointer and no read or seek callback, so the
  // muxer writes straight through.
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
  out.ctx->pb =
      avio_alloc_context(buffer, kIoBufferSize, 1, &m_sink, nullptr, WriteToSink, nullptr);
  if (!out.ctx->pb) {
    av_free(buffer);
    return false;
  }
  // PlaceOf turns a chain time into a piece and an offset within it; only that first piece starts
  // at the offset, the later ones from their beginning.
  const ChainTimeline::Place start = m_timeline.PlaceOf(fromUs);
  for (std::size_t piece = start.piece; piece < m_timeline.Count(); ++piece) {
    if (!CopyPiece(out, piece, piece == start.piece ? start.offsetUs : 0, error)) return false;
  }
  // Reached only when no piece was copied, as for a start place past the last piece; `error` is
  // left as it was.
  if (!out.headerWritten) return false;
  const bool written = av_write_trailer(out.ctx) >= 0;
  avio_flush(out.ctx->pb);
  // Also false when the sink refused the trailer's bytes, which sets the IO context's error flag.
  return written && !out.ctx->pb->error;
}

bool ChainRemux::CopyPiece(Output& out, std::size_t piece, std::int64_t offsetUs,
                           std::string* error) {
  const std::string& path = m_timeline.Piece(piece).path;
  const Input in = OpenInput(path);
  const std::array<int, kKinds> source =
      in ? BestStreams(in.get()) : std::array<int, kKinds>{-1, -1};
  // A recording without video fails the run; sound is optional.
  if (!in || source[kVideo] < 0) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  if (!out.headerWritten) {
    // Output streams are made once, from the first recording copied; later recordings' packets are
    // matched by kind. When that first one has no sound, out.stream[kAudio] stays -1 and every
    // later recording's sound is dropped.
    for (std::size_t k = 0; k < kKinds; ++k) {
      if (source[k] < 0) continue;
      AVStream* s = avformat_new_stream(out.ctx, nullptr);
      avcodec_parameters_copy(s->codecpar, in->streams[source[k]]->codecpar);
      s->codecpar->codec_tag = 0;
      out.stream[k] = s->index;
    }
    if (avformat_write_header(out.ctx, nullptr) < 0) {
      // When pb->error is set the sink stopped the remux, and `error` stays empty as ChainRemux.h
      // promises.
      if (error && !out.ctx->pb->error) *error = "cannot write the stream of " + path;
      return false;
    }
    out.headerWritten = true;
  }
  const AVStream* video = in->streams[source[kVideo]];
  // The recording's own video start, subtracted below so its first picture lands on the piece's
  // start.
  const std::int64_t originUs =
      video->start_time == AV_NOPTS_VALUE ? 0 : ToUs(video->start_time, video->time_base);
  // The target is the offset in the video time base plus the stream's start; the backward flag
  // lands on the key picture at or before it.
  if (offsetUs > 0)
    av_seek_frame(in.get(), source[kVideo],
                  av_rescale_q(offsetUs, kMicroseconds, video->time_base) + video->start_time,
                  AVSEEK_FLAG_BACKWARD);
  const std::int64_t pieceStartUs = m_timeline.StartUs(piece);
  const std::int64_t pieceEndUs = m_timeline.StartUs(piece + 1);
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  while (av_read_frame(in.get(), packet.get()) >= 0) {
    // Unreferences the reused packet at the end of every pass, the `continue` paths included.
    std::unique_ptr<AVPacket, decltype(&av_packet_unref)> hold(packet.get(), &av_packet_unref);
    const Kind kind = packet->stream_index == source[kVideo]   ? kVideo
                      : packet->stream_index == source[kAudio] ? kAudio
                                                               : kKinds;
    if (kind == kKinds || out.stream[kind] < 0) continue;
    const AVRational tb = in->streams[packet->stream_index]->time_base;
    // A missing decoding time takes the presentation time and the other way round; packets with
    // neither are skipped.
    std::int64_t ptsUs = ToUs(packet->pts, tb), dtsUs = ToUs(packet->dts, tb);
    if (dtsUs == AV_NOPTS_VALUE) dtsUs = ptsUs;
    if (ptsUs == AV_NOPTS_VALUE) ptsUs = dtsUs;
    if (ptsUs == AV_NOPTS_VALUE) continue;
    // Example: a recording whose video starts at 1.4 s, placed at 60 s on the time line, has its
    // packet at 2.4 s written at 61 s.
    ptsUs += pieceStartUs - originUs;
    dtsUs += pieceStartUs - originUs;
    // Sound past the picture's end belongs to the next recording's time.
    if (kind == kAudio && ptsUs >= pieceEndUs) continue;
    AVStream* target = out.ctx->streams[out.stream[kind]];
    packet->pts = av_rescale_q(ptsUs, kMicroseconds, target->time_base);
    packet->dts = av_rescale_q(dtsUs, kMicroseconds, target->time_base);
    packet->duration = av_rescale_q(packet->duration, tb, target->time_base);
    std::int64_t& last = out.lastDts[kind];
    // Compared in the output time base: sound that does not rise is dropped as overlap with the
    // recording before; a picture gets one tick past the last, e.g. last 900 and packet 900 gives
    // 901, with pts raised to stay at or above it.
    if (packet->dts <= last) {
      if (kind == kAudio) continue;
      packet->dts = last + 1;
      if (packet->pts < packet->dts) packet->pts = packet->dts;
    }
    last = packet->dts;
    // Set once, by the first picture written: the key picture the seek found, in chain
    // microseconds.
    if (m_streamStartUs < 0 && kind == kVideo) m_streamStartUs = ptsUs;
    packet->stream_index = out.stream[kind];
    // The input's byte position means nothing in the output stream.
    packet->pos = -1;
    if (av_interleaved_write_frame(out.ctx, packet.get()) < 0) {
      if (error && !out.ctx->pb->error) *error = "cannot write the stream of " + path;
      return false;
    }
  }
  return true;
}
