#pragma once

#include <cstdint>
#include <string>

#include "catalog/CameraNaming.h"
#include "telemetry/TelemetryTypes.h"

// What the catalogue tells the two lists. The lists implement these small
// interfaces; the catalogue holds plain pointers that may be null (the
// command-line tool and most tests run without any widget). All calls come
// from the thread that owns the catalogue.

// One row of the group list, as data; CatalogRows.h turns it into cell texts.
struct GroupRow {
  std::int32_t number = 0;
  std::string resolution;        // resolution name of the first recording
  CalendarTime startTime = 0;    // of the first recording
  std::uint64_t durationMs = 0;  // total of the group
  std::uint64_t fileSize = 0;    // total of the group
  std::uint32_t flags = 0;       // lock icon index
};

// One row of the file list, as data. The row number is the entry index.
struct FileRow {
  std::int32_t group = 0;
  std::int32_t indexInGroup = 0;
  std::string folder;  // root + subPath
  std::string name;
  CalendarTime startTime = 0;
  std::uint32_t durationMs = 0;
  std::uint64_t fileSize = 0;
  std::uint32_t flags = 0;         // lock icon index
  bool cutOff = false;             // cut off by a power loss: its own icon, can be repaired
  Camera camera = Camera::kFront;  // the camera that recorded it
};

// What both lists share: rows appended in catalogue order, the playing row
// marked (drop-highlight) and scrolled into view.
class ICatalogListView {
 public:
  virtual ~ICatalogListView() = default;
  virtual void DeleteAllRows() = 0;
  virtual void SetRowMarked(int row, bool marked) = 0;
  virtual void EnsureRowVisible(int row) = 0;
};

class IGroupListView : public ICatalogListView {
 public:
  // Returns 1 when the row was appended, 0 when the view refused it.
  virtual int InsertGroupRow(const GroupRow& row) = 0;
  // The row's check box, read by the file operations.
  virtual bool IsRowChecked(int row) const = 0;
};

class IFileListView : public ICatalogListView {
 public:
  virtual int InsertFileRow(const FileRow& row) = 0;
};
