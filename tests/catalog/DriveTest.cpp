// Cameras, front-rear pairs and drives, and the queries playback walks a
// drive with.
#include <gtest/gtest.h>

#include "CatalogFakes.h"
#include "catalog/CameraNaming.h"
#include "catalog/MediaCatalog.h"

namespace {

// 08:00:00 on 2024-05-17 (UTC).
constexpr CalendarTime kEight = 1715932800;

// One row of a drive table, turned into a catalogue entry by Make. A recording lasts a minute
// unless durationMs says otherwise, and length stays 0 except for AVI rows that chain by their
// index length.
struct Rec {
  const char* path;  // below the card root
  int startSeconds;  // after 08:00:00; -1: the parse failed (no facts)
  std::uint32_t durationMs = 60000;
  TimeSpan length = 0;  // AVI index length
};

// Every entry sits below "/card/", with the path split at its last slash. "F/0800.MP4" gives the
// folder "F/" and the name "0800.MP4", while "0800F.MP4" keeps an empty folder and the whole name.
MediaEntry Make(const Rec& r) {
  MediaEntry e;
  e.root = "/card/";
  const std::string path = r.path;
  const std::size_t slash = path.rfind('/');
  e.subPath = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  e.name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A negative start leaves the facts as a fresh MediaEntry holds them, the state a failed parse
  // leaves. Such entries are expected to form drives of their own with a length of 0.
  if (r.startSeconds < 0) return e;
  e.facts.startTime = kEight + r.startSeconds;
  e.facts.durationMs = r.durationMs;
  e.facts.indexLengthSeconds = r.length;
  // Every recording weighs 1000 bytes, so a drive's size must be 1000 times its member count, as
  // the loop over Groups in the pairing test checks.
  e.facts.fileSizeBytes = 1000;
  return e;
}

// Replaces the whole entry list, then sorts by start time before building groups, the order every
// test here calls them in.
void Build(MediaCatalog& c, const std::vector<Rec>& recs) {
  std::vector<MediaEntry> entries;
  for (const Rec& r : recs) entries.push_back(Make(r));
  c.Entries() = std::move(entries);
  c.SortByStartTime();
  c.BuildGroups();
}

// The catalogue in order: drives split by " | ", recordings by ' ', a
// recording joined to the lead of its minute by '+'. "?" marks one that is
// not listed behind its lead.
std::string Describe(const MediaCatalog& c) {
  std::string out;
  // Index of the latest entry that plays on the first channel. A following entry is joined with
  // '+' only if LeadOf names this entry, and with '?' otherwise.
  int lead = -1;
  for (int i = 0; i < c.EntryCount(); ++i) {
    const MediaEntry& e = c.Entries()[i];
    // The lead moves before the separator is chosen, so a companion listed after a new lead is
    // compared against that lead and not an older one.
    if (c.PlaysOnFirstChannel(i)) lead = i;
    // The first entry gets no separator. Example: for 0800F, 0800R and 0801F, the rear is not on
    // the first channel and its lead is 0, so the result is "0800F.MP4+0800R.MP4 0801F.MP4".
    if (i > 0) {
      if (e.groupStart) out += " | ";
      else if (!c.PlaysOnFirstChannel(i)) out += c.LeadOf(i) == lead ? "+" : "?";
      else out += ' ';
    }
    // The folder is printed with the name, so folder-named channels such as "F/0800.MP4" and
    // "R/0800.MP4" stay apart.
    out += e.subPath + e.name;
  }
  return out;
}

// Whole seconds per drive, in Groups order. The division drops the remainder, so a drive of 209
// 600 ms reads as 209.
std::vector<std::uint64_t> DriveSeconds(const MediaCatalog& c) {
  std::vector<std::uint64_t> out;
  for (const MediaGroup& g : c.Groups()) out.push_back(g.durationMs / 1000);
  return out;
}

}  // namespace

// An upper-case F or R right before the extension decides, even against the folder. Otherwise a
// folder named F or R decides, with or without a trailing slash. Anything else, including names
// with no extension, counts as front.
TEST(Drives, CameraFromTheCompanionNaming) {
  struct Case {
    const char* folder;
    const char* name;
    Camera camera;
  };
  const Case cases[] = {
      {"/card/DCIM/", "20240601_083000_F.MP4", Camera::kFront},
      {"/card/DCIM/", "20240601_083000_R.MP4", Camera::kRear},
      {"/card/F/", "20240601_083000.MP4", Camera::kFront},
      {"/card/R/", "20240601_083000.MP4", Camera::kRear},
      {"/card/R", "20240601_083000.MP4", Camera::kRear},
      {"/card/R/", "AVI_0001F.AVI", Camera::kFront},  // the name's letter decides
      {"/card/F/", "AVI_0001R.AVI", Camera::kRear},
      {"/card/r/", "20240601_083000_r.MP4", Camera::kFront},  // upper case only
      {"/card/DCIM/", "FILE0001.MOV", Camera::kFront},
      {"", "R", Camera::kFront},
      {"/", ".R", Camera::kFront},
  };
  // The folder and name go into the failure message so a failing row can be told apart from the
  // others.
  for (const Case& c : cases) {
    EXPECT_EQ(CameraOfRecording(c.folder, c.name), c.camera) << c.folder << " " << c.name;
  }
}

// The same naming read the other ways: the camera folder a card is laid out
// in, and where a front recording's rear would lie.
TEST(Drives, CameraFoldersAndRearNamesFollowTheSameRule) {
  // The last folder component must be exactly an upper-case F or R to give a letter; '\0' means no
  // camera folder.
  const struct {
    const char* folder;
    char letter;
  } folders[] = {{"/card/Movie/F", 'F'},
                 {"/card/Movie/R/", 'R'},
                 {"/card/DCIM", '\0'},
                 {"/card/movie/r", '\0'},
                 {"", '\0'},
                 {"/", '\0'}};
  for (const auto& f : folders) EXPECT_EQ(CameraLetterOfFolder(f.folder), f.letter) << f.folder;

  // A front gives the rear-named file in its own folder first, then the same name in the R folder
  // beside it, and doubled slashes are kept. A rear, an empty stem and a name with no extension
  // give no candidates.
  const struct {
    const char* path;
    std::vector<std::string> rears;
  } paths[] = {
      {"/c/Movie/F/A_0001F.MP4", {"/c/Movie/F/A_0001R.MP4", "/c/Movie/R/A_0001R.MP4"}},
      {"/c/F//A_0001F.MP4", {"/c/F//A_0001R.MP4", "/c/R//A_0001R.MP4"}},
      {"/c/R/A_0001R.MP4", {}},  // a rear has no rear
      {"A_0001F.MP4", {"A_0001R.MP4"}},
      {"/a/.mp4", {}},
      {"/a.b/noext", {}},
      {"", {}},
  };
  for (const auto& p : paths) EXPECT_EQ(RearCandidatesOf(p.path), p.rears) << p.path;
}

// The three ways cameras name their channels, one table each.
TEST(Channels, LetterBeforeTheExtension) {
  const struct {
    const char* name;
    Camera camera;
  } cases[] = {
      {"20250301_100000_F.MP4", Camera::kFront},    {"20250301_100000R.MP4", Camera::kRear},
      {"20250301_100000_I.MP4", Camera::kInterior}, {"20250301_100000I.mp4", Camera::kInterior},
      {"20250301_100000_S.MP4", Camera::kSide},     {"20250301_100000S.AVI", Camera::kSide},
      {"20250301_100000_i.MP4", Camera::kFront},    {"20250301_100000_X.MP4", Camera::kFront},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CameraOfRecording("/card/DCIM/", c.name), c.camera) << c.name;
}

// A mode letter (N, E, P or M) may come before the channel letter. The name's channel still beats
// an R folder, and a mode letter alone means front.
TEST(Channels, RecordingModeThenChannel) {
  const struct {
    const char* folder;
    const char* name;
    Camera camera;
  } cases[] = {
      {"/card/", "20250301_100000_NF.mp4", Camera::kFront},
      {"/card/", "20250301_100000_NR.mp4", Camera::kRear},
      {"/card/", "20250301_100000_NI.mp4", Camera::kInterior},
      {"/card/", "20250301_100000_EI.mp4", Camera::kInterior},
      {"/card/", "20250301_100000_PR.mp4", Camera::kRear},
      {"/card/", "20250301_100000_MF.mp4", Camera::kFront},
      {"/card/R/", "20250301_100000_EF.mp4", Camera::kFront},  // the name wins
      {"/card/", "20250301_100000_N.mp4", Camera::kFront},
  };
  for (const auto& c : cases) EXPECT_EQ(CameraOfRecording(c.folder, c.name), c.camera) << c.name;
}

// Folder words match in any case (Front, REAR, cabin), single letters only in upper case, and CH1
// to CH4 in either case. Unknown folders report false and leave recordings on the front.
TEST(Channels, ChannelFolders) {
  const struct {
    const char* folder;
    bool known;
    Camera camera;
  } cases[] = {
      {"/card/Front/", true, Camera::kFront},    {"/card/REAR", true, Camera::kRear},
      {"/card/Inside", true, Camera::kInterior}, {"/card/INTERIOR/", true, Camera::kInterior},
      {"/card/cabin/", true, Camera::kInterior}, {"/card/F", true, Camera::kFront},
      {"/card/R/", true, Camera::kRear},         {"/card/I/", true, Camera::kInterior},
      {"/card/CH1", true, Camera::kFront},       {"/card/ch2/", true, Camera::kRear},
      {"/card/CH3", true, Camera::kInterior},    {"/card/CH4/", true, Camera::kSide},
      {"/card/MovieR/", true, Camera::kRear},    {"/card/i/", false, Camera::kFront},
      {"/card/CH5/", false, Camera::kFront},     {"/card/DCIM", false, Camera::kFront},
  };
  for (const auto& c : cases) {
    // Only the returned flag is checked here. Which camera a folder stands for is checked on the
    // next line, through a name that carries no channel letter.
    Camera camera = Camera::kFront;
    EXPECT_EQ(CameraOfFolder(c.folder, camera), c.known) << c.folder;
    EXPECT_EQ(CameraOfRecording(c.folder, "20250301_100000.MP4"), c.camera) << c.folder;
  }
}

// Where a recording opened on its own finds its other channels.
TEST(Channels, OtherChannelsOfOneRecording) {
  // Paths where the wanted channel's recording of the same minute may lie, in the listed order.
  // Asking for the channel the path already is, or giving an empty stem, yields nothing.
  const struct {
    const char* path;
    Camera camera;
    std::vector<std::string> candidates;
  } cases[] = {
      {"/c/A_0001_F.MP4", Camera::kInterior, {"/c/A_0001_I.MP4"}},
      {"/c/A_0001_NF.mp4", Camera::kSide, {"/c/A_0001_NS.mp4"}},
      {"/c/CH1/A_0001.MP4", Camera::kSide, {"/c/CH4/A_0001.MP4"}},
      {"/c/ch1/A_0001.MP4",
       Camera::kRear,
       {"/c/ch1/A_000R.MP4", "/c/chR/A_000R.MP4", "/c/ch2/A_0001.MP4"}},
      {"/c/Front/A_0001F.MP4",
       Camera::kInterior,
       {"/c/Front/A_0001I.MP4", "/c/Inside/A_0001I.MP4", "/c/Inside/A_0001F.MP4",
        "/c/Interior/A_0001I.MP4", "/c/Interior/A_0001F.MP4", "/c/Cabin/A_0001I.MP4",
        "/c/Cabin/A_0001F.MP4"}},
      {"/c/F/A_0001F.MP4",
       Camera::kRear,
       {"/c/F/A_0001R.MP4", "/c/R/A_0001R.MP4", "/c/R/A_0001F.MP4"}},
      {"/c/I/A_0001I.MP4", Camera::kInterior, {}},
      {"/a/.mp4", Camera::kSide, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChannelCandidatesOf(c.path, c.camera), c.candidates) << c.path;
}

// Rules the rows show: another channel 1 s off a front pairs with it, 3 s off does not, and of two
// candidates the closer one wins. A recording 62 s after a 60 s one continues the drive, while 63
// s starts a new one. Equal start times sort by path.
TEST(Drives, PairingChainingAndOrder) {
  struct Case {
    const char* title;
    std::vector<Rec> recs;
    const char* expected;
    std::vector<std::uint64_t> driveSeconds;
  };
  const Case cases[] = {
      {"suffix naming in one folder",
       {{"0801R.MP4", 61}, {"0800F.MP4", 0}, {"0800R.MP4", 1}, {"0801F.MP4", 60}},
       "0800F.MP4+0800R.MP4 0801F.MP4+0801R.MP4",
       {120}},
      {"folder naming",
       {{"R/0800.MP4", 0}, {"F/0800.MP4", 0}, {"F/0801.MP4", 60}, {"R/0801.MP4", 59}},
       "F/0800.MP4+R/0800.MP4 F/0801.MP4+R/0801.MP4",
       {120}},
      {"a minute without its rear",
       {{"0800F.MP4", 0},
        {"0800R.MP4", 0},
        {"0801F.MP4", 60},
        {"0802F.MP4", 120},
        {"0802R.MP4", 120}},
       "0800F.MP4+0800R.MP4 0801F.MP4 0802F.MP4+0802R.MP4",
       {180}},
      {"a rear without its front sits at its own time",
       {{"0800F.MP4", 0},
        {"0800R.MP4", 0},
        {"0801R.MP4", 60},
        {"0802F.MP4", 120},
        {"0802R.MP4", 120}},
       "0800F.MP4+0800R.MP4 0801R.MP4 0802F.MP4+0802R.MP4",
       {180}},
      {"a parking gap makes two drives",
       {{"0800F.MP4", 0},
        {"0800R.MP4", 0},
        {"0801F.MP4", 62},
        {"0801R.MP4", 62},
        {"0805F.MP4", 300},
        {"0805R.MP4", 300}},
       "0800F.MP4+0800R.MP4 0801F.MP4+0801R.MP4 | 0805F.MP4+0805R.MP4",
       {120, 60}},
      {"three seconds late is a new drive",
       {{"0800F.MP4", 0}, {"0801F.MP4", 63}},
       "0800F.MP4 | 0801F.MP4",
       {60, 60}},
      {"mixed containers chain by their durations",
       {{"A0800F.AVI", 0, 60000, 60},
        {"A0800R.AVI", 0, 60000, 60},
        {"M0801F.MOV", 60, 59600},
        {"M0801R.MOV", 60, 59600},
        {"V0802F.mp4", 120, 30000},
        {"V0802R.mp4", 121, 30000},
        {"V0803F.mp4", 150, 60000}},
       "A0800F.AVI+A0800R.AVI M0801F.MOV+M0801R.MOV V0802F.mp4+V0802R.mp4 V0803F.mp4",
       {209}},
      {"an AVI without a duration chains by its index length",
       {{"A0800F.AVI", 0, 0, 60}, {"A0801F.AVI", 60, 0, 60}},
       "A0800F.AVI A0801F.AVI",
       {0}},
      {"equal start times: the first front by path pairs, the other is a drive of its own",
       {{"B/0800F.MP4", 0}, {"A/0800F.MP4", 0}, {"A/0800R.MP4", 0}},
       "A/0800F.MP4+A/0800R.MP4 | B/0800F.MP4",
       {60, 60}},
      {"the closest rear wins, the other stays alone",
       {{"0800F.MP4", 0}, {"X/0800R.MP4", 2}, {"Y/0800R.MP4", 1}},
       "0800F.MP4+Y/0800R.MP4 | X/0800R.MP4",
       {60, 60}},
      {"more than two seconds apart is no pair",
       {{"0800F.MP4", 0}, {"0800R.MP4", 3}},
       "0800F.MP4 | 0800R.MP4",
       {60, 60}},
      {"recordings without facts pair with nothing and stand alone",
       {{"BAD1F.MP4", -1}, {"BAD1R.MP4", -1}, {"0800F.MP4", 0}, {"0800R.MP4", 0}},
       "BAD1F.MP4 | BAD1R.MP4 | 0800F.MP4+0800R.MP4",
       {0, 0, 60}},
      {"a card of rears only", {{"0800R.MP4", 0}, {"0801R.MP4", 60}}, "0800R.MP4 0801R.MP4", {120}},
      {"three channels, the cabin missing for a minute",
       {{"0800_I.MP4", 1},
        {"0800_F.MP4", 0},
        {"0800_R.MP4", 0},
        {"0801_F.MP4", 60},
        {"0801_R.MP4", 61}},
       "0800_F.MP4+0800_R.MP4+0800_I.MP4 0801_F.MP4+0801_R.MP4",
       {120}},
      {"four channel folders, listed front, rear, interior, side",
       {{"CH4/0800.MP4", 0}, {"CH3/0800.MP4", 0}, {"CH2/0800.MP4", 0}, {"CH1/0800.MP4", 0}},
       "CH1/0800.MP4+CH2/0800.MP4+CH3/0800.MP4+CH4/0800.MP4",
       {60}},
      {"without a front the first channel present leads and the others join it",
       {{"0800_I.MP4", 1}, {"0800_R.MP4", 0}, {"0801_I.MP4", 60}},
       "0800_R.MP4+0800_I.MP4 0801_I.MP4",
       {120}},
      {"one recording per channel and minute, the closest",
       {{"0800_F.MP4", 0}, {"X/0800_I.MP4", 2}, {"Y/0800_I.MP4", 1}},
       "0800_F.MP4+Y/0800_I.MP4 | X/0800_I.MP4",
       {60, 60}},
  };
  // SCOPED_TRACE puts the case title on every failure, since all cases share one loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    MediaCatalog catalog;
    Build(catalog, c.recs);
    EXPECT_EQ(Describe(catalog), c.expected);
    // A drive's length adds only first-channel durations. In the AVI case without durations, the
    // two files chain by their 60 s index lengths, yet the drive reads 0 seconds.
    EXPECT_EQ(DriveSeconds(catalog), c.driveSeconds);
    // Every entry belongs to the drive whose range holds it.
    for (const MediaGroup& g : catalog.Groups()) {
      // Holds because Make gives each entry 1000 bytes. The inner loop checks that a drive's
      // members are the run firstEntry to firstEntry+memberCount-1 of the sorted list.
      EXPECT_EQ(g.fileSize, catalog.Entries()[g.firstEntry].facts.fileSizeBytes * g.memberCount);
      for (int k = 0; k < g.memberCount; ++k)
        EXPECT_EQ(catalog.DriveOf(g.firstEntry + k), g.number);
    }
  }
}

// Each channel found through any recording of its minute; the channels a
// drive plays beside its first one.
TEST(Drives, ChannelsOfAMinuteAndOfADrive) {
  // Folder words name the channels here: Cabin at 1 s joins the 08:00 minute, and the lone rear an
  // hour later is a drive of its own.
  MediaCatalog c;
  Build(c, {{"Front/0800.MP4", 0},
            {"Rear/0800.MP4", 0},
            {"Cabin/0800.MP4", 1},
            {"Front/0801.MP4", 60},
            {"Cabin/0801.MP4", 60},
            {"Rear/0900.MP4", 3600}});
  ASSERT_EQ(Describe(c),
            "Front/0800.MP4+Rear/0800.MP4+Cabin/0800.MP4 "
            "Front/0801.MP4+Cabin/0801.MP4 | Rear/0900.MP4");
  // For each entry: its lead, the index of each channel in its minute (-1 for none) and its
  // companion. Entry 6 lies past the end, so every query gives -1.
  const struct {
    int entry, lead, front, rear, interior, side, companion;
  } rows[] = {
      {0, 0, 0, 1, 2, -1, 1},      {1, 0, 0, 1, 2, -1, -1},  {2, 0, 0, 1, 2, -1, -1},
      {3, 3, 3, -1, 4, -1, -1},    {4, 3, 3, -1, 4, -1, -1}, {5, 5, -1, 5, -1, -1, -1},
      {6, -1, -1, -1, -1, -1, -1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.entry);
    EXPECT_EQ(c.LeadOf(r.entry), r.lead);
    EXPECT_EQ(c.ChannelOf(r.entry, Camera::kFront), r.front);
    EXPECT_EQ(c.ChannelOf(r.entry, Camera::kRear), r.rear);
    EXPECT_EQ(c.ChannelOf(r.entry, Camera::kInterior), r.interior);
    EXPECT_EQ(c.ChannelOf(r.entry, Camera::kSide), r.side);
    // Only the lead has a companion, and only when its minute has a rear: entry 3 has an interior
    // but gets -1.
    EXPECT_EQ(c.CompanionOf(r.entry), r.companion);
  }
  // The argument is a drive number: drive 0 plays rear and interior beside its front, drive 1 is a
  // lone rear, and drive 2 does not exist.
  EXPECT_EQ(c.CompanionChannels(0), (std::vector<Camera>{Camera::kRear, Camera::kInterior}));
  EXPECT_TRUE(c.CompanionChannels(1).empty());
  EXPECT_TRUE(c.CompanionChannels(2).empty());
}

TEST(Drives, PlaybackQueries) {
  FakeList list;
  MediaCatalog c;
  c.Attach(&list, &list);
  Build(c, {{"0800F.MP4", 0},
            {"0800R.MP4", 0},
            {"0801R.MP4", 60},
            {"0802F.MP4", 120},
            {"0830F.MP4", 1800},
            {"0830R.MP4", 1801}});
  ASSERT_EQ(Describe(c), "0800F.MP4+0800R.MP4 0801R.MP4 0802F.MP4 | 0830F.MP4+0830R.MP4");
  // A rear listed behind a front points at it through partner. A rear with no front keeps its
  // camera but plays on the first channel.
  EXPECT_EQ(c.Entries()[1].partner, 0);
  EXPECT_EQ(c.Entries()[2].camera, Camera::kRear);

  struct Row {
    int entry, companion;
    bool first;
    int drive, next, previous;
  };
  // Next and previous step over companions: from the rear at 1 the next is 2, and 2's previous is
  // the lead 0, not 1. Both give -1 at a drive's ends.
  const Row rows[] = {
      {0, 1, true, 0, 2, -1},      {1, -1, false, 0, 2, -1},   {2, -1, true, 0, 3, 0},
      {3, -1, true, 0, -1, 2},     {4, 5, true, 1, -1, -1},    {5, -1, false, 1, -1, -1},
      {-1, -1, false, -1, -1, -1}, {6, -1, false, -1, -1, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.entry);
    EXPECT_EQ(c.CompanionOf(r.entry), r.companion);
    EXPECT_EQ(c.PlaysOnFirstChannel(r.entry), r.first);
    EXPECT_EQ(c.DriveOf(r.entry), r.drive);
    EXPECT_EQ(c.NextInDrive(r.entry), r.next);
    EXPECT_EQ(c.PreviousInDrive(r.entry), r.previous);
  }
  // Only first-channel recordings are listed, so 0800R is absent from drive 0.
  EXPECT_EQ(c.DriveRecordings(0), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(c.DriveRecordings(1), (std::vector<int>{4}));
  EXPECT_TRUE(c.DriveRecordings(2).empty());
  EXPECT_TRUE(c.DriveRecordings(-1).empty());

  // Auto-advance: on through the drive, then into the next one, then stop.
  ASSERT_EQ(c.Select(1), 1);  // a rear stays selected as itself
  // Selecting a rear keeps it current, and advancing goes on to the next first-channel recording,
  // 2.
  EXPECT_EQ(c.CurrentIndex(), 1);
  EXPECT_EQ(c.NextIndex(), 2);
  ASSERT_EQ(c.Select(3), 1);
  // Auto-advance crosses into the next drive even though NextInDrive(3) is -1. In the last drive
  // it ends with -1.
  EXPECT_EQ(c.NextIndex(), 4);
  ASSERT_EQ(c.Select(5), 1);
  EXPECT_EQ(c.CurrentGroup(), 1);
  EXPECT_EQ(c.NextIndex(), -1);
  ASSERT_EQ(c.SelectGroupFirst(1), 1);
  EXPECT_EQ(c.CurrentIndex(), 4);
  EXPECT_EQ(c.NextIndex(), -1);

  // The lists show the drives: length of the first channel, size of all.
  ASSERT_EQ(list.groupRows.size(), 2u);
  // 180 000 ms is the three first-channel minutes 0800F, 0801R and 0802F. The 4000 bytes count all
  // four entries, the rear 0800R included.
  EXPECT_EQ(list.groupRows[0].durationMs, 180000u);
  EXPECT_EQ(list.groupRows[0].fileSize, 4000u);
  // One file row per entry, companions included.
  ASSERT_EQ(list.fileRows.size(), 6u);
  EXPECT_EQ(list.fileRows[2].name, "0801R.MP4");
  EXPECT_EQ(list.fileRows[2].indexInGroup, 2);
}
