// The asset loaders: raw blocks, font files and packed font files. They
// return nothing; every failure they detect ends the program. A fatal stop
// sets text mode 3 first, so that its lines can be read after graphics mode,
// prints them to standard output and ends the program with status 1.
//
// Sizes are signed 16-bit; offset is a byte offset and origin a seek origin:
// 0 from the start of the file, 1 from the current position (the start, for
// a file just opened), 2 from the end.
//
// The stops, %s the path as passed, %04X:%04X a far address:
//   the file does not open, or ends before the bytes asked for (a font file
//   shorter than its 94-byte header too):
//     "\n File I/O error at %04X:%04X"
//     "\n An error occured while reading %s. Please report to Marvok"
//     "\n Exiting program..."
//   a glyph block of 0 bytes, or one that cannot be allocated:
//     "\nOut of memory loading %s"
//   a raw block or glyph block of 65,536 bytes or more, which 16-bit offsets
//   cannot address: a line that says so, then "\n Exiting program..."
//   a packed font file that does not open:
//     "Fatal Error occured decompressing font.."
//   a packed font that cannot be unpacked, is too short for its 19-byte
//   header, or unpacks to fewer bytes than its font needs: a line that says
//   why, then "Fatal Error occured decompressing font.."
//   a temporary block that cannot be allocated (an unpackedSize of 0 too):
//     "\nOut of memory assigning temporary buffer for %s"
#pragma once

#include <cstdint>

#include "gfx/font.h"

// width x height bytes from the start of the file into destination (at
// least width x height bytes), row y at byte y * width. A width or height
// of 0 or less reads nothing, though the file must still open.
void GfxLoadRaw(std::int16_t width, std::int16_t height, const char* path, std::uint8_t* destination);
// The same, after a seek to (offset, origin).
void GfxLoadRawAt(std::int16_t width, std::int16_t height, const char* path, std::uint8_t* destination,
                  std::int32_t offset, std::int16_t origin);

// The 94-byte header into the record, then a new glyph block of W * H * N
// bytes from the far heap, read from the bytes after the header, in
// glyphData. The block belongs to the record's owner (PcFarFree); an earlier
// block of the record is not looked at.
void GfxLoadFont(const char* path, FontRecord* record);
// The same, with the header read at (offset, origin).
void GfxLoadFontAt(const char* path, FontRecord* record, std::int32_t offset, std::int16_t origin);

// A packed font file at (offset, origin): unpacked into a temporary block,
// then glyphWidth, glyphHeight and glyphCount set from the low bytes of the
// unpacked header's words and the glyph block copied into a new block in
// glyphData. The reserved bytes keep what the caller's record held.
void GfxLoadPackedFont(const char* path, FontRecord* record, std::int32_t offset, std::int16_t origin);
