/*
 * Parses the shared arguments of listing commands, runs the per-path work on a thread pool, and
 * prints the resulting records through a RecordStream in the chosen form. RunListing ties these
 * together. ParseListingArgs, with ParseTrackFlag, ParseFormatFlag and ParseJobsFlag, fills a
 * ListingArgs. ForEachInput then calls the command's function for each path on worker threads and
 * hands the results back in path order on the calling thread, where messages, text and records are
 * written before Finish closes the array or collection.
 */
#include "cli/core/RecordOutput.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

// Only exact matches count; an unmatched argument leaves `out` untouched.
bool ParseFormatFlag(const std::string& arg, OutputFormat& out) {
  static const struct {
    const char* flag;
    OutputFormat format;
  } kFlags[] = {{"--json", OutputFormat::kJson},
                {"--jsonl", OutputFormat::kJsonl},
                {"--csv", OutputFormat::kCsv},
                {"--geojson", OutputFormat::kGeoJson}};
  for (const auto& f : kFlags) {
    if (arg == f.flag) {
      out = f.format;
      return true;
    }
  }
  return false;
}

namespace {

// Every cell goes through CsvCell, so CSV quoting happens here and not in Record.
std::string CsvLine(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? "," : "") + CsvCell(cells[i]);
  return line + "\n";
}

}  // namespace

// The first record opens the array or collection and later ones are preceded by a comma; the
// closing bracket is left to Finish. The CSV header comes only from the first record's columns, so
// later records need the same members in the same order.
void RecordStream::Write(const Record& record) {
  std::string text;
  switch (m_format) {
    case OutputFormat::kText:
    case OutputFormat::kJson: text = (m_first ? "[\n" : ",\n") + record.Json(); break;
    case OutputFormat::kJsonl: text = record.Json() + "\n"; break;
    case OutputFormat::kGeoJson:
      text = (m_first ? "{\"type\":\"FeatureCollection\",\"features\":[\n" : ",\n") +
             record.GeoJsonFeature();
      break;
    case OutputFormat::kCsv: {
      if (m_first) {
        std::vector<std::string> names;
        record.CsvColumns(names);
        text = CsvLine(names);
      }
      std::vector<std::string> cells;
      record.CsvCells(cells);
      text += CsvLine(cells);
      break;
    }
  }
  // Cleared after every write, so only the first record opens the output or writes the CSV header.
  m_first = false;
  std::fputs(text.c_str(), m_out);
  std::fflush(m_out);
}

void RecordStream::Finish() {
  // If no record was written, m_first is still true and the output is an empty array or an empty
  // FeatureCollection.
  if (m_format == OutputFormat::kJson) std::fputs(m_first ? "[]\n" : "\n]\n", m_out);
  if (m_format == OutputFormat::kGeoJson)
    std::fputs(m_first ? "{\"type\":\"FeatureCollection\",\"features\":[]}\n" : "\n]}\n", m_out);
  std::fflush(m_out);
}

// Workers claim the next index under the mutex and store each result in its own slot of `done`.
// The caller waits for slot i in turn, so output follows input order even when later inputs finish
// first, and each slot is reset once taken. The thread count is max(jobs, 1) capped at the number
// of inputs; for example, jobs 8 with 3 inputs starts 3 threads, and no inputs start none.
void ForEachInput(const std::vector<std::string>& inputs, int jobs,
                  const std::function<InputResult(const std::string&)>& work,
                  const std::function<void(InputResult&)>& emit) {
  std::vector<std::optional<InputResult>> done(inputs.size());
  std::mutex mutex;
  std::condition_variable ready;
  std::size_t next = 0;
  auto worker = [&] {
    for (;;) {
      std::size_t index;
      {
        std::lock_guard lock(mutex);
        if (next >= inputs.size()) return;
        index = next++;
      }
      InputResult result = work(inputs[index]);
      std::lock_guard lock(mutex);
      done[index] = std::move(result);
      // A wake for some other slot is harmless, because the caller's predicate rechecks its own
      // slot and waits again.
      ready.notify_all();
    }
  };
  const std::size_t threads =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), inputs.size());
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(worker);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    InputResult result;
    {
      std::unique_lock lock(mutex);
      ready.wait(lock, [&] { return done[i].has_value(); });
      result = std::move(*done[i]);
      done[i].reset();
    }
    emit(result);
  }
  // Once every result has been emitted, the workers have run out of indices and return, so the
  // joins do not wait on work.
  for (std::thread& t : pool) t.join();
}

// Returns true whenever args[i] is a jobs flag, even with an error, so the caller must check
// `error`; false means it is not a jobs flag. Requiring at most four digits keeps stoi from
// throwing or overflowing, so the largest value accepted is 9999, and "0" is rejected.
bool ParseJobsFlag(const std::vector<std::string>& args, std::size_t& i, int& jobs,
                   std::string& error) {
  const std::string& a = args[i];
  std::string value;
  if (a == "-j" || a == "--jobs") {
    if (i + 1 >= args.size()) {
      error = a + " needs a number";
      return true;
    }
    value = args[++i];
  } else if (a.rfind("-j", 0) == 0 && a.size() > 2) {
    value = a.substr(2);
  } else {
    return false;
  }
  if (value.empty() || value.size() > 4 ||
      value.find_first_not_of("0123456789") != std::string::npos || std::stoi(value) < 1) {
    error = "bad number of jobs '" + value + "'";
    return true;
  }
  jobs = std::stoi(value);
  return true;
}

namespace {

// "--track FILE" and "--offset S": true when args[i] is one (i then moves
// past its value); `error` set when the value is missing or bad.
bool ParseTrackFlag(const std::vector<std::string>& args, std::size_t& i, ListingArgs& out,
                    std::optional<double>& offset, std::string& error) {
  const std::string& a = args[i];
  if (a != "--track" && a != "--offset") return false;
  if (i + 1 >= args.size() || args[i + 1].empty()) {
    error = a + " needs a value";
    return true;
  }
  const std::string& value = args[++i];
  if (a == "--track") {
    // Creates the choice on first use, leaving its other fields at their defaults.
    if (!out.track) out.track = TrackFileChoice{};
    out.track->file = value;
    return true;
  }
  char* end = nullptr;
  // strtod must consume the whole value: "1.5" passes, while "1.5s" stops early and "inf" is not
  // finite, so both fail.
  const double seconds = std::strtod(value.c_str(), &end);
  if (end != value.c_str() + value.size() || !std::isfinite(seconds))
    error = "--offset takes seconds, not '" + value + "'";
  offset = seconds;
  return true;
}

}  // namespace

bool ParseListingArgs(const std::vector<std::string>& args, bool geojson, ListingArgs& out,
                      std::string& error) {
  // After "--", every later argument is a path, even one that starts with '-'.
  bool options = true;
  std::optional<double> offset;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && ParseTrackFlag(args, i, out, offset, error)) {
      if (!error.empty()) return false;
    } else if (options && a == "--") {
      options = false;
    } else if (options && ParseFormatFlag(a, out.format)) {
      if (out.format == OutputFormat::kGeoJson && !geojson) {
        error = "no GeoJSON form here";
        return false;
      }
    } else if (options && ParseJobsFlag(args, i, out.jobs, error)) {
      if (!error.empty()) return false;
    } else if (options && a.size() > 1 && a[0] == '-') {
      error = "unknown option '" + a + "'";
      return false;
    } else if (!a.empty()) {
      out.paths.push_back(a);
    }
  }
  // Checked after the loop, so --offset may come before --track.
  if (offset && !out.track) {
    error = "--offset goes with --track";
    return false;
  }
  if (offset) out.track->offsetSeconds = *offset;
  if (out.paths.empty()) error = "no PATH given";
  return !out.paths.empty();
}

int RunListing(const char* name, const char* usage, const std::vector<std::string>& args,
               const std::function<InputResult(const std::string&, const ListingArgs&)>& of) {
  ListingArgs o;
  std::string error;
  if (!ParseListingArgs(args, true, o, error)) {
    std::fprintf(stderr, "vantrel-cli %s: %s\n%s", name, error.c_str(), usage);
    return 2;
  }
  int status = 0;
  RecordStream stream(o.format, stdout);
  ForEachInput(
      o.paths, o.jobs, [&](const std::string& p) { return of(p, o); },
      [&](InputResult& r) {
        // An input's errors go out before its text and records. stdout is flushed for each input,
        // so the two streams interleave in input order.
        std::fputs(r.errors.c_str(), stderr);
        std::fputs(r.text.c_str(), stdout);
        for (const Record& record : r.records) stream.Write(record);
        std::fflush(stdout);
        if (r.status) status = 1;
      });
  // The text form has no array or collection to close.
  if (o.format != OutputFormat::kText) stream.Finish();
  return status;
}
