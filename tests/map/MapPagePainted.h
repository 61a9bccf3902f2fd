// Waiting for the map page to have drawn what it was sent, for the tests
// that look at it (or keep a picture of it) afterwards.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

namespace maptest {

// Runs the event loop until the page has drawn two frames after every
// script sent before the call (scripts run in the order they were sent),
// or the time is up; false on time-out. Also a settling point for checks
// that something did not happen: input, popups and channel messages sent
// before it have been handled by then, however slow the machine. A view
// that is not shown draws nothing: true at once.
inline bool WaitForPainted(QWebEngineView* view, int timeoutMs = 30000) {
  if (!view) return false;
  if (!view->isVisible()) return true;
  QWebEnginePage* page = view->page();
  auto painted = std::make_shared<bool>(false);
  page->runJavaScript(
      "window.__painted = false;"
      "requestAnimationFrame(function () { requestAnimationFrame(function () {"
      "  window.__painted = true; }); }); 0");
  const QDeadlineTimer deadline(timeoutMs);
  auto asked = std::make_shared<bool>(false);
  while (!*painted) {
    if (deadline.hasExpired()) return false;
    if (!*asked) {
      *asked = true;
      page->runJavaScript("window.__painted === true", [painted, asked](const QVariant& v) {
        *painted = v.toBool();
        *asked = false;
      });
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

}  // namespace maptest
