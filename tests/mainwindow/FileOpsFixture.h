/*
 * Builds a small card of real files in a fresh temporary folder and a MediaCatalog that describes
 * them, so file-operation tests can act on both. TickList stands in for both the group and the
 * file list views: it records the rows the catalogue inserts and reports as checked only the rows
 * a test puts in its set. SetUp makes the folder and attaches the list before a test calls
 * MakeCard. MakeCard writes each file, locks the read-only ones, pushes a matching entry and then
 * builds the groups once. TearDown gives the owner all permissions back on everything before
 * removing the tree.
 */
#pragma once

// A catalogue over real files in a temporary folder, with a group list
// whose check boxes the test sets.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "catalog/CatalogSinks.h"
#include "catalog/MediaCatalog.h"

class TickList : public IGroupListView, public IFileListView {
 public:
  std::vector<GroupRow> groupRows;
  std::vector<FileRow> fileRows;
  // Row numbers the test ticks; IsRowChecked answers only from this set, so every row is unchecked
  // until a test adds it.
  std::set<int> checked;
  // Counts DeleteAllRows calls, so a test can tell how often the lists were rebuilt.
  int clears = 0;

  void DeleteAllRows() override {
    groupRows.clear();
    fileRows.clear();
    ++clears;
  }
  void SetRowMarked(int, bool) override {}
  void EnsureRowVisible(int) override {}
  int InsertGroupRow(const GroupRow& row) override {
    groupRows.push_back(row);
    // Every insert reports row 1, however many rows are already held.
    return 1;
  }
  bool IsRowChecked(int row) const override { return checked.count(row) != 0; }
  int InsertFileRow(const FileRow& row) override {
    fileRows.push_back(row);
    return 1;
  }
};

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  // Reads the whole file byte for byte; a file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
  // Parent folders come first, so a nested subPath such as DCIM/Movie/ can be written.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline bool OwnerWritable(const std::filesystem::path& p) {
  struct stat st {};
  // False both when stat fails and when the owner-write bit is clear.
  return ::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

// One recording to put on the card: where it lies, its name and lock marks.
struct CardFile {
  std::string subPath;  // "" or "DCIM/Movie/"
  std::string name;
  bool readOnly = false;
  bool newGroup = false;  // starts a new drive
};

class CardFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so pattern holds the real folder name afterwards.
    char pattern[] = "/tmp/vantrel-fileops-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    base = pattern;
    // The trailing slash lets root + subPath + name be joined by plain concatenation.
    root = (base / "card").string() + "/";
    std::filesystem::create_directories(root);
    // The same TickList serves as both views.
    catalog.Attach(&list, &list);
  }

  void TearDown() override {
    std::error_code ec;
    // The error_code overloads keep teardown from throwing on a path it cannot reach.
    for (auto it = std::filesystem::recursive_directory_iterator(base, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(base, ec);
  }

  // Writes the files (content = their own name) and builds the catalogue as
  // a scan would: marks from names and permission bits, drives by time.
  void MakeCard(const std::vector<CardFile>& files) {
    // Each file starts 60 s after the previous one, and newGroup inserts a further 600 s gap
    // first. For three files where the third starts a group: 1700000000, 1700000060, 1700000720.
    CalendarTime t = 1700000000;
    for (const CardFile& f : files) {
      const std::filesystem::path path = root + f.subPath + f.name;
      WriteText(path, "data of " + f.name);
      if (f.readOnly)
        std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
      MediaEntry e;
      e.root = root;
      e.subPath = f.subPath;
      e.name = f.name;
      // A 'G' as the fourth character sets the mark; names shorter than four characters never get
      // it.
      if (f.name.size() > 3 && f.name[3] == 'G') e.flags |= kEntryGMark;
      if (f.readOnly) e.flags |= kEntryReadOnly;
      if (f.newGroup) t += 600;
      e.facts.startTime = t;
      e.facts.indexLengthSeconds = 60;
      e.facts.durationMs = 60000;
      t += 60;
      catalog.Entries().push_back(e);
    }
    // Groups are built once, after every entry is in place.
    catalog.BuildGroups();
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // Paths relative to root, in catalogue order.
    for (const MediaEntry& e : catalog.Entries()) names.push_back(e.subPath + e.name);
    return names;
  }

  std::filesystem::path base;
  std::string root;
  TickList list;
  MediaCatalog catalog;
};
