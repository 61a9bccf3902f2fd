#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

// A log written beside a recording under the recording's base name
// ("FILE0001.MP4" -> "FILE0001.nmea"), tried with each extension in turn.

// The first existing regular file; empty when there is none.
std::filesystem::path FindSidecar(const std::filesystem::path& recording,
                                  std::initializer_list<const char*> extensions);

// The kinds of log a camera writes beside its recordings, each found by
// its own naming rule (the one place these rules live):
enum class SidecarKind {
  kNmea,         // NMEA text: FILE.NMEA, .nmea, .gps
  kGpx,          // FILE.gpx, .GPX
  kBlackVueGps,  // BlackVue: the name without its camera letter, .gps
  kBlackVue3gf,  // ("20170708_221449_NF.mp4" -> "20170708_221449_N.gps", ".3gf")
  kSubtitle,     // a drone's per-frame subtitles: FILE.SRT, .srt
  kTextLog,      // a log whose content tells its form (NMEA text such as
                 // DDPAI's FILE.gpx, or a table with a header row): FILE.gpx,
                 // .GPX, .txt, .TXT, .log, .LOG, .csv, .CSV
  kFit,          // a FIT track (a Garmin camera's, a bike computer's): FILE.fit, .FIT
};

// The existing files of that kind beside `recording`, in the order tried.
std::vector<std::filesystem::path> SidecarCandidates(const std::filesystem::path& recording,
                                                     SidecarKind kind);
// The first of them; empty when there is none.
std::filesystem::path FindSidecarOf(const std::filesystem::path& recording, SidecarKind kind);

// The BlackVue stem of a recording: "20170708_221449_NF" ->
// "20170708_221449_N" (date, time, recording mode and camera letter);
// empty when the name is not of that form.
std::string BlackVueSidecarStem(const std::filesystem::path& recording);

// Reads the whole sidecar (at most 64 MiB: a log of a day at 10 Hz is a
// fraction of that). False when it cannot be read or is larger.
bool ReadSidecar(const std::filesystem::path& path, std::string& text);

// The first `count` bytes (fewer when the file is shorter).
bool ReadSidecarHead(const std::filesystem::path& path, std::size_t count, std::string& text);
