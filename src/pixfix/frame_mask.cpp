// The mask pass over a frame: one look at each pixel of the image, its
// transparency and its mask, row by row in the bitmaps as laid out.
#include "pixfix/frame_mask.h"

#include "bmp/bmp_template.h"
#include "pixfix/fix_frame.h"

namespace pixform::pixfix {

namespace {

constexpr uint8_t TRANSPARENT = 0;
constexpr uint8_t OPAQUE_PIXEL = 255;

// Where row y (from the top) of a bitmap laid out bottom row first starts.
size_t row_at(int32_t height, int32_t y, size_t stride)
{
    return BMP_HEADER_SIZE + size_t(height - 1 - y) * stride;
}

}  // namespace

MaskChanges apply_image_to_mask(Bytes& mask_bitmap, const Bytes& image_bitmap, const Bytes& transparent,
                                int32_t width, int32_t height, bool grow)
{
    MaskChanges changes;
    const size_t stride = size_t(row_stride(width));
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* mask = mask_bitmap.data() + row_at(height, y, stride);
        const uint8_t* image = image_bitmap.data() + row_at(height, y, stride);
        const uint8_t* clear = transparent.empty() ? nullptr : transparent.data() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            if (clear != nullptr && clear[x] != 0) {
                changes.made_transparent += mask[x] != TRANSPARENT;
                mask[x] = TRANSPARENT;
            } else if (mask[x] == TRANSPARENT && image[x] != 0) {
                ++changes.painted_hidden;
                if (grow) {
                    mask[x] = OPAQUE_PIXEL;
                    ++changes.made_opaque;
                }
            }
        }
    }
    return changes;
}

Bytes mask_from_transparency(int32_t width, int32_t height, const Bytes& transparent, const Palette& palette)
{
    Bytes numbers(transparent.size());
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = transparent[i] != 0 ? TRANSPARENT : OPAQUE_PIXEL;
    return lay_out_bitmap(width, height, numbers, palette);
}

}  // namespace pixform::pixfix
