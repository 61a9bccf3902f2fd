#pragma once

#include <memory>
#include <string>
#include <vector>

#include "library/LibraryTypes.h"
#include "library/SqlBackend.h"

// The library of every drive: one front over either back end, so the
// command line, the window and the tests ask the same questions of a file
// and of a server and get the same answers. Opening migrates the schema to
// the version this program knows. Every call throws LibraryError.
//
// Nothing leaves the machine except to the server named with --db: the
// library is the user's own file, and `Forget` takes a card and all its
// drives out of it.
class Library {
 public:
  // Version of the schema this program writes.
  static constexpr int kSchemaVersion = 1;

  explicit Library(std::unique_ptr<SqlBackend> backend);

  // Writes a card read by IndexCard in one transaction. A card the library
  // knows (by its fingerprint, or by most of its recordings) is updated:
  // new drives added, changed ones rewritten, recordings it no longer
  // holds marked missing; nothing is doubled.
  AddResult Add(const IndexedCard& card);

  std::vector<CardSummary> Cards();
  // The card `name` names: its number, a fingerprint's first six
  // characters or more, its name or the folder it was read from. Throws
  // when none or several match.
  CardSummary FindCard(const std::string& name);
  // Takes a card, its drives, recordings and events out of the library.
  CardSummary Forget(const std::string& name);
  // Computes the SHA-256 of the card's recordings that are where it was
  // read last and have none yet; the number computed.
  int HashRecordings(const std::string& name);

  // Drives that match, in time order, each with its matching moments: the
  // passes by the place (or through the box), the events of the kind asked
  // for (near the place, when one is given), else its start.
  std::vector<DriveMatch> Find(const LibraryQuery& query);
  std::vector<StatsRow> Stats(StatsPeriod by);
  // Every drive, for maps and exports; with its simplified route and events.
  std::vector<DriveSummary> Drives();
  std::vector<RoutePoint> Route(std::int64_t driveId);
  std::vector<LibraryEvent> Events(std::int64_t driveId);
  // The drive's recordings, path relative to its card.
  std::vector<LibraryRecording> Recordings(std::int64_t driveId);

  int SchemaVersion();
  SqlBackend& Backend() { return *m_db; }

 private:
  void Migrate();
  std::vector<DriveSummary> FilteredDrives(const LibraryQuery& query);
  void AddMoments(const LibraryQuery& query, std::vector<DriveMatch>& matches);
  void PlaceMoments(std::vector<DriveMatch>& matches);

  std::unique_ptr<SqlBackend> m_db;
};

// The library file used when none is named: library.sqlite in the user's
// data folder ($XDG_DATA_HOME/vantrel, else ~/.local/share/vantrel).
std::string DefaultLibraryPath();

// `db` names a server ("postgresql://...") or a file; empty: the default
// file. Throws LibraryError.
std::unique_ptr<Library> OpenLibrary(const std::string& db);

// Text of a route for storing ("lat,lon,ms[,g];..." with 7 decimals) and back.
std::string EncodeRoute(const std::vector<RoutePoint>& route);
std::vector<RoutePoint> DecodeRoute(const std::string& text);
