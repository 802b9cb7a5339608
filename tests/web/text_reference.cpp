// The form's text screen as the monitor draws it, for the browser test to
// hold the canvas against: the form on the headless PC, the keys given
// (standard input, PC key bytes) handled one by one as its main loop does,
// then its screen drawn by the text renderer in each half of the blinks.
//   web_text_reference 437|850 OUT_PREFIX [AT...] < keys
// writes OUT_PREFIX-C-B.rgba (cursor and characters shown: 1, hidden: 0).
// Each AT is a character the code page lacks, typed after that many of the
// key bytes. Keys that end inside an answer leave it open, waiting, as the
// page shows it then.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "form/form.h"
#include "platform/monitor/text_renderer.h"
#include "platform/monitor/vga_fonts.h"
#include "platform/pc_headless.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: web_text_reference 437|850 OUT_PREFIX [AT...] < keys\n", stderr);
        return 2;
    }
    const auto codePage = std::string(argv[1]) == "437" ? PcCodePageId::k437 : PcCodePageId::k850;
    const std::string keys{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};

    PcHeadlessStart();
    PcSetCodePage(codePage);
    std::size_t fed = 0;
    for (int i = 3; i < argc; ++i) {
        const auto at = std::strtoul(argv[i], nullptr, 10);
        if (at < fed || at > keys.size()) {
            std::fprintf(stderr, "web_text_reference: %s is not a place among the keys\n", argv[i]);
            return 2;
        }
        PcHeadlessFeedKeys(std::string_view(keys).substr(fed, at - fed));
        PcHeadlessFeedUntypableKey();
        fed = at;
    }
    PcHeadlessFeedKeys(std::string_view(keys).substr(fed));
    try {
        StartForm();
        while (formRunning && PcHeadlessKeysLeft() > 0) {
            HandleKey();
            if (redrawNeeded) RedrawForm();
        }
    } catch (const PcKeyScriptExhausted&) {
        // An answer still open, waiting for its next key.
    }

    pc_detail::TextFrame text;
    const auto memory = PcHeadlessTextMemory();
    std::copy(memory.begin(), memory.end(), text.cells.begin());
    const auto cursor = PcHeadlessCursorPos();
    text.cursorColumn = cursor.column;
    text.cursorRow = cursor.row;
    text.cursorShape = PcGetCursorType();
    text.codePage = codePage;
    std::vector<std::uint8_t> colours(pc_detail::kTextScreenPixels);
    std::vector<std::uint8_t> rgba(pc_detail::kTextScreenPixels * 4);
    for (const bool cursorShown : {true, false}) {
        for (const bool charactersShown : {true, false}) {
            pc_detail::RenderText(text, pc_detail::VgaFont(codePage), {cursorShown, charactersShown},
                                  pc_detail::TextPixels(colours.data(), colours.size()));
            pc_detail::TextColoursToRgba(colours, rgba);
            const std::string path = std::string(argv[2]) + "-" + (cursorShown ? "1" : "0") + "-" +
                                     (charactersShown ? "1" : "0") + ".rgba";
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(rgba.data()), static_cast<std::streamsize>(rgba.size()));
            if (!out) {
                std::fprintf(stderr, "web_text_reference: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
