// The graphics library: VGA mode 19 (320x200, 256 colours) with entry and
// exit, the drawing buffer and whole-picture copies, pixels, lines and image
// copies, palette operations, and bitmap-font text. Procedural, over the
// library's own global state; it never allocates: every buffer, image and
// palette belongs to the caller.
//
// Addresses. On the PC every block was addressed by 16-bit offsets within its
// segment. Here pointers are plain pointers, and what the 16 bits used to
// bound is bounded by clipping instead: nothing writes outside the 320x200
// picture of the drawing buffer or of the screen, and nothing reads outside
// the caller's image (see each operation).
//
// The drawing buffer. Every operation that draws into GfxBuffer or reads it
// first checks that it is set: drawing before GfxEnterGraphics or
// GfxSetBuffer stops the program with
//   "<operation>: no drawing buffer; call GfxEnterGraphics or GfxSetBuffer first"
// and exit status 1, through PcExit so that the display is given back. A null
// image, picture or palette stops the program the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int GFX_WIDTH = 320;
inline constexpr int GFX_HEIGHT = 200;
inline constexpr std::size_t GFX_PICTURE_SIZE = 64000;  // 320 x 200, one byte (a DAC entry) per pixel
inline constexpr std::size_t GFX_TEXT_SCREEN_SIZE = 4000;
inline constexpr std::size_t GFX_PALETTE_SIZE = 768;
inline constexpr std::int16_t GFX_MODE_PICTURE = 19;
inline constexpr std::int16_t GFX_MODE_TEXT = 3;

// A palette block: 256 entries of red, green, blue, each 0-63. Entry k is
// bytes 3k to 3k + 2. The library sends the bytes as given; the DAC keeps the
// low 6 bits.
using GfxPalette = std::array<std::uint8_t, GFX_PALETTE_SIZE>;

// ---- VGA screen and off-screen buffer ----

// The drawing buffer: null at the start, the screen (video memory) after
// GfxEnterGraphics, the caller's 64000-byte block after GfxSetBuffer.
extern std::uint8_t* GfxBuffer;
// The text screen that GfxEnterGraphics saved, or null when nothing was saved.
extern std::uint8_t* GfxTextScreen;
// The copy of the 80x25 colour text screen: character, attribute per cell.
extern std::array<std::uint8_t, GFX_TEXT_SCREEN_SIZE> GfxSavedText;

// Puts the library back as at the start (both pointers null, the saved text
// cleared), for tests that run many programs in one process.
void GfxResetState();

// Sets a video mode through the BIOS. Above 50 (signed): the extended mode
// set with the low byte, then the byte 6 to the sequencer index port.
// Otherwise the standard mode set with the low byte (so -1 asks for mode
// FFh). Reports nothing; a mode the adapter does not offer leaves the
// display as it was.
void GfxSetMode(std::int16_t mode);

// Returns at the start of the next vertical retrace: a retrace already under
// way is let pass first. No time-out.
void GfxWaitRetrace();

// Checks the display by the equipment word's bits 4-5:
//   2 (80x25 colour): saves the colour text screen;
//   3 (monochrome): prints
//     "\nOoops...", "\nSorry dude, to run this, ya need a COLOUR VGA card." and
//     "\nWould you like to try it anyway? \nYour system might crash as you
//      continue execution ... [y-N] :"
//     and reads one key without echo. Y or y goes on (and saves the colour
//     text screen, where the adapter has one: a monochrome adapter has none,
//     so nothing is saved); any other key, an extended key included, ends the
//     program at once with exit status 0, still in text mode;
//   0 or 1: goes on without a question and without a save.
// Then sets mode 19 and points GfxBuffer at the screen.
// The equipment word is the platform's: the terminal backend reports an
// 80x25 colour display; the headless backend takes it from
// PcHeadlessSetEquipmentWord.
void GfxEnterGraphics();

// Sets mode 3, puts the saved text screen back (when one was saved) and moves
// the console cursor to column 1, row 24 (1-based). Works without a prior
// entry: nothing is restored then. GfxBuffer and GfxTextScreen keep their
// values.
void GfxLeaveGraphics();

// GfxBuffer = buffer, a block of at least 64000 bytes; nothing is copied or
// cleared. A null buffer makes later drawing stop the program.
void GfxSetBuffer(std::uint8_t* buffer);

// The 64000 bytes of the drawing buffer to the screen (a drawing buffer that
// is the screen is left as it is). The Synced form waits for the retrace
// first.
void GfxShowBuffer();
void GfxShowBufferSynced();

// The caller's 64000-byte picture into the drawing buffer.
void GfxPutScreen(const std::uint8_t* picture);
void GfxPutScreenSynced(const std::uint8_t* picture);

// ---- Pixels, lines and blits ----
// An image is w x h bytes, rows of w bytes without gaps, top row first; the
// byte 0 is transparent for the masked copies. A Synced form waits for the
// retrace once, before the first row.
//
// Clipping: a rectangle that leaves the 320x200 picture is clipped to it, the
// image read at the matching offset (row r of the visible part is image row
// r + top rows cut, from column left columns cut). A width or height of 0 or
// below, or a rectangle wholly off the picture, draws nothing.

// Copies the image with its top-left corner at (x, y): each row in one move.
void GfxPutImage(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, const std::uint8_t* image);
void GfxPutImageSynced(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, const std::uint8_t* image);

// As GfxPutImage, but image bytes of 0 leave the destination as it was.
void GfxPutImageMasked(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, const std::uint8_t* image);
void GfxPutImageMaskedSynced(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, const std::uint8_t* image);

// The 4-byte form of GfxPutImage. Made for widths that are a multiple of 4;
// another width is copied in full (rows of w bytes, every column), rather
// than losing its last w mod 4 columns and shearing each row to the left.
void GfxPutImage4(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, const std::uint8_t* image);
void GfxPutImage4Synced(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, const std::uint8_t* image);

// Copies the rectangle of the drawing buffer to the same rectangle of the
// screen. Clipped like the image copies; a width that is not a multiple of 4
// is copied in full.
void GfxShowRegion(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h);
void GfxShowRegionSynced(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h);

// The DAC entry at (x, y) of the screen, not of the drawing buffer; 0 for a
// point outside the picture. Needs no drawing buffer.
std::uint8_t GfxGetPixel(std::int16_t x, std::int16_t y);

// Writes the low byte of colour at (x, y) of the drawing buffer; a point
// outside the picture is not drawn.
void GfxPutPixel(std::int16_t x, std::int16_t y, std::uint16_t colour);

// An integer error-term line in the low byte of colour, one pixel per step
// along the longer axis; the end point (x2, y2) itself is not drawn. Each end
// point is first clamped on its own, as callers' pictures expect: an x above
// 318 becomes 318 (a line never reaches column 319), an x below 0 becomes 0,
// a y above 199 becomes 198 (199 itself stays), a y below 0 becomes 0.
// Clamping moves the end point and so the slope; nothing else is clipped.
void GfxLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint16_t colour);

// ---- Palette ----
// Entry numbers and colour components are 16-bit; their low byte is used, so
// an entry is always one of 0-255 and a block is never indexed past its 768
// bytes.

// One DAC entry through the ports, at once.
void GfxSetColour(std::uint16_t entry, std::uint16_t red, std::uint16_t green, std::uint16_t blue);

// Entries 0 to 255 from the block, one port write of the index before each.
void GfxSetPalette(const GfxPalette* palette);

// All 256 entries black, in one BIOS call.
void GfxBlackPalette();

// Direction 1: from black in to the palette; 0: from the palette out to
// black; any other direction does nothing at all. 64 steps, each a retrace
// wait and then the whole working palette set: every component moves by 1
// per step, so a fade lasts 64 frames. The caller's block is not changed.
void GfxFadePalette(std::int16_t direction, const GfxPalette* palette);

// Entries first to last, both included, from the block; nothing when first
// is above last. The Synced form then waits for one retrace, whether or not
// anything was set.
void GfxSetPaletteRange(std::uint16_t first, std::uint16_t last, const GfxPalette* palette);
void GfxSetPaletteRangeSynced(std::uint16_t first, std::uint16_t last, const GfxPalette* palette);

// Colour cycles, changing the block in place, then programming entries first
// to last from it as GfxSetPaletteRange (or its Synced form) does. The
// rotated span is the one programmed: block entries first to last (the low
// bytes). Forward moves each colour one entry up, the highest to the lowest;
// backward the other way. A span with last below first, or a last of 0 or
// below (as a signed number), rotates nothing; the range is still programmed
// (or, for last below first, nothing is set) and the Synced forms still wait.
void GfxCyclePaletteForward(std::uint16_t first, std::uint16_t last, GfxPalette* palette);
void GfxCyclePaletteForwardSynced(std::uint16_t first, std::uint16_t last, GfxPalette* palette);
void GfxCyclePaletteBackward(std::uint16_t first, std::uint16_t last, GfxPalette* palette);
void GfxCyclePaletteBackwardSynced(std::uint16_t first, std::uint16_t last, GfxPalette* palette);

// ---- Bitmap font text ----

// The font record and the character table that says which glyph stands for
// which character are in gfx/font.h.
struct FontRecord;

// Draws the NUL-terminated text into the drawing buffer, character i in the
// cell at (x + i * glyphWidth, y), each glyph a masked image (its 0 bytes
// transparent). A character without a glyph leaves its cell as it was; there
// is no line break or wrap. Glyphs are clipped to the picture like any image.
// A glyph index at or past the font's glyphCount is not drawn, so a font
// short of glyphs is never read past its block.
void GfxDrawText(std::int16_t x, std::int16_t y, const char* text, const FontRecord* font);
