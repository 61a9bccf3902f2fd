#include <QLabel>

#include "app/ChannelNames.h"
#include "catalog/DriveTelemetry.h"
#include "controls/DriveTimeline.h"
#include "controls/GSensorCtrl.h"
#include "controls/GdipButton.h"
#include "controls/PngStatic.h"
#include "controls/SpeedLabelStatic.h"
#include "controls/VideoSlider.h"
#include "controls/VideoStatic.h"
#include "controls/VideoStaticBg.h"
#include "mainwindow/ClipExportFlow.h"
#include "mainwindow/ZELDlg.h"
#include "map/HtmlMapDlg.h"

// The window side of playback: panels, surfaces, buttons, sliders and the
// instruments, as the playback controller asks for them.

namespace {
// Edge kept free around a picture inside its panel outside full screen.
constexpr int kEdge = 2;
}  // namespace

void CZELDlg::ShowChannels(const std::vector<Camera>& cameras) {
  m_shownCameras = cameras;
  RetitleChannels();
}

// Each picture shown carries its channel's name in its top left corner,
// when more than one channel is in use or the one shown is not the front
// (a rear camera's recording alone must not pass for the front's).
void CZELDlg::PlaceChannelLabels() {
  const bool frontAlone = m_shownCameras.size() == 1 && m_shownCameras[0] == Camera::kFront;
  for (int k = 0; k < kChannels; ++k) {
    const bool named = k < static_cast<int>(m_shownCameras.size()) && !frontAlone;
    m_surfaces[k]->SetLabel(named ? QString::fromStdString(ChannelName(m_shownCameras[k]))
                                  : QString());
  }
}

QString CZELDlg::ChannelLabel(int n) const { return m_surfaces[SlotIndex(n)]->Label(); }

bool CZELDlg::HasSurface(int channel) {
  return channel >= 1 && channel <= kChannels && VideoSurface(channel) != nullptr;
}

bool CZELDlg::PanelShowsLogo(int channel) {
  CVideoStaticBg* panel = VideoPanel(channel);
  return panel && panel->GetVariant() == 1;
}

void CZELDlg::SetPanelVariant(int channel, int variant) {
  if (CVideoStaticBg* panel = VideoPanel(channel)) panel->SetVariant(variant);
}

void CZELDlg::ShowSurface(int channel, bool show) {
  CVideoStatic* surface = VideoSurface(channel);
  if (!surface) return;
  // In full screen with two channels only the selected surface is on screen.
  if (show && m_fullScreen && !FullScreenKeepsLayout() && channel != m_fullScreenSelection) return;
  surface->setVisible(show);
  if (show) surface->raise();
  PlaceChannelLabels();
}

void CZELDlg::SetPlayButtonFace(int face) {
  CGdipButton* play = m_buttons[kIdPlay];
  play->SetImageType(face ? CGdipButton::kAlternate : CGdipButton::kNormal);
  play->update();
}

void CZELDlg::ShowRate(const std::string& label, bool shown) {
  m_rateLabel->setText(QString::fromStdString(label));
  m_rateLabel->setVisible(shown);
}

void CZELDlg::SetSeekPosition(int position) { m_seekSlider->setValue(position); }

void CZELDlg::SetGSensorPosition(int ms) { m_gsensor->SetPosition(ms); }

void CZELDlg::SetGSensorInactive(bool inactive) { m_gsensor->SetInactive(inactive); }

void CZELDlg::SetGpsIndicator(int state) {
  m_gpsIndicator->SetActive(state != 0);
  m_gpsIndicator->update();
}

void CZELDlg::InitMap() {
  if (m_map) m_map->InitMap(0, 0);
}

void CZELDlg::ClearInstruments() {
  m_drivePresenter.ClearInstruments();
  SetGpsIndicator(0);
}

void CZELDlg::ClearDrive() {
  HidePictureData();
  m_drivePresenter.Clear();
  SetGpsIndicator(0);
  m_seekSlider->setValue(0);
  m_gsensor->SetInactive(true);
}

void CZELDlg::ShowDrive(int drive, const DriveLayout& layout) {
  WireMapDrive();
  // Each recording of the drive read once, for its spans without a fix,
  // the route, the events and the chart; let go once the drive is made.
  DriveTelemetry telemetry(m_catalog);
  DriveLayout shown = drive >= 0 ? MakeDriveLayout(drive, telemetry) : layout;
  DriveTrack track = MakeDriveTrack(shown, telemetry);
  ResumeDrive(drive, shown);
  m_drivePresenter.ShowDrive(std::move(shown), std::move(track));
}

void CZELDlg::SetDrivePosition(std::int64_t driveMs) {
  m_timeline->SetPrecise(!m_playback->IsPlaying());
  FollowLoop(driveMs);
  SetGpsIndicator(m_drivePresenter.ShowAt(driveMs) ? 1 : 0);
  ShowPictureData(driveMs);
  m_zoom.Follow();
}

// The map shows the playing drive: a click on its route seeks the drive
// there, hovering tells the clock time and speed in the speed display's
// unit. Connected once, when the first drive is shown.
void CZELDlg::WireMapDrive() {
  if (!m_map || m_mapDrive.Map() == m_map) return;
  m_mapDrive.SetMap(m_map);
  // Each page that loads gets the texts in the user's language.
  connect(m_map, &CHtmlMapDlg::PageLoaded, this, [this] { m_mapDrive.ShowTexts(); });
  m_map->SetPointInfoSource([this](int index) { return m_mapDrive.PointInfo(index); });
  connect(m_map, &CHtmlMapDlg::PointClicked, this, [this](int index) {
    const std::int64_t driveMs = m_mapDrive.DriveMsOf(index);
    if (driveMs >= 0) m_playback->SeekDrive(driveMs);
  });
  if (!m_speed) return;
  m_mapDrive.SetMph(!m_speed->IsKmh());
  if (m_clipExport) m_clipExport->SetMph(!m_speed->IsKmh());
  connect(m_speed, &CSpeedLabelStatic::UnitChanged, this, [this](bool kmh) {
    m_mapDrive.SetMph(!kmh);
    if (m_clipExport) m_clipExport->SetMph(!kmh);
  });
}

void CZELDlg::OnMuteButton() { m_playback->SetMute(m_buttons[kIdMute]->IsAlternate()); }

void CZELDlg::FitVideoSurfaces() {
  // A recording of another shape, or another number of channels or large
  // one, lays the window out anew.
  if (m_setUp && m_fullScreen && PictureArrangementChanged()) return LayoutFullScreen();
  if (m_setUp && !m_fullScreen && (PictureShapeChanged() || PictureArrangementChanged()))
    return LayoutControls();
  auto rect = [](QWidget* w) {
    const QRect g = w->geometry();
    return LayoutRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  };
  const auto place = [](QWidget* w, const LayoutRect& r) {
    w->setGeometry(r.left, r.top, std::max(r.Width(), 1), std::max(r.Height(), 1));
  };
  const int channels = std::max(2, m_playback->ChannelCount());
  std::array<LayoutRect, kChannels> r{};
  for (int k = 0; k < channels; ++k) {
    r[k] = rect(m_panels[k]);
    if (m_fullScreen) continue;
    r[k].left += kEdge;
    r[k].top += kEdge;
    r[k].right -= kEdge;
    r[k].bottom -= kEdge;
  }
  int vw = 0, vh = 0;
  if (m_catalogAdapter.CurrentPictureSize(vw, vh)) {
    // Two pictures take the sizes fitted to the first panel; more fit each
    // its own panel.
    const LayoutRect reference = r[0];
    for (int k = 0; k < channels; ++k)
      r[k] =
          channels == 2 ? FitLikeReference(reference, r[k], vw, vh) : FitPictureRect(r[k], vw, vh);
  }
  for (int k = 0; k < channels; ++k) {
    const bool shown = !m_fullScreen || FullScreenKeepsLayout() || m_fullScreenSelection == k + 1;
    if (shown) place(m_surfaces[k], r[k]);
  }
  PlaceChannelLabels();
}
