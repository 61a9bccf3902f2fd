/*
 * Computes SHA-256 digests through libavutil and builds card identity from them. A recording key
 * hashes its name, size and start seconds joined by newlines. A card fingerprint hashes the sorted
 * keys, each followed by a newline.
 */
#include "library/CardIdentity.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/sha.h>
}

namespace {

struct ShaFree {
  void operator()(AVSHA* sha) const { av_free(sha); }
};

class Sha256 {
 public:
  Sha256() : m_sha(av_sha_alloc()) { av_sha_init(m_sha.get(), 256); }
  void Add(const void* data, std::size_t size) {
    av_sha_update(m_sha.get(), static_cast<const std::uint8_t*>(data), size);
  }
  // Finalises the digest, so call it once, after every Add; the 32 digest bytes become 64
  // lower-case hex characters.
  std::string Hex() {
    std::array<std::uint8_t, 32> digest{};
    av_sha_final(m_sha.get(), digest.data());
    std::string out;
    char byte[3];
    for (std::uint8_t b : digest) {
      std::snprintf(byte, sizeof byte, "%02x", b);
      out += byte;
    }
    return out;
  }

 private:
  std::unique_ptr<AVSHA, ShaFree> m_sha;
};

}  // namespace

std::string Sha256Hex(const std::string& bytes) {
  Sha256 sha;
  sha.Add(bytes.data(), bytes.size());
  return sha.Hex();
}

std::string Sha256OfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  Sha256 sha;
  std::array<char, 1 << 16> buffer{};
  // The last read hits end of file with a short count; that partial chunk is still added before
  // the loop ends. An empty file gives the digest of no bytes, not an empty string.
  while (in) {
    in.read(buffer.data(), buffer.size());
    sha.Add(buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  // Only bad() marks a failed read; end of file alone still yields the digest.
  return in.bad() ? std::string() : sha.Hex();
}

std::string RecordingKey(const std::string& name, std::uint64_t size, std::int64_t startSeconds) {
  // For example "A.MP4", 1024 and 60 hash "A.MP4\n1024\n60"; the newlines keep name "a1" with size
  // 2 apart from name "a" with size 12.
  return Sha256Hex(name + '\n' + std::to_string(size) + '\n' + std::to_string(startSeconds));
}

std::string CardFingerprint(std::vector<std::string> recordingKeys) {
  // The keys arrive by value, so sorting leaves the caller's vector in its own order.
  std::sort(recordingKeys.begin(), recordingKeys.end());
  std::string all;
  for (const std::string& k : recordingKeys) all += k + '\n';
  return Sha256Hex(all);
}
