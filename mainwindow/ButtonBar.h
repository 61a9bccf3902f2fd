// ButtonBar: the main window's buttons, sliders and their tooltips.
#pragma once

#include <QObject>
#include <map>
#include <string>

#include "mainwindow/core/PlaybackController.h"

class CGdipButton;
class CMySliderControl;
class CQorToolTipCtrl;
class CVideoSlider;
class QLabel;
class QWidget;

// The image buttons of the title and bottom bars (each with its faces and
// tooltip), the seek and volume sliders and the playback rate's label. It
// shows what playback tells the transport controls; what a button does is
// the window's to route.
class ButtonBar : public QObject, public ITransportView {
  Q_OBJECT
 public:
  explicit ButtonBar(QWidget& window);

  // The button with that id (MainControlId), null for any other.
  CGdipButton* Button(int id) const;
  CVideoSlider* SeekSlider() const { return m_seek; }
  CMySliderControl* VolumeSlider() const { return m_volume; }
  QLabel* RateLabel() const { return m_rate; }
  CQorToolTipCtrl* ToolTips() const { return m_tooltip; }

  // The tooltips in the language chosen; `speedDisplay` gets its own.
  void BuildTooltips(QWidget* speedDisplay, bool autoPlay);
  // The loop button's face and tooltip say whether the next recording plays.
  void ShowAutoPlay(bool on);
  // Off while the catalogue is half built: what plays, seeks or edits.
  void EnableCatalogueCommands(bool enable);

  // ITransportView.
  void SetPlayButtonFace(int face) override;
  void ShowRate(const std::string& label, bool shown) override;
  void SetSeekPosition(int position) override;

 private:
  std::map<int, CGdipButton*> m_buttons;
  CVideoSlider* m_seek = nullptr;
  CMySliderControl* m_volume = nullptr;
  QLabel* m_rate = nullptr;
  CQorToolTipCtrl* m_tooltip = nullptr;
};
