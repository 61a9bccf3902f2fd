/*
 * Connects the remote-control service to the player. The service reads a snapshot from State and
 * calls the command methods, which go to the playback controller, the media source or the shell. A
 * timer runs only when the service is active; each poll compares channel 1's position with where
 * steady playback at the current rate would have taken it, signals Seeked for larger jumps, then
 * tells the service that something changed. SeekTo resets the poll's baseline itself, so its own
 * seek is not reported a second time.
 */
#include "mainwindow/MprisBridge.h"

#include <QDateTime>
#include <QString>

#include <cstdlib>

#include "mainwindow/WindowPorts.h"
#include "mainwindow/core/PlaybackController.h"
#include "mpris/MprisService.h"

namespace {
constexpr int kPollMs = 250;
// A position further than this from where playing on would have taken it
// is a seek, which clients are told about.
constexpr std::int64_t kJumpMs = 1000;
}  // namespace

MprisBridge::MprisBridge(PlaybackController& playback, IMediaSourcePort& media, IShellPort& shell,
                         QObject* parent)
    : QObject(parent), m_playback(playback), m_media(media), m_shell(shell) {
  m_service = new MprisService(*this, this);
  // With no active service there is nothing to tell, so the timer is never started.
  if (!m_service->IsActive()) return;
  connect(&m_poll, &QTimer::timeout, this, &MprisBridge::Poll);
  m_poll.start(kPollMs);
}

MprisBridge::~MprisBridge() = default;

MprisState MprisBridge::State() {
  PlaybackController& playback = m_playback;
  MprisState state;
  state.path = playback.CurrentPath();
  // A path counts only while a recording is current; otherwise the path is cleared and the track
  // is -1.
  const bool open = !state.path.empty() && playback.CurrentRecording() >= 0;
  if (!open) state.path.clear();
  // Playing wins over paused, and paused is reported only when something is open.
  if (playback.IsPlaying()) state.status = MprisStatus::Playing;
  else if (open && playback.IsPaused()) state.status = MprisStatus::Paused;
  // Negative milliseconds are clamped to 0 before turning into microseconds: -1 gives 0, 1500
  // gives 1,500,000.
  state.lengthUs = std::max<std::int64_t>(playback.LengthMs(), 0) * 1000;
  state.positionUs = std::max<std::int64_t>(playback.PositionMs(), 0) * 1000;
  state.track = open ? playback.CurrentRecording() : -1;
  state.rate = playback.RateValue();
  state.companionPath = playback.CompanionPath();
  state.companionPositionUs = std::max<std::int64_t>(playback.CompanionPositionMs(), 0) * 1000;
  state.companionPaths = playback.CompanionPaths();
  for (std::int64_t ms : playback.CompanionPositionsMs())
    state.companionPositionsUs.push_back(std::max<std::int64_t>(ms, 0) * 1000);
  state.drive = playback.CurrentDrive();
  state.drivePositionUs = std::max<std::int64_t>(playback.DrivePositionMs(), 0) * 1000;
  state.driveLengthUs = playback.DriveLengthMs() * 1000;
  return state;
}

void MprisBridge::Play() {
  // PlayPause toggles, so checking the state first makes Play and Pause do nothing when already
  // there.
  if (!m_playback.IsPlaying()) m_playback.PlayPause();
}

void MprisBridge::Pause() {
  if (m_playback.IsPlaying()) m_playback.PlayPause();
}

void MprisBridge::PlayPause() { m_playback.PlayPause(); }
// As the Stop button: a running scan ends as well.
void MprisBridge::Stop() {
  m_media.CancelScan();
  m_playback.Stop();
}
void MprisBridge::Next() { m_playback.NextRecording(); }
void MprisBridge::Previous() { m_playback.PreviousRecording(); }

void MprisBridge::SeekTo(std::int64_t positionMs) {
  PlaybackController& playback = m_playback;
  // The position inside the current recording is turned into drive time; a negative result means
  // it lies outside the drive, and the seek is dropped.
  const std::int64_t driveMs = playback.Layout().DriveMsOf(playback.CurrentRecording(), positionMs);
  if (driveMs < 0) return;
  playback.SeekDrive(driveMs);
  m_service->EmitSeeked(positionMs * 1000);
  // The poll's baseline moves to the target, so the next Poll does not see this seek as a jump.
  m_lastPositionMs = positionMs;
  m_lastPollMs = QDateTime::currentMSecsSinceEpoch();
}

void MprisBridge::Seek(std::int64_t offsetUs) {
  // The offset comes in microseconds: at 10,000 ms, an offset of -5,000,000 µs seeks to 5,000 ms.
  SeekTo(std::max<std::int64_t>(m_playback.PositionMs(), 0) + offsetUs / 1000);
}

void MprisBridge::SetPosition(int track, std::int64_t positionUs) {
  // A position for a track that is no longer current is ignored.
  if (track != m_playback.CurrentRecording()) return;
  SeekTo(positionUs / 1000);
}

void MprisBridge::OpenPath(const std::string& utf8Path) {
  m_media.OpenMediaPath(QString::fromStdString(utf8Path));
}

void MprisBridge::SetRate(double rate) { m_playback.SetRate(rate); }

void MprisBridge::Raise() { m_shell.RaiseWindow(); }

void MprisBridge::Quit() { m_shell.CloseWindow(); }

void MprisBridge::Poll() {
  PlaybackController& playback = m_playback;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  const std::int64_t position = playback.PositionMs();
  const int track = playback.CurrentRecording();
  // A jump is judged only within the same track and with both positions known.
  if (track == m_lastTrack && m_lastPositionMs >= 0 && position >= 0) {
    // Example: at 10,000 ms, 250 ms ago, playing at rate 2, the expected position is 10,500; a
    // position of 12,000 is 1,500 away and counts as a seek.
    const double expected =
        static_cast<double>(m_lastPositionMs) +
        (playback.IsPlaying() ? static_cast<double>(now - m_lastPollMs) * playback.RateValue() : 0);
    if (std::abs(static_cast<double>(position) - expected) > kJumpMs)
      m_service->EmitSeeked(position * 1000);
  }
  // The baseline moves every poll, even after a jump.
  m_lastPositionMs = position;
  m_lastPollMs = now;
  m_lastTrack = track;
  m_service->Changed();
}
