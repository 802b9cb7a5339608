#include "platform/window/sharp_scaler.h"

#include <algorithm>
#include <cstring>

namespace pc_detail {
namespace {

// Blends two pixels of 8-bit channels, two channels at a time: b's weight
// is 0-256 of 256.
inline std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    constexpr std::uint32_t kHalf = 0x00800080u;  // rounds each channel to nearest
    const std::uint32_t evens = ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight + kHalf) >> 8 & 0x00FF00FFu;
    const std::uint32_t odds = ((a >> 8 & 0x00FF00FFu) * keep + (b >> 8 & 0x00FF00FFu) * weight + kHalf) & 0xFF00FF00u;
    return evens | odds;
}

}  // namespace

PictureBox PictureBoxIn(int outputWidth, int outputHeight) {
    PictureBox box;
    if (outputWidth <= 0 || outputHeight <= 0) return box;
    if (outputWidth * 3 > outputHeight * 4) {
        box.height = outputHeight;
        box.width = std::min(outputWidth, (outputHeight * 4 + 1) / 3);
    } else {
        box.width = outputWidth;
        box.height = std::min(outputHeight, (outputWidth * 3 + 2) / 4);
    }
    box.width = std::max(box.width, 1);
    box.height = std::max(box.height, 1);
    box.x = (outputWidth - box.width) / 2;
    box.y = (outputHeight - box.height) / 2;
    return box;
}

std::vector<SharpScaler::Tap> SharpScaler::Taps(int outputs, int inputs) {
    // Output pixel i covers [i, i + 1) * inputs / outputs of the picture's
    // pixels. Counted in units of 1 / outputs, so that the sums are exact.
    std::vector<Tap> taps(static_cast<std::size_t>(outputs));
    const std::int64_t span = inputs;
    for (int i = 0; i < outputs; ++i) {
        const std::int64_t start = std::int64_t{i} * span;
        const std::int64_t end = start + span;
        const std::int64_t first = start / outputs;
        const std::int64_t edge = (first + 1) * outputs;  // where the next picture pixel begins
        Tap tap{static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(first), 0};
        if (end > edge && first + 1 < inputs) {
            // Across an edge: the share of the next pixel, when the output is
            // at least as large as the picture (the window's least size) it
            // covers no third.
            const auto weight = ((end - edge) * 256 + span / 2) / span;
            if (weight >= 256) {
                tap.first = tap.second = static_cast<std::uint16_t>(first + 1);
            } else if (weight > 0) {
                tap.second = static_cast<std::uint16_t>(first + 1);
                tap.weight = static_cast<std::uint16_t>(weight);
            }
        }
        taps[static_cast<std::size_t>(i)] = tap;
    }
    return taps;
}

void SharpScaler::Resize(int width, int height, int sourceWidth, int sourceHeight) {
    constexpr int kMostSource = 65535;  // taps hold picture columns and rows in 16 bits
    width = std::max(width, 1);
    height = std::max(height, 1);
    sourceWidth = std::clamp(sourceWidth, 1, kMostSource);
    sourceHeight = std::clamp(sourceHeight, 1, kMostSource);
    const auto across = static_cast<std::size_t>(sourceWidth);
    const auto down = static_cast<std::size_t>(sourceHeight);
    if (width == width_ && height == height_ && across == sourceWidth_ && down == sourceHeight_) return;
    width_ = width;
    height_ = height;
    sourceWidth_ = across;
    sourceHeight_ = down;
    const auto columns = Taps(width, sourceWidth);
    rows_ = Taps(height, sourceHeight);
    // Across: every column first takes the colour it begins in; the few
    // across an edge are blended after.
    starts_.clear();
    edges_.clear();
    for (std::size_t x = 0; x < columns.size(); ++x) {
        const Tap& tap = columns[x];
        starts_.push_back(tap.first);
        if (tap.weight != 0) edges_.push_back({static_cast<std::uint16_t>(x), tap.first, tap.weight});
    }
    wideRows_.assign(down * static_cast<std::size_t>(width), 0);
    wideOf_.assign(down, 0);
    scaledOnce_ = false;
}

void SharpScaler::Scale(std::span<const std::uint8_t> picture, const std::array<std::uint32_t, 256>& colours,
                        std::uint8_t* out, std::ptrdiff_t pitch) {
    if (width_ == 0) Resize(1, 1);
    ScaleRows(picture, colours, out, pitch, 0, sourceHeight_ - 1);
}

SharpScaler::Rows SharpScaler::ScaleRows(std::span<const std::uint8_t> picture,
                                         const std::array<std::uint32_t, 256>& colours, std::uint8_t* out,
                                         std::ptrdiff_t pitch, std::size_t firstRow, std::size_t lastRow) {
    if (width_ == 0) Resize(1, 1);
    if (picture.size() != sourceWidth_ * sourceHeight_) return {};
    if (!scaledOnce_) {
        firstRow = 0;
        lastRow = sourceHeight_ - 1;
    }
    lastRow = std::min(lastRow, sourceHeight_ - 1);
    if (firstRow > lastRow) return {};
    // Rows below that showed a wide row of these (rows alike) are made anew.
    while (lastRow + 1 < sourceHeight_ && wideOf_[lastRow + 1] >= firstRow && wideOf_[lastRow + 1] <= lastRow)
        ++lastRow;
    scaledOnce_ = true;
    const auto width = static_cast<std::size_t>(width_);
    for (std::size_t y = firstRow; y <= lastRow; ++y) {
        const std::uint8_t* source = picture.data() + y * sourceWidth_;
        // A row like the one above (the background of many a picture) is
        // scaled once: both take the same wide row.
        if (y > 0 && std::memcmp(source, source - sourceWidth_, sourceWidth_) == 0) {
            wideOf_[y] = wideOf_[y - 1];
            continue;
        }
        wideOf_[y] = static_cast<std::uint16_t>(y);
        std::uint32_t* wide = wideRows_.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) wide[x] = colours[source[starts_[x]]];
        for (const Tap& edge : edges_) {
            // Between two pixels of one colour there is nothing to blend: in
            // the areas of a colour that most pictures are made of, and in
            // the whole of a picture filled with one.
            const std::uint8_t left = source[edge.second];
            const std::uint8_t right = source[edge.second + 1];
            if (left != right) wide[edge.first] = Blend(colours[left], colours[right], edge.weight);
        }
    }
    const std::size_t bytes = width * sizeof(std::uint32_t);
    Rows written;
    for (int y = 0; y < height_; ++y) {
        const Tap& tap = rows_[static_cast<std::size_t>(y)];
        const bool touched = (tap.first >= firstRow && tap.first <= lastRow) ||
                             (tap.weight != 0 && tap.second >= firstRow && tap.second <= lastRow);
        if (!touched) continue;
        if (written.count == 0) written.first = y;
        written.count = y - written.first + 1;
        std::uint8_t* row = out + static_cast<std::ptrdiff_t>(y) * pitch;
        const std::size_t upper = wideOf_[tap.first];
        const std::size_t lower = wideOf_[tap.second];
        const auto* first = reinterpret_cast<const std::uint8_t*>(wideRows_.data() + upper * width);
        if (tap.weight == 0 || upper == lower) {
            std::memcpy(row, first, bytes);
            continue;
        }
        const auto* second = reinterpret_cast<const std::uint8_t*>(wideRows_.data() + lower * width);
        // Channel by channel: a loop the compiler turns into vector code.
        const std::uint16_t weight = tap.weight;
        const auto keep = static_cast<std::uint16_t>(256 - weight);
        for (std::size_t i = 0; i < bytes; ++i) {
            row[i] = static_cast<std::uint8_t>((first[i] * keep + second[i] * weight + 128) >> 8);
        }
    }
    return written;
}

}  // namespace pc_detail
