/*
 * Wraps player message numbers in Qt events and recognises them again when they arrive.
 */
#include "platform/qt/WindowMessage.h"

#include <QCoreApplication>

bool WindowMessage::IsWindowMessage(const QEvent* e) {
  switch (static_cast<unsigned>(e->type())) {
    case WM_PLAYER_ERROR:
    case WM_PLAYER_STATE:
    case WM_PLAYER_TIME:
    case WM_PLAYER_END:
    case WM_SECOND_END:
    case WM_SECOND_TIME: return true;
    default: return false;
  }
}

void PostWindowMessage(QObject* receiver, unsigned message, std::intptr_t wParam) {
  if (!receiver) return;
  // postEvent takes the event; Qt deletes it after delivery.
  QCoreApplication::postEvent(receiver, new WindowMessage(message, wParam));
}
