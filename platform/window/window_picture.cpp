/*
 * Opens a window when the picture is shown and closes it when the picture is hidden. The picture
 * display and the key source share one holder, so keys can come only while a window is open.
 * AddWindowPicture gives both ends to the backend's parts, and whichever goes last destroys the
 * holder.
 */
#include "platform/window/window_picture.h"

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

    // -1 while closed, as the key source outlives each window.
    int KeyReadyFd() const { return window_ ? window_->KeyReadyFd() : -1; }
    void TakeEvents(const KeyContext& context, std::vector<KeyEvent>& into) {
        if (window_) window_->TakeEvents(context, into);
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
        // whyNot is written on failure only.
        whyNot = "no window can open: " + why;
        return false;
    }
    void Hide() override { window_->Close(); }

private:
    std::shared_ptr<WindowPicture> window_;
};

}  // namespace

bool DisplayServerThere() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        // A variable set to an empty string counts as unset.
        return value != nullptr && *value != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

void AddWindowPicture(Backend::Parts& parts, const TerminalHandle&) {
    auto window = std::make_shared<WindowPicture>();
    parts.keys.push_back(std::make_unique<SharedKeySource<WindowPicture>>(window));
    // The key source has its own reference by now, so this one can be moved.
    parts.pictures.push_back(std::make_unique<WindowPictureDisplay>(std::move(window)));
}

}  // namespace pc_detail
