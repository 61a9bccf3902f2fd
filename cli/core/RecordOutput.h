#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/core/Record.h"
#include "telemetry/TrackFile.h"

// The forms a listing command prints in.
enum class OutputFormat { kText, kJson, kJsonl, kCsv, kGeoJson };

// "--json", "--jsonl", "--csv", "--geojson": true and the form when `arg`
// is one of them.
bool ParseFormatFlag(const std::string& arg, OutputFormat& out);

// Prints records one by one in one of the record forms: a JSON array, one
// object per line, CSV with a header (the first record's columns), or a
// GeoJSON FeatureCollection. Each Write is flushed, so a long run streams.
class RecordStream {
 public:
  RecordStream(OutputFormat format, std::FILE* out) : m_format(format), m_out(out) {}
  void Write(const Record& record);
  // Closes the array or collection; an empty JSON listing is "[]".
  void Finish();

 private:
  OutputFormat m_format;
  std::FILE* m_out;
  bool m_first = true;
};

// What one input of a many-input command gives: its records, its messages
// for stderr, and 0 or 1 (something in it failed).
struct InputResult {
  std::vector<Record> records;
  std::string errors;
  int status = 0;
  std::string text;  // the text form, when the command prints one
};

// Runs `work` over `inputs` on `jobs` threads and hands the results to
// `emit` on the calling thread in input order, each as soon as it and the
// ones before it are done. `work` must touch nothing shared.
void ForEachInput(const std::vector<std::string>& inputs, int jobs,
                  const std::function<InputResult(const std::string&)>& work,
                  const std::function<void(InputResult&)>& emit);

// "-j N" / "--jobs N" / "-jN": true when args[i] is one (i then moves past
// the number); `error` set when the number is bad.
bool ParseJobsFlag(const std::vector<std::string>& args, std::size_t& i, int& jobs,
                   std::string& error);

// The arguments of a listing command: a form flag, -j N, a track file
// chosen for the recordings (--track FILE, --offset S: seconds to add to the
// recordings' clock to get the track's), and paths ("--" ends the options).
struct ListingArgs {
  OutputFormat format = OutputFormat::kText;
  int jobs = 1;
  std::vector<std::string> paths;
  std::optional<TrackFileChoice> track;
};

// False and a message for an unknown option, a form the command does not
// print (`geojson` false: no GeoJSON), a bad -j, an --offset without
// --track or that is no number, or no path.
bool ParseListingArgs(const std::vector<std::string>& args, bool geojson, ListingArgs& out,
                      std::string& error);

// A listing command whole: parses `args` (2 and the usage on stderr when
// they are wrong), runs `of` over every path, streams the records and the
// text to stdout and the messages to stderr; 1 when some input failed.
int RunListing(const char* name, const char* usage, const std::vector<std::string>& args,
               const std::function<InputResult(const std::string&, const ListingArgs&)>& of);
