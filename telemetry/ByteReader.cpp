/*
 * Reads files and memory for the telemetry readers. FileHandle owns the descriptor of a regular
 * file, reads at offsets with pread and holds a short list of recent blocks that every ByteReader
 * over the same handle can reuse. ByteReader reads either a memory span or such a handle and
 * checks each read against the length. In file mode it serves small reads from its own block,
 * which FillCache fills from a kept block or from the file and which grows while reads run on.
 * Failures are sticky and zero-fill, and the first I/O error's errno is kept for IoErrorText.
 */
#include "telemetry/ByteReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // The self-move check stops Close from dropping this handle's own descriptor; the source gets
  // -1, so its destructor closes nothing.
  if (this != &other) {
    Close();
    m_fd = other.m_fd;
    m_boxes = std::move(other.m_boxes);
    m_kept = std::move(other.m_kept);
    other.m_fd = -1;
  }
  return *this;
}

bool FileHandle::Open(const std::filesystem::path& path) {
  Close();
  // Non-blocking, so that a FIFO under a recording's name cannot hold the
  // open until some writer comes along; it is refused below anyway.
  do {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (m_fd < 0 && errno == EINTR);
  if (m_fd < 0) return false;
  // A directory opens read-only too, but is no recording.
  struct stat st {};
  if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // When fstat itself fails, st stays zeroed, which gives ENODEV. errno is saved before Close,
    // whose close call may change it.
    const int error = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    Close();
    errno = error;
    return false;
  }
  return true;
}

void FileHandle::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_boxes.reset();
  m_kept.clear();
}

bool FileHandle::Size(std::uint64_t& size) const {
  struct stat st {};
  // A negative size from fstat is treated as unknown.
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || st.st_size < 0) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool FileHandle::IsReadOnly() const {
  struct stat st {};
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return false;
  // Only the owner's write bit is checked; group and other bits are ignored.
  return (st.st_mode & S_IWUSR) == 0;
}

long long FileHandle::ReadAt(std::uint64_t offset, void* dst, std::size_t count) const {
  if (m_fd < 0) return -1;
  auto* out = static_cast<std::uint8_t*>(dst);
  std::size_t done = 0;
  while (done < count) {
    // pread leaves the descriptor's own offset alone, so readers sharing the handle do not disturb
    // each other.
    const ssize_t n = ::pread(m_fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // End of file: the short count is returned, not -1.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

const std::uint8_t* FileHandle::Kept(std::uint64_t offset, std::size_t count,
                                     std::size_t& available) const {
  // Searched newest first, so the latest copy of an offset wins.
  for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it) {
    const KeptBlock& b = *it;
    if (offset < b.offset || offset - b.offset > b.bytes.size()) continue;
    const std::size_t at = static_cast<std::size_t>(offset - b.offset);
    // Example: a block at 1000 of 4096 bytes, asked for offset 3000 and count 100, gives at 2000
    // and available 2096.
    if (b.bytes.size() - at < count) continue;
    available = b.bytes.size() - at;
    return b.bytes.data() + at;
  }
  return nullptr;
}

void FileHandle::Keep(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) const {
  // Blocks over 64 KiB, such as the grown blocks of a long scan, are not kept.
  if (count == 0 || count > kMaxKeptBlock) return;
  // The oldest block is dropped when eight are already held.
  if (m_kept.size() >= kKeptBlocks) m_kept.erase(m_kept.begin());
  m_kept.push_back(KeptBlock{offset, std::vector<std::uint8_t>(bytes, bytes + count)});
}

ByteReader::ByteReader(const std::uint8_t* data, std::size_t size)
    : m_data(data), m_size(data ? size : 0) {}

ByteReader::ByteReader(const FileHandle& file) : m_file(&file) {
  // A size that cannot be read fails the reader from the start as an I/O error, with EBADF when
  // the handle is not open.
  if (!file.Size(m_size)) Fail(true, file.IsOpen() ? errno : EBADF);
}

ByteReader ByteReader::Restarted() const {
  if (m_file) return ByteReader(*m_file);
  return ByteReader(m_data, m_size);
}

bool ByteReader::Fail(bool ioError, int error) {
  m_failed = true;
  // Only the first I/O error's errno is kept, and a later range failure never clears the I/O flag.
  // Returns false so callers can return it directly.
  if (ioError && !m_ioError) m_errno = error;
  m_ioError = m_ioError || ioError;
  return false;
}

std::string ByteReader::IoErrorText() const {
  if (!m_ioError) return {};
  if (m_errno == 0) return "the file became shorter while it was read";
  return std::strerror(m_errno);
}

bool ByteReader::Seek(std::uint64_t position) {
  if (m_failed) return false;
  if (position > m_size) return Fail(false);
  m_pos = position;
  return true;
}

bool ByteReader::Skip(std::uint64_t count) {
  if (m_failed) return false;
  if (count > Remaining()) return Fail(false);
  m_pos += count;
  return true;
}

bool ByteReader::FillCache(std::uint64_t position, std::size_t count, int& error) {
  const bool sequential =
      m_cacheLength && position >= m_cacheStart && position <= m_cacheStart + m_cacheLength;
  // A read inside the block or just past its end counts as sequential and doubles the block (4096,
  // 8192, ... up to 256 KiB); any jump resets it to 4096.
  m_blockSize = sequential ? std::min(m_blockSize * 2, kMaxCacheSize) : kCacheSize;
  if (m_cache.size() < m_blockSize) m_cache.resize(m_blockSize);
  const std::uint64_t left = m_size - position;
  // Never asks beyond the file's end, so near the end the block is shorter.
  const std::size_t want = left < m_blockSize ? static_cast<std::size_t>(left) : m_blockSize;
  m_cacheStart = position;
  error = 0;
  std::size_t available = 0;
  // A kept block holding at least `count` bytes replaces the read; only as much of it as this
  // block wants is copied.
  if (const std::uint8_t* kept = m_file->Kept(position, count, available)) {
    m_cacheLength = std::min(available, want);
    std::memcpy(m_cache.data(), kept, m_cacheLength);
    return true;
  }
  const long long got = m_file->ReadAt(position, m_cache.data(), want);
  m_cacheLength = got > 0 ? static_cast<std::size_t>(got) : 0;
  // A short but successful read leaves error at 0, which Read reports as the file having shrunk.
  if (got < 0) error = errno;
  else m_file->Keep(position, m_cache.data(), m_cacheLength);
  return got >= 0;
}

bool ByteReader::Read(void* dst, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(dst);
  if (m_failed || count > Remaining()) {
    // The destination is zeroed even when the reader had already failed, so a caller decoding a
    // record sees zeros, never stale bytes.
    if (count) std::memset(out, 0, count);
    return m_failed ? false : Fail(false);
  }
  if (count == 0) return true;
  if (m_data) {
    std::memcpy(out, m_data + m_pos, count);
    m_pos += count;
    return true;
  }
  // Large reads go straight to the file; small ones through the block.
  if (count >= kCacheSize) return ReadUncached(dst, count);
  const bool cached =
      m_cacheLength && m_pos >= m_cacheStart && m_pos + count <= m_cacheStart + m_cacheLength;
  if (!cached) {
    int error = 0;
    // A fill shorter than count means the file is shorter than the size taken at the start.
    if (!FillCache(m_pos, count, error) || m_cacheLength < count) {
      // The block is invalidated so that a later read cannot use a partial fill.
      m_cacheLength = 0;
      std::memset(out, 0, count);
      return Fail(true, error);
    }
  }
  std::memcpy(out, m_cache.data() + (m_pos - m_cacheStart), count);
  m_pos += count;
  return true;
}

bool ByteReader::ReadUncached(void* dst, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(dst);
  // Anything Read handles itself (a failure, an out-of-range count, memory mode) goes there, and
  // Read's own checks end it before it can come back here.
  if (m_failed || count > Remaining() || m_data) return Read(dst, count);
  if (count == 0) return true;
  std::size_t available = 0;
  if (const std::uint8_t* kept = m_file->Kept(m_pos, count, available)) {
    std::memcpy(out, kept, count);
    m_pos += count;
    return true;
  }
  const long long got = m_file->ReadAt(m_pos, out, count);
  if (got != static_cast<long long>(count)) {
    std::memset(out, 0, count);
    return Fail(true, got < 0 ? errno : 0);  // the file failed or shrank under us
  }
  m_pos += count;
  return true;
}

std::vector<std::uint8_t> ByteReader::ReadBytes(std::size_t count) {
  // The length check comes before the vector is made, so a bad length from the file cannot cause a
  // huge allocation.
  if (!CanRead(count)) {
    if (!m_failed) Fail(false);
    return {};
  }
  std::vector<std::uint8_t> out(count);
  if (!Read(out.data(), count)) return {};
  return out;
}

std::uint64_t ByteReader::ReadUnsigned(int width, bool bigEndian) {
  std::uint8_t b[8];
  if (!Read(b, static_cast<std::size_t>(width))) return 0;
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) {
    // Big-endian takes the bytes in order: bytes 12 34 give 0x1234, while little-endian gives
    // 0x3412. A failed read returns 0.
    const int k = bigEndian ? i : width - 1 - i;
    v = (v << 8) | b[k];
  }
  return v;
}

std::uint8_t ByteReader::U8() { return static_cast<std::uint8_t>(ReadUnsigned(1, false)); }
std::uint16_t ByteReader::U16Le() { return static_cast<std::uint16_t>(ReadUnsigned(2, false)); }
std::uint16_t ByteReader::U16Be() { return static_cast<std::uint16_t>(ReadUnsigned(2, true)); }
std::uint32_t ByteReader::U32Le() { return static_cast<std::uint32_t>(ReadUnsigned(4, false)); }
std::uint32_t ByteReader::U32Be() { return static_cast<std::uint32_t>(ReadUnsigned(4, true)); }
std::uint64_t ByteReader::U64Le() { return ReadUnsigned(8, false); }
std::uint64_t ByteReader::U64Be() { return ReadUnsigned(8, true); }

double ByteReader::DoubleLe() {
  // The eight bytes are taken as the double's bit pattern, not converted as a number.
  const std::uint64_t bits = U64Le();
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
