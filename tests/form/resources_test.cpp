/*
 * Checks the built-in background picture and closing message: they must be stored scrambled,
 * unscramble to the designed content, and the picture must look the same in both code pages.
 */
#include <string>

#include "form_fixture.h"
#include "platform/codepage.h"

namespace {

TEST(Resources, TheBackgroundDrawsAlikeInCodePages437And850) {
    const auto background = PlainFormBackground();
    // Steps by two to visit characters and skip attributes; i / 2 is the cell number.
    for (std::size_t i = 0; i < background.size(); i += 2) {
        EXPECT_EQ(PcGlyphOf(PcCodePageId::k437, background[i]), PcGlyphOf(PcCodePageId::k850, background[i])) << i / 2;
    }
}

TEST(Resources, TheBackgroundIsThePictureAsDesigned) {
    const auto background = PlainFormBackground();
    for (std::size_t row = 0; row < 24; ++row) {
        std::string chars;
        for (std::size_t column = 0; column < 80; ++column) chars.push_back(static_cast<char>(background[row * 160 + column * 2]));
        EXPECT_EQ(PcToUtf8(PcCodePageId::k850, chars), FORM_PICTURE[row]) << row;
    }
}

TEST(Resources, BothAreStoredScrambledAndComeBackWhole) {
    // Works on a copy, since ScrambleBytes changes its buffer in place.
    auto background = FORM_BACKGROUND_STORED;
    EXPECT_NE(background, PlainFormBackground());
    ScrambleBytes(background.data(), static_cast<std::uint16_t>(background.size()), SCRAMBLE_START);
    EXPECT_EQ(background, PlainFormBackground());

    auto message = CLOSING_MESSAGE_STORED;
    // The view has an explicit length because scrambled bytes need not end in a NUL. The plain
    // text below is read up to its NUL.
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(message.data()), CLOSING_TEXT.size()).find(CLOSING_TEXT), std::string_view::npos);
    ScrambleBytes(message.data(), static_cast<std::uint16_t>(message.size()), SCRAMBLE_START);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(message.data())), CLOSING_TEXT);
    // 79 characters fit on one 80-column line without wrapping.
    EXPECT_LE(CLOSING_TEXT.size(), 79u);
}

}  // namespace
