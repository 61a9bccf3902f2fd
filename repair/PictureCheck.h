#pragma once

#include <cstdint>
#include <span>

#include "repair/NalVideo.h"

// Whether a picture of a cut-off recording decodes with a template's video
// settings: its codec and the parameter sets of its sample description
// (`codecConfig`, the avcC / hvcC payload). The walk over the media data
// reads NAL units and slice headers alike for pictures of another size or
// encoder setup, whose pictures then do not decode; the first one shows it.
// `picture` is one sample as stored (length-prefixed NAL units).
bool PictureDecodes(NalCodec codec, std::span<const std::uint8_t> codecConfig,
                    std::span<const std::uint8_t> picture);
