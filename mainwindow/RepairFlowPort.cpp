// What the repair flow reaches of the main window, through its public parts.
#include <filesystem>

#include "dialogs/ZelFileListCtrl.h"
#include "mainwindow/RepairFlow.h"
#include "mainwindow/ZELDlg.h"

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

RepairPort RepairPortOf(CZELDlg& dlg) {
  RepairPort port;
  port.window = &dlg;
  port.pathOfRow = [&dlg](int row) { return dlg.Catalog().PathOf(row); };
  port.isCutOff = [&dlg](int row) {
    return row >= 0 && row < dlg.Catalog().EntryCount() && dlg.Catalog().Entries()[row].cutOff;
  };
  port.chosenRow = [&dlg] {
    const int row = dlg.FileList()->CurrentRow();
    return row >= 0 ? row : dlg.Catalog().CurrentIndex();
  };
  port.busy = [&dlg] { return dlg.IsScanning(); };
  port.join = [&dlg](const std::string& original, const std::string& repaired) {
    MediaCatalog& catalog = dlg.Catalog();
    // Another card opened meanwhile: the copy is not of this one.
    if (catalog.FindEntry(original) < 0) return;
    MediaEntry entry = EntryOf(catalog, original, repaired);
    if (entry.name.empty()) return;
    // The catalogue is regrouped and both lists refilled: nothing may play
    // from the old order meanwhile.
    dlg.Playback().PrepareOpen();
    catalog.AddScanned({std::move(entry)});
    const int index = catalog.FindEntry(repaired);
    if (index >= 0) dlg.Playback().StartEntry(StartTrigger::kFile, index);
  };
  return port;
}
