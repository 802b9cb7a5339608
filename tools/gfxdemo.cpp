// A tour of the graphics library: a palette faded in from black, lines,
// opaque and masked blits of a sprite bouncing through an off-screen buffer
// shown on the retrace, a cycled rainbow, region updates, a key to go on and
// the fade out, then back to the text screen. A title is drawn across the sky
// with the demo font (the font maker's file, loaded with GfxLoadFont or
// GfxLoadPackedFont) through GfxDrawText.
//
// With --headless it runs on the headless PC (feeding itself the key it
// waits for) and writes the chosen frames as PNG pictures. --picture says
// where the picture shows otherwise (as CF_PICTURE does).
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assets/loaders.h"
#include "tools/command_line.h"
#include "gfx/font.h"
#include "gfx/gfx.h"
#include "platform/pc_headless.h"
#include "platform/pc_start.h"
#include "platform/picture_png.h"

namespace {

// Palette layout.
constexpr int kSkyFirst = 1;  // 64 blues, dark at the top
constexpr int kSkyCount = 64;
constexpr int kLineFirst = 96;  // 16 bright hues for the lines
constexpr int kRainbowFirst = 128;  // 64 hues, cycled
constexpr int kRainbowLast = 191;
constexpr int kBallFirst = 200;  // 8 shades of the ball, darkest first
constexpr int kFrameColour = 250;
constexpr int kBarColour = 251;
constexpr int kBarTrack = 252;
constexpr int kTextColour = 253;
constexpr int kShadowColour = 254;

constexpr int kBall = 24;  // the sprite's width and height

using Picture = std::array<std::uint8_t, GFX_PICTURE_SIZE>;

void SetEntry(GfxPalette& palette, int entry, int red, int green, int blue) {
    const auto at = static_cast<std::size_t>(entry) * 3;
    palette[at] = static_cast<std::uint8_t>(std::clamp(red, 0, 63));
    palette[at + 1] = static_cast<std::uint8_t>(std::clamp(green, 0, 63));
    palette[at + 2] = static_cast<std::uint8_t>(std::clamp(blue, 0, 63));
}

// A hue of a 64-step colour wheel, at full brightness.
void SetHue(GfxPalette& palette, int entry, int hue) {
    const int sector = hue * 6 / 64;
    const int rise = (hue * 6 % 64) * 63 / 64;
    const int fall = 63 - rise;
    switch (sector) {
        case 0: SetEntry(palette, entry, 63, rise, 0); break;
        case 1: SetEntry(palette, entry, fall, 63, 0); break;
        case 2: SetEntry(palette, entry, 0, 63, rise); break;
        case 3: SetEntry(palette, entry, 0, fall, 63); break;
        case 4: SetEntry(palette, entry, rise, 0, 63); break;
        default: SetEntry(palette, entry, 63, 0, fall); break;
    }
}

GfxPalette MakePalette() {
    GfxPalette palette{};
    for (int i = 0; i < kSkyCount; ++i) SetEntry(palette, kSkyFirst + i, i / 5, 4 + i * 2 / 3, 16 + i * 3 / 4);
    for (int i = 0; i < 16; ++i) SetHue(palette, kLineFirst + i, i * 4);
    for (int i = 0; i <= kRainbowLast - kRainbowFirst; ++i) SetHue(palette, kRainbowFirst + i, i);
    for (int i = 0; i < 8; ++i) SetEntry(palette, kBallFirst + i, 20 + i * 6, 4 + i * 7, 2 + i * 6);
    SetEntry(palette, kFrameColour, 63, 56, 20);
    SetEntry(palette, kBarColour, 20, 63, 30);
    SetEntry(palette, kBarTrack, 6, 10, 12);
    SetEntry(palette, kTextColour, 63, 63, 52);
    SetEntry(palette, kShadowColour, 2, 3, 10);
    return palette;
}

// A shaded ball, lit from the upper left; 0 (transparent) around it.
std::array<std::uint8_t, kBall * kBall> MakeBall() {
    std::array<std::uint8_t, kBall * kBall> ball{};
    for (int y = 0; y < kBall; ++y) {
        for (int x = 0; x < kBall; ++x) {
            const double cx = x - 11.5, cy = y - 11.5;
            if (cx * cx + cy * cy > 11.5 * 11.5) continue;
            const double light = std::hypot(x - 8.0, y - 7.0) / 18.0;
            const int shade = std::clamp(7 - static_cast<int>(light * 8.0), 0, 7);
            ball[static_cast<std::size_t>(y * kBall + x)] = static_cast<std::uint8_t>(kBallFirst + shade);
        }
    }
    return ball;
}

// The sky, the rainbow ground and a frame of lines.
void DrawScene(Picture& scene) {
    GfxSetBuffer(scene.data());
    std::array<std::uint8_t, GFX_WIDTH> row{};
    for (int y = 0; y < 160; ++y) {
        row.fill(static_cast<std::uint8_t>(kSkyFirst + y * (kSkyCount - 1) / 159));
        GfxPutImage4(0, static_cast<std::int16_t>(y), GFX_WIDTH, 1, row.data());
    }
    for (int y = 160; y < GFX_HEIGHT; ++y) {
        for (int x = 0; x < GFX_WIDTH; ++x) {
            row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(kRainbowFirst + ((x + y * 2) / 3) % 64);
        }
        GfxPutImage4(0, static_cast<std::int16_t>(y), GFX_WIDTH, 1, row.data());
    }
}

// The fan of lines, drawn a few at a time when 'perFrame' is set.
template <typename EachFrame>
void DrawFan(EachFrame eachFrame, bool perFrame) {
    constexpr int kLines = 48;
    for (int i = 0; i < kLines; ++i) {
        const auto colour = static_cast<std::uint16_t>(kLineFirst + i % 16);
        const int across = i * 318 / (kLines - 1);
        GfxLine(0, 159, static_cast<std::int16_t>(across), 0, colour);
        GfxLine(318, 159, static_cast<std::int16_t>(318 - across), 0, colour);
        if (perFrame && i % 2 == 1) eachFrame();
    }
    GfxLine(0, 0, 318, 0, kFrameColour);
    GfxLine(318, 0, 318, 159, kFrameColour);
    GfxLine(318, 159, 0, 159, kFrameColour);
    GfxLine(0, 159, 0, 0, kFrameColour);
}

// ---- Text ----

constexpr const char* kFontName = "demo-font.fnt";
constexpr const char* kPackedFontName = "demo-font.pfn";

// Where the demo font may be: next to the program, in the build tree (the
// program in tools/, the font in assets/), or in the data directory of an
// installation, found from the program (a moved prefix) or as configured.
std::vector<std::filesystem::path> FontPlaces() {
    std::vector<std::filesystem::path> places;
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto here = program.parent_path();
        places.push_back(here);
        places.push_back(here.parent_path() / "assets");
        places.push_back(here.parent_path() / "share" / "composer-form");
    }
#ifdef CF_DATA_DIR
    places.emplace_back(CF_DATA_DIR);
#endif
    return places;
}

std::optional<std::string> FindFont() {
    for (const auto& place : FontPlaces()) {
        for (const char* name : {kFontName, kPackedFontName}) {
            std::error_code error;
            if (std::filesystem::is_regular_file(place / name, error)) return (place / name).string();
        }
    }
    return std::nullopt;
}

// The font twice over, its strokes in the text colour and in the shadow's.
// The font maker's glyphs are in one colour of its choosing; the demo's
// palette decides its own.
struct DemoText {
    FontRecord face;
    FontRecord shadow;
    std::vector<std::uint8_t> faceGlyphs;
    std::vector<std::uint8_t> shadowGlyphs;
};

// Loads the font through the library's loaders, which end the program on a
// file they cannot load: a packed font by its name's .pfn, a plain one else.
DemoText LoadDemoText(const std::string& path) {
    FontRecord font;
    if (std::filesystem::path(path).extension() == ".pfn") {
        GfxLoadPackedFont(path.c_str(), &font, 0, 0);
    } else {
        GfxLoadFont(path.c_str(), &font);
    }
    DemoText text;
    const std::uint32_t size = GfxFontBlockSize(font);
    for (std::uint32_t i = 0; i < size; ++i) {
        const bool stroke = font.glyphData[i] != 0;
        text.faceGlyphs.push_back(stroke ? kTextColour : 0);
        text.shadowGlyphs.push_back(stroke ? kShadowColour : 0);
    }
    PcFarFree(font.glyphData);
    font.glyphData = nullptr;
    text.face = font;
    text.shadow = font;
    text.face.glyphData = text.faceGlyphs.data();
    text.shadow.glyphData = text.shadowGlyphs.data();
    return text;
}

// A line centred across the picture at row y, with a shadow below right.
void DrawCentred(const DemoText& text, int y, const std::string& line) {
    const int width = static_cast<int>(line.size()) * text.face.glyphWidth;
    const auto x = static_cast<std::int16_t>((GFX_WIDTH - width) / 2);
    GfxDrawText(static_cast<std::int16_t>(x + 1), static_cast<std::int16_t>(y + 1), line.c_str(), &text.shadow);
    GfxDrawText(x, static_cast<std::int16_t>(y), line.c_str(), &text.face);
}

// The frames asked for, written as PNG when the demo is done with each:
// frame N is the picture and colours as they stand when the demo waits for
// retrace N + 1. Checkpoint before every wait and after every fade.
class FrameWriter {
public:
    FrameWriter(std::set<std::uint64_t> frames, std::string directory)
        : wanted_(std::move(frames)), directory_(std::move(directory)) {}

    // Before every wait for the retrace.
    bool Checkpoint() {
        const std::uint64_t now = PcHeadlessRetraceCount();
        while (!wanted_.empty() && *wanted_.begin() <= now) {
            const std::uint64_t frame = *wanted_.begin();
            wanted_.erase(wanted_.begin());
            // Frames passed inside a fade kept the picture; their colours are
            // those the DAC held at the retrace that ended them.
            const auto dac = frame == now ? PcHeadlessDac() : PcHeadlessDacAtRetrace(frame + 1).value();
            char name[32];
            std::snprintf(name, sizeof name, "frame-%04llu.png", static_cast<unsigned long long>(frame));
            const std::string path = (std::filesystem::path(directory_) / name).string();
            std::string error;
            if (!PcWritePicturePng(path, PcHeadlessPicture(), GFX_WIDTH, GFX_HEIGHT, dac, &error)) {
                error_ = "cannot write " + path + ": " + error;
                return false;
            }
            written_.push_back(path);
        }
        return true;
    }

    const std::set<std::uint64_t>& Missing() const { return wanted_; }
    const std::vector<std::string>& Written() const { return written_; }
    const std::string& Error() const { return error_; }

private:
    std::set<std::uint64_t> wanted_;
    std::string directory_;
    std::vector<std::string> written_;
    std::string error_;
};

struct Options {
    bool headless = false;
    std::string font;  // empty: found in FontPlaces()
    std::vector<std::uint64_t> frames;
    std::string out = ".";
    std::string picture;
};

int RunDemo(const Options& options) {
    FrameWriter writer({options.frames.begin(), options.frames.end()}, options.out);
    bool failed = false;
    const auto frame = [&] {
        if (options.headless && !failed && !writer.Checkpoint()) failed = true;
    };

    std::optional<DemoText> text;
    if (!options.font.empty()) {
        text = LoadDemoText(options.font);
    } else if (const auto found = FindFont()) {
        text = LoadDemoText(*found);
    } else {
        std::fprintf(stderr, "gfxdemo: no %s or %s found next to the program or in the data directory; "
                             "going on without text (--font PATH names one)\n",
                     kFontName, kPackedFontName);
    }

    static Picture scene;
    static Picture back;
    auto palette = MakePalette();
    const auto ball = MakeBall();

    GfxEnterGraphics();
    std::uint8_t* const screen = GfxBuffer;
    GfxBlackPalette();

    // The scene drawn off screen and shown in the dark, then faded in.
    DrawScene(scene);
    GfxShowBuffer();
    frame();
    GfxFadePalette(1, &palette);
    frame();  // the frames of the fade, before anything else is drawn

    // Lines straight onto the screen, a pair each frame; then into the scene too.
    GfxSetBuffer(screen);
    DrawFan([&] {
        frame();
        GfxWaitRetrace();
    }, true);
    GfxSetBuffer(scene.data());
    DrawFan([] {}, false);

    // A title across the sky, drawn over the lines with their strokes only.
    if (text) {
        const int rowHeight = text->face.glyphHeight + 4;
        DrawCentred(*text, 44, "Graphics library demo");
        DrawCentred(*text, 44 + rowHeight, "320 x 200 in 256 colours");
        DrawCentred(*text, 44 + 2 * rowHeight, "Lines, blits, fades, cycles and text!");
    }

    // Sprites through the off-screen buffer: opaque copies along the top
    // show the sprite's square, masked ones bounce over the picture (and off
    // its edges, clipped), each frame built out of sight and shown whole.
    struct Mover {
        int x, y, dx, dy;
    };
    std::array<Mover, 5> movers{{{20, 30, 3, 2}, {150, 60, 2, -3}, {260, 100, -3, 1}, {90, 120, -2, -2}, {200, 20, 1, 3}}};
    for (int step = 0; step < 210; ++step) {
        GfxSetBuffer(back.data());
        GfxPutScreen(scene.data());
        for (int i = 0; i < 3; ++i) GfxPutImage(static_cast<std::int16_t>(8 + i * 28), 8, kBall, kBall, ball.data());
        for (auto& m : movers) {
            GfxPutImageMasked(static_cast<std::int16_t>(m.x), static_cast<std::int16_t>(m.y), kBall, kBall, ball.data());
            m.x += m.dx;
            m.y += m.dy;
            if (m.x < -kBall / 2 || m.x > GFX_WIDTH - kBall / 2) m.dx = -m.dx;
            if (m.y < -kBall / 2 || m.y > 176 - kBall / 2) m.dy = -m.dy;
        }
        GfxCyclePaletteForward(kRainbowFirst, kRainbowLast, &palette);
        frame();
        GfxShowBufferSynced();
    }

    // Region updates: a bar fills, only its new part shown each frame.
    GfxSetBuffer(back.data());
    GfxPutScreen(scene.data());
    std::array<std::uint8_t, 240 * 10> track{};
    track.fill(kBarTrack);
    GfxPutImage4(40, 170, 240, 10, track.data());
    GfxShowRegion(40, 170, 240, 10);
    std::array<std::uint8_t, 4 * 10> chunk{};
    chunk.fill(kBarColour);
    for (int x = 40; x < 280; x += 4) {
        GfxPutImage4(static_cast<std::int16_t>(x), 170, 4, 10, chunk.data());
        GfxCyclePaletteBackward(kRainbowFirst, kRainbowLast, &palette);
        frame();
        GfxShowRegionSynced(static_cast<std::int16_t>(x), 170, 4, 10);
    }

    // The rainbow cycles until a key; the headless PC presses one itself.
    if (options.headless) PcHeadlessFeedKeys(" ");
    for (int step = 0; step < 140 || !PcKeyAvailable(); ++step) {
        frame();
        GfxCyclePaletteForwardSynced(kRainbowFirst, kRainbowLast, &palette);
    }
    if (PcReadKey() == 0) PcReadKey();  // an extended key's scan code

    frame();
    GfxFadePalette(0, &palette);
    frame();
    GfxLeaveGraphics();
    PcReleaseDisplay();

    if (options.headless) {
        if (failed) {
            std::fprintf(stderr, "gfxdemo: %s\n", writer.Error().c_str());
            return 1;
        }
        for (const auto& path : writer.Written()) std::printf("%s\n", path.c_str());
        if (!writer.Missing().empty()) {
            std::fprintf(stderr, "gfxdemo: the demo ends at frame %llu; no frame %llu\n",
                         static_cast<unsigned long long>(PcHeadlessRetraceCount()),
                         static_cast<unsigned long long>(*writer.Missing().begin()));
            return 1;
        }
    } else {
        std::puts("Graphics library demo ended.");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"A tour of the graphics library in VGA mode 19: in a window where there is a display, else in "
                 "the terminal; --headless writes chosen frames as PNG pictures.",
                 "gfxdemo"};
    command_line::Use(app);
    Options options;
    auto* headless = app.add_flag("--headless", options.headless,
                                  "Run on the headless PC, without a display; it presses the key itself");
    app.add_option("--frames", options.frames,
                   "With --headless: the frames to write as PNG, counted in retraces from the start (70 a second), "
                   "separated by commas")
        ->delimiter(',')
        ->option_text("N[,N...]")
        ->needs(headless);
    app.add_option("--out", options.out, "With --headless: the folder for the PNG frames (made if missing)")
        ->option_text("DIR")
        ->needs(headless);
    app.add_option("--font", options.font,
                   "The font file of the title, plain or packed (.pfn); by default demo-font.fnt or .pfn next to the "
                   "program or in the data folder")
        ->option_text("FILE");
    app.add_option("--picture", options.picture,
                   "Where the picture shows: window, or in the terminal: terminal (as it can), kitty, sixel or blocks")
        ->check(CLI::IsMember({"window", "terminal", "kitty", "sixel", "blocks"}))
        ->option_text("WHERE")
        ->excludes(headless);
    app.set_version_flag("--version", std::string("gfxdemo ") + CF_VERSION, "Show the version and end");
    app.footer("Exit status: 0 at the end of the demo, 1 when a font or a frame could not be\n"
               "loaded or written, 2 on wrong usage.");
    if (const auto status = command_line::Parse(app, argc, argv)) return *status;

    if (!options.picture.empty()) setenv("CF_PICTURE", options.picture.c_str(), 1);
    if (!options.headless) PcStart();
    if (options.headless) {
        PcHeadlessStart();
        std::error_code error;
        std::filesystem::create_directories(options.out, error);
        if (error) {
            std::fprintf(stderr, "gfxdemo: cannot make %s: %s\n", options.out.c_str(), error.message().c_str());
            return 1;
        }
    }
    try {
        return RunDemo(options);
    } catch (const PcExitRequested& exit) {  // the headless PC's end of the program
        return exit.status;
    }
}
