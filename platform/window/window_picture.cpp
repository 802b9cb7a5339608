#include "platform/window/window_picture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/process_end.h"
#include "platform/window/vga_window.h"

namespace pc_detail {
namespace {

// The window while mode 19 lasts, and a key source of it.
class WindowPicture {
public:
    bool Open(std::string& whyNot) {
        if (window_) return true;
        if (!DisplayServerThere()) {
            whyNot = "no display server";
            return false;
        }
        // Closing the window is the user's Ctrl-C; it runs on the window's
        // thread, which InterruptProcess allows.
        window_ = VgaWindow::Open([] { InterruptProcess(); }, whyNot);
        return window_ != nullptr;
    }
    void Close() { window_.reset(); }

    int KeyReadyFd() const { return window_ ? window_->KeyReadyFd() : -1; }
    void TakeKeys(std::deque<std::uint8_t>& into) {
        if (window_) window_->TakeKeys(into);
    }

private:
    std::unique_ptr<VgaWindow> window_;
};

class WindowPictureDisplay final : public PictureDisplay {
public:
    explicit WindowPictureDisplay(std::shared_ptr<WindowPicture> window) : window_(std::move(window)) {}

    bool Show(std::string& whyNot) override {
        std::string why;
        if (window_->Open(why)) return true;
        whyNot = "no window can open: " + why;
        return false;
    }
    void Hide() override { window_->Close(); }

private:
    std::shared_ptr<WindowPicture> window_;
};

// The one window of a run with no terminal: text display, picture and keys.
class MonitorText final : public TextDisplay {
public:
    explicit MonitorText(std::shared_ptr<WindowPicture> window) : window_(std::move(window)) {}

    void Acquire() override {
        std::string whyNot;
        if (window_->Open(whyNot)) return;
        std::fflush(stdout);
        std::fprintf(stderr, "Cannot show the text screen: no window can open: %s\n", whyNot.c_str());
        std::exit(1);
    }
    // The window shows the frames the platform publishes at the program's calls.
    void Present(const ConsoleView&) override {}
    void Release() override { window_->Close(); }
    void ClearReleasedConsole() override {}

private:
    std::shared_ptr<WindowPicture> window_;
};

// Mode 19 in the monitor's window, which mode 3 turns back to text.
class MonitorPicture final : public PictureDisplay {
public:
    explicit MonitorPicture(std::shared_ptr<WindowPicture> window) : window_(std::move(window)) {}

    bool Show(std::string& whyNot) override {
        std::string why;
        if (window_->Open(why)) return true;
        whyNot = "no window can open: " + why;
        return false;
    }
    // The window stays: the text screen shows in it.
    void Hide() override {}
    void Pause() override {}

private:
    std::shared_ptr<WindowPicture> window_;
};

}  // namespace

bool DisplayServerThere() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

void AddWindowMonitor(Backend::Parts& parts) {
    auto window = std::make_shared<WindowPicture>();
    parts.text = std::make_unique<MonitorText>(window);
    parts.pictures.push_back(std::make_unique<MonitorPicture>(window));
    parts.keys.push_back(std::make_unique<SharedKeySource<WindowPicture>>(std::move(window)));
}

void AddWindowPicture(Backend::Parts& parts, const TerminalHandle&) {
    auto window = std::make_shared<WindowPicture>();
    parts.keys.push_back(std::make_unique<SharedKeySource<WindowPicture>>(window));
    parts.pictures.push_back(std::make_unique<WindowPictureDisplay>(std::move(window)));
}

}  // namespace pc_detail
