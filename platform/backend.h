// A backend: the devices that one way of running has (a terminal, a window,
// the headless PC of the tests), composed. The emulated PC's state (text
// memory, cursor, far memory, the VGA) lives in the platform itself; the
// devices only show it, supply keys, sound and time, and end the program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/keyboard.h"
#include "platform/pc.h"

namespace pc_detail {

struct HeadlessTwin;  // headless_devices.h

inline constexpr std::uint16_t EQUIPMENT_COLOUR_80X25 = 0x0020;  // bits 4-5 = 2
inline constexpr std::uint16_t EQUIPMENT_MONO_80X25 = 0x0030;    // bits 4-5 = 3
inline constexpr std::uint16_t EQUIPMENT_NO_DISPLAY = 0x0000;

// The backend composes its devices: the text display, the picture displays
// tried in order at every mode 19, and the hand-over of the screen between
// them, which no device does itself.
class Backend {
public:
    struct Parts {
        std::unique_ptr<TextDisplay> text;
        // Tried in order at every mode 19; the first that can shows it. None:
        // mode 19 cannot be shown.
        std::vector<std::unique_ptr<PictureDisplay>> pictures;
        std::vector<std::unique_ptr<KeySource>> keys;
        Keyboard::Options keyboard;
        std::unique_ptr<Speaker> speaker;
        std::unique_ptr<Clock> clock;
        std::unique_ptr<ProcessEnd> end;
        // What the BIOS equipment list says of the display.
        std::uint16_t equipmentWord = EQUIPMENT_COLOUR_80X25;
        // The headless PC's records, for pc_headless.h; none elsewhere.
        std::shared_ptr<HeadlessTwin> headless;
        // Whether standard output, where it is a terminal, goes onto the
        // text screen while it shows, as DOS's console output did.
        bool takesStandardOutput = false;
        // The text display cannot leave its screen in view at the end (a
        // window closes): where standard output is a terminal, what the
        // program left there is written onto it instead.
        bool leavesScreenOnStandardOutput = false;
    };

    // What the platform holds of the text display.
    enum class TextHold {
        kFree,      // nothing: the user's screen as it was
        kKeys,      // what reading keys needs; the screen as it was
        kScreen,    // the text screen shows
        kReleased,  // given back by the program; taken again when it draws or looks for keys
        kEnded,     // given back for good: the program ends
    };
    // Where the picture of mode 19 shows.
    enum class PictureHold {
        kNone,    // not in mode 19
        kBeside,  // on a display of its own; the text display as it was
        kOver,    // over the text display's screen, which is covered
        kPaused,  // over it, while the screen is given back: back when retaken
    };

    explicit Backend(Parts parts);
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;
    ~Backend();

    // The hand-over, called by the platform's services, which only say what
    // the program did; what is taken or given back follows from the holds.
    void TakeKeys();
    void TakeScreen();
    // The text display brought up to date with the newest text screen
    // published (frames.h), where the screen shows.
    void Present();
    // The program may notice the screen (a key poll, a cursor call, a
    // delay): the screen taken again where the program drew on it since it
    // gave it back (drawnSinceRelease), and brought up to date.
    void Sync(bool drawnSinceRelease);
    // Given back by the program (PcReleaseDisplay, before a message) after
    // a last presentation; false where it held nothing to give back.
    bool GiveBack(bool retakenWhenDrawn);
    // The console cleared: where the program gave the screen back, the
    // user's own is cleared (true); else the text screen shows the clear.
    bool ClearConsoleIfGivenBack();
    // Whether the text screen shows now, and standard output goes onto it;
    // whether a picture covers it.
    bool ScreenShown() const { return text_ == TextHold::kScreen; }
    bool StandardOutputOnScreen() const { return ScreenShown() && takesStandardOutput_; }
    bool PictureCoversText() const { return picture_ == PictureHold::kOver; }
    // A redraw typed (Ctrl-L, a resize): the text screen drawn whole, where it shows.
    void Repaint();
    // Given back by the program (PcReleaseDisplay) or before a message
    // (retaken=false: only a new take brings it back).
    void Release(bool retakenWhenDrawn);
    // Mode 19 set; false, with the reason, where no picture display can show it.
    bool ShowPicture(std::string& whyNot);
    void HidePicture();
    // The end of the program: the picture goes, and the text screen, where
    // it still shows, stays in view as last published.
    void EndProgram();

    TextHold Text() const { return text_; }
    PictureHold Picture() const { return picture_; }

    Keyboard& Keys() { return keyboard_; }
    Speaker& Sound() { return *speaker_; }
    Clock& Time() { return *clock_; }
    ProcessEnd& End() { return *end_; }
    std::uint16_t EquipmentWord() const { return equipmentWord_; }
    void SetEquipmentWord(std::uint16_t word) { equipmentWord_ = word; }
    HeadlessTwin* Headless() { return headless_.get(); }
    bool TakesStandardOutput() const { return takesStandardOutput_; }

private:
    PictureDisplay& Shown() { return *pictures_[*shownOn_]; }

    // Declared so that the displays go last: a key source or speaker may
    // still use the terminal they share while it is being given back.
    std::unique_ptr<TextDisplay> textDisplay_;
    std::vector<std::unique_ptr<PictureDisplay>> pictures_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<ProcessEnd> end_;
    Keyboard keyboard_;
    std::unique_ptr<Speaker> speaker_;
    std::uint16_t equipmentWord_;
    std::shared_ptr<HeadlessTwin> headless_;
    bool takesStandardOutput_;
    bool leavesScreenOnStandardOutput_;

    TextHold text_ = TextHold::kFree;
    PictureHold picture_ = PictureHold::kNone;
    std::optional<std::size_t> shownOn_;
    // Stops and continues (Ctrl-Z, fg) seen: after one the text screen is
    // drawn anew.
    std::uint32_t continuesSeen_ = 0;
};

// The installed backend's slot: set by the PC services' InstallBackend
// (pc_services.h), which resets the PC with it. The one before is given back.
void SetActiveBackend(std::unique_ptr<Backend> backend);
// The backend installed; a program that installed none is told so and ends.
Backend& ActiveBackend();
// Whether one is installed.
bool HasBackend();

// The backend's clock, for the VGA.
std::uint64_t ClockNowNs();
void ClockSleepUntilNs(std::uint64_t ns);

}  // namespace pc_detail
