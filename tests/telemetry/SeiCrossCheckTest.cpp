// The car's telemetry in its pictures' SEI against protoc, frame for frame:
// the generator writes a car's drive, ffmpeg takes the front stream out as
// it is (Annex B), every SEI payload found there is decoded by
// `protoc --decode` from the .proto, and our reader (through the player's
// own road, ReadTelemetry) must give the same frames as fixes, motion
// samples and the car's signals. Then one table of damaged SEI units.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "ParserTestSupport.h"
#include "telemetry/ParserChoice.h"
#include "telemetry/ReadTelemetry.h"
#include "telemetry/SeiReader.h"
#include "tools/recgen/TeslaCamWriter.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

using Bytes = recgen::Bytes;
using Fields = std::map<std::string, std::string>;  // protoc's text of one message

Bytes ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The payloads after the car's UUID of every SEI in an Annex B stream, in
// stream order: start codes split the NAL units, emulation prevention is
// undone, the messages walked by type and size.
std::vector<Bytes> CarPayloads(const Bytes& stream) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i + 3 <= stream.size(); ++i)
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) starts.push_back(i + 3);
  std::vector<Bytes> out;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : stream.size();
    if ((stream[starts[k]] & 0x1F) != 6) continue;
    Bytes rbsp;
    for (std::size_t i = starts[k] + 1; i < end; ++i) {
      if (i >= 2 && stream[i] == 3 && stream[i - 1] == 0 && stream[i - 2] == 0) continue;
      rbsp.push_back(stream[i]);
    }
    for (std::size_t at = 0; at + 1 < rbsp.size();) {
      std::size_t type = 0, size = 0;
      while (rbsp[at] == 0xFF) type += rbsp[at++];
      type += rbsp[at++];
      while (rbsp[at] == 0xFF) size += rbsp[at++];
      size += rbsp[at++];
      const Bytes uuid(rbsp.begin() + static_cast<long>(at),
                       rbsp.begin() + static_cast<long>(at + 16));
      if (type == 5 && uuid == Bytes{0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42,
                                     0x42, 0x42, 0x42, 0x42, 0x42, 0x69})
        out.emplace_back(rbsp.begin() + static_cast<long>(at + 16),
                         rbsp.begin() + static_cast<long>(at + size));
      at += size;
    }
  }
  return out;
}

// protoc's reading of the payloads: one list message of them all, decoded
// in one run, each frame's fields as text.
std::vector<Fields> ProtocDecode(const std::vector<Bytes>& payloads, const fs::path& dir) {
  std::ofstream(dir / "list.proto") << "syntax = \"proto3\";\nimport \"SeiMetadata.proto\";\n"
                                       "message SeiList { repeated SeiMetadata frame = 1; }\n";
  Bytes blob;
  for (const Bytes& p : payloads) {
    blob.push_back(0x0A);  // field 1, length-delimited
    for (std::size_t n = p.size();; n >>= 7) {
      blob.push_back(static_cast<std::uint8_t>((n & 0x7F) | (n > 0x7F ? 0x80 : 0)));
      if (n <= 0x7F) break;
    }
    blob.insert(blob.end(), p.begin(), p.end());
  }
  std::ofstream(dir / "list.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
  const fs::path proto = fs::path(VANTREL_SOURCE_DIR) / "telemetry";
  int status = -1;
  const std::string text =
      RunCommand("protoc -I'" + proto.string() + "' -I'" + dir.string() +
                     "' --decode=SeiList list.proto < '" + (dir / "list.bin").string() + "'",
                 &status);
  EXPECT_EQ(status, 0);
  std::vector<Fields> frames;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find("frame {") != std::string::npos) frames.emplace_back();
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos || frames.empty()) continue;
    const std::size_t key = line.find_first_not_of(' ');
    frames.back()[line.substr(key, colon - key)] = line.substr(colon + 2);
  }
  return frames;
}

// A field as a number; proto3 leaves zero values off, so an absent field is 0.
double Num(const Fields& f, const char* key) {
  const auto it = f.find(key);
  return it == f.end() ? 0.0 : std::stod(it->second);
}
std::string Word(const Fields& f, const char* key, const char* absent) {
  const auto it = f.find(key);
  return it == f.end() ? absent : it->second;
}

class SeiCrossCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new TempDir("sei");
    recgen::TeslaCamRecipe recipe;
    recipe.minutes = 2;
    recipe.clipSeconds = 4;
    recipe.savedMinutes = 0;
    recipe.cameras = {"front", "back"};
    std::string error;
    ASSERT_TRUE(recgen::WriteTeslaCam(recipe, s_dir->path(), &s_written, &error)) << error;
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  static TempDir* s_dir;
  static recgen::TeslaCamWritten s_written;
};
TempDir* SeiCrossCheck::s_dir = nullptr;
recgen::TeslaCamWritten SeiCrossCheck::s_written;

TEST_F(SeiCrossCheck, EveryFrameIsWhatProtocReadsAndWhatWasWritten) {
  ASSERT_EQ(s_written.frontClips.size(), 2u);
  for (std::size_t c = 0; c < s_written.frontClips.size(); ++c) {
    const fs::path& clip = s_written.frontClips[c];
    SCOPED_TRACE(clip.filename().string());
    const fs::path annexB = s_dir->path() / "stream.h264";
    int status = -1;
    RunCommand("ffmpeg -nostdin -loglevel error -y -i '" + clip.string() +
                   "' -c:v copy -bsf:v h264_mp4toannexb -f h264 '" + annexB.string() + "'",
               &status);
    ASSERT_EQ(status, 0);
    const std::vector<Fields> tool = ProtocDecode(CarPayloads(ReadBytes(annexB)), s_dir->path());
    const std::vector<recgen::CarFrame>& written = s_written.frames[c];
    const Track track = ReadTelemetry(clip, ParseFile(clip).info);
    ASSERT_TRUE(track.Ok()) << track.error;
    EXPECT_EQ(track.layout, "sei");
    ASSERT_EQ(tool.size(), written.size());
    ASSERT_EQ(track.fixes.size(), tool.size());
    ASSERT_EQ(track.accel.size(), tool.size());
    ASSERT_EQ(track.carSignals.size(), tool.size());
    const TrackClock start = SeiStartOfName(clip);
    ASSERT_TRUE(start.Known());
    for (std::size_t k = 0; k < tool.size(); ++k) {
      SCOPED_TRACE(k);
      const TrackFix& f = track.fixes[k];
      const Fields& t = tool[k];
      ASSERT_TRUE(f.position);
      EXPECT_NEAR(f.position->latitude, Num(t, "latitude_deg"), 1e-6);
      EXPECT_NEAR(f.position->longitude, Num(t, "longitude_deg"), 1e-6);
      EXPECT_NEAR(f.position->latitude, written[k].latitude, 1e-6);
      EXPECT_NEAR(*f.speedMps, Num(t, "vehicle_speed_mps"), 0.05);
      EXPECT_NEAR(*f.speedMps, written[k].speedMps, 0.05);
      EXPECT_NEAR(*f.headingDeg, Num(t, "heading_deg"), 1e-9);
      EXPECT_NEAR(f.offsetMs, written[k].offsetMs, 0.5);
      EXPECT_EQ(f.time, start.Plus(std::llround(f.offsetMs)));
      EXPECT_NEAR(track.accel[k].x * 9.80665, Num(t, "linear_acceleration_mps2_x"), 1e-9);
      EXPECT_NEAR(track.accel[k].y * 9.80665, Num(t, "linear_acceleration_mps2_y"), 1e-9);
      const CarSignalSample& s = track.carSignals[k];
      EXPECT_EQ(*s.brake, Word(t, "brake_applied", "false") == "true");
      EXPECT_EQ(*s.blinkerLeft, Word(t, "blinker_on_left", "false") == "true");
      EXPECT_EQ(*s.gear == CarGear::kDrive, Word(t, "gear_state", "GEAR_PARK") == "GEAR_DRIVE");
      EXPECT_EQ(*s.assist == DriverAssist::kAutosteer,
                Word(t, "autopilot_state", "NONE") == "AUTOSTEER");
      EXPECT_NEAR(*s.steeringWheelDeg, Num(t, "steering_wheel_angle"), 1e-4);
      EXPECT_NEAR(*s.acceleratorPercent, Num(t, "accelerator_pedal_position"), 1e-4);
    }
  }
}

// A camera without the car's SEI (x264 writes an SEI of its own into the
// first picture) is not claimed, and its start is the name's.
TEST_F(SeiCrossCheck, ACameraWithoutTheMessageIsNotClaimed) {
  const fs::path back = s_written.frontClips[0].parent_path() / "2025-06-01_10-00-00-back.mp4";
  ASSERT_TRUE(fs::exists(back));
  const Track track = ReadTelemetry(back, ParseFile(back).info);
  EXPECT_TRUE(track.Empty());
  EXPECT_EQ(SeiStartOfName(back), TrackClock::Local(1748772000000));
}

recgen::CarFrame FrameWithZeros() {
  recgen::CarFrame f;
  // Doubles of 2.0 and 0.5 are mostly zero bytes: the unit needs emulation
  // prevention, which the reader must undo.
  f.latitude = 2.0;
  f.longitude = 0.5;
  f.speedMps = 0;
  f.accelX = 1.0;
  return f;
}

TEST(SeiUnits, DamagedOrForeignUnitsGiveNothing) {
  const Bytes good = recgen::CarSeiNal(FrameWithZeros());
  const auto withByte = [&](std::size_t at, std::uint8_t v) {
    Bytes b = good;
    b[at] = v;
    return b;
  };
  struct Row {
    const char* what;
    Bytes nal;
    bool found;
  };
  const std::vector<Row> rows = {
      {"the unit as written", good, true},
      {"another NAL type", withByte(0, 0x05), false},
      {"another UUID", withByte(4, 0x43), false},
      {"another payload type", withByte(1, 4), false},
      {"cut in the message", Bytes(good.begin(), good.begin() + 30), false},
      {"a size past the end", withByte(2, 0xFE), false},
      {"only the header", Bytes{6}, false},
      {"empty", Bytes{}, false},
  };
  for (const Row& r : rows) {
    Track t;
    EXPECT_EQ(DecodeSeiNal(r.nal, 40, TrackClock::Local(0), t), r.found) << r.what;
    EXPECT_EQ(t.fixes.size(), r.found ? 1u : 0u) << r.what;
  }
  Track t;
  ASSERT_TRUE(DecodeSeiNal(good, 40, TrackClock::Local(1000), t));
  ASSERT_TRUE(t.fixes[0].position);
  EXPECT_EQ(t.fixes[0].position->latitude, 2.0);
  EXPECT_EQ(t.fixes[0].position->longitude, 0.5);
  EXPECT_EQ(t.fixes[0].time, TrackClock::Local(1040));
  EXPECT_NEAR(t.accel[0].x, 1.0 / 9.80665, 1e-12);
}

}  // namespace
