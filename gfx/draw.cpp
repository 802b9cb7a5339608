#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "gfx/gfx.h"
#include "gfx/internal.h"
#include "platform/pc.h"

using gfx_detail::DrawingBuffer;
using gfx_detail::Required;

namespace {

// The part of a rectangle that lies on the picture, and how far into the
// rectangle it begins. Computed in int, so no 16-bit sum can wrap.
struct Visible {
    int column;
    int row;
    int width;
    int height;
    int skipColumns;
    int skipRows;
};

std::optional<Visible> Clip(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return std::nullopt;
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + w, GFX_WIDTH);
    const int bottom = std::min(y + h, GFX_HEIGHT);
    if (left >= right || top >= bottom) return std::nullopt;
    return Visible{left, top, right - left, bottom - top, left - x, top - y};
}

using RowOperation = void (*)(std::uint8_t* destination, const std::uint8_t* source, int count);

// Hands each visible row of the image to Row(destination, source, bytes):
// the image read at pitch w, the picture at pitch 320. Row is a template
// argument and everything here is inlined: a sprite's rows are short, and a
// call per row cost the masked copy a third of its speed.
template <RowOperation Row>
[[gnu::always_inline]] inline void ForEachVisibleRow(std::uint8_t* buffer, int x, int y, int w, int h,
                                                     const std::uint8_t* image) {
    const auto visible = Clip(x, y, w, h);
    if (!visible) return;
    const auto* source = image + static_cast<std::size_t>(visible->skipRows) * w + visible->skipColumns;
    auto* destination = buffer + visible->row * GFX_WIDTH + visible->column;
    for (int r = 0; r < visible->height; ++r) {
        Row(destination, source, visible->width);
        source += w;
        destination += GFX_WIDTH;
    }
}

// Opaque rows: one move each (memmove, as an image may lie in the buffer).
[[gnu::always_inline]] inline void CopyRow(std::uint8_t* destination, const std::uint8_t* source, int count) {
    std::memmove(destination, source, static_cast<std::size_t>(count));
}

// Sixteen bytes at a time: a byte of the image that is not 0 replaces the
// destination's, a 0 keeps it (the compiler's vector types: SSE2 on x86-64).
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline void MaskRow(std::uint8_t* destination, const std::uint8_t* source, int count) {
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        Bytes16 s;
        std::memcpy(&s, source + i, sizeof s);
        Bytes16 d;
        std::memcpy(&d, destination + i, sizeof d);
        const auto keep = reinterpret_cast<Bytes16>(s == 0);  // 0xFF where the image is transparent
        d = (d & keep) | (s & ~keep);
        std::memcpy(destination + i, &d, sizeof d);
    }
    for (; i < count; ++i) {
        if (source[i] != 0) destination[i] = source[i];
    }
}

void ShowRows(const std::uint8_t* buffer, int x, int y, int w, int h) {
    auto* screen = PcVideoMemory();
    if (buffer == screen) return;  // the rectangle is already there
    const auto visible = Clip(x, y, w, h);
    if (!visible) return;
    const std::size_t start = static_cast<std::size_t>(visible->row) * GFX_WIDTH + visible->column;
    for (int r = 0; r < visible->height; ++r) {
        const std::size_t at = start + static_cast<std::size_t>(r) * GFX_WIDTH;
        std::memmove(screen + at, buffer + at, static_cast<std::size_t>(visible->width));
    }
}

bool OnPicture(int x, int y) { return x >= 0 && x < GFX_WIDTH && y >= 0 && y < GFX_HEIGHT; }

// The image copies: the checks, the one wait of a Synced form before the
// first row, then the rows.
template <RowOperation Row>
[[gnu::always_inline]] inline void PutImage(const char* operation, bool synced, int x, int y, int w, int h,
                                            const std::uint8_t* image) {
    auto* buffer = DrawingBuffer(operation);
    Required(image, operation, "no image");
    if (synced) GfxWaitRetrace();
    ForEachVisibleRow<Row>(buffer, x, y, w, h, image);
}

}  // namespace

void GfxPutImage(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, const std::uint8_t* image) {
    PutImage<CopyRow>("GfxPutImage", false, x, y, w, h, image);
}

void GfxPutImageSynced(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, const std::uint8_t* image) {
    PutImage<CopyRow>("GfxPutImageSynced", true, x, y, w, h, image);
}

void GfxPutImageMasked(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, const std::uint8_t* image) {
    PutImage<MaskRow>("GfxPutImageMasked", false, x, y, w, h, image);
}

void GfxPutImageMaskedSynced(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                             const std::uint8_t* image) {
    PutImage<MaskRow>("GfxPutImageMaskedSynced", true, x, y, w, h, image);
}

// The 4-byte forms move whole rows as the opaque copy does: a row move is at
// least as fast as 32-bit units, and any width is copied in full.
void GfxPutImage4(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, const std::uint8_t* image) {
    PutImage<CopyRow>("GfxPutImage4", false, x, y, w, h, image);
}

void GfxPutImage4Synced(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, const std::uint8_t* image) {
    PutImage<CopyRow>("GfxPutImage4Synced", true, x, y, w, h, image);
}

void GfxShowRegion(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
    ShowRows(DrawingBuffer("GfxShowRegion"), x, y, w, h);
}

void GfxShowRegionSynced(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
    const auto* buffer = DrawingBuffer("GfxShowRegionSynced");
    GfxWaitRetrace();
    ShowRows(buffer, x, y, w, h);
}

std::uint8_t GfxGetPixel(std::int16_t x, std::int16_t y) {
    if (!OnPicture(x, y)) return 0;
    return PcVideoMemory()[y * GFX_WIDTH + x];
}

void GfxPutPixel(std::int16_t x, std::int16_t y, std::uint16_t colour) {
    auto* buffer = DrawingBuffer("GfxPutPixel");
    if (OnPicture(x, y)) buffer[y * GFX_WIDTH + x] = static_cast<std::uint8_t>(colour & 0xFF);
}

void GfxLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint16_t colour) {
    auto* buffer = DrawingBuffer("GfxLine");
    // Each end clamped on its own: x to 0-318, a y above 199 to 198.
    const auto clampX = [](int x) { return std::clamp(x, 0, GFX_WIDTH - 2); };
    const auto clampY = [](int y) { return y > GFX_HEIGHT - 1 ? GFX_HEIGHT - 2 : std::max(y, 0); };
    int x = clampX(x1);
    int y = clampY(y1);
    const int endX = clampX(x2);
    const int endY = clampY(y2);
    const int dx = endX - x;
    const int dy = endY - y;
    const int ax = 2 * std::abs(dx);
    const int ay = 2 * std::abs(dy);
    const int sx = dx < 0 ? -1 : 1;
    const int sy = dy < 0 ? -1 : 1;
    const auto pixel = static_cast<std::uint8_t>(colour & 0xFF);
    if (ax > ay) {
        int e = ay - ax / 2;
        while (x != endX) {
            buffer[y * GFX_WIDTH + x] = pixel;
            if (e >= 0) {
                y += sy;
                e -= ax;
            }
            x += sx;
            e += ay;
        }
    } else {
        int e = ax - ay / 2;
        while (y != endY) {
            buffer[y * GFX_WIDTH + x] = pixel;
            if (e >= 0) {
                x += sx;
                e -= ay;
            }
            y += sy;
            e += ax;
        }
    }
}
