#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Who a card is, whatever it is mounted as: cameras give every card the
// same volume label, so a card is known by what it holds. A recording's
// key is its name, size and start time hashed; a card's fingerprint is its
// recordings' keys hashed in order. A card read again elsewhere gives the
// same fingerprint; a card that has grown or lost recordings is still
// found by the keys it shares with the one the library knows.

std::string RecordingKey(const std::string& name, std::uint64_t size, std::int64_t startSeconds);
// Order-free: the keys are sorted first.
std::string CardFingerprint(std::vector<std::string> recordingKeys);

// SHA-256 as lower-case hex, of bytes and of a whole file; the file's is
// empty when it cannot be read.
std::string Sha256Hex(const std::string& bytes);
std::string Sha256OfFile(const std::string& path);
