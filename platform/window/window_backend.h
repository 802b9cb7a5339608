// The window's devices for a backend: the one window (window_monitor.h) as
// the backend's text display, picture display and key source.
#pragma once

#include <memory>

#include "platform/backend.h"
#include "platform/devices.h"
#include "platform/window/window_monitor.h"

namespace pc_detail {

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
