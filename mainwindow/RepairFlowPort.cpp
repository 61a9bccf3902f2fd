// What the repair flow reaches of the window: the catalogue, playback and
// the file list.
#include <filesystem>

#include "catalog/MediaCatalog.h"
#include "dialogs/ZelFileListCtrl.h"
#include "mainwindow/RepairFlow.h"
#include "mainwindow/core/PlaybackController.h"

namespace {

namespace fs = std::filesystem;

// The catalogue entry of the repaired file: beside the original it takes
// the original's root, so the scan would have listed it the same way.
MediaEntry EntryOf(const MediaCatalog& catalog, const std::string& original,
                   const std::string& repaired) {
  const fs::path path(repaired);
  const std::string folder = path.parent_path().string() + "/";
  const std::string name = path.filename().string();
  std::string root = folder;
  const int at = catalog.FindEntry(original);
  if (at >= 0 && folder.rfind(catalog.Entries()[at].root, 0) == 0)
    root = catalog.Entries()[at].root;
  MediaEntry entry;
  if (MediaCatalog::ReadScanItem({root, folder.substr(root.size()), name, false}, entry))
    return entry;
  // A name outside the camera's pattern, in a folder the user chose.
  MediaCatalog single;
  single.AddFile(folder, name);
  return single.Empty() ? MediaEntry{} : single.Entries()[0];
}

}  // namespace

RepairPort RepairPortOver(QWidget* window, MediaCatalog& catalog, PlaybackController& playback,
                          const CZelFileListCtrl& files, std::function<bool()> busy) {
  RepairPort port;
  port.window = window;
  port.pathOfRow = [&catalog](int row) { return catalog.PathOf(row); };
  port.isCutOff = [&catalog](int row) {
    return row >= 0 && row < catalog.EntryCount() && catalog.Entries()[row].cutOff;
  };
  port.chosenRow = [&catalog, &files] {
    const int row = files.CurrentRow();
    return row >= 0 ? row : catalog.CurrentIndex();
  };
  port.busy = std::move(busy);
  port.join = [&catalog, &playback](const std::string& original, const std::string& repaired) {
    // Another card opened meanwhile: the copy is not of this one.
    if (catalog.FindEntry(original) < 0) return;
    MediaEntry entry = EntryOf(catalog, original, repaired);
    if (entry.name.empty()) return;
    // The catalogue is regrouped and both lists refilled: nothing may play
    // from the old order meanwhile.
    playback.PrepareOpen();
    catalog.AddScanned({std::move(entry)});
    const int index = catalog.FindEntry(repaired);
    if (index >= 0) playback.StartEntry(StartTrigger::kFile, index);
  };
  return port;
}
