// The keys of the main window, as F1 lists them.
#pragma once

#include <QString>

class QWidget;

// Every key and what it does, in the language chosen, as an HTML table.
QString KeyHelpText();
// The list in a window of its own beside the playing pictures (one at a time).
void ShowKeyHelp(QWidget& parent);
