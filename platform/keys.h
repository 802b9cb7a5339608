// The keys of the PC keyboard as a program reads them, defined once: an ASCII
// key gives its byte, an extended key a 0 byte and then its scan code. The
// 16-bit key codes that the libraries combine from the two reads (the byte,
// or the scan code times 256) come from the same table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The keys and their table in rows, as the keyboard groups them.
// clang-format off
enum class PcKey : std::uint8_t {
    // Tab and Shift-Tab share scan code 0x0F. Only the ASCII byte tells them apart: 9 for the
    // first, 0 for the second, which makes it an extended key.
    kEscape, kEnter, kBackspace, kTab, kShiftTab,
    kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete,
    // The scan codes do not run on through this row: F10 has 0x44 but F11 has 0x85. They have to
    // come from the table and cannot be counted up from F1.
    kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
    kAltEnter,
    // PcAltKeyOf adds a letter's distance from A to kAltA, so these 26 must stay together in
    // alphabetical order, though their scan codes follow no such order.
    kAltA, kAltB, kAltC, kAltD, kAltE, kAltF, kAltG, kAltH, kAltI, kAltJ, kAltK, kAltL, kAltM,
    kAltN, kAltO, kAltP, kAltQ, kAltR, kAltS, kAltT, kAltU, kAltV, kAltW, kAltX, kAltY, kAltZ,
    // The digits 1 to 9 must stay in a row for the same sum in PcAltKeyOf. The 0 stands last, as
    // on the keyboard's digit row, and is handled there by itself.
    kAlt1, kAlt2, kAlt3, kAlt4, kAlt5, kAlt6, kAlt7, kAlt8, kAlt9, kAlt0,
    // The enhanced keyboard's codes for the cursor and function keys with a
    // shift key held, and Alt with the keys that have no letter.
    kCtrlUp, kCtrlDown, kCtrlLeft, kCtrlRight, kCtrlHome, kCtrlEnd, kCtrlPageUp, kCtrlPageDown, kCtrlInsert, kCtrlDelete,
    kAltUp, kAltDown, kAltLeft, kAltRight, kAltHome, kAltEnd, kAltPageUp, kAltPageDown, kAltInsert, kAltDelete,
    kShiftF1, kShiftF2, kShiftF3, kShiftF4, kShiftF5, kShiftF6, kShiftF7, kShiftF8, kShiftF9, kShiftF10, kShiftF11, kShiftF12,
    kCtrlF1, kCtrlF2, kCtrlF3, kCtrlF4, kCtrlF5, kCtrlF6, kCtrlF7, kCtrlF8, kCtrlF9, kCtrlF10, kCtrlF11, kCtrlF12,
    kAltF1, kAltF2, kAltF3, kAltF4, kAltF5, kAltF6, kAltF7, kAltF8, kAltF9, kAltF10, kAltF11, kAltF12,
    // Escape, Backspace and Tab are ASCII keys alone but extended keys with Alt: Escape gives the
    // byte 27, Alt-Escape a 0 and then 0x01.
    kAltEscape, kAltBackspace, kAltTab,
    kAltMinus, kAltEquals, kAltLeftBracket, kAltRightBracket, kAltSemicolon, kAltApostrophe, kAltBackquote,
    kAltBackslash, kAltComma, kAltPeriod, kAltSlash,
};

// One row of the table. An ASCII key's scan code is kept here too, but neither its key bytes nor
// its key code use it.
struct PcKeyInfo {
    PcKey key;
    std::uint8_t ascii;  // 0 for an extended key
    std::uint8_t scan;   // the key's scan code
};

// The size is written out, so a new key changes it as well. With too few rows the rest would be
// filled with zeros, which the order check below turns into a compile error.
inline constexpr std::array<PcKeyInfo, 134> PC_KEY_TABLE = {{
    {PcKey::kEscape, 27, 0x01},   {PcKey::kEnter, 13, 0x1C},    {PcKey::kBackspace, 8, 0x0E},
    {PcKey::kTab, 9, 0x0F},       {PcKey::kShiftTab, 0, 0x0F},  {PcKey::kUp, 0, 0x48},
    {PcKey::kDown, 0, 0x50},      {PcKey::kLeft, 0, 0x4B},      {PcKey::kRight, 0, 0x4D},
    {PcKey::kHome, 0, 0x47},      {PcKey::kEnd, 0, 0x4F},       {PcKey::kPageUp, 0, 0x49},
    {PcKey::kPageDown, 0, 0x51},  {PcKey::kInsert, 0, 0x52},    {PcKey::kDelete, 0, 0x53},
    {PcKey::kF1, 0, 0x3B},        {PcKey::kF2, 0, 0x3C},        {PcKey::kF3, 0, 0x3D},
    {PcKey::kF4, 0, 0x3E},        {PcKey::kF5, 0, 0x3F},        {PcKey::kF6, 0, 0x40},
    {PcKey::kF7, 0, 0x41},        {PcKey::kF8, 0, 0x42},        {PcKey::kF9, 0, 0x43},
    {PcKey::kF10, 0, 0x44},       {PcKey::kF11, 0, 0x85},       {PcKey::kF12, 0, 0x86},
    {PcKey::kAltEnter, 0, 0x1C},
    {PcKey::kAltA, 0, 0x1E},      {PcKey::kAltB, 0, 0x30},      {PcKey::kAltC, 0, 0x2E},
    {PcKey::kAltD, 0, 0x20},      {PcKey::kAltE, 0, 0x12},      {PcKey::kAltF, 0, 0x21},
    {PcKey::kAltG, 0, 0x22},      {PcKey::kAltH, 0, 0x23},      {PcKey::kAltI, 0, 0x17},
    {PcKey::kAltJ, 0, 0x24},      {PcKey::kAltK, 0, 0x25},      {PcKey::kAltL, 0, 0x26},
    {PcKey::kAltM, 0, 0x32},      {PcKey::kAltN, 0, 0x31},      {PcKey::kAltO, 0, 0x18},
    {PcKey::kAltP, 0, 0x19},      {PcKey::kAltQ, 0, 0x10},      {PcKey::kAltR, 0, 0x13},
    {PcKey::kAltS, 0, 0x1F},      {PcKey::kAltT, 0, 0x14},      {PcKey::kAltU, 0, 0x16},
    {PcKey::kAltV, 0, 0x2F},      {PcKey::kAltW, 0, 0x11},      {PcKey::kAltX, 0, 0x2D},
    {PcKey::kAltY, 0, 0x15},      {PcKey::kAltZ, 0, 0x2C},
    {PcKey::kAlt1, 0, 0x78},      {PcKey::kAlt2, 0, 0x79},      {PcKey::kAlt3, 0, 0x7A},
    {PcKey::kAlt4, 0, 0x7B},      {PcKey::kAlt5, 0, 0x7C},      {PcKey::kAlt6, 0, 0x7D},
    {PcKey::kAlt7, 0, 0x7E},      {PcKey::kAlt8, 0, 0x7F},      {PcKey::kAlt9, 0, 0x80},
    {PcKey::kAlt0, 0, 0x81},
    {PcKey::kCtrlUp, 0, 0x8D},     {PcKey::kCtrlDown, 0, 0x91},   {PcKey::kCtrlLeft, 0, 0x73},
    {PcKey::kCtrlRight, 0, 0x74},  {PcKey::kCtrlHome, 0, 0x77},   {PcKey::kCtrlEnd, 0, 0x75},
    {PcKey::kCtrlPageUp, 0, 0x84}, {PcKey::kCtrlPageDown, 0, 0x76}, {PcKey::kCtrlInsert, 0, 0x92},
    {PcKey::kCtrlDelete, 0, 0x93},
    {PcKey::kAltUp, 0, 0x98},      {PcKey::kAltDown, 0, 0xA0},    {PcKey::kAltLeft, 0, 0x9B},
    {PcKey::kAltRight, 0, 0x9D},   {PcKey::kAltHome, 0, 0x97},    {PcKey::kAltEnd, 0, 0x9F},
    {PcKey::kAltPageUp, 0, 0x99},  {PcKey::kAltPageDown, 0, 0xA1}, {PcKey::kAltInsert, 0, 0xA2},
    {PcKey::kAltDelete, 0, 0xA3},
    {PcKey::kShiftF1, 0, 0x54},    {PcKey::kShiftF2, 0, 0x55},    {PcKey::kShiftF3, 0, 0x56},
    {PcKey::kShiftF4, 0, 0x57},    {PcKey::kShiftF5, 0, 0x58},    {PcKey::kShiftF6, 0, 0x59},
    {PcKey::kShiftF7, 0, 0x5A},    {PcKey::kShiftF8, 0, 0x5B},    {PcKey::kShiftF9, 0, 0x5C},
    {PcKey::kShiftF10, 0, 0x5D},   {PcKey::kShiftF11, 0, 0x87},   {PcKey::kShiftF12, 0, 0x88},
    {PcKey::kCtrlF1, 0, 0x5E},     {PcKey::kCtrlF2, 0, 0x5F},     {PcKey::kCtrlF3, 0, 0x60},
    {PcKey::kCtrlF4, 0, 0x61},     {PcKey::kCtrlF5, 0, 0x62},     {PcKey::kCtrlF6, 0, 0x63},
    {PcKey::kCtrlF7, 0, 0x64},     {PcKey::kCtrlF8, 0, 0x65},     {PcKey::kCtrlF9, 0, 0x66},
    {PcKey::kCtrlF10, 0, 0x67},    {PcKey::kCtrlF11, 0, 0x89},    {PcKey::kCtrlF12, 0, 0x8A},
    {PcKey::kAltF1, 0, 0x68},      {PcKey::kAltF2, 0, 0x69},      {PcKey::kAltF3, 0, 0x6A},
    {PcKey::kAltF4, 0, 0x6B},      {PcKey::kAltF5, 0, 0x6C},      {PcKey::kAltF6, 0, 0x6D},
    {PcKey::kAltF7, 0, 0x6E},      {PcKey::kAltF8, 0, 0x6F},      {PcKey::kAltF9, 0, 0x70},
    {PcKey::kAltF10, 0, 0x71},     {PcKey::kAltF11, 0, 0x8B},     {PcKey::kAltF12, 0, 0x8C},
    {PcKey::kAltEscape, 0, 0x01},  {PcKey::kAltBackspace, 0, 0x0E}, {PcKey::kAltTab, 0, 0xA5},
    {PcKey::kAltMinus, 0, 0x82},   {PcKey::kAltEquals, 0, 0x83},  {PcKey::kAltLeftBracket, 0, 0x1A},
    {PcKey::kAltRightBracket, 0, 0x1B}, {PcKey::kAltSemicolon, 0, 0x27}, {PcKey::kAltApostrophe, 0, 0x28},
    {PcKey::kAltBackquote, 0, 0x29}, {PcKey::kAltBackslash, 0, 0x2B}, {PcKey::kAltComma, 0, 0x33},
    {PcKey::kAltPeriod, 0, 0x34},  {PcKey::kAltSlash, 0, 0x35},
}};
// clang-format on

constexpr const PcKeyInfo& PcKeyInfoOf(PcKey key) {
    // No range check: a PcKey cast from a number past the last key would read outside the table.
    const auto& info = PC_KEY_TABLE[static_cast<std::size_t>(key)];
    return info;  // the table is in enum order (checked below)
}

// What one key puts into the keyboard buffer: nothing, one byte, or a 0 byte
// and a scan code.
struct PcKeyBytes {
    // With a count of 1 the second byte is 0 in both functions below, so comparing whole objects
    // compares only what the key really gives.
    std::array<std::uint8_t, 2> bytes{};
    std::uint8_t count = 0;
    bool operator==(const PcKeyBytes&) const = default;
};

constexpr PcKeyBytes PcKeyBytesOf(PcKey key) {
    const auto& info = PcKeyInfoOf(key);
    // A zero ASCII byte is the sole mark of an extended key. Enter gives the single byte 13, and
    // Up gives 0 and then 0x48.
    if (info.ascii != 0) return PcKeyBytes{{info.ascii, 0}, 1};
    return PcKeyBytes{{0, info.scan}, 2};
}

// The byte is taken as it is. A 0 would go out alone, and a reader takes a 0 as the first half of
// an extended key.
constexpr PcKeyBytes PcKeyBytesOfCharacter(std::uint8_t byte) { return PcKeyBytes{{byte, 0}, 1}; }

// The 16-bit key code: the byte of an ASCII key, the scan code times 256 of
// an extended one.
constexpr std::uint16_t PcKeyCodeOf(PcKey key) {
    const auto& info = PcKeyInfoOf(key);
    // Up gives 0x48 * 256 = 0x4800. ASCII codes stay below 0x0100 and the lowest scan code is
    // 0x01, so the two kinds never meet. The highest, 0xA5, gives 0xA500 and still fits 16 bits.
    return info.ascii != 0 ? info.ascii : static_cast<std::uint16_t>(info.scan << 8);
}

// Alt with a letter (either case) or a digit.
constexpr std::optional<PcKey> PcAltKeyOf(char32_t character) {
    if (character >= 'a' && character <= 'z') character -= 'a' - 'A';
    if (character >= 'A' && character <= 'Z')
        return static_cast<PcKey>(static_cast<int>(PcKey::kAltA) + (character - 'A'));
    if (character == '0') return PcKey::kAlt0;
    if (character >= '1' && character <= '9')
        return static_cast<PcKey>(static_cast<int>(PcKey::kAlt1) + (character - '1'));
    return std::nullopt;
}

// The key codes that programs compare against.
inline constexpr std::uint16_t PC_KEY_ESCAPE = PcKeyCodeOf(PcKey::kEscape);
inline constexpr std::uint16_t PC_KEY_ENTER = PcKeyCodeOf(PcKey::kEnter);
inline constexpr std::uint16_t PC_KEY_BACKSPACE = PcKeyCodeOf(PcKey::kBackspace);
inline constexpr std::uint16_t PC_KEY_UP = PcKeyCodeOf(PcKey::kUp);
inline constexpr std::uint16_t PC_KEY_DOWN = PcKeyCodeOf(PcKey::kDown);
inline constexpr std::uint16_t PC_KEY_LEFT = PcKeyCodeOf(PcKey::kLeft);
inline constexpr std::uint16_t PC_KEY_RIGHT = PcKeyCodeOf(PcKey::kRight);
inline constexpr std::uint16_t PC_KEY_HOME = PcKeyCodeOf(PcKey::kHome);
inline constexpr std::uint16_t PC_KEY_END = PcKeyCodeOf(PcKey::kEnd);
inline constexpr std::uint16_t PC_KEY_INSERT = PcKeyCodeOf(PcKey::kInsert);
inline constexpr std::uint16_t PC_KEY_DELETE = PcKeyCodeOf(PcKey::kDelete);

namespace pc_key_detail {
// Runs at compile time and guards the indexing in PcKeyInfoOf, which would otherwise return
// another key's codes without a sign.
constexpr bool TableInEnumOrder() {
    for (std::size_t i = 0; i < PC_KEY_TABLE.size(); ++i) {
        if (static_cast<std::size_t>(PC_KEY_TABLE[i].key) != i) return false;
    }
    // The loop sees only the rows that exist, so the length is checked against the last key. This
    // line must name the last enumerator: a key added after it would not be counted.
    return static_cast<std::size_t>(PcKey::kAltSlash) + 1 == PC_KEY_TABLE.size();
}
static_assert(TableInEnumOrder(), "PC_KEY_TABLE must list every PcKey once, in enum order");
// Fixes one code of each kind by number, so that a change to the table or to PcKeyCodeOf that
// alters them does not compile.
static_assert(PC_KEY_UP == 0x4800 && PC_KEY_DOWN == 0x5000 && PC_KEY_ENTER == 13);
}  // namespace pc_key_detail
