#pragma once

#include <QImage>
#include <cstdint>
#include <string>

#include "player/VlcBinding.h"

// Signature of the library's event callback: the event record (its first
// field is the event type) and the user data given to AttachEvents.
using VlcEventCallback = void (*)(const libvlc_event_t* event, void* owner);

// One player channel: a library media player drawing into one native
// window, with a small shadow of the requested playback state.
//
// Every operation first checks the binding's availability flag; when the
// library is not available it makes no call and returns its neutral value
// (-1 for times, rates and snapshots, 0 for results and flags).
//
// m_playing/m_paused record the last request made through this object, not
// the library's state: they do not change when a file ends or fails.
// All operations belong to the main thread; the event callbacks never call
// the library (see PlayerEventTarget).
//
// While the channel shows a playing picture the library keeps the screen
// awake (screen saver inhibition of its video output); Pause and Stop let it
// sleep again. A file that played to its end keeps the inhibition until the
// next Pause, Stop or file; the main window always follows an end with one.
class CVlcPlayer {
 public:
  explicit CVlcPlayer(VlcBinding& binding = VlcBinding::Shared());
  ~CVlcPlayer();
  CVlcPlayer(const CVlcPlayer&) = delete;
  CVlcPlayer& operator=(const CVlcPlayer&) = delete;

  // Binds the video output to a native X11 window. Only honoured on the xcb
  // platform; elsewhere the library opens no window of ours.
  void SetWindow(std::uintptr_t windowId);

  // Registers the callback for the channel's events. The owner must outlive
  // the channel: the library may call back until the player is released.
  void AttachEvents(VlcEventCallback callback, void* owner);

  // Prepares a file for playback without starting it; with `startMs` the
  // library starts there (decoding from the key picture before it and
  // showing from it on).
  void Open(const std::string& utf8Path, std::int64_t startMs = 0);
  // Makes the media of the file Open will be given next and has the library
  // parse it in the background, so the switch at the end of a recording
  // finds it ready and the file's start in the page cache. Replaces an
  // earlier prepared file; Open of another file ignores it.
  void Prepare(const std::string& utf8Path);
  // Drops the media; 1 when one was held, 0 otherwise.
  int Close();
  // Decodes the files opened or prepared from now on at lower cost: no
  // deblocking and the decoder's speed shortcuts, for a small picture.
  void SetLowCostDecoding(bool on) { m_lowCost = on; }
  bool LowCostDecoding() const { return m_lowCost; }

  void Play();
  void Pause();
  void Stop();

  std::int64_t GetLength();
  std::int64_t GetTime();
  void SetTime(std::int64_t ms);

  void SetMute(int on);
  // v in 0..100; the library volume is twice that.
  void SetVolume(int v);
  int SetRate(float rate);
  int TakeSnapshot(const std::string& utf8Path, unsigned num);
  // The picture the channel shows, at the video's own size. The library's
  // still comes first; it needs the video output to draw within half a
  // second, which a loaded machine may miss, so it is asked once more, and
  // then the picture is decoded from the file at the channel's time.
  // `scratchPng` is where the library writes its still. Null when there is
  // no picture at all (no media, or a file that cannot be read).
  QImage GrabPicture(const std::string& scratchPng);
  int SetMarquee(int x, int y, const std::string& text, int size, int opacity, std::uint32_t color,
                 int timeout, int enable);
  // Blends the image file `file` (PNG with alpha) over the picture with its
  // top left corner at (x, y) in video pixels; the library reads the file
  // again whenever the name given changes. An empty name takes it away.
  void SetLogo(const std::string& file, int x, int y);
  // Shows only the part "WxH+X+Y" (video pixels) of the picture, scaled to
  // the window; empty shows the whole picture again.
  void SetCrop(const std::string& geometry);
  // The video's size in pixels; false before the library knows it.
  bool VideoSize(unsigned& width, unsigned& height);

  int IsPlaying() const;
  int IsPaused() const;
  bool IsAvailable() const { return m_binding.IsAvailable(); }

  // Shadow values, for the main window and tests.
  int Volume() const { return m_volume; }
  float Rate() const { return m_rate; }
  const std::string& Path() const { return m_path; }
  bool HasMedia() const { return m_media != nullptr; }
  const std::string& Crop() const { return m_crop; }
  libvlc_media_player_t* Handle() const { return m_player; }
  VlcBinding& Binding() const { return m_binding; }

 private:
  void Create();
  libvlc_media_t* NewMedia(const std::string& utf8Path);
  void AddDecoderOptions(libvlc_media_t* media);
  void UseMedia(libvlc_media_t* media);
  void ReleaseMedia(libvlc_media_t*& media);

  VlcBinding& m_binding;
  libvlc_media_player_t* m_player = nullptr;
  libvlc_media_t* m_media = nullptr;
  libvlc_media_t* m_prepared = nullptr;
  std::string m_preparedPath;
  libvlc_event_manager_t* m_eventManager = nullptr;
  void* m_owner = nullptr;
  VlcEventCallback m_callback = nullptr;
  std::string m_path;
  int m_playing = 0;
  int m_paused = 1;
  int m_volume = 200;
  float m_rate = 1.0f;
  std::string m_crop;
  bool m_lowCost = false;
};
