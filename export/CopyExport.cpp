// The span's packets copied into the clip without re-encoding: cut at the
// key frame at or before the start, recordings joined end to end.
#include "app/StringIds.h"
#include "export/ExportRun.h"

namespace {

// Copied packets can only go into the output stream made from the first recording, so each
// recording must match its codec and picture size. Nothing else is compared.
bool SameVideo(const AVCodecParameters* a, const AVCodecParameters* b) {
  return a->codec_id == b->codec_id && a->width == b->width && a->height == b->height;
}

// Copies one recording's part; `clipUs` is where it begins in the clip and
// becomes where it ends.
bool CopyPiece(ExportRun& run, const ExportPiece& piece, const std::string& path,
               std::int64_t& clipUs, int videoOut) {
  MediaInput in;
  if (!in.Open(path, run.result.error)) return false;
  const AVCodecParameters* want = run.out.Context()->streams[videoOut]->codecpar;
  if (!SameVideo(in.VideoStream()->codecpar, want)) {
    run.result.error = {kStrExportCannotCopy, {path}};
    return false;
  }
  // After the seek, the first key frame read sets where this piece is cut. Every video packet
  // before it, and every audio packet while no cut is known, is dropped.
  in.SeekTo(piece.inMs);
  const std::int64_t endUs = piece.outMs * 1000;
  std::int64_t cutUs = -1;  // the key frame the piece starts at
  AvPacketPtr packet = MakePacket();
  bool videoDone = false;
  while (!videoDone && av_read_frame(in.format.get(), packet.get()) >= 0) {
    const int stream = packet->stream_index;
    bool ok = true;
    if (stream == in.video && packet->dts != AV_NOPTS_VALUE) {
      const std::int64_t dtsUs = in.OffsetUs(packet->dts, stream);
      const std::int64_t ptsUs =
          packet->pts == AV_NOPTS_VALUE ? dtsUs : in.OffsetUs(packet->pts, stream);
      if (cutUs < 0 && (packet->flags & AV_PKT_FLAG_KEY))
        cutUs = std::min(ptsUs, piece.inMs * 1000);
      // The first video packet decoded at or after the end stops reading. Any audio packets that
      // follow it in the file are not read.
      if (cutUs >= 0 && dtsUs >= endUs) videoDone = true;
      if (cutUs >= 0 && !videoDone) {
        // Packets are moved so the cut point lands at clipUs. Timestamps are now in microseconds,
        // which is why the duration below is rescaled too.
        packet->pts = clipUs + ptsUs - cutUs;
        packet->dts = clipUs + dtsUs - cutUs;
        packet->duration =
            av_rescale_q(packet->duration, in.VideoStream()->time_base, kMicroseconds);
        const std::int64_t writtenUs = packet->dts;  // Write takes the packet over
        ok = run.out.Write(packet.get(), videoOut, run.result.error) && run.Report(writtenUs);
      }
    } else if (stream == in.audio && cutUs >= 0) {
      // The shift clipUs - cutUs is the same one the video gets, so sound and picture stay in
      // step.
      ok = run.CopyAudio(in, packet.get(), cutUs, endUs, clipUs - cutUs);
    }
    av_packet_unref(packet.get());
    if (!ok) return false;
  }
  // A piece with no key frame has no point to cut at.
  if (cutUs < 0) {
    run.result.error = {kStrExportCannotCopy, {path}};
    return false;
  }
  // The next piece starts at this piece's end, counted from the cut. Example: clipUs 0, cutUs 4.2
  // s and endUs 10 s leave clipUs at 5.8 s.
  clipUs += endUs - cutUs;
  return true;
}

}  // namespace

bool WriteCopiedClip(ExportRun& run, Camera camera, bool leaveGaps) {
  std::int64_t clipUs = 0;
  int videoOut = -1;
  for (const ExportPiece& piece : run.plan.pieces) {
    // The front camera without gaps takes the first camera that has a file. That way pieces with
    // no front file still show pictures.
    const std::string& path =
        camera == Camera::kFront && !leaveGaps ? piece.LeadPath() : piece.PathOf(camera);
    // With gaps, a piece with no file for this camera only moves the clip time on by its span.
    if (path.empty() && leaveGaps) {
      clipUs += (piece.outMs - piece.inMs) * 1000;
      continue;
    }
    if (path.empty()) {
      run.result.error = MissingCamera(camera);
      return false;
    }
    // The output's streams come from the first piece that has a file. Both are added before Begin,
    // which runs only once.
    if (videoOut < 0) {
      MediaInput first;
      if (!first.Open(path, run.result.error)) return false;
      AVStream* s = run.out.AddStream(first.VideoStream()->codecpar, AVRational{1, 90000});
      if (!s) {
        run.result.error = {kStrExportCannotCopy, {path}};
        return false;
      }
      videoOut = s->index;
      run.AddAudioStream(first);
      if (!run.out.Begin(run.result.error)) return false;
    }
    if (!CopyPiece(run, piece, path, clipUs, videoOut)) return false;
  }
  run.result.seconds = static_cast<double>(clipUs) / 1e6;
  return true;
}
