#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_services.h"
#include "platform/clock.h"
#include "platform/headless_devices.h"
#include "platform/pc_start.h"
#include "platform/process_end.h"
#include "platform/speaker_device.h"
#include "platform/terminal/backend.h"
#include "platform/unique_fd.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_picture.h"

namespace {

constexpr int kBadSetting = 2;
// An idle program's polls wait up to this long, as in the terminal.
constexpr int kIdlePollLimitMs = 250;

std::string_view Setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

using pc_detail::FatalStop;

[[noreturn]] void RefuseSetting(const char* name, std::string_view value, const char* allowed) {
    FatalStop(kBadSetting, std::string(program_invocation_short_name) + ": " + name + "=" + std::string(value) +
                               " is not known: use " + allowed);
}

std::optional<std::uint16_t> DisplaySetting() {
    const auto value = Setting("CF_DISPLAY");
    if (value.empty()) return std::nullopt;
    if (value == "colour" || value == "color") return pc_detail::EQUIPMENT_COLOUR_80X25;
    if (value == "mono") return pc_detail::EQUIPMENT_MONO_80X25;
    if (value == "none") return pc_detail::EQUIPMENT_NO_DISPLAY;
    RefuseSetting("CF_DISPLAY", value, "colour, mono or none");
}

// Where mode 19 shows, with the terminal backend: in a window, or in the
// terminal itself; auto tries each in turn, the window first.
// kitty, sixel and blocks: the terminal's picture of that kind, forced.
enum class PictureChoice { kAuto, kWindow, kTerminal, kKitty, kSixel, kBlocks };

PictureChoice PictureSetting() {
    const auto value = Setting("CF_PICTURE");
    if (value.empty() || value == "auto") return PictureChoice::kAuto;
    if (value == "window") return PictureChoice::kWindow;
    if (value == "terminal") return PictureChoice::kTerminal;
    if (value == "kitty") return PictureChoice::kKitty;
    if (value == "sixel") return PictureChoice::kSixel;
    if (value == "blocks") return PictureChoice::kBlocks;
    RefuseSetting("CF_PICTURE", value, "window, terminal or auto, or kitty, sixel or blocks in the terminal");
}

// The picture displays, in the order auto tries them: a row each.
struct PictureRow {
    PictureChoice choice;  // the CF_PICTURE that names it
    pc_detail::AddPicture add;
};
// In the terminal, kitty graphics, then sixel, then half blocks, each where
// the terminal's answers allow; the last three rows force one.
constexpr std::array kPictureRows = {
    PictureRow{PictureChoice::kWindow, pc_detail::AddWindowPicture},
    PictureRow{PictureChoice::kTerminal, pc_detail::AddKittyPicture},
    PictureRow{PictureChoice::kTerminal, pc_detail::AddSixelPicture},
    PictureRow{PictureChoice::kTerminal, pc_detail::AddHalfBlockPicture},
    PictureRow{PictureChoice::kKitty, pc_detail::AddForcedKittyPicture},
    PictureRow{PictureChoice::kSixel, pc_detail::AddForcedSixelPicture},
    PictureRow{PictureChoice::kBlocks, pc_detail::AddHalfBlockPicture},
};

std::vector<pc_detail::AddPicture> PicturesOf(PictureChoice choice) {
    std::vector<pc_detail::AddPicture> pictures;
    for (const auto& row : kPictureRows) {
        const bool tried = choice == PictureChoice::kAuto
                               ? row.choice == PictureChoice::kWindow || row.choice == PictureChoice::kTerminal
                               : row.choice == choice;
        if (tried) pictures.push_back(row.add);
    }
    return pictures;
}

// Whether the program has a terminal: one /dev/tty opens (not so when
// started from a desktop launcher, or by setsid).
bool TerminalThere() { return UniqueFd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)).Valid(); }

// The window as the whole monitor where it is asked for, and where auto
// finds no terminal but a display server; else the terminal, with the
// pictures beside or over its text.
bool WholeProgramInWindow(PictureChoice picture) {
    if (picture == PictureChoice::kWindow) return true;
    return picture == PictureChoice::kAuto && !TerminalThere() && pc_detail::DisplayServerThere();
}

std::unique_ptr<pc_detail::Backend> MakeWindowBackend() {
    pc_detail::Backend::Parts parts;
    pc_detail::UseWindowAsMonitor(parts);
    // Started from a terminal, keys typed there count too.
    pc_detail::AddTerminalKeys(parts);
    parts.keyboard.idleWaitLimitMs = kIdlePollLimitMs;
    parts.speaker = pc_detail::MakeSoundSpeaker([] {});  // no terminal to ring: a tone it cannot play is silent
    parts.clock = pc_detail::MakeRealClock();
    parts.end = pc_detail::MakeRealProcessEnd();
    parts.takesStandardOutput = true;
    parts.leavesScreenOnStandardOutput = true;
    return std::make_unique<pc_detail::Backend>(std::move(parts));
}

std::unique_ptr<pc_detail::Backend> BackendSetting(PictureChoice picture) {
    const auto value = Setting("CF_BACKEND");
    if (value.empty() || value == "terminal") {
        if (WholeProgramInWindow(picture)) return MakeWindowBackend();
        return pc_detail::MakeTerminalBackend(PicturesOf(picture));
    }
    if (value == "headless") return pc_detail::MakeHeadlessBackendReading(STDIN_FILENO);
    RefuseSetting("CF_BACKEND", value, "terminal or headless");
}

}  // namespace

void PcStart() {
    // All read before anything is made, so that a wrong one is told before
    // the terminal is touched.
    const auto display = DisplaySetting();
    const auto picture = PictureSetting();
    auto backend = BackendSetting(picture);
    if (display) backend->SetEquipmentWord(*display);
    pc_detail::InstallBackend(std::move(backend));
}
