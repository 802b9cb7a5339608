#include "platform/window/vga_window.h"

#include <langinfo.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>  // also program_invocation_short_name, the title
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/codepage.h"
#include "platform/devices.h"
#include "platform/frames.h"
#include "platform/monitor/text_image.h"
#include "platform/monitor/text_renderer.h"
#include "platform/monitor/vga_fonts.h"
#include "platform/process_end.h"
#include "platform/sdl/quiet_stderr.h"
#include "platform/sdl/sdl_library.h"
#include "platform/vga.h"
#include "platform/window/sharp_scaler.h"
#include "platform/window/window_keys.h"

namespace pc_detail {
namespace {

constexpr int kMinimumWidth = 320;
constexpr int kMinimumHeight = 240;

// A frame is taken when the beam is halfway down the screen: what the
// program changed at the retrace (a palette step, a copied picture) shows in
// that frame, as on the monitor, and the program and the display thread each
// have half a frame to spare before they could miss one another.
const std::uint64_t kMidFrameNs = FrameStartNs(1) / 2;

// 6-bit DAC components as the 8 bits a monitor is driven with: the top bits
// repeated in the low ones, so that 63 is full white and 0 black.
constexpr std::uint32_t Expand(std::uint8_t component) {
    const std::uint32_t v = component & 0x3F;
    return v << 2 | v >> 4;
}

struct WindowDeleter {
    const SdlApi* sdl;
    void operator()(SDL_Window* window) const { sdl->DestroyWindow(window); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;

class EventFd {
public:
    EventFd() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~EventFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;
    int Get() const { return fd_; }
    void Raise() const {
        const std::uint64_t one = 1;
        while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
    void Lower() const {
        std::uint64_t count = 0;
        while (::read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }

private:
    int fd_;
};

// A key waiting for the program. Text keeps its Unicode glyph until the
// program takes it, so that it takes the code page in force then, on the
// program's own thread.
struct QueuedKey {
    enum class Kind { kKey, kByte, kGlyph } kind;
    PcKey key = PcKey::kEscape;
    std::uint8_t byte = 0;
    char32_t glyph = 0;
};

// Xlib's input method gives typed text as UTF-8 only under a UTF-8 locale;
// without one, text beyond ASCII would not arrive. The terminal backend
// chooses the same.
void UseUtf8Characters() {
    const char* now = std::setlocale(LC_CTYPE, nullptr);
    if (now != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    if (std::setlocale(LC_CTYPE, "") == nullptr || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

std::string DisplayName() {
    if (const char* x = std::getenv("DISPLAY"); x != nullptr && *x != '\0') return x;
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland != nullptr && *wayland != '\0') return wayland;
    return {};
}

}  // namespace

struct VgaWindow::Impl {
    std::function<void()> onCloseRequested;
    Settings settings;
    // The platform's clock is steady_clock from an instant of its own; the
    // display thread keeps its frames on that clock without calling into
    // the platform from another thread.
    std::chrono::steady_clock::time_point platformEpoch;

    EventFd keyReady;
    mutable std::mutex keysLock;
    std::deque<QueuedKey> keys;

    std::atomic<bool> stopping{false};
    // Whether SDL's event queue takes events pushed from other threads (it
    // is up, and not being shut down): a push wakes the display thread.
    std::mutex eventsLock;
    bool eventsUp = false;
    std::thread thread;
    // Waits on the mailbox for the display thread, which waits on SDL's
    // events: a frame published wakes it with an event.
    std::thread watcher;
    std::atomic<bool> joined{false};

    std::atomic<std::uint64_t> firstFrame{0};
    std::atomic<std::uint64_t> wakes{0};
    std::atomic<std::uint64_t> framesSeen{0};
    std::atomic<std::uint64_t> framesChanged{0};
    std::atomic<std::uint64_t> framesDrawn{0};
    std::atomic<std::uint64_t> lastChangedFrame{0};
    std::string rendererName;  // set before Open returns, read only after

    // The display thread's own.
    const SdlApi* sdl = nullptr;
    bool videoStarted = false;
    WindowPtr window{nullptr, WindowDeleter{nullptr}};
    SharpScaler scaler;
    PictureBox box;
    std::array<std::uint32_t, 256> colours{};  // the DAC as the window surface's pixels
    MonitorFrame published;                    // the newest frame taken
    std::uint64_t publishedSerial = 0;
    std::array<std::uint8_t, PC_PICTURE_SIZE> shownPicture{};
    DacColours shownDac{};
    bool mustDraw = true;  // the window needs drawing whatever changed (new, exposed, resized)
    // The text screen, from published frames: drawn anew only when the frame
    // or the blink phase it shows changes, so that a still screen with a
    // blinking cursor costs a redraw every 8 frames and nothing between.
    bool textShown = false;  // the window shows the text screen now
    bool textStale = true;   // published text not yet drawn
    BlinkPhase shownPhase;
    SharpScaler textScaler;
    TextImage textImage;
    bool dropNextText = false;

    ~Impl() { Stop(); }

    std::uint64_t NowNs() const {
        const auto since = std::chrono::steady_clock::now() - platformEpoch;
        return static_cast<std::uint64_t>(
            std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()));
    }

    void Stop();
    void Run(std::promise<std::string> opened);
    void Watch();
    void WakeDisplayThread();
    void WaitForEvents(std::uint64_t untilNs);
    bool SomethingToShow(std::uint64_t frame) const;
    std::uint64_t NextBlinkNs(std::uint64_t now) const;
    std::string Start();
    void Finish();
    void PumpEvents();
    void HandleKey(const SDL_KeyboardEvent& event);
    void HandleText(const char* text);
    void Queue(const QueuedKey& key);
    void ShowFrame(std::uint64_t frame);
    bool ShowText(std::uint64_t frame);
    bool Draw(const DacColours& dac);
    bool DrawText(const std::vector<TextImage::Line>& lines);
    SDL_Surface* DrawableSurface();
    bool Blit(SDL_Surface* surface, SharpScaler& with, std::span<const std::uint8_t> pixels,
              const std::array<std::uint32_t, 256>& inColours);
};

namespace {

// Windows still open when the program ends are closed first, before the
// state they show is torn down.
std::mutex g_openLock;
std::set<VgaWindow::Impl*> g_open;

void CloseAllAtExit() {
    std::vector<VgaWindow::Impl*> open;
    {
        const std::lock_guard hold(g_openLock);
        open.assign(g_open.begin(), g_open.end());
    }
    for (auto* impl : open) impl->Stop();
}

}  // namespace

void VgaWindow::Impl::Stop() {
    stopping.store(true);
    WakeDisplays();
    WakeDisplayThread();
    if (watcher.joinable() && watcher.get_id() != std::this_thread::get_id()) watcher.join();
    if (!thread.joinable()) return;
    if (thread.get_id() == std::this_thread::get_id()) {
        // The close request ended the program from the display thread: it
        // cannot wait for itself, and the process is ending anyway.
        thread.detach();
        if (watcher.joinable()) watcher.detach();
        return;
    }
    thread.join();
    {
        const std::lock_guard hold(g_openLock);
        g_open.erase(this);
    }
}

void VgaWindow::Impl::WakeDisplayThread() {
    const std::lock_guard hold(eventsLock);
    if (!eventsUp) return;
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    sdl->PushEvent(&wake);
}

void VgaWindow::Impl::Watch() {
    std::uint64_t seen = 0;
    for (;;) {
        const auto wakesSeen = DisplayWakes();
        if (stopping.load()) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        if (!WaitForPublishedFrame(seen, until, wakesSeen)) continue;
        seen = PublishedSerial();
        WakeDisplayThread();
    }
}

std::string VgaWindow::Impl::Start() {
    std::string whyNot;
    sdl = Sdl(whyNot);
    if (sdl == nullptr) return whyNot;
    const std::string display = DisplayName();
    if (display.empty()) return "no display server (DISPLAY is not set)";
    // Ctrl-C and the other signals stay the program's, as in the terminal.
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A display server or nothing: SDL would otherwise fall back on drivers
    // that draw where no one sees it. SDL_VIDEODRIVER, where set, still rules.
    if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen == nullptr || *chosen == '\0') {
        sdl->SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    }
    ForgiveWakesToClosedWindows();
    if (!SdlStart(SDL_INIT_VIDEO, whyNot)) return "cannot open display " + display + " (" + whyNot + ")";
    videoStarted = true;

    const QuietStderr quiet;  // Mesa and Xlib report on standard error while they start
    const std::string title = settings.title.empty() ? std::string(program_invocation_short_name) : settings.title;
    const int width = std::max(settings.width, kMinimumWidth);
    const int height = std::max(settings.height, kMinimumHeight);
    window = WindowPtr(sdl->CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI),
                       WindowDeleter{sdl});
    if (!window) return std::string("the window did not open: ") + sdl->GetError();
    sdl->SetWindowMinimumSize(window.get(), kMinimumWidth, kMinimumHeight);
    // The picture is scaled here and handed to the window as its surface
    // (shared memory with the X server): no GL, whose software fallback
    // would cost a core at 70 frames a second.
    SDL_Surface* surface = sdl->GetWindowSurface(window.get());
    if (surface == nullptr) return std::string("the window cannot draw: ") + sdl->GetError();
    if (surface->format->BytesPerPixel != 4) return "the display is not a 24-bit colour display";
    rendererName = "surface";
    sdl->StartTextInput();
    const std::lock_guard hold(eventsLock);
    eventsUp = true;
    return {};
}

void VgaWindow::Impl::Finish() {
    {
        const std::lock_guard hold(eventsLock);
        eventsUp = false;
    }
    window.reset();
    if (videoStarted) {
        const QuietStderr quiet;
        SdlStop(SDL_INIT_VIDEO);
        videoStarted = false;
    }
}

void VgaWindow::Impl::Run(std::promise<std::string> opened) {
    const std::string whyNot = Start();
    const bool ok = whyNot.empty();
    opened.set_value(whyNot);
    if (!ok) {
        Finish();
        return;
    }
    // The frame whose middle comes next.
    const auto nextFrame = [this] {
        const std::uint64_t now = NowNs();
        std::uint64_t next = FrameOf(now);
        if (FrameStartNs(next) + kMidFrameNs <= now) ++next;
        return next;
    };
    std::uint64_t frame = nextFrame();
    firstFrame.store(frame, std::memory_order_relaxed);
    while (!stopping.load()) {
        PumpEvents();
        if (stopping.load()) break;
        if (!SomethingToShow(frame)) {
            // A still picture, a still screen between blinks: asleep until an
            // event (a key, an expose, a published frame, the stop) or the
            // next blink.
            WaitForEvents(NextBlinkNs(NowNs()));
            frame = std::max(frame, nextFrame());
            continue;
        }
        // Shown at the frame's middle, events taken meanwhile.
        const std::uint64_t when = FrameStartNs(frame) + kMidFrameNs;
        if (NowNs() < when) {
            WaitForEvents(when);
            continue;
        }
        ShowFrame(frame);
        // Frames slept through (a busy machine) are gone, as on a monitor.
        frame = std::max(frame + 1, nextFrame());
    }
    Finish();
}

void VgaWindow::Impl::WaitForEvents(std::uint64_t untilNs) {
    wakes.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t now = NowNs();
    if (untilNs <= now) return;
    // Whole milliseconds, rounded up, so that a wait never ends just before
    // its moment and spins.
    const std::uint64_t ms = std::min<std::uint64_t>((untilNs - now + 999'999) / 1'000'000, 1'000);
    sdl->WaitEventTimeout(nullptr, static_cast<int>(ms));
}

// Whether the frame shows something the window does not: a frame published
// since, a window to draw anew, a blink that changes the text screen.
bool VgaWindow::Impl::SomethingToShow(std::uint64_t frame) const {
    if (mustDraw || PublishedSerial() != publishedSerial) return true;
    if (!textShown || published.mode != PC_MODE_TEXT) return false;
    return PhaseShownBy(published.text, BlinkPhaseOfFrame(frame)) != shownPhase;
}

// The middle of the next frame whose blink phase differs, where a text screen
// shows (the cursor's phase turns every 8 frames); far off otherwise.
std::uint64_t VgaWindow::Impl::NextBlinkNs(std::uint64_t now) const {
    constexpr std::uint64_t kFar = 1'000'000'000;
    if (!textShown) return now + kFar;
    const std::uint64_t turn = (FrameOf(now) / 8 + 1) * 8;
    return FrameStartNs(turn) + kMidFrameNs;
}

void VgaWindow::Impl::PumpEvents() {
    SDL_Event event{};
    while (sdl->PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_USEREVENT: break;  // a wake: a frame published, or the stop
            case SDL_KEYDOWN: HandleKey(event.key); break;
            case SDL_TEXTINPUT: HandleText(event.text.text); break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        if (onCloseRequested) onCloseRequested();
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED: mustDraw = true; break;
                    default: break;
                }
                break;
            default: break;
        }
    }
}

void VgaWindow::Impl::HandleKey(const SDL_KeyboardEvent& event) {
    // SDL may follow a key with the text it typed; after a key that meant
    // something else (Alt-X, Ctrl-A), that text is not the program's.
    dropNextText = false;
    const auto key = WindowKeyOf(event.keysym.sym, event.keysym.mod);
    switch (key.kind) {
        case WindowKey::Kind::kNone:
            if ((event.keysym.mod & (KMOD_ALT | KMOD_CTRL)) != 0) dropNextText = true;
            return;
        case WindowKey::Kind::kKey: Queue({QueuedKey::Kind::kKey, key.key, 0, 0}); break;
        case WindowKey::Kind::kControlByte: Queue({QueuedKey::Kind::kByte, PcKey::kEscape, key.byte, 0}); break;
        case WindowKey::Kind::kToggleFullScreen:
            if (event.repeat == 0) {
                const bool full = (sdl->GetWindowFlags(window.get()) & SDL_WINDOW_FULLSCREEN) != 0;
                sdl->SetWindowFullscreen(window.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                mustDraw = true;
            }
            break;
        case WindowKey::Kind::kInterrupt:
            if (onCloseRequested) onCloseRequested();
            break;
    }
    dropNextText = true;
}

void VgaWindow::Impl::HandleText(const char* text) {
    if (dropNextText) {
        dropNextText = false;
        return;
    }
    for (const char32_t glyph : CodePointsOf(text)) Queue({QueuedKey::Kind::kGlyph, PcKey::kEscape, 0, glyph});
}

void VgaWindow::Impl::Queue(const QueuedKey& key) {
    const std::lock_guard hold(keysLock);
    keys.push_back(key);
    keyReady.Raise();
}

void VgaWindow::Impl::ShowFrame(std::uint64_t frame) {
    framesSeen.fetch_add(1, std::memory_order_relaxed);
    // Only what the program handed over: it writes video memory meanwhile.
    const bool fresh = TakePublishedFrame(publishedSerial, published);
    if (fresh) {
        publishedSerial = published.serial;
        textStale = true;
    }
    if (ShowText(frame)) return;
    if (published.mode != PC_MODE_PICTURE || (!fresh && !mustDraw)) return;
    const auto& memory = published.picture.pixels;
    const DacColours& dac = published.picture.dac;
    const bool pictureChanged = std::memcmp(memory.data(), shownPicture.data(), shownPicture.size()) != 0;
    const bool dacChanged = dac != shownDac;
    if (!pictureChanged && !dacChanged && !mustDraw) return;  // a still picture costs nothing
    if (pictureChanged) std::memcpy(shownPicture.data(), memory.data(), shownPicture.size());
    if (!Draw(dac)) return;  // tried again next frame
    framesDrawn.fetch_add(1, std::memory_order_relaxed);
    mustDraw = false;
    if (pictureChanged || dacChanged) {
        framesChanged.fetch_add(1, std::memory_order_relaxed);
        lastChangedFrame.store(frame, std::memory_order_relaxed);
    }
}

// The text screen when the newest published frame is one; false, and
// nothing done, when it is not.
bool VgaWindow::Impl::ShowText(std::uint64_t frame) {
    if (publishedSerial == 0 || published.mode != PC_MODE_TEXT) {
        if (textShown) mustDraw = true;  // the picture goes where the text was
        textShown = false;
        return false;
    }
    const BlinkPhase phase = PhaseShownBy(published.text, BlinkPhaseOfFrame(frame));
    if (textShown && !textStale && !mustDraw && phase == shownPhase) return true;
    if (!textShown) textImage.Forget();  // the picture showed where the text was
    const auto& lines = textImage.Update(published.text, phase);
    if (!DrawText(lines)) {
        mustDraw = true;  // all of it again at the next frame
        return true;
    }
    framesDrawn.fetch_add(1, std::memory_order_relaxed);
    mustDraw = false;
    textShown = true;
    shownPhase = phase;
    if (textStale) {
        framesChanged.fetch_add(1, std::memory_order_relaxed);
        lastChangedFrame.store(frame, std::memory_order_relaxed);
    }
    textStale = false;
    return true;
}

SDL_Surface* VgaWindow::Impl::DrawableSurface() {
    SDL_Surface* surface = sdl->GetWindowSurface(window.get());  // anew after a resize
    if (surface == nullptr || surface->format->BytesPerPixel != 4 || surface->w <= 0 || surface->h <= 0) return nullptr;
    return surface;
}

// The pixels, through the colours, scaled into the window's 4:3 box.
bool VgaWindow::Impl::Blit(SDL_Surface* surface, SharpScaler& with, std::span<const std::uint8_t> pixels,
                           const std::array<std::uint32_t, 256>& inColours) {
    const PictureBox now = PictureBoxIn(surface->w, surface->h);
    const bool moved = now != box || mustDraw;
    if (moved) sdl->FillRect(surface, nullptr, surface->format->Amask);  // black bars beside or above the picture
    box = now;
    auto* out = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(box.y) * surface->pitch +
                static_cast<std::ptrdiff_t>(box.x) * 4;
    with.Scale(pixels, inColours, out, surface->pitch);
    const SDL_Rect whole{0, 0, surface->w, surface->h};
    const SDL_Rect picture{box.x, box.y, box.width, box.height};
    return sdl->UpdateWindowSurfaceRects(window.get(), moved ? &whole : &picture, 1) == 0;
}

bool VgaWindow::Impl::Draw(const DacColours& dac) {
    SDL_Surface* surface = DrawableSurface();
    if (surface == nullptr) return false;
    const SDL_PixelFormat& format = *surface->format;
    for (std::size_t entry = 0; entry < colours.size(); ++entry) {
        colours[entry] = format.Amask | Expand(dac[entry * 3]) << format.Rshift |
                         Expand(dac[entry * 3 + 1]) << format.Gshift | Expand(dac[entry * 3 + 2]) << format.Bshift;
    }
    const PictureBox now = PictureBoxIn(surface->w, surface->h);
    scaler.Resize(now.width, now.height);
    shownDac = dac;
    return Blit(surface, scaler, shownPicture, colours);
}

bool VgaWindow::Impl::DrawText(const std::vector<TextImage::Line>& lines) {
    SDL_Surface* surface = DrawableSurface();
    if (surface == nullptr) return false;
    const SDL_PixelFormat& format = *surface->format;
    std::array<std::uint32_t, 256> textColours{};
    for (std::uint8_t colour = 0; colour < 16; ++colour) {
        const Rgb rgb = TextColourRgb(colour);
        textColours[colour] = format.Amask | std::uint32_t{rgb.red} << format.Rshift |
                              std::uint32_t{rgb.green} << format.Gshift | std::uint32_t{rgb.blue} << format.Bshift;
    }
    const PictureBox now = PictureBoxIn(surface->w, surface->h);
    textScaler.Resize(now.width, now.height, static_cast<int>(kTextScreenWidth), static_cast<int>(kTextScreenHeight));
    if (!textShown || mustDraw || now != box) return Blit(surface, textScaler, textImage.Pixels(), textColours);
    // Only the lines that changed (a blinking cursor's cell, a typed
    // character's line, a blinking word elsewhere) are scaled and sent anew,
    // each run of them on its own.
    auto* out = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(box.y) * surface->pitch +
                static_cast<std::ptrdiff_t>(box.x) * 4;
    std::vector<SDL_Rect> changed;
    for (std::size_t i = 0; i < lines.size();) {
        const auto first = static_cast<std::size_t>(lines[i].y);
        std::size_t last = first;
        while (++i < lines.size() && static_cast<std::size_t>(lines[i].y) == last + 1) ++last;
        const auto rows = textScaler.ScaleRows(textImage.Pixels(), textColours, out, surface->pitch, first, last);
        if (rows.count > 0) changed.push_back({box.x, box.y + rows.first, box.width, rows.count});
    }
    return changed.empty() ||
           sdl->UpdateWindowSurfaceRects(window.get(), changed.data(), static_cast<int>(changed.size())) == 0;
}

VgaWindow::VgaWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

VgaWindow::~VgaWindow() = default;

std::unique_ptr<VgaWindow> VgaWindow::Open(std::function<void()> onCloseRequested, std::string& whyNot) {
    return Open(std::move(onCloseRequested), Settings{}, whyNot);
}

std::unique_ptr<VgaWindow> VgaWindow::Open(std::function<void()> onCloseRequested, const Settings& settings,
                                           std::string& whyNot) {
    auto impl = std::make_unique<Impl>();
    if (impl->keyReady.Get() < 0) {
        whyNot = std::string("no event descriptor for the window's keys: ") + std::strerror(errno);
        return nullptr;
    }
    impl->onCloseRequested = std::move(onCloseRequested);
    impl->settings = settings;
    impl->platformEpoch = std::chrono::steady_clock::now() - std::chrono::nanoseconds(ClockNowNs());
    UseUtf8Characters();  // here, on the program's thread: the locale is the process's
    // Closed before the backend's end gives back the rest.
    AddNormalEnd(CloseAllAtExit, EndOrder::kPicture);

    std::promise<std::string> opened;
    auto result = opened.get_future();
    {
        const std::lock_guard hold(g_openLock);
        g_open.insert(impl.get());
    }
    impl->thread =
        std::thread([raw = impl.get(), promise = std::move(opened)]() mutable { raw->Run(std::move(promise)); });
    whyNot = result.get();
    if (!whyNot.empty()) {
        impl->Stop();
        return nullptr;
    }
    impl->watcher = std::thread([raw = impl.get()] { raw->Watch(); });
    return std::unique_ptr<VgaWindow>(new VgaWindow(std::move(impl)));
}

int VgaWindow::KeyReadyFd() const { return impl_->keyReady.Get(); }

void VgaWindow::TakeEvents(const KeyContext& context, std::vector<KeyEvent>& into) {
    std::deque<QueuedKey> waiting;
    {
        const std::lock_guard hold(impl_->keysLock);
        waiting.swap(impl_->keys);
        impl_->keyReady.Lower();
    }
    for (const auto& key : waiting) {
        switch (key.kind) {
            case QueuedKey::Kind::kKey: {
                const auto bytes = PcKeyBytesOf(key.key);
                into.push_back(KeyEvent::Bytes(std::string(bytes.bytes.begin(), bytes.bytes.begin() + bytes.count)));
                break;
            }
            case QueuedKey::Kind::kByte:
                into.push_back(KeyEvent::Bytes(std::string(1, static_cast<char>(key.byte))));
                break;
            case QueuedKey::Kind::kGlyph: {
                const WindowGlyph glyph = WindowGlyphOf(key.glyph, context.codePage);
                if (glyph.kind == WindowGlyph::Kind::kByte) {
                    into.push_back(KeyEvent::Bytes(std::string(1, static_cast<char>(glyph.byte))));
                }
                if (glyph.kind == WindowGlyph::Kind::kUntypable) into.push_back(KeyEvent::Untypable());
                break;
            }
        }
    }
}

VgaWindow::Counts VgaWindow::FrameCounts() const {
    const std::uint64_t now = FrameOf(impl_->NowNs());
    const std::uint64_t first = impl_->firstFrame.load(std::memory_order_relaxed);
    return Counts{now > first ? now - first : 0,
                  impl_->framesChanged.load(std::memory_order_relaxed),
                  impl_->lastChangedFrame.load(std::memory_order_relaxed),
                  impl_->framesDrawn.load(std::memory_order_relaxed),
                  impl_->framesSeen.load(std::memory_order_relaxed),
                  impl_->wakes.load(std::memory_order_relaxed)};
}

std::string VgaWindow::RendererName() const { return impl_->rendererName; }

}  // namespace pc_detail
