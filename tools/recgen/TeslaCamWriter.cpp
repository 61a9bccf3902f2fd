// A car's USB drive: the pictures from the ffmpeg CLI, the SEI telemetry
// put into the front clips' samples with ffmpeg's libraries, the message
// encoded with the protobuf library from SeiMetadata.proto.
#include "tools/recgen/TeslaCamWriter.h"

#include <SeiMetadata.pb.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

extern "C" {
#include <libavformat/avformat.h>
}

#include "tools/recgen/ByteBlocks.h"
#include "tools/recgen/ProgramRunner.h"

namespace recgen {

namespace {

namespace fs = std::filesystem;

// Mean earth radius, used in MakeCarFrames for the flat step from metres to degrees.
constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadiusM = 6371008.8;
// The speed the drive starts at, and the speed it climbs back to after a brake.
constexpr double kCruiseMps = 15;
constexpr double kBrakeMps2 = 6;
constexpr double kBrakeSeconds = 2;

// Builds clip names such as 2025-06-01_10-00-00, or 2025-06-01_10-00 when seconds is false. The
// event folder always uses the seconds form.
std::string NameTime(const DateTime& t, bool seconds) {
  char buf[32];
  if (seconds)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d_%02d-%02d-%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d_%02d-%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
  return buf;
}

std::string IsoTime(const DateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

// A positive recipe value wins. Otherwise the brake comes a third into the second clip, or into
// the first when there is only one: 3 clips of 60 s give 60 + 20 = 80 s. A negative recipe value
// also lands here, but then MakeCarFrames brakes nowhere.
double BrakeSecond(const TeslaCamRecipe& r) {
  if (r.brakeSecond > 0) return r.brakeSecond;
  return (r.minutes > 1 ? r.clipSeconds : 0) + r.clipSeconds / 3.0;
}

// The default is three quarters into the last clip: 3 clips of 60 s give 2 * 60 + 45 = 165 s.
double EventSecond(const TeslaCamRecipe& r) {
  if (r.eventSecond > 0) return r.eventSecond;
  return (r.minutes - 1) * r.clipSeconds + 0.75 * r.clipSeconds;
}

// Bytes after the NAL header with 03 put in wherever two zeros would be
// followed by a byte of 0 to 3.
void AppendEscaped(Bytes& nal, const Bytes& rbsp) {
  // Counts zeros in a row of the output, and the run starts again after an inserted 03. So 00 00
  // 01 becomes 00 00 03 01, and 00 00 00 00 becomes 00 00 03 00 00.
  int zeros = 0;
  for (std::uint8_t b : rbsp) {
    if (zeros >= 2 && b <= 3) {
      nal.push_back(3);
      zeros = 0;
    }
    nal.push_back(b);
    zeros = b == 0 ? zeros + 1 : 0;
  }
}

// Copies each CarFrame field one to one into the protobuf message, casting gear and autopilot from
// int to their enums, and serializes it. The result becomes the SEI payload after the UUID.
std::string Message(const CarFrame& f) {
  SeiMetadata m;
  m.set_version(1);
  m.set_gear_state(static_cast<SeiMetadata::Gear>(f.gear));
  m.set_frame_seq_no(f.sequence);
  m.set_vehicle_speed_mps(f.speedMps);
  m.set_accelerator_pedal_position(f.acceleratorPercent);
  m.set_steering_wheel_angle(f.steeringDeg);
  m.set_blinker_on_left(f.blinkerLeft);
  m.set_blinker_on_right(f.blinkerRight);
  m.set_brake_applied(f.brake);
  m.set_autopilot_state(static_cast<SeiMetadata::AutopilotState>(f.autopilot));
  m.set_latitude_deg(f.latitude);
  m.set_longitude_deg(f.longitude);
  m.set_heading_deg(f.headingDeg);
  m.set_linear_acceleration_mps2_x(f.accelX);
  m.set_linear_acceleration_mps2_y(f.accelY);
  m.set_linear_acceleration_mps2_z(f.accelZ);
  return m.SerializeAsString();
}

struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
// Closes the file only if avio_open has set pb, then frees the context, so one deleter serves both
// before and after the file is opened.
struct OutputCloser {
  void operator()(AVFormatContext* c) const {
    if (c && c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
  }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Always returns 0, so a caller can report and fail in a single return statement.
int AvFail(std::string* error, const std::string& what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  SetError(error, what + ": " + text);
  return 0;
}

// Writes big-endian, like the 4-byte NAL length prefixes in the MP4 samples: 300 gives 00 00 01
// 2C.
void PutLength(std::uint8_t* at, std::size_t length) {
  at[0] = static_cast<std::uint8_t>(length >> 24);
  at[1] = static_cast<std::uint8_t>(length >> 16);
  at[2] = static_cast<std::uint8_t>(length >> 8);
  at[3] = static_cast<std::uint8_t>(length);
}

// A packet whose data is `sei` (after a 4-byte length), then `packet`'s,
// then filler data up to `frameBytes` in all.
int WithSei(const AVPacket& packet, const Bytes& sei, int frameBytes, AVPacket& out) {
  const int plain = static_cast<int>(4 + sei.size()) + packet.size;
  // Filler is added only when it can hold its header byte, at least one FF and the stop byte, that
  // is when frameBytes is at least plain + 7. The filler NAL is then frameBytes - plain - 4 bytes
  // after its own length. For example, frameBytes 5000 and plain 1200 give filler 3796 and a
  // packet of 1200 + 3800 = 5000 bytes.
  const int filler = frameBytes > plain + 6 ? frameBytes - plain - 4 : 0;
  // out must be empty here; InsertCarSei unrefs it after every write.
  if (av_new_packet(&out, plain + (filler ? filler + 4 : 0)) < 0) return 0;
  PutLength(out.data, sei.size());
  std::copy(sei.begin(), sei.end(), out.data + 4);
  std::copy(packet.data, packet.data + packet.size, out.data + 4 + sei.size());
  if (filler) {
    // NAL type 12, FF bytes, the stop bit.
    std::uint8_t* at = out.data + plain;
    PutLength(at, static_cast<std::size_t>(filler));
    at[4] = 12;
    std::fill(at + 5, at + 4 + filler - 1, 0xFF);
    at[4 + filler - 1] = 0x80;
  }
  // Timing, flags and stream index carry over, so only the payload differs from the packet that
  // was read.
  out.pts = packet.pts;
  out.dts = packet.dts;
  out.duration = packet.duration;
  out.flags = packet.flags;
  out.stream_index = packet.stream_index;
  return 1;
}

int EncodeClip(const TeslaCamRecipe& r, const std::string& label, const fs::path& out,
               std::string* error) {
  // Encodes a test pattern at the recipe's size, rate and length, with the label drawn top-left at
  // a font size of height / 8 but at least 10 (15 for 120 lines). -g fps gives one keyframe per
  // second, and -an leaves out audio.
  const std::string size = std::to_string(r.width) + "x" + std::to_string(r.height);
  const std::string vf = "drawtext=fontfile=" + r.fontFile + ":text='" + label +
                         "':fontsize=" + std::to_string(std::max(10, r.height / 8)) +
                         ":fontcolor=white:box=1:boxcolor=black@0.5:x=4:y=4";
  const std::string kbps = std::to_string(r.videoKbps) + "k";
  // No B-frames: the car's streams have none, and every picture's time is
  // then its decoding time.
  return RunProgram({r.ffmpegPath,
                     "-nostdin",
                     "-hide_banner",
                     "-loglevel",
                     "error",
                     "-y",
                     "-f",
                     "lavfi",
                     "-i",
                     "testsrc=size=" + size + ":rate=" + std::to_string(r.fps) +
                         ":duration=" + std::to_string(r.clipSeconds),
                     "-vf",
                     vf,
                     "-c:v",
                     "libx264",
                     "-preset",
                     "ultrafast",
                     "-bf",
                     "0",
                     "-g",
                     std::to_string(r.fps),
                     "-b:v",
                     kbps,
                     "-pix_fmt",
                     "yuv420p",
                     "-an",
                     out.string()},
                    error);
}

int WriteText(const fs::path& path, const std::string& text, std::string* error) {
  // Opened in binary mode so the text goes out byte for byte; the stream state after the write
  // tells whether it failed.
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) {
    SetError(error, "cannot write " + path.string());
    return 0;
  }
  return 1;
}

std::string EventJson(const TeslaCamRecipe& r, const CarFrame& at) {
  char lat[32], lon[32];
  std::snprintf(lat, sizeof lat, "%.6f", at.latitude);
  std::snprintf(lon, sizeof lon, "%.6f", at.longitude);
  // The cast drops the fraction, so an event at 165.9 s is stamped start + 165 s.
  const DateTime when = r.start.Plus(static_cast<std::int64_t>(EventSecond(r)));
  return "{\n  \"timestamp\": \"" + IsoTime(when) + "\",\n  \"city\": \"" + r.city +
         "\",\n  \"est_lat\": \"" + lat + "\",\n  \"est_lon\": \"" + lon + "\",\n  \"reason\": \"" +
         r.reason + "\",\n  \"camera\": \"0\"\n}\n";
}

}  // namespace

Bytes CarSeiNal(const CarFrame& frame) {
  static const std::uint8_t kUuid[16] = {0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42,
                                         0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x69};
  const std::string message = Message(frame);
  Bytes rbsp{5};  // user data unregistered
  // Codes the payload size as SEI does: one 0xFF per 255, then the rest. The 16 UUID bytes plus a
  // 290-byte message make 306, written as FF 33 (255 + 51).
  std::size_t size = sizeof kUuid + message.size();
  for (; size >= 255; size -= 255) rbsp.push_back(0xFF);
  rbsp.push_back(static_cast<std::uint8_t>(size));
  rbsp.insert(rbsp.end(), kUuid, kUuid + sizeof kUuid);
  rbsp.insert(rbsp.end(), message.begin(), message.end());
  rbsp.push_back(0x80);  // the RBSP's stop bit
  // NAL header byte 6 marks an SEI unit; the payload follows with emulation-prevention bytes, so
  // no start code appears inside it.
  Bytes nal{6};
  AppendEscaped(nal, rbsp);
  return nal;
}

std::vector<std::vector<CarFrame>> MakeCarFrames(const TeslaCamRecipe& r) {
  // Negative minutes give no clips. perClip is clipSeconds * fps, which is 2160 frames for 60 s at
  // 36 fps.
  std::vector<std::vector<CarFrame>> clips(static_cast<std::size_t>(std::max(r.minutes, 0)));
  const int perClip = r.clipSeconds * r.fps;
  const double brakeFrom = BrakeSecond(r), dt = 1.0 / r.fps;
  double lat = r.latitude, lon = r.longitude, speed = kCruiseMps;
  std::uint64_t sequence = 0;
  for (std::size_t c = 0; c < clips.size(); ++c) {
    for (int k = 0; k < perClip; ++k) {
      const double t = static_cast<double>(c) * r.clipSeconds + k * dt;  // into the drive
      CarFrame f;
      // offsetMs restarts in each clip (k = 36 at 36 fps is 1000 ms), while sequence keeps
      // counting across clips.
      f.offsetMs = k * 1000.0 / r.fps;
      f.sequence = sequence++;
      // A half-open window of kBrakeSeconds starting at BrakeSecond; a negative recipe brakeSecond
      // turns braking off.
      const bool braking = r.brakeSecond >= 0 && t >= brakeFrom && t < brakeFrom + kBrakeSeconds;
      // A gentle left curve, the steering wheel following it.
      f.headingDeg = std::fmod(90 - 0.2 * t + 360, 360);
      f.steeringDeg = static_cast<float>(-12.5 + 3 * std::sin(t / 4));
      f.accelX = braking ? -kBrakeMps2 : 0.05 * std::sin(t * 7);
      f.accelY = 0.3 + 0.04 * std::cos(t * 5);
      f.accelZ = 0.03 * std::sin(t * 11);
      f.brake = braking;
      f.acceleratorPercent = braking ? 0.0f : static_cast<float>(18 + 4 * std::sin(t / 3));
      // The left blinker is on from 5 to 8 s and the right from 15 to 17 s of every 30 s.
      f.blinkerLeft = std::fmod(t, 30) >= 5 && std::fmod(t, 30) < 8;
      f.blinkerRight = std::fmod(t, 30) >= 15 && std::fmod(t, 30) < 17;
      f.autopilot = c == 0 ? 2 : 0;  // Autosteer in the first minute
      f.gear = 1;
      // This is the speed before this frame's update below. A 2 s brake at 6 m/s^2 takes 15 down
      // to 3 m/s, which is also the floor, and the climb back at 1.5 m/s^2 takes 8 s.
      f.speedMps = static_cast<float>(speed);
      f.latitude = lat;
      f.longitude = lon;
      clips[c].push_back(f);
      // On to the next picture.
      if (braking) speed = std::max(3.0, speed - kBrakeMps2 * dt);
      else if (speed < kCruiseMps) speed = std::min(kCruiseMps, speed + 1.5 * dt);
      // A flat-earth step along the heading: the north part goes to latitude, and the east part
      // goes to longitude scaled by cos(latitude). Because this runs after the push, the first
      // frame sits at the recipe's start point.
      const double heading = f.headingDeg * kPi / 180, metres = speed * dt;
      lat += metres * std::cos(heading) / kEarthRadiusM * 180 / kPi;
      lon += metres * std::sin(heading) / (kEarthRadiusM * std::cos(lat * kPi / 180)) * 180 / kPi;
    }
  }
  return clips;
}

int InsertCarSei(const fs::path& in, const fs::path& out, const std::vector<CarFrame>& frames,
                 std::string* error, int frameBytes) {
  AVFormatContext* rawIn = nullptr;
  if (const int e = avformat_open_input(&rawIn, in.c_str(), nullptr, nullptr); e < 0)
    return AvFail(error, "cannot open " + in.string(), e);
  // The owners close each libav object on every early return.
  std::unique_ptr<AVFormatContext, FormatCloser> input(rawIn);
  if (const int e = avformat_find_stream_info(input.get(), nullptr); e < 0)
    return AvFail(error, "cannot read " + in.string(), e);
  AVFormatContext* rawOut = nullptr;
  if (const int e = avformat_alloc_output_context2(&rawOut, nullptr, "mp4", out.c_str()); e < 0)
    return AvFail(error, "cannot make " + out.string(), e);
  std::unique_ptr<AVFormatContext, OutputCloser> output(rawOut);
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    AVStream* s = avformat_new_stream(output.get(), nullptr);
    if (!s || avcodec_parameters_copy(s->codecpar, input->streams[i]->codecpar) < 0)
      return AvFail(error, "cannot copy a stream", AVERROR(ENOMEM));
    // Cleared so that the mp4 muxer picks its own tag rather than the input's.
    s->codecpar->codec_tag = 0;
    s->time_base = input->streams[i]->time_base;
  }
  if (const int e = avio_open(&output->pb, out.c_str(), AVIO_FLAG_WRITE); e < 0)
    return AvFail(error, "cannot write " + out.string(), e);
  // Writing the header may change to->time_base, which is why each packet is rescaled below.
  if (const int e = avformat_write_header(output.get(), nullptr); e < 0)
    return AvFail(error, "cannot write " + out.string(), e);
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc()), framed(av_packet_alloc());
  // frames[k] goes with the k-th video packet in file order; video packets past the end of frames
  // pass through unchanged.
  std::size_t picture = 0;
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    const AVStream* from = input->streams[packet->stream_index];
    AVStream* to = output->streams[packet->stream_index];
    AVPacket* write = packet.get();
    if (from->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && picture < frames.size()) {
      if (!WithSei(*packet, CarSeiNal(frames[picture]), frameBytes, *framed))
        return AvFail(error, "no memory", AVERROR(ENOMEM));
      write = framed.get();
    }
    if (from->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) ++picture;
    av_packet_rescale_ts(write, from->time_base, to->time_base);
    const int e = av_interleaved_write_frame(output.get(), write);
    // Both packets are emptied on each pass, so the next av_read_frame and av_new_packet start
    // from blank packets.
    av_packet_unref(packet.get());
    av_packet_unref(framed.get());
    if (e < 0) return AvFail(error, "cannot write " + out.string(), e);
  }
  if (const int e = av_write_trailer(output.get()); e < 0)
    return AvFail(error, "cannot finish " + out.string(), e);
  return 1;
}

int WriteTeslaCam(const TeslaCamRecipe& r, const fs::path& out, TeslaCamWritten* written,
                  std::string* error) {
  // written may be null, in which case results go to a local that is then dropped.
  TeslaCamWritten local;
  TeslaCamWritten& w = written ? *written : local;
  // Reset first, so that after a failure it lists only what was written before it.
  w = {};
  if (r.minutes <= 0 || r.clipSeconds <= 0 || r.fps <= 0) {
    SetError(error, "nothing to write");
    return 0;
  }
  std::error_code ec;
  const fs::path cam = out / "TeslaCam";
  fs::path recent = cam / "RecentClips";
  if (r.dateFolders) {
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", r.start.year, r.start.month, r.start.day);
    recent /= day;
  }
  fs::create_directories(recent, ec);
  // One scratch file is reused for every front clip: the clip is encoded there, then remuxed with
  // SEI into its final name, and the scratch file is removed after the loop.
  const fs::path scratch = out / ".tesla-scratch.mp4";
  const auto frames = MakeCarFrames(r);
  std::vector<std::vector<fs::path>> byMinute(frames.size());
  for (std::size_t minute = 0; minute < frames.size(); ++minute) {
    const DateTime start = r.start.Plus(static_cast<std::int64_t>(minute) * r.clipSeconds);
    for (const std::string& camera : r.cameras) {
      // The single left-out clip is neither written nor counted in files or byMinute.
      if (camera == r.missingCamera && static_cast<int>(minute) == r.missingMinute) continue;
      const fs::path file = recent / (NameTime(start, r.secondsInNames) + "-" + camera + ".mp4");
      if (camera != "front") {
        if (!EncodeClip(r, camera, file, error)) return 0;
      } else {
        if (!EncodeClip(r, camera, scratch, error) ||
            !InsertCarSei(scratch, file, frames[minute], error, r.frontFrameBytes))
          return 0;
        // frontClips and frames stay index-aligned, with one entry per front clip written.
        w.frontClips.push_back(file);
        w.frames.push_back(frames[minute]);
      }
      w.files.push_back(file);
      byMinute[minute].push_back(file);
    }
  }
  fs::remove(scratch, ec);
  if (r.savedMinutes <= 0) return 1;

  // The event folder: copies of the last minutes, the event and a thumbnail.
  const double eventSecond = EventSecond(r);
  const fs::path event =
      cam / "SavedClips" / NameTime(r.start.Plus(static_cast<std::int64_t>(eventSecond)), true);
  fs::create_directories(event, ec);
  // Takes the last savedMinutes minutes, clamped to the drive: 3 minutes with 2 saved copies
  // minutes 1 and 2.
  const std::size_t first = frames.size() - std::min<std::size_t>(frames.size(), r.savedMinutes);
  for (std::size_t minute = first; minute < frames.size(); ++minute) {
    for (const fs::path& file : byMinute[minute]) {
      fs::copy_file(file, event / file.filename(), fs::copy_options::overwrite_existing, ec);
      if (ec) {
        SetError(error, "cannot copy " + file.string());
        return 0;
      }
      w.files.push_back(event / file.filename());
    }
  }
  // Finds the frame at the event. 165 s with 60 s clips is clip 2, frame (165 - 120) * 36 = 1620.
  // Both indices are clamped, so an event past the drive takes the last frame.
  const std::size_t clip = static_cast<std::size_t>(eventSecond / r.clipSeconds);
  const std::vector<CarFrame>& clipFrames = frames[std::min(clip, frames.size() - 1)];
  const CarFrame& at = clipFrames[std::min<std::size_t>(
      clipFrames.size() - 1,
      static_cast<std::size_t>((eventSecond - static_cast<double>(clip) * r.clipSeconds) * r.fps))];
  if (!WriteText(event / "event.json", EventJson(r, at), error)) return 0;
  w.files.push_back(event / "event.json");
  // The thumbnail is the first picture of the first clip written in the last minute, which is the
  // front clip when front leads the camera list.
  if (!byMinute.back().empty() &&
      !RunProgram(
          {r.ffmpegPath, "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i",
           byMinute.back().front().string(), "-frames:v", "1", (event / "thumb.png").string()},
          error))
    return 0;
  w.files.push_back(event / "thumb.png");
  w.eventFolder = event;
  return 1;
}

}  // namespace recgen
