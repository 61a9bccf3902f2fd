/*
 * Maps each camera to the string id of its displayed name, and loads that text in the language the
 * one-argument LoadLocalizedString chooses.
 */
#include "app/ChannelNames.h"

#include "app/StringTable.h"

StringId ChannelNameText(Camera camera) {
  switch (camera) {
    case Camera::kFront: return kStrChannelFront;
    case Camera::kRear: return kStrChannelRear;
    case Camera::kInterior: return kStrChannelInterior;
    case Camera::kSide: return kStrChannelSide;
    case Camera::kLeftRepeater: return kStrChannelLeftRepeater;
    case Camera::kRightRepeater: return kStrChannelRightRepeater;
    case Camera::kLeftPillar: return kStrChannelLeftPillar;
    case Camera::kRightPillar: return kStrChannelRightPillar;
  }
  // A camera value outside the enumerators is named as the front channel.
  return kStrChannelFront;
}

std::string ChannelName(Camera camera) { return LoadLocalizedString(ChannelNameText(camera)); }
