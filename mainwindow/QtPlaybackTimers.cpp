/*
 * Wraps each playback timer in a QTimer whose timeout callback is skipped while the shared held
 * predicate answers true.
 */
#include "mainwindow/QtPlaybackTimers.h"

QtPlaybackTimers::QtPlaybackTimers(std::function<bool()> held) : m_held(std::move(held)) {}

void QtPlaybackTimers::Timer::OnTimeout(std::function<void()> fn) {
  QObject::connect(&m_timer, &QTimer::timeout, [this, fn = std::move(fn)] {
    if (!m_held || !m_held()) fn();
  });
}
