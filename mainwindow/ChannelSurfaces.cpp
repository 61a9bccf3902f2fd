/*
 * Creates a background panel and a video surface for each picture channel, hands each surface to
 * its player, and forwards double-clicks and presses as signals. Layout code calls PlacePanels,
 * then FitToPanels, which sizes each surface inside its panel to the picture's shape. ShowSurface,
 * SetFullScreen and PlaceLabels decide what is visible and named. The shared state is the cameras
 * now shown, the full-screen flag and the solo channel. BeginCount and EndCount must come in
 * pairs, because EndCount restores the first surface's visibility recorded by BeginCount.
 */
#include "mainwindow/ChannelSurfaces.h"

#include <QCursor>
#include <algorithm>

#include "app/ChannelNames.h"
#include "controls/VideoStatic.h"
#include "controls/VideoStaticBg.h"
#include "mainwindow/PlayerChannels.h"

ChannelSurfaces::ChannelSurfaces(QWidget& window, PlayerChannels& channels,
                                 IPlaybackCatalog& catalog)
    : QObject(&window), m_catalog(catalog) {
  // Panels first: the surfaces stack above them.
  for (auto& panel : m_panels) panel = new CVideoStaticBg(&window);
  for (auto& surface : m_surfaces) surface = new CVideoStatic(&window);
  for (int k = 0; k < kCount; ++k) {
    // Player channels are numbered from 1, so slot k is channel k + 1.
    channels.SetSurface(k + 1, m_surfaces[k]);
    connect(m_panels[k], &CVideoStaticBg::fullScreenRequested, this,
            &ChannelSurfaces::fullScreenRequested);
    connect(m_surfaces[k], &CVideoStatic::fullScreenRequested, this,
            &ChannelSurfaces::fullScreenRequested);
    // The lambda captures k by value, so each surface reports its own 1-based channel.
    connect(m_surfaces[k], &CVideoStatic::pressed, this, [this, k] { emit picturePressed(k + 1); });
    // Surfaces stay hidden until playback asks ShowSurface for them. At the start only the first
    // two panels show.
    m_surfaces[k]->hide();
  }
  m_panels[0]->show();
  m_panels[1]->show();
}

void ChannelSurfaces::ShowChannels(const std::vector<Camera>& cameras) {
  m_shownCameras = cameras;
  PlaceLabels();
}

// Each picture shown carries its channel's name in its top left corner,
// when more than one channel is in use or the one shown is not the front
// (a rear camera's recording alone must not pass for the front's).
void ChannelSurfaces::PlaceLabels() {
  // Cameras {front} gives no names; {rear} names the rear picture; {front, rear} names both.
  const bool frontAlone = m_shownCameras.size() == 1 && m_shownCameras[0] == Camera::kFront;
  for (int k = 0; k < kCount; ++k) {
    // Surfaces beyond the cameras shown get an empty label.
    const bool named = k < static_cast<int>(m_shownCameras.size()) && !frontAlone;
    m_surfaces[k]->SetLabel(named ? QString::fromStdString(ChannelName(m_shownCameras[k]))
                                  : QString());
  }
}

QString ChannelSurfaces::Label(int channel) const { return Surface(channel)->Label(); }

bool ChannelSurfaces::HasSurface(int channel) { return channel >= 1 && channel <= kCount; }

// Only variant 1 counts as the logo.
bool ChannelSurfaces::PanelShowsLogo(int channel) { return Panel(channel)->GetVariant() == 1; }

void ChannelSurfaces::SetPanelVariant(int channel, int variant) {
  Panel(channel)->SetVariant(variant);
}

void ChannelSurfaces::ShowSurface(int channel, bool show) {
  // In full screen of one picture only that surface is on screen.
  if (show && m_fullScreen && m_solo != 0 && channel != m_solo) return;
  CVideoStatic* surface = Surface(channel);
  surface->setVisible(show);
  // Raising keeps the shown surface above its panel and any other widget stacked later.
  if (show) surface->raise();
  PlaceLabels();
}

void ChannelSurfaces::FitVideoSurfaces() {
  // Until SetFitter is called, a fit request does nothing.
  if (m_fit) m_fit();
}

void ChannelSurfaces::PlacePanels(const std::array<LayoutRect, kMaxLayoutChannels>& panels,
                                  int used) {
  for (int k = 0; k < kCount; ++k) {
    const bool inUse = k < used;
    const LayoutRect& r = panels[std::size_t(k)];
    if (inUse) m_panels[k]->setGeometry(r.left, r.top, r.Width(), r.Height());
    m_panels[k]->setVisible(inUse);
    // A panel out of use takes its surface off screen too, so no picture is left floating outside
    // the layout.
    if (!inUse) m_surfaces[k]->hide();
  }
}

void ChannelSurfaces::SetFullScreen(bool on, int solo) {
  m_fullScreen = on;
  // Leaving full screen always resets solo to 0, so a later full screen starts by showing every
  // picture unless given a solo.
  m_solo = on ? solo : 0;
}

void ChannelSurfaces::FitToPanels(int channels) {
  // At least two panels are always fitted; for example 0 or 1 becomes 2.
  channels = std::clamp(channels, 2, kCount);
  const auto rect = [](QWidget* w) {
    const QRect g = w->geometry();
    return LayoutRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  };
  // Outside full screen an edge stays free around a picture in its panel.
  const int edge = m_fullScreen ? 0 : kPictureEdge;
  std::array<LayoutRect, kCount> r{};
  for (int k = 0; k < channels; ++k) {
    r[k] = rect(m_panels[k]);
    r[k].left += edge;
    r[k].top += edge;
    r[k].right -= edge;
    r[k].bottom -= edge;
  }
  int vw = 0, vh = 0;
  // When the picture size is unknown, each surface keeps its panel rectangle minus the edge.
  if (m_catalog.CurrentPictureSize(vw, vh)) {
    // Two pictures take the sizes fitted to the first panel; more fit each
    // its own panel.
    const LayoutRect reference = r[0];
    // The reference is copied before the loop, so fitting r[0] does not change what the others are
    // fitted against.
    for (int k = 0; k < channels; ++k)
      r[k] =
          channels == 2 ? FitLikeReference(reference, r[k], vw, vh) : FitPictureRect(r[k], vw, vh);
  }
  for (int k = 0; k < channels; ++k) {
    // In single-picture full screen the hidden surfaces keep their old geometry.
    if (m_fullScreen && m_solo != 0 && m_solo != k + 1) continue;
    // Width and height are held at 1 or more so no surface gets an empty size.
    m_surfaces[k]->setGeometry(r[k].left, r[k].top, std::max(r[k].Width(), 1),
                               std::max(r[k].Height(), 1));
  }
  PlaceLabels();
}

// Checks visible surfaces from channel 1 upward and takes the first one holding the cursor. At
// (160, 90) on a 320×180 surface, the cursor maps to (0.5, 0.5). With no hit, it reports the
// middle of channel 1.
int ChannelSurfaces::PictureUnderPointer(QPointF& at) const {
  const QPoint global = QCursor::pos();
  for (int channel = 1; channel <= kCount; ++channel) {
    const CVideoStatic* surface = Surface(channel);
    if (!surface->isVisible()) continue;
    const QPoint local = surface->mapFromGlobal(global);
    if (!surface->rect().contains(local)) continue;
    at = QPointF(double(local.x()) / surface->width(), double(local.y()) / surface->height());
    return channel;
  }
  at = QPointF(0.5, 0.5);
  return 1;
}

int ChannelSurfaces::ChannelAt(const QPoint& global, int channels) const {
  const auto under = [&](const QWidget* w) {
    // Compares in global coordinates. A hidden panel or surface never matches.
    return w->isVisible() && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(global);
  };
  for (int channel = 1; channel <= std::min(channels, kCount); ++channel)
    if (under(Surface(channel)) || under(Panel(channel))) return channel;
  return 0;
}

void ChannelSurfaces::BeginCount() {
  CVideoStatic* first = m_surfaces[0];
  // Records whether the first surface was showing, so EndCount can hide it again if it was hidden
  // before the scan.
  m_shownBeforeCount = first->isVisible();
  first->SetCount(0);
  first->SetCountVisible(true);
  first->show();
}

void ChannelSurfaces::SetCount(int found) { m_surfaces[0]->SetCount(found); }

void ChannelSurfaces::EndCount() {
  CVideoStatic* first = m_surfaces[0];
  first->SetCountVisible(false);
  first->setVisible(m_shownBeforeCount);
  first->update();
}
