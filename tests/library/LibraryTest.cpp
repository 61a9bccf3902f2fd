// The library over generated cards, each case on every back end: SQLite
// always, PostgreSQL with PostGIS when VANTREL_TEST_PG_URL names a server
// (each case in a schema of its own there).
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "catalog/DriveMoments.h"
#include "library/CardIndexer.h"
#include "library/Library.h"
#include "library/LibraryExport.h"
#include "library/LibraryGeo.h"
#include "library/PostgresBackend.h"
#include "library/RouteSimplifier.h"
#include "library/SqliteBackend.h"
#include "telemetry/ParserTestSupport.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Where two of the drives cross, one going east, one going north.
constexpr double kCrossLat = 48.8600, kCrossLon = 2.3400;

// A card to generate, plus what the tests expect of it: haversineM and crossingMs start at their
// defaults here and WriteCard fills them from the route it generates, so a card must be written
// before those two fields are read.
struct GeneratedCard {
  std::string name;
  recgen::DateTime start;
  std::vector<recgen::Waypoint> way;
  bool brakes = false;           // a hard braking in the second minute
  double haversineM = 0;         // along every generated fix
  std::int64_t crossingMs = -1;  // when the route is nearest the crossing
  double speedField = 1;         // the camera's speed field over the true speed
};

// The east and north routes share a point: east runs along latitude 48.86 through longitude 2.34,
// north along longitude 2.34 through latitude 48.86, so both pass kCrossLat/kCrossLon. Lyon is
// hundreds of kilometres away and matches neither. Only east sets brakes.
std::vector<GeneratedCard> Cards() {
  return {
      {"east", {2024, 5, 17, 8, 30, 0}, {{48.8600, 2.3280, 40}, {48.8600, 2.3500, 40}}, true},
      {"north", {2024, 5, 18, 17, 5, 0}, {{48.8500, 2.3400, 50}, {48.8690, 2.3400, 50}}},
      {"lyon", {2024, 5, 19, 12, 0, 0}, {{45.7600, 4.8300, 45}, {45.7700, 4.8450, 45}}},
  };
}

// One minute per recording, named as a camera of suffix letters names them.
void WriteCard(GeneratedCard& card, const fs::path& dir) {
  // The code below treats fix i as i seconds into the drive: crossingMs is i * 1000 and each 60
  // fixes become one 60000 ms recording.
  const std::vector<TrackFix> route = recgen::MakeRouteAlong(card.way, card.start, 1);
  // Keeps the nearest fix seen so far; the strict comparison keeps the earliest fix when two are
  // equally near.
  double best = 1e18;
  for (std::size_t i = 0; i < route.size(); ++i) {
    const GeoPosition& p = *route[i].position;
    const double toCross = GreatCircleMetres(p.latitude, p.longitude, kCrossLat, kCrossLon);
    if (toCross < best) best = toCross, card.crossingMs = static_cast<std::int64_t>(i) * 1000;
    // Sums the great-circle legs between consecutive fixes, the total the day statistics are
    // checked against to within 1%.
    if (i == 0) continue;
    const GeoPosition& q = *route[i - 1].position;
    card.haversineM += GreatCircleMetres(q.latitude, q.longitude, p.latitude, p.longitude);
  }
  // Cuts the route into recordings of 60 fixes numbered from 1. For example, 150 fixes give
  // recordings of 60, 60 and 30 fixes, numbered 1 to 3. The last may hold fewer fixes, but every
  // recording still claims 60000 ms.
  for (std::size_t first = 0, n = 1; first < route.size(); first += 60, ++n) {
    recgen::RecordingRecipe rec;
    rec.container = recgen::Container::kMov;
    rec.route.assign(
        route.begin() + static_cast<std::ptrdiff_t>(first),
        route.begin() + static_cast<std::ptrdiff_t>(std::min(first + 60, route.size())));
    // Scales the speed the camera writes without moving the positions. This dereferences speedMps,
    // so every generated fix must carry a speed.
    for (TrackFix& f : rec.route) f.speedMps = *f.speedMps * card.speedField;
    rec.durationMs = 60000;
    const double seconds = 60;
    std::vector<recgen::GSensorEvent> events;
    // The brake is placed only in recording 2 of a braking card. The crossing test then looks for
    // its moment about 81 s into the drive.
    if (card.brakes && n == 2) events.push_back({recgen::GSensorEvent::kBrake, 20, 2, 0.6});
    // Seeding with the recording number gives each minute its own sensor series, and the same
    // series on every run.
    rec.gsensor = recgen::MakeGSensorSeries(seconds, 10, 8, events, static_cast<unsigned>(n));
    // Each recording starts `first` fixes after the card's start, so its file name carries its own
    // time.
    const recgen::DateTime start = card.start.Plus(static_cast<std::int64_t>(first));
    std::string folder, name;
    // ASSERT_TRUE inside a void function returns from WriteCard, so a name that cannot be made
    // leaves the card without that recording or any after it. The folder output is not used; every
    // file goes into DCIM.
    ASSERT_TRUE(recgen::ChannelRecordingName(recgen::ChannelNaming::kLetterSuffix, rec.container,
                                             static_cast<int>(n), start, false, 0, folder, name));
    fs::create_directories(dir / "DCIM");
    WriteRec(dir / "DCIM" / name, rec);
  }
}

// An unset variable gives an empty string, which makes SetUp skip the PostgreSQL cases.
std::string PgUrl() {
  const char* url = std::getenv("VANTREL_TEST_PG_URL");
  return url ? url : "";
}

// Opens a connection for this one batch of statements. PQexec runs them all in order and reports
// the status of the last one.
void PgExec(const std::string& url, const std::string& sql) {
  PGconn* c = PQconnectdb(url.c_str());
  ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
  // Raising the message level hides notices such as the one CREATE EXTENSION IF NOT EXISTS gives
  // when PostGIS is already installed.
  PGresult* r = PQexec(c, ("SET client_min_messages = warning; " + sql).c_str());
  const ExecStatusType status = PQresultStatus(r);
  EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
}

// Parameterised by back end name, "sqlite" or "postgresql", as listed in the instantiation below.
class LibraryTest : public ::testing::TestWithParam<std::string> {
 protected:
  // The cards are generated once for the whole suite and shared by every case and back end. A case
  // that must change a card works on a copy made by CopyCard.
  static void SetUpTestSuite() {
    s_dir = new TempDir("library-cards");
    s_cards = new std::vector<GeneratedCard>(Cards());
    for (GeneratedCard& c : *s_cards) WriteCard(c, s_dir->path() / c.name);
  }
  static void TearDownTestSuite() {
    delete s_dir;
    delete s_cards;
  }

  // Every case gets its own work folder. For SQLite the database file lives in it, so each case
  // starts with an empty library.
  void SetUp() override {
    m_work = std::make_unique<TempDir>("library-work");
    if (GetParam() == "sqlite") {
      m_db = (m_work->path() / "library.sqlite").string();
      return;
    }
    const std::string url = PgUrl();
    // A skip inside SetUp leaves m_schema empty, so TearDown drops nothing.
    if (url.empty()) GTEST_SKIP() << "VANTREL_TEST_PG_URL names no server";
    static int serial = 0;
    // The process id and a counter keep schemas apart across concurrent test processes and
    // successive cases; the third case in process 4242 gets "t4242_3".
    m_schema = "t" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
    // PostGIS goes in public, and the case's tables go in a schema of their own.
    PgExec(url, "CREATE EXTENSION IF NOT EXISTS postgis SCHEMA public; CREATE SCHEMA " + m_schema);
    // Appends a URL-encoded search_path option, adding "?" or "&" depending on whether the URL
    // already has parameters. For example, ".../db" becomes
    // ".../db?options=-csearch_path%3Dt4242_3,public". Keeping public in the path lets the PostGIS
    // types be found.
    m_db = url + (url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
           m_schema + ",public";
  }
  // CASCADE removes every table and index the case created in its schema.
  void TearDown() override {
    if (!m_schema.empty()) PgExec(PgUrl(), "DROP SCHEMA " + m_schema + " CASCADE");
  }

  std::unique_ptr<Library> Open() { return OpenLibrary(m_db); }
  static fs::path CardDir(int i) {
    return s_dir->path() / (*s_cards)[static_cast<std::size_t>(i)].name;
  }
  // A copy of card `i` this case may change.
  fs::path CopyCard(int i, const std::string& as) {
    const fs::path to = m_work->path() / as;
    fs::copy(CardDir(i), to, fs::copy_options::recursive);
    return to;
  }
  // A failed index is recorded as a test failure but still handed to Add, so the case continues.
  static AddResult AddCard(Library& library, const fs::path& dir) {
    IndexedCard card;
    std::string error;
    EXPECT_TRUE(IndexCard(dir.string(), card, error)) << error;
    return library.Add(card);
  }
  // Adds the cards in the order east, north, lyon. The later tests index `found`, `days` and the
  // snapshot by that order.
  void AddAll(Library& library) {
    for (int i = 0; i < 3; ++i) AddCard(library, CardDir(i));
  }

  static TempDir* s_dir;
  static std::vector<GeneratedCard>* s_cards;
  std::unique_ptr<TempDir> m_work;
  std::string m_db, m_schema;
};

TempDir* LibraryTest::s_dir = nullptr;
std::vector<GeneratedCard>* LibraryTest::s_cards = nullptr;

// This test expects Find to return east before north, in the order they were added.
TEST_P(LibraryTest, FindsTheTwoDrivesThroughACrossingWithTheirMoments) {
  auto library = Open();
  AddAll(*library);
  LibraryQuery q;
  q.nearLat = kCrossLat, q.nearLon = kCrossLon, q.radiusM = 200;
  const std::vector<DriveMatch> found = library->Find(q);
  ASSERT_EQ(found.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const GeneratedCard& card = (*s_cards)[i];
    SCOPED_TRACE(card.name);
    EXPECT_EQ(found[i].drive.cardName, card.name);
    EXPECT_TRUE(found[i].drive.reachable);
    ASSERT_EQ(found[i].moments.size(), 1u);
    const LibraryMoment& m = found[i].moments[0];
    EXPECT_LE(*m.distanceM, 5.0);
    // The tolerance of 1.5 s allows for the one-second spacing of the fixes.
    EXPECT_NEAR(static_cast<double>(m.driveMs), static_cast<double>(card.crossingMs), 1500);
    // The recording to open and the time in it, as the drive's minutes lie.
    EXPECT_EQ(m.recording.rfind("DCIM/", 0), 0u) << m.recording;
    // A drive's time maps to its minute's file: at 75000 ms into the drive, the moment lies 15000
    // ms into the second recording.
    EXPECT_EQ(m.recordingMs, m.driveMs % 60000);
  }
  // The filters narrow the same search: a day, a camera nobody has, an event.
  q.fromDay = q.toDay = "2024-05-18";
  ASSERT_EQ(library->Find(q).size(), 1u);
  EXPECT_EQ(library->Find(q)[0].drive.cardName, "north");
  q.fromDay = q.toDay = "";
  q.camera = "rear";
  EXPECT_TRUE(library->Find(q).empty());
  // The events of the east drive (a hard stop felt by the G-sensor),
  // found by their kind and near the place.
  const std::int64_t east = found[0].drive.id;
  const auto events = library->Events(east);
  ASSERT_EQ(events.size(), 1u);
  q.camera = "front";
  q.eventKind = events[0].kind;
  // The radius is widened so the brake, which happens some way along the east route from the
  // crossing, still falls inside the search.
  q.radiusM = 2000;
  const auto byKind = library->Find(q);
  ASSERT_EQ(byKind.size(), 1u);
  EXPECT_EQ(byKind[0].drive.id, east);
  ASSERT_EQ(byKind[0].moments.size(), 1u);
  EXPECT_NEAR(static_cast<double>(byKind[0].moments[0].driveMs), 60000 + 21000, 2000);
  EXPECT_EQ(byKind[0].moments[0].recordingMs, events[0].recordingMs);
  // Moving the centre 0.01 degrees of latitude south, with a 500 m radius, leaves the brake
  // outside the search.
  q.nearLat = 48.8500;  // 1.1 km south of it
  q.radiusM = 500;
  EXPECT_TRUE(library->Find(q).empty());
  // A box drawn on the map over the Lyon drive only.
  LibraryQuery box;
  // This band of latitude lies between the Lyon route's two ends, so only that route crosses it;
  // the Paris drives are around latitude 48.86.
  box.box = GeoBox{45.7640, 4.8300, 45.7660, 4.8500};
  const auto inBox = library->Find(box);
  ASSERT_EQ(inBox.size(), 1u);
  EXPECT_EQ(inBox[0].drive.cardName, "lyon");
}

TEST_P(LibraryTest, StatsByDayAddUpTheGeneratedFixes) {
  auto library = Open();
  AddAll(*library);
  const std::vector<StatsRow> days = library->Stats(StatsPeriod::kDay);
  // Each card starts on its own day, so there is one row per card.
  ASSERT_EQ(days.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const GeneratedCard& card = (*s_cards)[i];
    SCOPED_TRACE(card.name);
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", card.start.year, card.start.month,
                  card.start.day);
    EXPECT_EQ(days[i].period, day);
    // A tolerance of 1% allows the library's distance to differ slightly from the haversine sum of
    // the generated fixes.
    EXPECT_NEAR(days[i].stats.distanceM, card.haversineM, card.haversineM * 0.01);
    ASSERT_TRUE(days[i].stats.maxSpeedMps && days[i].stats.meanSpeedMps);
    // The 1e-9 lets a mean that equals the top speed pass despite rounding.
    EXPECT_LE(*days[i].stats.meanSpeedMps, *days[i].stats.maxSpeedMps + 1e-9);
    EXPECT_GT(days[i].stats.movingMs, 0);
    EXPECT_LE(days[i].stats.movingMs, days[i].stats.durationMs);
  }
  const auto weeks = library->Stats(StatsPeriod::kWeek);
  ASSERT_EQ(weeks.size(), 1u);
  // All three days fall in one ISO week and one month, so each of those periods gives a single
  // row.
  EXPECT_EQ(weeks[0].period, "2024-W20");
  EXPECT_EQ(weeks[0].drives, 3);
  EXPECT_EQ(library->Stats(StatsPeriod::kMonth)[0].period, "2024-05");
  // A camera whose speed field reads a sixth of what its positions say:
  // the day's mean stays under its top.
  GeneratedCard slow{"slow", {2024, 5, 20, 9, 0, 0}, {{45.76, 4.83, 50}, {45.78, 4.85, 50}}};
  slow.speedField = 1.0 / 6;
  // The slow card is written to the case's work folder, because the suite's cards are shared, and
  // it is added to the library already holding the other three.
  WriteCard(slow, m_work->path() / slow.name);
  AddCard(*library, m_work->path() / slow.name);
  // back() relies on the rows being ordered by period; the slow card's day is the latest.
  const StatsRow day = library->Stats(StatsPeriod::kDay).back();
  EXPECT_EQ(day.period, "2024-05-20");
  ASSERT_TRUE(day.stats.maxSpeedMps && day.stats.meanSpeedMps);
  EXPECT_LE(*day.stats.meanSpeedMps, *day.stats.maxSpeedMps + 1e-9);
}

// What a person sees of the library: cards, drives, moments, counts.
std::string Snapshot(Library& library) {
  std::ostringstream out;
  for (const CardSummary& c : library.Cards())
    out << c.id << ' ' << c.fingerprint << ' ' << c.drives << ' ' << c.recordings << ' '
        << c.missing << ' ' << c.reachable << '\n';
  for (const DriveSummary& d : library.Drives())
    out << d.id << ' ' << d.cardId << ' ' << d.start << ' ' << d.stats.distanceM << ' '
        << library.Route(d.id).size() << ' ' << library.Events(d.id).size() << ' '
        << library.Recordings(d.id).size() << '\n';
  return out.str();
}

TEST_P(LibraryTest, ACardAddedAgainOrElsewhereChangesNothing) {
  auto library = Open();
  AddAll(*library);
  const std::string before = Snapshot(*library);
  // Adding the same folder again must report a known card and zero changes of every kind.
  const AddResult again = AddCard(*library, CardDir(0));
  EXPECT_FALSE(again.newCard);
  EXPECT_EQ(
      again.drivesAdded + again.drivesUpdated + again.recordingsAdded + again.recordingsMissing, 0);
  EXPECT_EQ(Snapshot(*library), before);
  // The same card mounted somewhere else is the same card, now read there.
  const fs::path moved = CopyCard(1, "mounted-elsewhere");
  EXPECT_FALSE(AddCard(*library, moved).newCard);
  EXPECT_EQ(library->Cards().size(), 3u);
  // The library still counts three cards, and the card found at the new path takes the new
  // folder's name.
  EXPECT_EQ(library->FindCard(moved.string()).name, "mounted-elsewhere");
}

TEST_P(LibraryTest, ACardThatChangedIsUpdatedNotDoubled) {
  auto library = Open();
  const fs::path card = CopyCard(0, "growing");
  AddCard(*library, card);
  const std::int64_t driveId = library->Drives().at(0).id;
  // The camera overwrote the last minute's file and recorded a new drive
  // an hour later (from the Lyon card's minutes, renamed to that time).
  std::vector<fs::path> files;
  // Sorting puts the files in time order, since their names begin with the date, so back() is the
  // last minute.
  for (const auto& e : fs::directory_iterator(card / "DCIM")) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  fs::remove(files.back());
  const fs::path lyon = CardDir(2) / "DCIM";
  for (const auto& e : fs::directory_iterator(lyon)) {
    std::string name = e.path().filename().string();
    // Overwrites the eight-character date at the front of each Lyon file name with the east card's
    // day, so those minutes become a second drive on this card.
    name.replace(0, 8, "20240517");
    fs::copy_file(e.path(), card / "DCIM" / name);
  }
  const AddResult r = AddCard(*library, card);
  EXPECT_FALSE(r.newCard);
  EXPECT_EQ(r.drivesAdded, 1);
  EXPECT_EQ(r.drivesUpdated, 1);  // the first drive lost a minute
  EXPECT_EQ(r.recordingsMissing, 1);
  const auto cards = library->Cards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].drives, 2);
  EXPECT_EQ(cards[0].missing, 1);
  // The changed drive keeps its id rather than being replaced.
  EXPECT_EQ(library->Drives().at(0).id, driveId);
  int missing = 0;
  for (const LibraryRecording& rec : library->Recordings(driveId))
    missing += rec.status == "missing";
  EXPECT_EQ(missing, 1);
}

TEST_P(LibraryTest, ARemovedFolderLeavesItsDrivesListedAsNotReachable) {
  auto library = Open();
  const fs::path card = CopyCard(1, "ejected");
  AddCard(*library, card);
  // Moving the folder away makes the card's path unreachable while the library still holds its
  // rows.
  fs::rename(card, m_work->path() / "elsewhere");
  const auto cards = library->Cards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_FALSE(cards[0].reachable);
  LibraryQuery q;
  q.nearLat = kCrossLat, q.nearLon = kCrossLon;
  // With no radius set, the query uses the library's default, which still reaches the north route
  // through the crossing.
  const auto found = library->Find(q);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_FALSE(found[0].drive.reachable);
  EXPECT_EQ(found[0].drive.cardName, "ejected");
}

TEST_P(LibraryTest, ForgetTakesACardAndEverythingOfIt) {
  auto library = Open();
  AddAll(*library);
  const CardSummary east = library->FindCard("east");
  EXPECT_EQ(library->HashRecordings("east"), east.recordings);
  // A card can be forgotten by the first eight characters of its fingerprint; Forget returns the
  // card it removed.
  EXPECT_EQ(library->Forget(east.fingerprint.substr(0, 8)).id, east.id);
  EXPECT_EQ(library->Cards().size(), 2u);
  LibraryQuery q;
  q.nearLat = kCrossLat, q.nearLon = kCrossLon;
  const auto found = library->Find(q);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].drive.cardName, "north");
  // Once the card is gone, its name no longer matches anything and Forget throws.
  EXPECT_THROW(library->Forget("east"), LibraryError);
  // Nothing of it is left in any table, the spatial index included.
  for (const char* table : {"drives", "recordings", "events", "segments"})
    EXPECT_EQ(library->Backend()
                  .Query(std::string("SELECT count(*) FROM ") + table +
                             (std::string(table) == "drives" || std::string(table) == "recordings"
                                  ? " WHERE card_id = $1"
                                  : " WHERE drive_id NOT IN (SELECT id FROM drives) AND $1 > 0"),
                         {east.id})[0]
                  .Int(0),
              0)
        << table;
  // The segment_boxes table is checked only on SQLite; any of its ids left without a segment would
  // mean the spatial index kept entries of the forgotten card.
  if (GetParam() == "sqlite") {
    const auto orphans = library->Backend().Query(
        "SELECT count(*) FROM segment_boxes WHERE id NOT IN (SELECT id FROM segments)");
    EXPECT_EQ(orphans[0].Int(0), 0);
  }
}

TEST_P(LibraryTest, MachinesAddingTheSameCardAtOnceMakeOneCard) {
  // Creating the schema first means the four writers race only on adding the card.
  Open();  // the schema, before the writers race
  IndexedCard card;
  std::string error;
  ASSERT_TRUE(IndexCard(CardDir(0).string(), card, error)) << error;
  std::vector<std::thread> machines;
  std::atomic<int> failures{0};
  // Each thread opens its own library on the same database and adds the same indexed card. Any
  // LibraryError it hits is counted atomically.
  for (int i = 0; i < 4; ++i)
    machines.emplace_back([&] {
      try {
        OpenLibrary(m_db)->Add(card);
      } catch (const LibraryError&) {
        ++failures;
      }
    });
  for (std::thread& t : machines) t.join();
  EXPECT_EQ(failures.load(), 0);
  auto library = Open();
  ASSERT_EQ(library->Cards().size(), 1u);
  EXPECT_EQ(library->Drives().size(), 1u);
  EXPECT_EQ(library->Cards()[0].recordings, static_cast<int>(card.recordings.size()));
}

std::map<std::string, int> OgrCounts(const fs::path& file) {
  std::map<std::string, int> counts;
  // Runs ogrinfo in summary mode over all layers, single-quoting the path for the shell.
  const std::string out = RunCommand("ogrinfo -so -al '" + file.string() + "'");
  // The lazy match pairs each layer name with the first feature count after it.
  const std::regex layer("Layer name: (\\w+)[\\s\\S]*?Feature Count: (\\d+)");
  for (std::sregex_iterator it(out.begin(), out.end(), layer), end; it != end; ++it)
    counts[(*it)[1]] = std::stoi((*it)[2]);
  return counts;
}

TEST_P(LibraryTest, ExportsOpenInGdalWithEveryDriveAndEvent) {
  auto library = Open();
  AddAll(*library);
  int events = 0;
  for (const DriveSummary& d : library->Drives())
    events += static_cast<int>(library->Events(d.id).size());
  ASSERT_GT(events, 0);
  LibraryExportCounts counts;
  std::string error;
  const fs::path gpkg = m_work->path() / "fleet.gpkg";
  ASSERT_TRUE(
      ExportLibrary(*library, gpkg.string(), LibraryExportFormat::kGeoPackage, counts, error))
      << error;
  // The GeoPackage export has a drives layer and an events layer.
  EXPECT_EQ(OgrCounts(gpkg), (std::map<std::string, int>{{"drives", 3}, {"events", events}}));
  const fs::path geojson = m_work->path() / "fleet.geojson";
  ASSERT_TRUE(
      ExportLibrary(*library, geojson.string(), LibraryExportFormat::kGeoJson, counts, error))
      << error;
  // The GeoJSON export puts drives and events together in one layer, named library.
  EXPECT_EQ(OgrCounts(geojson)["library"], 3 + events);
}

// The command line over the same library: add twice, find, stats, list.
TEST_P(LibraryTest, CommandLineFindsAndCounts) {
  // The database string is single-quoted, so its "&" and "?" survive the shell.
  const std::string cli =
      std::string(VANTREL_BINARY_DIR) + "/cli/vantrel-cli library --db '" + m_db + "' ";
  int status = -1;
  const std::string cards =
      "'" + CardDir(0).string() + "' '" + CardDir(1).string() + "' '" + CardDir(2).string() + "'";
  RunCommand(cli + "add -j 2 " + cards, &status);
  ASSERT_EQ(status, 0);
  const std::string again = RunCommand(cli + "add " + cards, &status);
  EXPECT_EQ(status, 0);
  // The second add of the same cards must report zero changes.
  EXPECT_NE(again.find("0 drives added, 0 updated\t0 recordings added, 0 missing"),
            std::string::npos);
  const std::string found =
      RunCommand(cli + "find --near 48.86,2.34 --radius 200 --jsonl", &status);
  EXPECT_EQ(status, 0);
  // Counts the moment lines of kind "near" that point at a .MOV file; only the east and north
  // drives pass within 200 m of the crossing.
  const std::regex moment("\"type\":\"moment\".*\"kind\":\"near\".*\"recording\":\"[^\"]+\\.MOV\"");
  EXPECT_EQ(std::distance(std::sregex_iterator(found.begin(), found.end(), moment),
                          std::sregex_iterator()),
            2)
      << found;
  const std::string stats = RunCommand(cli + "stats --by day --csv", &status);
  EXPECT_EQ(status, 0);
  // The CSV holds a header and one line per day, each ending in a newline.
  EXPECT_EQ(std::count(stats.begin(), stats.end(), '\n'), 4) << stats;  // header and three days
  // Latitude 95 is off the globe, and the command must exit with status 2. Standard error is
  // discarded to keep the test's output quiet.
  RunCommand(cli + "find --near 95,0 2>/dev/null", &status);
  EXPECT_EQ(status, 2);
  // Forgetting an unknown card exits with status 1.
  RunCommand(cli + "forget nosuchcard 2>/dev/null", &status);
  EXPECT_EQ(status, 1);
}

// The back end name becomes each case's suffix, so a case shows as, for example, ".../sqlite".
INSTANTIATE_TEST_SUITE_P(Backends, LibraryTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// Route geometry without a database: simplifying and passing by a place.
TEST(LibraryGeometry, SimplifiesAndFindsPasses) {
  // Builds n points from (lat0, lon0), each shifted by dLat and dLon from the one before and one
  // second after it, starting at ms0. Only the first point is flagged.
  auto line = [](double lat0, double lon0, double dLat, double dLon, int n, std::int64_t ms0) {
    std::vector<RoutePoint> r;
    for (int i = 0; i < n; ++i)
      r.push_back({lat0 + dLat * i, lon0 + dLon * i, ms0 + i * 1000, i == 0});
    return r;
  };
  // Straight for 1 km: its two ends. A 20 m zigzag: every corner.
  EXPECT_EQ(SimplifyRoute(line(48.0, 2.0, 0.0001, 0, 100, 0)).size(), 2u);
  std::vector<RoutePoint> zigzag = line(48.0, 2.0, 0.0005, 0, 10, 0);
  // Shifting every other point 0.0003 degrees of longitude east, about 22 m at latitude 48, leaves
  // no point on a straight line through its neighbours.
  for (std::size_t i = 0; i < zigzag.size(); i += 2) zigzag[i].longitude += 0.0003;
  EXPECT_EQ(SimplifyRoute(zigzag).size(), zigzag.size());
  // Two runs split by a gap stay two runs.
  std::vector<RoutePoint> two = line(48.0, 2.0, 0.0001, 0, 50, 0);
  const auto back = line(48.01, 2.01, 0.0001, 0, 50, 100000);
  two.insert(two.end(), back.begin(), back.end());
  // Each straight run shrinks to its two end points, giving four in all. The second run's first
  // point keeps its gap flag, so it is at index 2.
  const auto simple = SimplifyRoute(two);
  ASSERT_EQ(simple.size(), 4u);
  EXPECT_TRUE(simple[2].gapBefore);
  // Out and back along one street passes the place twice; a parallel street
  // 300 m away never.
  std::vector<RouteSegment> segments;
  // Four 10-second segments along longitude 2.0: north from 48.000 to 48.004, then back south.
  const double lats[] = {48.000, 48.002, 48.004, 48.002, 48.000};
  for (int i = 0; i < 4; ++i)
    segments.push_back({1, i, lats[i], 2.0, lats[i + 1], 2.0, i * 10000, (i + 1) * 10000});
  // The place lies midway along the second segment (10 to 20 s) and the third (20 to 30 s), hence
  // passes at 15 s and 25 s. It is offset east by 0.0005 degrees of longitude, about 37 m at this
  // latitude.
  const auto passes = PassesNear(segments, 48.003, 2.0005, 100);
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_NEAR(static_cast<double>(passes[0].driveMs), 15000, 100);
  EXPECT_NEAR(static_cast<double>(passes[1].driveMs), 25000, 100);
  EXPECT_NEAR(*passes[0].distanceM, 36.6, 1.0);
  // 0.004 degrees of longitude east is about 300 m, outside the 100 m radius.
  EXPECT_TRUE(PassesNear(segments, 48.003, 2.004, 100).empty());
  // The thin box spans the street at latitude 48.003, which the route crosses once going north and
  // once coming back.
  EXPECT_EQ(PassesThrough(segments, {48.0029, 1.99, 48.0031, 2.01}).size(), 2u);
}

}  // namespace
