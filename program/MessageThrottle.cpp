/*
 * Post decides under the mutex whether a text is written or only counted, then calls the sink
 * after the lock is released; InstallForQt sends every formatted Qt message through one
 * function-local static throttle that writes to stderr.
 */
#include "program/MessageThrottle.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

void MessageThrottle::Post(const std::string& text, Clock::time_point now) {
  std::string line;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_seen.find(text);
    if (it != m_seen.end() && now - it->second.written < std::chrono::seconds(1)) {
      ++it->second.heldBack;
      return;
    }
    line = text;
    if (it != m_seen.end() && it->second.heldBack > 0)
      line += " (" + std::to_string(it->second.heldBack) + " more in the last seconds)";
    // A long run of different texts must not grow the memory without end.
    if (it == m_seen.end() && m_seen.size() >= kRemembered) m_seen.clear();
    // The time and count restart with each written copy: copies at 0 s, 0.5 s and 1.2 s write the
    // first, count the second, and write the third with "(1 more ...)".
    m_seen[text] = Seen{now, 0};
  }
  m_sink(line);
}

void MessageThrottle::InstallForQt() {
  static MessageThrottle throttle([](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  });
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    throttle.Post(qFormatLogMessage(type, context, msg).toStdString());
    if (type == QtFatalMsg) std::abort();
  });
}
