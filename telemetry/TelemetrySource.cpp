#include "telemetry/TelemetrySource.h"

#include "telemetry/BlackVueReader.h"
#include "telemetry/ByteReader.h"
#include "telemetry/CameraTrackReader.h"
#include "telemetry/CammReader.h"
#include "telemetry/DailyLogSidecar.h"
#include "telemetry/FitReader.h"
#include "telemetry/Fly360Reader.h"
#include "telemetry/FmasReader.h"
#include "telemetry/GarminReader.h"
#include "telemetry/GpmfReader.h"
#include "telemetry/Gps0Reader.h"
#include "telemetry/GpxSidecar.h"
#include "telemetry/Insta360Reader.h"
#include "telemetry/KenwoodReader.h"
#include "telemetry/NmeaSidecar.h"
#include "telemetry/NovatekReader.h"
#include "telemetry/ParrotReader.h"
#include "telemetry/RiffTrailerReader.h"
#include "telemetry/SeiReader.h"
#include "telemetry/SeventyMaiReader.h"
#include "telemetry/SrtSidecar.h"
#include "telemetry/TelemetryUtil.h"
#include "telemetry/TextLogSidecar.h"
#include "telemetry/TextTrackReader.h"
#include "telemetry/TomTomReader.h"
#include "telemetry/UdatReader.h"

namespace {

// The camera's own records first (the payloads its parser found, then its
// MP4 data track): they are what the parser located, so nothing else is
// asked about a recording that has them. Then telemetry inside the file,
// then logs beside it: a recording that carries its own track is not
// overridden by a log someone put next to it. Each further probe checks a marker of its own, the
// strictest first (a `gpmd` track of GPMF devices, a 16-byte uuid, a box path, a sample magic, a
// "freeGPS " block, BlackVue's own boxes, Insta360's magic, a `camm` or
// `mett` track, a record whose fields a camera writes, a text track in a
// known form, a `udat` log, the car's UUID in a picture's SEI; beside it a
// checksummed sentence, a <gpx> root, a subtitle cue with a position, a
// log's content, a FIT header; a day's log by its date and the recording's
// span), so no source claims another's file. All of them probe one walk of
// the file's boxes (FileBoxes), read once.
const TelemetrySource kSources[] = {
    {"zel-payload", ProbeCameraPayload, ReadCameraPayload, nullptr},
    {"zel-datatrack", ProbeCameraDataTrack, ReadCameraDataTrack, nullptr},
    {"gpmf", ProbeGpmf, ReadGpmf, GpmfStartTime},
    {"garmin-uuid", ProbeGarmin, ReadGarmin, GarminStartTime},
    {"360fly", ProbeFly360, ReadFly360, Fly360StartTime},
    {"ttad", ProbeTomTom, ReadTomTom, TomTomStartTime},
    {"fmas", ProbeFmas, ReadFmas, FmasStartTime},
    {"freegps", ProbeNovatek, ReadNovatek, NovatekStartTime},
    {"blackvue", ProbeBlackVueBox, ReadBlackVue, BlackVueStartTime},
    {"insta360", ProbeInsta360, ReadInsta360, Insta360StartTime},
    {"camm", ProbeCamm, ReadCamm, CammStartTime},
    {"parrot", ProbeParrot, ReadParrot, nullptr},
    {"riff-trailer", ProbeRiffTrailer, ReadRiffTrailer, RiffTrailerStartTime},
    {"kenwood", ProbeKenwood, ReadKenwood, KenwoodStartTime},
    {"gps0", ProbeGps0, ReadGps0, Gps0StartTime},
    {"70mai-gps", ProbeSeventyMai, ReadSeventyMai, SeventyMaiStartTime},
    {"text-track", ProbeTextTrack, ReadTextTrack, TextTrackStartTime},
    {"udat", ProbeUdat, ReadUdat, UdatStartTime},
    // A car's telemetry in the SEI before each picture's slice: the one probe
    // that reads a picture's first bytes, so asked last of those in the file.
    {"sei", ProbeSei, ReadSei, SeiStartTime},
    // Logs beside the recording.
    {"nmea", ProbeNmea, ReadNmea, NmeaStartTime},
    {"gpx", ProbeGpx, ReadGpx, GpxStartTime},
    {"blackvue", ProbeBlackVueSidecar, ReadBlackVue, BlackVueStartTime},
    {"srt", ProbeSrt, ReadSrt, SrtStartTime},
    {"text-log", ProbeTextLog, ReadTextLog, TextLogStartTime},
    {"fit", ProbeFit, ReadFit, FitStartTime},
    // A log of a whole day, after every log of the recording's own.
    {"daily-log", ProbeDailyLog, ReadDailyLog, nullptr},
};

}  // namespace

std::span<const TelemetrySource> TelemetrySources() { return kSources; }

SourceStart ProbeSourceStart(const std::filesystem::path& path, const MediaInfo& info,
                             std::span<const TelemetrySource> sources) {
  FileHandle file;
  if (!file.Open(path)) return SourceStart{};
  return ProbeSourceStart(file, path, info, sources);
}

SourceStart ProbeSourceStart(const FileHandle& file, const std::filesystem::path& path,
                             const MediaInfo& info, std::span<const TelemetrySource> sources) {
  SourceStart result;
  // One reader for every probe while none has failed it: the blocks one
  // probe read (a track's first sample, the bytes after the movie) serve
  // the next without another read.
  ByteReader shared(file);
  for (const TelemetrySource& source : sources) {
    ByteReader fresh(file);
    ByteReader& probeReader = shared.Seek(0) ? shared : fresh;
    if (!source.probe(probeReader, path, info)) continue;
    result.source = source.name;
    TrackClock start;
    ByteReader own(file);
    ByteReader& reader = shared.Seek(0) ? shared : own;
    if (source.start && source.start(reader, path, info, start) && start.Known()) {
      result.start = start;
      result.startTime = CalendarOf(start);
    }
    return result;
  }
  return result;
}
