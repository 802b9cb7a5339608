#include "platform/web/web_backend.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/picture_png.h"
#include "platform/process_end.h"
#include "platform/vga.h"
#include "platform/web/canvas_image.h"
#include "platform/web/page_text.h"
#include "platform/web/web_console.h"
#include "platform/web/web_keys.h"

// The page's side. Module.canvas is the monitor; Module.cfOnFrame, when the
// page sets it, hears of every frame drawn (the tests count them).
// The canvas is drawn through its OffscreenCanvas (Module.cfContext is that
// one's context, for reading it back): its frames go to the compositor
// without a paint and commit of the page for each, which costs a fifth of
// the CPU of a picture changing every frame.
// Only the rectangle that changed is put, so that a blinking cursor costs
// the browser one cell, not the screen.
// JavaScript, not C++:
// clang-format off
EM_JS(void, cf_web_present, (const std::uint8_t* rgba, int width, int height, int x, int y, int w, int h,
                             double frame), {
    const canvas = Module.canvas;
    if (!canvas) return;
    // A new canvas, or one of another size, starts empty: all of it is put.
    let whole = false;
    if (!Module.cfContext || Module.cfContextOf !== canvas) {
        const surface = canvas.transferControlToOffscreen ? canvas.transferControlToOffscreen() : canvas;
        Module.cfContext = surface.getContext('2d', {alpha: false});
        Module.cfContextOf = canvas;
        whole = true;
    }
    const surface = Module.cfContext.canvas;
    if (surface.width !== width || surface.height !== height) {
        surface.width = width;
        surface.height = height;
        whole = true;
    }
    if (whole) [x, y, w, h] = [0, 0, width, height];
    // The image over the program's memory, made anew only when the memory
    // or the image moved: one a frame would be garbage to collect.
    let image = Module.cfImage;
    if (!image || image.data.buffer !== HEAPU8.buffer || Module.cfImageAt !== rgba || image.width !== width ||
        image.height !== height) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
        Module.cfImage = image;
        Module.cfImageAt = rgba;
    }
    Module.cfContext.putImageData(image, 0, 0, x, y, w, h);
    if (Module.cfOnFrame) Module.cfOnFrame(frame);
});
// clang-format on

// Gives the page back for up to `ms`; a key, a paste or a click ends it early.
// JavaScript, not C++:
// clang-format off
EM_ASYNC_JS(void, cf_web_wait, (double ms), {
    await new Promise(resolve => {
        let timer = 0;
        const done = () => {
            clearTimeout(timer);
            Module.cfWake = null;
            resolve();
        };
        timer = setTimeout(done, ms);
        Module.cfWake = done;
    });
});
// clang-format on

// JavaScript, not C++:
// clang-format off
EM_JS(void, cf_web_wake, (), {
    if (Module.cfWake) Module.cfWake();
});
// clang-format on

// A main that returns after it has waited returns into the runtime's
// rewinding, which would leave the program neither running nor ended:
// that return ends it as exit() does (the page hears of the end).
// JavaScript, not C++:
// clang-format off
EM_JS(void, cf_web_exit_when_main_returns, (), {
    Asyncify.asyncPromiseHandlers = {
        resolve: status => exit(status),
        reject: error => { throw error; },
    };
});
// clang-format on

// The page's typing and the speaker's unlock, set up once.
// JavaScript, not C++:
// clang-format off
EM_JS(void, cf_web_listen, (), {
    Module.cfTyped = Module.cfTyped || [];
    Module.cfType = text => {
        Module.cfTyped.push(text);
        if (Module.cfWake) Module.cfWake();
    };
    // A paste takes its place among the keys (CfWebPasted), so that it is
    // judged after the keys before it have been read: an Enter that opens an
    // answer, then a paste into it.
    Module.cfPasted = [];
    window.addEventListener('paste', event => {
        const text = event.clipboardData ? event.clipboardData.getData('text') : "";
        event.preventDefault();
        if (!text) return;
        Module.cfPasted.push(text);
        Module['_CfWebPasted']();
        if (Module.cfWake) Module.cfWake();
    });
    // Browsers let sound start only after a gesture.
    const unlock = () => {
        if (!Module.cfAudio) {
            const Context = window.AudioContext || window.webkitAudioContext;
            if (!Context) return;
            Module.cfAudio = new Context();
            const gain = Module.cfAudio.createGain();
            gain.gain.value = 0;
            gain.connect(Module.cfAudio.destination);
            const oscillator = Module.cfAudio.createOscillator();
            oscillator.type = 'square';
            oscillator.connect(gain);
            oscillator.start();
            Module.cfTone = {gain: gain, oscillator: oscillator};
            if (Module.cfPendingTone) Module.cfSetTone(Module.cfPendingTone);
        }
        if (Module.cfAudio.state === 'suspended') Module.cfAudio.resume();
    };
    Module.cfSetTone = hertz => {
        Module.cfPendingTone = hertz;
        if (!Module.cfTone) return;
        const now = Module.cfAudio.currentTime;
        if (hertz > 0) Module.cfTone.oscillator.frequency.setValueAtTime(hertz, now);
        Module.cfTone.gain.gain.setValueAtTime(hertz > 0 ? 0.1 : 0, now);
    };
    window.addEventListener('keydown', unlock, true);
    window.addEventListener('pointerdown', unlock, true);
});
// clang-format on

// JavaScript, not C++:
// clang-format off
EM_JS(void, cf_web_tone, (int hertz), {
    if (Module.cfSetTone) Module.cfSetTone(hertz);
});
// clang-format on

// The page queues what the program prints (page.js), for the text screen.
// What was printed while the program had the display the PC showed on the
// screen the program then drew over, so it is not kept for later.
// JavaScript, not C++:
// clang-format off
EM_JS(void, cf_web_drop_printed, (), {
    if (Module.cfPrinted) Module.cfPrinted.length = 0;
});
// clang-format on
// The oldest line queued, as UTF-8 into `into`; -1 when none is.
// JavaScript, not C++:
// clang-format off
EM_JS(int, cf_web_take_printed, (char* into, int capacity), {
    const queue = Module.cfPrinted;
    if (!queue || queue.length === 0) return -1;
    const line = queue.shift();
    return stringToUTF8(line, into, capacity);
});
// clang-format on

namespace pc_detail {
namespace {

// The adapter's blink changes at most every 8 frames.
constexpr std::uint64_t kBlinkStepFrames = 8;

double NowMs() { return emscripten_get_now(); }

// What the canvas shows and what the program last gave it.
class Monitor {
public:
    // What the program showed as it gave the display back: the console
    // starts from it, as the PC's screen stayed as the program left it.
    void LastView(const TextFrame& view) {
        lastView_ = view;
        haveLastView_ = true;
    }
    void Released(bool released) {
        released_ = released;
        if (released && haveLastView_) {
            text_ = lastView_;
            haveText_ = true;
            pictureShown_ = false;
        }
    }

    // Draws what changed since the last frame drawn, from the frames the
    // program published (frames.h); a still screen draws nothing.
    void Refresh(std::uint64_t nowNs) {
        const std::uint64_t frame = FrameOf(nowNs);
        if (released_) {
            PrintWhatWasPrinted();
        } else {
            cf_web_drop_printed();
            // Once given back, the screen is the console's, which only the
            // program's printing changes.
            if (TakePublishedFrame(published_.serial, published_)) {
                pictureShown_ = published_.mode == PC_MODE_PICTURE;
                if (!pictureShown_) {
                    text_ = published_.text;
                    haveText_ = true;
                }
            }
        }
        if (pictureShown_) {
            TellPageOfPicture();
        } else if (haveText_) {
            TellPageOfText(text_, released_);
        }
        CanvasRect changed;
        if (pictureShown_) {
            changed = image_.ShowPicture(published_.picture);
        } else if (haveText_) {
            changed = image_.ShowText(text_, PhaseShownBy(text_, BlinkPhaseOfFrame(frame)));
        }
        if (changed.Empty()) return;
        cf_web_present(image_.Rgba().data(), image_.Width(), image_.Height(), changed.x, changed.y, changed.width,
                       changed.height, static_cast<double>(frame));
    }

    // When the text screen next looks different without the program doing
    // anything: at the next change of a blink it shows (never, with no
    // cursor shown and nothing blinking).
    std::uint64_t NextChangeNs(std::uint64_t nowNs) const {
        if (pictureShown_ || !haveText_) return UINT64_MAX;
        const std::uint64_t frame = FrameOf(nowNs);
        const BlinkPhase now = PhaseShownBy(text_, BlinkPhaseOfFrame(frame));
        for (std::uint64_t step = 1; step <= 4; ++step) {
            const std::uint64_t next = (frame / kBlinkStepFrames + step) * kBlinkStepFrames;
            if (PhaseShownBy(text_, BlinkPhaseOfFrame(next)) != now) return FrameStartNs(next);
        }
        return UINT64_MAX;
    }

private:
    void PrintWhatWasPrinted() {
        std::string line(1024, '\0');
        for (int length; (length = cf_web_take_printed(line.data(), static_cast<int>(line.size()))) >= 0;) {
            std::string bytes;
            std::string_view text(line.data(), static_cast<std::size_t>(length));
            while (!text.empty()) {
                const auto character = FirstUtf8Character(text);
                const std::size_t used = character ? character->length : 1;
                const auto byte = character ? PcByteOf(text_.codePage, character->character) : std::nullopt;
                bytes += static_cast<char>(byte ? *byte : '?');
                text.remove_prefix(used);
            }
            WebConsolePrint(text_, bytes + "\n");
            haveText_ = true;
        }
    }

    MonitorFrame published_;
    TextFrame lastView_;
    bool haveLastView_ = false;
    TextFrame text_;
    bool haveText_ = false;
    bool pictureShown_ = false;
    bool released_ = false;
    CanvasImage image_;
};

Monitor& TheMonitor() {
    static Monitor monitor;
    return monitor;
}

std::uint64_t MonitorNowNs() { return static_cast<std::uint64_t>(std::max(0.0, NowMs()) * 1e6); }

// Keys from the page's key events, and text it typed.
class PageKeys {
public:
    static PageKeys& Get() {
        static PageKeys keys;
        return keys;
    }
    void Push(const PcKeyBytes& bytes) {
        for (std::uint8_t i = 0; i < bytes.count; ++i) keys_.push_back({Queued::Kind::kByte, bytes.bytes[i]});
    }
    // A character the code page lacks, in its place among the keys.
    void PushUntypable() { keys_.push_back({Queued::Kind::kUntypable, 0}); }
    // A paste, its text waiting in the page, in its place among the keys.
    void PushPaste() { keys_.push_back({Queued::Kind::kPaste, 0}); }
    // In the order typed; the keyboard holds a paste until the keys before
    // it are read, and types it only into a field being edited.
    void Take(const KeyContext& context, std::vector<KeyEvent>& into) {
        TakeTyped(context);
        for (const Queued key : keys_) {
            switch (key.kind) {
                case Queued::Kind::kByte:
                    into.push_back(KeyEvent::Bytes(std::string(1, static_cast<char>(key.byte))));
                    break;
                case Queued::Kind::kUntypable: into.push_back(KeyEvent::Untypable()); break;
                case Queued::Kind::kPaste:
                    if (auto bytes = TakePaste(context)) into.push_back(KeyEvent::Paste(std::move(*bytes)));
                    break;
            }
        }
        keys_.clear();
    }
    bool Waiting() const { return !keys_.empty(); }

private:
    struct Queued {
        enum class Kind : std::uint8_t { kByte, kUntypable, kPaste };
        Kind kind;
        std::uint8_t byte;
    };
    void TakeTyped(const KeyContext& context);
    std::optional<std::string> TakePaste(const KeyContext& context);
    std::deque<Queued> keys_;
};

// The oldest text the page typed (a click on the demo) or pasted: its UTF-8
// length, -1 when none is waiting; then the text itself into `into`, its
// length returned.
// JavaScript, not C++:
// clang-format off
EM_JS(int, cf_web_typed_length, (int paste), {
    const queue = paste ? Module.cfPasted : Module.cfTyped;
    return queue && queue.length > 0 ? lengthBytesUTF8(queue[0]) : -1;
});
// clang-format on
// JavaScript, not C++:
// clang-format off
EM_JS(int, cf_web_take_typed, (int paste, char* into, int capacity), {
    const queue = paste ? Module.cfPasted : Module.cfTyped;
    if (!queue || queue.length === 0) return 0;
    return stringToUTF8(queue.shift(), into, capacity);
});
// clang-format on

std::optional<std::string> PageKeys::TakePaste(const KeyContext& context) {
    const int waiting = cf_web_typed_length(1);
    if (waiting < 0) return std::nullopt;
    // What lies past the most a paste keeps is never read.
    std::string buffer(std::min(static_cast<std::size_t>(waiting), kWebPasteLimit) + 1, '\0');
    const int length = cf_web_take_typed(1, buffer.data(), static_cast<int>(buffer.size()));
    if (length <= 0) return std::nullopt;
    const std::string_view text(buffer.data(), static_cast<std::size_t>(length));
    std::string bytes = WebPasteBytes(text, context.codePage);
    bytes.resize(PasteKept(bytes.size(), context.textEntry));
    return bytes;
}

void PageKeys::TakeTyped(const KeyContext& context) {
    std::string buffer;
    for (int waiting; (waiting = cf_web_typed_length(0)) >= 0;) {
        buffer.resize(static_cast<std::size_t>(waiting) + 1);
        const int length = cf_web_take_typed(0, buffer.data(), static_cast<int>(buffer.size()));
        if (length <= 0) return;
        // Text the page typed (a click on the demo) is keys, character by character.
        for (std::string_view rest(buffer.data(), static_cast<std::size_t>(length)); !rest.empty();) {
            const auto character = FirstUtf8Character(rest);
            if (!character) {
                rest.remove_prefix(1);
                continue;
            }
            const WebKey key = WebKeyOf(WebKeyEvent{"", rest.substr(0, character->length)}, context.codePage);
            rest.remove_prefix(character->length);
            if (key.kind == WebKey::Kind::kBytes) Push(key.bytes);
            if (key.kind == WebKey::Kind::kUntypable) PushUntypable();
        }
    }
}

}  // namespace

// The page's paste listener: a paste, in its place among the key events.
extern "C" EMSCRIPTEN_KEEPALIVE void CfWebPasted() { PageKeys::Get().PushPaste(); }

namespace {

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void*) {
    const WebKeyEvent key{event->code,        event->key,           event->ctrlKey != 0,
                          event->altKey != 0, event->shiftKey != 0, event->metaKey != 0};
    const WebKey pcKey = WebKeyOf(key, PcCodePage());
    switch (pcKey.kind) {
        case WebKey::Kind::kBrowsers: return EM_FALSE;  // the browser does what it does
        case WebKey::Kind::kBytes: PageKeys::Get().Push(pcKey.bytes); break;
        case WebKey::Kind::kUntypable: PageKeys::Get().PushUntypable(); break;
    }
    cf_web_wake();
    return EM_TRUE;
}

// Waits until `untilMs` or, when wakeOnKey, a key; the screen is brought up
// to date first and again at each blink on the way.
void WaitUntil(double untilMs, bool wakeOnKey) {
    auto& monitor = TheMonitor();
    for (;;) {
        const auto nowNs = MonitorNowNs();
        monitor.Refresh(nowNs);
        const double now = NowMs();
        if (now >= untilMs) return;
        if (wakeOnKey && PageKeys::Get().Waiting()) return;
        const double nextChangeMs = static_cast<double>(monitor.NextChangeNs(nowNs)) / 1e6;
        const double wakeMs = std::min(untilMs, nextChangeMs);
        cf_web_wait(std::max(0.0, wakeMs - now));
        if (wakeOnKey) {
            // Woken by a key (or a paste, which TakeKeys reads).
            if (PageKeys::Get().Waiting() || NowMs() < wakeMs - 0.5) return;
        }
    }
}

class CanvasText final : public TextDisplay {
public:
    void Acquire() override { TheMonitor().Released(false); }
    // The monitor draws the frames the program publishes; the view is kept
    // for the console after a release.
    void Present(const TextFrame& text) override { TheMonitor().LastView(text); }
    void Release() override { TheMonitor().Released(true); }
    void ClearReleasedConsole() override {}
};

class CanvasPicture final : public PictureDisplay {
public:
    // The published frames say which mode shows.
    bool Show(std::string&) override { return true; }
    void Hide() override {}
};

class PageKeySource final : public KeySource {
public:
    int KeyReadyFd() const override { return -1; }
    void TakeEvents(const KeyContext& context, std::vector<KeyEvent>& into) override {
        PageKeys::Get().Take(context, into);
    }
};

class WebAudioSpeaker final : public Speaker {
public:
    void ToneOn(std::uint16_t hertz) override { cf_web_tone(hertz); }
    void ToneOff() override { cf_web_tone(0); }
};

class PageClock final : public Clock {
public:
    std::uint64_t NowNs() override { return MonitorNowNs(); }
    void SleepUntilNs(std::uint64_t ns) override { WaitUntil(static_cast<double>(ns) / 1e6, false); }
};

// A page that asks to see one frame (the tests) sets Module.cfHoldAtFrame.
// JavaScript, not C++:
// clang-format off
EM_JS(double, cf_web_hold_frame, (), {
    return typeof Module.cfHoldAtFrame === 'number' ? Module.cfHoldAtFrame : -1;
});
// clang-format on
// JavaScript, not C++:
// clang-format off
EM_JS(void, cf_web_held, (double frame), {
    document.body.dataset.held = String(frame);
});
// clang-format on

// The page hears of the end while the program's files are still there to
// be read (the form's saved .frm); once.
// JavaScript, not C++:
// clang-format off
EM_JS(void, cf_web_ending, (), {
    if (Module.cfEnding && !Module.cfEnded) Module.cfEnding();
    Module.cfEnded = true;
});
// clang-format on

// For a page that wants frame N exactly as the headless PC makes it: time
// passes only as the program waits (the headless PC's virtual clock), the
// page is given back at every frame, and when the program waits for the
// retrace after frame N the canvas shows that frame and the program stops
// there, held.
class HeldClock final : public Clock {
public:
    explicit HeldClock(std::uint64_t frame) : frame_(frame) {}
    std::uint64_t NowNs() override { return clock_.NowNs(); }
    void PortReadTakesTime() override { clock_.PortReadTakesTime(); }
    void SleepUntilNs(std::uint64_t ns) override {
        if (ns >= FrameStartNs(frame_ + 1)) {
            TheMonitor().Refresh(clock_.NowNs());
            cf_web_held(static_cast<double>(frame_));
            for (;;) cf_web_wait(1e9);
        }
        const bool nextFrame = FrameOf(ns) != FrameOf(clock_.NowNs());
        clock_.SleepUntilNs(ns);
        if (nextFrame) cf_web_wait(0);
    }

private:
    std::uint64_t frame_;
    VirtualClock clock_;
};

// A line without its newline waits in the runtime's terminal until the
// runtime shuts down, after the page could still show it: pushed out now.
// JavaScript, not C++:
// clang-format off
EM_JS(void, cf_web_flush_output, (), {
    const stream = FS.getStream(1);
    if (stream && stream.tty && stream.tty.ops.flush) stream.tty.ops.flush(stream.tty);
});
// clang-format on

// What the program printed after it gave the display back shows on the
// text screen; and the screen is brought up to date as the program ends.
void ShowTheEnd() {
    std::fflush(stdout);
    cf_web_flush_output();
    TheMonitor().Refresh(MonitorNowNs());
    cf_web_ending();
}

class PageEnd final : public ProcessEnd {
public:
    [[noreturn]] void Exit(int status) override {
        ShowTheEnd();
        std::exit(status);
    }
    void Interrupt() override { std::exit(130); }
};

}  // namespace

std::unique_ptr<Backend> MakeWebBackend() {
    // The files a program makes are the page's to read back and offer
    // (emscripten starts with a mask that leaves them unreadable).
    ::umask(022);
    cf_web_listen();
    cf_web_exit_when_main_returns();
    // After the backend's own end, also for the ends that go straight to exit().
    AddNormalEnd(ShowTheEnd, EndOrder::kShownAsLeft);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKeyDown);
    Backend::Parts parts;
    parts.text = std::make_unique<CanvasText>();
    parts.pictures.push_back(std::make_unique<CanvasPicture>());
    parts.keys.push_back(std::make_unique<PageKeySource>());
    // A poll between frames of a busy program gives nothing away; polls in a
    // row with nothing else between wait longer each time (a key still ends
    // the wait at once).
    parts.keyboard.idleWaitMs = 0;
    parts.keyboard.idleWaitLimitMs = 1000;
    parts.keyboard.waitWithoutDescriptors = [](int timeoutMs) { WaitUntil(NowMs() + timeoutMs, true); };
    parts.speaker = std::make_unique<WebAudioSpeaker>();
    if (const double hold = cf_web_hold_frame(); hold >= 0) {
        parts.clock = std::make_unique<HeldClock>(static_cast<std::uint64_t>(hold));
    } else {
        parts.clock = std::make_unique<PageClock>();
    }
    parts.end = std::make_unique<PageEnd>();
    return std::make_unique<Backend>(std::move(parts));
}

}  // namespace pc_detail
