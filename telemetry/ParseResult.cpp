/*
 * Maps each ParseStatus to its short name; kIoError and any value outside the enumeration both
 * give "io-error".
 */
#include "telemetry/ParseResult.h"

const char* ParseStatusName(ParseStatus status) {
  switch (status) {
    case ParseStatus::kOk: return "ok";
    case ParseStatus::kNotThisFormat: return "not-this-format";
    case ParseStatus::kDamaged: return "damaged";
    case ParseStatus::kCutOff: return "cut-off";
    case ParseStatus::kIoError: break;
  }
  return "io-error";
}
