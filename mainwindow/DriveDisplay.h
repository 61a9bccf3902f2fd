// DriveDisplay: what shows the playing drive besides its pictures.
#pragma once

#include <QObject>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>

#include "mainwindow/PlaybackAdapters.h"
#include "mainwindow/core/DrivePresenter.h"
#include "mainwindow/core/PlaybackController.h"
#include "map/MapDrive.h"

class CCarSignalsCtrl;
class CGSensorCtrl;
class CHtmlMapDlg;
class CPngCompassStatic;
class CPngStatic;
class CSpeedLabelStatic;
class DriveTimeline;
class MediaCatalog;
class QWidget;

// The map with the drive's route, the compass, the speed, the GPS
// indicator, the car's own signals, the G-sensor chart and the drive
// timeline: it makes them, and shows in them what playback tells it through
// the drive presenter. A click on the route seeks the drive there. Others
// that follow the drive (the resume, the loop, the data on the picture)
// hear of it through `Followers`.
class DriveDisplay : public QObject, public IDriveView {
  Q_OBJECT
 public:
  struct Followers {
    // A drive is shown (before its first position).
    std::function<void(int drive, const DriveLayout& layout)> driveShown;
    // The drive's playing position was shown.
    std::function<void(std::int64_t driveMs)> positionShown;
    // Nothing of the drive shows any more.
    std::function<void()> cleared;
  };

  DriveDisplay(QWidget& window, MediaCatalog& catalog);
  // Playback, once it exists: the map's clicks seek through it.
  void Attach(PlaybackController& playback) { m_playback = &playback; }
  void SetFollowers(Followers followers) { m_followers = std::move(followers); }
  // The map view in place, from the settings' page and provider.
  void CreateMap(const std::string& baseUrl, int provider, bool shown);

  CHtmlMapDlg* Map() const { return m_map; }
  CGSensorCtrl* Chart() const { return m_chart; }
  DriveTimeline* Timeline() const { return m_timeline; }
  CPngCompassStatic* Compass() const { return m_compass; }
  CSpeedLabelStatic* Speed() const { return m_speed; }
  CPngStatic* GpsIndicator() const { return m_gps; }
  CCarSignalsCtrl* CarSignals() const { return m_carSignals; }
  const DrivePresenter& Presenter() const { return m_presenter; }
  // Speeds in miles an hour (the speed display's unit).
  bool Mph() const;

  void SetGpsIndicator(bool active);
  // Forgets the drive shown without touching the views (a new catalogue
  // is coming).
  void Forget() { m_presenter.Clear(); }
  // Where the car's signals may go (empty: nowhere, e.g. in full screen);
  // they show there while the drive carries them.
  void SetCarSignalsRoom(const QRect& room);
  // The texts after a change of language.
  void Retranslate();

  // IDriveView.
  void ShowDrive(int drive, const DriveLayout& layout) override;
  void SetDrivePosition(std::int64_t driveMs) override;
  void ClearInstruments() override;
  void ClearDrive() override;
  void InitMap() override;
  void SetGSensorPosition(int ms) override;
  void SetGSensorInactive(bool inactive) override;

 signals:
  // The speed display's unit changed.
  void mphChanged(bool mph);

 private:
  void WireMap();
  void ShowCarSignals();

  MediaCatalog& m_catalog;
  PlaybackController* m_playback = nullptr;
  Followers m_followers;
  CGSensorCtrl* m_chart = nullptr;
  DriveTimeline* m_timeline = nullptr;
  CPngCompassStatic* m_compass = nullptr;
  CSpeedLabelStatic* m_speed = nullptr;
  CPngStatic* m_gps = nullptr;
  CCarSignalsCtrl* m_carSignals = nullptr;
  CHtmlMapDlg* m_map = nullptr;
  QRect m_carSignalsRoom;
  // The presenter tells the map, instruments, chart and timeline through
  // these adapters what to show.
  CMapDrive m_mapDrive;
  MapViewAdapter m_mapView{m_mapDrive};
  InstrumentsAdapter m_instrumentsView;
  ChartAdapter m_chartView;
  TimelineAdapter m_timelineView;
  CarSignalsAdapter m_carSignalsView;
  DrivePresenter m_presenter;
};
