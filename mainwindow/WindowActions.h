// Keys and menu entries of the main window.
#pragma once

#include <QKeySequence>
#include <functional>

class QAction;
class QShortcut;
class QWidget;

// A key that works anywhere in `window`.
QShortcut* AddWindowKey(QWidget& window, const QKeySequence& key, std::function<void()> fn);
// An entry of the window's context menu with its key, titled from the
// string table and again by RetitleMenu after a change of language.
QAction* AddMenuAction(QWidget& window, int stringId, const QKeySequence& key,
                       std::function<void()> fn);
void RetitleMenu(QWidget& window);
