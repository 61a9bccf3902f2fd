/*
 * Answers the player interface by reading a fresh state snapshot from the target on each call and
 * checking client input before passing any command on. Rates, seeks and positions are clamped,
 * redirected or dropped here, so the target only receives values inside its stated ranges. A URI
 * that is not a local file gets a D-Bus error reply instead of a call to the target.
 */
#include "mpris/MprisPlayerAdaptor.h"

#include <algorithm>
#include <cmath>

#include <QDBusConnection>
#include <QDBusError>
#include <QFileInfo>

#include "mpris/MprisNames.h"

namespace {
// A track counts only with an open file and a non-negative number; otherwise Metadata reports
// track -1, and Seek and SetPosition do nothing.
bool HasTrack(const MprisState& s) { return !s.path.empty() && s.track >= 0; }
}  // namespace

QString MprisPlayerAdaptor::PlaybackStatus() const {
  switch (m_target.State().status) {
    case MprisStatus::Playing: return QStringLiteral("Playing");
    case MprisStatus::Paused: return QStringLiteral("Paused");
    case MprisStatus::Stopped: break;
  }
  return QStringLiteral("Stopped");
}

void MprisPlayerAdaptor::SetRate(double rate) {
  // NaN and negative rates are ignored and a rate of 0 means pause; any other rate is clamped, so
  // 10 becomes 4.0 and 0.1 becomes 0.3.
  if (std::isnan(rate) || rate < 0) return;
  if (rate == 0) {
    m_target.Pause();
    return;
  }
  m_target.SetRate(std::clamp(rate, kMprisMinimumRate, kMprisMaximumRate));
}

QVariantMap MprisPlayerAdaptor::Metadata() const {
  const MprisState s = m_target.State();
  QVariantMap map;
  const int track = HasTrack(s) ? s.track : -1;
  map.insert(QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath(MprisTrackId(track))));
  if (track < 0) return map;
  map.insert(QStringLiteral("mpris:length"), qlonglong(s.lengthUs));
  map.insert(QStringLiteral("xesam:url"), MprisFileUrl(s.path));
  map.insert(QStringLiteral("xesam:title"), QFileInfo(QString::fromStdString(s.path)).fileName());
  return map;
}

void MprisPlayerAdaptor::Seek(qlonglong Offset) {
  const MprisState s = m_target.State();
  if (!HasTrack(s)) return;
  // Compared against the distances to either end, so that no sum of the
  // client's offset and the position can overflow.
  const qint64 position = std::max<qint64>(s.positionUs, 0);
  // Example: length 60 s, position 55 s: an offset above 5 s moves to the next recording; a
  // negative offset is floored at -55 s, so the seek lands no earlier than 0.
  if (s.lengthUs > 0 && Offset > std::max<qint64>(s.lengthUs - position, 0)) {
    m_target.Next();
    return;
  }
  m_target.Seek(std::max<qint64>(Offset, -position));
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
  const MprisState s = m_target.State();
  const auto track = MprisTrackOf(TrackId.path());
  // A track id naming another recording than the one now playing no longer matches, and the
  // request is dropped.
  if (!HasTrack(s) || track != s.track) return;
  if (Position < 0 || Position > s.lengthUs) return;
  m_target.SetPosition(*track, Position);
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri, const QDBusMessage& message) {
  const auto path = MprisLocalPath(Uri);
  if (!path) {
    // The error replaces the empty reply Qt would send on return.
    message.setDelayedReply(true);
    QDBusConnection::sessionBus().send(message.createErrorReply(
        QDBusError::NotSupported, QStringLiteral("only local file:// URIs can be opened")));
    return;
  }
  m_target.OpenPath(*path);
}
