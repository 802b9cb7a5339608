#include "platform/terminal/picture_colours.h"

#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/unique_fd.h"

namespace pc_detail {

TerminalColours ColoursOfThisTerminal() {
    const char* colorterm = std::getenv("COLORTERM");
    const char* type = std::getenv("TERM");
    int colours = 0;
    bool direct = false;
    if (type != nullptr && *type != '\0') {
        const UniqueFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
        int status = 0;
        TERMINAL* before = cur_term;
        if (setupterm(type, tty.Valid() ? tty.Get() : STDOUT_FILENO, &status) == OK) {
            colours = tigetnum("colors");
            direct = tigetflag("RGB") > 0 || tigetflag("Tc") > 0;
            del_curterm(cur_term);
        }
        set_curterm(before);
    }
    return ChooseTerminalColours(colorterm ? colorterm : "", colours, direct);
}

}  // namespace pc_detail
