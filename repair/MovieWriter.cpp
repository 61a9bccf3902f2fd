/*
 * Builds the movie box of a repaired recording out of the template's movie box and the samples the
 * walk found. BuildMovieBox first runs PlanTrack for each track that has samples, which works out
 * its durations, its edit and, for NAL video, the presentation order that PresentationOrder
 * derives from picture order counts. It then copies the template's box tree through WriteTrackBox.
 * Along the way, HeaderBox rewrites tkhd and mdhd, a one-entry list replaces edts, and
 * WriteSampleTables replaces stbl. BoxBuffer collects all bytes; each Open must be matched by a
 * Close in nesting order, since Close patches the 32-bit size afterwards.
 */
#include "repair/MovieWriter.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <span>

#include "telemetry/ByteReader.h"

namespace {

// PresentationOrder gives up when any picture would be shown more than this many frames before or
// after its decoding position.
constexpr std::int64_t kMaxReorder = 256;  // frames a picture may be shown away from its decoding

using Bytes = std::vector<std::uint8_t>;

// Appends big-endian fields to one growing byte vector; boxes are written with a placeholder size
// that Close fills in, so the buffer must not be cut between an Open and its Close.
class BoxBuffer {
 public:
  Bytes& Data() { return m_bytes; }
  void U8(std::uint64_t v) { m_bytes.push_back(static_cast<std::uint8_t>(v)); }
  void U16(std::uint64_t v) { Be(v, 2); }
  void U32(std::uint64_t v) { Be(v, 4); }
  void U64(std::uint64_t v) { Be(v, 8); }
  void Append(std::span<const std::uint8_t> b) {
    m_bytes.insert(m_bytes.end(), b.begin(), b.end());
  }
  // Opens a box (a full box with `versionFlags` when it is not negative);
  // Close writes its size.
  std::size_t Open(std::uint32_t type, std::int64_t versionFlags = -1) {
    // The offset is taken before the size placeholder, so the size Close writes counts the header
    // too: a one-entry stts is 8 + 4 (version, flags) + 4 (count) + 8 (entry) = 24.
    const std::size_t at = m_bytes.size();
    U32(0);
    U32(type);
    if (versionFlags >= 0) U32(static_cast<std::uint64_t>(versionFlags));
    return at;
  }
  void Close(std::size_t at) {
    const std::uint64_t size = m_bytes.size() - at;
    for (int i = 0; i < 4; ++i) m_bytes[at + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
  }

 private:
  // Only the low `n` bytes of `v` are written, most significant first: U16(0x12345) writes 0x23
  // 0x45.
  void Be(std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  Bytes m_bytes;
};

// Overwrites a big-endian field of `width` bytes inside `box` (a copy).
void Poke(Bytes& box, std::size_t at, std::uint64_t v, int width) {
  // A field that would run past the box's end is left unwritten, so a truncated header box is
  // copied unchanged.
  if (at + width > box.size()) return;
  for (int i = 0; i < width; ++i)
    box[at + i] = static_cast<std::uint8_t>(v >> (8 * (width - 1 - i)));
}

// A copy of a header box (mvhd, tkhd, mdhd) with its dates zeroed and its
// duration set. `durationAt` is the duration's offset after version and
// flags for version 0; version 1 has 64-bit dates and duration.
Bytes HeaderBox(std::span<const std::uint8_t> moov, const BoxSpan& box, std::uint64_t duration,
                std::size_t durationAt0, std::size_t durationAt1) {
  BoxBuffer b;
  b.U32(8 + box.size);
  b.U32(box.type);
  b.Append(moov.subspan(box.payload, box.size));
  Bytes out = std::move(b.Data());
  // The version byte at offset 8 (after size and type) must exist before the dates can be located.
  if (box.size < 4) return out;
  // After version and flags come the creation and modification dates, at offset 12, each 4 or 8
  // bytes. For mvhd version 0, duration is then at 12 + 12 = 24.
  const bool v1 = out[8] == 1;
  const int dateWidth = v1 ? 8 : 4;
  Poke(out, 12, 0, dateWidth);
  Poke(out, 12 + dateWidth, 0, dateWidth);
  const std::uint64_t limit = v1 ? UINT64_MAX : UINT32_MAX;
  // The duration is clamped to the field's width, so a version-0 box gets UINT32_MAX rather than
  // wrapped low bits.
  Poke(out, 12 + (v1 ? durationAt1 : durationAt0), std::min(duration, limit), v1 ? 8 : 4);
  return out;
}

// The product is formed in 128 bits so that large values cannot overflow before the division; the
// result truncates, e.g. 9000 ticks at 90000 to 1000 gives 100. A zero source scale yields 0.
std::uint64_t Rescale(std::uint64_t v, std::uint32_t to, std::uint32_t from) {
  if (from == 0) return 0;
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(v) * to / from);
}

// Holds pointers into the template and the walk, which must outlive the plan.
struct TrackPlan {
  const TemplateTrack* t = nullptr;
  const WalkedTrack* walked = nullptr;
  std::vector<std::int64_t> presentation;  // video: frames; empty: decoding order
  std::int64_t shiftFrames = 0;            // how far the first picture is decoded ahead
  std::uint64_t mediaDuration = 0;
  std::int64_t editMediaTime = -1;
  std::uint64_t movieDuration = 0;
};

// Rebuilds stbl: copies stsd, then writes fresh time, composition, sync, chunk, size and offset
// tables for the walked samples.
void WriteSampleTables(BoxBuffer& b, std::span<const std::uint8_t> moov, const BoxSpan& stbl,
                       const TrackPlan& plan, std::int64_t offsetShift) {
  const WalkedTrack& walked = *plan.walked;
  const auto& samples = walked.samples;  // empty for samples of one size
  const auto& chunks = walked.chunks;
  const std::size_t at = b.Open(MakeFourCC("stbl"));
  BoxSpan stsd;
  if (FindChild(moov, stbl, MakeFourCC("stsd"), stsd)) {
    b.U32(8 + stsd.size);
    b.U32(stsd.type);
    b.Append(moov.subspan(stsd.payload, stsd.size));
  }
  // Every sample gets the template's most common duration, so a single stts entry covers all
  // `walked.count` samples.
  std::size_t box = b.Open(MakeFourCC("stts"), 0);
  b.U32(1);
  b.U32(walked.count);
  b.U32(plan.t->sampleDuration);
  b.Close(box);

  if (!plan.presentation.empty()) {
    box = b.Open(MakeFourCC("ctts"), 0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // The offset equals (shown position − decoding index + shift) frames. Because shiftFrames is
      // the largest (i − presentation[i]), it is never negative. With presentation 0, 2, 1 and
      // shift 1, the offsets are 1, 2, 0 frames, each stored as a run of equal neighbours.
      const auto offset = static_cast<std::uint32_t>(
          (plan.presentation[i] - static_cast<std::int64_t>(i) + plan.shiftFrames) *
          plan.t->sampleDuration);
      if (!runs.empty() && runs.back().second == offset) ++runs.back().first;
      else runs.emplace_back(1, offset);
    }
    b.U32(runs.size());
    for (const auto& [n, offset] : runs) {
      b.U32(n);
      b.U32(offset);
    }
    b.Close(box);
  }

  const std::size_t syncCount = static_cast<std::size_t>(
      std::count_if(samples.begin(), samples.end(), [](const WalkSample& s) { return s.sync; }));
  // stss is left out when every sample is a sync sample, and also for samples of one size.
  if (!walked.fixedSize && syncCount != samples.size()) {
    box = b.Open(MakeFourCC("stss"), 0);
    b.U32(syncCount);
    for (std::size_t i = 0; i < samples.size(); ++i)
      if (samples[i].sync) b.U32(i + 1);
    b.Close(box);
  }

  // A new stsc entry starts only where the samples per chunk change, with chunks numbered from 1.
  // For example, chunks of 2, 2, 3 samples give the entries (1, 2) and (3, 3), all with
  // description index 1.
  box = b.Open(MakeFourCC("stsc"), 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // first chunk, samples
  for (std::size_t c = 0; c < chunks.size(); ++c)
    if (runs.empty() || runs.back().second != chunks[c].second)
      runs.emplace_back(static_cast<std::uint32_t>(c + 1), chunks[c].second);
  b.U32(runs.size());
  for (const auto& [first, n] : runs) {
    b.U32(first);
    b.U32(n);
    b.U32(1);
  }
  b.Close(box);

  box = b.Open(MakeFourCC("stsz"), 0);
  // A single size is stored when the track is of a fixed size or all its samples match; otherwise
  // the count is followed by one size per sample.
  const bool same = walked.fixedSize ||
                    std::all_of(samples.begin(), samples.end(),
                                [&](const WalkSample& s) { return s.size == samples[0].size; });
  b.U32(walked.fixedSize ? walked.fixedSize : same ? samples[0].size : 0);
  b.U32(walked.count);
  if (!same)
    for (const WalkSample& s : samples) b.U32(s.size);
  b.Close(box);

  std::uint64_t last = 0;
  for (const auto& c : chunks) last = std::max(last, c.first);
  // co64 is chosen for all chunks if the largest offset, moved by a positive shift, no longer fits
  // 32 bits; a negative shift only lowers offsets.
  const bool wide =
      last + static_cast<std::uint64_t>(std::max<std::int64_t>(offsetShift, 0)) > UINT32_MAX;
  box = b.Open(MakeFourCC(wide ? "co64" : "stco"), 0);
  b.U32(chunks.size());
  for (const auto& c : chunks) {
    const std::uint64_t offset =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(c.first) + offsetShift);
    if (wide) b.U64(offset);
    else b.U32(offset);
  }
  b.Close(box);
  b.Close(at);
}

// A copy of the box tree below `box` (trak, mdia, minf), with the boxes
// whose contents change written afresh.
void WriteTrackBox(BoxBuffer& b, std::span<const std::uint8_t> moov, const BoxSpan& box,
                   const TrackPlan& plan, std::uint32_t movieScale, std::int64_t offsetShift) {
  // Recurses through trak, mdia and minf, emitting each child in template order.
  const std::size_t at = b.Open(box.type);
  for (const BoxSpan& child : ChildBoxes(moov, box.payload, box.payload + box.size)) {
    const std::uint32_t type = child.type;
    if (type == MakeFourCC("tkhd")) {
      // tkhd takes the duration in movie time-scale units, at offset 16 (version 0) or 24 (version
      // 1) after the flags.
      b.Append(HeaderBox(moov, child, plan.movieDuration, 16, 24));
    } else if (type == MakeFourCC("mdhd")) {
      b.Append(HeaderBox(moov, child, plan.mediaDuration, 12, 20));
    } else if (type == MakeFourCC("edts")) {
      // The template's edit list is replaced by one version-1 entry covering the whole movie
      // duration at rate 1.0 (0x00010000 in 16.16), or dropped when the plan has no edit. A
      // template track without edts gets none.
      if (plan.editMediaTime < 0) continue;
      const std::size_t edts = b.Open(MakeFourCC("edts"));
      const std::size_t elst = b.Open(MakeFourCC("elst"), 1u << 24);
      b.U32(1);
      b.U64(plan.movieDuration);
      b.U64(static_cast<std::uint64_t>(plan.editMediaTime));
      b.U32(0x00010000);
      b.Close(elst);
      b.Close(edts);
    } else if (type == MakeFourCC("mdia") || type == MakeFourCC("minf")) {
      WriteTrackBox(b, moov, child, plan, movieScale, offsetShift);
    } else if (type == MakeFourCC("stbl")) {
      WriteSampleTables(b, moov, child, plan, offsetShift);
    } else {
      // Every other child is copied byte for byte behind a rebuilt 8-byte header.
      b.U32(8 + child.size);
      b.U32(type);
      b.Append(moov.subspan(child.payload, child.size));
    }
  }
  b.Close(at);
}

// Media duration is the sample count times the sample duration. For video with a usable order, the
// edit skips the frames decoded ahead of the first shown one. For example, presentation 0, 2, 1
// gives i − presentation[i] of 0, −1, 1, so ahead is 1 and the edit starts one sample duration in.
TrackPlan PlanTrack(const TemplateTrack& t, const WalkedTrack& walked, std::uint32_t movieScale) {
  TrackPlan plan;
  plan.t = &t;
  plan.walked = &walked;
  plan.mediaDuration = std::uint64_t(walked.count) * t.sampleDuration;
  plan.editMediaTime = t.editMediaTime;
  if (t.kind == TrackKind::kNalVideo) {
    plan.presentation = PresentationOrder(walked.samples);
    std::int64_t ahead = 0;
    for (std::size_t i = 0; i < plan.presentation.size(); ++i)
      ahead = std::max(ahead, static_cast<std::int64_t>(i) - plan.presentation[i]);
    plan.shiftFrames = ahead;
    // Shown from its first picture: the edit skips the decoding lead.
    plan.editMediaTime = plan.presentation.empty()
                             ? (t.editMediaTime >= 0 ? 0 : -1)
                             : ahead * static_cast<std::int64_t>(t.sampleDuration);
  }
  // The clamp keeps `shown` from going below zero; an edit time of −1 (no edit) counts as 0 there.
  plan.editMediaTime =
      std::min<std::int64_t>(plan.editMediaTime, static_cast<std::int64_t>(plan.mediaDuration));
  std::uint64_t shown = plan.mediaDuration -
                        static_cast<std::uint64_t>(std::max<std::int64_t>(plan.editMediaTime, 0));
  // Pictures whose neighbours in showing order were cut off are shown
  // later than the count of pictures says; the edit reaches the last one.
  if (!plan.presentation.empty()) {
    // For example, if the largest position is 9, ten frames are shown, even if fewer pictures
    // survived.
    const std::int64_t last = *std::max_element(plan.presentation.begin(), plan.presentation.end());
    shown = static_cast<std::uint64_t>(last + 1) * t.sampleDuration;
  }
  // For example, 900000 ticks at 90000 become 10000 at a movie scale of 1000.
  plan.movieDuration = Rescale(shown, movieScale, t.timeScale);
  return plan;
}

}  // namespace

// Returns an empty vector when any count is unknown, when no picture moves from its decoding
// position, or when positions collide or move more than kMaxReorder frames. An empty result makes
// the writer keep decoding order.
std::vector<std::int64_t> PresentationOrder(const std::vector<WalkSample>& pictures) {
  const std::size_t n = pictures.size();
  if (n == 0 || std::any_of(pictures.begin(), pictures.end(),
                            [](const WalkSample& s) { return !s.orderKnown; }))
    return {};
  // Periods between resets of the count; within one, the step between
  // consecutive shown pictures (2 for H.264 frames, 1 for H.265).
  std::vector<std::size_t> starts;
  // `starts` holds the first index of each period, followed by n as an end mark.
  for (std::size_t i = 0; i < n; ++i)
    if (i == 0 || pictures[i].orderReset) starts.push_back(i);
  starts.push_back(n);
  std::int64_t step = 0;
  // The step is the gcd of all positive differences between sorted counts, over every period;
  // equal counts add nothing. For example, counts 0, 4, 2 give a step of 2.
  for (std::size_t p = 0; p + 1 < starts.size(); ++p) {
    std::vector<std::int64_t> orders;
    for (std::size_t i = starts[p]; i < starts[p + 1]; ++i) orders.push_back(pictures[i].order);
    std::sort(orders.begin(), orders.end());
    for (std::size_t i = 1; i < orders.size(); ++i)
      if (orders[i] > orders[i - 1]) step = std::gcd(step, orders[i] - orders[i - 1]);
  }
  // With only lone pictures or equal counts the gcd stays 0, and a step of 1 is used.
  if (step <= 0) step = 1;
  std::vector<std::int64_t> shown(n);
  std::set<std::int64_t> taken;
  bool reordered = false;
  for (std::size_t p = 0; p + 1 < starts.size(); ++p) {
    std::int64_t lowest = INT64_MAX;
    for (std::size_t i = starts[p]; i < starts[p + 1]; ++i)
      lowest = std::min<std::int64_t>(lowest, pictures[i].order);
    for (std::size_t i = starts[p]; i < starts[p + 1]; ++i) {
      // For example, a period starting at index 10 with counts 0, 4, 2 and step 2 gets positions
      // 10, 12, 11.
      shown[i] = static_cast<std::int64_t>(starts[p]) + (pictures[i].order - lowest) / step;
      const std::int64_t away = shown[i] - static_cast<std::int64_t>(i);
      // `taken` spans the whole recording, so two pictures landing on one position, even from
      // different periods, reject the order.
      if (away > kMaxReorder || away < -kMaxReorder || !taken.insert(shown[i]).second) return {};
      reordered = reordered || away != 0;
    }
  }
  if (!reordered) return {};
  return shown;
}

// Template tracks and walked tracks are paired by index; a track with no walked samples is left
// out. A movie time scale of 0 in the template falls back to 1000.
std::vector<std::uint8_t> BuildMovieBox(const MovieTemplate& tmpl, const WalkResult& walk,
                                        std::int64_t offsetShift) {
  const std::span<const std::uint8_t> moov = tmpl.moov;
  const std::uint32_t movieScale = tmpl.movieTimeScale ? tmpl.movieTimeScale : 1000;
  std::vector<TrackPlan> plans;
  std::uint64_t longest = 0;
  for (std::size_t k = 0; k < tmpl.tracks.size() && k < walk.tracks.size(); ++k) {
    if (walk.tracks[k].count == 0) continue;
    plans.push_back(PlanTrack(tmpl.tracks[k], walk.tracks[k], movieScale));
    longest = std::max(longest, plans.back().movieDuration);
  }

  BoxBuffer b;
  const std::size_t at = b.Open(MakeFourCC("moov"));
  // Only mvhd (with the longest track's duration) and iods are kept from the top level. The tracks
  // follow from the plans, in template order.
  for (const BoxSpan& child : ChildBoxes(moov, 0, moov.size())) {
    if (child.type == MakeFourCC("mvhd")) b.Append(HeaderBox(moov, child, longest, 12, 20));
    if (child.type == MakeFourCC("iods")) {
      b.U32(8 + child.size);
      b.U32(child.type);
      b.Append(moov.subspan(child.payload, child.size));
    }
  }
  for (const TrackPlan& plan : plans)
    WriteTrackBox(b, moov, plan.t->trak, plan, movieScale, offsetShift);
  // The block list is written only when the template had one and the walk found blocks. It is a
  // version-0 full box with a count and 32-bit offset and size pairs, and the offsets are moved
  // like the chunk offsets.
  if (tmpl.listsGpsBlocks && !walk.gpsBlocks.empty()) {
    const std::size_t list = b.Open(MakeFourCC("gps "), 0);
    b.U32(walk.gpsBlocks.size());
    for (const GpsBlock& block : walk.gpsBlocks) {
      b.U32(static_cast<std::uint64_t>(static_cast<std::int64_t>(block.offset) + offsetShift));
      b.U32(block.size);
    }
    b.Close(list);
  }
  b.Close(at);
  return std::move(b.Data());
}
