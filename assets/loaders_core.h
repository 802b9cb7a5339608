// The loaders' work apart from their display: each core below either loads
// or gives the fatal stop to make, the exact lines to print and the exit
// status. The loaders (GfxLoadRaw, GfxLoadRawAt, GfxLoadFont, GfxLoadFontAt,
// GfxLoadPackedFont) then only set text mode 3, print each line with one
// formatted print, and end the program with that status.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "platform/pc.h"

struct GfxFatalStop {
    std::vector<std::string> lines;
    int status = 1;
};

// Where a loader seeks before it reads: origin 0 from the start of the file,
// 1 from the current position (the start), 2 from the end.
struct GfxSeek {
    std::int32_t offset = 0;
    std::int16_t origin = 0;
};

// A block from the far heap, given back when the holder goes.
struct GfxFarBlockFree {
    void operator()(std::uint8_t* block) const { PcFarFree(block); }
};
using GfxFarBlock = std::unique_ptr<std::uint8_t[], GfxFarBlockFree>;

// The three lines of a read error; address is the far address the first
// line shows.
std::vector<std::string> GfxReadErrorLines(const char* path, const void* address);

// width x height bytes from the file (after the seek, when there is one)
// into destination, row y at y * width. A width or height of 0 or less
// reads nothing, though the file must still open.
std::optional<GfxFatalStop> GfxLoadRawCore(std::int16_t width, std::int16_t height, const char* path,
                                           std::uint8_t* destination, std::optional<GfxSeek> seek);

// A font file's header and glyph block. On success the record holds the
// file's 94 header bytes, its glyphData a new far block that the record's
// owner releases, and glyphDataFile that block's far address; on a stop the
// record is as it was.
std::optional<GfxFatalStop> GfxLoadFontCore(const char* path, FontRecord& record, std::optional<GfxSeek> seek);

// A packed font file. On success only glyphWidth, glyphHeight, glyphCount
// (the low bytes of the unpacked header's words), glyphData and
// glyphDataFile change; the reserved bytes stay as the caller had them.
std::optional<GfxFatalStop> GfxLoadPackedFontCore(const char* path, FontRecord& record, GfxSeek seek);
