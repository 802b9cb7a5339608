// A backend: the devices that one way of running has (a terminal, a window,
// the headless PC of the tests), composed. The emulated PC's state (text
// memory, cursor, far memory, the VGA) lives in the platform itself; the
// devices only show it, supply keys, sound and time, and end the program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/devices.h"
#include "platform/keyboard.h"
#include "platform/pc.h"

namespace pc_detail {

struct HeadlessTwin;  // headless_devices.h

inline constexpr std::uint16_t EQUIPMENT_COLOUR_80X25 = 0x0020;  // bits 4-5 = 2
inline constexpr std::uint16_t EQUIPMENT_MONO_80X25 = 0x0030;    // bits 4-5 = 3
inline constexpr std::uint16_t EQUIPMENT_NO_DISPLAY = 0x0000;

class Backend {
public:
    struct Parts {
        std::unique_ptr<TextDisplay> text;
        std::unique_ptr<PictureDisplay> picture;  // none: mode 19 cannot be shown
        std::vector<std::unique_ptr<KeySource>> keys;
        Keyboard::Options keyboard;
        std::unique_ptr<Speaker> speaker;
        std::unique_ptr<Clock> clock;
        std::unique_ptr<ProcessEnd> end;
        // What the BIOS equipment list says of the display.
        std::uint16_t equipmentWord = EQUIPMENT_COLOUR_80X25;
        // The headless PC's records, for pc_headless.h; none elsewhere.
        std::shared_ptr<HeadlessTwin> headless;
    };

    explicit Backend(Parts parts);
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;
    ~Backend();

    TextDisplay& Text() { return *text_; }
    PictureDisplay* Picture() { return picture_.get(); }
    Keyboard& Keys() { return keyboard_; }
    Speaker& Sound() { return *speaker_; }
    Clock& Time() { return *clock_; }
    ProcessEnd& End() { return *end_; }
    std::uint16_t EquipmentWord() const { return equipmentWord_; }
    void SetEquipmentWord(std::uint16_t word) { equipmentWord_ = word; }
    HeadlessTwin* Headless() { return headless_.get(); }

private:
    // Declared so that the displays go last: a key source or speaker may
    // still use the terminal they share while it is being given back.
    std::unique_ptr<TextDisplay> text_;
    std::unique_ptr<PictureDisplay> picture_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<ProcessEnd> end_;
    Keyboard keyboard_;
    std::unique_ptr<Speaker> speaker_;
    std::uint16_t equipmentWord_;
    std::shared_ptr<HeadlessTwin> headless_;
};

// Replaces the active backend; the emulated PC is reset with it (ResetPc,
// ResetVga), its equipment word taken from the backend.
void InstallBackend(std::unique_ptr<Backend> backend);
// The backend installed; a program that installed none is told so and ends.
Backend& ActiveBackend();
// Whether one is installed.
bool HasBackend();

// The emulated PC as at power-on (pc.cpp).
void ResetPc(std::uint16_t equipmentWord);
ConsoleView CurrentView();

// The backend's clock and picture, for the VGA.
std::uint64_t ClockNowNs();
void ClockSleepUntilNs(std::uint64_t ns);
void PortReadTakesTime();
void ShowPicture();
void HidePicture();

// Headless access to state kept by the platform.
void SetEquipmentWord(std::uint16_t word);
void SetFarFreeBytes(std::uint32_t bytes);
PcCursorPos ConsoleCursor();
// Whether a field is being edited (PcSetTextEntry).
bool TextEntryActive();
bool DisplayTaken();

}  // namespace pc_detail
