#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "mainwindow/core/PlaybackTimers.h"

// The playback controller's timers as QTimers on the window thread. While
// `held` says so (a folder scan half-builds the catalogue) a timeout is let
// pass without running.
class QtPlaybackTimers {
 public:
  explicit QtPlaybackTimers(std::function<bool()> held = {});

  PlaybackTimers Timers() { return {m_seek, m_countdown, m_busy, m_sync, m_settle}; }

 private:
  class Timer : public IPlaybackTimer {
   public:
    explicit Timer(const std::function<bool()>& held) : m_held(held) {}
    void OnTimeout(std::function<void()> fn) override;
    void Start(int intervalMs) override { m_timer.start(intervalMs); }
    void Stop() override { m_timer.stop(); }

   private:
    const std::function<bool()>& m_held;
    QTimer m_timer;
  };

  std::function<bool()> m_held;
  Timer m_seek{m_held}, m_countdown{m_held}, m_busy{m_held}, m_sync{m_held}, m_settle{m_held};
};
