#include "platform/window/window_picture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/process_end.h"
#include "platform/window/vga_window.h"

namespace pc_detail {
namespace {

bool DisplayServerThere() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// The window while mode 19 lasts, and a key source of it.
class WindowPicture {
public:
    // Opens it; false, with the reason, where it cannot.
    bool Open(std::string& whyNot) {
        if (window_) return true;
        // Closing the window is the user's Ctrl-C; it runs on the window's
        // thread, which InterruptProcess allows.
        window_ = VgaWindow::Open([] { InterruptProcess(); }, whyNot);
        return window_ != nullptr;
    }
    void Close() { window_.reset(); }
    bool IsOpen() const { return window_ != nullptr; }

    int KeyReadyFd() const { return window_ ? window_->KeyReadyFd() : -1; }
    void TakeKeys(std::deque<std::uint8_t>& into) {
        if (window_) window_->TakeKeys(into);
    }

private:
    std::unique_ptr<VgaWindow> window_;
};

[[noreturn]] void NoWindow(const std::string& whyNot) {
    // The text screen given back first, so that the message stays in the terminal.
    PcReleaseDisplay();
    std::fflush(stdout);
    std::fprintf(stderr, "Cannot show the 320x200 picture: no window can open: %s\n", whyNot.c_str());
    PcExit(1);
}

// The window, or, where none is there or it will not open, the other picture.
class WindowOrElse final : public PictureDisplay {
public:
    WindowOrElse(std::shared_ptr<WindowPicture> window, std::unique_ptr<PictureDisplay> orElse)
        : window_(std::move(window)), orElse_(std::move(orElse)) {}

    void ShowPicture() override {
        std::string whyNot;
        if (window_->IsOpen() || (DisplayServerThere() && window_->Open(whyNot))) return;
        if (!orElse_) NoWindow(whyNot.empty() ? "no display server" : whyNot);
        showingElse_ = true;
        orElse_->ShowPicture();
    }

    void HidePicture() override {
        window_->Close();
        if (showingElse_) orElse_->HidePicture();
        showingElse_ = false;
    }

private:
    std::shared_ptr<WindowPicture> window_;
    std::unique_ptr<PictureDisplay> orElse_;
    bool showingElse_ = false;
};

void Add(Backend::Parts& parts, std::unique_ptr<PictureDisplay> orElse) {
    auto window = std::make_shared<WindowPicture>();
    parts.keys.push_back(std::make_unique<SharedKeySource<WindowPicture>>(window));
    parts.picture = std::make_unique<WindowOrElse>(std::move(window), std::move(orElse));
}

}  // namespace

void AddWindowPicture(Backend::Parts& parts) { Add(parts, nullptr); }

void AddWindowPictureOrElse(Backend::Parts& parts) { Add(parts, std::move(parts.picture)); }

}  // namespace pc_detail
