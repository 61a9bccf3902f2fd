/*
 * Owns one player and one adapter per channel. The players' window messages are routed, on the
 * window thread, both to the playback controller and out as Qt signals. Attach must run before
 * playback hears anything: it points each event target at this object, binds the surfaces,
 * registers the handlers and sets rate and volume.
 */
#include "mainwindow/PlayerChannels.h"

#include "mainwindow/core/PlaybackController.h"
#include "platform/qt/WindowMessage.h"

PlayerChannels::PlayerChannels(QObject* parent) : QObject(parent) {
  // Reserving exactly kCount before emplacing kCount adapters means the vector never reallocates,
  // so the pointers handed out by First and Companions stay valid.
  m_adapters.reserve(kCount);
  // Adapters start with no surface; SetSurface supplies one later.
  for (CVlcPlayer& player : m_players) m_adapters.emplace_back(player, nullptr);
}

PlayerChannels::~PlayerChannels() {
  for (CVlcPlayer& player : m_players) player.Stop();
  for (PlayerEventTarget& target : m_targets) target.window = nullptr;
}

std::vector<IPlayerChannel*> PlayerChannels::Companions() {
  std::vector<IPlayerChannel*> others;
  // Starts at 1 because slot 0 is channel 1, which First returns.
  for (std::size_t k = 1; k < m_adapters.size(); ++k) others.push_back(&m_adapters[k]);
  return others;
}

void PlayerChannels::SetSurface(int channel, CVideoStatic* surface) {
  // Slot maps an out-of-range channel to slot 0, so an invalid number rebinds channel 1's surface.
  m_adapters[static_cast<std::size_t>(Slot(channel))].SetSurface(surface);
}

bool PlayerChannels::Attach(PlaybackController& playback) {
  // The controller is stored before the availability check, so it is kept even when Attach returns
  // false.
  m_playback = &playback;
  if (!IsAvailable()) return false;
  for (int k = 0; k < kCount; ++k) {
    PlayerEventTarget& target = m_targets[static_cast<std::size_t>(k)];
    CVlcPlayer& player = m_players[static_cast<std::size_t>(k)];
    target.window = this;
    // Each target records its 0-based slot.
    target.companion = k;
    m_adapters[static_cast<std::size_t>(k)].BindSurface();
    // Channel 1 gets its own handler; all the other players share OnSecondPlayerEvent and are told
    // apart by their targets.
    player.AttachEvents(k == 0 ? OnPlayerEvent : OnSecondPlayerEvent, &target);
    // Only channel 1 is heard; the others follow its rate.
    player.SetRate(k == 0 ? 1.0f : static_cast<float>(playback.RateValue()));
    player.SetVolume(k == 0 ? 100 : 0);
  }
  return true;
}

bool PlayerChannels::event(QEvent* e) {
  // Events other than window messages get QObject's usual handling.
  if (!WindowMessage::IsWindowMessage(e)) return QObject::event(e);
  const auto& msg = *static_cast<WindowMessage*>(e);
  // Playback acts first: what it does with a time (e.g. pause a channel
  // that reached its start) decides whether the seek bar follows it.
  if (m_playback && !(m_held && m_held())) Deliver(msg);
  EmitSignals(msg);
  return true;
}

void PlayerChannels::EmitSignals(const WindowMessage& msg) {
  const std::intptr_t w = msg.WParam();
  switch (msg.Message()) {
    case WM_PLAYER_ERROR: emit playerError(); break;
    case WM_PLAYER_STATE: {
      const PlayerState state = PlayerStateOf(w);
      if (state == PlayerState::kOpening || state == PlayerState::kStopped) emit noPicture();
      break;
    }
    case WM_PLAYER_TIME:
      // The time in WParam becomes a seek position measured against the length channel 1's events
      // reported.
      emit timeShown(SeekSliderPosition(static_cast<std::int64_t>(w), FirstLengthMs()));
      break;
    default: break;
  }
}

void PlayerChannels::Deliver(const WindowMessage& msg) {
  const std::intptr_t w = msg.WParam();
  switch (msg.Message()) {
    case WM_PLAYER_STATE: {
      // Opening and stopped are the players' own business; playback hears
      // the states it acts on.
      const PlayerState state = PlayerStateOf(w);
      if (state != PlayerState::kOpening && state != PlayerState::kStopped)
        m_playback->OnPlayerState(state);
      break;
    }
    case WM_PLAYER_TIME: m_playback->OnPlayerTime(static_cast<std::int64_t>(w)); break;
    case WM_PLAYER_END: m_playback->OnPlayerEnd(); break;
    // The companion calls receive 1 + WParam, so a WParam of 0 arrives as 1.
    case WM_SECOND_END: m_playback->OnCompanionEnd(1 + static_cast<int>(w)); break;
    case WM_SECOND_TIME: m_playback->OnCompanionPlaying(1 + static_cast<int>(w)); break;
    default: break;
  }
}
