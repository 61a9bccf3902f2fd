/*
 * Creates the window's image buttons from one table, the seek and volume sliders, the hidden rate
 * label and one tooltip control, all parented to the window, and keeps the buttons in a map keyed
 * by control id. The constructor must run before BuildTooltips, ShowAutoPlay,
 * EnableCatalogueCommands or SetPlayButtonFace, which index that map directly. Playback drives the
 * play face, the rate label and the seek position through the transport view methods.
 */
#include "mainwindow/ButtonBar.h"

#include <QLabel>
#include <QWidget>

#include "app/StringIds.h"
#include "app/StringTable.h"
#include "controls/GdipButton.h"
#include "controls/ImageResources.h"
#include "controls/MySliderControl.h"
#include "controls/QorToolTipCtrl.h"
#include "controls/VideoSlider.h"
#include "mainwindow/WindowIds.h"

namespace {

// Gives the tooltip control and the tooltip texts the string for an id in the chosen language,
// converted to a QString.
QString Localized(int id) { return QString::fromStdString(LoadLocalizedString(id)); }

// One table row: the control id, the image loaded as the normal face, the second face that makes
// the button a toggle, and the tooltip text id.
struct ButtonFaces {
  int id;
  int image;
  int alternate;  // 0: none
  StringId tooltip;
};

// The image buttons, their faces and their tooltips.
constexpr ButtonFaces kButtons[] = {
    {kIdPlay, kPngPlay, kPngPause, kStrTipPlayPause},
    {kIdStop, kPngStop, 0, kStrTipStop},
    {kIdFast, kPngFast, 0, kStrTipFaster},
    {kIdSlow, kPngSlow, 0, kStrTipSlower},
    {kIdOpen, kPngOpen, 0, kStrTipOpen},
    {kIdSnap, kPngSnap, 0, kStrTipSnapshot},
    {kIdSave, kPngSave, 0, kStrTipSaveAs},
    {kIdDelete, kPngDelete, 0, kStrTipDelete},
    {kIdConf, kPngConf, 0, kStrTipConfig},
    {kIdLoop, kPngLoop, kPngLoopOff, kStrTipAutoPlay},
    {kIdFlip, 0, 0, kStrTipRotate},
    {kIdKml, kPngKml, 0, kStrTipRoute},
    {kIdMap, kPngMap, 0, kStrTipMap},
    {kIdGsr, kPngGsr, 0, kStrTipGSensor},
    {kIdLock, kPngLock, 0, kStrTipUnlock},
    {kIdMute, kPngVolume, kPngVolumeMuted, kStrTipMute},
    {kIdClose, kPngClose, 0, kStrTipClose},
    {kIdMaximize, kPngMaximise, 0, kStrTipMaximize},
    {kIdMinimize, kPngMinimise, 0, kStrTipMinimize},
    {kIdAbout, kPngAbout, 0, kStrTipAbout},
    {kIdSizeSmall, kPngSizeSmall, 0, kStrTipSizeSmall},
    {kIdSizeMedium, kPngSizeMedium, 0, kStrTipSizeMedium},
    {kIdSizeLarge, kPngSizeLarge, 0, kStrTipSizeLarge},
};

}  // namespace

ButtonBar::ButtonBar(QWidget& window)
    : QObject(&window),
      m_seek(new CVideoSlider(&window)),
      m_volume(new CMySliderControl(&window)),
      m_rate(new QLabel(&window)) {
  // The seek slider works in thousandths of its whole range, so SetSeekPosition expects values
  // from 0 to 1000.
  m_seek->setRange(0, 1000);
  m_volume->setRange(0, 100);
  // Volume starts at the top of its 0 to 100 range.
  m_volume->setValue(100);
  m_rate->setObjectName(QStringLiteral("rateLabel"));
  m_rate->setStyleSheet(QStringLiteral("color: #00ff00; font-weight: bold;"));
  m_rate->setGeometry(392, 10, 72, 28);
  // The rate label stays hidden until ShowRate is told to show it.
  m_rate->hide();
  for (const ButtonFaces& b : kButtons) {
    auto* button = new CGdipButton(&window);
    button->setFocusPolicy(Qt::NoFocus);
    // An image of 0 loads no face; only the rotate row has one.
    if (b.image) button->LoadNormalImage(b.image);
    if (b.alternate) {
      button->LoadAlternateImage(b.alternate);
      // Only rows with an alternate face become toggles: play, loop and mute.
      button->SetToggleMode(true);
    }
    m_buttons[b.id] = button;
  }
  // The rotate button is never offered.
  m_buttons[kIdFlip]->setEnabled(false);
  m_buttons[kIdFlip]->hide();
  m_tooltip = new CQorToolTipCtrl(&window);
  m_tooltip->CreateThemed(&window, 0, true);
  m_tooltip->SetStringLoader(Localized);
}

// Uses find rather than the index operator, so asking for an unknown id returns null and adds no
// empty entry.
CGdipButton* ButtonBar::Button(int id) const {
  const auto it = m_buttons.find(id);
  return it == m_buttons.end() ? nullptr : it->second;
}

void ButtonBar::BuildTooltips(QWidget* speedDisplay, bool autoPlay) {
  // Every tool is removed first, so rebuilding after a language change adds no second copy of any
  // tooltip.
  m_tooltip->RemoveAllControlTools();
  for (const ButtonFaces& b : kButtons)
    m_tooltip->AddControlTool(m_buttons[b.id], Localized(b.tooltip), QRect(), b.id);
  m_tooltip->AddControlTool(m_volume, Localized(kStrTipVolume), QRect(), kIdVolume);
  m_tooltip->AddControlTool(speedDisplay, Localized(kStrTipSpeedUnit), QRect(), kIdSpeed);
  // The loop button was just given the generic tooltip text; this registers it again with the text
  // for its current state.
  ShowAutoPlay(autoPlay);
}

void ButtonBar::ShowAutoPlay(bool on) {
  CGdipButton* loop = m_buttons[kIdLoop];
  // On shows the normal loop face and off shows the alternate face. The update call repaints it at
  // once.
  loop->SetImageType(on ? CGdipButton::kNormal : CGdipButton::kAlternate);
  loop->update();
  m_tooltip->AddControlTool(loop, Localized(on ? kStrTipAutoPlayOn : kStrTipAutoPlayOff), QRect(),
                            kIdLoop);
}

void ButtonBar::EnableCatalogueCommands(bool enable) {
  // These buttons play, seek or change recordings; stop, open, settings and the window buttons
  // stay usable.
  for (int id : {kIdPlay, kIdFast, kIdSlow, kIdDelete, kIdSave, kIdLock, kIdKml, kIdSnap})
    m_buttons[id]->setEnabled(enable);
  m_seek->setEnabled(enable);
}

void ButtonBar::SetPlayButtonFace(int face) {
  CGdipButton* play = m_buttons[kIdPlay];
  // Any nonzero face shows the alternate (pause) image; 0 shows play.
  play->SetImageType(face ? CGdipButton::kAlternate : CGdipButton::kNormal);
  play->update();
}

void ButtonBar::ShowRate(const std::string& label, bool shown) {
  m_rate->setText(QString::fromStdString(label));
  m_rate->setVisible(shown);
}

void ButtonBar::SetSeekPosition(int position) { m_seek->setValue(position); }
