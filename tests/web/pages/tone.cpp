// The speaker's browser test's program: a tone set as it starts, before the
// page has had any gesture, then at each key: o switches it off, t sounds
// 880 Hz, q ends; any other key does nothing. With the argument "brief",
// the first tone is switched off again before any key.
#include <cstdint>
#include <string_view>

#include "platform/pc.h"
#include "platform/pc_start.h"

int main(int argc, char** argv) {
    PcStart();
    PcToneOn(440);
    if (argc > 1 && std::string_view(argv[1]) == "brief") {
        PcDelay(50);
        PcToneOff();
    }
    for (;;) {
        const std::uint8_t key = PcReadKey();
        if (key == 'o') PcToneOff();
        if (key == 't') PcToneOn(880);
        if (key == 'q') break;
    }
    PcToneOff();
    return 0;
}
