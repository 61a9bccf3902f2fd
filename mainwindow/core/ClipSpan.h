#pragma once

#include <cstdint>

#include "catalog/DriveLayout.h"
#include "export/ClipExport.h"

class MediaCatalog;

// The span [inMs, outMs) of a drive's time line as an export request: the
// drive's recordings as the catalogue holds them (each with the rear it
// pairs with it) and the local clock times of the span's ends (whole
// seconds, as the export takes them). False when the span is empty, its
// clock is unknown, or it is shorter than a second.
bool FillExportSpan(const MediaCatalog& catalog, const DriveLayout& layout, std::int64_t inMs,
                    std::int64_t outMs, ExportRequest& request);
