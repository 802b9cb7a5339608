// Throughput of the graphics library's copies on the headless PC, in MB/s,
// beside memcpy of the same bytes in the same run: a whole picture and a
// 32x32 sprite.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "gfx/gfx.h"
#include "platform/pc_headless.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the compiler from dropping copies whose result is never read.
void Touch(void* memory) { asm volatile("" : : "r"(memory) : "memory"); }

// The best of a few timed runs, in MB/s (10^6 bytes a second).
double MegabytesPerSecond(std::size_t bytesPerCall, const std::function<void()>& call) {
    // The highest of the five rates is kept, since an interruption by other work can only lengthen
    // a run, never shorten it.
    double best = 0;
    for (int run = 0; run < 5; ++run) {
        std::size_t calls = 0;
        const auto start = Clock::now();
        auto now = start;
        do {
            // The clock is read once per 64 calls, which spreads its own cost thin even for a
            // 1024-byte sprite. The loop tests the time after a batch, so the divisor below is at
            // least 0.1 s.
            for (int i = 0; i < 64; ++i) call();
            calls += 64;
            now = Clock::now();
        } while (now - start < std::chrono::milliseconds(100));
        const double seconds = std::chrono::duration<double>(now - start).count();
        // A million sprite calls of 1024 bytes in 0.1 s give 1.024e9 / 0.1 / 1e6 = 10240 MB/s.
        best = std::max(best, static_cast<double>(calls * bytesPerCall) / seconds / 1e6);
    }
    return best;
}

// Both rates must be for the same number of bytes a call, or the ratio means nothing: 0.50 says
// the copy takes twice as long as memcpy.
void Row(const char* name, double rate, double memcpyRate) {
    std::printf("  %-28s %9.0f MB/s   %5.2f x memcpy\n", name, rate, rate / memcpyRate);
}

}  // namespace

int main() {
    PcHeadlessStart();
    GfxEnterGraphics();
    // Static, so that the three pictures of 64000 bytes stay off the stack.
    static std::array<std::uint8_t, GFX_PICTURE_SIZE> image;
    static std::array<std::uint8_t, GFX_PICTURE_SIZE> buffer;
    static std::array<std::uint8_t, GFX_PICTURE_SIZE> target;
    // Every other run of 8 pixels transparent, so the masked copy has both to do.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = (i / 8) % 2 ? static_cast<std::uint8_t>(1 + i % 200) : 0;
    buffer = image;
    GfxSetBuffer(buffer.data());

    std::printf("Whole picture (320 x 200, 64000 bytes a call)\n");
    const double memcpyPicture = MegabytesPerSecond(GFX_PICTURE_SIZE, [&] {
        std::memcpy(target.data(), image.data(), GFX_PICTURE_SIZE);
        // The compiler must assume the copied bytes are read here, so it has to carry out the
        // memcpy on each call.
        Touch(target.data());
    });
    std::printf("  %-28s %9.0f MB/s\n", "memcpy", memcpyPicture);
    Row("GfxPutImage",
        MegabytesPerSecond(GFX_PICTURE_SIZE,
                           [&] {
                               GfxPutImage(0, 0, 320, 200, image.data());
                               Touch(buffer.data());
                           }),
        memcpyPicture);
    Row("GfxPutImage4",
        MegabytesPerSecond(GFX_PICTURE_SIZE,
                           [&] {
                               GfxPutImage4(0, 0, 320, 200, image.data());
                               Touch(buffer.data());
                           }),
        memcpyPicture);
    Row("GfxShowBuffer",
        MegabytesPerSecond(GFX_PICTURE_SIZE,
                           [&] {
                               GfxShowBuffer();
                               // The result is looked for in video memory here, not in the buffer
                               // as in the other rows.
                               Touch(PcVideoMemory());
                           }),
        memcpyPicture);
    // The transparent pixels count in the rate too, so the figure is per pixel of the picture and
    // not per pixel written.
    Row("GfxPutImageMasked (half 0)",
        MegabytesPerSecond(GFX_PICTURE_SIZE,
                           [&] {
                               GfxPutImageMasked(0, 0, 320, 200, image.data());
                               Touch(buffer.data());
                           }),
        memcpyPicture);

    constexpr int kSprite = 32;
    constexpr std::size_t kSpriteBytes = kSprite * kSprite;
    std::printf("Sprite (32 x 32, 1024 bytes a call, rows 320 bytes apart)\n");
    // The width as a library sees it: known only at run time.
    volatile int spriteWidth = kSprite;
    const double memcpySprite = MegabytesPerSecond(kSpriteBytes, [&] {
        // Read once a call into a local: the volatile hides the 32 from the compiler, which could
        // otherwise turn each row's memcpy into a few fixed moves. Row 1 copies image bytes 32-63
        // to target bytes 420-451.
        const auto width = static_cast<std::size_t>(spriteWidth);
        for (std::size_t r = 0; r < width; ++r)
            std::memcpy(target.data() + r * 320 + 100, image.data() + r * width, width);
        Touch(target.data());
    });
    std::printf("  %-28s %9.0f MB/s\n", "memcpy, row by row", memcpySprite);
    Row("GfxPutImage",
        MegabytesPerSecond(kSpriteBytes,
                           [&] {
                               GfxPutImage(100, 50, kSprite, kSprite, image.data());
                               Touch(buffer.data());
                           }),
        memcpySprite);
    Row("GfxPutImage4",
        MegabytesPerSecond(kSpriteBytes,
                           [&] {
                               GfxPutImage4(100, 50, kSprite, kSprite, image.data());
                               Touch(buffer.data());
                           }),
        memcpySprite);
    Row("GfxPutImageMasked (half 0)",
        MegabytesPerSecond(kSpriteBytes,
                           [&] {
                               // In rows of 32 the runs of 8 line up: columns 0-7 and 16-23 are 0,
                               // which is 512 of the 1024 pixels.
                               GfxPutImageMasked(100, 50, kSprite, kSprite, image.data());
                               Touch(buffer.data());
                           }),
        memcpySprite);
    return 0;
}
