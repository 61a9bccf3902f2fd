// ChannelSurfaces: the pictures of the main window.
#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "mainwindow/core/MainLayout.h"
#include "mainwindow/core/PlaybackController.h"

class CVideoStatic;
class CVideoStaticBg;
class PlayerChannels;
class QWidget;

// Every channel's panel and the video surface on it that the channel's
// player draws into, with the channel's name over the picture. It places
// the surfaces inside their panels at the recording's shape, tells which
// picture is under the pointer and shows the scan's running count on the
// first picture. What is on screen in full screen (every picture, or one
// alone) it is told; playback's request to fit the pictures goes to the
// window, which lays itself out anew when their shape or arrangement
// changed, else fits them here (FitToPanels).
class ChannelSurfaces : public QObject, public IChannelSurfaces {
  Q_OBJECT
 public:
  static constexpr int kCount = kMaxPictureChannels;

  ChannelSurfaces(QWidget& window, PlayerChannels& channels, IPlaybackCatalog& catalog);
  void SetFitter(std::function<void()> fit) { m_fit = std::move(fit); }

  // Channels 1 to kCount; any other number is channel 1.
  CVideoStatic* Surface(int channel) const { return m_surfaces[Slot(channel)]; }
  CVideoStaticBg* Panel(int channel) const { return m_panels[Slot(channel)]; }
  // The name on a channel's picture (empty while none shows).
  QString Label(int channel) const;
  void PlaceLabels();

  // The panels of the first `used` channels where the layout puts them;
  // the others leave the screen.
  void PlacePanels(const std::array<LayoutRect, kMaxLayoutChannels>& panels, int used);
  // Full screen: `on`, and the one picture shown alone (0: every picture).
  void SetFullScreen(bool on, int solo);
  int Solo() const { return m_solo; }
  // The surfaces inside their panels, each at the recording's shape.
  void FitToPanels(int channels);

  // The picture under the pointer (1 when none), and the pointer there as
  // fractions of that picture.
  int PictureUnderPointer(QPointF& at) const;
  // The channel whose picture is under `global` (panel or surface), 0 none.
  int ChannelAt(const QPoint& global, int channels) const;

  // The scan's running count on the first picture.
  void BeginCount();
  void SetCount(int found);
  void EndCount();

  // IChannelSurfaces.
  void ShowChannels(const std::vector<Camera>& cameras) override;
  bool HasSurface(int channel) override;
  bool PanelShowsLogo(int channel) override;
  void SetPanelVariant(int channel, int variant) override;
  void ShowSurface(int channel, bool show) override;
  void FitVideoSurfaces() override;

 signals:
  // A double-click on a picture or its panel.
  void fullScreenRequested();
  // A press on a channel's picture.
  void picturePressed(int channel);

 private:
  static int Slot(int channel) { return channel >= 1 && channel <= kCount ? channel - 1 : 0; }

  IPlaybackCatalog& m_catalog;
  std::array<CVideoStaticBg*, kCount> m_panels{};
  std::array<CVideoStatic*, kCount> m_surfaces{};
  std::vector<Camera> m_shownCameras;  // what each channel shows now
  std::function<void()> m_fit;
  bool m_fullScreen = false;
  int m_solo = 0;
  bool m_shownBeforeCount = false;
};
