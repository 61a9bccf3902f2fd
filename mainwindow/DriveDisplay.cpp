#include "mainwindow/DriveDisplay.h"

#include <QWidget>
#include <algorithm>

#include "catalog/DriveTelemetry.h"
#include "controls/CarSignalsCtrl.h"
#include "controls/DriveTimeline.h"
#include "controls/GSensorCtrl.h"
#include "controls/ImageResources.h"
#include "controls/PngCompassStatic.h"
#include "controls/PngStatic.h"
#include "controls/SpeedLabelStatic.h"
#include "map/HtmlMapDlg.h"

namespace {
constexpr int kChartHeight = 100;
}  // namespace

DriveDisplay::DriveDisplay(QWidget& window, MediaCatalog& catalog)
    : QObject(&window),
      m_catalog(catalog),
      m_chart(new CGSensorCtrl(&window)),
      m_timeline(new DriveTimeline(&window)),
      m_compass(new CPngCompassStatic(&window)),
      m_speed(new CSpeedLabelStatic(&window)),
      m_gps(new CPngStatic(&window)),
      m_carSignals(new CCarSignalsCtrl(&window)) {
  m_chart->resize(400, kChartHeight);
  m_gps->LoadPng(kPngGps);
  m_gps->SetActive(false);
  m_compass->resize(32, 32);
  for (int id = kPngCompassN; id <= kPngCompassNE; ++id) m_compass->AddImage(id);
  m_compass->SetImage(0);
  m_speed->SetSpeed(0, true);
  // The title bar's instruments keep fixed places next to the title.
  m_compass->setGeometry(196, 8, 32, 32);
  m_speed->setGeometry(236, 6, 112, 36);
  m_gps->setGeometry(356, 10, 28, 28);
  m_carSignals->hide();
  connect(m_speed, &CSpeedLabelStatic::UnitChanged, this, [this](bool kmh) {
    m_mapDrive.SetMph(!kmh);
    emit mphChanged(!kmh);
  });
  m_mapDrive.SetMph(Mph());

  m_chartView.SetChart(m_chart);
  m_instrumentsView.SetDisplays(m_compass, m_speed);
  m_timelineView.SetTimeline(m_timeline);
  m_carSignalsView.SetDisplay(m_carSignals);
  m_presenter.SetViews(
      {&m_mapView, &m_instrumentsView, &m_chartView, &m_timelineView, &m_carSignalsView});
}

void DriveDisplay::CreateMap(const std::string& baseUrl, int provider, bool shown) {
  auto* window = qobject_cast<QWidget*>(parent());
  // The map view takes the place of its placeholder.
  auto* placeholder = new QWidget(window);
  placeholder->setGeometry(0, 0, 10, 10);
  m_map = new CHtmlMapDlg(window);
  m_map->SetBaseUrl(QString::fromStdString(baseUrl));
  if (!m_map->CreateInPlace(placeholder)) delete placeholder;
  m_map->SetProvider(provider);
  if (!shown) m_map->hide();
  WireMap();
  m_mapDrive.ShowTexts();
}

bool DriveDisplay::Mph() const { return !m_speed->IsKmh(); }

void DriveDisplay::SetGpsIndicator(bool active) {
  m_gps->SetActive(active);
  m_gps->update();
}

void DriveDisplay::SetCarSignalsRoom(const QRect& room) {
  m_carSignalsRoom = room;
  ShowCarSignals();
}

void DriveDisplay::ShowCarSignals() {
  const bool shown = !m_carSignalsRoom.isEmpty() && m_presenter.HasCarSignals();
  m_carSignals->setVisible(shown);
  if (!shown) return;
  // As wide as the row needs, no wider than the room (the row's font
  // shrinks where the room is narrower).
  m_carSignals->setGeometry(m_carSignalsRoom);
  m_carSignals->resize(std::min(m_carSignalsRoom.width(), m_carSignals->RowWidth()),
                       m_carSignalsRoom.height());
}

void DriveDisplay::Retranslate() {
  m_speed->Retranslate();
  m_carSignals->Retranslate();
  m_mapDrive.ShowTexts();
}

void DriveDisplay::InitMap() {
  if (m_map) m_map->InitMap(0, 0);
}

void DriveDisplay::ClearInstruments() {
  m_presenter.ClearInstruments();
  SetGpsIndicator(false);
}

void DriveDisplay::ClearDrive() {
  if (m_followers.cleared) m_followers.cleared();
  m_presenter.Clear();
  SetGpsIndicator(false);
  m_chart->SetInactive(true);
  ShowCarSignals();
}

void DriveDisplay::ShowDrive(int drive, const DriveLayout& layout) {
  WireMap();
  // Each recording of the drive read once, for its spans without a fix,
  // the route, the events and the chart; let go once the drive is made.
  DriveTelemetry telemetry(m_catalog);
  DriveLayout shown = drive >= 0 ? MakeDriveLayout(drive, telemetry) : layout;
  DriveTrack track = MakeDriveTrack(shown, telemetry);
  if (m_followers.driveShown) m_followers.driveShown(drive, shown);
  m_presenter.ShowDrive(std::move(shown), std::move(track));
  ShowCarSignals();
}

void DriveDisplay::SetDrivePosition(std::int64_t driveMs) {
  m_timeline->SetPrecise(!m_playback || !m_playback->IsPlaying());
  SetGpsIndicator(m_presenter.ShowAt(driveMs));
  if (m_followers.positionShown) m_followers.positionShown(driveMs);
}

void DriveDisplay::SetGSensorPosition(int ms) { m_chart->SetPosition(ms); }

void DriveDisplay::SetGSensorInactive(bool inactive) { m_chart->SetInactive(inactive); }

// The map shows the playing drive: a click on its route seeks the drive
// there, hovering tells the clock time and speed in the speed display's
// unit. Connected once, when the map exists.
void DriveDisplay::WireMap() {
  if (!m_map || m_mapDrive.Map() == m_map) return;
  m_mapDrive.SetMap(m_map);
  // Each page that loads gets the texts in the user's language.
  connect(m_map, &CHtmlMapDlg::PageLoaded, this, [this] { m_mapDrive.ShowTexts(); });
  m_map->SetPointInfoSource([this](int index) { return m_mapDrive.PointInfo(index); });
  connect(m_map, &CHtmlMapDlg::PointClicked, this, [this](int index) {
    const std::int64_t driveMs = m_mapDrive.DriveMsOf(index);
    if (driveMs >= 0 && m_playback) m_playback->SeekDrive(driveMs);
  });
}
