/*
 * Lists the mounted volumes that can hold a camera's recordings. MountedVolumes turns each mounted
 * file system into a VolumeItem with its root path, label, type, readiness and a removable guess.
 * DriveItems then gives every root a trailing slash and drops volumes that are not ready, have no
 * root or are of a skipped type. It orders the rest with fixed drives first and removable ones
 * after, each group by root path, and DriveItemText makes each entry's text.
 */
#include "dialogs/DriveList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// File systems that hold no recordings of a camera: kernel views, memory
// file systems, package images and network shares.
constexpr std::string_view kSkippedTypes[] = {"proc",
                                              "sysfs",
                                              "devtmpfs",
                                              "devpts",
                                              "tmpfs",
                                              "ramfs",
                                              "cgroup",
                                              "cgroup2",
                                              "pstore",
                                              "bpf",
                                              "tracefs",
                                              "debugfs",
                                              "securityfs",
                                              "configfs",
                                              "fusectl",
                                              "mqueue",
                                              "hugetlbfs",
                                              "autofs",
                                              "binfmt_misc",
                                              "nsfs",
                                              "efivarfs",
                                              "rpc_pipefs",
                                              "squashfs",
                                              "nfs",
                                              "nfs4",
                                              "cifs",
                                              "smb3",
                                              "smbfs",
                                              "9p",
                                              "fuse.sshfs",
                                              "fuse.gvfsd-fuse",
                                              "fuse.portal",
                                              "selinuxfs"};

// An empty prefix always matches; a string shorter than the prefix never does.
bool HasPrefix(const std::string& s, std::string_view prefix) {
  return s.size() >= prefix.size() && std::string_view(s).substr(0, prefix.size()) == prefix;
}

// The kernel's removable flag of the block device behind `device`
// ("/dev/sdb1" looks at sdb1 and then at its parent disk sdb).
bool IsRemovableDevice(const QString& device) {
  // Only device nodes are looked up; a source such as "tmpfs" is never removable here.
  if (!device.startsWith(QLatin1String("/dev/"))) return false;
  // canonicalFilePath follows links such as /dev/disk/by-label entries to the real node, so the
  // last part is the kernel's block name, e.g. sdb1.
  const QString name = QFileInfo(device).canonicalFilePath().section(QLatin1Char('/'), -1);
  // The sysfs entry is a link into the device tree; resolving it makes path() below step to the
  // real parent disk (…/sdb) and not to /sys/class/block.
  QString dir = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
  // At most two tries, the partition and then its disk, and the first readable removable file
  // decides; a whole disk such as sdb answers on the first try.
  for (int level = 0; level < 2 && !dir.isEmpty(); ++level) {
    QFile flag(dir + QStringLiteral("/removable"));
    // The file holds "1" or "0" and a newline, which trimmed drops before the compare.
    if (flag.open(QIODevice::ReadOnly)) return flag.readAll().trimmed() == "1";
    dir = QFileInfo(dir).path();
  }
  return false;
}

}  // namespace

// Types must match exactly: "fuse.sshfs" is skipped, but a fuse type not in the table is listed.
bool IsListedVolume(const VolumeItem& volume) {
  if (!volume.ready || volume.root.empty()) return false;
  return std::find(std::begin(kSkippedTypes), std::end(kSkippedTypes), volume.fsType) ==
         std::end(kSkippedTypes);
}

// Taken by value so that the kept entries can be moved into the result.
std::vector<VolumeItem> DriveItems(std::vector<VolumeItem> volumes) {
  std::vector<VolumeItem> listed;
  for (VolumeItem& v : volumes) {
    // "/mnt/usb" becomes "/mnt/usb/", both in the list text and for sorting.
    if (v.root.back() != '/') v.root += '/';
    if (IsListedVolume(v)) listed.push_back(std::move(v));
  }
  // The comparison returns !a.removable when the flags differ, so every fixed volume comes before
  // every removable one; within a group roots compare bytewise, e.g. "/" < "/home/" < "/mnt/".
  std::stable_sort(listed.begin(), listed.end(), [](const VolumeItem& a, const VolumeItem& b) {
    if (a.removable != b.removable) return !a.removable;
    return a.root < b.root;
  });
  return listed;
}

std::string DriveItemText(const VolumeItem& volume) {
  // Root "/media/cam/" with label "CAM" gives "/media/cam/    [CAM]"; with no label, only the
  // root.
  if (volume.label.empty()) return volume.root;
  return volume.root + "    [" + volume.label + "]";
}

std::vector<VolumeItem> MountedVolumes() {
  std::vector<VolumeItem> out;
  for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
    VolumeItem v;
    v.root = s.rootPath().toStdString();
    v.label = s.name().toStdString();
    v.fsType = s.fileSystemType().toStdString();
    v.ready = s.isValid() && s.isReady();
    // Mounts under /media/ or /run/media/ count as removable without reading sysfs; the || stops
    // there, and other mounts ask the kernel flag through their device node.
    v.removable = HasPrefix(v.root, "/media/") || HasPrefix(v.root, "/run/media/") ||
                  IsRemovableDevice(QString::fromUtf8(s.device()));
    out.push_back(std::move(v));
  }
  return out;
}
