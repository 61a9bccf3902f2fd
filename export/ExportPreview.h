#pragma once

#include <cstdint>
#include <vector>

#include "export/ClipExport.h"

// One picture of a clip as the export would make it: the span's first
// picture laid out and with the overlay the request asks for, as 8-bit
// RGB rows, so a dialog can show what the clip will look like before any
// encoding starts.
struct PreviewPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // width x 3 bytes per row, no padding
};

// False and a message when the span or its first picture cannot be read.
bool ComposeExportPreview(const ExportRequest& request, PreviewPicture& out, ExportMessage& error);
