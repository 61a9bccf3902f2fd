// TrackFileFlow: "Use track file…" in the file list's menu. A track kept
// apart from the video (a bike computer's FIT file, a GPX or NMEA log, a
// camera's day log) is chosen for a recording with the offset between the
// two clocks; the catalogue keeps the choice and the drive on screen is
// read again with it. What the reader found amiss is said.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class MediaCatalog;
class QWidget;

class TrackFileFlow : public QObject {
  Q_OBJECT
 public:
  // `refreshDrive` reads the drive on screen again (route, chart,
  // instruments) without touching playback.
  TrackFileFlow(QWidget* owner, MediaCatalog& catalog, std::function<void()> refreshDrive);

  // The file dialog, the offset's question and the message box, replaceable
  // for tests: a file path ("" for Cancel), seconds (none for Cancel).
  void SetFileChooser(std::function<QString(const QString& title, const QString& filter)> f) {
    m_chooseFile = std::move(f);
  }
  void SetOffsetAsker(std::function<std::optional<double>(double proposed)> f) {
    m_askOffset = std::move(f);
  }
  void SetMessageBox(std::function<void(const QString& text)> f) { m_tell = std::move(f); }

  // For the recording of catalogue entry `entry`: choose, or stop using.
  void Choose(int entry);
  void Forget(int entry);

 private:
  void AfterChange(int entry);

  QWidget* m_owner;
  MediaCatalog& m_catalog;
  std::function<void()> m_refreshDrive;
  std::function<QString(const QString&, const QString&)> m_chooseFile;
  std::function<std::optional<double>(double)> m_askOffset;
  std::function<void(const QString&)> m_tell;
};
