/*
 * Helpers shared by both clip writers. They report progress as a fraction of the plan's length and
 * can cancel the run. They add the audio stream only when the output format takes the codec
 * unchanged, and they copy audio packets onto the clip's time line. They also build the message
 * for a missing camera.
 */
#include "export/ExportRun.h"

#include <algorithm>

#include "app/ChannelNames.h"
#include "app/StringIds.h"

bool ExportRun::Report(std::int64_t clipUs) {
  if (!progress || plan.lengthMs <= 0) return true;
  // Example: lengthMs 60,000 and clipUs 15,000,000 give 0.25.
  const double fraction = std::clamp(
      static_cast<double>(clipUs) / (static_cast<double>(plan.lengthMs) * 1000.0), 0.0, 1.0);
  if (progress(fraction)) return true;
  result.cancelled = true;
  return false;
}

void ExportRun::AddAudioStream(const MediaInput& input) {
  const AVStream* in = input.AudioStream();
  if (!in) return;
  const AVCodecID id = in->codecpar->codec_id;
  // Sound is added only when avformat_query_codec answers exactly 1 (supported). Otherwise it is
  // left out with a notice.
  if (avformat_query_codec(out.Context()->oformat, id, FF_COMPLIANCE_NORMAL) != 1) {
    result.notices.push_back({kStrExportSoundLeftOut, {avcodec_get_name(id)}});
    return;
  }
  // The stream's time base is one sample. 48000 is used when the rate is unknown.
  const int rate = in->codecpar->sample_rate > 0 ? in->codecpar->sample_rate : 48000;
  AVStream* s = out.AddStream(in->codecpar, AVRational{1, rate});
  if (s) audioOut = s->index;
}

bool ExportRun::CopyAudio(const MediaInput& input, AVPacket* packet, std::int64_t fromUs,
                          std::int64_t toUs, std::int64_t shiftUs) {
  if (audioOut < 0 || packet->pts == AV_NOPTS_VALUE) return true;
  const AVCodecParameters* want = out.Context()->streams[audioOut]->codecpar;
  const AVCodecParameters* have = input.AudioStream()->codecpar;
  // Sound is compared with the output stream made from the first recording. The notice is added
  // only once per run.
  if (have->codec_id != want->codec_id || have->sample_rate != want->sample_rate ||
      have->ch_layout.nb_channels != want->ch_layout.nb_channels) {
    if (!audioMismatchNoted) {
      result.notices.push_back({kStrExportSoundDiffers, {}});
      audioMismatchNoted = true;
    }
    return true;
  }
  const std::int64_t at = input.OffsetUs(packet->pts, input.audio);
  if (at < fromUs || at >= toUs) return true;
  const AVRational tb = input.AudioStream()->time_base;
  packet->pts = at + shiftUs;
  // Audio packets are taken to have no reordering, so dts equals pts.
  packet->dts = packet->pts;
  packet->duration = av_rescale_q(packet->duration, tb, kMicroseconds);
  return out.Write(packet, audioOut, result.error);
}

ExportMessage MissingCamera(Camera camera) {
  if (camera == Camera::kRear) return {kStrExportNoRear, {}};
  ExportMessage message{kStrExportNoChannel, {}};
  message.nameText = ChannelNameText(camera);
  return message;
}
