/*
 * Reads, writes and checks a report folder's manifest.json with Qt. Files are hashed with SHA-256
 * in 4 MiB chunks. A folder's files are collected recursively and hashed in sorted relative-path
 * order. Entries are stored as JSON objects of path, size and hex digest. WriteManifest goes
 * through ReplacingFile, so the file appears whole or not at all. CheckManifest hashes again each
 * listed original at its own path and each folder file under the given folder, and CheckPassed
 * turns those states into one verdict.
 */
#include "report/Manifest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ReplacingFile.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QJsonArray ToJson(const std::vector<ManifestEntry>& entries) {
  QJsonArray array;
  for (const ManifestEntry& e : entries) {
    QJsonObject o;
    o["path"] = Q(e.path);
    // Sizes beyond 2^53 do not occur in files; a double holds them exactly.
    o["size"] = static_cast<double>(e.size);
    o["sha256"] = Q(e.sha256);
    array.append(o);
  }
  return array;
}

bool FromJson(const QJsonValue& value, std::vector<ManifestEntry>& entries) {
  if (!value.isArray()) return false;
  for (const QJsonValue& v : value.toArray()) {
    const QJsonObject o = v.toObject();
    // An entry that lacks a field, or has a field of the wrong JSON type, rejects the whole array.
    // Entries already pushed stay, which is why ReadManifest clears the manifest first.
    if (!o["path"].isString() || !o["sha256"].isString() || !o["size"].isDouble()) return false;
    entries.push_back({o["path"].toString().toStdString(),
                       static_cast<std::uint64_t>(o["size"].toDouble()),
                       o["sha256"].toString().toStdString()});
  }
  return true;
}

FileState StateOf(const std::string& path, const ManifestEntry& listed) {
  std::string sha;
  std::uint64_t size = 0;
  // A file that is absent or cannot be hashed counts as missing; both the hash and the size must
  // match for it to count as unchanged.
  if (!QFile::exists(Q(path)) || !HashFile(path, sha, size)) return FileState::kMissing;
  return sha == listed.sha256 && size == listed.size ? FileState::kUnchanged : FileState::kChanged;
}

}  // namespace

bool HashFile(const std::string& path, std::string& sha256, std::uint64_t& size,
              const std::function<bool()>& cancelled) {
  QFile file(Q(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  constexpr qint64 kChunk = 4 << 20;
  size = 0;
  while (true) {
    // Cancel is asked before each 4 MiB read and returns false just as a read failure does; the
    // caller tells the two apart.
    if (cancelled && cancelled()) return false;
    const QByteArray chunk = file.read(kChunk);
    // An empty read ends the loop both at end of file and on error, so the error is checked after
    // the loop.
    if (chunk.isEmpty()) break;
    hash.addData(chunk);
    size += static_cast<std::uint64_t>(chunk.size());
  }
  if (file.error() != QFileDevice::NoError) return false;
  sha256 = hash.result().toHex().toStdString();
  return true;
}

bool HashFolder(const std::string& dir, std::vector<ManifestEntry>& files,
                const std::function<bool()>& cancelled) {
  const QDir root(QDir(Q(dir)).absolutePath());
  std::vector<std::string> paths;
  // Hidden files are included and subfolders are walked. The manifest is skipped only at the
  // folder's top, where its relative path equals the bare name.
  QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString relative = root.relativeFilePath(it.next());
    if (relative != kManifestName) paths.push_back(relative.toStdString());
  }
  // Sorting makes the manifest's order independent of the order in which the directory is listed.
  std::sort(paths.begin(), paths.end());
  for (const std::string& p : paths) {
    ManifestEntry e;
    e.path = p;
    // Entries are appended to `files`; on the first unreadable file it returns false, with the
    // earlier entries already added.
    if (!HashFile(root.filePath(Q(p)).toStdString(), e.sha256, e.size, cancelled)) return false;
    files.push_back(std::move(e));
  }
  return true;
}

bool WriteManifest(const std::string& dir, const Manifest& manifest, std::string& error) {
  QJsonObject o;
  o["program"] = Q(manifest.program);
  o["created"] = Q(manifest.created);
  o["originals"] = ToJson(manifest.originals);
  o["files"] = ToJson(manifest.files);
  const std::string path = QDir(Q(dir)).filePath(kManifestName).toStdString();
  ReplacingFile file;
  const QByteArray text = QJsonDocument(o).toJson(QJsonDocument::Indented);
  if (file.Open(path))
    file.Write(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  // The reason comes from errno as Commit leaves it.
  if (!file.Commit()) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool ReadManifest(const std::string& dir, Manifest& manifest, std::string& error) {
  QFile file(QDir(Q(dir)).filePath(kManifestName));
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.fileName().toStdString() + ": " + file.errorString().toStdString();
    return false;
  }
  QJsonParseError parse;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
  const QJsonObject o = doc.object();
  // Reset before parsing, so a failed read leaves no entries from an earlier manifest. A parse
  // error yields an empty object, whose missing arrays then fail FromJson.
  manifest = {};
  if (parse.error != QJsonParseError::NoError || !FromJson(o["originals"], manifest.originals) ||
      !FromJson(o["files"], manifest.files)) {
    error = file.fileName().toStdString() + ": not a report manifest";
    return false;
  }
  // program and created are not validated; a missing one becomes an empty string.
  manifest.program = o["program"].toString().toStdString();
  manifest.created = o["created"].toString().toStdString();
  return true;
}

std::vector<CheckedFile> CheckManifest(const std::string& dir, const Manifest& manifest) {
  std::vector<CheckedFile> checked;
  for (const ManifestEntry& e : manifest.originals)
    checked.push_back({e.path, true, StateOf(e.path, e)});
  const QDir root(Q(dir));
  for (const ManifestEntry& e : manifest.files) {
    // A listed name that climbs out of the folder is not one of its files.
    const QString clean = QDir::cleanPath(Q(e.path));
    const bool inside = !clean.startsWith("..") && !QDir::isAbsolutePath(clean);
    const FileState state =
        inside ? StateOf(root.filePath(clean).toStdString(), e) : FileState::kChanged;
    checked.push_back({e.path, false, state});
  }
  return checked;
}

bool CheckPassed(const std::vector<CheckedFile>& checked) {
  // Example: a missing original alone still passes; a missing report file or any changed entry
  // fails.
  return std::none_of(checked.begin(), checked.end(), [](const CheckedFile& c) {
    return c.state == FileState::kChanged || (c.state == FileState::kMissing && !c.original);
  });
}
