// PlayerChannels: the channels' media players and the one way their events
// reach the window thread.
#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <vector>

#include "mainwindow/PlaybackAdapters.h"
#include "mainwindow/core/MainLayout.h"
#include "mainwindow/core/PictureZoom.h"
#include "player/CVlcPlayer.h"
#include "player/PlayerEventTarget.h"

class CVideoStatic;
class WindowMessage;
class PlaybackController;

// One `CVlcPlayer` per channel (channel 1 plays the minute's lead, the
// others the cameras beside it), each seen by playback through its adapter
// and drawing into the surface it is given. The library's threads post
// window messages to this object; here they become the controller's calls
// and the signals below, on the window thread.
class PlayerChannels : public QObject, public IPictureCrop {
  Q_OBJECT
 public:
  static constexpr int kCount = kMaxPictureChannels;

  explicit PlayerChannels(QObject* parent = nullptr);
  // Stops every player and lets no event of theirs reach anything after.
  ~PlayerChannels() override;

  // Whether the media-player library loaded.
  bool IsAvailable() const { return m_players[0].IsAvailable(); }
  // Channels 1 to kCount; any other number is channel 1.
  CVlcPlayer& Player(int channel) { return m_players[Slot(channel)]; }
  IPlayerChannel& First() { return m_adapters[0]; }
  // The players beside channel 1, in channel order.
  std::vector<IPlayerChannel*> Companions();
  // Channel 1's pending seek and busy flag, shared with its event handler.
  PlaybackShared Shared() { return {m_targets[0].pendingSeekMs, m_targets[0].busy}; }
  // Channel 1's length as its events told it (-1 unknown).
  std::int64_t FirstLengthMs() const { return m_targets[0].lengthMs.load(); }

  // The surface a channel draws into.
  void SetSurface(int channel, CVideoStatic* surface);
  void BindFirstSurface() { m_adapters[0].BindSurface(); }
  // Starts the players (volume on channel 1 only, the rates playback
  // keeps) and hands their events to `playback` from now on; false without
  // the library.
  bool Attach(PlaybackController& playback);
  // While `held` says so, playback hears nothing (the signals still go out):
  // a folder scan half-builds the catalogue, and what the stopped channels
  // still post is stale.
  void HoldEventsWhile(std::function<bool()> held) { m_held = std::move(held); }

  bool VideoSize(int channel, unsigned& width, unsigned& height) override {
    return Player(channel).VideoSize(width, height);
  }
  std::string Crop(int channel) override { return Player(channel).Crop(); }
  void SetCrop(int channel, const std::string& geometry) override {
    Player(channel).SetCrop(geometry);
  }

 signals:
  // Channel 1 could not play its recording.
  void playerError();
  // Channel 1 opens a recording or stopped: no fix shows now.
  void noPicture();
  // Channel 1's time, as a seek-bar position (0..1000).
  void timeShown(int position);

 protected:
  bool event(QEvent* e) override;

 private:
  // The signals go out whatever playback is doing; playback hears the
  // messages unless held.
  void EmitSignals(const WindowMessage& msg);
  void Deliver(const WindowMessage& msg);
  static int Slot(int channel) { return channel >= 1 && channel <= kCount ? channel - 1 : 0; }

  // The handlers' targets outlive the players (the library may call back
  // until a player is released); channel 1 is made first, as it loads the
  // library, and goes last.
  std::array<PlayerEventTarget, kCount> m_targets;
  std::array<CVlcPlayer, kCount> m_players;
  std::vector<PlayerChannelAdapter> m_adapters;
  PlaybackController* m_playback = nullptr;
  std::function<bool()> m_held;
};
