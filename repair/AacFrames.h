#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct AVCodecContext;
struct AVPacket;
struct AVFrame;

// Raw AAC frames (no ADTS headers) carry no length: where one ends is known
// only by reading its bitstream to the end. libavcodec's decoder does that
// read; given several frames in one packet it decodes them one by one, and
// the packet bytes left before each frame tell where the frames begin.
class AacFrames {
 public:
  AacFrames();
  ~AacFrames();
  AacFrames(const AacFrames&) = delete;
  AacFrames& operator=(const AacFrames&) = delete;

  // With the stream's AudioSpecificConfig (from its esds); false when the
  // decoder does not accept it.
  bool Open(std::span<const std::uint8_t> audioConfig);
  // The sizes of the frames that fill `bytes` exactly, in order; false
  // when the bytes do not decode as whole frames end to end (a frame cut
  // off, bytes that are no AAC, or more than `maxFrames` frames).
  bool Split(std::span<const std::uint8_t> bytes, std::size_t maxFrames,
             std::vector<std::uint32_t>& sizes);

 private:
  struct Deleter {
    void operator()(AVCodecContext* c) const;
    void operator()(AVPacket* p) const;
    void operator()(AVFrame* f) const;
  };
  std::unique_ptr<AVCodecContext, Deleter> m_context;
  std::unique_ptr<AVPacket, Deleter> m_packet;
  std::unique_ptr<AVFrame, Deleter> m_frame;
  std::vector<std::uint8_t> m_config;
};
