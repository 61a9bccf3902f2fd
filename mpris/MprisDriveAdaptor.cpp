/*
 * Turns the target's state into D-Bus property values: local paths become file URLs, and
 * microsecond positions become qlonglong lists kept in the state's own order.
 */
#include "mpris/MprisDriveAdaptor.h"

#include "mpris/MprisNames.h"

QString MprisDriveAdaptor::CompanionUrl() const {
  return MprisFileUrl(m_target.State().companionPath);
}

QStringList MprisDriveAdaptor::CompanionUrls() const {
  QStringList urls;
  for (const std::string& path : m_target.State().companionPaths) urls << MprisFileUrl(path);
  return urls;
}

QList<qlonglong> MprisDriveAdaptor::CompanionPositions() const {
  QList<qlonglong> positions;
  for (std::int64_t us : m_target.State().companionPositionsUs) positions << us;
  return positions;
}
