// PictureTools: what users of other players reach for first.
#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <cstdint>
#include <map>
#include <string>

#include "mainwindow/PictureData.h"
#include "mainwindow/core/AbLoop.h"
#include "mainwindow/core/DriveResume.h"
#include "mainwindow/core/PictureZoom.h"
#include "mainwindow/core/PlaybackTypes.h"

class ChannelSurfaces;
class DriveDisplay;
class MediaCatalog;
class PlaybackController;
class PlayerChannels;
class QAction;
class QWidget;
class TimelinePreview;

// Frame steps ("." and ","), zoom into a picture to read a number plate
// (Z, Shift+Z, the wheel, a drag; 0 the whole picture), snapshots that keep
// the zoom, the A-B loop (L), the clock, speed and heading drawn on the
// large picture (D), the picture of a moment while the pointer hovers the
// drive timeline, and where each drive was left (Home: from its start).
// The keys work anywhere in the window it is made for.
class PictureTools : public QObject {
  Q_OBJECT
 public:
  PictureTools(QWidget& window, PlayerChannels& channels, PlaybackController& playback,
               ChannelSurfaces& surfaces, DriveDisplay& drive, MediaCatalog& catalog);

  const ZoomModel& Zoom(int channel) const { return m_zoom.Of(channel); }
  const AbLoop& Loop() const { return m_loop; }
  TimelinePreview* Preview() const { return m_preview; }
  bool PictureDataOn() const { return m_pictureDataOn; }
  // The channel the data is drawn on, 0 none.
  int PictureDataChannel() const { return m_pictureDataChannel; }
  const PictureData& PictureDataShown() const { return m_pictureData; }

  // A double-click on a zoomed picture shows it whole again: true then.
  bool ResetZoomUnderPointer();
  // What a snapshot keeps of a channel's picture: of a zoomed one the part
  // shown, at the recording's size.
  QImage ShapeSnapshot(int channel, const QImage& picture);

  // The drive's moments as playback shows them.
  void DriveShown(int drive, const DriveLayout& layout);
  void PositionShown(std::int64_t driveMs);
  void DriveCleared() { HidePictureData(); }
  // The window closes: where the drive was is kept.
  void Remember() { m_resume.Remember(); }

 private:
  void SetupKeys();
  std::int64_t FrameIntervalOf(const std::string& path);
  void PressLoopKey();
  void FollowLoop(std::int64_t driveMs);
  void SetPictureData(bool on);
  void ShowPictureData(std::int64_t driveMs);
  void HidePictureData();
  void ShowTimelinePreview(std::int64_t driveMs, QPoint global);

  QWidget& m_window;
  PlayerChannels& m_channels;
  PlaybackController& m_playback;
  ChannelSurfaces& m_surfaces;
  DriveDisplay& m_drive;
  MediaCatalog& m_catalog;
  PictureZoom m_zoom;
  std::map<std::string, std::int64_t> m_frameIntervals;  // per recording, read once
  AbLoop m_loop;
  DriveResume m_resume;
  TimelinePreview* m_preview = nullptr;
  PictureData m_pictureData;
  bool m_pictureDataOn = false;
  int m_pictureDataChannel = 0;  // the channel showing it, 0 none
  QAction* m_pictureDataAction = nullptr;
};
