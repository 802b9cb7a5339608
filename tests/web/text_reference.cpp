// The form's text screen as the monitor draws it, for the browser test to
// hold the canvas against: the form on the headless PC, the keys given
// (standard input, PC key bytes) handled one by one as its main loop does,
// then its screen drawn by the text renderer in each half of the blinks.
//   web_text_reference 437|850 OUT_PREFIX < keys
// writes OUT_PREFIX-C-B.rgba (cursor and characters shown: 1, hidden: 0).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "form/form.h"
#include "platform/monitor/text_renderer.h"
#include "platform/monitor/vga_fonts.h"
#include "platform/pc_headless.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: web_text_reference 437|850 OUT_PREFIX < keys\n", stderr);
        return 2;
    }
    const auto codePage = std::string(argv[1]) == "437" ? PcCodePageId::k437 : PcCodePageId::k850;
    const std::string keys{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};

    PcHeadlessStart();
    PcSetCodePage(codePage);
    PcHeadlessFeedKeys(keys);
    try {
        StartForm();
        while (formRunning && PcHeadlessKeysLeft() > 0) {
            HandleKey();
            if (redrawNeeded) RedrawForm();
        }
    } catch (const PcKeyScriptExhausted&) {
        std::fputs("web_text_reference: the keys ran out inside an answer\n", stderr);
        return 1;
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
