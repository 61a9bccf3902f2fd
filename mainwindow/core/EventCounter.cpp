/*
 * Builds count jobs from the catalogue on the window thread. Counting adds each job's driving
 * events from its telemetry to the car's own saved event. The results are kept by path, so drive
 * totals and renames follow the files.
 */
#include "mainwindow/core/EventCounter.h"

#include "catalog/DriveTelemetry.h"
#include "catalog/DrivingEvents.h"
#include "catalog/MediaCatalog.h"

std::vector<EventCounter::Job> EventCounter::Jobs(const MediaCatalog& catalog) {
  std::vector<Job> jobs;
  // The events a car saved come from its event folders' event.json, which
  // the catalogue places on their recordings (no video is read here).
  DriveTelemetry saved(catalog);
  for (int i = 0; i < catalog.EntryCount(); ++i) {
    const MediaEntry& e = catalog.Entries()[static_cast<std::size_t>(i)];
    if (e.unreadable) continue;
    // At most one car event per recording: an entry without an event folder adds none, and one
    // whose event.json holds a car event adds one.
    const int carEvents = e.eventFolder.empty() ? 0 : saved.CarEventOf(i) ? 1 : 0;
    jobs.push_back({e.FullPath(), e.facts, carEvents});
  }
  return jobs;
}

bool EventCounter::Count(const std::vector<Job>& jobs, const std::atomic<bool>& cancel,
                         const Done& done) {
  for (const Job& job : jobs) {
    if (cancel.load()) return false;
    const auto events = ReadDrivingEvents(job.path, job.facts);
    // Unreadable telemetry still reports the car's event when there is one; only with neither does
    // the count become kNoTelemetry.
    const int count = events ? static_cast<int>(events->size()) + job.carEvents
                             : (job.carEvents ? job.carEvents : kNoTelemetry);
    done(job.path, count);
  }
  return !cancel.load();
}

std::optional<int> EventCounter::CountOf(const std::string& path) const {
  const auto it = m_counts.find(path);
  if (it == m_counts.end()) return std::nullopt;
  return it->second;
}

std::optional<int> EventCounter::DriveCount(const MediaCatalog& catalog, int drive) const {
  const std::vector<int> recordings = catalog.DriveRecordings(drive);
  if (recordings.empty()) return std::nullopt;
  int total = 0;
  for (int entry : recordings) {
    const auto count = CountOf(catalog.PathOf(entry));
    // A single recording not yet counted leaves the whole drive empty; a negative count such as
    // kNoTelemetry adds nothing to the total.
    if (!count) return std::nullopt;
    if (*count > 0) total += *count;
  }
  return total;
}

void EventCounter::Rename(const std::string& from, const std::string& to) {
  const auto it = m_counts.find(from);
  if (it == m_counts.end()) return;
  const int count = it->second;
  m_counts.erase(it);
  m_counts[to] = count;
}
