// The kitty graphics writer against a decoder of the protocol written here:
// its commands' base64 chunks joined, their PNGs inflated and their
// rectangles put into the image must give back the picture exactly, and a
// frame must send only the rectangles that changed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ansi/picture_scene.h"
#include "platform/ansi/kitty_writer.h"

namespace {

using ansi_test::kHeight;
using ansi_test::kWidth;
using ansi_test::PlasmaScene;
using ansi_test::Scene;
using pc_ansi::KittyLayout;
using pc_ansi::KittyPictureWriter;
using pc_ansi::LayoutKitty;
using pc_ansi::PictureRect;

using Rgb = std::array<std::uint8_t, 3>;

std::uint8_t Level(std::uint8_t six) { return static_cast<std::uint8_t>((six & 63) << 2 | (six & 63) >> 4); }

Rgb ColourOf(const Scene& scene, int x, int y) {
    const int entry = scene.picture[static_cast<std::size_t>(y * kWidth + x)];
    return {Level(scene.dac[entry * 3]), Level(scene.dac[entry * 3 + 1]), Level(scene.dac[entry * 3 + 2])};
}

std::uint32_t BigEndian(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
};

// A paletted 8-bit PNG, its CRCs checked; false with the reason otherwise.
bool DecodePng(std::string_view png, Image& image, std::string& error) {
    if (png.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) return error = "no PNG signature", false;
    std::vector<Rgb> palette;
    std::string packed;
    bool ended = false;
    for (std::size_t at = 8; at < png.size() && !ended;) {
        if (at + 12 > png.size()) return error = "a chunk cut short", false;
        const std::uint32_t length = BigEndian(png, at);
        if (at + 12 + length > png.size()) return error = "a chunk past the end", false;
        const std::string_view type = png.substr(at + 4, 4);
        const std::string_view data = png.substr(at + 8, length);
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
        if (crc != BigEndian(png, at + 8 + length)) return error = "a wrong CRC", false;
        if (type == "IHDR") {
            image.width = static_cast<int>(BigEndian(data, 0));
            image.height = static_cast<int>(BigEndian(data, 4));
            if (data.substr(8, 5) != std::string_view("\x08\x03\x00\x00\x00", 5)) return error = "not 8-bit paletted", false;
        } else if (type == "PLTE") {
            for (std::size_t i = 0; i + 3 <= data.size(); i += 3) {
                palette.push_back({static_cast<std::uint8_t>(data[i]), static_cast<std::uint8_t>(data[i + 1]),
                                   static_cast<std::uint8_t>(data[i + 2])});
            }
        } else if (type == "IDAT") {
            packed += data;
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    if (!ended) return error = "no IEND", false;
    const auto rowBytes = static_cast<std::size_t>(image.width) + 1;
    std::vector<Bytef> raw(rowBytes * static_cast<std::size_t>(image.height));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size()) {
        return error = "IDAT does not inflate to the image", false;
    }
    image.pixels.clear();
    for (int y = 0; y < image.height; ++y) {
        if (raw[static_cast<std::size_t>(y) * rowBytes] != 0) return error = "a row filter the writer does not use", false;
        for (int x = 0; x < image.width; ++x) {
            const std::size_t index = raw[static_cast<std::size_t>(y) * rowBytes + 1 + static_cast<std::size_t>(x)];
            if (index >= palette.size()) return error = "an index past the palette", false;
            image.pixels.push_back(palette[index]);
        }
    }
    return true;
}

bool DecodeBase64(std::string_view text, std::string& out) {
    const std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t v = 0;
        int pad = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            const std::size_t d = digits.find(c);
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++pad;
                v <<= 6;
            } else if (d == std::string_view::npos || pad > 0) {
                return false;
            } else {
                v = v << 6 | static_cast<std::uint32_t>(d);
            }
        }
        out += static_cast<char>(v >> 16);
        if (pad < 2) out += static_cast<char>(v >> 8 & 0xFF);
        if (pad < 1) out += static_cast<char>(v & 0xFF);
    }
    return true;
}

// A terminal's side of the protocol, as much as the writer uses: images
// sent whole (a=T) and placed at the cursor over c x r cells, edits of the
// first frame (a=f, r=1), showing a frame (a=a), deletion (a=d).
class KittyTerminal {
public:
    void Feed(std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            if (bytes.substr(i, 3) == "\x1b_G") {
                const std::size_t end = bytes.find("\x1b\\", i);
                if (end == std::string_view::npos) return Error("an unended command");
                Command(bytes.substr(i + 3, end - i - 3));
                i = end + 2;
            } else if (bytes.substr(i, 2) == "\x1b[") {
                std::size_t end = i + 2;
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
                const std::string body(bytes.substr(i + 2, end - i - 2));
                const char final = end < bytes.size() ? bytes[end] : '\0';
                if (final == 'H') {
                    const auto semicolon = body.find(';');
                    row_ = std::stoi(body.substr(0, semicolon)) - 1;
                    column_ = std::stoi(body.substr(semicolon + 1)) - 1;
                } else if (final == 'J' && body == "2") {
                    cleared_ = true;
                } else if (!(final == 'm' && body == "0") && !(final == 'l' && body == "?25")) {
                    Error("CSI " + body + final);
                }
                i = end + 1;
            } else {
                Error("a byte outside a sequence");
                ++i;
            }
        }
    }

    bool HasImage() const { return !image_.pixels.empty(); }
    const Image& Shown() const { return image_; }
    std::array<int, 4> Placement() const { return placement_; }  // column, row, columns, rows
    int Redraws() const { return redraws_; }
    const std::vector<PictureRect>& Edits() const { return edits_; }
    void ClearEdits() { edits_.clear(); }
    bool Cleared() const { return cleared_; }
    const std::vector<std::string>& Errors() const { return errors_; }

private:
    void Error(std::string what) { errors_.push_back(std::move(what)); }

    static std::map<std::string, std::string> Keys(std::string_view text) {
        std::map<std::string, std::string> keys;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find(',', start), text.size());
            const std::string_view pair = text.substr(start, end - start);
            const std::size_t equals = pair.find('=');
            keys[std::string(pair.substr(0, equals))] =
                equals == std::string_view::npos ? "" : std::string(pair.substr(equals + 1));
            start = end + 1;
        }
        return keys;
    }

    void Command(std::string_view body) {
        const std::size_t semicolon = body.find(';');
        auto keys = Keys(body.substr(0, semicolon));
        const std::string_view payload = semicolon == std::string_view::npos ? "" : body.substr(semicolon + 1);
        if (keys["q"] != "2") Error("a command that lets the terminal answer");
        if (payload.size() > 4096) Error("a chunk over 4096 bytes");
        const bool more = keys["m"] == "1";
        if (more && payload.size() % 4 != 0) Error("a chunk not a multiple of 4");
        // Kitty 0.26 takes the later chunks of an edit as a new image.
        if (more && chunked_.empty() && keys["a"] == "f") Error("an edit in more than one chunk");
        if (!chunked_.empty()) {
            if (keys.size() > 2) Error("a later chunk with keys of its own");
        } else {
            first_ = keys;
        }
        chunked_ += payload;
        if (more) {
            if (chunked_.size() == payload.size()) chunkedKeys_ = true;
            return;
        }
        std::string data;
        if (!DecodeBase64(chunked_, data)) Error("bad base64");
        chunked_.clear();
        Run(first_, data);
        first_.clear();
    }

    void Run(std::map<std::string, std::string>& keys, const std::string& data) {
        const std::string action = keys["a"];
        if (action == "d") {
            if (keys["d"] != "I" || keys["i"] != std::to_string(pc_ansi::kKittyImageId)) Error("a delete of something else");
            image_ = {};
            return;
        }
        if (action == "a") {
            if (keys["c"] == "1") ++redraws_;
            return;
        }
        if (keys["f"] != "100") return Error("not PNG");
        Image part;
        std::string error;
        if (!DecodePng(data, part, error)) return Error(error);
        if (action == "T") {
            if (part.width != kWidth || part.height != kHeight) return Error("a first image not the whole picture");
            image_ = part;
            placement_ = {column_, row_, std::stoi(keys["c"]), std::stoi(keys["r"])};
            if (keys["C"] != "1") Error("a placement that moves the cursor");
        } else if (action == "f") {
            if (keys["r"] != "1" || keys["X"] != "1") return Error("an edit of another frame, or blended");
            const int x = std::stoi(keys["x"]);
            const int y = std::stoi(keys["y"]);
            if (!HasImage() || x < 0 || y < 0 || x + part.width > kWidth || y + part.height > kHeight) {
                return Error("an edit outside the image");
            }
            for (int row = 0; row < part.height; ++row) {
                for (int column = 0; column < part.width; ++column) {
                    image_.pixels[static_cast<std::size_t>((y + row) * kWidth + x + column)] =
                        part.pixels[static_cast<std::size_t>(row * part.width + column)];
                }
            }
            edits_.push_back({x, y, part.width, part.height});
        } else {
            Error("action " + action);
        }
    }

    Image image_;
    std::array<int, 4> placement_{};
    int row_ = 0;
    int column_ = 0;
    int redraws_ = 0;
    bool cleared_ = false;
    bool chunkedKeys_ = false;
    std::string chunked_;
    std::map<std::string, std::string> first_;
    std::vector<PictureRect> edits_;
    std::vector<std::string> errors_;
};

::testing::AssertionResult ShowsScene(const KittyTerminal& terminal, const Scene& scene) {
    if (!terminal.Errors().empty()) return ::testing::AssertionFailure() << "terminal: " << terminal.Errors().front();
    if (!terminal.HasImage()) return ::testing::AssertionFailure() << "no image";
    int wrong = 0;
    std::string first;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (terminal.Shown().pixels[static_cast<std::size_t>(y * kWidth + x)] != ColourOf(scene, x, y) && wrong++ == 0) {
                first = std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    if (wrong > 0) return ::testing::AssertionFailure() << wrong << " pixels wrong, the first at " << first;
    return ::testing::AssertionSuccess();
}

constexpr int kHuge = std::numeric_limits<int>::max();

// The pixels the rectangles cover, each once at most.
::testing::AssertionResult CoverEachOnce(const std::vector<PictureRect>& rects, std::vector<std::uint8_t>& covered) {
    covered.assign(PC_PICTURE_SIZE, 0);
    for (const PictureRect& r : rects) {
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                if (covered[static_cast<std::size_t>(y * kWidth + x)]++ != 0) {
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " sent twice";
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::uint8_t> Covered(const std::vector<PictureRect>& rects) {
    std::vector<std::uint8_t> covered;
    EXPECT_TRUE(CoverEachOnce(rects, covered));
    return covered;
}

TEST(KittyLayout, LargestBoxOfWholeCellsNearestFourToThree) {
    struct Case {
        int columns, rows, cellWidth, cellHeight;
        KittyLayout expected;
    };
    const Case cases[] = {
        {80, 25, 10, 20, {6, 0, 67, 25}},     // 670x500 pixels
        {80, 25, 8, 15, {8, 0, 63, 25}},      // 504x375
        {200, 60, 8, 16, {20, 0, 160, 60}},   // 1280x960
        {80, 25, 0, 0, {6, 0, 67, 25}},       // not known: 10x20
        {100, 10, 9, 18, {36, 0, 27, 10}},    // the height decides
        {1, 1, 10, 20, {0, 0, 1, 1}},
        {0, 25, 10, 20, {0, 0, 0, 0}},
        // Sizes no terminal has, taken as 65536 a side: nothing wrapped.
        {80, 25, kHuge, kHuge, {23, 0, 33, 25}},
        {kHuge, kHuge, kHuge, kHuge, {1073709055, 1073717247, 65536, 49152}},
        {kHuge, kHuge, 10, 20, {1073709055, 1073729535, 65536, 24576}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LayoutKitty(c.columns, c.rows, c.cellWidth, c.cellHeight), c.expected)
            << c.columns << "x" << c.rows << " cells of " << c.cellWidth << "x" << c.cellHeight;
    }
    // The shape within a cell of 4:3 wherever it fits.
    for (int columns = 20; columns <= 240; columns += 7) {
        for (int rows = 8; rows <= 80; rows += 5) {
            const KittyLayout got = LayoutKitty(columns, rows, 9, 19);
            const double width = got.columns * 9.0;
            const double height = got.rows * 19.0;
            EXPECT_LE(got.columns, columns);
            EXPECT_LE(got.rows, rows);
            EXPECT_NEAR(width * 3 / 4, height, 19.0 + 9.0) << columns << "x" << rows;
        }
    }
}

TEST(KittyBase64, AsTheStandardHasIt) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string_view("\xff\xfe\x00", 3), "//4A"}};
    for (const auto& [plain, coded] : cases) EXPECT_EQ(pc_ansi::Base64(std::string(plain.data(), plain.size())), coded);
}

TEST(KittyWriter, FirstFrameIsThePictureExactlyThenAStillPictureSendsNothing) {
    const Scene scene = PlasmaScene();
    for (const auto& size : {std::array{80, 25, 10, 20}, std::array{200, 60, 8, 16}, std::array{41, 17, 7, 15}}) {
        KittyPictureWriter writer;
        KittyTerminal terminal;
        terminal.Feed(writer.Frame(scene.Picture(), scene.dac, size[0], size[1], size[2], size[3]));
        EXPECT_TRUE(ShowsScene(terminal, scene)) << size[0] << "x" << size[1];
        EXPECT_TRUE(terminal.Cleared());
        const KittyLayout layout = writer.Layout();
        EXPECT_EQ(terminal.Placement(), (std::array{layout.left, layout.top, layout.columns, layout.rows}));
        EXPECT_EQ(writer.Frame(scene.Picture(), scene.dac, size[0], size[1], size[2], size[3]), "");
    }
}

TEST(KittyWriter, ChangesSendOnlyTheirRectangles) {
    struct Case {
        const char* what;
        void (*change)(Scene&);
        std::vector<PictureRect> rects;
    };
    const Case cases[] = {
        {"a colour cycle over the lower right quarter",
         [](Scene& s) { std::rotate(s.dac.begin() + 192 * 3, s.dac.begin() + 193 * 3, s.dac.end()); },
         {{160, 100, 160, 100}}},
        {"one pixel", [](Scene& s) { s.Pixel(33, 77) = static_cast<std::uint8_t>(s.Pixel(33, 77) ^ 0x81); }, {{33, 77, 1, 1}}},
        {"two boxes apart",
         [](Scene& s) {
             for (int y = 10; y < 20; ++y) {
                 for (int x = 5; x < 40; ++x) s.Pixel(x, y) = 7;
             }
             for (int y = 150; y < 190; ++y) {
                 for (int x = 250; x < 260; ++x) s.Pixel(x, y) = 9;
             }
         },
         {}},
        {"the DAC entry of the one colour of a line",
         [](Scene& s) {
             for (int x = 0; x < kWidth; ++x) s.Pixel(x, 123) = 0;  // entry 0 nowhere else after this
             s.SetEntry(0, 63, 63, 63);
         },
         {}},
    };
    for (const auto& c : cases) {
        Scene scene = PlasmaScene();
        KittyPictureWriter writer;
        KittyTerminal terminal;
        const std::string first = writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20);
        terminal.Feed(first);
        terminal.ClearEdits();
        c.change(scene);
        const std::string bytes = writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20);
        terminal.Feed(bytes);
        EXPECT_TRUE(ShowsScene(terminal, scene)) << c.what;
        EXPECT_EQ(terminal.Edits(), writer.Sent()) << c.what;
        if (!c.rects.empty()) {
            EXPECT_EQ(Covered(writer.Sent()), Covered(c.rects)) << c.what;
        }
        EXPECT_EQ(terminal.Redraws(), 1) << c.what;
        EXPECT_LT(bytes.size() * 3, first.size()) << c.what;
        EXPECT_FALSE(terminal.Cleared() && bytes.find("\x1b[2J") != std::string::npos) << c.what;
    }
}

TEST(KittyWriter, ChangedRectanglesHoldEveryChangeAndNoMoreThanTheirTiles) {
    std::mt19937 random(19);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::uint8_t> changed(PC_PICTURE_SIZE);
        const int count = 1 + static_cast<int>(random() % (round < 20 ? 8 : 400));
        for (int i = 0; i < count; ++i) {
            const int x = static_cast<int>(random() % kWidth);
            const int y = static_cast<int>(random() % kHeight);
            const int w = 1 + static_cast<int>(random() % 30);
            const int h = 1 + static_cast<int>(random() % 30);
            for (int yy = y; yy < std::min(kHeight, y + h); ++yy) {
                for (int xx = x; xx < std::min(kWidth, x + w); ++xx) changed[static_cast<std::size_t>(yy * kWidth + xx)] = 1;
            }
        }
        const auto rects = pc_ansi::ChangedRectangles(std::span<const std::uint8_t, PC_PICTURE_SIZE>(changed));
        EXPECT_LE(rects.size(), 32u);
        std::vector<std::uint8_t> covered(PC_PICTURE_SIZE);
        for (const PictureRect& r : rects) {
            ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= kWidth &&
                        r.y + r.height <= kHeight);
            for (int y = r.y; y < r.y + r.height; ++y) {
                for (int x = r.x; x < r.x + r.width; ++x) covered[static_cast<std::size_t>(y * kWidth + x)] = 1;
            }
            // Tight: every edge of a rectangle touches a changed pixel.
            const auto anyIn = [&](int x0, int y0, int x1, int y1) {
                for (int y = y0; y < y1; ++y) {
                    for (int x = x0; x < x1; ++x) {
                        if (changed[static_cast<std::size_t>(y * kWidth + x)]) return true;
                    }
                }
                return false;
            };
            EXPECT_TRUE(anyIn(r.x, r.y, r.x + 1, r.y + r.height));
            EXPECT_TRUE(anyIn(r.x + r.width - 1, r.y, r.x + r.width, r.y + r.height));
            EXPECT_TRUE(anyIn(r.x, r.y, r.x + r.width, r.y + 1));
            EXPECT_TRUE(anyIn(r.x, r.y + r.height - 1, r.x + r.width, r.y + r.height));
        }
        for (std::size_t i = 0; i < PC_PICTURE_SIZE; ++i) {
            if (changed[i]) {
                ASSERT_TRUE(covered[i]) << "round " << round << " pixel " << i;
            }
        }
    }
}

TEST(KittyWriter, ManyScatteredChangesStillGiveThePictureBack) {
    Scene scene = PlasmaScene();
    KittyPictureWriter writer;
    KittyTerminal terminal;
    terminal.Feed(writer.Frame(scene.Picture(), scene.dac, 120, 40, 9, 18));
    std::mt19937 random(7);
    for (int frame = 0; frame < 6; ++frame) {
        for (int i = 0; i < 300; ++i) scene.Pixel(static_cast<int>(random() % kWidth), static_cast<int>(random() % kHeight)) =
            static_cast<std::uint8_t>(random());
        scene.SetEntry(static_cast<int>(random() % 256), 1, 2, 3);
        terminal.Feed(writer.Frame(scene.Picture(), scene.dac, 120, 40, 9, 18));
        ASSERT_TRUE(ShowsScene(terminal, scene)) << "frame " << frame;
    }
}

TEST(KittyWriter, ResizeAndForgetSendTheImageAnewAndLeaveDeletesIt) {
    const Scene scene = PlasmaScene();
    KittyPictureWriter writer;
    KittyTerminal terminal;
    terminal.Feed(writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20));
    for (const auto& size : {std::array{120, 40, 10, 20}, std::array{120, 40, 8, 20}}) {
        const std::string bytes = writer.Frame(scene.Picture(), scene.dac, size[0], size[1], size[2], size[3]);
        EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[?25l\x1b[2J" + KittyPictureWriter::Leave(), 0), 0u);
        terminal.Feed(bytes);
        EXPECT_TRUE(ShowsScene(terminal, scene));
        const KittyLayout layout = writer.Layout();
        EXPECT_EQ(terminal.Placement(), (std::array{layout.left, layout.top, layout.columns, layout.rows}));
    }
    writer.Forget();
    terminal.Feed(writer.Frame(scene.Picture(), scene.dac, 120, 40, 8, 16));
    EXPECT_TRUE(ShowsScene(terminal, scene));
    terminal.Feed(KittyPictureWriter::Leave());
    EXPECT_FALSE(terminal.HasImage());
    EXPECT_TRUE(terminal.Errors().empty());
    // Too small for any cell: the screen cleared and the image gone.
    EXPECT_EQ(writer.Frame(scene.Picture(), scene.dac, 0, 0, 8, 16), "\x1b[0m\x1b[?25l\x1b[2J" + KittyPictureWriter::Leave());
}

// A change too big for one command (a new picture of noise) goes as bands
// of rows, each edit in one command, together the whole change once.
TEST(KittyWriter, BigChangesGoAsEditsOfOneCommandEach) {
    Scene scene = PlasmaScene();
    KittyPictureWriter writer;
    KittyTerminal terminal;
    terminal.Feed(writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20));
    std::mt19937 random(74);
    for (const PictureRect& noise : {PictureRect{0, 0, kWidth, kHeight}, PictureRect{3, 150, 317, 50}, PictureRect{100, 0, 1, kHeight}}) {
        for (int y = noise.y; y < noise.y + noise.height; ++y) {
            for (int x = noise.x; x < noise.x + noise.width; ++x) scene.Pixel(x, y) = static_cast<std::uint8_t>(random());
        }
        const std::string bytes = writer.Frame(scene.Picture(), scene.dac, 80, 25, 10, 20);
        terminal.ClearEdits();
        terminal.Feed(bytes);
        ASSERT_TRUE(ShowsScene(terminal, scene)) << noise.width << "x" << noise.height;
        EXPECT_EQ(terminal.Edits(), writer.Sent());
        std::vector<std::uint8_t> covered;
        EXPECT_TRUE(CoverEachOnce(writer.Sent(), covered));
        EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), noise.width * noise.height);
        if (noise.width == kWidth) {
            EXPECT_GT(writer.Sent().size(), 10u);
        }
    }
}

}  // namespace
