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

    // With events read but not yet taken, there is no descriptor to wait
    // on: the keyboard asks again whenever it runs out of keys.
    int KeyReadyFd() const override {
        return pending_.empty() && !session_->HasTyped() && session_->Taken() && !session_->IsHungUp() ? session_->Fd()
                                                                                                   : -1;
    }
    bool Ended() const override { return session_->IsHungUp(); }

    void TakeKeys(std::deque<std::uint8_t>& into) override {
        if (!session_->Taken() || session_->IsHungUp()) return;
        auto& parser = Parser();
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
        auto& events = pending_;
        while (auto event = parser.Next()) events.push_back(std::move(*event));
        if (parser.Utf8Seen() && session_->Encoding() != TerminalEncoding::kUtf8) session_->NoteUtf8Keys();
        const bool typing = TextEntryActive();
        // Whether the program has keys before the next paste still to read.
        bool keysBefore = !into.empty();
        std::size_t i = 0;
        for (; i < events.size(); ++i) {
            const auto& event = events[i];
            if (event.kind == TerminalInputEvent::Kind::kKey) {
                // Ctrl-L is the terminal's own, as in curses programs: the
                // screen drawn whole again, whatever else wrote to the tty.
                if (IsCharacter(event, kRepaintKey)) {
                    session_->Repaint();
                    continue;
                }
                // Nobody answers a prompt they cannot see.
                if (session_->KeysHeld()) continue;
                if (typing && IsCharacter(event, '\t')) {
                    // A tab between characters that came in one burst is a
                    // paste the terminal did not bracket: one blank, as in
                    // a bracketed paste, for the whole run of tabs.
                    std::size_t end = i;
                    while (end < events.size() && IsCharacter(events[end], '\t')) ++end;
                    if (i > 0 && end < events.size() && IsPrintable(events[i - 1]) && IsPrintable(events[end])) {
                        into.push_back(' ');
                        keysBefore = true;
                        i = end - 1;
                        continue;
                    }
                }
                into.insert(into.end(), event.key.bytes.begin(), event.key.bytes.begin() + event.key.count);
                keysBefore = true;
            } else if (event.kind == TerminalInputEvent::Kind::kUntypable) {
                if (!session_->KeysHeld()) NoteUntypableKey();
            } else {
                // Whether a paste types depends on what the keys before it
                // did (an Enter opens an answer, over a slow link in the same
                // read): it waits until they are read.
                if (keysBefore) break;
                // A paste is typed into the field being edited; elsewhere it
                // could only be taken for commands.
                if (TextEntryActive() && !session_->KeysHeld()) {
                    into.insert(into.end(), event.text.begin(), event.text.end());
                }
                keysBefore = !into.empty();
            }
        }
        events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(i));
    }

private:
    // The parser for the code page in use: a new one when it changed, which
    // only happens between keys.
    TerminalInputParser& Parser() {
        const auto codePage = PcCodePage();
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
    // Read, and waiting behind a paste for the keys before it to be read.
    std::deque<TerminalInputEvent> pending_;
};

class TerminalResizes final : public KeySource {
public:
    explicit TerminalResizes(std::shared_ptr<TerminalSession> session) : session_(std::move(session)) {}
    int KeyReadyFd() const override { return session_->ResizeFd(); }
    bool Ended() const override { return session_->IsHungUp(); }
    void TakeKeys(std::deque<std::uint8_t>&) override { session_->Resized(); }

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
