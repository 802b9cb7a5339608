// Opens the VGA window on a known picture and does one thing with it, for the
// window's tests and benchmarks:
//   show  the test card; echoes each key byte typed in the window as "key XX"
//   fade  the test card faded in from black over 64 retraces, timed
//   wait  a still picture, the program waiting on the retrace (as WAIT.COM)
//   fill  all 64000 bytes filled with the next colour after each retrace (as FILL.COM)
//   text  the form's text screen (code page 850, a blinking word, the cursor
//         an underline); the first key typed turns it into a screen of code
//         page 437's symbols and block cursor ("changed"). With --expect DIR,
//         first writes what the window must show of each screen, in each
//         half of the cursor's and the characters' blink, as DIR/text-S-cC-tT.ppm
//         (S the screen a or b, C and T 1 when shown), scaled as the window
//         scales them to its first size
//   monitor the window as the PC's whole monitor (the backend's text display,
//         picture and keys): the form's screen written into text memory and
//         shown by the platform as a program's would be, expected pictures
//         as for text; echoes each key the program reads as "key XX" (a
//         character the code page lacks as "untypable"); at g
//         sets mode 19 and shows the test card ("picture"), at t sets mode 3
//         and writes the form's screen again ("text"); ends with 0 at q
// Options: --size WxH (the window's first size), --seconds N (then end with 0),
// --times N (fades), --expect DIR (text). Closing the window, or Ctrl-C in it,
// ends with 130.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_services.h"
#include "platform/frames.h"
#include "platform/monitor/text_renderer.h"
#include "platform/monitor/vga_fonts.h"
#include "platform/pc.h"
#include "platform/vga.h"
#include "platform/window/sharp_scaler.h"
#include "platform/window/vga_window.h"
#include "platform/window/window_backend.h"
#include "tools/support/form_screen.h"

namespace {

using pc_detail::VgaWindow;

std::atomic<bool> g_closeRequested{false};
int g_wake = -1;  // an eventfd: the close request wakes the main loop

struct Options {
    std::string mode;
    VgaWindow::Settings settings;
    double seconds = 0;  // 0: until closed
    int times = 1;
    std::string expect;  // text: where the expected pictures go
};

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: window_probe show|fade|wait|fill|text|monitor [--size WxH] [--seconds N] [--times N] [--expect DIR]\n");
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    if (argc < 2) Usage();
    Options options;
    options.mode = argv[1];
    if (options.mode != "show" && options.mode != "fade" && options.mode != "wait" && options.mode != "fill" &&
        options.mode != "text" && options.mode != "monitor") {
        Usage();
    }
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) Usage();
        const char* value = argv[++i];
        if (arg == "--size") {
            if (std::sscanf(value, "%dx%d", &options.settings.width, &options.settings.height) != 2) Usage();
        } else if (arg == "--seconds") {
            options.seconds = std::atof(value);
        } else if (arg == "--times") {
            options.times = std::atoi(value);
        } else if (arg == "--expect") {
            options.expect = value;
        } else {
            Usage();
        }
    }
    return options;
}

// Four quadrants of colours whose 6-bit components show the 8-bit expansion
// (42 -> 170, 21 -> 85, 1 -> 4, 32 -> 130, 62 -> 251).
constexpr std::array<std::array<std::uint8_t, 3>, 4> kCard = {{{63, 0, 0}, {0, 42, 0}, {21, 21, 63}, {1, 32, 62}}};

void DrawCard() {
    std::uint8_t* memory = PcVideoMemory();
    for (std::size_t y = 0; y < PC_PICTURE_HEIGHT; ++y) {
        for (std::size_t x = 0; x < PC_PICTURE_WIDTH; ++x) {
            memory[y * PC_PICTURE_WIDTH + x] = static_cast<std::uint8_t>(1 + (x >= 160 ? 1 : 0) + (y >= 100 ? 2 : 0));
        }
    }
}

std::array<std::uint8_t, PC_DAC_SIZE> CardPalette() {
    std::array<std::uint8_t, PC_DAC_SIZE> palette{};
    for (std::size_t i = 0; i < kCard.size(); ++i) {
        for (std::size_t c = 0; c < 3; ++c) palette[(i + 1) * 3 + c] = kCard[i][c];
    }
    return palette;
}

// As the graphics library sets a palette: index, then red, green, blue.
void SetPalette(const std::array<std::uint8_t, PC_DAC_SIZE>& palette) {
    for (std::size_t entry = 0; entry < 256; ++entry) {
        PcOutPort(PC_PORT_DAC_WRITE_INDEX, static_cast<std::uint8_t>(entry));
        for (std::size_t c = 0; c < 3; ++c) PcOutPort(PC_PORT_DAC_DATA, palette[entry * 3 + c]);
    }
}

// As the graphics library waits: let a retrace under way pass, then wait
// for the next to begin.
void WaitRetrace() {
    while ((PcInPort(PC_PORT_INPUT_STATUS) & PC_INPUT_STATUS_RETRACE) != 0) {
    }
    while ((PcInPort(PC_PORT_INPUT_STATUS) & PC_INPUT_STATUS_RETRACE) == 0) {
    }
}

void FadeIn(const std::array<std::uint8_t, PC_DAC_SIZE>& palette) {
    std::array<std::uint8_t, PC_DAC_SIZE> working{};
    for (int step = 0; step < 64; ++step) {
        for (std::size_t i = 0; i < working.size(); ++i) {
            if (palette[i] != 0 && working[i] < palette[i]) ++working[i];
        }
        WaitRetrace();
        SetPalette(working);
    }
}

// The form's screen, with a blinking word and the cursor in the first answer.
pc_detail::TextFrame FormText() {
    pc_detail::TextFrame text;
    const auto put = [&](int column, int row, const std::string& bytes, std::uint8_t attribute) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::size_t at = (static_cast<std::size_t>(row) * 80 + static_cast<std::size_t>(column) + i) * 2;
            text.cells[at] = static_cast<std::uint8_t>(bytes[i]);
            text.cells[at + 1] = attribute;
        }
    };
    DrawFormScreen(put, '\xB0', FormColours{0x3F, 0x1B, 0x17});
    put(60, 22, " Saved! ", 0xCE);
    put(3, 22, "\x9D\x9B\xC6\xD0\xF5", 0x1A);  // Ø ø ã ð §, which code page 437 lacks
    text.codePage = PcCodePageId::k850;
    text.cursorColumn = 34;
    text.cursorRow = 4;
    text.cursorShape = 0x0607;
    return text;
}

// Every byte on a screen of code page 437, in colours that change along the
// row, the cursor a block over the upper part of a cell.
pc_detail::TextFrame SymbolText() {
    pc_detail::TextFrame text;
    for (std::size_t cell = 0; cell < 2000; ++cell) {
        text.cells[cell * 2] = static_cast<std::uint8_t>(cell);
        text.cells[cell * 2 + 1] = static_cast<std::uint8_t>(cell % 7 == 0 ? 0x4E : 0x01 + cell / 80 % 15);
    }
    text.codePage = PcCodePageId::k437;
    text.cursorColumn = 10;
    text.cursorRow = 2;
    text.cursorShape = 0x0009;
    return text;
}

// The text screen as the window draws it into a box of that size, as a PPM.
bool WriteExpected(const std::string& path, const pc_detail::TextFrame& text, pc_detail::BlinkPhase phase, int width,
                   int height) {
    std::vector<std::uint8_t> pixels(pc_detail::kTextScreenPixels);
    pc_detail::RenderText(text, pc_detail::VgaFont(text.codePage), phase, pc_detail::TextPixels(pixels));
    std::array<std::uint32_t, 256> colours{};
    for (std::uint8_t c = 0; c < 16; ++c) {
        const auto rgb = pc_detail::TextColourRgb(c);
        colours[c] = std::uint32_t{rgb.red} << 16 | std::uint32_t{rgb.green} << 8 | rgb.blue;
    }
    const auto box = pc_detail::PictureBoxIn(width, height);
    pc_detail::SharpScaler scaler;
    scaler.Resize(box.width, box.height, static_cast<int>(pc_detail::kTextScreenWidth),
                  static_cast<int>(pc_detail::kTextScreenHeight));
    std::vector<std::uint32_t> scaled(static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height));
    scaler.Scale(pixels, colours, reinterpret_cast<std::uint8_t*>(scaled.data()), std::ptrdiff_t{box.width} * 4);
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << box.width << " " << box.height << "\n255\n";
    for (const std::uint32_t pixel : scaled) {
        const char rgb[3] = {static_cast<char>(pixel >> 16 & 0xFF), static_cast<char>(pixel >> 8 & 0xFF),
                             static_cast<char>(pixel & 0xFF)};
        out.write(rgb, 3);
    }
    out.close();
    return static_cast<bool>(out);
}

bool WriteAllExpected(const Options& options) {
    const std::pair<const char*, pc_detail::TextFrame> screens[] = {{"a", FormText()}, {"b", SymbolText()}};
    for (const auto& [name, text] : screens) {
        for (const bool cursor : {false, true}) {
            for (const bool characters : {false, true}) {
                const std::string path = options.expect + "/text-" + name + "-c" + (cursor ? "1" : "0") + "-t" +
                                         (characters ? "1" : "0") + ".ppm";
                if (!WriteExpected(path, text, {cursor, characters}, options.settings.width, options.settings.height)) {
                    std::fprintf(stderr, "window_probe: cannot write %s\n", path.c_str());
                    return false;
                }
            }
        }
    }
    return true;
}

[[noreturn]] void EndIfClosed(std::unique_ptr<VgaWindow>& window) {
    window.reset();
    std::printf("closed\n");
    std::fflush(stdout);
    std::exit(130);
}

// The form's screen through the platform, as a program shows it.
int RunMonitor(const Options& options) {
    pc_detail::Backend::Parts parts;
    pc_detail::UseWindowAsMonitor(parts);
    pc_detail::InstallBackend(std::make_unique<pc_detail::Backend>(std::move(parts)));
    if (!options.expect.empty() && !WriteAllExpected(options)) return 1;
    const pc_detail::TextFrame form = FormText();
    std::uint8_t* memory = PcTextMemory(PC_TEXT_SEGMENT_COLOR);  // the window opens here
    if (memory == nullptr || PcCodePage() != form.codePage) {
        std::fprintf(stderr, "window_probe: not the colour text screen of code page 850\n");
        return 1;
    }
    const auto showForm = [&] {
        std::copy(form.cells.begin(), form.cells.end(), memory);
        PcSetCursorType(form.cursorShape);
        PcSetCursorPos(form.cursorColumn, form.cursorRow);
    };
    showForm();
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        const auto typed = PcReadKeyOrUntypable();
        if (!typed) {
            std::printf("untypable\n");
            std::fflush(stdout);
            continue;
        }
        const std::uint8_t key = *typed;
        std::printf("key %02x\n", key);
        if (key == 'g') {
            PcBiosSetMode(PC_MODE_PICTURE);
            DrawCard();
            SetPalette(CardPalette());
            std::printf("picture\n");
        } else if (key == 't') {
            PcBiosSetMode(PC_MODE_TEXT);
            showForm();
            std::printf("text\n");
        }
        std::fflush(stdout);
        if (key == 'q') PcExit(0);
    }
}

class ShownByTheProbe final : public pc_detail::PictureDisplay {
public:
    bool Show(std::string&) override { return true; }
    void Hide() override {}
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    if (options.mode == "monitor") return RunMonitor(options);
    // A PC with the machine's own clock and nothing else: the window opened
    // here is all it shows, so its picture display only lets mode 19 be set.
    // The text screen stays in mode 3, handed to the window as published
    // frames by the probe itself.
    pc_detail::Backend::Parts parts;
    parts.pictures.push_back(std::make_unique<ShownByTheProbe>());
    pc_detail::InstallBackend(std::make_unique<pc_detail::Backend>(std::move(parts)));
    if (options.mode != "text") PcBiosSetMode(PC_MODE_PICTURE);
    g_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    // The picture is ready before the window shows it.
    DrawCard();
    if (options.mode == "text") {
        if (!options.expect.empty() && !WriteAllExpected(options)) return 1;
        pc_detail::PublishText(FormText());
    } else if (options.mode == "fade") {
        SetPalette({});
    } else if (options.mode == "show") {
        SetPalette(CardPalette());
    } else {
        PcBiosSetDacBlock(0, 256, pc_detail::DefaultDac().data());
    }

    std::string whyNot;
    auto window = VgaWindow::Open(
        [] {
            g_closeRequested = true;
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(g_wake, &one, sizeof one);
        },
        options.settings, whyNot);
    if (!window) {
        std::fprintf(stderr, "window_probe: no window: %s\n", whyNot.c_str());
        return 1;
    }
    std::printf("ready renderer=%s\n", window->RendererName().c_str());
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    auto timeUp = [&] { return options.seconds > 0 && Seconds(std::chrono::steady_clock::now() - start) >= options.seconds; };

    if (options.mode == "show" || options.mode == "text") {
        const bool text = options.mode == "text";
        if (!text) WaitRetrace();  // hands the card over; nothing changes after it
        bool changed = false;
        std::deque<std::uint8_t> keys;
        while (!timeUp()) {
            std::array<pollfd, 2> ready{{{window->KeyReadyFd(), POLLIN, 0}, {g_wake, POLLIN, 0}}};
            ::poll(ready.data(), ready.size(), 50);
            if (g_closeRequested) EndIfClosed(window);
            std::vector<pc_detail::KeyEvent> events;
            window->TakeEvents({PcCodePage(), false}, events);
            for (const auto& event : events) keys.insert(keys.end(), event.bytes.begin(), event.bytes.end());
            if (text && !changed && !keys.empty()) {
                pc_detail::PublishText(SymbolText());
                changed = true;
                std::printf("changed\n");
            }
            for (const auto byte : keys) std::printf("key %02x\n", byte);
            if (!keys.empty()) std::fflush(stdout);
            keys.clear();
        }
    } else if (options.mode == "fade") {
        const auto palette = CardPalette();
        for (int i = 0; i < options.times; ++i) {
            SetPalette({});
            for (int settle = 0; settle < 4; ++settle) WaitRetrace();
            WaitRetrace();
            const auto began = std::chrono::steady_clock::now();
            const std::uint64_t frame = pc_detail::FrameOf(pc_detail::ClockNowNs());
            const auto before = window->FrameCounts();
            FadeIn(palette);
            const auto ended = std::chrono::steady_clock::now();
            const std::uint64_t lastFrame = pc_detail::FrameOf(pc_detail::ClockNowNs());
            WaitRetrace();
            WaitRetrace();  // the window has taken the fade's last frame
            const auto after = window->FrameCounts();
            std::printf("fade: %.3f ms over %llu frames; the window showed %llu changes, the last %lld frames in\n",
                        Seconds(ended - began) * 1000.0, static_cast<unsigned long long>(lastFrame - frame),
                        static_cast<unsigned long long>(after.framesChanged - before.framesChanged),
                        static_cast<long long>(after.lastChangedFrame) - static_cast<long long>(frame));
            std::fflush(stdout);
            if (g_closeRequested) EndIfClosed(window);
        }
    } else {
        const bool fill = options.mode == "fill";
        std::uint8_t colour = 0;
        while (!timeUp()) {
            WaitRetrace();
            if (fill) std::memset(PcVideoMemory(), ++colour, PC_PICTURE_SIZE);
            if (g_closeRequested) EndIfClosed(window);
        }
    }
    const auto counts = window->FrameCounts();
    std::printf("frames seen %llu, changed %llu, drawn %llu, looked at %llu, slept %llu times\n",
                static_cast<unsigned long long>(counts.framesSeen), static_cast<unsigned long long>(counts.framesChanged),
                static_cast<unsigned long long>(counts.framesDrawn), static_cast<unsigned long long>(counts.framesLookedAt),
                static_cast<unsigned long long>(counts.waits));
    return 0;
}
