/*
 * Test doubles for the playback controller's ports. Channels, catalogue and view either append to
 * one shared CallLog or set public fields that a test presets and reads back. The channel and
 * catalogue also keep the state a real one would (media held, play and pause flags, current
 * entry), so the controller sees consistent answers when it queries them after acting. FakeTimers
 * and FakeView convert into the controller's PlaybackTimers and PlaybackViews bundles. Timers
 * never run on their own: a test calls Fire to run the stored timeout.
 */
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mainwindow/core/PlaybackController.h"

// Recording stand-ins for the channels, the catalogue and the window.
// Every call lands in one shared log as "<who>.<Call>(<args>)".
using CallLog = std::vector<std::string>;

class FakeChannel : public IPlayerChannel {
 public:
  FakeChannel(std::string name, CallLog& log) : m_name(std::move(name)), m_log(log) {}

  void BindSurface() override { Log("BindSurface"); }
  void Open(const std::string& p, std::int64_t startMs) override {
    media = p;
    // The " at <ms>" suffix appears only for a positive start, so an open from the beginning logs
    // just the path, e.g. "ch1.Open(/card/F/A_0002F.MP4)".
    Log("Open(" + p + (startMs > 0 ? " at " + std::to_string(startMs) : std::string()) + ")");
  }
  // Not logged: the call logs stay those of what the user sees.
  void Prepare(const std::string& p) override { prepared = p; }
  int Close() override {
    Log("Close");
    // Returns 1 only if the channel held media, 0 if it was already empty; either way the media is
    // cleared, so HasMedia turns false.
    const int had = media.empty() ? 0 : 1;
    media.clear();
    return had;
  }
  void Play() override {
    Log("Play");
    // The call is logged, but a channel with no media stays stopped; the play/pause test relies on
    // this for a channel 2 that holds nothing.
    if (media.empty()) return;
    playing = true;
    paused = false;
  }
  void Pause() override {
    Log("Pause");
    playing = false;
    paused = true;
  }
  void Stop() override {
    Log("Stop");
    playing = false;
    paused = false;
  }
  std::int64_t GetLength() override { return length; }
  std::int64_t GetTime() override { return time; }
  void SetTime(std::int64_t ms) override { Log("SetTime(" + std::to_string(ms) + ")"); }
  void SetMute(int on) override { Log("SetMute(" + std::to_string(on) + ")"); }
  void SetVolume(int v) override { Log("SetVolume(" + std::to_string(v) + ")"); }
  int SetRate(float r) override {
    rate = r;
    Log("SetRate");
    return 0;
  }
  bool IsPlaying() override { return playing; }
  bool IsPaused() override { return paused; }
  bool HasMedia() override { return !media.empty(); }
  bool TakeSnapshot(const std::string& file) override {
    Log("TakeSnapshot(" + file + ")");
    return snapshotWorks;
  }
  void SetLowCostDecoding(bool on) override { lowCost = on; }

  std::string media, prepared;
  bool snapshotWorks = true;
  bool lowCost = false;
  // A fresh channel reports paused rather than playing, and time -1 until a test sets it.
  bool playing = false, paused = true;
  std::int64_t length = 0, time = -1;
  float rate = 1.0f;

 private:
  // Entries read as "<name>.<call>", e.g. "ch1.Stop".
  void Log(const std::string& s) { m_log.push_back(m_name + "." + s); }
  std::string m_name;
  CallLog& m_log;
};

class FakeCatalog : public IPlaybackCatalog {
 public:
  explicit FakeCatalog(CallLog& log) : m_log(log) {}

  int Count() override { return static_cast<int>(paths.size()); }
  int Select(int i) override {
    m_log.push_back("cat.Select(" + std::to_string(i) + ")");
    // A refused index is still logged, returns 0 and leaves `current` unchanged.
    if (i < 0 || i >= Count()) return 0;
    current = i;
    return 1;
  }
  int SelectGroupFirst(int g) override {
    m_log.push_back("cat.SelectGroupFirst(" + std::to_string(g) + ")");
    if (g < 0 || g >= static_cast<int>(groupFirst.size())) return 0;
    // Group numbers map through `groupFirst`: with {0, 2}, group 1 selects entry 2.
    current = groupFirst[g];
    return 1;
  }
  // Gives -1 when nothing is selected or the last entry is current: with three paths and current
  // 2, the result is -1.
  int NextIndex() override { return current >= 0 && current + 1 < Count() ? current + 1 : -1; }
  // An empty catalogue reports -1 whatever `current` holds.
  int CurrentIndex() override { return Count() == 0 ? -1 : current; }
  std::string PathOf(int i) override { return i >= 0 && i < Count() ? paths[i] : std::string(); }
  std::string CurrentPath() override { return PathOf(current); }
  bool CurrentPictureSize(int& w, int& h) override {
    if (current < 0) return false;
    w = width;
    h = height;
    return true;
  }
  // Every entry is in drive 0 unless `drives` says otherwise; each lasts
  // `durationMs`.
  int DriveOf(int i) override {
    if (i < 0 || i >= Count()) return -1;
    // Entries past the end of `drives` fall into drive 0: with {0, 0, 1}, entry 2 is in drive 1
    // and any fourth entry in drive 0.
    return i < static_cast<int>(drives.size()) ? drives[i] : 0;
  }
  // Taken from the last entry's drive: with {0, 0, 1}, the count is 2.
  int DriveCount() override { return Count() == 0 ? 0 : DriveOf(Count() - 1) + 1; }
  DriveLayout LayoutOfDrive(int drive) override {
    DriveLayout layout;
    for (int i = 0; i < Count(); ++i) {
      if (DriveOf(i) == drive) layout.Append(i, durationMs, false);
    }
    return layout;
  }
  Camera ChannelOf(int) override { return Camera::kFront; }
  std::vector<Camera> CompanionChannelsOf(int) override { return companionChannels; }
  // `companions` holds the rears, `others` the further channels.
  std::string ChannelPathOf(int i, Camera c) override {
    // Any other camera goes through operator[], which adds an empty map for a camera not yet in
    // `others`, so the lookup returns an empty path.
    const auto& map = c == Camera::kRear ? companions : others[c];
    const auto found = map.find(i);
    return found == map.end() ? std::string() : found->second;
  }
  int IndexOf(const std::string& path) override {
    for (int i = 0; i < Count(); ++i)
      if (paths[i] == path) return i;
    return -1;
  }

  std::vector<std::string> paths;
  std::vector<int> drives;
  std::map<int, std::string> companions;
  std::map<Camera, std::map<int, std::string>> others;
  std::vector<Camera> companionChannels{Camera::kRear};
  std::int64_t durationMs = 60000;
  std::vector<int> groupFirst;
  int current = -1;
  int width = 1920, height = 1080;

 private:
  CallLog& m_log;
};

// A timer fired by hand: Fire runs its timeout as the event loop would.
class FakeTimer : public IPlaybackTimer {
 public:
  void OnTimeout(std::function<void()> fn) override { m_timeout = std::move(fn); }
  // Start only records the interval and the flag. Fire ignores `active`, so a test can fire a
  // stopped timer to simulate a tick that was already queued.
  void Start(int ms) override {
    intervalMs = ms;
    active = true;
  }
  void Stop() override { active = false; }
  void Fire() {
    if (m_timeout) m_timeout();
  }

  int intervalMs = 0;
  bool active = false;

 private:
  std::function<void()> m_timeout;
};

struct FakeTimers {
  FakeTimer seek, countdown, busy, sync, settle;
  // The braces fill PlaybackTimers in this order, so the order must match that struct's members.
  operator PlaybackTimers() { return {seek, countdown, busy, sync, settle}; }
};

class FakeView : public IChannelSurfaces, public ITransportView, public IDriveView {
 public:
  explicit FakeView(CallLog& log) : m_log(log) {}

  void ShowChannels(const std::vector<Camera>& c) override { cameras = c; }
  // Only channel 2 can lack a surface, and only when a test clears `surface2Exists`.
  bool HasSurface(int channel) override { return channel != 2 || surface2Exists; }
  bool PanelShowsLogo(int channel) override { return logo[channel]; }
  void SetPanelVariant(int channel, int v) override {
    // Variant 1 counts as showing the logo. Any other value clears it, which is what
    // PanelShowsLogo then reports.
    logo[channel] = v == 1;
    m_log.push_back("view.SetPanelVariant(" + std::to_string(channel) + "," + std::to_string(v) +
                    ")");
  }
  void ShowSurface(int channel, bool show) override { surfaceShown[channel] = show; }
  void SetPlayButtonFace(int f) override { face = f; }
  void ShowRate(const std::string& label, bool shown) override {
    rateLabel = label;
    rateShown = shown;
  }
  void SetSeekPosition(int p) override { seek = p; }
  void SetGSensorPosition(int ms) override { gsensorPos = ms; }
  void SetGSensorInactive(bool in) override { gsensorInactive = in; }
  void InitMap() override { m_log.push_back("view.InitMap"); }
  void FitVideoSurfaces() override { m_log.push_back("view.Fit"); }
  void ShowDrive(int d, const DriveLayout& l) override {
    drive = d;
    layout = l;
  }
  void SetDrivePosition(std::int64_t ms) override { drivePos = ms; }
  void ClearInstruments() override { instrumentsCleared = true; }
  void ClearDrive() override {
    drive = -1;
    layout = {};
    drivePos = -1;
    driveCleared = true;
  }

  // The one object serves as all three view interfaces.
  operator PlaybackViews() { return {*this, *this, *this}; }

  bool surface2Exists = true;
  std::vector<Camera> cameras;
  // Both panels start on their logos with their video surfaces hidden, as before any playback.
  std::map<int, bool> logo{{1, true}, {2, true}};
  std::map<int, bool> surfaceShown{{1, false}, {2, false}};
  int face = -1, seek = -1, gsensorPos = -1;
  std::string rateLabel;
  bool rateShown = false;
  bool gsensorInactive = false;
  int drive = -1;
  DriveLayout layout;
  std::int64_t drivePos = -1;
  bool instrumentsCleared = false;
  bool driveCleared = false;

 private:
  CallLog& m_log;
};
