/*
 * Turns what a car records into words: event reasons become localized text, and gear and
 * driver-assistance values become string ids. Reasons are matched against a fixed table; any other
 * reason is placed into the kStrCarReasonOther text.
 */
#include "app/CarNames.h"

#include <string_view>

#include "app/StringTable.h"

namespace {

struct ReasonRow {
  std::string_view reason;
  StringId text;
};

// The reasons a car is known to write; any other is shown as written.
constexpr ReasonRow kReasons[] = {
    {"user_interaction_dashcam_icon_tapped", kStrCarReasonIcon},
    {"user_interaction_honk", kStrCarReasonHonk},
    {"sentry_aware_object_detection", kStrCarReasonObject},
};

std::string Load(int id, std::uint16_t languageId) {
  // A languageId of 0 uses the one-argument overload, which picks the language itself.
  return languageId ? LoadLocalizedString(id, languageId) : LoadLocalizedString(id);
}

}  // namespace

std::string CarReasonWords(const std::string& reason, std::uint16_t languageId) {
  for (const ReasonRow& row : kReasons)
    if (row.reason == reason) return Load(row.text, languageId);
  std::string text = Load(kStrCarReasonOther, languageId);
  const std::size_t at = text.find("%1");
  // Only the first "%1" is replaced; if the text has none, the unknown reason does not appear at
  // all.
  if (at != std::string::npos) text.replace(at, 2, reason);
  return text;
}

StringId CarGearText(CarGear gear) {
  switch (gear) {
    case CarGear::kPark: return kStrGearPark;
    case CarGear::kDrive: return kStrGearDrive;
    case CarGear::kReverse: return kStrGearReverse;
    case CarGear::kNeutral: return kStrGearNeutral;
  }
  // Reached only for values outside the enumerators, which fall back to park.
  return kStrGearPark;
}

StringId DriverAssistText(DriverAssist assist) {
  switch (assist) {
    case DriverAssist::kNone: return kStrAssistNone;
    case DriverAssist::kSelfDriving: return kStrAssistSelfDriving;
    case DriverAssist::kAutosteer: return kStrAssistAutosteer;
    case DriverAssist::kCruise: return kStrAssistCruise;
  }
  return kStrAssistNone;
}
