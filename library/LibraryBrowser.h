#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "library/Library.h"

// What the window's library view does, without a widget: the search the
// person is putting together (a place or a box from the map, dates, an
// event kind), its matches, and what a double-click on a match means. The
// view only shows this and passes clicks on.
class LibraryBrowser {
 public:
  // The radius of a click on the map.
  static constexpr double kPlaceRadiusM = 200;

  explicit LibraryBrowser(std::unique_ptr<Library> library) : m_library(std::move(library)) {}

  void SetPlace(double latitude, double longitude);
  void SetBox(const GeoBox& box);
  void ClearPlace();
  // "YYYY-MM-DD" each, empty for open.
  void SetDays(const std::string& from, const std::string& to);
  // A DrivingEventKindName, empty for any.
  void SetEventKind(const std::string& kind);
  const LibraryQuery& Query() const { return m_query; }

  // Runs the search; the matches in time order.
  const std::vector<DriveMatch>& Search();
  const std::vector<DriveMatch>& Matches() const { return m_matches; }
  std::vector<std::int64_t> MatchedIds() const;
  // Every drive's id and simplified route, for the map.
  std::vector<std::pair<std::int64_t, std::vector<RoutePoint>>> Routes();

  // What a double-click on moment `moment` of match `match` asks for: the
  // drive opened at that moment when its card is where it was read last,
  // else the card to insert. `valid` false for bad indices.
  struct OpenRequest {
    bool valid = false;
    bool reachable = false;
    std::string cardRoot;   // the folder to open
    std::string recording;  // absolute path of the recording to play
    std::int64_t recordingMs = 0;
    std::int64_t driveMs = 0;  // the same moment on the drive's line
    std::string cardName;      // to name the card to insert
    std::string fingerprint;
  };
  OpenRequest OpenRequestFor(std::size_t match, std::size_t moment) const;

  Library& Lib() { return *m_library; }

 private:
  std::unique_ptr<Library> m_library;
  LibraryQuery m_query;
  std::vector<DriveMatch> m_matches;
};

// Adds cards to a library on a thread of its own, reading them on `jobs`
// threads and writing through a connection of its own (`db` as OpenLibrary
// takes it). `progress` and `done` are called on that thread; the owner
// passes them on to its own. Cancels and waits when destroyed.
class LibraryAddJob {
 public:
  using Progress = std::function<void(const std::string& path, const AddResult* result,
                                      const std::string& error)>;
  LibraryAddJob(std::string db, std::vector<std::string> paths, int jobs, Progress progress,
                std::function<void()> done);
  ~LibraryAddJob();
  LibraryAddJob(const LibraryAddJob&) = delete;
  LibraryAddJob& operator=(const LibraryAddJob&) = delete;
  void Cancel() { m_stop = true; }

 private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};
