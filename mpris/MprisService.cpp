/*
 * Exports the three adaptors on the session bus at one object path and turns the target's state
 * changes into PropertiesChanged signals. The constructor creates the adaptors, lists the
 * properties watched per interface, registers, and takes a first snapshot. Changed() then rereads
 * those properties, compares them with the snapshot and sends only the values that differ.
 * Changed, EmitSeeked and the destructor do nothing while IsActive is false.
 */
#include "mpris/MprisService.h"

#include <atomic>
#include <cstdio>

#include <unistd.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaProperty>

#include "mpris/MprisDriveAdaptor.h"
#include "mpris/MprisPlayerAdaptor.h"
#include "mpris/MprisRootAdaptor.h"

namespace {

// One line per process, however many services come and go.
void ReportInactive(const QString& why) {
  static std::atomic<bool> reported{false};
  // exchange returns the old value, so only the very first call sees false and prints.
  if (reported.exchange(true)) return;
  std::fprintf(stderr, "vantrel: remote control over D-Bus is off: %s\n", qUtf8Printable(why));
}

}  // namespace

MprisService::MprisService(MprisTarget& target, QObject* parent) : QObject(parent) {
  // Each adaptor becomes a child of this object, so Qt deletes it with the service; ExportAdaptors
  // at registration publishes all three.
  new MprisRootAdaptor(this, target);
  m_player = new MprisPlayerAdaptor(this, target);
  auto* drive = new MprisDriveAdaptor(this, target);
  // Only the listed properties produce PropertiesChanged; the others, such as the drive and
  // companion positions, are only read when a client asks.
  m_watched.push_back(
      {m_player,
       QStringLiteral("org.mpris.MediaPlayer2.Player"),
       {QStringLiteral("PlaybackStatus"), QStringLiteral("Metadata"), QStringLiteral("Rate")},
       {}});
  m_watched.push_back({drive,
                       QStringLiteral("org.vantrel.Drive"),
                       {QStringLiteral("CompanionUrl"), QStringLiteral("DriveNumber"),
                        QStringLiteral("DriveLength")},
                       {}});
  if (!Register()) return;
  // Seeds each snapshot so that the first Changed reports only what differs from the state at
  // start-up.
  for (Watched& w : m_watched) w.last = Read(w);
}

MprisService::~MprisService() {
  if (!IsActive()) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Releases the name actually taken, plain or with the instance suffix, and then the object path.
  bus.unregisterService(m_busName);
  bus.unregisterObject(QString::fromLatin1(kObjectPath));
}

bool MprisService::Register() {
  // Without an address libdbus would try to start a bus of its own
  // (autolaunch); a player without a session has no one to talk to anyway.
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    ReportInactive(QStringLiteral("no session bus (DBUS_SESSION_BUS_ADDRESS is not set)"));
    return false;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    ReportInactive(QStringLiteral("cannot connect to the session bus: ") +
                   bus.lastError().message());
    return false;
  }
  if (!bus.registerObject(QString::fromLatin1(kObjectPath), this,
                          QDBusConnection::ExportAdaptors)) {
    ReportInactive(QStringLiteral("cannot register ") + QString::fromLatin1(kObjectPath));
    return false;
  }
  // A second player takes an instance name, as the naming rules for
  // several instances of one player ask.
  const QString name = QString::fromLatin1(kBusName);
  const QString instance = name + QStringLiteral(".instance") + QString::number(::getpid());
  // The plain name is tried first; the pid-suffixed name is used only when that fails, e.g. pid
  // 4242 adds .instance4242.
  for (const QString& candidate : {name, instance}) {
    if (bus.registerService(candidate)) {
      m_busName = candidate;
      return true;
    }
  }
  // Undoes the object registration so that a service without a name leaves nothing exported.
  bus.unregisterObject(QString::fromLatin1(kObjectPath));
  ReportInactive(QStringLiteral("cannot own the name ") + name + QStringLiteral(": ") +
                 bus.lastError().message());
  return false;
}

QVariantMap MprisService::Read(const Watched& watched) {
  const QMetaObject* meta = watched.adaptor->metaObject();
  QVariantMap values;
  for (const QString& name : watched.names) {
    const QMetaProperty property =
        meta->property(meta->indexOfProperty(name.toLatin1().constData()));
    values.insert(name, property.read(watched.adaptor));
  }
  return values;
}

void MprisService::Changed() {
  if (!IsActive()) return;
  for (Watched& w : m_watched) {
    const QVariantMap now = Read(w);
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
      // A key missing from the last snapshot reads as an invalid QVariant and so counts as
      // changed.
      if (w.last.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    }
    w.last = now;
    if (changed.isEmpty()) continue;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // The signal carries the interface name, the changed values and an empty list of invalidated
    // properties.
    signal << w.interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
  }
}

void MprisService::EmitSeeked(qint64 positionUs) {
  if (!IsActive()) return;
  emit m_player->Seeked(positionUs);
}
