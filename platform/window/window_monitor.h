// The window as the PC's whole monitor: one window for the run that shows
// the text screen in mode 3 and the picture in mode 19, for a program run
// with no terminal. Its devices share the one window (window_backend.h): the
// text display opens it, the picture display shows in it, and its keys are a
// key source.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

}  // namespace pc_detail
