#include "platform/terminal/picture.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/ansi/picture_encoders.h"
#include "platform/process_end.h"
#include "platform/terminal/picture_colours.h"
#include "platform/terminal/tty.h"
#include "platform/unique_fd.h"
#include "platform/vga.h"

namespace pc_detail {

using pc_ansi::PictureEncoder;
using pc_ansi::MakePictureEncoder;
using pc_ansi::TerminalAnswers;
using pc_ansi::PictureKind;
using pc_ansi::CellPixels;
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
// With nothing new published, how often the terminal's size and a continue
// after a stop are looked at.
constexpr auto kLookAgain = std::chrono::milliseconds(100);
// How long a frame the terminal is slow to take waits for it at a time.
constexpr int kWriteWaitMs = 15;
// How long the terminal has to answer what it can show, once.
constexpr auto kAskLimit = std::chrono::milliseconds(500);

struct Size {
    int columns = 0;
    int rows = 0;
    bool operator==(const Size&) const = default;
};

std::optional<Size> SizeOfTerminal(int fd) {
    if (fd < 0) return std::nullopt;
    const auto size = SizeOf(fd);
    // A terminal of no known size is taken as the PC's screen, as the text
    // display takes it (the session said so when it opened).
    if (!size) return Size{80, 25};
    return Size{size->width, size->height};
}

// A signal that ends or stops the program gives the terminal back from its
// handler; the picture's thread must write nothing after that, and a frame
// it cut off must not swallow the restoring bytes. Each picture's own.
struct PictureSignals {
    std::atomic<bool> frozen{false};
    std::atomic<bool> writing{false};
    // Counted before each thaw clears frozen: a thread that finds the
    // picture not frozen sees the count, and so never writes the rest of a
    // frame cut off before the stop onto the screen taken again.
    std::atomic<std::uint32_t> thaws{0};
    std::atomic<bool> midFrame{false};
    std::atomic<int> fd{-1};
    // What takes the showing picture's images off the terminal (kitty's
    // image, sixel's screen), for the handler: set before the picture's
    // thread starts.
    std::array<char, 64> leaveBytes{};
    std::atomic<std::size_t> leaveSize{0};
    // The picture hid the cursor: an end or stop shows it again, also where
    // the terminal's own entry has no way to (vt100).
    std::atomic<bool> cursorHidden{false};
};

// Writes from the handler on the picture's non-blocking descriptor: a
// terminal that is behind (its buffer full, the usual case mid-frame) is
// waited for a while, not skipped, or the restore after would land inside
// the cut-off frame. Only async-signal-safe calls.
void WriteWaiting(int fd, std::string_view bytes) {
    constexpr int kWaitMs = 2000;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return;
        struct pollfd out {fd, POLLOUT, 0};
        if (::poll(&out, 1, kWaitMs) <= 0) return;
    }
}

void FreezePicture(void* self) {
    auto& signals = *static_cast<PictureSignals*>(self);
    const int savedErrno = errno;
    signals.frozen.store(true);
    // The write in progress is non-blocking and ends at once, but on a
    // loaded machine its thread may wait for a core for a long while: the
    // handler waits with it, or that write would land after the restore.
    for (int naps = 0; signals.writing.load() && naps < 2000; ++naps) ::poll(nullptr, 0, 1);
    const int fd = signals.fd.load();
    if (signals.midFrame.load() && fd >= 0) WriteWaiting(fd, kCutOff);
    if (fd >= 0) WriteWaiting(fd, std::string_view(signals.leaveBytes.data(), signals.leaveSize.load()));
    if (signals.cursorHidden.load() && fd >= 0) WriteWaiting(fd, kPause);
    errno = savedErrno;
}

// Continued after a stop: the thread draws the picture whole (it sees the
// continue counted) as soon as the terminal is taken again.
void ThawPicture(void* self) {
    auto& signals = *static_cast<PictureSignals*>(self);
    signals.thaws.fetch_add(1);
    signals.frozen.store(false);
}

// What the terminal says it can show, asked once for all the terminal's
// pictures, at the first that needs it (a text program never pays for it).
// The keys typed meanwhile go to keepTyped.
const TerminalAnswers& AnswersOf(int fd, const std::function<void(std::string_view)>& keepTyped) {
    static std::mutex once;
    static std::optional<TerminalAnswers> answers;
    std::lock_guard lock(once);
    if (!answers) {
        const TerminalAsked asked = AskTerminal(fd, kAskLimit);
        answers = asked.answers;
        if (keepTyped && !asked.other.empty()) keepTyped(asked.other);
    }
    return *answers;
}

class TerminalPicture final : public PictureDisplay {
public:
    TerminalPicture(std::function<int()> ttyFd, std::function<void(std::string_view)> keepTyped, PictureKind kind,
                    bool forced)
        : ttyFd_(std::move(ttyFd)), keepTyped_(std::move(keepTyped)), kind_(kind), forced_(forced),
          // Cut off before the terminal's screen is given back, taken again after it.
          emergencyPart_(RegisterEmergencyPart({EndOrder::kPicture, FreezePicture, ThawPicture, &signals_})) {}

    ~TerminalPicture() override {
        emergencyPart_.Remove();
        Stop();
    }

    bool Show(std::string& whyNot) override {
        if (ttyFd_() < 0) {
            whyNot = "no terminal";
            return false;
        }
        // The answers give the cell's size in pixels to every kind, and
        // decide whether kitty graphics or sixel may show where not forced.
        answers_ = AnswersOf(ttyFd_(), keepTyped_);
        if (!forced_ && kind_ == PictureKind::kKitty && !answers_.kittyGraphics) {
            whyNot = "the terminal answers no kitty graphics";
            return false;
        }
        if (!forced_ && kind_ == PictureKind::kSixel && !answers_.sixel) {
            whyNot = "the terminal names no sixel graphics";
            return false;
        }
        Start();
        return true;
    }

    void Hide() override {
        if (!thread_.joinable()) return;
        Stop();
        CutOffIfOwed();
        Write(encoder_->Leave());
        Write(kLeave);
        signals_.cursorHidden.store(false);
    }

    void Pause() override {
        if (!thread_.joinable()) return;
        Stop();
        CutOffIfOwed();
        Write(encoder_->Leave());
        Write(kPause);
        signals_.cursorHidden.store(false);
    }

    bool CoversText() const override { return true; }

    int OutFd() const { return out_.Valid() ? out_.Get() : ttyFd_(); }

private:
    void Start() {
        if (thread_.joinable()) return;
        OpenOut();
        if (!encoder_) encoder_ = MakePictureEncoder(kind_, ColoursOfThisTerminal());
        const std::string leave = encoder_->Leave();
        const std::size_t size = std::min(leave.size(), signals_.leaveBytes.size());
        std::copy_n(leave.begin(), size, signals_.leaveBytes.begin());
        signals_.leaveSize.store(size);
        Forget();
        signals_.frozen.store(false);
        thawsSeen_ = signals_.thaws.load();
        signals_.cursorHidden.store(true);
        stop_ = false;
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
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        WakeDisplays();
        thread_.join();
        std::unique_lock lock(mutex_);
        FlushLocked(lock);
    }

    // The picture's own description of the terminal, so that non-blocking
    // writes leave the text display's descriptor as it is.
    void OpenOut() {
        if (out_.Valid()) return;
        const int shared = ttyFd_();
        if (const char* name = shared >= 0 ? ::ttyname(shared) : nullptr) {
            out_ = UniqueFd(::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        }
        if (!out_.Valid()) out_ = UniqueFd(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        signals_.fd.store(out_.Get());
    }

    void Run() {
        auto next = Clock::now();
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (CatchUpWithThaw()) next = Clock::now();
            // Given back by a stop and not taken again yet (continued in the
            // background): nothing may be written, so nothing is made.
            if (signals_.frozen.load()) {
                wake_.wait_for(lock, kLookAgain, [this] { return stop_; });
                continue;
            }
            if (pending_.empty()) {
                const auto now = Clock::now();
                // At most one frame a VGA frame: a late one is not made up for.
                if (now < next) {
                    wake_.wait_until(lock, next, [this] { return stop_; });
                    continue;
                }
                if (!MakeFrame()) {
                    // Nothing new: asleep until the program publishes, or
                    // a while, to see a resize or a continue after a stop.
                    const auto wakes = DisplayWakes();
                    lock.unlock();
                    WaitForPublishedFrame(publishedSerial_, now + kLookAgain, wakes);
                    lock.lock();
                    continue;
                }
                next = now + kFramePeriod;
            }
            WriteSome();
            if (!pending_.empty()) {
                lock.unlock();
                struct pollfd out {OutFd(), POLLOUT, 0};
                ::poll(&out, 1, kWriteWaitMs);
                lock.lock();
            }
        }
    }

    // Back from a stop: the terminal shows none of the picture, and what
    // was left of a frame is for a screen now gone.
    bool CatchUpWithThaw() {
        const auto thaws = signals_.thaws.load();
        if (thaws == thawsSeen_ || signals_.frozen.load()) return false;
        thawsSeen_ = thaws;
        pending_.clear();
        sent_ = 0;
        signals_.midFrame.store(false);
        Forget();
        return true;
    }

    // A frame of what is new (a published frame not shown, a new size, a
    // screen to draw whole); false when there is nothing new.
    bool MakeFrame() {
        const auto size = SizeOfTerminal(OutFd());
        if (!size) return false;
        // Only what the program handed over: it writes video memory meanwhile.
        const bool fresh = TakePublishedFrame(publishedSerial_, published_);
        if (fresh) publishedSerial_ = published_.serial;
        if (published_.mode != PC_MODE_PICTURE) return false;
        // The mailbox hands over a frame only when it changed.
        if (!fresh && framed_ && *size == framedSize_) return false;
        framedSize_ = *size;
        framed_ = true;
        const CellPixels cell = CellPixelsOfTty(OutFd(), answers_);
        pending_ = encoder_->Frame(std::span<const std::uint8_t, PC_PICTURE_SIZE>(published_.picture.pixels),
                                   published_.picture.dac, size->columns, size->rows, cell.width, cell.height);
        if (signals_.midFrame.load()) pending_.insert(0, kCutOff);  // the last frame's, which the terminal did not take
        sent_ = 0;
        return true;
    }

    // The terminal shows what the writer sent no more: the next frame draws all.
    void Forget() {
        if (encoder_) encoder_->Forget();
        framed_ = false;
    }

    // As much of the frame as the terminal takes now.
    void WriteSome() {
        while (sent_ < pending_.size()) {
            signals_.writing.store(true);
            if (signals_.frozen.load() || signals_.thaws.load() != thawsSeen_) {
                signals_.writing.store(false);
                return;
            }
            signals_.midFrame.store(true);
            const ssize_t n = ::write(OutFd(), pending_.data() + sent_, pending_.size() - sent_);
            signals_.writing.store(false);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) Abandon();
                return;
            }
            sent_ += static_cast<std::size_t>(n);
        }
        pending_.clear();
        sent_ = 0;
        signals_.midFrame.store(false);
    }

    // The rest of the frame, waiting for the terminal a while; what it will
    // not take is cut off, and the picture drawn whole next time.
    void FlushLocked(std::unique_lock<std::mutex>& lock) {
        CatchUpWithThaw();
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
        CutOffIfOwed();
        Forget();
    }

    // A terminal that takes not even the cut-off is still inside the frame:
    // the cut-off goes first in whatever is written next (the next frame, the
    // leave, the restore of a signal that ends the program meanwhile).
    void CutOffIfOwed() {
        if (signals_.midFrame.load() && Write(kCutOff)) signals_.midFrame.store(false);
    }

    // A few bytes outside any frame, waited for a while; whether all went.
    bool Write(std::string_view bytes) {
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
                return false;
            }
        }
        return done == bytes.size();
    }

    std::function<int()> ttyFd_;
    std::function<void(std::string_view)> keepTyped_;
    UniqueFd out_;
    PictureKind kind_;
    bool forced_;  // shown whatever the terminal answers
    TerminalAnswers answers_;

    std::thread thread_;
    std::mutex mutex_;  // the writer, the frame in progress, and writes to the terminal
    std::condition_variable wake_;
    bool stop_ = false;
    std::unique_ptr<PictureEncoder> encoder_;  // made at the first picture
    MonitorFrame published_;
    std::uint64_t publishedSerial_ = 0;
    // The size the last frame was made for.
    Size framedSize_;
    bool framed_ = false;
    std::string pending_;
    std::size_t sent_ = 0;
    std::uint32_t thawsSeen_ = 0;
    PictureSignals signals_;
    EmergencyRegistration emergencyPart_;
};

}  // namespace

std::unique_ptr<PictureDisplay> MakeTerminalPicture(std::function<int()> ttyFd,
                                                    std::function<void(std::string_view)> keepTyped, PictureKind kind,
                                                    bool forced) {
    return std::make_unique<TerminalPicture>(std::move(ttyFd), std::move(keepTyped), kind, forced);
}

}  // namespace pc_detail
