#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The cameras (channels) of a card and how cameras name them, in one
// place. A recording's channel comes from its name first, then from its
// folder; anything else is the front camera.
//
// Names: the channel's letter just before the extension, upper case, with
// or without '_' before it (…_F.MP4, …R.MP4, …_I.MP4, …_S.MP4); also as the
// second of two letters whose first is the recording mode (N normal, E
// event, P parking, M manual: 20250301_100000_NI.mp4).
// A car's clip names (telemetry/CarClipName.h) end in the camera's word:
// front, back or rear_view (the rear), left_repeater, right_repeater,
// left_pillar, right_pillar (…_10-00-00-left_pillar.mp4); the word wins over
// the letter.
// Folders: the folder's whole name, Front, Rear, Inside, Interior, Cabin (any
// case), F, R, I (upper case), CH1 to CH4 in the order front, rear, interior,
// side; failing those, a folder whose name ends in 'F' or 'R' (.../MovieR).

// In the order the player lays the channels out. The repeaters look back
// along the car's sides from its wings, the pillars sideways from the
// pillars behind the windscreen.
enum class Camera : std::uint8_t {
  kFront,
  kRear,
  kInterior,
  kSide,
  kLeftRepeater,
  kRightRepeater,
  kLeftPillar,
  kRightPillar,
};
inline constexpr int kCameraCount = 8;
inline constexpr std::array<Camera, kCameraCount> kAllCameras = {
    Camera::kFront,        Camera::kRear,          Camera::kInterior,   Camera::kSide,
    Camera::kLeftRepeater, Camera::kRightRepeater, Camera::kLeftPillar, Camera::kRightPillar};
// A drive shows at most this many cameras at once (a car's six); a drive
// with more plays the first six in camera order.
inline constexpr int kMaxDriveCameras = 6;

// "front", "rear", "interior", "side", "left-repeater", "right-repeater",
// "left-pillar", "right-pillar": the channel's word in the command line's
// output and on the bus.
const char* CameraWord(Camera camera);

// The channel of the recording `name` in `folder` (with or without a
// trailing '/').
Camera CameraOfRecording(std::string_view folder, std::string_view name);

// The name of the original of a repaired copy ("NAME.repaired.EXT" gives
// "NAME.EXT"); empty for any other name.
std::string OriginalOfRepaired(std::string_view name);

// The channel a recording's name gives (the letter before its extension);
// false when the name gives none.
bool CameraOfName(std::string_view name, Camera& camera);

// The channel a folder's name stands for (trailing '/' ignored); false for
// any other folder.
bool CameraOfFolder(std::string_view folder, Camera& camera);

// The camera letter a folder's name ends in ('F' or 'R', trailing '/'
// ignored), or '\0' for any other folder.
char CameraLetterOfFolder(std::string_view folder);

// Where the rear camera's recording of the minute of `path` would lie, in
// the order to look: the letter before the extension made 'R', then also
// the letter ending the folder's name. Never `path` itself; empty for a
// path without a name and an extension.
std::vector<std::string> RearCandidatesOf(const std::string& path);

// Where the recording of `camera` of the minute of `path` would lie, in the
// order to look: for the rear RearCandidatesOf first; then the channel
// letter before the extension swapped for the camera's; then the channel
// folder swapped for the camera's folder of the same naming (Front/Rear/
// Inside, F/R/I, CH1..CH4), with the name's letter swapped as well. Never
// `path` itself.
std::vector<std::string> ChannelCandidatesOf(const std::string& path, Camera camera);
