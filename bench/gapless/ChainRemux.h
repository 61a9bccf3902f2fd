#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "player/ChainTimeline.h"

// The benchmark's one-continuous-input way of playing a drive (see
// bench/README.md for why the player does not play drives so).
//
// Writes the recordings of a chain as one MPEG transport stream whose
// picture and sound times are the chain's time line, for a media player to
// play as one input: it meets no end of file between two recordings, so its
// decoder runs on and the next recording's first picture follows the last
// one's a frame period later. A transport stream because the player reads
// it as it comes, from a pipe; the library's Matroska reader wants to look
// ahead in its input and on a pipe sometimes gave up on the stream.
//
// The stream starts at the key picture at or before the start asked for (a
// decoder needs it); the pictures before the start are in it. Packets are
// copied, not decoded. Each recording's times are moved so that its first
// picture starts where its place on the time line does; sound packets that
// would overlap the sound written before are left out, and a picture's
// decoding time is kept rising.
// Only the first video stream and the first sound stream of each recording
// are written; a recording without sound leaves a silence.
class ChainRemux {
 public:
  // Receives the stream's bytes in order; false stops the remux (the reader
  // is gone).
  using Sink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

  ChainRemux(ChainTimeline timeline, Sink sink);

  // Writes from `fromUs` on the time line to the chain's end. False when a
  // recording could not be read or written (`error` says which) or the
  // sink stopped the remux (`error` left empty).
  bool Run(std::int64_t fromUs, std::string* error = nullptr);

  // Microseconds of the chain's time line the written stream's first
  // picture has: the key picture the start found.
  std::int64_t StreamStartUs() const { return m_streamStartUs; }

 private:
  struct Output;
  bool CopyPiece(Output& out, std::size_t piece, std::int64_t offsetUs, std::string* error);

  ChainTimeline m_timeline;
  Sink m_sink;
  std::int64_t m_streamStartUs = -1;
};
