/*
 * Publishes fixed facts about the player on the root interface, together with the Raise and Quit
 * slots. The adaptor keeps only a reference to the target, so the target must outlive it.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

#include "mpris/MprisTarget.h"

// org.mpris.MediaPlayer2: who the player is and what it opens.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ CanQuit)
  Q_PROPERTY(bool CanRaise READ CanRaise)
  Q_PROPERTY(bool HasTrackList READ HasTrackList)
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

 public:
  MprisRootAdaptor(QObject* object, MprisTarget& target);

  bool CanQuit() const { return true; }
  bool CanRaise() const { return true; }
  // No track list interface is exported, so clients must not expect one.
  bool HasTrackList() const { return false; }
  QString Identity() const { return QStringLiteral("VANTREL"); }
  QString DesktopEntry() const { return QStringLiteral("vantrel"); }
  // Only file URIs are advertised, in line with OpenUri in the player adaptor, which answers any
  // other URI with an error.
  QStringList SupportedUriSchemes() const { return {QStringLiteral("file")}; }
  QStringList SupportedMimeTypes() const;

 public slots:
  void Raise();
  void Quit();

 private:
  MprisTarget& m_target;
};
