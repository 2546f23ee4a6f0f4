// Synthetic sprite frames for the benchmarks: pixel and mask rows shaped like
// game sprites (an oval outline, colour lists, fills, player colours,
// shadows, short gaps) or like the worst case (one-pixel runs), and a small
// SLP writer that stores them with copy commands or with runs only.
#pragma once

#include <cstdint>
#include <vector>

#include "host/bytes.h"

namespace pixform::bench {

// REALISTIC: sprite-like rows. ONE_PIXEL_RUNS: every pixel changes class
// (opaque, shadow, player colour, transparent in turn), so each pixel is a
// command of its own. ONE_PIXEL_FILLS: every pixel opaque, each a colour
// other than its neighbour's, so the run encoder writes one Fill per pixel.
enum class Content { REALISTIC, ONE_PIXEL_RUNS, ONE_PIXEL_FILLS };

// How make_slp stores the rows: COPIES as sprite tools do (colour lists as
// SmallCopy/LargeCopy/PlayerCopy, runs as Fill/PlayerFill/ShadowRun), or
// RUNS_ONLY as pixform's own encoder does.
enum class Storage { COPIES, RUNS_ONLY };

// One frame as the bitmaps hold it: `width` bytes per row, top row first.
struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    Bytes pixels;
    Bytes mask;
};

// A small xorshift generator: the same frames on every run.
struct Random {
    uint32_t state;
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int32_t in(int32_t low, int32_t high) { return low + int32_t(next() % uint32_t(high - low + 1)); }
};

Frame make_frame(int32_t width, int32_t height, Content content, uint32_t seed);

// A whole SLP file holding the frames.
Bytes make_slp(const std::vector<Frame>& frames, Storage storage);

int64_t pixel_count(const std::vector<Frame>& frames);

}  // namespace pixform::bench
