// The keyboard of a terminal read as the PC's: the bytes that come from the
// tty (characters in the terminal's encoding, control sequences of every
// common terminal, bracketed pastes) turned into the bytes a PC key puts into
// the keyboard buffer. No I/O here: the caller reads the tty and keeps time.
//
// Use: Feed() whatever read() gave, in any split, then take the events with
// Next(). While EscapePending(), wait up to the escape delay for more bytes
// and, if none come, call EscapeTimedOut(): a lone ESC is then the Escape
// key (or, in an 8-bit locale, a lone byte that began a UTF-8 character is
// the locale's own character). While PasteOpen(), wait up to the paste delay
// and, if none come, call PasteTimedOut(), so that a paste or a terminal's
// string whose end never comes ends all the same.
//
// A terminal's strings (APC, DCS, OSC, PM, SOS: the replies to queries,
// however late they come) are read to their end and give no key.
//
// Bytes that form UTF-8 are read as UTF-8 whatever the locale says: a
// terminal in a container or over ssh often sends UTF-8 in a C locale, and
// an 8-bit terminal's bytes seldom form UTF-8. A letter followed by a
// combining accent is the accented letter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/keys.h"

enum class TerminalEncoding : std::uint8_t {
    kUtf8,
    kLatin1,  // ISO 8859-1
    kLatin9,  // ISO 8859-15: Latin-1 with the euro sign and seven other changes
    // A C locale. A byte from A0h up that forms no UTF-8 is read as Latin-1,
    // which a terminal sends there for an accented letter; 80h-9Fh are none.
    kAscii,
};

// The encoding of a locale's character set name (nl_langinfo(CODESET));
// an unknown set is read as ASCII, so that nothing is typed wrongly.
TerminalEncoding TerminalEncodingOf(std::string_view codeset);

// The letter that a base letter and a combining mark (U+0300-U+036F) make,
// among the accented letters of code pages 437 and 850; nothing otherwise.
std::optional<char32_t> ComposedCharacterOf(char32_t base, char32_t mark);

// A paste's characters as the code page's bytes, as a paste types them
// wherever it comes from (a terminal's bracketed paste, a web page's): a run
// of line breaks and tabs is one blank, a letter and the combining accent
// after it the accented letter; controls and what the code page lacks are
// left out.
class PasteTyping {
public:
    void Add(char32_t character, PcCodePageId codePage);
    // The bytes so far, and a fresh start.
    std::string Take();

private:
    std::string bytes_;
    char32_t base_ = 0;    // the last character kept, for an accent after it
    bool inBreak_ = false; // the bytes end in the blank of a break
};

struct TerminalInputOptions {
    TerminalEncoding encoding = TerminalEncoding::kUtf8;
    PcCodePageId codePage = PcCodePageId::k437;
    // A paste keeps at most this many of the bytes the terminal sends for it;
    // when they are reached the paste is handed over and the rest of it,
    // up to its end, is dropped.
    std::size_t pasteLimit = 64 * 1024;
};

// How long a caller waits for the rest of what is pending.
inline constexpr int kTerminalEscapeDelayMs = 25;   // as curses' ESCDELAY
inline constexpr int kTerminalPasteIdleMs = 1000;   // a paste comes in one burst
inline constexpr int kTerminalEscapeDelayLimitMs = 10000;

// The escape delay, in milliseconds, that an ESCDELAY setting asks for, as
// curses programs take it; unset, empty or anything but digits gives the
// default, and a longer one than kTerminalEscapeDelayLimitMs is cut to it.
int TerminalEscapeDelayMsOf(const char* value);

struct TerminalInputEvent {
    // kUntypable: a character typed that the code page has no byte for, so
    // no key; a program may still want to say that it was not taken.
    enum class Kind : std::uint8_t { kKey, kPaste, kUntypable };
    Kind kind = Kind::kKey;
    PcKeyBytes key{};    // kKey: one byte, or 0 and a scan code
    // kPaste: the pasted characters as code page bytes. A line break or a
    // tab, or a run of them, is one blank, so that words stay apart; other
    // controls are dropped (a paste is text, never commands), as are
    // characters the code page lacks.
    std::string text;
    bool truncated = false;  // kPaste: the paste was longer than pasteLimit
    char32_t character = 0;  // kUntypable: the character typed
    bool operator==(const TerminalInputEvent&) const = default;
};

class TerminalInputParser {
public:
    explicit TerminalInputParser(TerminalInputOptions options = {});

    void Feed(std::span<const std::uint8_t> bytes);
    void Feed(std::string_view bytes);

    // The events in the order of their bytes; nothing once all are taken.
    std::optional<TerminalInputEvent> Next();
    bool HasEvents() const { return !events_.empty(); }

    // An ESC, or the beginning of a sequence it starts, waits for more; so
    // does, in an 8-bit locale, a byte that may begin a UTF-8 character.
    bool EscapePending() const;
    // Nothing more came in time: a lone ESC is the Escape key, ESC ESC is
    // Alt-Escape, ESC and a character that begins a sequence or a string is
    // Alt with that character, the beginning of a longer sequence is
    // dropped, and the beginning of a UTF-8 character is the locale's own
    // characters.
    void EscapeTimedOut();

    // A character of more than one byte has come as UTF-8 (the terminal
    // sends UTF-8, whatever the locale says).
    bool Utf8Seen() const { return utf8Seen_; }

    // A bracketed paste, or a terminal's string, has begun and its end has
    // not come.
    bool PasteOpen() const;
    // Nothing came for a while: the paste ends with what it has; the string
    // is dropped.
    void PasteTimedOut();

    // A string longer than this is no reply: it ends there, and what follows
    // is read as keys.
    static constexpr std::size_t kStringLimit = 64 * 1024;

private:
    enum class State : std::uint8_t {
        kGround,
        kEscape,        // ESC
        kEscapeEscape,  // ESC ESC: Alt with what follows
        kCsi,           // ESC [ (or 9Bh), gathering parameters
        kCsiBracket,    // ESC [ [: the Linux console's F1-F5
        kSs3,           // ESC O (or 8Fh)
        kMouse,         // ESC [ M and three raw bytes
        kPaste,         // between ESC [ 200 ~ and ESC [ 201 ~
        kStringStart,   // ESC and P, X, ], ^ or _: a string, or Alt with the character
        kString,        // a string's body, up to its ST (ESC \), or BEL for OSC
        kStringEscape,  // ESC within a string: ST, or the string cut short
    };

    // A character being decoded as UTF-8, with its bytes so far: should they
    // not form UTF-8, they are the locale's own characters.
    struct Decoder {
        char32_t value = 0;
        std::uint8_t needed = 0;  // continuation bytes still to come
        std::uint8_t length = 0;  // bytes of the whole sequence
        std::array<std::uint8_t, 4> bytes{};
        std::uint8_t got = 0;
    };
    // What one byte of text gave: up to four characters (the bytes of a
    // broken sequence read in the locale's encoding), and whether the byte
    // broke a sequence off and must be read afresh.
    struct Decoded {
        std::array<char32_t, 4> characters{};
        std::uint8_t count = 0;
        bool utf8 = false;
        bool again = false;
    };
    Decoded Decode(Decoder& decoder, std::uint8_t byte) const;
    void Undecodable(Decoder& decoder, Decoded& out) const;
    std::optional<char32_t> LocaleCharacterOf(std::uint8_t byte) const;
    bool EightBitLocale() const;
    void TextDecoded(const Decoded& decoded, bool dropFirst);

    void Byte(std::uint8_t byte);
    void Ground(std::uint8_t byte);
    void Escape(std::uint8_t byte);
    void EscapeEscape(std::uint8_t byte);
    void Csi(std::uint8_t byte);
    void CsiBracket(std::uint8_t byte);
    void Ss3(std::uint8_t byte);
    void Mouse();
    void Paste(std::uint8_t byte);
    void PasteContent(std::uint8_t byte);
    void EndPaste();
    void StringStart(std::uint8_t byte);
    void String(std::uint8_t byte);
    void StringEscape(std::uint8_t byte);
    void OpenString(std::uint8_t introducer);

    void StartSequence(State state, bool viaC1 = false);
    void Gather(std::uint8_t byte);
    void CsiFinal(std::uint8_t final);
    void Ss3Final(std::uint8_t final);
    void AltCharacter(std::uint8_t byte);

    void Text(char32_t character);
    void Key(PcKey key);
    void Key(std::optional<PcKey> key);
    void Character(std::uint8_t byte);
    void Untypable(char32_t character);
    void Push(TerminalInputEvent event);

    TerminalInputOptions options_;
    State state_ = State::kGround;
    Decoder text_{};
    bool dropCharacter_ = false;  // the character being decoded followed ESC
    bool alt_ = false;            // the sequence being read followed ESC ESC
    bool viaC1_ = false;          // the sequence began with an 8-bit CSI or SS3
    bool utf8Seen_ = false;
    // The character of the last event, while it is still to be taken, so
    // that a combining mark after it can change it; 0 when there is none.
    char32_t composeBase_ = 0;

    // A sequence's parameter and intermediate bytes; a longer one is dropped
    // whole, its bytes read but not kept.
    static constexpr std::size_t kSequenceLimit = 32;
    std::array<std::uint8_t, kSequenceLimit> sequence_{};
    std::size_t sequenceLength_ = 0;
    bool sequenceTooLong_ = false;
    std::uint8_t mouseBytes_ = 0;

    // The string being read: its introducer (the character after ESC, or
    // the 8-bit control) and how many bytes of it have come.
    std::uint8_t stringIntroducer_ = 0;
    std::size_t stringBytes_ = 0;

    // The paste being read: its text, its raw length, how much of the end
    // marker has been seen, and whether it has been handed over at the limit.
    PasteTyping paste_;
    Decoder pasteDecoder_{};
    std::size_t pasteBytes_ = 0;
    std::size_t pasteEndMatched_ = 0;
    bool pasteGivenUp_ = false;

    std::deque<TerminalInputEvent> events_;
};
