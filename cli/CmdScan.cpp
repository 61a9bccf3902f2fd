// vantrel-cli scan: the catalogue of cards as the player lists them, from
// what the scan reads (the files' headers), never their tracks: a drive's
// figures are `drives`'s.
#include <cstdio>
#include <string>
#include <vector>

#include "catalog/CatalogRows.h"
#include "cli/CliCommand.h"
#include "cli/core/CardRecords.h"
#include "cli/core/RecordOutput.h"
#include "telemetry/MediaInfoJson.h"
#include "telemetry/RecordingFacts.h"

namespace {

// Printed after the reason when the command line is wrong.
const char kUsage[] = "usage: vantrel-cli scan [--json|--jsonl|--csv] [-j N] PATH...\n";

// Collects the rows the catalogue gives its two lists.
class RowCollector : public IGroupListView, public IFileListView {
 public:
  // The rows in the order the catalogue inserts them. Text() pairs them by index with the
  // catalogue's entries and groups.
  std::vector<GroupRow> groups;
  std::vector<FileRow> files;

  // Marking, scrolling and clearing only matter on a screen, so here they do nothing.
  void DeleteAllRows() override {}
  void SetRowMarked(int, bool) override {}
  void EnsureRowVisible(int) override {}
  // Each inserted row is kept, and the call returns 1 for every row.
  int InsertGroupRow(const GroupRow& row) override {
    groups.push_back(row);
    return 1;
  }
  // No row is ever checked in the command line.
  bool IsRowChecked(int) const override { return false; }
  int InsertFileRow(const FileRow& row) override {
    files.push_back(row);
    return 1;
  }
};

template <std::size_t N>
std::string Cells(const std::array<std::string, N>& cells) {
  std::string line;
  for (std::size_t i = 0; i < N; ++i) line += (i ? "\t" : "") + cells[i];
  return line + "\n";
}

const char* StatusName(const MediaEntry& e) {
  // A cut-off recording is reported as cut-off even when it is also marked unreadable.
  if (e.cutOff) return "cut-off";
  return e.unreadable ? "unreadable" : "ok";
}

// The list cells, each file line followed by its camera.
std::string Text(const Card& card, const RowCollector& rows) {
  // The card must hold a catalogue; it is dereferenced without a check.
  const MediaCatalog& catalog = *card.catalog;
  std::string out = "groups: " + std::to_string(rows.groups.size()) + "\n";
  for (const GroupRow& g : rows.groups) out += Cells(GroupRowCells(g));
  out += "files: " + std::to_string(rows.files.size()) + "\n";
  for (std::size_t i = 0; i < rows.files.size(); ++i) {
    // Every cell is followed by a tab, so the camera name comes right after the last cell.
    for (const std::string& cell : FileRowCells(rows.files[i])) out += cell + "\t";
    // File row i is taken to be catalogue entry i. A row beyond the entries gets no camera or
    // status.
    if (i < catalog.Entries().size()) {
      // A recording read whole shows its channel alone; others say why not.
      const MediaEntry& e = catalog.Entries()[i];
      out += ChannelName(e.camera);
      if (e.cutOff || e.unreadable) out += std::string("\t") + StatusName(e);
    }
    out += "\n";
  }
  return out;
}

// The card as one JSON document: the lists' groups and entries as they
// always were (with named flags, absolute paths and ISO times added). The
// drives' figures are `drives`'s: a scan reads no track.
std::string Document(const Card& card, const RowCollector& rows) {
  const MediaCatalog& catalog = *card.catalog;
  // The JSON is built by joining strings. Every text value goes through JsonString, and numbers go
  // through std::to_string.
  std::string out = "{\"schemaVersion\":" + std::to_string(kSchemaVersion) +
                    ",\"card\":" + JsonString(card.root) + ",\"groups\":[";
  for (std::size_t i = 0; i < catalog.Groups().size(); ++i) {
    const MediaGroup& g = catalog.Groups()[i];
    // A comma goes before every group but the first.
    out += i ? "," : "";
    // startTime comes from the group's first entry, so firstEntry must be a valid index into
    // Entries. resolution is "" when there is no list row for that group.
    out +=
        "{\"number\":" + std::to_string(g.number) + ",\"first\":" + std::to_string(g.firstEntry) +
        ",\"count\":" + std::to_string(g.memberCount) +
        ",\"durationMs\":" + std::to_string(g.durationMs) +
        ",\"fileSize\":" + std::to_string(g.fileSize) + ",\"flags\":" + std::to_string(g.flags) +
        ",\"resolution\":" + JsonString(i < rows.groups.size() ? rows.groups[i].resolution : "") +
        ",\"startTime\":" +
        std::to_string(catalog.Entries()[static_cast<std::size_t>(g.firstEntry)].facts.startTime) +
        ",\"locked\":" + ((g.flags & kEntryGMark) ? "true" : "false") +
        ",\"readOnly\":" + ((g.flags & kEntryReadOnly) ? "true" : "false") + "}";
  }
  out += "],\"entries\":[";
  for (std::size_t i = 0; i < catalog.Entries().size(); ++i) {
    const MediaEntry& e = catalog.Entries()[i];
    // The library's newer members go into their own Record and are then joined onto this entry's
    // object.
    Record added;  // the named members after the old ones
    AddRecordingMembers(added, card, static_cast<int>(i));
    // substr(1) drops the opening brace of added.Json(), so its members continue this object and
    // its closing brace closes it: {"x":1} becomes "x":1}. group is -1 for an unreadable entry,
    // and otherwise the drive from DriveOf.
    out += (i ? ",{" : "{") + std::string("\"name\":") + JsonString(e.name) +
           ",\"subPath\":" + JsonString(e.subPath) + ",\"flags\":" + std::to_string(e.flags) +
           ",\"groupStart\":" + std::to_string(e.groupStart) + ",\"group\":" +
           std::to_string(e.unreadable ? -1 : catalog.DriveOf(static_cast<int>(i))) +
           ",\"camera\":" + JsonString(ChannelName(e.camera)) + ",\"status\":\"" + StatusName(e) +
           "\"," + FactsJsonMembers(e.facts) + "," + added.Json().substr(1);
  }
  // Closes the entries array and the card object.
  return out + "]}";
}

using ScanOptions = ListingArgs;

// Each path gets its own Card and RowCollector, so the jobs that ForEachInput runs share no
// catalogue state.
InputResult ScanOne(const std::string& path, const ScanOptions& o) {
  InputResult result;
  Card card;
  RowCollector rows;
  // The collector is attached before OpenCard so that it receives the rows as the scan inserts
  // them.
  card.catalog->Attach(&rows, &rows);
  if (!OpenCard(path, card, result.errors)) {
    // The errors OpenCard wrote are replaced by this single message, and the card gives no output.
    result.errors = "vantrel-cli scan: no such folder: " + path + "\n";
    result.status = 1;
    return result;
  }
  // Unreadable recordings give exit status 1, but the card is still printed.
  result.errors = UnreadableMessages(card, "scan");
  if (!result.errors.empty()) result.status = 1;
  if (o.format == OutputFormat::kText) {
    // A "card:" header line is added only when several paths are scanned, so that their listings
    // can be told apart.
    result.text = (o.paths.size() > 1 ? "card: " + card.root + "\n" : "") + Text(card, rows);
    return result;
  }
  if (o.format == OutputFormat::kJson) {
    result.text = Document(card, rows);
    return result;
  }
  // One record per recording, each line saying its type.
  result.records = RecordingRecords(card);
  return result;
}

int RunScan(const std::vector<std::string>& args) {
  ScanOptions o;
  std::string error;
  // --track is parsed as a listing option but refused here, because scan reads no track.
  if (ParseListingArgs(args, false, o, error) && o.track)
    error = "no --track here: scan reads no track";
  if (!error.empty()) {
    std::fprintf(stderr, "vantrel-cli scan: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  int status = 0;
  // A single stream is used for all inputs, so the record formats have one header or one sequence
  // across every card.
  RecordStream stream(o.format, stdout);
  std::size_t documents = 0;
  // The first function builds each path's result; the second prints it. The shared counters live
  // only in the second.
  ForEachInput(
      o.paths, o.jobs, [&o](const std::string& path) { return ScanOne(path, o); },
      [&](InputResult& r) {
        std::fputs(r.errors.c_str(), stderr);
        if (r.status) status = 1;
        if (o.format == OutputFormat::kJson && !r.text.empty()) {
          // One card: its document; several: an array of them.
          const bool many = o.paths.size() > 1;
          // With several paths, the JSON documents form an array: the first is preceded by "[\n"
          // and each later one by ",\n".
          std::printf("%s%s", many ? (documents ? ",\n" : "[\n") : "", r.text.c_str());
          ++documents;
        } else {
          std::fputs(r.text.c_str(), stdout);
        }
        for (const Record& record : r.records) stream.Write(record);
        // Each input's output is flushed as soon as it is printed, so a long scan shows its cards
        // one at a time.
        std::fflush(stdout);
      });
  // Closing: with several paths, "\n]\n", or "[]\n" if no document was printed; with one path, a
  // newline after its document. The record formats finish their stream instead.
  if (o.format == OutputFormat::kJson)
    std::fputs(o.paths.size() > 1 ? (documents ? "\n]\n" : "[]\n") : (documents ? "\n" : ""),
               stdout);
  else if (o.format != OutputFormat::kText) stream.Finish();
  // 1 when any card was missing or held unreadable recordings, even though the others were
  // printed.
  return status;
}

}  // namespace

VANTREL_CLI_COMMAND(scan, "scan",
                    "scan [--json|--jsonl|--csv] [-j N] PATH...   the recordings and drives of"
                    " cards, folders or files",
                    RunScan);
