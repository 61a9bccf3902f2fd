/*
 * Keeps the bounded queue with one mutex and one condition variable; every state change notifies
 * all waiters, and Write and Read each wait on that same signal with their own condition.
 */
#include "bench/gapless/BytePipe.h"

#include <algorithm>

bool BytePipe::Write(const std::uint8_t* data, std::size_t size) {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (size > 0) {
    // Large writes go in pieces that fit the room left: with capacity 4, ten bytes into an empty
    // queue go as 4, then 4 and 2, each piece after the reader has made room.
    m_changed.wait(lock, [&] { return m_closed || m_bytes.size() < m_capacity; });
    if (m_closed) return false;
    const std::size_t part = std::min(size, m_capacity - m_bytes.size());
    m_bytes.insert(m_bytes.end(), data, data + part);
    data += part;
    size -= part;
    m_changed.notify_all();
  }
  return true;
}

std::size_t BytePipe::Read(std::uint8_t* out, std::size_t size) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // Returns as soon as any byte is queued, possibly fewer than asked; a finished, empty queue
  // gives 0.
  m_changed.wait(lock, [&] { return m_closed || m_finished || !m_bytes.empty(); });
  if (m_closed) return 0;
  const std::size_t part = std::min(size, m_bytes.size());
  std::copy_n(m_bytes.begin(), part, out);
  m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(part));
  m_changed.notify_all();
  return part;
}

void BytePipe::Finish() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_finished = true;
  m_changed.notify_all();
}

void BytePipe::Close() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_closed = true;
  // The unread bytes are dropped because no reader will take them.
  m_bytes.clear();
  m_changed.notify_all();
}

bool BytePipe::Closed() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_closed;
}

std::size_t BytePipe::Buffered() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bytes.size();
}
