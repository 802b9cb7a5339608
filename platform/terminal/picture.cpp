#include "platform/terminal/picture.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/ansi/picture_writer.h"
#include "platform/process_end.h"
#include "platform/terminal/picture_colours.h"
#include "platform/unique_fd.h"
#include "platform/vga.h"

namespace pc_detail {
namespace {

using Clock = std::chrono::steady_clock;

// One VGA frame, 1 / 70.086 s.
constexpr auto kFramePeriod = std::chrono::nanoseconds(14'268'184);
// How long giving the picture up waits for the terminal to take what is
// left of the last frame, before cutting it off.
constexpr int kFlushLimitMs = 500;

// CAN ends any escape sequence that was cut off, then the colours are reset:
// what follows is read as the terminal expects.
constexpr std::string_view kCutOff = "\x18\x1b[0m";
// Leaving the picture: the colours reset, the screen cleared, the cursor
// shown again; the text display draws over it.
constexpr std::string_view kLeave = "\x1b[0m\x1b[H\x1b[2J\x1b[?25h";
// Stopping where the terminal is given back right after: the colours reset
// and the cursor, hidden by the picture, shown.
constexpr std::string_view kPause = "\x1b[0m\x1b[?25h";

struct Size {
    int columns = 0;
    int rows = 0;
    bool operator==(const Size&) const = default;
};

std::optional<Size> SizeOf(int fd) {
    struct winsize size {};
    if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return std::nullopt;
    return Size{size.ws_col, size.ws_row};
}

// A signal that ends the program gives the terminal back from its handler;
// the picture's thread must write nothing after that, and a frame it cut
// off must not swallow the restoring bytes.
std::atomic<bool> g_frozen{false};
std::atomic<bool> g_writing{false};
std::atomic<bool> g_midFrame{false};
std::atomic<int> g_emergencyFd{-1};

void FreezePicture() {
    g_frozen.store(true);
    // The write in progress is non-blocking: it ends at once.
    for (int spins = 0; g_writing.load() && spins < 1'000'000; ++spins) {
    }
    const int fd = g_emergencyFd.load();
    if (g_midFrame.load() && fd >= 0) WriteAll(fd, kCutOff.data(), kCutOff.size());
}

class TerminalPicture;
std::atomic<TerminalPicture*> g_live{nullptr};
void StopAtExit();

class TerminalPicture final : public PictureDisplay {
public:
    // acquireText takes the terminal over as the text display does;
    // retakeText gives it back and takes it again, after which the text
    // display draws everything anew.
    TerminalPicture(std::function<void()> acquireText, std::function<void()> retakeText, TerminalHooks hooks,
                    std::shared_ptr<TerminalPicture*> self)
        : acquireText_(std::move(acquireText)),
          retakeText_(std::move(retakeText)),
          hooks_(std::move(hooks)),
          self_(std::move(self)),
          writer_(TerminalColours::k16) {
        *self_ = this;
        // Before the terminal's own restore is added at its take-over, so
        // that this one runs first.
        AddEmergencyRestore(FreezePicture);
    }

    ~TerminalPicture() override {
        Stop();
        g_live.store(nullptr);
        g_emergencyFd.store(-1);
        *self_ = nullptr;  // the wrapped text display may outlive the picture
    }

    void ShowPicture() override {
        wanted_ = true;
        if (!suspended_) Start();
    }

    void HidePicture() override {
        wanted_ = false;
        if (!running_) return;  // given back meanwhile: the text display draws all when taken again
        Stop();
        Write(kLeave);
        showing_ = false;
        retakeText_();
    }

    bool Showing() const { return showing_; }

    // The text display is given back (the program ends, or runs a shell) and
    // taken again: the picture goes with it and comes back with it.
    void Suspend() {
        suspended_ = true;
        if (!running_) return;
        Stop();
        Write(kPause);
        showing_ = false;
    }
    void Resume() {
        suspended_ = false;
        if (wanted_) Start();
    }

    // Runs a key source's look for keys, during which the text display may
    // draw after a resize: the frame in progress is first written out, and
    // the picture drawn whole after it.
    template <typename Look>
    void AroundDrawing(Look look) {
        if (!showing_) {
            look();
            return;
        }
        std::unique_lock lock(mutex_);
        FlushLocked(lock);
        look();
        Forget();
    }

    int OutFd() const { return out_.Valid() ? out_.Get() : hooks_.ttyFd(); }

    void StopFromExit() {
        if (!running_) return;
        Stop();
        Write(kPause);
    }


private:
    void Start() {
        if (running_) return;
        acquireText_();  // the terminal taken over: program modes, keys as in text mode
        OpenOut();
        // Asked at the first picture, so that a text program never pays for it.
        if (!coloursKnown_) writer_.SetColours(ColoursOfThisTerminal());
        coloursKnown_ = true;
        Forget();
        g_frozen.store(false);
        showing_ = true;
        running_ = true;
        stop_ = false;
        g_live.store(this);
        static std::once_flag atExit;
        // After the terminal's own hook, so that this one runs first and the
        // thread is gone before the terminal is given back.
        std::call_once(atExit, [] { std::atexit(StopAtExit); });
        // The thread takes none of the signals that end the program: their
        // handler runs on another thread, and finds this one's write over.
        sigset_t blocked, before;
        sigemptyset(&blocked);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH}) sigaddset(&blocked, signal);
        pthread_sigmask(SIG_BLOCK, &blocked, &before);
        thread_ = std::thread([this] { Run(); });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }

    void Stop() {
        if (!running_) return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
        running_ = false;
        std::unique_lock lock(mutex_);
        FlushLocked(lock);
    }

    // The picture's own description of the terminal, so that non-blocking
    // writes leave the text display's descriptor as it is.
    void OpenOut() {
        if (out_.Valid()) return;
        const int shared = hooks_.ttyFd();
        if (const char* name = shared >= 0 ? ::ttyname(shared) : nullptr) {
            out_ = UniqueFd(::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        }
        if (!out_.Valid()) out_ = UniqueFd(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        g_emergencyFd.store(out_.Get());
    }

    void Run() {
        auto next = Clock::now();
        std::unique_lock lock(mutex_);
        while (!stop_) {
            const auto now = Clock::now();
            if (now >= next) {
                // A late tick is not made up for: the next one is a frame on.
                next += kFramePeriod;
                if (next <= now) next = now + kFramePeriod;
                if (pending_.empty()) MakeFrame();
            }
            WriteSome();
            if (pending_.empty()) {
                wake_.wait_until(lock, next, [this] { return stop_; });
            } else {
                lock.unlock();
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
                struct pollfd out {OutFd(), POLLOUT, 0};
                ::poll(&out, 1, static_cast<int>(std::clamp<long long>(left, 1, 15)));
                lock.lock();
            }
        }
    }

    void MakeFrame() {
        const auto size = SizeOf(OutFd());
        if (!size) return;
        // Only what the program handed over: it writes video memory meanwhile.
        if (TakePublishedFrame(publishedSerial_, published_)) publishedSerial_ = published_.serial;
        if (published_.mode != PC_MODE_PICTURE) return;
        const auto& memory = published_.picture.pixels;
        const DacColours& dac = published_.picture.dac;
        // A still picture costs a comparison, not a frame.
        if (framed_ && *size == framedSize_ && dac == framedDac_ &&
            std::equal(memory.begin(), memory.end(), framedPicture_.begin())) {
            return;
        }
        std::copy(memory.begin(), memory.end(), framedPicture_.begin());
        framedDac_ = dac;
        framedSize_ = *size;
        framed_ = true;
        pending_ = writer_.Frame(std::span<const std::uint8_t, PC_PICTURE_SIZE>(framedPicture_), dac, size->columns,
                                 size->rows);
        sent_ = 0;
    }

    // The terminal shows what the writer sent no more: the next frame draws all.
    void Forget() {
        writer_.Forget();
        framed_ = false;
    }

    // As much of the frame as the terminal takes now.
    void WriteSome() {
        while (sent_ < pending_.size()) {
            g_writing.store(true);
            if (g_frozen.load()) {
                g_writing.store(false);
                return;
            }
            g_midFrame.store(true);
            const ssize_t n = ::write(OutFd(), pending_.data() + sent_, pending_.size() - sent_);
            g_writing.store(false);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) Abandon();
                return;
            }
            sent_ += static_cast<std::size_t>(n);
        }
        pending_.clear();
        sent_ = 0;
        g_midFrame.store(false);
    }

    // The rest of the frame, waiting for the terminal a while; what it will
    // not take is cut off, and the picture drawn whole next time.
    void FlushLocked(std::unique_lock<std::mutex>& lock) {
        const auto until = Clock::now() + std::chrono::milliseconds(kFlushLimitMs);
        for (WriteSome(); !pending_.empty() && Clock::now() < until; WriteSome()) {
            lock.unlock();
            struct pollfd out {OutFd(), POLLOUT, 0};
            ::poll(&out, 1, 20);
            lock.lock();
        }
        if (!pending_.empty()) Abandon();
    }

    void Abandon() {
        pending_.clear();
        sent_ = 0;
        if (g_midFrame.exchange(false)) Write(kCutOff);
        Forget();
    }

    // A few bytes outside any frame, waited for.
    void Write(std::string_view bytes) {
        const int fd = OutFd();
        std::size_t done = 0;
        for (int attempts = 0; done < bytes.size() && attempts < 50; ++attempts) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                struct pollfd out {fd, POLLOUT, 0};
                ::poll(&out, 1, 10);
            } else {
                return;
            }
        }
    }

    std::function<void()> acquireText_;
    std::function<void()> retakeText_;
    TerminalHooks hooks_;
    std::shared_ptr<TerminalPicture*> self_;
    UniqueFd out_;

    // The main thread's view.
    bool wanted_ = false;     // mode 19 is set
    bool suspended_ = false;  // the terminal is given back
    bool running_ = false;
    std::atomic<bool> showing_{false};
    bool coloursKnown_ = false;

    std::thread thread_;
    std::mutex mutex_;  // the writer, the frame in progress, and writes to the terminal
    std::condition_variable wake_;
    bool stop_ = false;
    PictureWriter writer_;
    MonitorFrame published_;
    std::uint64_t publishedSerial_ = 0;
    // What the last frame was made of.
    std::array<std::uint8_t, PC_PICTURE_SIZE> framedPicture_{};
    DacColours framedDac_{};
    Size framedSize_;
    bool framed_ = false;
    std::string pending_;
    std::size_t sent_ = 0;
};

void StopAtExit() {
    if (auto* live = g_live.load()) live->StopFromExit();
}

// The text display, kept off the terminal while the picture shows.
class TextBesidePicture final : public TextDisplay {
public:
    TextBesidePicture(std::unique_ptr<TextDisplay> text, std::shared_ptr<TerminalPicture*> picture)
        : text_(std::move(text)), picture_(std::move(picture)) {}

    void Acquire() override {
        text_->Acquire();
        if (*picture_ != nullptr) (*picture_)->Resume();
    }
    void Present(const ConsoleView& view) override {
        if (*picture_ != nullptr && (*picture_)->Showing()) return;
        text_->Present(view);
    }
    void Release() override {
        if (*picture_ != nullptr) (*picture_)->Suspend();
        text_->Release();
    }
    void ClearReleasedConsole() override { text_->ClearReleasedConsole(); }

    void AcquireOnly() { text_->Acquire(); }
    void Retake() {
        text_->Release();
        text_->Acquire();
    }

private:
    std::unique_ptr<TextDisplay> text_;
    std::shared_ptr<TerminalPicture*> picture_;
};

// A key source of the terminal. One that waits on something else than the
// terminal itself (resizes, the return from Ctrl-Z) makes the text display
// draw when it has something.
class KeysBesidePicture final : public KeySource {
public:
    KeysBesidePicture(std::unique_ptr<KeySource> keys, std::shared_ptr<TerminalPicture*> picture,
                      std::function<int()> ttyFd)
        : keys_(std::move(keys)), picture_(std::move(picture)), ttyFd_(std::move(ttyFd)) {}

    int KeyReadyFd() const override { return keys_->KeyReadyFd(); }
    void TakeKeys(std::deque<std::uint8_t>& into) override {
        auto* picture = *picture_;
        if (picture == nullptr || !picture->Showing() || !Signalled()) {
            keys_->TakeKeys(into);
            return;
        }
        picture->AroundDrawing([&] { keys_->TakeKeys(into); });
    }
    bool Ended() const override { return keys_->Ended(); }

private:
    bool Signalled() const {
        const int fd = keys_->KeyReadyFd();
        if (fd < 0 || fd == ttyFd_()) return false;
        struct pollfd ready {fd, POLLIN, 0};
        return ::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
    }

    std::unique_ptr<KeySource> keys_;
    std::shared_ptr<TerminalPicture*> picture_;
    std::function<int()> ttyFd_;
};

}  // namespace

void AddTerminalPicture(Backend::Parts& parts, const TerminalHooks& hooks) {
    // The picture, the wrapped text display and the wrapped key sources
    // refer to each other; they live and go together in the backend.
    auto picture = std::make_shared<TerminalPicture*>(nullptr);
    auto text = std::make_unique<TextBesidePicture>(std::move(parts.text), picture);
    auto* textDisplay = text.get();
    auto device = std::make_unique<TerminalPicture>([textDisplay] { textDisplay->AcquireOnly(); },
                                                    [textDisplay] { textDisplay->Retake(); }, hooks, picture);
    parts.text = std::move(text);
    for (auto& keys : parts.keys) keys = std::make_unique<KeysBesidePicture>(std::move(keys), picture, hooks.ttyFd);
    parts.picture = std::move(device);
}

}  // namespace pc_detail
