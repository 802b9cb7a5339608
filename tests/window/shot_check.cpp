// Reads a binary PPM screenshot (P6, 8 bits) and answers about it:
//   shot_check FILE bbox         the box of pixels that are not black: x y width height
//   shot_check FILE pixel X Y    one pixel: r g b
//   shot_check FILE match EXPECTED...
//                                the first of the expected pictures that the
//                                screenshot shows, pixel for pixel, centred in
//                                it: its name; else, for the closest, how many
//                                of its 80 x 25 text cells differ and the first
//                                of them, and status 1
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0;
    int height = 0;
    // Three bytes a pixel, row after row from the top, with no padding.
    std::vector<unsigned char> rgb;
};

// Failures go to stderr with status 1. As it does not return, Read and main can end a path with it
// and need no value to give back.
[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "shot_check: %s\n", why.c_str());
    std::exit(1);
}

Image Read(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(std::string("cannot open ") + path);
    std::string magic;
    int maximum = 0;
    Image image;
    in >> magic >> image.width >> image.height >> maximum;
    // The last >> stops in front of the single white space that ends the header. Left unread, it
    // would become the first colour byte and shift all the others by one.
    in.get();
    // A number that cannot be read leaves 0 behind, so a broken header is caught here as well. The
    // bound on the sides keeps width * height * 3 at about 805 million, within even a 32-bit size.
    if (magic != "P6" || maximum != 255 || image.width <= 0 || image.height <= 0 || image.width > 16384 ||
        image.height > 16384) {
        Fail(std::string(path) + " is not an 8-bit binary PPM");
    }
    // The stream buffer is read directly because >> would skip bytes that happen to be white
    // space.
    image.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (image.rgb.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
        Fail(std::string(path) + " is cut short");
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) Fail("usage: shot_check FILE bbox | FILE pixel X Y | FILE match EXPECTED...");
    const Image image = Read(argv[1]);
    const std::string what = argv[2];
    // Nothing is checked here: each caller keeps x and y within the picture. The cast makes the
    // whole index a size_t.
    auto at = [&](int x, int y) { return &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3]; };
    if (what == "bbox") {
        // The box starts inside out, so the first pixel that is not black sets all four sides, and
        // a right still at -1 means there was none.
        int left = image.width, top = image.height, right = -1, bottom = -1;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const unsigned char* p = at(x, y);
                if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
                if (x < left) left = x;
                if (x > right) right = x;
                if (y < top) top = y;
                if (y > bottom) bottom = y;
            }
        }
        if (right < 0) Fail("the picture is all black");
        std::printf("%d %d %d %d\n", left, top, right - left + 1, bottom - top + 1);
        return 0;
    }
    if (what == "match" && argc >= 4) {
        int fewest = -1;
        std::string closest;
        for (int i = 3; i < argc; ++i) {
            const Image expected = Read(argv[i]);
            // One expected picture that is too large ends the whole run, even if a later one would
            // match. Past this check the offsets below cannot be negative.
            if (expected.width > image.width || expected.height > image.height) Fail(std::string(argv[i]) + " is larger");
            const int left = (image.width - expected.width) / 2;
            const int top = (image.height - expected.height) / 2;
            std::vector<bool> differs(80 * 25, false);
            for (int y = 0; y < expected.height; ++y) {
                for (int x = 0; x < expected.width; ++x) {
                    const unsigned char* want = &expected.rgb[(static_cast<std::size_t>(y) * expected.width + x) * 3];
                    const unsigned char* got = at(left + x, top + y);
                    if (want[0] != got[0] || want[1] != got[1] || want[2] != got[2]) {
                        // The division by the height must come before the multiplication by 80, to
                        // round down to a whole text row. For 640x400, the point x 100, y 50 gives
                        // row 1250 / 400 = 3 and column 8000 / 640 = 12, so cell 3 * 80 + 12 =
                        // 252.
                        differs[static_cast<std::size_t>(y * 25 / expected.height * 80 + x * 80 / expected.width)] = true;
                    }
                }
            }
            int count = 0;
            int first = -1;
            for (int cell = 0; cell < 80 * 25; ++cell) {
                if (!differs[static_cast<std::size_t>(cell)]) continue;
                if (first < 0) first = cell;
                ++count;
            }
            if (count == 0) {
                std::printf("%s\n", argv[i]);
                return 0;
            }
            // On a tie the picture named first stays the closest.
            if (fewest < 0 || count < fewest) {
                fewest = count;
                closest = std::string(argv[i]) + ": " + std::to_string(count) + " cells differ, the first at column " +
                          std::to_string(first % 80) + " row " + std::to_string(first / 80);
            }
        }
        // No match is an answer, not a failure to run, so it goes to stdout, though with status 1
        // like Fail.
        std::printf("%s\n", closest.c_str());
        return 1;
    }
    if (what == "pixel" && argc == 5) {
        const int x = std::atoi(argv[3]);
        const int y = std::atoi(argv[4]);
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) Fail("the point is outside the picture");
        const unsigned char* p = at(x, y);
        std::printf("%d %d %d\n", p[0], p[1], p[2]);
        return 0;
    }
    // Reached for an unknown command and for a known one with the wrong number of arguments.
    Fail("usage: shot_check FILE bbox | FILE pixel X Y | FILE match EXPECTED...");
}
