/*
 * Renders a MediaInfo, and optionally the Track that was read, as JSON members. Each member is
 * built by Member from an already-encoded value, and the array is joined with commas. The two
 * counts are chosen by precedence: the parsed lists or payload sizes first, then the data track's
 * sample-table counts when no list was kept, then the track's own counts. The source and layout
 * members are added only when a track is given.
 */
#include "telemetry/MediaInfoJson.h"

#include <cstdio>

#include "telemetry/TelemetryUtil.h"

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

namespace {

// The name is not escaped and the value must already be JSON text.
std::string Member(const char* name, const std::string& value) {
  return std::string("\"") + name + "\":" + value;
}

std::string Number(long long v) { return std::to_string(v); }
std::string Number(unsigned long long v) { return std::to_string(v); }

std::string Bytes4(const std::array<std::uint8_t, 4>& b) {
  return "[" + std::to_string(b[0]) + "," + std::to_string(b[1]) + "," + std::to_string(b[2]) +
         "," + std::to_string(b[3]) + "]";
}

}  // namespace

std::string TrackSourceName(const Track& track) {
  // rfind at position 0 is a prefix test: "zel-payload" and an empty layout both give "design".
  if (track.layout.empty() || track.layout.rfind("zel-", 0) == 0) return "design";
  return track.layout;
}

std::string TrackLayoutName(const Track& track) {
  // Example: layout "gpmf" with variant "gps5" gives "gpmf/gps5".
  return track.variant.empty() ? track.layout : track.layout + "/" + track.variant;
}

std::string MediaInfoJsonMembers(const MediaInfo& info, const Track* track) {
  // Without parsed lists, the counts come from the payload size divided by one record's file size,
  // with any remainder dropped.
  unsigned long long fixes =
      info.gpsFixes.empty() ? info.gpsSize / GpsFix::kFileSize : info.gpsFixes.size();
  unsigned long long samples = info.gsensorSamples.empty()
                                   ? info.gsensorSize / GSensorSample::kFileSize
                                   : info.gsensorSamples.size();
  const bool trackCounted = info.trackFixCount != 0 || info.trackSampleCount != 0;
  // Sample-table counts replace the size-based ones only when no list was parsed, since the lists
  // are the more direct count.
  if (trackCounted && info.gpsFixes.empty() && info.gsensorSamples.empty()) {
    fixes = info.trackFixCount;
    samples = info.trackSampleCount;
  }
  // A data track is left unread when its sample table counted it.
  if (track && !(trackCounted && track->Empty())) {
    fixes = track->fixes.size();
    samples = track->accel.size();
  }
  // The member order is fixed. length rounds durationMs to the nearest second: 1499 ms gives 1 and
  // 1500 ms gives 2.
  const std::string parts[] = {
      Member("gpsOffset", Number(static_cast<unsigned long long>(info.gpsOffset))),
      Member("gpsSize", Number(static_cast<unsigned long long>(info.gpsSize))),
      Member("gsensorOffset", Number(static_cast<unsigned long long>(info.gsensorOffset))),
      Member("gsensorSize", Number(static_cast<unsigned long long>(info.gsensorSize))),
      Member("width", Number(static_cast<unsigned long long>(info.width))),
      Member("height", Number(static_cast<unsigned long long>(info.height))),
      Member("startTime", Number(static_cast<long long>(info.startTime))),
      Member("startTimeLocal", JsonQuote(FormatLocalIso(info.startTime))),
      // Whole seconds of the one duration, durationMs, for every container
      // (only AVI headers state a length of their own).
      Member("length", Number(static_cast<long long>(
                           info.length ? info.length : (info.durationMs + 500) / 1000))),
      Member("durationMs", Number(static_cast<unsigned long long>(info.durationMs))),
      Member("fileSize", Number(static_cast<unsigned long long>(info.fileSize))),
      Member("gpsAttr", Bytes4(info.gpsAttr)),
      Member("gsensorAttr", Bytes4(info.gsensorAttr)),
      Member("gpsFixCount", Number(fixes)),
      Member("gsensorSampleCount", Number(samples)),
  };
  std::string out;
  // The comma goes before every part but the first.
  for (const auto& p : parts) {
    if (!out.empty()) out += ',';
    out += p;
  }
  // Which reader supplied the telemetry: the camera's own layout, or a
  // further source by its name.
  if (track) {
    out += "," + Member("source", JsonQuote(TrackSourceName(*track)));
    out += "," + Member("layout", JsonQuote(TrackLayoutName(*track)));
  }
  return out;
}

// Without a track, the counts come from info alone and no source or layout member appears.
std::string MediaInfoToJson(const MediaInfo& info) {
  return "{" + MediaInfoJsonMembers(info) + "}";
}
