/*
 * Drives one playback channel through media player library functions that the shared VlcBinding
 * looks up by name on each use; a missing function mostly just skips that step. The constructor
 * counts the channel in and creates the player, and the destructor releases its handles and counts
 * it out. Prepare may build and parse a media ahead of time, Open takes it when the path matches
 * or builds a new one, and UseMedia hands it to the player. Volume is kept in m_volume and
 * reapplied by Create, Open and Close; m_playing and m_paused follow this class's own calls, not
 * library events.
 */
#include "player/CVlcPlayer.h"

#include <cstdio>

#include <QFile>
#include <QGuiApplication>

#include "player/FramePicture.h"
#include "player/VlcEventTypes.h"

namespace {

using PlayerNewFn = libvlc_media_player_t*(libvlc_instance_t*);
using PlayerFn = void(libvlc_media_player_t*);
using PlayerIntFn = int(libvlc_media_player_t*);
using EventManagerFn = libvlc_event_manager_t*(libvlc_media_player_t*);
using EventAttachFn = int(libvlc_event_manager_t*, int, VlcEventCallback, void*);
using SetXWindowFn = void(libvlc_media_player_t*, std::uint32_t);
using MediaNewPathFn = libvlc_media_t*(libvlc_instance_t*, const char*);
using MediaOptionFn = void(libvlc_media_t*, const char*);
using MediaReleaseFn = void(libvlc_media_t*);
using MediaParseFn = int(libvlc_media_t*, int, int);
using SetMediaFn = void(libvlc_media_player_t*, libvlc_media_t*);
using SetInputFn = void(libvlc_media_player_t*, unsigned);
using GetTimeFn = std::int64_t(libvlc_media_player_t*);
using SetTimeFn = void(libvlc_media_player_t*, std::int64_t);
using SetRateFn = int(libvlc_media_player_t*, float);
using SetVolumeFn = int(libvlc_media_player_t*, int);
using SetMuteFn = void(libvlc_media_player_t*, int);
using SnapshotFn = int(libvlc_media_player_t*, unsigned, const char*, unsigned, unsigned);
using SetPauseFn = void(libvlc_media_player_t*, int);
using MarqueeStringFn = void(libvlc_media_player_t*, unsigned, const char*);
using MarqueeIntFn = void(libvlc_media_player_t*, unsigned, int);
using SetCropFn = void(libvlc_media_player_t*, const char*);
using VideoSizeFn = int(libvlc_media_player_t*, unsigned, unsigned*, unsigned*);

// Option numbers of the library's marquee option list.
enum MarqueeOption : unsigned {
  kMarqueeEnable = 0,
  kMarqueeText = 1,
  kMarqueeColor = 2,
  kMarqueeOpacity = 3,
  // Numbers 4 and 5 are left out: no method sets them.
  kMarqueeSize = 6,
  kMarqueeTimeout = 7,
  kMarqueeX = 8,
  kMarqueeY = 9,
};

// Option numbers of the library's logo option list.
enum LogoOption : unsigned {
  kLogoEnable = 0,
  kLogoFile = 1,
  kLogoX = 2,
  kLogoY = 3,
  // Numbers 4 and 5 are left out here as well.
  kLogoOpacity = 6,
};

// Events the channel listens to, in the order they are attached.
constexpr int kAttachedEvents[] = {
    kVlcPositionChanged, kVlcSeekableChanged, kVlcTimeChanged, kVlcMediaStateChanged,
    kVlcMediaChanged,    kVlcOpening,         kVlcBuffering,   kVlcPlaying,
    kVlcPaused,          kVlcStopped,         kVlcEndReached,  kVlcEncounteredError,
    kVlcLengthChanged,
};

// One decoding thread per file: two channels play at once and the
// recordings are small.
constexpr const char* kDecoderThreadsOption = ":avcodec-threads=1";
// A small picture's decoding: the deblocking filter skipped on every
// picture and the decoder's speed shortcuts allowed. Every picture is still
// decoded and shown.
constexpr const char* kLowCostOptions[] = {":avcodec-skiploopfilter=4", ":avcodec-fast"};

// The library's still is asked for this many times before the picture is
// decoded from the file instead.
constexpr int kGrabAttempts = 2;

// libvlc_media_parse_local: the file itself, nothing from the network.
constexpr int kParseLocal = 0;
// A prepared file's parse gives up after this (it is only a head start).
constexpr int kParseTimeoutMs = 5000;

}  // namespace

CVlcPlayer::CVlcPlayer(VlcBinding& binding) : m_binding(binding) {
  // Counted before Create, so the destructor's RemoveChannel balances it whether or not Create
  // succeeded.
  m_binding.AddChannel();
  Create();
}

void CVlcPlayer::Create() {
  if (!m_binding.IsAvailable()) return;
  libvlc_instance_t* instance = m_binding.GetInstance();
  if (!instance) return;  // GetInstance has cleared the flag
  auto* create = m_binding.Lookup<PlayerNewFn>("libvlc_media_player_new");
  m_player = create ? create(instance) : nullptr;
  auto* events = m_binding.Lookup<EventManagerFn>("libvlc_media_player_event_manager");
  m_eventManager = (m_player && events) ? events(m_player) : nullptr;
  auto* volume = m_binding.Lookup<SetVolumeFn>("libvlc_audio_set_volume");
  // Any of the three missing marks the shared binding unavailable and leaves this player
  // unregistered.
  if (!m_player || !m_eventManager || !volume) {
    m_binding.MarkUnavailable();
    return;
  }
  m_binding.RegisterPlayer(m_player);
  volume(m_player, m_volume);
}

CVlcPlayer::~CVlcPlayer() {
  // Our own handles are released even when the flag was cleared later by
  // another channel, so nothing leaks; Release then unloads the library.
  ReleaseMedia(m_media);
  ReleaseMedia(m_prepared);
  if (m_player) {
    m_binding.UnregisterPlayer(m_player);
    if (auto* release = m_binding.Lookup<PlayerFn>("libvlc_media_player_release"))
      release(m_player);
    m_player = nullptr;
  }
  m_binding.RemoveChannel();
}

void CVlcPlayer::SetWindow(std::uintptr_t windowId) {
  if (!IsAvailable() || !m_player) return;
  // Only under Qt's X11 platform is a window handed over; the id is passed as an X window number.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* set = m_binding.Lookup<SetXWindowFn>("libvlc_media_player_set_xwindow");
  if (set) set(m_player, static_cast<std::uint32_t>(windowId));
}

void CVlcPlayer::AttachEvents(VlcEventCallback callback, void* owner) {
  if (!IsAvailable() || !m_eventManager) return;
  // Stored before the lookup, so they are kept even when the attach function is missing.
  m_callback = callback;
  m_owner = owner;
  auto* attach = m_binding.Lookup<EventAttachFn>("libvlc_event_attach");
  if (!attach) return;
  // Each of the thirteen events gets the same callback and owner; attach results are not checked.
  for (int type : kAttachedEvents) attach(m_eventManager, type, m_callback, m_owner);
}

// Takes the pointer by reference and nulls it, so a second call on the same field does nothing.
void CVlcPlayer::ReleaseMedia(libvlc_media_t*& media) {
  if (!media) return;
  // Releasing the last reference also cancels a parse still under way.
  if (auto* release = m_binding.Lookup<MediaReleaseFn>("libvlc_media_release")) release(media);
  media = nullptr;
}

libvlc_media_t* CVlcPlayer::NewMedia(const std::string& utf8Path) {
  auto* create = m_binding.Lookup<MediaNewPathFn>("libvlc_media_new_path");
  // A missing function gives a null media, which AddDecoderOptions passes over and callers must
  // expect.
  libvlc_media_t* media = create ? create(m_binding.GetInstance(), utf8Path.c_str()) : nullptr;
  AddDecoderOptions(media);
  return media;
}

void CVlcPlayer::AddDecoderOptions(libvlc_media_t* media) {
  if (!media) return;
  if (auto* option = m_binding.Lookup<MediaOptionFn>("libvlc_media_add_option")) {
    option(media, kDecoderThreadsOption);
    // m_lowCost is read when the media is made, so a prepared media keeps the setting it had at
    // Prepare time.
    if (m_lowCost)
      for (const char* lowCost : kLowCostOptions) option(media, lowCost);
  }
}

void CVlcPlayer::UseMedia(libvlc_media_t* media) {
  // m_media now owns the reference, null included; Close, the next Open or the destructor releases
  // it.
  m_media = media;
  if (auto* setMedia = m_binding.Lookup<SetMediaFn>("libvlc_media_player_set_media")) {
    setMedia(m_player, m_media);
  }
  // Keyboard and mouse stay with our video surface (clicks, double-clicks).
  if (auto* keys = m_binding.Lookup<SetInputFn>("libvlc_video_set_key_input")) keys(m_player, 0);
  if (auto* mouse = m_binding.Lookup<SetInputFn>("libvlc_video_set_mouse_input"))
    mouse(m_player, 0);
}

void CVlcPlayer::Prepare(const std::string& utf8Path) {
  if (!IsAvailable() || !m_player) return;
  // The same path already prepared keeps its parse under way.
  if (m_prepared && m_preparedPath == utf8Path) return;
  ReleaseMedia(m_prepared);
  m_preparedPath = utf8Path;
  m_prepared = NewMedia(utf8Path);
  auto* parse = m_binding.Lookup<MediaParseFn>("libvlc_media_parse_with_options");
  // The parse runs in the background; an Open of the same path then takes the media with what it
  // has found so far.
  if (m_prepared && parse) parse(m_prepared, kParseLocal, kParseTimeoutMs);
}

void CVlcPlayer::Open(const std::string& utf8Path, std::int64_t startMs) {
  if (!IsAvailable() || !m_player) return;
  if (auto* volume = m_binding.Lookup<SetVolumeFn>("libvlc_audio_set_volume")) {
    // The stored volume is reapplied on every Open.
    volume(m_player, m_volume);
  }
  m_path = utf8Path;
  ReleaseMedia(m_media);
  libvlc_media_t* media = nullptr;
  // The prepared media is handed over and m_prepared cleared, so it is not released twice; one
  // prepared for another path stays for later.
  if (m_prepared && m_preparedPath == utf8Path) {
    media = m_prepared;
    m_prepared = nullptr;
  } else {
    media = NewMedia(m_path);
  }
  // startMs of 0 or less adds no start option.
  if (media && startMs > 0) {
    // Seconds with a decimal point whatever the process's locale.
    char start[48];
    // For startMs 83250 the option is ":start-time=83.250".
    std::snprintf(start, sizeof start, ":start-time=%lld.%03lld",
                  static_cast<long long>(startMs / 1000), static_cast<long long>(startMs % 1000));
    if (auto* option = m_binding.Lookup<MediaOptionFn>("libvlc_media_add_option"))
      option(media, start);
  }
  // Handed on even when null, when no media could be made.
  UseMedia(media);
}

int CVlcPlayer::Close() {
  // Returns 1 only when a media was released; 0 when nothing was open or the binding is unusable.
  if (!IsAvailable() || !m_player) return 0;
  if (!m_media) return 0;
  auto* release = m_binding.Lookup<MediaReleaseFn>("libvlc_media_release");
  auto* volume = m_binding.Lookup<SetVolumeFn>("libvlc_audio_set_volume");
  // Unlike most methods, missing functions here mark the binding unavailable.
  if (!release || !volume) {
    m_binding.MarkUnavailable();
    return 0;
  }
  release(m_media);
  m_media = nullptr;
  volume(m_player, m_volume);
  return 1;
}

void CVlcPlayer::Play() {
  if (!IsAvailable() || !m_player || !m_media) return;
  auto* play = m_binding.Lookup<PlayerIntFn>("libvlc_media_player_play");
  if (!play) return;
  play(m_player);
  // The play result is not checked; the flags record the request.
  m_playing = 1;
  m_paused = 0;
}

void CVlcPlayer::Pause() {
  if (!IsAvailable() || !m_player) return;
  // Both flags change even when the pause function is missing.
  m_playing = 0;
  // Pause, not the library's toggle: a pause asked twice (a first picture
  // and a user's key meeting) must not start the player again.
  if (auto* pause = m_binding.Lookup<SetPauseFn>("libvlc_media_player_set_pause"))
    pause(m_player, 1);
  m_paused = 1;
}

void CVlcPlayer::Stop() {
  if (!IsAvailable() || !m_player) return;
  if (auto* stop = m_binding.Lookup<PlayerFn>("libvlc_media_player_stop")) stop(m_player);
  // The media stays in place, so Play can start it again.
  m_playing = 0;
  m_paused = 0;
}

std::int64_t CVlcPlayer::GetLength() {
  // -1 when the channel or the function is missing, else the library's answer in milliseconds.
  if (!IsAvailable() || !m_player) return -1;
  auto* get = m_binding.Lookup<GetTimeFn>("libvlc_media_player_get_length");
  return get ? get(m_player) : -1;
}

std::int64_t CVlcPlayer::GetTime() {
  if (!IsAvailable() || !m_player) return -1;
  auto* get = m_binding.Lookup<GetTimeFn>("libvlc_media_player_get_time");
  return get ? get(m_player) : -1;
}

void CVlcPlayer::SetTime(std::int64_t ms) {
  if (!IsAvailable() || !m_player) return;
  if (auto* set = m_binding.Lookup<SetTimeFn>("libvlc_media_player_set_time")) set(m_player, ms);
}

void CVlcPlayer::SetMute(int on) {
  if (!IsAvailable() || !m_player) return;
  if (auto* mute = m_binding.Lookup<SetMuteFn>("libvlc_audio_set_mute")) mute(m_player, on);
}

void CVlcPlayer::SetVolume(int v) {
  if (!IsAvailable() || !m_player) return;
  if (auto* volume = m_binding.Lookup<SetVolumeFn>("libvlc_audio_set_volume"))
    volume(m_player, 2 * v);
  m_volume = 2 * v;
}

int CVlcPlayer::SetRate(float rate) {
  if (!IsAvailable() || !m_player) return -1;
  // Kept before the lookup, even when the rate cannot be set.
  m_rate = rate;
  auto* set = m_binding.Lookup<SetRateFn>("libvlc_media_player_set_rate");
  return set ? set(m_player, rate) : -1;
}

int CVlcPlayer::TakeSnapshot(const std::string& utf8Path, unsigned num) {
  if (!IsAvailable() || !m_player) return -1;
  auto* snapshot = m_binding.Lookup<SnapshotFn>("libvlc_video_take_snapshot");
  // Width and height 0: the picture keeps the size of the video.
  return snapshot ? snapshot(m_player, num, utf8Path.c_str(), 0, 0) : -1;
}

QImage CVlcPlayer::GrabPicture(const std::string& scratchPng) {
  if (!IsAvailable() || !m_player || !m_media) return QImage();
  // A snapshot that fails, or a file that does not load as a picture, uses up one attempt.
  for (int attempt = 0; attempt < kGrabAttempts; ++attempt) {
    // The library writes a PNG whatever the name says, and has written it
    // when the call returns.
    if (TakeSnapshot(scratchPng, 0) != 0) continue;
    // decodeName converts the path from the local 8-bit file name encoding.
    QImage picture(QFile::decodeName(QByteArray::fromStdString(scratchPng)));
    if (!picture.isNull()) return picture;
  }
  // After the last attempt the picture is decoded from the file at the player's current time, -1
  // when that cannot be read.
  return FramePicture(m_path, GetTime());
}

int CVlcPlayer::SetMarquee(int x, int y, const std::string& text, int size, int opacity,
                           std::uint32_t color, int timeout, int enable) {
  if (!IsAvailable() || !m_player) return 0;
  auto* setString = m_binding.Lookup<MarqueeStringFn>("libvlc_video_set_marquee_string");
  // The text is set whenever its function exists, even when the integer options below cannot be.
  if (setString) setString(m_player, kMarqueeText, text.c_str());
  auto* setInt = m_binding.Lookup<MarqueeIntFn>("libvlc_video_set_marquee_int");
  // 1 means the channel and player exist, not that every option was set.
  if (!setInt) return 1;
  setInt(m_player, kMarqueeSize, size);
  // Only the low 8 bits count: 300 becomes 44.
  setInt(m_player, kMarqueeOpacity, opacity & 0xFF);
  setInt(m_player, kMarqueeColor, static_cast<int>(color));
  setInt(m_player, kMarqueeTimeout, timeout);
  setInt(m_player, kMarqueeX, x);
  setInt(m_player, kMarqueeY, y);
  // Enabled last, after every other option is in place.
  setInt(m_player, kMarqueeEnable, enable);
  return 1;
}

void CVlcPlayer::SetLogo(const std::string& file, int x, int y) {
  if (!IsAvailable() || !m_player) return;
  auto* setString = m_binding.Lookup<MarqueeStringFn>("libvlc_video_set_logo_string");
  auto* setInt = m_binding.Lookup<MarqueeIntFn>("libvlc_video_set_logo_int");
  if (!setString || !setInt) return;
  // An empty name only switches the logo off and sets nothing else.
  if (file.empty()) {
    setInt(m_player, kLogoEnable, 0);
    return;
  }
  setString(m_player, kLogoFile, file.c_str());
  setInt(m_player, kLogoX, x);
  setInt(m_player, kLogoY, y);
  setInt(m_player, kLogoOpacity, 255);
  setInt(m_player, kLogoEnable, 1);
}

void CVlcPlayer::SetCrop(const std::string& geometry) {
  if (!IsAvailable() || !m_player) return;
  auto* crop = m_binding.Lookup<SetCropFn>("libvlc_video_set_crop_geometry");
  if (!crop) return;
  // An empty geometry goes as null, which removes the crop.
  crop(m_player, geometry.empty() ? nullptr : geometry.c_str());
  // m_crop changes only when the crop function was found.
  m_crop = geometry;
}

bool CVlcPlayer::VideoSize(unsigned& width, unsigned& height) {
  if (!IsAvailable() || !m_player) return false;
  auto* size = m_binding.Lookup<VideoSizeFn>("libvlc_video_get_size");
  // Zeroed first, so they stay 0 when the function is missing.
  width = height = 0;
  // True only when the call succeeded for output 0 and both sides are nonzero.
  return size && size(m_player, 0, &width, &height) == 0 && width > 0 && height > 0;
}

// While the binding is unavailable this reports 0 whatever m_playing holds.
int CVlcPlayer::IsPlaying() const { return IsAvailable() ? m_playing : 0; }

int CVlcPlayer::IsPaused() const { return IsAvailable() ? m_paused : 0; }
