/*
 * Turns the bytes of a console font, gzip'd or plain, into one ConsoleFont shape and writes that
 * as a font file for the renderer. ParseConsoleFont inflates where needed and picks a parser by
 * the leading bytes; the parsers check sizes before they copy bitmaps, so that ConsolePixelSet can
 * index without checks of its own. MakeFontFile then goes through the renderer's characters, finds
 * a glyph for each with ConsoleGlyphFor and enlarges it pixel by pixel. Failures come back as text
 * in the result's error, not as exceptions.
 */
#include "tools/console_font.h"

#include <zlib.h>

#include <algorithm>

#include "gfx/font.h"

namespace {

// Tested after a chunk has been appended, so the buffer can pass this by up to one 64 KiB chunk
// before the data is refused.
constexpr std::size_t kMaxInflated = 16u << 20;
// A font's glyphWidth and glyphHeight, as the packed font loader reads
// them, are single bytes.
constexpr unsigned kMaxSide = 255;

// Every member of the data, one after another, as zcat reads it.
std::string Gunzip(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out) {
    z_stream stream{};
    // 15 is zlib's largest window; adding 16 makes it expect a gzip header and trailer instead of
    // zlib's own.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return "cannot start zlib";
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::vector<std::uint8_t> chunk(1 << 16);
    int status = Z_OK;
    for (;;) {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        // Only the filled part of the chunk is taken: with 65000 of 65536 bytes still free, 536
        // are appended.
        out.insert(out.end(), chunk.begin(), chunk.end() - stream.avail_out);
        if (out.size() > kMaxInflated) {
            inflateEnd(&stream);
            return "gzip data inflates to more than 16 MiB";
        }
        if (status == Z_STREAM_END) {
            // Another member may follow; zero bytes that pad the last to a
            // block are taken, as gzip takes them; anything else is damage.
            const std::span<const std::uint8_t> rest(stream.next_in, stream.avail_in);
            // Also true when nothing is left, the usual end; status stays Z_STREAM_END, which the
            // return below takes as success.
            if (std::all_of(rest.begin(), rest.end(), [](std::uint8_t byte) { return byte == 0; })) break;
            if (stream.avail_in < 2 || stream.next_in[0] != 0x1F || stream.next_in[1] != 0x8B) {
                inflateEnd(&stream);
                return "damaged gzip data: " + std::to_string(stream.avail_in) + " bytes after its last member";
            }
            // The reset keeps next_in and avail_in, so the next member is read from where this one
            // ended and its output follows in out.
            if (inflateReset(&stream) != Z_OK) break;
            continue;
        }
        // Room left in the chunk means zlib held back no output and wants more input. A full chunk
        // may hide pending output, so that case goes round again.
        if (stream.avail_in == 0 && stream.avail_out != 0) {
            status = Z_BUF_ERROR;  // the data ends inside a member
            break;
        }
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? "" : "damaged gzip data";
}

// The caller makes sure that at + 4 bytes exist. Each byte is widened before its shift, as a byte
// of 0x80 or more shifted by 24 would not fit an int.
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
           (std::uint32_t{b[at + 3]} << 24);
}

// One UTF-8 character from a PSF2 Unicode table; false when malformed: a
// stray or missing continuation byte, a form longer than the character
// needs (C1 81 for "A"), a surrogate, or a value past U+10FFFF.
bool NextUtf8(std::span<const std::uint8_t> b, std::size_t& at, char32_t& out) {
    // Indexed by the number of continuation bytes: the smallest value that needs a form of that
    // length.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    const std::uint8_t lead = b[at];
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    if (extra < 0 || at + static_cast<std::size_t>(extra) >= b.size()) return false;
    // The mask keeps the lead byte's payload. For E2 82 AC, extra is 2 and the mask 0x0F, giving
    // 2, then 0x82, then 0x20AC.
    char32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        if ((b[at + static_cast<std::size_t>(i)] & 0xC0) != 0x80) return false;
        value = (value << 6) | (b[at + static_cast<std::size_t>(i)] & 0x3F);
    }
    if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    // Reached only for a sound character, so at and out are unchanged on failure.
    at += static_cast<std::size_t>(extra) + 1;
    out = value;
    return true;
}

ConsoleFontLoad Fail(std::string error) { return {std::move(error), {}}; }

// The caller has checked just the two leading bytes, hence the size test before the mode and
// height are read.
ConsoleFontLoad ParsePsf1(std::span<const std::uint8_t> b) {
    if (b.size() < 4) return Fail("PSF1 header is cut short");
    const std::uint8_t mode = b[2];
    ConsoleFont font;
    font.width = 8;
    font.height = b[3];
    font.bytesPerRow = 1;
    font.glyphCount = (mode & 0x01) ? 512 : 256;
    if (font.height == 0) return Fail("PSF1 glyphs of height 0");
    const std::size_t size = font.glyphCount * font.height;
    // The header is known to be there, so the subtraction cannot wrap. 256 glyphs of height 16
    // need 4096 bytes after it.
    if (b.size() - 4 < size) return Fail("PSF1 glyphs are cut short");
    font.bitmaps.assign(b.begin() + 4, b.begin() + 4 + static_cast<std::ptrdiff_t>(size));
    if (mode & 0x06) {
        std::size_t at = 4 + size;
        for (std::size_t glyph = 0; glyph < font.glyphCount; ++glyph) {
            bool sequences = false;
            for (;;) {
                if (at + 2 > b.size()) return Fail("PSF1 Unicode table is cut short");
                const auto value = static_cast<char32_t>(b[at] | (b[at + 1] << 8));
                at += 2;
                if (value == 0xFFFF) break;
                // What follows 0xFFFE, up to the glyph's 0xFFFF, spells sequences of several
                // characters; glyphOf maps single ones, so these are read past but not stored.
                if (value == 0xFFFE) sequences = true;
                // emplace keeps an existing entry, so a character listed under two glyphs stays
                // with the first.
                if (!sequences) font.glyphOf.emplace(value, glyph);
            }
        }
    }
    return {"", std::move(font)};
}

ConsoleFontLoad ParsePsf2(std::span<const std::uint8_t> b) {
    if (b.size() < 32) return Fail("PSF2 header is cut short");
    const std::uint32_t headerSize = Le32(b, 8), flags = Le32(b, 12), length = Le32(b, 16), charSize = Le32(b, 20);
    ConsoleFont font;
    font.height = Le32(b, 24);
    font.width = Le32(b, 28);
    const std::string glyphSize = std::to_string(font.width) + " x " + std::to_string(font.height);
    if (font.width == 0 || font.height == 0) return Fail("PSF2 glyphs of " + glyphSize + " pixels have none");
    if (font.width > kMaxSide || font.height > kMaxSide) {
        return Fail("PSF2 glyphs of " + glyphSize + " pixels: a font's glyph has a side of at most 255 pixels");
    }
    // Rows are padded to whole bytes: a width of 12 takes 2.
    font.bytesPerRow = (font.width + 7) / 8;
    if (charSize != font.bytesPerRow * font.height) return Fail("PSF2 glyph size does not match its width and height");
    if (length == 0 || length > 65536) {
        return Fail("PSF2 font of " + std::to_string(length) + " glyphs: a console font has 1 to 65536");
    }
    font.glyphCount = length;
    const std::uint64_t size = std::uint64_t{length} * charSize;
    // The order matters: headerSize must be within the data before it is subtracted. The glyphs
    // start at headerSize, so a header longer than 32 bytes is skipped whole.
    if (headerSize < 32 || headerSize > b.size() || b.size() - headerSize < size)
        return Fail("PSF2 glyphs are cut short");
    font.bitmaps.assign(b.begin() + headerSize, b.begin() + static_cast<std::ptrdiff_t>(headerSize + size));
    if (flags & 0x01) {
        std::size_t at = headerSize + static_cast<std::size_t>(size);
        for (std::size_t glyph = 0; glyph < font.glyphCount; ++glyph) {
            bool sequences = false;
            for (;;) {
                if (at >= b.size()) return Fail("PSF2 Unicode table is cut short");
                // 0xFF and 0xFE cannot begin a UTF-8 character, so they serve as markers; they
                // must be tested before NextUtf8, which would refuse them.
                if (b[at] == 0xFF) {
                    ++at;
                    break;
                }
                if (b[at] == 0xFE) {
                    sequences = true;
                    ++at;
                    continue;
                }
                char32_t value = 0;
                if (const std::size_t from = at; !NextUtf8(b, at, value)) {
                    return Fail("PSF2 Unicode table holds bad UTF-8 at byte " + std::to_string(from) + ", for glyph " +
                                std::to_string(glyph));
                }
                if (!sequences) font.glyphOf.emplace(value, glyph);
            }
        }
    }
    return {"", std::move(font)};
}

}  // namespace

ConsoleFontLoad ParseConsoleFont(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> inflated;
    if (bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
        if (auto error = Gunzip(bytes, inflated); !error.empty()) return Fail(error);
        // The span now points into the local vector, which is sound because the parsers copy what
        // they keep.
        bytes = inflated;
    }
    if (bytes.size() >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04) return ParsePsf1(bytes);
    if (bytes.size() >= 4 && Le32(bytes, 0) == 0x864AB572) return ParsePsf2(bytes);
    return Fail("not a PSF1 or PSF2 console font");
}

std::optional<std::size_t> ConsoleGlyphFor(const ConsoleFont& font, char32_t character) {
    // A character absent from the table gets no glyph, even if its code is below glyphCount.
    if (!font.glyphOf.empty()) {
        const auto found = font.glyphOf.find(character);
        if (found == font.glyphOf.end()) return std::nullopt;
        return found->second;
    }
    if (character < font.glyphCount) return static_cast<std::size_t>(character);
    return std::nullopt;
}

// Needs glyph, x and y within the font. With height 16 and 2 bytes a row, glyph 3 at x 9, y 5 is
// byte (48 + 5) * 2 + 1 = 107, bit 6.
bool ConsolePixelSet(const ConsoleFont& font, std::size_t glyph, unsigned x, unsigned y) {
    const std::size_t at = (glyph * font.height + y) * font.bytesPerRow + x / 8;
    return (font.bitmaps[at] >> (7 - x % 8)) & 1;
}

MadeFont MakeFontFile(const ConsoleFont& font, std::uint8_t colour, unsigned scale) {
    MadeFont made;
    if (scale == 0) {
        made.error = "a scale of 0";
        return made;
    }
    // In 64 bits a huge scale cannot wrap to a small side and slip past the limit. The product in
    // size can still wrap, so the sides are tested before size is used.
    const std::uint64_t w = std::uint64_t{font.width} * scale, h = std::uint64_t{font.height} * scale;
    const std::uint64_t size = w * h * GFX_GLYPH_COUNT;
    const std::string glyphSize = "glyphs of " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
    if (w > kMaxSide || h > kMaxSide) {
        made.error = glyphSize + ": a font's glyph has a side of at most 255 pixels";
        return made;
    }
    // An 8 x 16 font at scale 2 takes 16 * 32 * 75 = 38400 bytes and fits; at scale 3 it takes
    // 86400 and is refused.
    if (size > FONT_MAX_BLOCK_SIZE) {
        made.error =
            glyphSize + ": 75 of them take " + std::to_string(size) + " bytes, more than the 65535 a font holds";
        return made;
    }
    FontRecord record;
    record.glyphWidth = static_cast<std::uint16_t>(w);
    record.glyphHeight = static_cast<std::uint16_t>(h);
    record.glyphCount = GFX_GLYPH_COUNT;
    const auto header = GfxFontRecordToBytes(record);
    made.file.assign(header.begin(), header.end());
    // The zero fill already makes every pixel transparent, so the loops write set pixels alone and
    // a missing glyph stays blank.
    made.file.resize(FONT_RECORD_SIZE + size, 0);
    std::uint8_t* out = made.file.data() + FONT_RECORD_SIZE;
    // out moves on in the loop header so that the continue for a missing glyph still leaves its
    // block in place.
    for (std::size_t k = 0; k < GFX_GLYPH_COUNT; ++k, out += w * h) {
        const char character = *GfxGlyphCharacter(k);
        // Without the cast, a negative char would become a huge char32_t.
        const auto glyph = ConsoleGlyphFor(font, static_cast<unsigned char>(character));
        if (!glyph) {
            made.missing.push_back(character);
            continue;
        }
        for (std::uint64_t y = 0; y < h; ++y) {
            for (std::uint64_t x = 0; x < w; ++x) {
                // Dividing by scale repeats source pixels: at scale 2, columns 0 and 1 both read
                // column 0.
                if (ConsolePixelSet(font, *glyph, static_cast<unsigned>(x / scale), static_cast<unsigned>(y / scale))) {
                    out[y * w + x] = colour;
                }
            }
        }
    }
    return made;
}
