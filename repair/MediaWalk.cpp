/*
 * Walks a cut-off recording's media data and lists the samples of each template track. At each
 * position, Run first skips a free box, then tries the template's chunk pattern with StepAligned,
 * and once that fails falls back for good to StepByContents. Both steps read checkable chunks
 * through QuickCheck and ReadChunk, fit the unchecked bytes before them with SplitFiller, and
 * record what they keep with Commit, which also moves m_pos. Each track's NalVideo state is saved
 * before a trial read and restored when the trial is dropped, so rejected guesses leave the
 * decoders as they were.
 */
#include "repair/MediaWalk.h"

#include <algorithm>
#include <array>

#include "telemetry/ByteReader.h"
#include "telemetry/TelemetryTypes.h"

namespace {

// Progress and the cancel flag are looked at every this many bytes.
constexpr std::uint64_t kReportBytes = 4u << 20;
// Larger free boxes are not taken as skippable blocks, and no GPMF item over this size is read.
constexpr std::uint32_t kMaxGpsBlock = 1u << 20;
constexpr std::uint32_t kMaxGpmfItem = 4u << 20;
// A picture's NAL unit is believed up to this many times the template's
// largest sample, and never below kMinUnitLimit.
constexpr std::uint64_t kUnitLimitFactor = 8;
// Example: a largest template sample of 50000 bytes gives 400000, which is raised to this floor of
// 1 MiB.
constexpr std::uint64_t kMinUnitLimit = 1u << 20;

// Kinds whose samples can be recognised on their own; video keeps this only when its decoder
// accepts the template's configuration, see the constructor.
bool Delimited(TrackKind kind) {
  return kind == TrackKind::kNalVideo || kind == TrackKind::kDesignFixes ||
         kind == TrackKind::kDesignSamples || kind == TrackKind::kGpmf;
}

}  // namespace

MediaWalk::MediaWalk(const MovieTemplate& tmpl, ByteReader& file) : m_template(tmpl), m_file(file) {
  m_tracks.resize(tmpl.tracks.size());
  for (std::size_t k = 0; k < tmpl.tracks.size(); ++k) {
    Track& track = m_tracks[k];
    track.t = &tmpl.tracks[k];
    track.delimited = Delimited(track.t->kind);
    if (track.t->kind == TrackKind::kNalVideo) {
      // A codec configuration the decoder rejects leaves the video track as an unchecked filler.
      track.delimited = track.video.Configure(track.t->codec, track.t->codecConfig);
      track.video.SetLimits(
          std::max<std::uint64_t>(kMinUnitLimit, kUnitLimitFactor * track.t->maxSampleSize),
          track.t->slicesPerPicture);
    }
    if (track.t->kind == TrackKind::kAac) {
      track.aac = std::make_unique<AacFrames>();
      // Without a working AAC reader the track's fillers cannot be split, so SplitFiller rejects
      // them.
      if (!track.aac->Open(track.t->audioConfig)) track.aac.reset();
    }
  }
}

WalkResult MediaWalk::Run(std::uint64_t begin, std::uint64_t end, const Progress& progress) {
  // Every walk field is reset here, so the same walker can run again.
  m_result = WalkResult{};
  m_result.tracks.resize(m_tracks.size());
  for (std::size_t k = 0; k < m_tracks.size(); ++k) {
    const TrackKind kind = m_tracks[k].t->kind;
    const bool sized = kind == TrackKind::kFixedSize || kind == TrackKind::kDesignFixes ||
                       kind == TrackKind::kDesignSamples;
    // Only the sized kinds get a size; Commit lists individual samples just for tracks whose size
    // stays zero.
    m_result.tracks[k].fixedSize = sized ? m_tracks[k].t->fixedSize : 0;
  }
  m_end = std::min(end, m_file.Size());
  m_pos = begin;
  m_result.dataEnd = begin;
  m_trackEnds.assign(m_tracks.size(), 0);
  m_next = 0;
  m_aligned = !m_template.pattern.empty();
  // The camera's first chunk sits where the template's does.
  if (m_aligned && begin + m_template.leadIn < m_end) {
    m_pos = begin + m_template.leadIn;
    // If the pattern does not start at the lead-in, the walk begins again at `begin` with pattern
    // index 0, still aligned.
    if (!StepAligned()) {
      m_pos = begin;
      m_next = 0;
    }
  }
  std::uint64_t reported = m_pos;
  while (m_pos < m_end && m_file.Ok()) {
    // Progress is asked at most once per kReportBytes; example: begin 0, end 100 MiB and m_pos 40
    // MiB report 0.4.
    if (m_pos - reported >= kReportBytes) {
      reported = m_pos;
      if (progress &&
          !progress(static_cast<double>(m_pos - begin) / static_cast<double>(m_end - begin))) {
        m_result.cancelled = true;
        break;
      }
    }
    // Free boxes are looked for before every step, so they may sit between any two chunks.
    if (SkipGpsBlock()) continue;
    if (m_aligned && StepAligned()) continue;
    // Once the pattern fails at some position it is never tried again in this walk.
    m_aligned = false;
    // No step fits, so no whole chunk follows: this is where the data is taken to be cut.
    if (!StepByContents()) break;
  }
  return std::move(m_result);
}

bool MediaWalk::SkipGpsBlock() {
  // Reads size, type and the first four payload bytes; any free box of 12 bytes up to kMaxGpsBlock
  // that ends by m_end is skipped, but only one marked "GPS " is recorded.
  if (m_end - m_pos < 12 || !m_file.Seek(m_pos)) return false;
  const std::uint32_t size = m_file.U32Be();
  const std::uint32_t type = m_file.FourCC();
  const std::uint32_t mark = m_file.FourCC();
  if (!m_file.Ok() || type != MakeFourCC("free") || size < 12 || size > kMaxGpsBlock ||
      size > m_end - m_pos)
    return false;
  if (mark == MakeFourCC("GPS ")) m_result.gpsBlocks.push_back({m_pos, size});
  m_pos += size;
  m_result.dataEnd = m_pos;
  return true;
}

void MediaWalk::Commit(int k, const std::vector<WalkSample>& samples) {
  WalkedTrack& track = m_result.tracks[k];
  for (const WalkSample& s : samples) {
    // Example: samples at 100 (size 50) and 150 join into chunk (100, 2); a later one at 300 opens
    // a new chunk.
    const bool joins = !track.chunks.empty() && m_trackEnds[k] == s.offset;
    if (joins) ++track.chunks.back().second;
    else track.chunks.emplace_back(s.offset, 1);
    if (!track.fixedSize) track.samples.push_back(s);
    ++track.count;
    m_trackEnds[k] = s.offset + s.size;
    // m_pos only moves forward, to the end of the furthest sample committed.
    m_pos = std::max(m_pos, s.offset + s.size);
  }
  m_result.dataEnd = std::max(m_result.dataEnd, m_pos);
}

void MediaWalk::SaveVideo(std::vector<NalVideo::State>& states) const {
  states.resize(m_tracks.size());
  for (std::size_t k = 0; k < m_tracks.size(); ++k) states[k] = m_tracks[k].video.Save();
}

void MediaWalk::RestoreVideo(const std::vector<NalVideo::State>& states) {
  for (std::size_t k = 0; k < m_tracks.size(); ++k) m_tracks[k].video.Restore(states[k]);
}

bool MediaWalk::QuickCheck(int k, std::uint64_t at) {
  const Track& track = m_tracks[k];
  // Only delimited tracks can be checked here; fillers are known only by the checked chunk that
  // follows them.
  if (!track.delimited || at >= m_end || !m_file.Seek(at)) return false;
  std::array<std::uint8_t, 32> head{};
  const std::uint64_t left = m_end - at;
  switch (track.t->kind) {
    // Video leaves the decision to its decoder; the other kinds read their fixed head and test its
    // contents.
    case TrackKind::kNalVideo: return track.video.MayStartPicture(m_file, at, m_end);
    case TrackKind::kDesignFixes:
      return left >= GpsFix::kFileSize && m_file.Read(head.data(), GpsFix::kFileSize) &&
             LooksLikeFixPacket(head.data());
    case TrackKind::kDesignSamples:
      return left >= GSensorWideSample::kFileSize &&
             m_file.Read(head.data(), GSensorWideSample::kFileSize) &&
             LooksLikeSamplePacket(head.data());
    case TrackKind::kGpmf:
      // A GPMF sample must open with a DEVC item of type 0, the nested kind.
      return left >= 8 && m_file.FourCC() == MakeFourCC("DEVC") && m_file.U8() == 0;
    default: return false;
  }
}

std::uint64_t MediaWalk::ReadChunk(int k, std::uint64_t at, std::uint32_t count, bool exact,
                                   std::vector<WalkSample>& got) {
  Track& track = m_tracks[k];
  // Saved so that a rejected, partly read chunk leaves this track's decoder as it was.
  const NalVideo::State before = track.video.Save();
  const std::size_t first = got.size();
  std::uint64_t pos = at;
  for (std::uint32_t n = 0; n < count; ++n) {
    if (!QuickCheck(k, pos)) break;
    WalkSample s;
    s.offset = pos;
    if (track.t->kind == TrackKind::kNalVideo) {
      AccessUnit au;
      if (!track.video.ReadAccessUnit(m_file, pos, m_end, au)) break;
      s.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(au.size, UINT32_MAX));
      s.sync = au.sync;
      s.orderReset = au.orderReset;
      s.orderKnown = au.orderKnown;
      s.order = au.order;
    } else if (track.t->kind == TrackKind::kGpmf) {
      const std::uint64_t left = std::min<std::uint64_t>(m_end - pos, kMaxGpmfItem);
      m_file.Seek(pos);
      const std::vector<std::uint8_t> head = m_file.ReadBytes(8);
      if (head.size() != 8) break;
      // The payload is struct size times repeat count, padded to 4: struct size 3 with count 1
      // gives 8 + 4 = 12 bytes.
      const std::uint64_t size =
          8 + ((std::uint64_t(head[5]) * ((head[6] << 8) | head[7]) + 3) & ~3ull);
      if (size > left) break;
      m_file.Seek(pos);
      const std::vector<std::uint8_t> item = m_file.ReadBytes(static_cast<std::size_t>(size));
      // The whole item is read again, and its nested items must fill it exactly.
      if (GpmfItemSize(item) != size) break;
      s.size = static_cast<std::uint32_t>(size);
    } else {
      s.size = track.t->fixedSize;  // the quick check read and checked it whole
    }
    got.push_back(s);
    pos += s.size;
  }
  const std::size_t taken = got.size() - first;
  // With `exact`, fewer than `count` samples drops all of them; a read failure drops them too.
  if (taken == 0 || (exact && taken != count) || !m_file.Ok()) {
    got.resize(first);
    track.video.Restore(before);
    return 0;
  }
  return pos - at;
}

std::uint64_t MediaWalk::MaxFillerBytes(int k) const {
  const TemplateTrack& t = *m_tracks[k].t;
  // Example: 4-byte PCM frames with at most 1024 per chunk allow 4096 bytes.
  if (t.kind == TrackKind::kFixedSize) return std::uint64_t(t.fixedSize) * t.maxSamplesPerChunk;
  // Example: a largest sample of 600 bytes and 4 per chunk give 2048 × 5 = 10240 bytes.
  const std::uint64_t perSample = std::max<std::uint64_t>(2ull * t.maxSampleSize, 2048);
  return perSample * (t.maxSamplesPerChunk + 1);
}

bool MediaWalk::SplitFiller(int k, std::uint64_t from, std::uint64_t to,
                            std::vector<WalkSample>& got) {
  const Track& track = m_tracks[k];
  const std::uint64_t bytes = to - from;
  if (to <= from) return false;
  switch (track.t->kind) {
    case TrackKind::kAac: {
      // The bytes are split into AAC frames, at most twice the template's largest chunk plus two.
      if (!track.aac || bytes > MaxFillerBytes(k) || !m_file.Seek(from)) return false;
      const std::vector<std::uint8_t> data = m_file.ReadBytes(static_cast<std::size_t>(bytes));
      std::vector<std::uint32_t> sizes;
      if (data.size() != bytes ||
          !track.aac->Split(data, 2 * track.t->maxSamplesPerChunk + 2, sizes))
        return false;
      std::uint64_t at = from;
      for (const std::uint32_t size : sizes) {
        got.push_back({at, size});
        at += size;
      }
      return true;
    }
    case TrackKind::kFixedSize: {
      const std::uint32_t size = track.t->fixedSize;
      // The gap must be whole frames, at most four times the template's largest chunk: 4096 bytes
      // of 4-byte frames with 256 per chunk gives 1024, which is allowed.
      if (size == 0 || bytes % size != 0 || bytes / size > 4ull * track.t->maxSamplesPerChunk)
        return false;
      for (std::uint64_t at = from; at < to; at += size) got.push_back({at, size});
      return true;
    }
    case TrackKind::kOther:
      // An other-kind track is taken only when each of its template chunks holds one sample, which
      // then spans the whole gap.
      if (!track.t->oneSamplePerChunk || bytes > MaxFillerBytes(k)) return false;
      got.push_back({from, static_cast<std::uint32_t>(bytes)});
      return true;
    default: return false;
  }
}

// The next chunks of the pattern: the fillers before the next checked
// chunk are sized by where that chunk starts. At most one filler of
// unknown length may stand between two checked chunks.
bool MediaWalk::StepAligned() {
  // Caps how many pattern chunks one step may take before reaching a checked one.
  constexpr std::size_t kMaxRun = 16;
  std::vector<PatternChunk> run;  // fillers, then the checked chunk
  PatternChunk c;
  // Collects pattern chunks up to and including the first one that belongs to a delimited track.
  while (run.size() < kMaxRun && m_template.ChunkAt(m_next + run.size(), c)) {
    run.push_back(c);
    if (m_tracks[c.track].delimited) break;
  }
  // A run that never reaches a checked chunk cannot be placed.
  if (run.empty() || !m_tracks[run.back().track].delimited) return false;
  const PatternChunk checked = run.back();
  std::uint64_t known = 0;
  int unknown = -1;
  for (std::size_t i = 0; i + 1 < run.size(); ++i) {
    const TemplateTrack& t = *m_tracks[run[i].track].t;
    // Fixed-size fillers have a known length; example: a filler of 1024 four-byte frames adds 4096
    // to `known`.
    if (t.kind == TrackKind::kFixedSize && t.fixedSize) {
      known += std::uint64_t(t.fixedSize) * run[i].samples;
    } else {
      // Two fillers of unknown length would leave their boundary undecidable, so the step fails.
      if (unknown >= 0) return false;
      unknown = static_cast<int>(i);
    }
  }
  std::vector<WalkSample> chunk;
  // Nothing stands before the checked chunk, so it must start exactly at m_pos.
  if (run.size() == 1) {
    if (!ReadChunk(checked.track, m_pos, checked.samples, true, chunk)) return false;
    Commit(checked.track, chunk);
    ++m_next;
    return true;
  }
  // Fillers in pattern order, the unknown one taking what the others leave.
  auto fill = [&](std::uint64_t next, std::vector<std::pair<int, std::vector<WalkSample>>>& out) {
    std::uint64_t at = m_pos;
    // With an unknown filler, `next` is at least m_pos + known + 1 (see `from`), so that filler
    // gets at least one byte; without one, this is zero and unused.
    const std::uint64_t unknownBytes = next - m_pos - known;
    for (std::size_t i = 0; i + 1 < run.size(); ++i) {
      const int k = run[i].track;
      const std::uint64_t bytes = static_cast<int>(i) == unknown
                                      ? unknownBytes
                                      : std::uint64_t(m_tracks[k].t->fixedSize) * run[i].samples;
      std::vector<WalkSample> samples;
      if (!SplitFiller(k, at, at + bytes, samples)) return false;
      out.emplace_back(k, std::move(samples));
      at += bytes;
    }
    return true;
  };
  // The checked chunk is searched for where the fillers could end: right after the known bytes,
  // or, with an unknown filler, 1 to MaxFillerBytes bytes further.
  const std::uint64_t from = m_pos + known + (unknown >= 0 ? 1 : 0);
  const std::uint64_t to = unknown >= 0 ? m_pos + known + MaxFillerBytes(run[unknown].track) : from;
  for (std::uint64_t p = from; p <= to && p < m_end; ++p) {
    if (!QuickCheck(checked.track, p)) continue;
    const NalVideo::State before = m_tracks[checked.track].video.Save();
    std::vector<std::pair<int, std::vector<WalkSample>>> fillers;
    // The checked chunk is read before the fillers are split, because the fillers' sizes come from
    // where it starts.
    if (!ReadChunk(checked.track, p, checked.samples, true, chunk)) continue;
    if (!fill(p, fillers)) {
      chunk.clear();
      // ReadChunk has moved the decoder on, so a failed fill must undo that as well.
      m_tracks[checked.track].video.Restore(before);
      continue;
    }
    for (const auto& [k, samples] : fillers) Commit(k, samples);
    Commit(checked.track, chunk);
    // The whole run is committed at once, and the pattern index moves past all of its chunks.
    m_next += run.size();
    return true;
  }
  return false;
}

// Without the pattern: a checked track whose samples start here, or else
// the bytes up to the next checked sample as one filler chunk.
bool MediaWalk::StepByContents() {
  std::vector<WalkSample> got;
  for (std::size_t k = 0; k < m_tracks.size(); ++k) {
    if (!m_tracks[k].delimited) continue;
    // Tracks are tried in template order and the first that reads wins, taking up to the
    // template's largest chunk and fewer when later samples fail their check.
    if (ReadChunk(static_cast<int>(k), m_pos,
                  std::max<std::uint32_t>(1, m_tracks[k].t->maxSamplesPerChunk), false, got)) {
      Commit(static_cast<int>(k), got);
      return true;
    }
  }
  std::uint64_t reach = 0;
  // The scan reaches no further than the largest filler any unchecked track could make.
  for (std::size_t k = 0; k < m_tracks.size(); ++k)
    if (!m_tracks[k].delimited) reach = std::max(reach, MaxFillerBytes(static_cast<int>(k)));
  std::vector<NalVideo::State> states;
  // Each later position is tried for every delimited track; the decoders are restored after the
  // trial, so only the filler is taken now and the checked sample is read again by the next step.
  for (std::uint64_t p = m_pos + 1; p <= m_pos + reach && p < m_end; ++p) {
    for (std::size_t k = 0; k < m_tracks.size(); ++k) {
      if (!m_tracks[k].delimited || !QuickCheck(static_cast<int>(k), p)) continue;
      SaveVideo(states);
      std::vector<WalkSample> next;
      const bool checked = ReadChunk(static_cast<int>(k), p, 1, true, next) != 0;
      RestoreVideo(states);
      if (!checked) continue;
      // The first unchecked track whose samples fill [m_pos, p) exactly takes the gap as one
      // chunk; if none fits, the scan moves on to later positions.
      for (std::size_t f = 0; f < m_tracks.size(); ++f) {
        if (m_tracks[f].delimited) continue;
        got.clear();
        if (!SplitFiller(static_cast<int>(f), m_pos, p, got)) continue;
        Commit(static_cast<int>(f), got);
        return true;
      }
    }
  }
  // There is neither a checked chunk here nor a fillable gap before one, so the walk stops.
  return false;
}
