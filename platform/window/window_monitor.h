// The window as the PC's whole monitor: one window for the run that shows
// the text screen in mode 3 and the picture in mode 19, for a program run
// with no terminal. Its devices share the one window: the text display opens
// it, the picture display shows in it, and its keys are a key source.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/devices.h"
#include "platform/window/vga_window.h"

namespace pc_detail {

class WindowMonitor {
public:
    // onCloseRequested as VgaWindow::Open takes it (closing the window, or
    // Ctrl-C in it).
    explicit WindowMonitor(std::function<void()> onCloseRequested, VgaWindow::Settings settings = {});

    // Opens the window unless it is open; false, with the reason in one line,
    // where it cannot.
    bool Open(std::string& whyNot);
    void Close();
    bool IsOpen() const { return window_ != nullptr; }
    VgaWindow* Window() { return window_.get(); }

    int KeyReadyFd() const { return window_ ? window_->KeyReadyFd() : -1; }
    void TakeEvents(const KeyContext& context, std::vector<KeyEvent>& into) {
        if (window_) window_->TakeEvents(context, into);
    }

private:
    std::function<void()> onCloseRequested_;
    VgaWindow::Settings settings_;
    std::unique_ptr<VgaWindow> window_;
};

// The text display in the window: Acquire opens it (where it cannot, the
// program ends with a one-line message and status 1), Release closes it;
// what it shows meanwhile are the frames the platform publishes.
std::unique_ptr<TextDisplay> MakeWindowTextDisplay(std::shared_ptr<WindowMonitor> monitor);

// Mode 19's picture in the same window, which mode 3 then turns back to text.
std::unique_ptr<PictureDisplay> MakeWindowMonitorPicture(std::shared_ptr<WindowMonitor> monitor);

// The window's keys.
std::unique_ptr<KeySource> MakeWindowKeys(std::shared_ptr<WindowMonitor> monitor);

// All three in parts, on one window that closing ends the program as Ctrl-C.
void UseWindowAsMonitor(Backend::Parts& parts);

}  // namespace pc_detail
