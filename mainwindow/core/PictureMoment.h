#pragma once

#include <cstdint>

#include "export/OverlayRenderer.h"
#include "mainwindow/core/DrivePresenter.h"

// What the data drawn over the playing picture shows at `driveMs` of the
// drive `presenter` shows: the clock of the picture as its fixes tell it
// (FixesClockAt, as the export's overlay; the drive timeline's without
// timed fixes), the fix the instruments show and the accelerometer sample
// of that moment. The
// pointers point into the presenter's track and stay valid until it shows
// another drive. An empty clock and null pointers without a drive.
OverlayMoment PictureMomentAt(const DrivePresenter& presenter, std::int64_t driveMs);
