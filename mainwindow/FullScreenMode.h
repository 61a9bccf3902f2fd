// FullScreenMode: the pictures over the whole monitor.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <array>
#include <functional>
#include <utility>

class ChannelSurfaces;
class PlaybackController;
class QTimer;
class QWidget;
class WindowFrame;

// Full screen shows every camera as arranged (F, the menu) or one picture
// alone (a double-click on it). A transport bar (the drive timeline, the
// seek bar, the playback buttons and the volume) shows while the pointer
// moves and hides two seconds after it stops; the pointer is polled, as the
// pictures are the media-player library's own windows and take its motion
// events. The window's other controls leave the screen meanwhile, through
// `Parts::showControls`.
class FullScreenMode : public QObject {
  Q_OBJECT
 public:
  struct Parts {
    // The window's controls by id (the bar's buttons among them).
    std::function<QWidget*(int id)> control;
    // The bar's widgets besides its buttons: timeline, seek bar, volume.
    std::array<QWidget*, 3> bar{};
    // Shows or hides everything that is not a picture or the bar.
    std::function<void(bool show)> showControls;
    // The window's own layout outside full screen.
    std::function<void()> layoutNormal;
    // Something is loaded to show.
    std::function<bool()> hasMedia;
    // The shape of the pictures shown (width, height).
    std::function<std::pair<int, int>()> pictureShape;
  };

  FullScreenMode(QWidget& window, WindowFrame& frame, ChannelSurfaces& surfaces,
                 PlaybackController& playback, Parts parts);

  bool IsOn() const;
  // From a point on screen (a double-click): the picture there alone, the
  // first if it landed between them; QPoint(-1, -1): every picture.
  void Toggle(const QPoint& globalCursor);
  // The pictures and the bar over the monitor.
  void Layout();

 private:
  void Enter(const QPoint& globalCursor);
  void Leave();
  void ShowOthers(bool show);
  void ShowBar(bool show);
  void PlaceBar(const QRect& bar);
  int BarHeight() const;
  int ButtonRowHeight() const;
  void PollPointer();

  QWidget& m_window;
  WindowFrame& m_frame;
  ChannelSurfaces& m_surfaces;
  PlaybackController& m_playback;
  Parts m_parts;
  bool m_barShown = false;
  QTimer* m_pointerPoll = nullptr;
  QTimer* m_barHide = nullptr;
  QPoint m_lastPointer;
};
