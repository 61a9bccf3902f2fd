/*
 * Sets process-wide engine options: shared OpenGL contexts, and the sub-process sandbox switched
 * off under root unless the environment already chose.
 */
#include "map/WebEngineStartup.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QtGlobal>

void WebEngineStartup::PrepareEngine() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
