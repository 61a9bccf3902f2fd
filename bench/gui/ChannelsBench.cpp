// Three 1080p30 H.264 channels in step on the machine's processors: the
// whole process's processor time over 24 s of playing (user and system, as
// a share of one processor, and per picture shown), each channel's pictures
// shown and dropped (the library's lost pictures), and the drift of
// channels 2 and 3 from channel 1, sampled every 50 ms as the controller
// estimates them. First the decoding alone of one recording on one thread,
// at full and at low cost: processor time per picture, which other work on
// the machine does not change.
#include "bench/gui/ChannelsBench.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/gui/BenchTiming.h"
#include "export/AvHandles.h"
#include "mainwindow/ZELDlg.h"
#include "mainwindow/core/PlaybackController.h"
#include "player/CVlcPlayer.h"
#include "player/VlcBinding.h"

namespace {

// Channels run this long before the counters' first snapshot, so start-up pictures stay out of the
// figures.
constexpr int kWarmUpMs = 3000;
constexpr int kMeasureMs = 24000;

// libvlc_media_stats_t of libVLC 3.
struct VlcMediaStats {
  // Fields keep this order and these types because the library writes the whole struct through the
  // pointer passed in StatsOf; only displayedPictures and lostPictures are read.
  int readBytes;
  float inputBitrate;
  int demuxReadBytes;
  float demuxBitrate;
  int demuxCorrupted;
  int demuxDiscontinuity;
  int decodedVideo;
  int decodedAudio;
  int displayedPictures;
  int lostPictures;
  int playedAbuffers;
  int lostAbuffers;
  int sentPackets;
  int sentBytes;
  float sendBitrate;
};

// Looks up the three functions by name through the channel's binding. Returns false when any is
// missing, when the player has no handle or media, or when the stats call returns 0. The media
// obtained is released after reading.
bool StatsOf(CVlcPlayer& channel, VlcMediaStats& stats) {
  using GetMediaFn = libvlc_media_t*(libvlc_media_player_t*);
  using StatsFn = int(libvlc_media_t*, VlcMediaStats*);
  using ReleaseFn = void(libvlc_media_t*);
  VlcBinding& b = channel.Binding();
  auto* getMedia = b.Lookup<GetMediaFn>("libvlc_media_player_get_media");
  auto* getStats = b.Lookup<StatsFn>("libvlc_media_get_stats");
  auto* release = b.Lookup<ReleaseFn>("libvlc_media_release");
  if (!getMedia || !getStats || !release || !channel.Handle()) return false;
  libvlc_media_t* media = getMedia(channel.Handle());
  if (!media) return false;
  const bool ok = getStats(media, &stats) != 0;
  release(media);
  return ok;
}

// Adds user and system time, seconds and microseconds separately: 1 s 500000 us of user time and 0
// s 250000 us of system time give 1.75.
double ProcessorSeconds(int who = RUSAGE_SELF) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor milliseconds per picture to decode `path` on this thread, with
// the player's low-cost options (no deblocking, speed shortcuts) or without.
double DecodeMsPerPicture(const std::string& path, bool lowCost) {
  AVFormatContext* raw = nullptr;
  // Returns -1 when the file cannot be opened, has no video stream, the decoder will not open, or
  // no picture comes out.
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return -1;
  AvInputPtr input(raw);
  avformat_find_stream_info(raw, nullptr);
  const int video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video < 0) return -1;
  const AVCodec* codec = avcodec_find_decoder(raw->streams[video]->codecpar->codec_id);
  AvCodecPtr decoder(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(decoder.get(), raw->streams[video]->codecpar);
  // One decoding thread keeps all the work on the calling thread, which is all that RUSAGE_THREAD
  // counts.
  decoder->thread_count = 1;
  if (lowCost) {
    // Deblocking is skipped for every picture, and shortcuts that need not match the standard are
    // allowed.
    decoder->skip_loop_filter = AVDISCARD_ALL;
    decoder->flags2 |= AV_CODEC_FLAG2_FAST;
  }
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return -1;
  AvPacketPtr packet = MakePacket();
  AvFramePtr frame = MakeFrame();
  int pictures = 0;
  // Opening the file and the decoder stays out of the time; reading packets from the file counts.
  const double t0 = ProcessorSeconds(RUSAGE_THREAD);
  const auto receive = [&] {
    while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) ++pictures;
  };
  while (av_read_frame(raw, packet.get()) >= 0) {
    // Packets of other streams, and packets the decoder refuses, are released without decoding.
    if (packet->stream_index == video && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
      receive();
    av_packet_unref(packet.get());
  }
  // An empty packet puts the decoder into draining, so the pictures it still holds come out.
  avcodec_send_packet(decoder.get(), nullptr);
  receive();
  const double seconds = ProcessorSeconds(RUSAGE_THREAD) - t0;
  // 3.6 s over 300 pictures gives 12 ms.
  return pictures > 0 ? 1000.0 * seconds / pictures : -1;
}

}  // namespace

// Channel numbers are 1-based here, while the stats and drift vectors are 0-based.
void MeasureChannels(CZELDlg& dlg, const std::filesystem::path& card, const std::string& options) {
  if (!dlg.Channel(1).IsAvailable()) {
    std::printf("channels: the media-player library did not load\n");
    return;
  }
  // The decoder alone, before anything plays.
  for (const auto& file : std::filesystem::recursive_directory_iterator(card)) {
    // Only the first file whose extension is exactly .MOV is decoded, twice.
    if (file.path().extension() != ".MOV") continue;
    std::printf("decode_ms_per_1080p_picture full=%.1f low_cost=%.1f (one thread)\n",
                DecodeMsPerPicture(file.path().string(), false),
                DecodeMsPerPicture(file.path().string(), true));
    break;
  }
  PlaybackController& pc = dlg.Playback();
  // "full": every picture decoded at full cost, to compare.
  pc.SetLowCostSmallPictures(options != "full");
  if (dlg.OpenMediaPath(QString::fromStdString(card.string())) != 1 ||
      !bench::WaitFor([&] { return pc.IsPlaying() && pc.ChannelCount() == 3; }, 30000)) {
    std::printf("channels: the card did not start\n");
    return;
  }
  // A condition that is never true turns WaitFor into a pause that keeps the event loop running.
  bench::WaitFor([] { return false; }, kWarmUpMs);
  const int channels = pc.ChannelCount();
  std::vector<VlcMediaStats> before(channels), after(channels);
  for (int c = 0; c < channels; ++c) StatsOf(dlg.Channel(c + 1), before[c]);
  const double cpu0 = ProcessorSeconds();
  const auto wall0 = bench::Clock::now();

  std::vector<std::vector<double>> drift(channels);
  QTimer sampler;
  // Every 50 ms, while channel 1 plays at a positive position, notes each other channel's absolute
  // distance from it, leaving out channels still waiting for a first picture. Channel c goes to
  // drift[c - 1], so drift[0] stays empty.
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    const std::int64_t front = pc.PositionMs();
    if (!pc.IsPlaying() || front <= 0) return;
    for (int c = 2; c <= channels; ++c) {
      const std::int64_t other = pc.CompanionPositionMs(c);
      if (other > 0 && !pc.FirstPicturePending(c))
        drift[c - 1].push_back(static_cast<double>(std::llabs(other - front)));
    }
  });
  sampler.start(50);
  bench::WaitFor([] { return false; }, kMeasureMs);
  sampler.stop();
  const double wallSeconds = bench::MsSince(wall0, bench::Clock::now()) / 1000.0;
  const double cpuSeconds = ProcessorSeconds() - cpu0;
  for (int c = 0; c < channels; ++c) StatsOf(dlg.Channel(c + 1), after[c]);
  // Stops only after the second snapshot, so both counters cover the same measured span.
  pc.Stop();

  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  int shownAll = 0;
  for (int c = 0; c < channels; ++c)
    shownAll += after[c].displayedPictures - before[c].displayedPictures;
  std::printf("channels=%d size=1920x1080 fps=30 small_pictures=%s\n", channels,
              options == "full" ? "full-cost" : "low-cost (skiploopfilter=4, fast)");
  // Index 0 holds the one-minute load average.
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  // 36 s of processor time over 24 s gives 150, which with 8 processors is 19% of all.
  std::printf(
      "cpu_percent_of_one_processor=%.0f processors=%ld (%.0f%% of all) "
      "cpu_ms_per_picture_shown=%.1f load_average=%.1f\n",
      100.0 * cpuSeconds / wallSeconds, cores,
      100.0 * cpuSeconds / wallSeconds / static_cast<double>(cores),
      shownAll > 0 ? 1000.0 * cpuSeconds / shownAll : -1.0, load[0]);
  for (int c = 0; c < channels; ++c) {
    const int shown = after[c].displayedPictures - before[c].displayedPictures;
    const int lost = after[c].lostPictures - before[c].lostPictures;
    // Pictures due at 30 a second over the measured wall time: 24.1 s gives 723.
    std::printf("channel%d shown=%d dropped=%d (of %.0f due)", c + 1, shown, lost,
                wallSeconds * 30);
    if (c > 0) {
      // Percentile 1.0 picks the largest sample; each figure prints -1 when there are no samples.
      std::printf(" drift_ms samples=%zu p50=%.0f p90=%.0f max=%.0f", drift[c].size(),
                  bench::Percentile(drift[c], 0.5), bench::Percentile(drift[c], 0.9),
                  bench::Percentile(drift[c], 1.0));
    }
    std::printf("\n");
  }
}
