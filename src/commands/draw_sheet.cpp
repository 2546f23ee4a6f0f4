// The sprite sheet: which frames are drawn, the cell and sheet sizes, each
// frame's rows decoded and painted in RGBA over the background, the hot-spot
// crosses and the scaling. A frame that fails to decode is left empty and
// the sheet drawn again without it, so only damaged files pay a second pass.
#include "commands/draw_sheet.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "bmp/bmp_template.h"
#include "commands/export_frame.h"
#include "host/failure.h"
#include "slp/decode_row.h"

namespace pixform {

namespace {

const char* const NO_FRAME = "the file holds no frame";
const char* const NOTHING_TO_DRAW = "no frame to draw: every frame chosen is empty or has no pixels";
const char* const NO_IMAGE = "its record marks it as holding no image";
const char* const SIZE_OUTSIDE = "its size lies outside 0 to 32767";
constexpr int64_t CROSS_ARM = 3;  // pixels of the cross each way from the hot-spot
constexpr uint8_t SHADOW_ALPHA = 128;
constexpr uint8_t AMBIGUOUS_PLAYER = 1;  // player 1 paints player colour byte 104 as 120, a shadow's bytes

struct Chosen {
    int32_t frame;
    FrameRecord record;
    bool drawn;
};

struct Layout {
    int64_t left = 0, top = 0;  // of the union, relative to the hot-spot
    int64_t cell_width = 0, cell_height = 0;
    int64_t width = 0, height = 0;  // before scaling
};

std::string frame_range_refusal(const SheetChoices& choices, int32_t in_file)
{
    return "no frame in " + std::to_string(choices.first_frame) + "-" + std::to_string(choices.last_frame) +
           ": the file has " + std::to_string(in_file) + (in_file == 1 ? " frame" : " frames");
}

int32_t default_columns(int32_t count)
{
    int32_t n = 1;
    while (int64_t(n) * n < count) ++n;
    return n;
}

Layout lay_out(const std::vector<Chosen>& chosen, int32_t columns, int32_t rows)
{
    Layout l;
    bool any = false;
    int64_t right = 0, bottom = 0;
    for (const Chosen& c : chosen) {
        const FrameRecord& r = c.record;
        if (!c.drawn || r.width == 0 || r.height == 0) continue;  // a frame of no pixels widens nothing
        const int64_t x0 = -int64_t(r.center_x), y0 = -int64_t(r.center_y);
        if (!any || x0 < l.left) l.left = x0;
        if (!any || y0 < l.top) l.top = y0;
        if (!any || x0 + r.width > right) right = x0 + r.width;
        if (!any || y0 + r.height > bottom) bottom = y0 + r.height;
        any = true;
    }
    if (!any) return l;
    l.cell_width = right - l.left;
    l.cell_height = bottom - l.top;
    l.width = columns * l.cell_width + (columns - 1);
    l.height = rows * l.cell_height + (rows - 1);
    return l;
}

// The pixel bytes of the three visible classes.
struct Paint {
    uint8_t colour[256][4];
    uint8_t shadow[4];
};

Paint make_paint(const SheetChoices& choices)
{
    Paint p;
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = palette_colour(i);
        p.colour[i][0] = uint8_t(c >> 16);
        p.colour[i][1] = uint8_t(c >> 8);
        p.colour[i][2] = uint8_t(c);
        p.colour[i][3] = 255;
    }
    if (choices.background) {  // black at alpha 128 over the colour, rounded to the nearest value
        for (int k = 0; k < 3; ++k) p.shadow[k] = uint8_t((choices.background_rgb[k] * 127 + 127) / 255);
        p.shadow[3] = 255;
    } else {
        p.shadow[0] = p.shadow[1] = p.shadow[2] = 0;
        p.shadow[3] = SHADOW_ALPHA;
    }
    return p;
}

// Room for one decoded row, twice: the player's colours, and player 0's to
// tell shadows from player colour 104 when player 1 paints both as 120.
struct RowRoom {
    std::unique_ptr<uint8_t[]> bytes{new uint8_t[4 * MAX_ROW_BYTES]};
    uint8_t* pixels() { return bytes.get(); }
    uint8_t* mask() { return bytes.get() + MAX_ROW_BYTES; }
    uint8_t* plain_pixels() { return bytes.get() + 2 * MAX_ROW_BYTES; }
    uint8_t* plain_mask() { return bytes.get() + 3 * MAX_ROW_BYTES; }
};

// Decodes every row of the frame; paints them when `out` is given, its top
// left pixel at `out`. Fails as the decoder does on a damaged row. A row is
// painted up to the frame's width; pixels its commands do not reach stay
// background.
void draw_frame(const SlpFile& file, const FrameRecord& record, const SheetChoices& choices,
                const Paint& paint, RowRoom& room, uint8_t* out, size_t stride)
{
    for (int64_t y = 0; y < record.height; ++y) {
        const OutlineEntry outline = read_outline_entry(file, record, y);
        const int32_t offset = read_command_offset(file, record, y);
        const size_t length =
            decode_row(file, offset, outline, record.width, choices.player, room.pixels(), room.mask());
        if (!out) continue;
        const size_t n = std::min(length, size_t(record.width));
        const uint8_t* pixels = room.pixels();
        const uint8_t* mask = room.mask();
        const uint8_t* plain = nullptr;
        if (choices.player == AMBIGUOUS_PLAYER) {
            for (size_t x = 0; x < n; ++x)
                if (mask[x] == MASK_SHADOW && pixels[x] == MASK_SHADOW) {
                    decode_row(file, offset, outline, record.width, 0, room.plain_pixels(),
                               room.plain_mask());
                    plain = room.plain_pixels();
                    break;
                }
        }
        uint8_t* row = out + size_t(y) * stride;
        for (size_t x = 0; x < n; ++x) {
            const uint8_t m = mask[x];
            if (m == MASK_TRANSPARENT) continue;
            const bool shadow =
                m == MASK_SHADOW && pixels[x] == MASK_SHADOW && (!plain || plain[x] == MASK_SHADOW);
            std::memcpy(row + 4 * x, shadow ? paint.shadow : paint.colour[pixels[x]], 4);
        }
    }
}

// The sheet's pixels start as 0, transparent; a background colour is laid
// over them.
void fill_background(Bytes& rgba, const SheetChoices& choices)
{
    if (!choices.background) return;
    const uint8_t pixel[4] = {choices.background_rgb[0], choices.background_rgb[1], choices.background_rgb[2],
                              255};
    for (size_t i = 0; i < rgba.size(); i += 4) std::memcpy(&rgba[i], pixel, 4);
}

void draw_cross(uint8_t* cell, size_t stride, const Layout& l)
{
    const int64_t hx = -l.left, hy = -l.top;
    const uint8_t pixel[4] = {CROSS_RGB[0], CROSS_RGB[1], CROSS_RGB[2], 255};
    for (int64_t d = -CROSS_ARM; d <= CROSS_ARM; ++d) {
        const int64_t points[2][2] = {{hx + d, hy}, {hx, hy + d}};
        for (const auto& p : points)
            if (p[0] >= 0 && p[0] < l.cell_width && p[1] >= 0 && p[1] < l.cell_height)
                std::memcpy(cell + size_t(p[1]) * stride + 4 * size_t(p[0]), pixel, 4);
    }
}

Bytes scaled(const Bytes& rgba, size_t width, size_t height, size_t scale)
{
    Bytes out(rgba.size() * scale * scale);
    const size_t out_stride = width * scale * 4;
    for (size_t y = 0; y < height; ++y) {
        uint8_t* first = &out[y * scale * out_stride];
        const uint8_t* in = &rgba[y * width * 4];
        for (size_t x = 0; x < width; ++x)
            for (size_t k = 0; k < scale; ++k) std::memcpy(first + (x * scale + k) * 4, in + x * 4, 4);
        for (size_t k = 1; k < scale; ++k) std::memcpy(first + k * out_stride, first, out_stride);
    }
    return out;
}

}  // namespace

Sheet draw_sheet(const SlpFile& file, const SheetChoices& choices)
{
    Sheet sheet;
    const int32_t in_file = std::min(read_frame_count(file), MAX_FRAME_NUMBER);
    if (in_file < 1) {
        sheet.refusal = NO_FRAME;
        return sheet;
    }
    const int32_t first = std::max(choices.first_frame, 1), last = std::min(choices.last_frame, in_file);
    if (first > last) {
        sheet.refusal = frame_range_refusal(choices, in_file);
        return sheet;
    }

    std::vector<Chosen> chosen;
    std::vector<EmptyFrame> empty;
    for (int32_t n = first; n <= last; ++n) {
        const FrameRecord r = read_frame_record(file, n);
        const char* why = nullptr;
        if (r.center_x <= CENTER_FLOOR || r.center_y <= CENTER_FLOOR)
            why = NO_IMAGE;
        else if (r.width < 0 || r.width > MAX_FRAME_SIDE || r.height < 0 || r.height > MAX_FRAME_SIDE)
            why = SIZE_OUTSIDE;
        chosen.push_back(Chosen{n, r, why == nullptr});
        if (why) empty.push_back(EmptyFrame{n, why});
    }
    sheet.frames = int32_t(chosen.size());
    sheet.columns =
        choices.columns > 0 ? std::min(choices.columns, sheet.frames) : default_columns(sheet.frames);
    sheet.rows = (sheet.frames + sheet.columns - 1) / sheet.columns;

    const Paint paint = make_paint(choices);
    RowRoom room;
    // A frame that fails to decode counts for nothing, so the frames are
    // tried first where that decides the size: when the sheet of every frame
    // would be too large. Otherwise failures show while drawing, and the
    // sheet is drawn again without them.
    bool tried = false;
    for (;;) {
        std::sort(empty.begin(), empty.end(),
                  [](const EmptyFrame& a, const EmptyFrame& b) { return a.frame < b.frame; });
        sheet.empty = empty;
        Bytes().swap(sheet.rgba);  // a sheet drawn before a frame failed, given back first
        const Layout l = lay_out(chosen, sheet.columns, sheet.rows);
        if (l.cell_width == 0) {
            sheet.refusal = NOTHING_TO_DRAW;
            return sheet;
        }
        const int64_t width = l.width * choices.scale, height = l.height * choices.scale;
        if (width > choices.largest_side || height > choices.largest_side) {
            if (tried) {
                sheet.refusal = "the sheet would be " + std::to_string(width) + " x " +
                                std::to_string(height) + " pixels, more than " +
                                std::to_string(choices.largest_side) + " a side";
                return sheet;
            }
            for (Chosen& c : chosen) {
                if (!c.drawn) continue;
                try {
                    draw_frame(file, c.record, choices, paint, room, nullptr, 0);
                } catch (const Failure& failure) {  // a damaged frame stays empty
                    c.drawn = false;
                    empty.push_back(EmptyFrame{c.frame, failure.what});
                }
            }
            tried = true;
            continue;
        }
        sheet.rgba.resize(size_t(l.width * l.height * 4));  // after the swap above: every byte 0
        fill_background(sheet.rgba, choices);
        const size_t stride = size_t(l.width) * 4;
        bool failed = false;
        for (size_t i = 0; i < chosen.size(); ++i) {
            Chosen& c = chosen[i];
            if (!c.drawn) continue;
            const size_t cell_x = (i % size_t(sheet.columns)) * size_t(l.cell_width + 1);
            const size_t cell_y = (i / size_t(sheet.columns)) * size_t(l.cell_height + 1);
            uint8_t* cell = &sheet.rgba[cell_y * stride + cell_x * 4];
            // A frame of no pixels lies outside the union: its rows are
            // still decoded, for the decoder's verdict, but go nowhere.
            uint8_t* at = nullptr;
            if (c.record.width > 0 && c.record.height > 0) {
                const size_t at_x = size_t(-int64_t(c.record.center_x) - l.left);
                const size_t at_y = size_t(-int64_t(c.record.center_y) - l.top);
                at = cell + at_y * stride + at_x * 4;
            }
            try {
                draw_frame(file, c.record, choices, paint, room, at, stride);
            } catch (const Failure& failure) {  // a damaged frame stays empty
                c.drawn = false;
                empty.push_back(EmptyFrame{c.frame, failure.what});
                failed = true;
            }
            if (choices.hotspot && c.drawn) draw_cross(cell, stride, l);
        }
        if (failed) continue;
        sheet.cell_width = l.cell_width;
        sheet.cell_height = l.cell_height;
        sheet.width = int32_t(width);
        sheet.height = int32_t(height);
        if (choices.scale > 1)
            sheet.rgba = scaled(sheet.rgba, size_t(l.width), size_t(l.height), size_t(choices.scale));
        return sheet;
    }
}

}  // namespace pixform
