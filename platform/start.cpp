#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/backend.h"
#include "platform/headless_devices.h"
#include "platform/pc_start.h"
#include "platform/terminal/backend.h"
#include "platform/window/window_picture.h"

namespace {

constexpr int kBadSetting = 2;

std::string_view Setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

[[noreturn]] void RefuseSetting(const char* name, std::string_view value, const char* allowed) {
    std::fprintf(stderr, "%s: %s=%.*s is not known: use %s\n", program_invocation_short_name, name, static_cast<int>(value.size()), value.data(), allowed);
    std::exit(kBadSetting);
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
// terminal itself; auto takes the window where a display server is there
// and the window opens, else the terminal.
enum class PictureChoice { kAuto, kWindow, kTerminal };

PictureChoice PictureSetting() {
    const auto value = Setting("CF_PICTURE");
    if (value.empty() || value == "auto") return PictureChoice::kAuto;
    if (value == "window") return PictureChoice::kWindow;
    if (value == "terminal") return PictureChoice::kTerminal;
    RefuseSetting("CF_PICTURE", value, "window, terminal or auto");
}

pc_detail::AddPicture PictureOf(PictureChoice choice) {
    switch (choice) {
        case PictureChoice::kAuto:
            return [](pc_detail::Backend::Parts& parts, const pc_detail::TerminalHooks& hooks) {
                pc_detail::AddTerminalPicture(parts, hooks);
                pc_detail::AddWindowPictureOrElse(parts);
            };
        case PictureChoice::kTerminal: return pc_detail::AddTerminalPicture;
        case PictureChoice::kWindow:
            return [](pc_detail::Backend::Parts& parts, const pc_detail::TerminalHooks&) {
                pc_detail::AddWindowPicture(parts);
            };
    }
    return {};
}

std::unique_ptr<pc_detail::Backend> BackendSetting(PictureChoice picture) {
    const auto value = Setting("CF_BACKEND");
    if (value.empty() || value == "terminal") return pc_detail::MakeTerminalBackend(PictureOf(picture));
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
