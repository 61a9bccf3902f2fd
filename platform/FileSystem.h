#pragma once

#include <filesystem>
#include <string>

// Small file-system services with the meaning the player gives them.

// True when the path can be reached at all, file or folder alike; no access
// rights are checked.
bool FileExists(const std::filesystem::path& path);

// The read-only attribute is the owner write bit: read-only when it is clear.
// A path that cannot be examined is not read-only.
bool IsReadOnlyFile(const std::filesystem::path& path);

// Clears (readOnly true) or sets (false) the owner write bit; every other
// permission bit stays. Returns false when the path cannot be changed.
bool SetReadOnlyFile(const std::filesystem::path& path, bool readOnly);

// Creates every folder along `path` ("/a/b/c" creates /a, /a/b and /a/b/c in
// this order), ignoring failures on the way. True when the full path is a
// folder afterwards.
bool CreateDirectoryChain(const std::filesystem::path& path);

// `path` when no file has that name yet, else the first free
// "<stem> (2)<ext>", "<stem> (3)<ext>", ... beside it: a new file never
// replaces an old one.
std::string FreeFileName(const std::string& path);

// A text no other name made by this or another process at the same time
// carries (process id, a counter and random bits), for temporary names.
std::string UniqueNameSuffix();

// Makes renames into `folder` durable (empty: the working directory); a
// folder that cannot be synced is no reason to call a write failed.
void SyncFolder(const std::string& folder);
