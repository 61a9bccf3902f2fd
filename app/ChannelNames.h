#pragma once

#include <string>

#include "app/StringIds.h"
#include "catalog/CameraNaming.h"

// A channel's name as people read it on its picture and in messages.
StringId ChannelNameText(Camera camera);
// The same in the chosen language.
std::string ChannelName(Camera camera);
