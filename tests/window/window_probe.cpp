// Opens the VGA window on a known picture and does one thing with it, for the
// window's tests and benchmarks:
//   show  the test card; echoes each key byte typed in the window as "key XX"
//   fade  the test card faded in from black over 64 retraces, timed
//   wait  a still picture, the program waiting on the retrace (as WAIT.COM)
//   fill  all 64000 bytes filled with the next colour after each retrace (as FILL.COM)
// Options: --size WxH (the window's first size), --seconds N (then end with 0),
// --times N (fades). Closing the window, or Ctrl-C in it, ends with 130.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/pc.h"
#include "platform/vga.h"
#include "platform/window/vga_window.h"

namespace {

using pc_detail::VgaWindow;

std::atomic<bool> g_closeRequested{false};
int g_wake = -1;  // an eventfd: the close request wakes the main loop

struct Options {
    std::string mode;
    VgaWindow::Settings settings;
    double seconds = 0;  // 0: until closed
    int times = 1;
};

[[noreturn]] void Usage() {
    std::fprintf(stderr, "usage: window_probe show|fade|wait|fill [--size WxH] [--seconds N] [--times N]\n");
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    if (argc < 2) Usage();
    Options options;
    options.mode = argv[1];
    if (options.mode != "show" && options.mode != "fade" && options.mode != "wait" && options.mode != "fill") Usage();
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

[[noreturn]] void EndIfClosed(std::unique_ptr<VgaWindow>& window) {
    window.reset();
    std::printf("closed\n");
    std::fflush(stdout);
    std::exit(130);
}

class ShownByTheProbe final : public pc_detail::PictureDisplay {
public:
    void ShowPicture() override {}
    void HidePicture() override {}
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    // A PC with the machine's own clock and nothing else: the window opened
    // here is all it shows, so its picture display only lets mode 19 be set.
    pc_detail::Backend::Parts parts;
    parts.picture = std::make_unique<ShownByTheProbe>();
    pc_detail::InstallBackend(std::make_unique<pc_detail::Backend>(std::move(parts)));
    PcBiosSetMode(PC_MODE_PICTURE);
    g_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    // The picture is ready before the window shows it.
    DrawCard();
    if (options.mode == "fade") {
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

    if (options.mode == "show") {
        WaitRetrace();  // hands the card over; nothing changes after it
        std::deque<std::uint8_t> keys;
        while (!timeUp()) {
            std::array<pollfd, 2> ready{{{window->KeyReadyFd(), POLLIN, 0}, {g_wake, POLLIN, 0}}};
            ::poll(ready.data(), ready.size(), 50);
            if (g_closeRequested) EndIfClosed(window);
            window->TakeKeys(keys);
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
    std::printf("frames seen %llu, changed %llu\n", static_cast<unsigned long long>(counts.framesSeen),
                static_cast<unsigned long long>(counts.framesChanged));
    return 0;
}
