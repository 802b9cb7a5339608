/*
 * Tests when an S counts as typing: text came less than 1000 ms before it, or a printable key
 * follows less than 300 ms after it.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

#include "form/typing.h"

namespace {

TEST(TypingRule, AnSIsTypingWhenTextCameJustBeforeOrComesJustAfter) {
    struct Case {
        const char* what;
        std::optional<std::uint64_t> lastUntakenMs;
        std::uint64_t sMs;
        std::optional<FormKeyAt> next;
        bool typing;
    };
    // Both bounds are exclusive: 5000 - 4001 is 999 ms and counts, while 5000 - 4000 is 1000 and
    // does not; likewise 5299 counts and 5300 does not. In the last row the letter is stamped
    // after the S: in unsigned arithmetic 5000 - 5001 would wrap to a huge gap, and the answer has
    // to be no.
    const Case cases[] = {
        {"alone on a fresh form", std::nullopt, 5000, std::nullopt, false},
        {"a second after the last letter", 4000, 5000, std::nullopt, false},
        {"just under a second after it", 4001, 5000, std::nullopt, true},
        {"right after it, as in Jesus", 5000, 5000, std::nullopt, true},
        {"a letter follows at once, as in Sam", std::nullopt, 5000, FormKeyAt{'a', 5000}, true},
        {"a letter follows just inside the wait", std::nullopt, 5000, FormKeyAt{'a', 5299}, true},
        {"a letter follows after the wait", std::nullopt, 5000, FormKeyAt{'a', 5300}, false},
        {"a blank follows", std::nullopt, 5000, FormKeyAt{' ', 5010}, true},
        {"a code page letter follows", std::nullopt, 5000, FormKeyAt{0x82, 5010}, true},
        {"Enter follows", std::nullopt, 5000, FormKeyAt{13, 5010}, false},
        {"Escape follows", std::nullopt, 5000, FormKeyAt{27, 5010}, false},
        {"an arrow follows", std::nullopt, 5000, FormKeyAt{0x5000, 5010}, false},
        {"Delete (7Fh) follows", std::nullopt, 5000, FormKeyAt{0x7F, 5010}, false},
        {"the clock read before the letter came", 5001, 5000, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FormSaveKeyIsTyping(c.lastUntakenMs, c.sMs, c.next), c.typing);
    }
}

TEST(TypingRule, PrintableKeysAreTheOnesThatPutACharacterInText) {
    for (const std::uint16_t key : std::initializer_list<std::uint16_t>{0x20, 's', 'S', '~', 0x80, 0x82, 0xFF}) EXPECT_TRUE(FormKeyIsPrintable(key)) << key;
    // 0x7F is refused although its neighbours 0x7E and 0x80 pass, and so are the values above
    // 0xFF.
    for (const std::uint16_t key : std::initializer_list<std::uint16_t>{0, 8, 9, 13, 27, 0x1F, 0x7F, 0x4800, 0x5000, 0x3B00}) EXPECT_FALSE(FormKeyIsPrintable(key)) << key;
}

}  // namespace
