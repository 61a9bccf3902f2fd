// The current entry and the track loaded for it.
#include <gtest/gtest.h>

#include <algorithm>

#include "CatalogFakes.h"
#include "catalog/MediaCatalog.h"

namespace {

struct Rig {
  FakeList list;
  MediaCatalog catalog;
  Rig() { catalog.Attach(&list, &list); }
  void Add(std::vector<MediaEntry> entries) {
    catalog.Entries() = std::move(entries);
    catalog.SortByStartTime();
    catalog.BuildGroups();
    list.log.clear();
  }
};

// 1 deg 30 min and 2 deg 45 min, as the camera stores them.
TrackFix At130(bool valid = true) { return Fix(1.5, 2.75, valid, -5, 88, 90); }

std::vector<TrackFix> Route(int n) {
  std::vector<TrackFix> fixes;
  for (int i = 0; i < n; ++i)
    fixes.push_back(Fix(22.5 + i * 0.01 / 60, 114, true, 10, i, 2 * (i % 180)));
  return fixes;
}

// The fixes a route export writes: valid, with a position.
long PlacedFixes(const Track& t) {
  return std::count_if(t.fixes.begin(), t.fixes.end(), [](const TrackFix& f) { return f.Valid(); });
}

void ExpectAt(const TrackFix& f, double latitude, double longitude) {
  ASSERT_TRUE(f.position);
  EXPECT_NEAR(f.position->latitude, latitude, 1e-9);
  EXPECT_NEAR(f.position->longitude, longitude, 1e-9);
}

}  // namespace

TEST(CurrentEntry, SelectMarksRowsAndFindsTheGroup) {
  TempDir dir("select");
  Rig rig;
  auto a = PutRecording(dir.str(), "", "FILE0001.AVI", {});
  auto b = PutRecording(dir.str(), "", "FILE0002.AVI", {});
  auto c = PutRecording(dir.str(), "", "FILE0003.AVI", {});
  a.facts.startTime = 1000;
  b.facts.startTime = 1060;  // a lasts 60 s: b continues it
  c.facts.startTime = 5000;
  rig.Add({a, b, c});

  EXPECT_EQ(rig.catalog.Select(3), 0);
  EXPECT_EQ(rig.catalog.Select(-1), 0);
  EXPECT_EQ(rig.catalog.CurrentIndex(), -1);
  EXPECT_EQ(rig.catalog.NextIndex(), -1);

  ASSERT_EQ(rig.catalog.Select(1), 1);
  EXPECT_EQ(rig.catalog.CurrentGroup(), 0);
  EXPECT_EQ(rig.catalog.NextIndex(), 2);
  rig.list.log.clear();
  ASSERT_EQ(rig.catalog.Select(2), 1);
  EXPECT_EQ(rig.catalog.CurrentGroup(), 1);
  EXPECT_EQ(rig.catalog.NextIndex(), -1);
  // Old marks go, new ones come and are scrolled into view (group row, file row).
  EXPECT_EQ(rig.list.log, (std::vector<std::string>{"unmark 0", "unmark 1", "mark 1", "show 1",
                                                    "mark 2", "show 2"}));
  rig.list.log.clear();
  ASSERT_EQ(rig.catalog.SelectGroupFirst(0), 1);
  EXPECT_EQ(rig.catalog.CurrentIndex(), 0);
  EXPECT_EQ(rig.list.log, (std::vector<std::string>{"unmark 1", "unmark 2", "mark 0", "mark 0"}));
  EXPECT_EQ(rig.catalog.SelectGroupFirst(2), 0);
  EXPECT_EQ(rig.catalog.CurrentPath(), dir.str() + "FILE0001.AVI");
  EXPECT_EQ(rig.catalog.PathOf(7), "");
}

// What LoadTelemetry reads is the current file's track: the camera's
// records in degrees, m/s and g, each fix and sample at its time.
TEST(LoadTelemetry, PayloadRecordsInTheModelsUnits) {
  TempDir dir("load");
  Rig rig;
  const std::vector<TrackFix> fixes{At130(), At130(false), Fix(200, 1), Fix(-1.5, 2.75)};
  const std::vector<MotionSample> samples(20, G(0.03125, 0.0625, 0.09375));
  rig.Add({PutRecording(dir.str(), "DCIM/", "FILE0001.MOV", fixes, samples, 0, 0)});
  ASSERT_EQ(rig.catalog.LoadTelemetry(0), 1);
  EXPECT_EQ(rig.catalog.CurrentIndex(), 0);
  const Track t = rig.catalog.ReadTrackOf(0);
  ASSERT_EQ(t.fixes.size(), 4u);
  ExpectAt(t.fixes[0], 1.5, 2.75);
  EXPECT_TRUE(t.fixes[0].Valid());
  EXPECT_FALSE(t.fixes[1].Valid());   // its position is kept, the fix is not good
  EXPECT_FALSE(t.fixes[2].position);  // 200 degrees: no place on the map
  ExpectAt(t.fixes[3], -1.5, 2.75);
  EXPECT_NEAR(*t.fixes[0].speedMps, 88 / 3.6, 1e-9);
  EXPECT_EQ(*t.fixes[0].headingDeg, 90);
  EXPECT_EQ(*t.fixes[0].altitudeM, -5);
  // A rate of 0 counts as one fix a second.
  EXPECT_EQ(t.fixes[3].offsetMs, 3000);
  EXPECT_EQ(PlacedFixes(t), 2);
  // Three-byte counts on the file's ±4 G; no stated rate: the 20 samples
  // spread over 60 000 ms.
  ASSERT_EQ(t.accel.size(), 20u);
  EXPECT_DOUBLE_EQ(t.accel[0].z, 3 * 4 / 128.0);
  EXPECT_DOUBLE_EQ(t.accel[1].offsetMs, 3000);
  EXPECT_TRUE(t.accelTimed);
}

TEST(LoadTelemetry, DataTrackFixesOnlyForLowerCaseMp4) {
  TempDir dir("track");
  Rig rig;
  auto lower = PutRecording(dir.str(), "", "FILE0001.mp4", {});
  ChangeRecord(lower, [](MediaInfo& info) {
    info.gpsFixes = {CameraRecord(At130()), CameraRecord(At130(false)), CameraRecord(At130())};
    info.gsensorSamples = {GSensorWideSample{64, 128, 192}, GSensorWideSample{4, 5, 6}};
    info.gsensorAttr = {50, 8, 0, 0};
  });
  auto upper = PutRecording(dir.str(), "", "FILE0002.MP4", {Fix(22, 114)});
  ChangeRecord(upper, [](MediaInfo& info) { info.gpsFixes = {CameraRecord(At130())}; });
  upper.facts.startTime = 100;
  rig.Add({lower, upper});

  ASSERT_EQ(rig.catalog.LoadTelemetry(0), 1);
  // Invalid track records are kept but not placed (they would pull the
  // route to 0,0).
  const Track t = rig.catalog.ReadTrackOf(0);
  EXPECT_EQ(t.fixes.size(), 3u);
  EXPECT_EQ(PlacedFixes(t), 2);
  ASSERT_EQ(t.accel.size(), 2u);
  EXPECT_DOUBLE_EQ(t.accel[0].x, 64 * 8 / 128.0 / 64);  // the whole 32-bit value counts
  EXPECT_DOUBLE_EQ(t.accel[1].offsetMs, 20);            // 50 a second

  ASSERT_EQ(rig.catalog.LoadTelemetry(1), 1);
  // ".MP4" in capitals takes its route from the payload.
  const Track upperTrack = rig.catalog.ReadTrackOf(1);
  ASSERT_EQ(upperTrack.fixes.size(), 1u);
  ExpectAt(upperTrack.fixes[0], 22, 114);
}

TEST(LoadTelemetry, PayloadsBeyondTheFileAndMissingFiles) {
  TempDir dir("beyond");
  Rig rig;
  auto e = PutRecording(dir.str(), "", "FILE0001.MOV", Route(3), {G(0, 0, 0)});
  ChangeRecord(e, [](MediaInfo& info) {
    info.gpsSize += 32;  // claims one record more than the file holds
    info.gsensorOffset = UINT64_MAX - 1;
  });
  auto gone = e;
  gone.name = "FILE0002.MOV";
  gone.facts.startTime = 50;
  rig.Add({e, gone});
  ASSERT_EQ(rig.catalog.LoadTelemetry(0), 1);
  // The three complete records are kept, the one cut off by the end is not.
  const Track cut = rig.catalog.ReadTrackOf(0);
  EXPECT_EQ(cut.fixes.size(), 3u);
  EXPECT_TRUE(cut.cutOff);
  EXPECT_TRUE(cut.accel.empty());

  const Track missing = rig.catalog.ReadTrackOf(1);  // no such file on disk
  EXPECT_FALSE(missing.Ok());
  EXPECT_TRUE(missing.fixes.empty());
  EXPECT_EQ(rig.catalog.LoadTelemetry(2), 0);
  EXPECT_EQ(rig.catalog.LoadTelemetry(-1), 0);
}
