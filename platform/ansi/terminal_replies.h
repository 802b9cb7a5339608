// What a terminal says it can draw, asked once and read back whole: the
// kitty graphics query, the cell and text area sizes in pixels, and the
// primary device attributes last. Every terminal answers the last, so once
// its reply is in, all the answers the terminal will give are in, and none
// is left behind for the shell.
//
// Pure code: the caller writes the query, feeds what the terminal sends
// back until the reader says it has it all or a deadline passes, and hands
// the bytes that were no reply (keys typed meanwhile) to its key reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc_ansi {

// The image number of the kitty query, answered only by its own reply.
inline constexpr std::uint32_t kKittyQueryId = 1'900'320;

// The question: a 1x1 image queried (not stored), the cell size (CSI 16 t),
// the text area (CSI 14 t), then the device attributes (CSI c). Without
// askKitty, no image is queried.
std::string CapabilityQuery(bool askKitty = true);

// Whether the program runs inside tmux or screen, by their variables (TMUX,
// and TERM; either may be null). There kitty's query is not sent: tmux takes
// an APC string for the pane's title, and neither passes it on.
bool InsideTerminalMultiplexer(const char* tmux, const char* term);

// The largest cell, and text area, in pixels that a reply is believed for:
// more is no screen's, and would only make a picture's layout overflow.
inline constexpr int kLargestCellPixels = 512;
inline constexpr int kLargestAreaPixels = 32'767;

struct TerminalAnswers {
    bool kittyGraphics = false;  // the kitty query answered OK
    bool sixel = false;          // 4 among the device attributes
    bool attributes = false;     // the device attributes came: the answer is whole
    int cellWidth = 0;           // pixels, up to kLargestCellPixels; 0 where not told
    int cellHeight = 0;
    int areaWidth = 0;
    int areaHeight = 0;
};

class TerminalReplyReader {
public:
    // Takes the bytes read; true once the answer is whole.
    bool Feed(std::string_view bytes);
    // At the deadline: whatever is held is no reply after all.
    void Finish();
    const TerminalAnswers& Answers() const { return answers_; }
    // The bytes that were not part of a reply, in the order they came.
    std::string TakeOther();

private:
    void Take(std::string_view sequence);

    TerminalAnswers answers_;
    std::string held_;  // a sequence begun and not yet ended
    std::string other_;
};

// The picture kinds a terminal may get.
enum class PictureKind { kBlocks, kSixel, kKitty };

// The best the answers allow: kitty, then sixel, then half blocks (the order
// in which the terminal's pictures are tried).
PictureKind ChoosePictureKind(const TerminalAnswers& answers);

// The cell size in pixels from the tty's window size (ws_xpixel by columns)
// or, where the tty does not know it, the answers; 0 by 0 where neither.
// A cell over kLargestCellPixels is not believed from either.
struct CellPixels {
    int width = 0;
    int height = 0;
    bool operator==(const CellPixels&) const = default;
};
CellPixels CellPixelsOf(int columns, int rows, int xPixels, int yPixels, const TerminalAnswers& answers);

}  // namespace pc_ansi
