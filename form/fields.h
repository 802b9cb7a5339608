// The sixteen questions of the form: one constant table used by the form
// program, the form file and the reader alike.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int FIELD_COUNT = 16;

inline constexpr char digitCharSet[] = "0123456789";
inline constexpr char phoneCharSet[] = "0123456789/*-+.";
// In the order of an AZERTY keyboard: unshifted rows, shifted rows, then
// three AltGr characters. The bytes above 127 are code page 850 letters
// and signs (é à ç è ù £ µ § ° ³ ²).
// clang-format off
inline constexpr char generalCharSet[] =
    " azertyuiop$qsdfghjklm" "\x97" "\xE6" "<wxcvbn,;:=" "\xFD" "&" "\x82" "'(" "\xF5" "\x8A" "!" "\x87" "\x85"
    ")-" "\xFC" "1234567890" "\xF8" "_AZERTYUIOP*" "\x9C" "%MLKJHGFDSQ>WXCVBN?./+|@#";
// clang-format on
static_assert(sizeof(generalCharSet) - 1 == 97);

struct FieldDef {
    const char* label;
    std::int16_t labelColumn;
    std::int16_t labelRow;
    std::int16_t valueColumn;
    std::int16_t valueRow;
    std::int16_t maxLength;
    const char* allowed;  // NUL-terminated
};

// Rows 1 to 16 are FIELD_TABLE[0] to FIELD_TABLE[15].
inline constexpr std::array<FieldDef, FIELD_COUNT> FIELD_TABLE = {{
    {"Your Alias:", 2, 8, 14, 8, 31, generalCharSet},
    {"Your Real Name:", 2, 9, 18, 9, 27, generalCharSet},
    {"How Old You Are:", 2, 10, 18, 10, 2, digitCharSet},
    {"Your SoundCard:", 2, 12, 18, 12, 27, generalCharSet},
    {"Your Favourite Player:", 2, 13, 25, 13, 20, generalCharSet},
    {"Your Favourite Tracker:", 2, 14, 26, 14, 19, generalCharSet},
    {"Format Of Your Modules:", 2, 15, 26, 15, 19, generalCharSet},
    {"How Many Mods You Made:", 2, 17, 26, 17, 4, digitCharSet},
    {"How Many You Can Make / Month:", 2, 18, 33, 18, 3, digitCharSet},
    {"Groups You're In:", 2, 20, 20, 20, 25, generalCharSet},
    {"BBS Where We Can Find You:", 48, 8, 48, 9, 29, generalCharSet},
    {"Your Voice Number:", 48, 10, 48, 11, 29, phoneCharSet},
    {"Country:", 48, 12, 48, 13, 29, generalCharSet},
    {"Where Did You Get This Zovur:", 48, 14, 48, 15, 29, generalCharSet},
    {"Write Something Stupid:", 48, 16, 48, 17, 29, generalCharSet},
    {"Write Something Smart:", 48, 18, 48, 19, 29, generalCharSet},
}};

// Whether a byte may be typed into a field: membership in its set up to the NUL.
constexpr bool FieldAllows(const FieldDef& field, std::uint8_t byte) {
    if (byte == 0) return false;
    for (const char* p = field.allowed; *p != '\0'; ++p) {
        if (static_cast<std::uint8_t>(*p) == byte) return true;
    }
    return false;
}
