#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bench/gapless/BytePipe.h"
#include "player/ChainTimeline.h"

// The benchmark's one-continuous-input way of playing a drive: one
// channel's chain of recordings as the media player's input. A thread
// remuxes the chain (ChainRemux) into a bounded pipe that the player reads
// through its media callbacks (libvlc_media_new_callbacks). The pipe holds a few
// seconds of video ahead of the player, so the next recording is open and
// its first pictures are waiting before the current one ends, and a slow
// start of the next file is hidden behind the pictures already queued.
//
// Start and Stop belong to one thread (the window's); Read is called by the
// player's input thread. Stop closes the pipe first, so a player blocked in
// Read returns at once and can be stopped.
class ChainInput {
 public:
  static constexpr std::size_t kDefaultBufferBytes = 4 * 1024 * 1024;

  explicit ChainInput(ChainTimeline timeline, std::size_t bufferBytes = kDefaultBufferBytes);
  ~ChainInput();
  ChainInput(const ChainInput&) = delete;
  ChainInput& operator=(const ChainInput&) = delete;

  const ChainTimeline& Timeline() const { return m_timeline; }

  // Remuxes from `fromUs` on the time line into a new pipe, ending the
  // remux before it.
  void Start(std::int64_t fromUs);
  void Stop();
  // The player's read: up to `size` bytes, 0 at the end of the chain or
  // after Stop.
  std::size_t Read(std::uint8_t* out, std::size_t size);

  // Why the last remux ended early ("" none, or it was stopped).
  std::string Error() const;
  // Bytes waiting in the pipe.
  std::size_t Buffered() const;

 private:
  ChainTimeline m_timeline;
  const std::size_t m_bufferBytes;
  mutable std::mutex m_mutex;
  std::shared_ptr<BytePipe> m_pipe;
  std::thread m_thread;
  std::string m_error;
};
