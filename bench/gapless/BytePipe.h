#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

// A bounded byte queue between one writing and one reading thread.
//
// Write blocks while the queue holds `capacity` bytes or more, Read while it
// is empty and the writer has not finished. Finish says the writer has
// written everything: Read then drains the queue and returns 0. Close says
// the reader is gone: a blocked Write returns false at once, as does every
// Write after it, and Read returns 0, so neither thread waits for the other
// any more.
class BytePipe {
 public:
  explicit BytePipe(std::size_t capacity) : m_capacity(capacity) {}

  bool Write(const std::uint8_t* data, std::size_t size);
  // Up to `size` bytes into `out`; 0 at the end (finished and drained, or
  // closed).
  std::size_t Read(std::uint8_t* out, std::size_t size);
  void Finish();
  void Close();

  bool Closed() const;
  std::size_t Buffered() const;

 private:
  const std::size_t m_capacity;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::uint8_t> m_bytes;
  bool m_finished = false;
  bool m_closed = false;
};
