// Whether a terminal's picture, read back from a screenshot, is a headless
// frame pixel for pixel: every screen pixel of the box where the picture
// lies must be the frame's pixel nearest its middle, as kitty scales an
// image (within 2 of 255 a component; where the middle falls on the line
// between two frame pixels, either). A frame of rows stretched or shifted
// by one fails at every edge it moves.
// PICTURE_COMPARE_LIST in the environment lists the first mismatches.
//   picture_compare SCREEN.ppm X Y WIDTH HEIGHT FRAME.png...
// Status 0 when one of the frames matches (its name printed), 1 when none
// does (the nearest one's mismatches printed), 2 on bad input.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Rgb8 {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;  // 3 a pixel, rows top down

    std::array<int, 3> At(int x, int y) const {
        const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return {bytes[at], bytes[at + 1], bytes[at + 2]};
    }
};

// The next word of a PPM header, past blanks and # comments.
std::string HeaderWord(std::istream& in) {
    std::string word;
    while (in >> word && word[0] == '#') in.ignore(1 << 20, '\n');
    return word;
}

// A binary PPM of maxval 255, as ImageMagick writes one.
bool ReadPpm(const char* path, Rgb8& image) {
    std::ifstream in(path, std::ios::binary);
    const std::string magic = HeaderWord(in);
    image.width = std::atoi(HeaderWord(in).c_str());
    image.height = std::atoi(HeaderWord(in).c_str());
    const int maxval = std::atoi(HeaderWord(in).c_str());
    if (!in || magic != "P6" || maxval != 255 || image.width <= 0 || image.height <= 0 || image.width > 16384 ||
        image.height > 16384) {
        return false;
    }
    in.get();
    image.bytes.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
    in.read(reinterpret_cast<char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
    return static_cast<std::size_t>(in.gcount()) == image.bytes.size();
}

bool ReadPng(const char* path, Rgb8& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path) == 0) return false;
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.bytes.resize(PNG_IMAGE_SIZE(png));
    const bool read = png_image_finish_read(&png, nullptr, image.bytes.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return read;
}

bool Near(const std::array<int, 3>& a, const std::array<int, 3>& b) {
    for (std::size_t c = 0; c < 3; ++c) {
        if (std::abs(a[c] - b[c]) > 2) return false;
    }
    return true;
}

constexpr double kTie = 1.0 / 64;

struct Verdict {
    long wrong = 0;
    std::string first;
};

// Given up once more than stopAfter are wrong: it cannot be the nearest.
Verdict Compare(const Rgb8& screen, int boxX, int boxY, int boxWidth, int boxHeight, const Rgb8& frame,
                long stopAfter) {
    Verdict verdict;
    for (int sy = 0; sy < boxHeight && verdict.wrong <= stopAfter; ++sy) {
        // The frame's coordinates of the screen pixel's middle.
        const double v = (sy + 0.5) * frame.height / boxHeight;
        const int nearestY = std::min(frame.height - 1, static_cast<int>(v));
        for (int sx = 0; sx < boxWidth; ++sx) {
            const double u = (sx + 0.5) * frame.width / boxWidth;
            const int nearestX = std::min(frame.width - 1, static_cast<int>(u));
            const auto got = screen.At(boxX + sx, boxY + sy);
            const auto nearest = frame.At(nearestX, nearestY);
            if (Near(got, nearest)) continue;
            // A middle that falls on the line between two frame pixels (within
            // a GPU's rounding) may take either.
            bool tie = false;
            for (const double dy : {-kTie, kTie}) {
                for (const double dx : {-kTie, kTie}) {
                    const int tx = std::clamp(static_cast<int>(std::floor(u + dx)), 0, frame.width - 1);
                    const int ty = std::clamp(static_cast<int>(std::floor(v + dy)), 0, frame.height - 1);
                    tie = tie || Near(got, frame.At(tx, ty));
                }
            }
            if (tie) continue;
            if (std::getenv("PICTURE_COMPARE_LIST") != nullptr && verdict.wrong < 40) {
                std::fprintf(stderr, "screen %d,%d (frame %.3f,%.3f): %d,%d,%d, not %d,%d,%d\n", sx, sy, u, v, got[0],
                             got[1], got[2], nearest[0], nearest[1], nearest[2]);
            }
            if (verdict.wrong++ == 0) {
                char text[160];
                std::snprintf(text, sizeof text, "screen %d,%d (frame %d,%d): #%02X%02X%02X, not #%02X%02X%02X", sx, sy,
                              nearestX, nearestY, got[0], got[1], got[2], nearest[0], nearest[1], nearest[2]);
                verdict.first = text;
            }
        }
    }
    return verdict;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: picture_compare SCREEN.ppm X Y WIDTH HEIGHT FRAME.png...\n");
        return 2;
    }
    Rgb8 screen;
    if (!ReadPpm(argv[1], screen)) {
        std::fprintf(stderr, "picture_compare: cannot read %s as a PPM\n", argv[1]);
        return 2;
    }
    const int boxX = std::atoi(argv[2]), boxY = std::atoi(argv[3]);
    const int boxWidth = std::atoi(argv[4]), boxHeight = std::atoi(argv[5]);
    if (boxX < 0 || boxY < 0 || boxWidth <= 0 || boxHeight <= 0 || boxX + boxWidth > screen.width ||
        boxY + boxHeight > screen.height) {
        std::fprintf(stderr, "picture_compare: the box %dx%d+%d+%d is not inside the %dx%d screenshot\n", boxWidth,
                     boxHeight, boxX, boxY, screen.width, screen.height);
        return 2;
    }
    Verdict best{boxWidth * static_cast<long>(boxHeight) + 1, ""};
    std::string bestName;
    for (int i = 6; i < argc; ++i) {
        Rgb8 frame;
        if (!ReadPng(argv[i], frame)) {
            std::fprintf(stderr, "picture_compare: cannot read %s as a PNG\n", argv[i]);
            return 2;
        }
        // Past 1 % wrong a frame is plainly not it: counted no further.
        const long enough = std::max(1L, boxWidth * static_cast<long>(boxHeight) / 100);
        const Verdict verdict = Compare(screen, boxX, boxY, boxWidth, boxHeight, frame, std::min(best.wrong, enough));
        if (verdict.wrong == 0) {
            std::printf("%s\n", argv[i]);
            return 0;
        }
        if (verdict.wrong < best.wrong) {
            best = verdict;
            bestName = argv[i];
        }
    }
    std::printf("no frame matches; the nearest, %s: %ld or more of %ld screen pixels wrong, the first at %s\n",
                bestName.c_str(), best.wrong, boxWidth * static_cast<long>(boxHeight), best.first.c_str());
    return 1;
}
