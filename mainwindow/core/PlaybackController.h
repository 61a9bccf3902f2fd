#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "catalog/CameraNaming.h"
#include "catalog/DriveLayout.h"
#include "mainwindow/core/ChannelSync.h"
#include "mainwindow/core/FrameStepper.h"
#include "mainwindow/core/PlaybackPort.h"
#include "mainwindow/core/PlaybackTimers.h"
#include "mainwindow/core/PlaybackTypes.h"
#include "platform/WindowMessageIds.h"

// What the playback logic needs of one player channel. The main window
// adapts its `CVlcPlayer` objects to this; tests use fakes.
class IPlayerChannel {
 public:
  virtual ~IPlayerChannel() = default;
  virtual void BindSurface() = 0;  // render into the channel's video surface
  // Opens a recording to show from `startMs` on (0: its start).
  virtual void Open(const std::string& utf8Path, std::int64_t startMs) = 0;
  // Readies the file that will be opened next, ahead of its Open.
  virtual void Prepare(const std::string& utf8Path) = 0;
  virtual int Close() = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  virtual std::int64_t GetLength() = 0;
  virtual std::int64_t GetTime() = 0;
  virtual void SetTime(std::int64_t ms) = 0;
  virtual void SetMute(int on) = 0;
  virtual void SetVolume(int volume) = 0;
  virtual int SetRate(float rate) = 0;
  virtual bool IsPlaying() = 0;
  virtual bool IsPaused() = 0;
  virtual bool HasMedia() = 0;
  // Writes the picture now shown to `file` as PNG at the video's size;
  // true when written.
  virtual bool TakeSnapshot(const std::string& file) = 0;
  // Decodes the files opened from now on at lower cost (a small picture).
  virtual void SetLowCostDecoding(bool on) = 0;
};

// The catalogue operations playback uses (current entry and telemetry).
class IPlaybackCatalog {
 public:
  virtual ~IPlaybackCatalog() = default;
  virtual int Count() = 0;
  virtual int Select(int index) = 0;
  virtual int SelectGroupFirst(int group) = 0;
  virtual int NextIndex() = 0;
  virtual int CurrentIndex() = 0;
  virtual std::string PathOf(int index) = 0;
  virtual std::string CurrentPath() = 0;
  // Picture size of the current entry; false when there is none.
  virtual bool CurrentPictureSize(int& width, int& height) = 0;
  // The drive (group) an entry belongs to, -1 for a bad index.
  virtual int DriveOf(int index) = 0;
  virtual int DriveCount() = 0;
  // The recordings channel 1 plays through a drive, end to end.
  virtual DriveLayout LayoutOfDrive(int drive) = 0;
  // The channel that recorded entry `index` (the front for a bad index).
  virtual Camera ChannelOf(int index) = 0;
  // The channels that play beside the first one somewhere in the drive,
  // in channel order; empty when none does.
  virtual std::vector<Camera> CompanionChannelsOf(int drive) = 0;
  // The recording of `channel` that plays beside entry `index` in the
  // catalogue; "" when the catalogue pairs none with it.
  virtual std::string ChannelPathOf(int index, Camera channel) = 0;
  // The entry of the recording at `path`; -1 when the catalogue has none.
  virtual int IndexOf(const std::string& path) = 0;
};

// The pictures: a panel and a video surface per channel, numbered from 1:
// the first plays the minute's lead, the others the channels beside it.
class IChannelSurfaces {
 public:
  virtual ~IChannelSurfaces() = default;
  // What each channel shows now, from channel 1: the lead's camera, then
  // the camera of each channel beside it (at least one).
  virtual void ShowChannels(const std::vector<Camera>& cameras) = 0;
  virtual bool HasSurface(int channel) = 0;
  virtual bool PanelShowsLogo(int channel) = 0;
  virtual void SetPanelVariant(int channel, int variant) = 0;
  virtual void ShowSurface(int channel, bool show) = 0;
  virtual void FitVideoSurfaces() = 0;
};

// The transport controls' faces: the play button, the rate, the seek bar.
class ITransportView {
 public:
  virtual ~ITransportView() = default;
  virtual void SetPlayButtonFace(int face) = 0;
  // The playback rate's label, shown while `shown`.
  virtual void ShowRate(const std::string& label, bool shown) = 0;
  virtual void SetSeekPosition(int position) = 0;
};

// What shows the drive: the map, the instruments, the chart, the timeline.
class IDriveView {
 public:
  virtual ~IDriveView() = default;
  // The drive now playing, then its playing position: what the map, the
  // instruments, the chart and the timeline show follows from these two.
  virtual void ShowDrive(int drive, const DriveLayout& layout) = 0;
  virtual void SetDrivePosition(std::int64_t driveMs) = 0;
  // Speed, compass and GPS indicator back to "no fix" (after Stop).
  virtual void ClearInstruments() = 0;
  // No drive plays any more: the map, instruments, chart, timeline and
  // seek bar show nothing of the last one.
  virtual void ClearDrive() = 0;
  virtual void InitMap() = 0;
  virtual void SetGSensorPosition(int ms) = 0;
  virtual void SetGSensorInactive(bool inactive) = 0;
};

// The views playback drives, each a part of the window with its own owner.
struct PlaybackViews {
  IChannelSurfaces& surfaces;
  ITransportView& transport;
  IDriveView& drive;
};

// The state shared with channel 1's event callback, which runs on the
// library's threads: the pending seek (kNoSeek = none, so that a seek to
// 0 ms is a real target) and the busy flag. The callback's owner holds the
// two atomics; the controller works on them by reference.
struct PlaybackShared {
  static constexpr std::int64_t kNoSeek = -1;
  std::atomic<std::int64_t>& pendingSeekMs;
  std::atomic<int>& busy;
};

enum class StartTrigger { kFile, kGroup, kCountdown, kEndOfFile };

// Starting recordings on the channels, the transport controls, the timers
// and the per-event synchronisation of the instruments with channel 1.
// Channel 1 plays each minute's lead; the channels after it play the
// drive's other cameras (two players: the rear; more: rear, interior,
// side as the drive has them), each kept on channel 1's clock. Every transport action of the window
// and its helpers (keys, buttons, full screen, file commands, dialogs, export, the bus) goes
// through it. Runs on the window thread only and never waits there: a start
// from the lists lets the stopped channels settle on a timer.
class PlaybackController : public IPlaybackPort {
 public:
  // With up to five players beside channel 1 (channels 2 to 6). The seek
  // and countdown timers run from here on.
  PlaybackController(IPlayerChannel& first, std::vector<IPlayerChannel*> others,
                     IPlaybackCatalog& catalog, PlaybackViews views, PlaybackTimers timers,
                     PlaybackShared shared);

  // Starting. A start from the lists (kFile, kGroup) stops both channels
  // and selects the entry at once, then opens it when the settle timer fires;
  // the other triggers open at once.
  int StartEntry(StartTrigger trigger, int index);
  // Plays entry `index` from `offsetMs` into it at once, its drive becoming
  // the one shown (a moment chosen outside the lists, as in the library).
  int StartEntryAt(int index, std::int64_t offsetMs);
  // The drive shown read again (a track chosen for one of its recordings):
  // route, chart and instruments anew, the channels left as they play.
  void RefreshDrive();
  // Opens the recordings beside channel 1's `firstPath` on the other
  // channels; a channel whose camera has none for this minute shows its logo.
  void StartSecondChannel(const std::string& firstPath, std::int64_t startMs = 0);
  void ArmCountdown(int index, int ticks = 5);
  // Open media: clears a pending seek, stops both channels, rate back to 1.0.
  void PrepareOpen() override;
  // Plays the first entry of a freshly loaded catalogue at once.
  void StartOpenedFirst();
  void BeginBusy();
  void EndBusy();
  bool IsBusy() const { return m_shared.busy.load() != 0; }

  // Transport controls. Pause, play, rate and seeks act on every channel.
  void PlayPause();
  void Stop();
  void Faster();
  void Slower();
  void ToggleAutoPlay() { m_autoPlayNext = !m_autoPlayNext; }
  void SetMute(bool on);
  void SetVolume(int volume);
  // A seek slider position (0..1000); `showTelemetry` also shows the
  // instruments at the target at once (the slider's own drag message).
  void RequestSeek(int position, bool showTelemetry);
  // Moves the seek target by `deltaMs` from the pending target or the
  // playing time (the arrow keys); past the recording's ends into the
  // drive's recording before or after it, kept inside the drive.
  void SeekRelative(std::int64_t deltaMs);
  // Where a step or a jump counts from, on the drive's time line: the seek
  // still pending, a paused target, or the playing time.
  std::int64_t DriveSeekOriginMs();
  // Seeks to a position on the drive's time line, starting the recording
  // that plays there when it is not the current one.
  void SeekDrive(std::int64_t driveMs);
  // One frame forward (+1) or back (-1) on every channel; playback pauses
  // first. The playing position is then the stepped frame's time.
  void StepFrame(int frames);
  // The time between two frames of a recording in microseconds (0 when
  // unknown); replaceable for tests.
  void SetFrameInterval(std::function<std::int64_t(const std::string&)> intervalUs) {
    m_frameIntervalUs = std::move(intervalUs);
  }
  // The next or previous recording of the drive (past its ends: the next
  // drive, or the start of the first recording), and the next or previous
  // drive.
  void NextRecording();
  void PreviousRecording();
  void NextDrive();
  void PreviousDrive();
  // Pauses every channel around a dialog, a snapshot or a change of the
  // window's shape (full screen); true when they were playing, which
  // ResumeAfterHold then restarts.
  bool HoldForDialog() override;
  void ResumeAfterHold(bool wasPlaying) override;
  bool FollowCatalogue(const RenamedFiles& renamed) override;
  // When a recording the channels hold is gone, every channel stops and
  // drops its media and the panels show their logos; true then.
  bool ReleaseMissingRecordings();
  bool ShowsRearPicture() override;
  std::vector<int> PictureChannels() override;
  bool TakePicture(int channel, const std::string& file) override;

  // The channel shown large (0: none chosen: with three channels channel 1
  // is, four share the room equally). Only a channel in use can be chosen;
  // with four, choosing the large one again lets it go. False when nothing
  // changed.
  bool ChooseLarge(int channel);
  int LargeChannel() const override { return m_large; }
  // Channels in use for the playing drive: 2 for one or two cameras, else
  // the drive's cameras (at most the players there are).
  int ChannelCount() const { return 1 + static_cast<int>(Active().size()); }

  // Channel events and timers.
  void OnPlayerTime(std::int64_t ms);
  void OnPlayerState(PlayerState state);
  void OnPlayerEnd();
  void OnSecondEnd() { OnCompanionEnd(2); }
  void OnSecondPlaying() { OnCompanionPlaying(2); }
  // The same for channel 2, 3 or 4.
  void OnCompanionEnd(int channel);
  void OnCompanionPlaying(int channel);
  // Sends the channels where a seek asked, once channel 1 knows its length
  // (the seek timer's work; a loop's wrap runs it at once).
  void ApplyPendingSeek();
  // The 50 ms tick that keeps every other channel on channel 1's clock.
  void SyncTick();

  // The rate beside the title bar's instruments while it is not 1.0; the
  // picture itself stays clear of it.
  void ShowRate();
  std::string RateText() const { return kPlaybackRates[m_rateIndex].label; }

  // Lookup of the other channels' recordings of a recording the catalogue
  // pairs with nothing (a single opened file); replaceable for tests, the
  // first form for the rear alone.
  using ChannelFinder = std::function<std::string(const std::string& path, Camera camera)>;
  void SetChannelFinder(ChannelFinder finder) { m_findChannel = std::move(finder); }
  void SetCompanionFinder(std::function<std::string(const std::string&)> finder);
  // Whether the small pictures of three or four channels are decoded at
  // lower cost (on unless told; a benchmark compares).
  void SetLowCostSmallPictures(bool on) { m_lowCostSmall = on; }
  // Wall clock in milliseconds for the clock estimates; replaceable for tests.
  void SetWallClock(std::function<std::int64_t()> now) { m_now = std::move(now); }

  int RateIndex() const { return m_rateIndex; }
  bool AutoPlayNext() const { return m_autoPlayNext; }
  void SetAutoPlayNext(bool on) { m_autoPlayNext = on; }
  bool MapEnabled() const { return m_mapEnabled; }
  void SetMapEnabled(bool on) { m_mapEnabled = on; }
  const std::string& CurrentPath() const { return m_currentPath; }
  const std::string& CompanionPath() const { return CompanionPath(2); }
  // The recording channel 2, 3 or 4 plays ("" none).
  const std::string& CompanionPath(int channel) const;
  // The recordings of the channels beside channel 1 whose camera is not
  // channel 1's, in channel order, "" for a camera without one this minute;
  // and their estimated positions (ms, -1 unknown or none).
  std::vector<std::string> CompanionPaths() const;
  std::vector<std::int64_t> CompanionPositionsMs();
  // Playing as the user sees it: a channel sent back to its start runs
  // only until its first picture shows, and counts as paused.
  bool IsPlaying() { return m_first.IsPlaying() && !m_firstPauseOnPlay; }
  bool IsPaused() { return m_first.IsPaused(); }
  // A start from the lists waits for the stopped channels to settle.
  bool IsSettling() const { return m_settleIndex >= 0; }
  // Estimated playing positions of channel 1 and of channel 2 (or 3, 4)
  // (ms into their recordings, -1 unknown) and of channel 1 on the drive's
  // time line.
  std::int64_t PositionMs();
  std::int64_t CompanionPositionMs(int channel = 2);
  std::int64_t DrivePositionMs();
  std::int64_t DriveLengthMs() const { return m_layout.LengthMs(); }
  int CurrentDrive() const { return m_drive; }
  int CurrentRecording() { return m_catalog.CurrentIndex(); }
  std::int64_t LengthMs() { return m_first.GetLength(); }
  double RateValue() const { return Rate(); }
  // The row of the rates table nearest to `rate`, applied to every channel.
  void SetRate(double rate);
  const DriveLayout& Layout() const { return m_layout; }
  int NextIndexToStart() const { return m_nextIndex; }
  int Countdown() const { return m_startCountdown; }
  std::int64_t PendingSeek() const { return m_shared.pendingSeekMs.load(); }
  bool FirstPicturePending(int channel) const;

 private:
  // A player beside channel 1 and what it plays.
  struct CompanionSlot {
    IPlayerChannel* player = nullptr;
    Camera camera = Camera::kRear;  // the camera it shows in this drive
    std::string path;               // its recording of the minute; "" none
    PlayClock clock;
    double rate = 1.0;  // nudged while it catches up
    bool nudged = false;
    std::int64_t holdUntil = 0;  // no correction before this wall time
    // Sent back to its start: waits for its first picture and is paused
    // then, on the picture at pauseAtMs.
    bool pauseOnPlay = false;
    std::int64_t pauseAtMs = 0;
    // A seek that came while its recording was still opening (a recording
    // ignores a seek until its length is known): applied once it can be.
    std::int64_t seekWhenOpen = -1;
  };

  std::span<CompanionSlot> Active() { return {m_slots.data(), m_active}; }
  std::span<const CompanionSlot> Active() const { return {m_slots.data(), m_active}; }
  CompanionSlot* SlotOf(int channel);
  const CompanionSlot* SlotOf(int channel) const;
  int ChannelNumberOf(const CompanionSlot& slot) const;
  void ShowChannelSurface(int channel);
  void ShowLogos();
  void ApplyRate();
  // Opens entry `index` on channel 1 (the other channels beside it) and
  // plays it, or with `paused` shows every first picture and waits.
  void OpenAndPlayFirst(int index, bool initMap, bool paused = false, std::int64_t startMs = 0);
  void ShowFirstPicture(CompanionSlot& slot);
  void PauseEveryChannelAt(std::int64_t ms);
  // Where a step counts from within the current recording.
  std::int64_t SeekOrigin();
  bool HoldPausedTarget(IPlayerChannel& channel, bool opening, std::int64_t& holdUntil,
                        std::int64_t now);
  // Companions that were still opening when a seek came get it now.
  void ApplyCompanionSeeks();
  void CountdownTick();
  void FinishSettledStart();
  void CancelSettle();
  void FollowDrive(int index, std::int64_t startMs = 0);
  void UseChannels(const std::vector<Camera>& cameras);
  void ApplyDecodingCost();
  std::vector<Camera> ChannelsBeside(int index);
  std::string RecordingBeside(int index, Camera camera, const std::string& firstPath);
  void StartCompanion(CompanionSlot& slot, int index, const std::string& firstPath,
                      std::int64_t startMs);
  // The recording `index` of the drive, or the first of drive `drive`,
  // playing or paused as playback was.
  void StartWithinDrive(int index, std::int64_t startMs = 0);
  void StartDriveKeepingState(int drive);
  bool PausedByUser();
  // Playback has nothing left to show: no drive, no paths.
  void ForgetDrive();
  void PrepareNext();
  bool FirstEndsWithin(std::int64_t ms);
  void ReturnToDriveStart();
  // Shows the drive at `offsetMs` into the current recording.
  void ShowRecordingAt(std::int64_t offsetMs);
  void ResetClocks(std::int64_t holdMs);
  void SetSlotRate(CompanionSlot& slot, double rate);
  bool RestartStopped(CompanionSlot& slot, std::int64_t now);
  void SyncSlot(CompanionSlot& slot, std::int64_t now);
  void StopAll();
  void PauseAll();
  void PlayCompanions();
  double Rate() const { return kPlaybackRates[m_rateIndex].rate; }

  IPlayerChannel& m_first;
  std::vector<CompanionSlot> m_slots;
  std::size_t m_active = 1;  // slots in use for the playing drive
  IPlaybackCatalog& m_catalog;
  IChannelSurfaces& m_surfaces;
  ITransportView& m_transport;
  IDriveView& m_driveView;
  PlaybackTimers m_timers;
  PlaybackShared m_shared;
  ChannelFinder m_findChannel;
  std::function<std::int64_t()> m_now;
  std::function<std::int64_t(const std::string&)> m_frameIntervalUs;
  FrameStepper m_stepper;

  bool m_autoPlayNext = true;
  bool m_mapEnabled = true;
  int m_rateIndex = kNormalRateIndex;
  int m_nextIndex = -1;
  int m_startCountdown = 0;
  // The entry a start from the lists opens once the channels settled.
  int m_settleIndex = -1;
  StartTrigger m_settleTrigger = StartTrigger::kFile;
  bool m_settlePaused = false;  // the settled start stops on its first picture
  // The last seek the players were sent, and when: their time lags it.
  std::int64_t m_lastSeekTarget = -1;
  std::int64_t m_lastSeekWall = 0;
  // Where the last seek sent the paused players; -1 once they play (or a
  // frame step or another recording moved them).
  std::int64_t m_pausedSeekTarget = -1;
  static constexpr std::int64_t kSeekSettleMs = 1000;
  std::string m_currentPath;
  Camera m_leadCamera = Camera::kFront;
  int m_large = 0;
  bool m_lowCostSmall = true;
  int m_drive = -1;
  DriveLayout m_layout;
  PlayClock m_clock1;
  // Channel 1 sent back to its start waits for its first picture and is
  // paused then, however long the file takes to open.
  bool m_firstPauseOnPlay = false;
  std::int64_t m_firstPauseAtMs = 0;
  std::int64_t m_firstHoldUntil = 0;  // no paused correction of channel 1 before this
  // A paused picture this near its target stands on it (within a frame
  // at 10 fps, the slowest cameras).
  static constexpr std::int64_t kPausedToleranceMs =
      100;  // where channel 1 pausing on its first picture stands
};
