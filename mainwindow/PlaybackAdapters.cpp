/*
 * Adapts the window's player, catalogue, map, instrument, car-signal, G-sensor chart and timeline
 * parts to the playback and presenter interfaces, mostly by passing each call straight through.
 * The player adapter binds its video surface only under X11 and turns a grabbed picture into a PNG
 * file for snapshots. The catalogue adapter refuses to select unreadable entries, answers
 * companion paths only for recordings that play on the first channel, and reads picture sizes from
 * stored facts. The display adapters other than the map's hold widget pointers that may still be
 * null, and a call on a missing widget does nothing.
 */
#include "mainwindow/PlaybackAdapters.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "catalog/MediaCatalog.h"
#include "controls/CarSignalsCtrl.h"
#include "controls/DriveTimeline.h"
#include "controls/GSensorCtrl.h"
#include "controls/PngCompassStatic.h"
#include "controls/SpeedLabelStatic.h"
#include "controls/VideoStatic.h"
#include "map/MapDrive.h"
#include "player/CVlcPlayer.h"

// ---------------------------------------------------------------- channel

void PlayerChannelAdapter::BindSurface() {
  // The library draws into X11 windows only; elsewhere it would open a
  // window of its own.
  if (!m_surface || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  // The surface's native window id goes to the library as an unsigned integer wide enough to hold
  // a pointer, the form SetWindow takes.
  m_player.SetWindow(static_cast<std::uintptr_t>(m_surface->VideoWindowId()));
}

void PlayerChannelAdapter::Open(const std::string& utf8Path, std::int64_t startMs) {
  m_player.Open(utf8Path, startMs);
}
void PlayerChannelAdapter::Prepare(const std::string& utf8Path) { m_player.Prepare(utf8Path); }
int PlayerChannelAdapter::Close() { return m_player.Close(); }
void PlayerChannelAdapter::Play() { m_player.Play(); }
void PlayerChannelAdapter::Pause() { m_player.Pause(); }
void PlayerChannelAdapter::Stop() { m_player.Stop(); }
std::int64_t PlayerChannelAdapter::GetLength() { return m_player.GetLength(); }
std::int64_t PlayerChannelAdapter::GetTime() { return m_player.GetTime(); }
void PlayerChannelAdapter::SetTime(std::int64_t ms) { m_player.SetTime(ms); }
void PlayerChannelAdapter::SetMute(int on) { m_player.SetMute(on); }
void PlayerChannelAdapter::SetVolume(int volume) { m_player.SetVolume(volume); }
int PlayerChannelAdapter::SetRate(float rate) { return m_player.SetRate(rate); }
// The player answers with an int; any non-zero value counts as true.
bool PlayerChannelAdapter::IsPlaying() { return m_player.IsPlaying() != 0; }
bool PlayerChannelAdapter::IsPaused() { return m_player.IsPaused() != 0; }
bool PlayerChannelAdapter::HasMedia() { return m_player.HasMedia(); }
// Output 0; the library has written the file when the call returns.
bool PlayerChannelAdapter::TakeSnapshot(const std::string& file) {
  // The library is asked again, then the picture decoded from the file, when
  // it has none to give; either way the picture ends up in `file` as PNG.
  const QImage picture = m_player.GrabPicture(file);
  // A null picture means nothing could be grabbed, and saving is tried only on a real picture; a
  // failed save also gives false.
  return !picture.isNull() && picture.save(QString::fromStdString(file), "PNG");
}
void PlayerChannelAdapter::SetLowCostDecoding(bool on) { m_player.SetLowCostDecoding(on); }

// -------------------------------------------------------------- catalogue

int CatalogAdapter::Count() { return m_catalog.EntryCount(); }
// A file that could not be read as a recording is listed, but never played.
int CatalogAdapter::Select(int index) {
  // Indices outside the entry list are not screened here and go straight to the catalogue's
  // Select. Only an in-range entry marked unreadable is refused: if entry 3 is unreadable,
  // Select(3) returns 0 and leaves the selection as it was.
  const auto& entries = m_catalog.Entries();
  if (index >= 0 && index < static_cast<int>(entries.size()) &&
      entries[static_cast<std::size_t>(index)].unreadable)
    return 0;
  return m_catalog.Select(index);
}
int CatalogAdapter::SelectGroupFirst(int group) { return m_catalog.SelectGroupFirst(group); }
int CatalogAdapter::NextIndex() { return m_catalog.NextIndex(); }
int CatalogAdapter::CurrentIndex() { return m_catalog.CurrentIndex(); }
std::string CatalogAdapter::PathOf(int index) { return m_catalog.PathOf(index); }
std::string CatalogAdapter::CurrentPath() { return m_catalog.CurrentPath(); }
int CatalogAdapter::DriveOf(int index) { return m_catalog.DriveOf(index); }
// Drives are the catalogue's groups, so the drive count is the group count.
int CatalogAdapter::DriveCount() { return static_cast<int>(m_catalog.Groups().size()); }
DriveLayout CatalogAdapter::LayoutOfDrive(int drive) {
  return MakeDriveLayout(m_catalog, drive, false);
}
Camera CatalogAdapter::ChannelOf(int index) {
  // An out-of-range index falls back to the front camera instead of reading past the entries; -1
  // or EntryCount() both give Camera::kFront.
  if (index < 0 || index >= m_catalog.EntryCount()) return Camera::kFront;
  return m_catalog.Entries()[static_cast<std::size_t>(index)].camera;
}
std::vector<Camera> CatalogAdapter::CompanionChannelsOf(int drive) {
  return m_catalog.CompanionChannels(drive);
}
// Beside a lead only: a recording that plays beside another has nothing
// beside it.
std::string CatalogAdapter::ChannelPathOf(int index, Camera channel) {
  if (!m_catalog.PlaysOnFirstChannel(index)) return {};
  const int other = m_catalog.ChannelOf(index, channel);
  // An answer equal to `index` is taken to mean there is no separate recording for that camera, so
  // the path is empty rather than the lead's own.
  return other == index ? std::string() : m_catalog.PathOf(other);
}

int CatalogAdapter::IndexOf(const std::string& path) { return m_catalog.FindEntry(path); }

bool CatalogAdapter::CurrentPictureSize(int& width, int& height) {
  const int i = m_catalog.CurrentIndex();
  // With nothing current (e.g. index -1), this gives false and leaves width and height untouched.
  if (i < 0 || i >= m_catalog.EntryCount()) return false;
  // An entry whose facts hold no picture size still returns true, with the sizes of a
  // default-constructed PictureSize.
  const PictureSize picture =
      m_catalog.Entries()[static_cast<std::size_t>(i)].facts.picture.value_or(PictureSize{});
  width = picture.width;
  height = picture.height;
  return true;
}

// -------------------------------------------------------------------- map

void MapViewAdapter::ShowTrack(const DriveTrack& track) { m_map.Show(track); }
void MapViewAdapter::ShowPoint(int index) { m_map.ShowPoint(index); }
void MapViewAdapter::ShowNoGps(bool noGps) { m_map.ShowNoGps(noGps); }

// ------------------------------------------------------------ instruments

void InstrumentsAdapter::ShowFix(const TrackFix* fix) {
  // Without a fix the speed shows 0 and is flagged as absent; a fix with no speed also shows 0,
  // but flagged as present.
  if (m_speed) m_speed->SetSpeed(fix ? fix->speedMps.value_or(0) : 0, fix != nullptr);
  if (!m_compass) return;
  // A heading that is missing, NaN or infinite resets the compass to image 0 instead of turning
  // it.
  if (fix && fix->headingDeg && std::isfinite(*fix->headingDeg))
    m_compass->SetHeading(*fix->headingDeg);
  else m_compass->SetImage(0);
}

void CarSignalsAdapter::ShowSignals(const CarSignalSample* carSignals) {
  if (m_display) m_display->SetSignals(carSignals);
}

// --------------------------------------------------------------- G-sensor

void ChartAdapter::ShowSamples(const std::vector<MotionSample>& samples,
                               std::vector<double> eventMs) {
  if (!m_chart) return;
  // The old samples are cleared before the new ones go in; the event times are moved into the
  // chart because the parameter was taken by value.
  m_chart->ClearSamples();
  m_chart->SetSamples(samples);
  m_chart->SetEventMarks(std::move(eventMs));
}

void ChartAdapter::SetCursor(std::int64_t ms) {
  if (!m_chart) return;
  // Setting the cursor makes the chart active again.
  m_chart->SetInactive(false);
  // The chart takes an int, so times beyond the 32-bit range are pinned to its ends: 3,000,000,000
  // ms becomes 2,147,483,647.
  m_chart->SetPosition(static_cast<int>(std::clamp<std::int64_t>(ms, INT32_MIN, INT32_MAX)));
}

// --------------------------------------------------------------- timeline

void TimelineAdapter::ShowDrive(const DriveLayout& layout,
                                const std::vector<std::int64_t>& eventMs) {
  if (!m_timeline) return;
  m_timeline->SetLayout(layout);
  m_timeline->SetEvents(eventMs);
}

void TimelineAdapter::SetPosition(std::int64_t driveMs) {
  if (m_timeline) m_timeline->SetPosition(driveMs);
}
