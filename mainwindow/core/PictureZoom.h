// PictureZoom: each channel's zoom, kept as shares of its picture and cropped
// by its player.
#pragma once

#include <array>
#include <string>

#include "mainwindow/core/MainLayout.h"
#include "mainwindow/core/ZoomModel.h"

// What the zoom needs of a channel's player. Channels from 1.
class IPictureCrop {
 public:
  virtual ~IPictureCrop() = default;
  // The video's own size; false before the player knows it.
  virtual bool VideoSize(int channel, unsigned& width, unsigned& height) = 0;
  // The part shown ("W x H + X + Y" in the video's pixels; "" the whole).
  virtual std::string Crop(int channel) = 0;
  virtual void SetCrop(int channel, const std::string& geometry) = 0;
};

// The zoom of every channel's picture (the mouse wheel, a drag, a
// double-click). The library crops in the video's pixels; before it knows
// the picture's size the crop waits for Follow.
class PictureZoom {
 public:
  static constexpr int kCount = kMaxPictureChannels;

  explicit PictureZoom(IPictureCrop& players) : m_players(players) {}

  // Any channel number outside 1..kCount is the nearest channel.
  const ZoomModel& Of(int channel) const { return m_zoom[Slot(channel)]; }
  // By `factor` about `at` (shares of the picture).
  void ZoomAt(int channel, double factor, double x, double y);
  // Moves a zoomed picture by `dx`, `dy` (shares of the picture).
  void Pan(int channel, double dx, double dy);
  // False when the picture was not zoomed.
  bool Reset(int channel);
  // On every position shown: a zoom made before the picture's size was
  // known, or kept into a recording of another size, is cropped for the
  // picture that plays now.
  void Follow();

 private:
  static std::size_t Slot(int channel);
  void Apply(int channel);

  IPictureCrop& m_players;
  std::array<ZoomModel, kCount> m_zoom;
};
