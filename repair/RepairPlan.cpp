/*
 * Writes a RepairPlan to disk by streaming its pieces in order into a ReplacingFile. New bytes go
 * through the file's own buffered Write. Copied runs go straight from the input descriptor to the
 * output descriptor in blocks, with progress and Cancel checked between blocks. After the last
 * piece the buffer is flushed, each patch is written at its absolute offset, and the file is
 * committed under the output name only if no file has it. Any failure or Cancel discards the
 * hidden file. The plan's summary methods work out its output size and how much of the media data
 * it kept.
 */
#include "repair/RepairPlan.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/ReplacingFile.h"
#include "telemetry/ByteReader.h"

namespace {

// 8u << 20 is 8 MiB, so a copied run of 20 MiB is taken in three calls of 8, 8 and 4 MiB.
constexpr std::uint64_t kBlock = 8u << 20;  // copied between two looks at progress and Cancel

// Loops until every byte is written and retries on EINTR; a zero count or any other error ends the
// loop with false.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Same retry rule as WriteAll, but positioned: each call writes at `at` plus what is already done,
// so the descriptor's own file position does not move.
bool PwriteAll(int fd, const std::vector<std::uint8_t>& bytes, std::uint64_t at) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Copies `length` bytes from `in` at `from` to the end of `out`: in the
// kernel where it can, through a buffer where it cannot.
bool CopyRange(int in, int out, std::uint64_t from, std::uint64_t length,
               std::vector<std::uint8_t>& buffer, bool& kernelCopy) {
  // The input offset advances in place: copy_file_range moves it itself, and the buffered path
  // adds to it by hand.
  loff_t offset = static_cast<loff_t>(from);
  while (length > 0) {
    if (kernelCopy) {
      const ssize_t n =
          ::copy_file_range(in, &offset, out, nullptr, static_cast<std::size_t>(length), 0);
      if (n > 0) {
        length -= static_cast<std::uint64_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) return false;  // the input ended early
      // These errors mean only that the kernel copy is not available for this pair of files; any
      // other error fails the copy.
      if (errno != ENOSYS && errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP) return false;
      // kernelCopy belongs to the caller, so once it is switched off it stays off for every later
      // run of the same write. This run goes on through the buffer from the current offset.
      kernelCopy = false;
    }
    buffer.resize(1u << 20);
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
    const ssize_t n = ::pread(in, buffer.data(), want, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !WriteAll(out, buffer.data(), static_cast<std::size_t>(n))) return false;
    offset += n;
    length -= static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

std::uint64_t RepairPlan::OutputSize() const {
  std::uint64_t size = 0;
  // Copied runs count their length and new bytes their vector size; e.g. a 4096-byte copy plus a
  // 200-byte index gives 4296.
  for (const Piece& p : pieces) size += p.length ? p.length : p.bytes.size();
  return size;
}

bool RepairPlan::KeptAllHeld() const {
  // Example: 1000 media bytes, 900 recovered and cutSlack 150 leave 100 over, which is within the
  // slack, so the result is true. The first test keeps the subtraction from wrapping.
  return recoveredBytes >= mediaBytes || mediaBytes - recoveredBytes <= cutSlack;
}

double RepairPlan::KeptShare() const {
  // A file with no media data counts as having kept all of it.
  return mediaBytes ? static_cast<double>(recoveredBytes) / static_cast<double>(mediaBytes) : 1.0;
}

bool WriteRepairPlan(const RepairPlan& plan, const FileHandle& input, const std::string& output,
                     const RepairProgress& progress, const std::atomic<bool>* cancel,
                     bool& cancelled, std::string& error) {
  cancelled = false;
  // A hidden file beside the output, named only when whole; a file that
  // appeared under the output's name meanwhile is never replaced.
  ReplacingFile out;
  if (!out.Open(output)) {
    error = "cannot create a file beside " + output + ": " + std::strerror(errno);
    return false;
  }
  const auto fail = [&](std::string why) {
    out.Discard();
    error = std::move(why);
    return false;
  };
  const auto writeFailed = [&] {
    return fail("cannot write " + output + ": " + std::strerror(errno));
  };
  // At least 1, so an empty plan does not divide by zero; the total includes new bytes, though
  // only copied blocks report progress.
  const double total = static_cast<double>(std::max<std::uint64_t>(plan.OutputSize(), 1));
  std::uint64_t written = 0;
  std::vector<std::uint8_t> buffer;
  bool kernelCopy = true;
  for (const RepairPlan::Piece& piece : plan.pieces) {
    if (piece.length == 0) {
      out.Write(
          std::string_view(reinterpret_cast<const char*>(piece.bytes.data()), piece.bytes.size()));
      written += piece.bytes.size();
      continue;
    }
    // What Write buffered goes first: the copy writes to the descriptor.
    if (!out.Flush()) return writeFailed();
    // Cancel is looked at before each block, so it takes effect within one kBlock of copying.
    for (std::uint64_t done = 0; done < piece.length;) {
      if (cancel && cancel->load()) {
        cancelled = true;
        return fail("cancelled");
      }
      const std::uint64_t n = std::min(kBlock, piece.length - done);
      if (!CopyRange(input.Descriptor(), out.Descriptor(), piece.from + done, n, buffer,
                     kernelCopy))
        return fail("cannot copy the media data into " + output + ": " +
                    (errno ? std::strerror(errno) : "the recording became shorter"));
      done += n;
      written += n;
      if (progress) progress(static_cast<double>(written) / total);
    }
  }
  // Patches address offsets in the whole file, so everything buffered must be on the descriptor
  // before they are written.
  if (!out.Flush()) return writeFailed();
  for (const RepairPlan::Patch& patch : plan.patches)
    if (!PwriteAll(out.Descriptor(), patch.bytes, patch.at)) return writeFailed();
  // EEXIST means a file took the output name during the write; that file is reported, not
  // replaced.
  if (!out.CommitNew()) {
    error = errno == EEXIST
                ? output + " already exists"
                : "cannot write the repaired file " + output + ": " + std::strerror(errno);
    return false;
  }
  // Reported only after the rename, so 1.0 means the file is in place.
  if (progress) progress(1.0);
  return true;
}
