#include "platform/terminal/input.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <optional>
#include <vector>

#include "platform/backend.h"
#include "platform/pc.h"
#include "platform/process_end.h"

namespace pc_detail {
namespace {

constexpr std::uint8_t kRepaintKey = 0x0C;  // Ctrl-L

bool IsCharacter(const TerminalInputEvent& event, std::uint8_t byte) {
    return event.kind == TerminalInputEvent::Kind::kKey && event.key.count == 1 && event.key.bytes[0] == byte;
}

bool IsPrintable(const TerminalInputEvent& event) {
    if (event.kind != TerminalInputEvent::Kind::kKey || event.key.count != 1) return false;
    return event.key.bytes[0] >= 0x20 && event.key.bytes[0] != 0x7F;
}

class TerminalKeys final : public KeySource {
public:
    explicit TerminalKeys(std::shared_ptr<TerminalSession> session)
        : session_(std::move(session)), escapeDelayMs_(TerminalEscapeDelayMsOf(std::getenv("ESCDELAY"))) {}

    // With keys typed during the query still to take, there is no
    // descriptor to wait on: the keyboard asks again.
    int KeyReadyFd() const override {
        return !session_->HasTyped() && session_->Taken() && !session_->IsHungUp() ? session_->Fd() : -1;
    }
    bool Ended() const override { return session_->IsHungUp(); }

    void TakeEvents(const KeyContext& context, std::vector<KeyEvent>& into) override {
        TakeAgainIfOwed();
        if (!session_->Taken() || session_->IsHungUp()) return;
        auto& parser = Parser(context.codePage);
        // Keys typed while the terminal was asked what it can do come first.
        if (session_->HasTyped()) parser.Feed(session_->TakeTyped());
        ReadWaiting(parser, 0);
        // The rest of a sequence, or of a paste, comes in a moment if at all:
        // waited for here, so that a half-read sequence is never taken for keys.
        while (!session_->IsHungUp() && (parser.EscapePending() || parser.PasteOpen())) {
            const bool escape = parser.EscapePending();
            if (ReadWaiting(parser, escape ? escapeDelayMs_ : kTerminalPasteIdleMs)) continue;
            if (escape) {
                parser.EscapeTimedOut();
            } else {
                parser.PasteTimedOut();
            }
        }
        std::vector<TerminalInputEvent> events;
        while (auto event = parser.Next()) events.push_back(std::move(*event));
        if (parser.Utf8Seen() && session_->Encoding() != TerminalEncoding::kUtf8) session_->NoteUtf8Keys();
        for (std::size_t i = 0; i < events.size(); ++i) {
            const auto& event = events[i];
            if (event.kind == TerminalInputEvent::Kind::kKey) {
                // Ctrl-L is the terminal's own, as in curses programs: the
                // screen drawn whole again, whatever else wrote to the tty.
                if (IsCharacter(event, kRepaintKey)) {
                    into.push_back(KeyEvent::Redraw());
                    continue;
                }
                // Nobody answers a prompt they cannot see.
                if (session_->KeysHeld()) continue;
                if (context.textEntry && IsCharacter(event, '\t')) {
                    // A tab between characters that came in one burst is a
                    // paste the terminal did not bracket: one blank, as in
                    // a bracketed paste, for the whole run of tabs.
                    std::size_t end = i;
                    while (end < events.size() && IsCharacter(events[end], '\t')) ++end;
                    if (i > 0 && end < events.size() && IsPrintable(events[i - 1]) && IsPrintable(events[end])) {
                        into.push_back(KeyEvent::Bytes(" "));
                        i = end - 1;
                        continue;
                    }
                }
                into.push_back(KeyEvent::Bytes(std::string(event.key.bytes.begin(), event.key.bytes.begin() + event.key.count)));
            } else if (event.kind == TerminalInputEvent::Kind::kUntypable) {
                if (!session_->KeysHeld()) into.push_back(KeyEvent::Untypable());
            } else if (!session_->KeysHeld()) {
                into.push_back(KeyEvent::Paste(std::string(event.text.begin(), event.text.end())));
            }
        }
    }

private:
    // The parser for the code page in use: a new one when it changed, which
    // only happens between keys.
    TerminalInputParser& Parser(PcCodePageId codePage) {
        if (!parser_ || codePage != codePage_) {
            parser_.emplace(TerminalInputOptions{session_->Encoding(), codePage});
            codePage_ = codePage;
        }
        return *parser_;
    }

    // Feeds what the tty has, waiting up to timeoutMs for the first bytes.
    // True when some came.
    bool ReadWaiting(TerminalInputParser& parser, int timeoutMs) {
        bool came = false;
        for (;;) {
            struct pollfd ready {session_->Fd(), POLLIN, 0};
            const int found = ::poll(&ready, 1, came ? 0 : timeoutMs);
            if (found < 0 && errno == EINTR) continue;
            if (found <= 0) return came;
            std::array<std::uint8_t, 4096> bytes{};
            const auto got = ::read(session_->Fd(), bytes.data(), bytes.size());
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                session_->HungUp();
                return came;
            }
            parser.Feed(std::span<const std::uint8_t>(bytes.data(), static_cast<std::size_t>(got)));
            came = true;
        }
    }

    std::shared_ptr<TerminalSession> session_;
    const int escapeDelayMs_;
    std::optional<TerminalInputParser> parser_;
    PcCodePageId codePage_ = PcCodePageId::k437;
};

class TerminalResizes final : public KeySource {
public:
    explicit TerminalResizes(std::shared_ptr<TerminalSession> session) : session_(std::move(session)) {}
    int KeyReadyFd() const override { return session_->ResizeFd(); }
    bool Ended() const override { return session_->IsHungUp(); }
    void TakeEvents(const KeyContext&, std::vector<KeyEvent>& into) override {
        if (session_->Resized()) into.push_back(KeyEvent::Redraw());
    }

private:
    std::shared_ptr<TerminalSession> session_;
};

}  // namespace

std::unique_ptr<KeySource> MakeTerminalKeys(std::shared_ptr<TerminalSession> session) {
    return std::make_unique<TerminalKeys>(std::move(session));
}

std::unique_ptr<KeySource> MakeTerminalResizes(std::shared_ptr<TerminalSession> session) {
    return std::make_unique<TerminalResizes>(std::move(session));
}

}  // namespace pc_detail
