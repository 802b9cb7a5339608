// Telling a deliberate S (save and leave) from an s that is part of text
// typed on the form without Enter first: a name typed straight away, the
// next answer typed right after Enter, a paste the terminal does not mark.
#pragma once

#include <cstdint>
#include <optional>

// An s or S this soon after a printable key the form did not take is typing.
inline constexpr std::uint64_t FORM_TYPING_PAUSE_MS = 1000;
// An s or S followed this soon by another printable key is typing; a save
// waits this long to see that no typing follows, as Escape waits for the
// rest of a sequence.
inline constexpr std::uint64_t FORM_TYPING_FOLLOW_MS = 300;

// A key code (a byte, or a scan code times 256) that puts a character in text.
constexpr bool FormKeyIsPrintable(std::uint16_t key) {
    return (key >= 0x20 && key <= 0x7E) || (key >= 0x80 && key <= 0xFF);
}

struct FormKeyAt {
    std::uint16_t key;
    std::uint64_t ms;
};

// Whether an s or S pressed at sMs is typing: lastUntakenMs is when the last
// printable key the form did not take came (none yet: nothing), next the
// key that came after it within the wait (nothing when none came or the keys
// have run out).
constexpr bool FormSaveKeyIsTyping(std::optional<std::uint64_t> lastUntakenMs, std::uint64_t sMs,
                                   std::optional<FormKeyAt> next) {
    if (lastUntakenMs && sMs >= *lastUntakenMs && sMs - *lastUntakenMs < FORM_TYPING_PAUSE_MS) return true;
    return next && FormKeyIsPrintable(next->key) && next->ms >= sMs && next->ms - sMs < FORM_TYPING_FOLLOW_MS;
}
