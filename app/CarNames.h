#pragma once

#include <cstdint>
#include <string>

#include "app/StringIds.h"
#include "telemetry/Track.h"

// What a car records, in words people read: why it saved an event, its
// gear and its driver assistance.

// The words of an event's reason as the car writes it
// ("user_interaction_honk"), in the language `languageId` (0: the
// settings'); a reason without words of ours is named as written.
std::string CarReasonWords(const std::string& reason, std::uint16_t languageId = 0);

StringId CarGearText(CarGear gear);
StringId DriverAssistText(DriverAssist assist);
