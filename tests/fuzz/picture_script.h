// The picture writers' fuzz targets read their input as a script of frames:
// four bytes of terminal (columns, rows, cell width and height, each the
// target's own range), four that seed the first picture and its colours,
// then steps of six bytes, each a change to the picture or its colours, a
// new terminal size, a Forget(), or a frame sent (12 at most); the end sends
// a last one.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/pc.h"

namespace fuzz_picture {

inline constexpr int kWidth = static_cast<int>(PC_PICTURE_WIDTH);
inline constexpr int kHeight = static_cast<int>(PC_PICTURE_HEIGHT);
// Frames sent a script at most, besides the first and the last: each is a
// whole encoding and decoding, and more of them find nothing new.
inline constexpr int kMostFrames = 12;

struct Frame {
    std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(PC_PICTURE_SIZE);
    std::array<std::uint8_t, PC_DAC_SIZE> dac{};

    std::span<const std::uint8_t, PC_PICTURE_SIZE> Picture() const {
        return std::span<const std::uint8_t, PC_PICTURE_SIZE>(picture.data(), PC_PICTURE_SIZE);
    }
    std::uint8_t& At(int x, int y) { return picture[static_cast<std::size_t>(y * kWidth + x)]; }
};

enum class Step { kChange, kResize, kForget, kSend };

// A small generator of the script's own, so that one byte can seed a
// picture of noise or of bands.
struct Noise {
    std::uint32_t state;
    std::uint8_t Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    }
};

inline void Seed(Frame& frame, std::span<const std::uint8_t, 4> seed) {
    Noise noise{std::uint32_t{seed[0]} << 24 | std::uint32_t{seed[1]} << 16 | std::uint32_t{seed[2]} << 8 | seed[3]};
    for (auto& component : frame.dac) component = static_cast<std::uint8_t>(noise.Next() & 63);
    // Bands of one entry (which compress), noise (which does not), or both.
    const int kind = seed[0] % 3;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const auto band = static_cast<std::uint8_t>((x / (1 + seed[1] % 32) + y / (1 + seed[2] % 16)) * (1 + seed[3] % 7));
            frame.At(x, y) = kind == 0 ? band : kind == 1 ? noise.Next() : static_cast<std::uint8_t>(band ^ (noise.Next() & 3));
        }
    }
}

// One step of six bytes: what it does to the frame (or says to do).
inline Step Apply(Frame& frame, std::span<const std::uint8_t, 6> op) {
    switch (op[0] % 8) {
        case 0:
        case 1: {  // a box of one entry
            const int x = op[1] * kWidth / 256, y = op[2] * kHeight / 256;
            const int right = std::min(kWidth, x + 1 + op[3] * kWidth / 256);
            const int bottom = std::min(kHeight, y + 1 + op[4] * kHeight / 256);
            for (int yy = y; yy < bottom; ++yy) {
                for (int xx = x; xx < right; ++xx) frame.At(xx, yy) = op[5];
            }
            return Step::kChange;
        }
        case 2: {  // a box of noise
            Noise noise{std::uint32_t{op[5]} * 2654435761u + op[1]};
            const int x = op[1] * kWidth / 256, y = op[2] * kHeight / 256;
            const int right = std::min(kWidth, x + 1 + op[3] * kWidth / 256);
            const int bottom = std::min(kHeight, y + 1 + op[4] * kHeight / 256);
            for (int yy = y; yy < bottom; ++yy) {
                for (int xx = x; xx < right; ++xx) frame.At(xx, yy) = noise.Next();
            }
            return Step::kChange;
        }
        case 3: {  // a colour, or a run of them rotated as a cycle does
            if (op[4] & 1) {
                const std::size_t first = op[1], last = std::max<std::size_t>(first, op[2]);
                std::rotate(frame.dac.begin() + static_cast<std::ptrdiff_t>(first * 3),
                            frame.dac.begin() + static_cast<std::ptrdiff_t>(first * 3 + 3),
                            frame.dac.begin() + static_cast<std::ptrdiff_t>(last * 3 + 3));
            } else {
                // The DAC holds 6 bits: the two above them must count for nothing.
                for (std::size_t c = 0; c < 3; ++c) frame.dac[std::size_t{op[1]} * 3 + c] = op[2 + c];
            }
            return Step::kChange;
        }
        case 4: return Step::kResize;
        case 5: return Step::kForget;
        default: return Step::kSend;
    }
}

}  // namespace fuzz_picture
