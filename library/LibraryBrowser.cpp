/*
 * Keeps the search being built as a LibraryQuery that the setters edit. Search runs it through
 * Library::Find and caches the matches, which MatchedIds and OpenRequestFor read until the next
 * search. LibraryAddJob starts a thread when constructed. That thread opens its own library, reads
 * the paths through IndexCards with the shared stop flag, and writes each card with Library::Add,
 * reporting each path through progress.
 */
#include "library/LibraryBrowser.h"

#include <filesystem>

#include "library/CardIndexer.h"

// A place and a box exclude each other: setting a place clears the box and resets the radius to
// that of a map click.
void LibraryBrowser::SetPlace(double latitude, double longitude) {
  m_query.nearLat = latitude;
  m_query.nearLon = longitude;
  m_query.radiusM = kPlaceRadiusM;
  m_query.box.reset();
}

// Clears the place so that Find uses the box.
void LibraryBrowser::SetBox(const GeoBox& box) {
  m_query.box = box;
  m_query.nearLat.reset();
  m_query.nearLon.reset();
}

void LibraryBrowser::ClearPlace() {
  m_query.box.reset();
  m_query.nearLat.reset();
  m_query.nearLon.reset();
}

void LibraryBrowser::SetDays(const std::string& from, const std::string& to) {
  m_query.fromDay = from;
  m_query.toDay = to;
}

void LibraryBrowser::SetEventKind(const std::string& kind) { m_query.eventKind = kind; }

const std::vector<DriveMatch>& LibraryBrowser::Search() {
  m_matches = m_library->Find(m_query);
  return m_matches;
}

std::vector<std::int64_t> LibraryBrowser::MatchedIds() const {
  std::vector<std::int64_t> ids;
  for (const DriveMatch& m : m_matches) ids.push_back(m.drive.id);
  return ids;
}

// Makes one Route query per drive, in Drives' time order.
std::vector<std::pair<std::int64_t, std::vector<RoutePoint>>> LibraryBrowser::Routes() {
  std::vector<std::pair<std::int64_t, std::vector<RoutePoint>>> out;
  for (const DriveSummary& d : m_library->Drives()) out.emplace_back(d.id, m_library->Route(d.id));
  return out;
}

// A moment index past the drive's moments still gives a valid request: the drive's first recording
// from its start, with both times 0.
LibraryBrowser::OpenRequest LibraryBrowser::OpenRequestFor(std::size_t match,
                                                           std::size_t moment) const {
  OpenRequest r;
  if (match >= m_matches.size()) return r;
  const DriveMatch& m = m_matches[match];
  const DriveSummary& d = m.drive;
  r.valid = true;
  r.cardRoot = d.cardRoot;
  r.cardName = d.cardName;
  r.fingerprint = d.cardFingerprint;
  const std::string relative = moment < m.moments.size() && !m.moments[moment].recording.empty()
                                   ? m.moments[moment].recording
                                   : d.firstRecording;
  if (moment < m.moments.size()) {
    r.recordingMs = m.moments[moment].recordingMs;
    r.driveMs = m.moments[moment].driveMs;
  }
  r.recording = (std::filesystem::path(d.cardRoot) / relative).string();
  std::error_code ec;
  r.reachable = std::filesystem::is_regular_file(r.recording, ec);
  return r;
}

// m_stop is declared before m_thread, so the flag exists before the thread can read it. A card
// that fails to add is reported and the rest go on. A LibraryError from opening the library or
// from IndexCards is reported with an empty path, and done is called in both cases.
LibraryAddJob::LibraryAddJob(std::string db, std::vector<std::string> paths, int jobs,
                             Progress progress, std::function<void()> done)
    : m_thread([this, db = std::move(db), paths = std::move(paths), jobs,
                progress = std::move(progress), done = std::move(done)] {
        try {
          std::unique_ptr<Library> library = OpenLibrary(db);
          IndexCards(
              paths, jobs,
              [&](const std::string& path, IndexedCard* card, const std::string& error) {
                if (!card) return progress(path, nullptr, error);
                try {
                  const AddResult result = library->Add(*card);
                  progress(path, &result, std::string());
                } catch (const LibraryError& e) {
                  progress(path, nullptr, e.what());
                }
              },
              &m_stop);
        } catch (const LibraryError& e) {
          progress(std::string(), nullptr, e.what());
        }
        done();
      }) {}

// Setting the flag stops IndexCards from handing out more paths; join then waits for the cards
// already being read and written.
LibraryAddJob::~LibraryAddJob() {
  m_stop = true;
  m_thread.join();
}
