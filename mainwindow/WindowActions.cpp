/*
 * Adds window-wide keys and localized context-menu actions to a widget, each parented to the
 * window so they go with it, and retitles those actions after a change of language.
 */
#include "mainwindow/WindowActions.h"

#include <QAction>
#include <QShortcut>
#include <QWidget>

#include "app/StringTable.h"

QShortcut* AddWindowKey(QWidget& window, const QKeySequence& key, std::function<void()> fn) {
  auto* shortcut = new QShortcut(key, &window);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, &window, std::move(fn));
  return shortcut;
}

QAction* AddMenuAction(QWidget& window, int stringId, const QKeySequence& key,
                       std::function<void()> fn) {
  auto* action = new QAction(QString::fromStdString(LoadLocalizedString(stringId)), &window);
  // RetitleMenu looks for this property; actions added to the window without it keep their text
  // there.
  action->setProperty("stringId", stringId);
  action->setShortcut(key);
  action->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(action, &QAction::triggered, &window, std::move(fn));
  window.addAction(action);
  return action;
}

void RetitleMenu(QWidget& window) {
  for (QAction* action : window.actions()) {
    const QVariant id = action->property("stringId");
    if (id.isValid()) action->setText(QString::fromStdString(LoadLocalizedString(id.toInt())));
  }
}
