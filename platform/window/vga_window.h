// The VGA's picture in a window of its own: video memory through the DAC,
// shown at every frame of the 70.086 Hz frame clock by a display thread, as
// a monitor shows the card's output whatever the program does. Keys typed in
// the window become PC key bytes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pc_detail {

struct KeyContext;  // devices.h
struct KeyEvent;

class VgaWindow {
public:
    struct Settings {
        int width = 640;  // the window's first size; the picture keeps 4:3 in it
        int height = 480;
        std::string title;  // empty: the program's name
    };

    // Opens the window and starts showing the picture. Null when no window
    // can open (no display server, no SDL2, the window refused), with the
    // reason in one line in whyNot. onCloseRequested runs on the display
    // thread when the user closes the window or types Ctrl-C in it; it may
    // end the process, but must not wait for the program's thread.
    static std::unique_ptr<VgaWindow> Open(std::function<void()> onCloseRequested, std::string& whyNot);
    static std::unique_ptr<VgaWindow> Open(std::function<void()> onCloseRequested, const Settings& settings,
                                           std::string& whyNot);

    ~VgaWindow();  // closes the window and ends its thread
    VgaWindow(const VgaWindow&) = delete;
    VgaWindow& operator=(const VgaWindow&) = delete;

    // Readable while keys typed in the window wait to be taken.
    int KeyReadyFd() const;
    // Appends the waiting keys as key events (text through the context's
    // code page, as the terminal gives it); never blocks.
    void TakeEvents(const KeyContext& context, std::vector<KeyEvent>& into);

    // What the display thread has done, for tests and benchmarks.
    struct Counts {
        std::uint64_t framesSeen = 0;     // frames of the frame clock while the window was open
        std::uint64_t framesChanged = 0;  // of them, frames that showed something new
        std::uint64_t lastChangedFrame = 0;  // the frame clock's number of the last of those
        std::uint64_t framesDrawn = 0;    // frames drawn into the window, for a change, a blink or a resize
        std::uint64_t framesLookedAt = 0;  // frames the display thread looked at: only those with something new
        std::uint64_t waits = 0;          // times the display thread went to sleep
    };
    Counts FrameCounts() const;
    std::string RendererName() const;

    struct Impl;

private:
    explicit VgaWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace pc_detail
