// The keys of the PC keyboard as a program reads them, defined once: an ASCII
// key gives its byte, an extended key a 0 byte and then its scan code. The
// 16-bit key codes that the libraries combine from the two reads (the byte,
// or the scan code times 256) come from the same table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

enum class PcKey : std::uint8_t {
    kEscape, kEnter, kBackspace, kTab, kShiftTab,
    kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete,
    kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
    kAltEnter,
    kAltA, kAltB, kAltC, kAltD, kAltE, kAltF, kAltG, kAltH, kAltI, kAltJ, kAltK, kAltL, kAltM,
    kAltN, kAltO, kAltP, kAltQ, kAltR, kAltS, kAltT, kAltU, kAltV, kAltW, kAltX, kAltY, kAltZ,
    kAlt1, kAlt2, kAlt3, kAlt4, kAlt5, kAlt6, kAlt7, kAlt8, kAlt9, kAlt0,
};

struct PcKeyInfo {
    PcKey key;
    std::uint8_t ascii;  // 0 for an extended key
    std::uint8_t scan;   // the key's scan code
};

inline constexpr std::array<PcKeyInfo, 64> PC_KEY_TABLE = {{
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
}};

constexpr const PcKeyInfo& PcKeyInfoOf(PcKey key) {
    const auto& info = PC_KEY_TABLE[static_cast<std::size_t>(key)];
    return info;  // the table is in enum order (checked below)
}

// What one key puts into the keyboard buffer: nothing, one byte, or a 0 byte
// and a scan code.
struct PcKeyBytes {
    std::array<std::uint8_t, 2> bytes{};
    std::uint8_t count = 0;
    bool operator==(const PcKeyBytes&) const = default;
};

constexpr PcKeyBytes PcKeyBytesOf(PcKey key) {
    const auto& info = PcKeyInfoOf(key);
    if (info.ascii != 0) return PcKeyBytes{{info.ascii, 0}, 1};
    return PcKeyBytes{{0, info.scan}, 2};
}

constexpr PcKeyBytes PcKeyBytesOfCharacter(std::uint8_t byte) { return PcKeyBytes{{byte, 0}, 1}; }

// The 16-bit key code: the byte of an ASCII key, the scan code times 256 of
// an extended one.
constexpr std::uint16_t PcKeyCodeOf(PcKey key) {
    const auto& info = PcKeyInfoOf(key);
    return info.ascii != 0 ? info.ascii : static_cast<std::uint16_t>(info.scan << 8);
}

// Alt with a letter (either case) or a digit.
constexpr std::optional<PcKey> PcAltKeyOf(char32_t character) {
    if (character >= 'a' && character <= 'z') character -= 'a' - 'A';
    if (character >= 'A' && character <= 'Z') return static_cast<PcKey>(static_cast<int>(PcKey::kAltA) + (character - 'A'));
    if (character == '0') return PcKey::kAlt0;
    if (character >= '1' && character <= '9') return static_cast<PcKey>(static_cast<int>(PcKey::kAlt1) + (character - '1'));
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
constexpr bool TableInEnumOrder() {
    for (std::size_t i = 0; i < PC_KEY_TABLE.size(); ++i) {
        if (static_cast<std::size_t>(PC_KEY_TABLE[i].key) != i) return false;
    }
    return static_cast<std::size_t>(PcKey::kAlt0) + 1 == PC_KEY_TABLE.size();
}
static_assert(TableInEnumOrder(), "PC_KEY_TABLE must list every PcKey once, in enum order");
static_assert(PC_KEY_UP == 0x4800 && PC_KEY_DOWN == 0x5000 && PC_KEY_ENTER == 13);
}  // namespace pc_key_detail
