/*
 * Runs a ChainRemux on a worker thread that writes into a fresh BytePipe for each Start. The pipe
 * pointer is swapped under the mutex and copied out as a shared_ptr, so Read and Stop block on the
 * pipe without holding the mutex.
 */
#include "bench/gapless/ChainInput.h"

#include "bench/gapless/ChainRemux.h"

ChainInput::ChainInput(ChainTimeline timeline, std::size_t bufferBytes)
    : m_timeline(std::move(timeline)), m_bufferBytes(bufferBytes) {}

ChainInput::~ChainInput() { Stop(); }

void ChainInput::Start(std::int64_t fromUs) {
  // Joins the previous worker first; assigning to a std::thread that is still joinable would
  // terminate the program.
  Stop();
  auto pipe = std::make_shared<BytePipe>(m_bufferBytes);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pipe = pipe;
    m_error.clear();
  }
  m_thread = std::thread([this, pipe, fromUs] {
    // The thread holds its own shared_ptr to the pipe, so the pipe stays alive while a later Start
    // replaces m_pipe.
    ChainRemux remux(m_timeline, [&pipe](const std::uint8_t* data, std::size_t size) {
      return pipe->Write(data, size);
    });
    std::string error;
    remux.Run(fromUs, &error);
    // Finish comes after Run whatever its outcome, so the reader drains what was written and then
    // gets 0.
    pipe->Finish();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_error = error;
  });
}

void ChainInput::Stop() {
  std::shared_ptr<BytePipe> pipe;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    pipe = m_pipe;
  }
  // Close before join: a worker blocked in Write gets false, the sink stops the remux and Run
  // returns, so the join can finish.
  if (pipe) pipe->Close();
  if (m_thread.joinable()) m_thread.join();
}

std::size_t ChainInput::Read(std::uint8_t* out, std::size_t size) {
  std::shared_ptr<BytePipe> pipe;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    pipe = m_pipe;
  }
  return pipe ? pipe->Read(out, size) : 0;
}

std::string ChainInput::Error() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_error;
}

std::size_t ChainInput::Buffered() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_pipe ? m_pipe->Buffered() : 0;
}
