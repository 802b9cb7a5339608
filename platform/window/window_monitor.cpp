#include "platform/window/window_backend.h"

#include <cstdio>
#include <utility>

#include "platform/process_end.h"

namespace pc_detail {
namespace {

[[noreturn]] void NoWindow(const char* what, const std::string& whyNot) {
    std::fflush(stdout);
    std::fprintf(stderr, "Cannot show the %s: no window can open: %s\n", what, whyNot.c_str());
    PcExit(1);
}

class WindowTextDisplay final : public TextDisplay {
public:
    explicit WindowTextDisplay(std::shared_ptr<WindowMonitor> monitor) : monitor_(std::move(monitor)) {}

    void Acquire() override {
        std::string whyNot;
        if (!monitor_->Open(whyNot)) NoWindow("text screen", whyNot);
    }

    // The keys come from the window: it opens for a key read too.
    void AcquireKeys() override { Acquire(); }

    // The window takes the text screen from the frames the platform
    // publishes at the program's calls, as it takes the picture.
    void Present(const TextFrame&) override {}

    void Release() override { monitor_->Close(); }
    void ClearReleasedConsole() override {}

private:
    std::shared_ptr<WindowMonitor> monitor_;
};

class WindowMonitorPicture final : public PictureDisplay {
public:
    explicit WindowMonitorPicture(std::shared_ptr<WindowMonitor> monitor) : monitor_(std::move(monitor)) {}

    bool Show(std::string& whyNot) override {
        std::string why;
        if (monitor_->Open(why)) return true;
        whyNot = "no window can open: " + why;
        return false;
    }
    // The window stays: mode 3's text shows in it, and it goes with the
    // text display.
    void Hide() override {}
    void Pause() override {}

private:
    std::shared_ptr<WindowMonitor> monitor_;
};

}  // namespace

WindowMonitor::WindowMonitor(std::function<void()> onCloseRequested, VgaWindow::Settings settings)
    : onCloseRequested_(std::move(onCloseRequested)), settings_(std::move(settings)) {}

bool WindowMonitor::Open(std::string& whyNot) {
    if (window_) return true;
    window_ = VgaWindow::Open(onCloseRequested_, settings_, whyNot);
    return window_ != nullptr;
}

void WindowMonitor::Close() { window_.reset(); }

std::unique_ptr<TextDisplay> MakeWindowTextDisplay(std::shared_ptr<WindowMonitor> monitor) {
    return std::make_unique<WindowTextDisplay>(std::move(monitor));
}

std::unique_ptr<PictureDisplay> MakeWindowMonitorPicture(std::shared_ptr<WindowMonitor> monitor) {
    return std::make_unique<WindowMonitorPicture>(std::move(monitor));
}

std::unique_ptr<KeySource> MakeWindowKeys(std::shared_ptr<WindowMonitor> monitor) {
    return std::make_unique<SharedKeySource<WindowMonitor>>(std::move(monitor));
}

void UseWindowAsMonitor(Backend::Parts& parts) {
    // Closing the window is the user's Ctrl-C; it runs on the window's
    // thread, which InterruptProcess allows.
    auto monitor = std::make_shared<WindowMonitor>([] { InterruptProcess(); });
    parts.text = MakeWindowTextDisplay(monitor);
    parts.pictures.push_back(MakeWindowMonitorPicture(monitor));
    parts.keys.push_back(MakeWindowKeys(std::move(monitor)));
}

}  // namespace pc_detail
