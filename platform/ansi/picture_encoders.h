// The picture writers behind one face, for the thread that draws the
// picture in a terminal: half blocks, sixel or kitty graphics, chosen once
// by what the terminal says it can do (terminal_replies.h).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/ansi/picture_writer.h"
#include "platform/ansi/terminal_replies.h"
#include "platform/pc.h"

namespace pc_ansi {

class PictureEncoder {
public:
    virtual ~PictureEncoder() = default;
    // The bytes that bring the terminal to this picture (see each writer);
    // the cell's size in pixels, 0 where not known.
    virtual std::string Frame(std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                              std::span<const std::uint8_t, PC_DAC_SIZE> dac, int columns, int rows, int cellWidth,
                              int cellHeight) = 0;
    virtual void Forget() = 0;
    // What takes the picture off the terminal when it is given up: kitty's
    // image deleted, data and all; sixel's screen erased; half blocks need
    // nothing (the text display's screen covers them).
    virtual std::string Leave() const { return {}; }
    virtual PictureKind Kind() const = 0;
};

std::unique_ptr<PictureEncoder> MakePictureEncoder(PictureKind kind, TerminalColours colours);

}  // namespace pc_ansi
