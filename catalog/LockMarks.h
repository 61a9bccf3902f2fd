#pragma once

#include <cstdint>
#include <string>

// Which recordings count as locked, in one place. A camera locks a
// recording it must not overwrite in one of two ways: it names it with 'G'
// as the fourth character of its own names ("MOVG0002F.MOV"), or it clears
// the file's owner write bit. Either mark makes a recording locked; the
// marks are also the indices of the lock icons the two lists show (0 none,
// 1 G, 2 read-only, 3 both).
inline constexpr std::uint32_t kEntryGMark = 1u << 0;     // fourth name character is 'G'
inline constexpr std::uint32_t kEntryReadOnly = 1u << 1;  // owner write bit clear

// The camera's own names: four letters, digits, '_' or '-', then four
// digits ("AVI_0001F.AVI", "MOVG0002F.MOV").
bool IsCameraName(const std::string& name);
// The lock mark in a camera's name.
bool HasGMark(const std::string& name);
// The name without its lock mark: the fourth character becomes '_'
// (ABCG1234.MP4 -> ABC_1234.MP4). A name without the mark comes back as it is.
std::string UnlockedName(const std::string& name);
// The marks of the recording `name` in `folder` (ending in '/'): its name
// and its file's write bit.
std::uint32_t LockMarksOf(const std::string& folder, const std::string& name);
inline bool IsLocked(std::uint32_t marks) { return marks != 0; }
