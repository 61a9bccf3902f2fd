#pragma once

#include "mainwindow/core/DrivePresenter.h"
#include "mainwindow/core/PlaybackController.h"

class CVlcPlayer;
class CVideoStatic;
class MediaCatalog;
class CMapDrive;
class CGSensorCtrl;
class CPngCompassStatic;
class CSpeedLabelStatic;
class CCarSignalsCtrl;
class DriveTimeline;

// The main window's parts seen through the small interfaces of the playback
// logic and the drive presenter. The parts are children of the main window,
// which also owns the adapters and outlives neither.

// One `CVlcPlayer` with the video surface it renders into.
class PlayerChannelAdapter : public IPlayerChannel {
 public:
  PlayerChannelAdapter(CVlcPlayer& player, CVideoStatic* surface)
      : m_player(player), m_surface(surface) {}
  void SetSurface(CVideoStatic* surface) { m_surface = surface; }

  void BindSurface() override;
  void Open(const std::string& utf8Path, std::int64_t startMs) override;
  void Prepare(const std::string& utf8Path) override;
  int Close() override;
  void Play() override;
  void Pause() override;
  void Stop() override;
  std::int64_t GetLength() override;
  std::int64_t GetTime() override;
  void SetTime(std::int64_t ms) override;
  void SetMute(int on) override;
  void SetVolume(int volume) override;
  int SetRate(float rate) override;
  bool IsPlaying() override;
  bool IsPaused() override;
  bool HasMedia() override;
  bool TakeSnapshot(const std::string& file) override;
  void SetLowCostDecoding(bool on) override;

 private:
  CVlcPlayer& m_player;
  CVideoStatic* m_surface = nullptr;
};

// The catalogue for playback. A drive's layout is made without reading its
// recordings: the window reads them once when the drive is shown.
class CatalogAdapter : public IPlaybackCatalog {
 public:
  explicit CatalogAdapter(MediaCatalog& catalog) : m_catalog(catalog) {}
  int Count() override;
  int Select(int index) override;
  int SelectGroupFirst(int group) override;
  int NextIndex() override;
  int CurrentIndex() override;
  std::string PathOf(int index) override;
  std::string CurrentPath() override;
  bool CurrentPictureSize(int& width, int& height) override;
  int DriveOf(int index) override;
  int DriveCount() override;
  DriveLayout LayoutOfDrive(int drive) override;
  Camera ChannelOf(int index) override;
  std::vector<Camera> CompanionChannelsOf(int drive) override;
  std::string ChannelPathOf(int index, Camera channel) override;
  int IndexOf(const std::string& path) override;

 private:
  MediaCatalog& m_catalog;
};

// The map's typed view of the drive.
class MapViewAdapter : public IDriveMapView {
 public:
  explicit MapViewAdapter(CMapDrive& map) : m_map(map) {}
  void ShowTrack(const DriveTrack& track) override;
  void ShowPoint(int index) override;
  void ShowNoGps(bool noGps) override;

 private:
  CMapDrive& m_map;
};

// The compass and the speed display.
class InstrumentsAdapter : public IInstrumentView {
 public:
  void SetDisplays(CPngCompassStatic* compass, CSpeedLabelStatic* speed) {
    m_compass = compass;
    m_speed = speed;
  }
  void ShowFix(const TrackFix* fix) override;

 private:
  CPngCompassStatic* m_compass = nullptr;
  CSpeedLabelStatic* m_speed = nullptr;
};

// The car's own signals beside the instruments (the window shows the
// widget while DrivePresenter::HasCarSignals).
class CarSignalsAdapter : public ICarSignalsView {
 public:
  void SetDisplay(CCarSignalsCtrl* display) { m_display = display; }
  void ShowSignals(const CarSignalSample* carSignals) override;

 private:
  CCarSignalsCtrl* m_display = nullptr;
};

class ChartAdapter : public IMotionChartView {
 public:
  void SetChart(CGSensorCtrl* chart) { m_chart = chart; }
  void ShowSamples(const std::vector<MotionSample>& samples, std::vector<double> eventMs) override;
  void SetCursor(std::int64_t ms) override;

 private:
  CGSensorCtrl* m_chart = nullptr;
};

class TimelineAdapter : public ITimelineView {
 public:
  void SetTimeline(DriveTimeline* timeline) { m_timeline = timeline; }
  void ShowDrive(const DriveLayout& layout, const std::vector<std::int64_t>& eventMs) override;
  void SetPosition(std::int64_t driveMs) override;

 private:
  DriveTimeline* m_timeline = nullptr;
};
