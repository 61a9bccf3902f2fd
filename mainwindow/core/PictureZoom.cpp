/*
 * Keeps one zoom model per channel and turns each change into a crop for that channel's player.
 * Zoom, pan, reset and Follow all end in Apply, which crops only once the player knows the video's
 * size.
 */
#include "mainwindow/core/PictureZoom.h"

#include <algorithm>

std::size_t PictureZoom::Slot(int channel) {
  // Out-of-range channels clamp to the nearest slot: 0 gives slot 0, 9 gives slot 5.
  return static_cast<std::size_t>(std::clamp(channel, 1, kCount) - 1);
}

void PictureZoom::ZoomAt(int channel, double factor, double x, double y) {
  m_zoom[Slot(channel)].ZoomAt(factor, x, y);
  Apply(channel);
}

void PictureZoom::Pan(int channel, double dx, double dy) {
  ZoomModel& zoom = m_zoom[Slot(channel)];
  // An unzoomed picture ignores a pan and sends no crop.
  if (!zoom.Zoomed()) return;
  zoom.Pan(dx, dy);
  Apply(channel);
}

bool PictureZoom::Reset(int channel) {
  ZoomModel& zoom = m_zoom[Slot(channel)];
  if (!zoom.Zoomed()) return false;
  zoom.Reset();
  Apply(channel);
  return true;
}

void PictureZoom::Follow() {
  for (int channel = 1; channel <= kCount; ++channel) Apply(channel);
}

void PictureZoom::Apply(int channel) {
  unsigned width = 0, height = 0;
  // Without a size the model keeps the zoom; a later Follow crops it.
  if (!m_players.VideoSize(channel, width, height)) return;
  const std::string crop =
      m_zoom[Slot(channel)].CropGeometry(static_cast<int>(width), static_cast<int>(height));
  // Only a changed geometry goes to the player, so repeated Follow calls leave an unchanged crop
  // alone.
  if (crop != m_players.Crop(channel)) m_players.SetCrop(channel, crop);
}
