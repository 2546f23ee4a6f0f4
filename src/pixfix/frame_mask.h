// What an image's pixels do to its frame's mask: alpha 0 clears the mask,
// painted pixels that the mask hides are counted (and made opaque when
// asked), and a mask is made from transparency alone. Pure: bitmaps in the
// layout that pixfix writes in, changed in place; reads no file.
#pragma once

#include <cstdint>

#include "host/bytes.h"
#include "pixfix/colour_map.h"

namespace pixform::pixfix {

// What one image did to its mask.
struct MaskChanges {
    int64_t made_transparent = 0;  // mask pixels set to 0 where the image's alpha is 0
    int64_t painted_hidden = 0;    // image pixels not entry 0 where the mask holds 0
    int64_t made_opaque = 0;       // of those, the ones set to 255
};

// The image's transparency (`transparent`: 1 for each pixel of alpha 0,
// from the top-left pixel; empty when none is), then its painted pixels
// where the mask then holds 0: counted, and made 255 when `grow`. Both
// bitmaps are width x height.
MaskChanges apply_image_to_mask(Bytes& mask_bitmap, const Bytes& image_bitmap, const Bytes& transparent,
                                int32_t width, int32_t height, bool grow);

// A mask of 0 where `transparent` marks a pixel and 255 elsewhere.
Bytes mask_from_transparency(int32_t width, int32_t height, const Bytes& transparent, const Palette& palette);

}  // namespace pixform::pixfix
