// The user's terminal under curses, from the first take-over to the end:
// opened on /dev/tty so that standard output may go elsewhere, and always
// given back as the user had it, on release, at exit and, through the
// process end's emergency restore, on the signals that end a program. The
// terminal's display and key input share one session.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

struct screen;

namespace pc_detail {

class TerminalSession {
public:
    TerminalSession() = default;
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Takes the terminal over, opening it the first time; a terminal that
    // cannot be used ends the program with a message and status 1. True
    // when it was opened just now.
    bool Take();
    // Gives the terminal back to the user as it was before Take.
    void GiveBack();
    bool Taken() const { return taken_; }
    int Fd() const { return tty_.Get(); }

    // What a part does once the terminal is open (colours, key sequences).
    void WhenOpened(std::function<void()> setUp) { whenOpened_.push_back(std::move(setUp)); }
    // The terminal changed its size; told by the key input, which curses
    // tells, and passed on to the display.
    void WhenResized(std::function<void()> follow) { whenResized_ = std::move(follow); }
    void Resized();

    // The terminal's sequence that sets a cursor style (DECSCUSR-like), or
    // empty; the display sends it, and once sent, giving back resets it.
    const std::string& CursorStyleSet() const { return cursorStyleSet_; }
    void CursorStyleSent() { cursorStyleSent_ = true; }

    // The bell, on the terminal whether taken over or not.
    void Bell();
    // Clears the user's own screen while the terminal is given back.
    void ClearReleasedConsole();
    // Gives the terminal back and, when the run's output went to this
    // terminal, leaves its cursor on a fresh line for the shell's prompt.
    void ShutDown();

private:
    void Open();
    void SetUpCursorStyles();
    void PrepareEmergencyRestore();
    void EndOnFreshLine();

    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    struct ScreenDeleter {
        void operator()(screen* opened) const;
    };

    UniqueFd tty_;
    std::unique_ptr<std::FILE, FileCloser> stream_;
    std::unique_ptr<screen, ScreenDeleter> screen_;
    bool taken_ = false;
    bool everTaken_ = false;
    bool shutDown_ = false;
    std::string cursorStyleSet_;
    std::string cursorStyleReset_;
    bool cursorStyleSent_ = false;
    std::vector<std::function<void()>> whenOpened_;
    std::function<void()> whenResized_;
};

// A terminfo string capability as it may be sent; empty where the terminal lacks it.
std::string Capability(const char* name);
bool Usable(const char* capability);

// Whether the terminal that TERM names can show the PC's colours, by its
// terminfo entry, asked without taking the terminal over. False also where
// there is no usable terminal (opening it will say why).
bool TerminalHasColours();

}  // namespace pc_detail
