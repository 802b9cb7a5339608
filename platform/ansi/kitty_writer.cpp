#include "platform/ansi/kitty_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pc_ansi {

namespace {

constexpr int kPictureWidth = static_cast<int>(PC_PICTURE_WIDTH);
constexpr int kPictureHeight = static_cast<int>(PC_PICTURE_HEIGHT);
constexpr int kTileWidth = 16;
constexpr int kTileHeight = 8;
// The tiles must divide the picture exactly, as 320 / 16 = 20 across: with a remainder, the last
// pixels of a row would be counted to a tile of the next row.
constexpr int kTilesAcross = kPictureWidth / kTileWidth;
constexpr int kTilesDown = kPictureHeight / kTileHeight;
constexpr std::size_t kMostRectangles = 32;
// The protocol takes at most 4096 bytes of base64 a command.
constexpr std::size_t kChunk = 4096;
// ColourOf() fills only 18 bits, so this value can't be mistaken for a colour.
constexpr std::uint32_t kNotShown = std::numeric_limits<std::uint32_t>::max();

// Red lands in bits 12-17, green in 6-11 and blue in 0-5, so two entries look alike exactly when
// their numbers are equal: levels 63, 0, 1 give 3F001h. Without the mask, a level's two high bits
// would spill into its neighbour.
std::uint32_t ColourOf(std::span<const std::uint8_t, PC_DAC_SIZE> dac, std::uint8_t entry) {
    const std::size_t at = std::size_t{entry} * 3;
    return std::uint32_t{static_cast<std::uint8_t>(dac[at] & 0x3F)} << 12 |
           std::uint32_t{static_cast<std::uint8_t>(dac[at + 1] & 0x3F)} << 6 |
           std::uint32_t{static_cast<std::uint8_t>(dac[at + 2] & 0x3F)};
}

// The top two bits are repeated at the bottom to fill the range: 63 becomes 252 | 3 = 255 and 32
// becomes 128 | 2 = 130. Only the low six bits count, so a packed colour can be shifted and passed
// unmasked.
std::uint8_t Level(std::uint32_t six) {
    const auto v = static_cast<std::uint8_t>(six & 0x3F);
    return static_cast<std::uint8_t>(v << 2 | v >> 4);
}

void AppendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

void AppendPngChunk(std::string& out, std::string_view type, std::string_view data) {
    AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // The length counts the data alone but the CRC covers type and data, so the start is noted
    // between the two.
    const std::size_t start = out.size();
    out += type;
    out += data;
    // Taken only after both appends, since they may move the string's buffer.
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
    AppendBigEndian(out, static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(out.size() - start))));
}

void AppendKeys(std::string& out, std::string_view keys, bool more, std::string_view payload) {
    out += "\x1b_G";
    out += keys;
    if (!keys.empty()) out += ',';
    out += more ? "m=1" : "m=0";
    out += ",q=2;";
    out += payload;
    out += "\x1b\\";
}

}  // namespace

KittyLayout LayoutKitty(int terminalColumns, int terminalRows, int cellWidth, int cellHeight) {
    KittyLayout layout;
    if (terminalColumns <= 0 || terminalRows <= 0) return layout;
    // No terminal has more cells a side, nor cells of more pixels: beyond
    // them the layout takes these, so that its products cannot wrap.
    constexpr long long kMost = 1 << 16;
    const long long cw = cellWidth > 0 ? std::min<long long>(cellWidth, kMost) : 10;
    const long long ch = cellHeight > 0 ? std::min<long long>(cellHeight, kMost) : 20;
    const long long areaWidth = std::min<long long>(terminalColumns, kMost) * cw;
    const long long areaHeight = std::min<long long>(terminalRows, kMost) * ch;
    const long long width = std::min(areaWidth, areaHeight * 4 / 3);
    // Whole cells: the column count nearest the width, then the rows nearest
    // three quarters of it, each kept inside the terminal.
    const long long columns = std::clamp<long long>((width + cw / 2) / cw, 1, terminalColumns);
    const long long rows = std::clamp<long long>((columns * cw * 3 + 2 * ch) / (4 * ch), 1, terminalRows);
    layout.columns = static_cast<int>(columns);
    layout.rows = static_cast<int>(rows);
    layout.left = (terminalColumns - layout.columns) / 2;
    layout.top = (terminalRows - layout.rows) / 2;
    return layout;
}

std::vector<PictureRect> ChangedRectangles(std::span<const std::uint8_t, PC_PICTURE_SIZE> changed) {
    std::array<bool, kTilesAcross * kTilesDown> tiles{};
    for (int y = 0; y < kPictureHeight; ++y) {
        const auto* row = &changed[static_cast<std::size_t>(y * kPictureWidth)];
        for (int x = 0; x < kPictureWidth; ++x) {
            if (row[x] != 0) tiles[static_cast<std::size_t>(y / kTileHeight * kTilesAcross + x / kTileWidth)] = true;
        }
    }
    // Runs of changed tiles along each tile row; a run below one of the same
    // span lengthens it.
    struct Run {
        int first, last, top, bottom;  // tiles, inclusive
    };
    std::vector<Run> runs;
    std::vector<std::size_t> open;  // runs that reach the tile row above
    for (int ty = 0; ty < kTilesDown; ++ty) {
        std::vector<std::size_t> now;
        for (int tx = 0; tx < kTilesAcross;) {
            if (!tiles[static_cast<std::size_t>(ty * kTilesAcross + tx)]) {
                ++tx;
                continue;
            }
            int end = tx;
            while (end + 1 < kTilesAcross && tiles[static_cast<std::size_t>(ty * kTilesAcross + end + 1)]) ++end;
            // The open runs all end at tile row ty - 1, so lengthening one never bridges a gap.
            // Both ends must match, or the joined shape would be no rectangle.
            const auto above = std::find_if(open.begin(), open.end(),
                                            [&](std::size_t r) { return runs[r].first == tx && runs[r].last == end; });
            if (above != open.end()) {
                runs[*above].bottom = ty;
                now.push_back(*above);
            } else {
                runs.push_back({tx, end, ty, ty});
                now.push_back(runs.size() - 1);
            }
            tx = end + 1;
        }
        // A run not continued in this row is closed here: tiles 2-4 changed in rows 0, 1 and 3
        // make two runs, one of rows 0-1 and one of row 3.
        open = std::move(now);
    }
    // Each cropped to its changed pixels.
    std::vector<PictureRect> rects;
    for (const Run& run : runs) {
        // Starting beyond the opposite edges lets the first changed pixel set all four. Every run
        // has one, since a tile is marked only for a changed pixel, so no width or height comes
        // out as zero or less.
        int x0 = kPictureWidth, x1 = -1, y0 = kPictureHeight, y1 = -1;
        for (int y = run.top * kTileHeight; y < (run.bottom + 1) * kTileHeight; ++y) {
            for (int x = run.first * kTileWidth; x < (run.last + 1) * kTileWidth; ++x) {
                if (changed[static_cast<std::size_t>(y * kPictureWidth + x)] == 0) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
        rects.push_back({x0, y0, x1 - x0 + 1, y1 - y0 + 1});
    }
    if (rects.size() > kMostRectangles) {
        PictureRect all = rects.front();
        for (const PictureRect& r : rects) {
            // The far edges are worked out before x and y move, because the old width counts from
            // the old x: x 10, width 5 joined with x 2, width 4 gives the right edge 15, then x 2
            // and width 13.
            const int right = std::max(all.x + all.width, r.x + r.width);
            const int bottom = std::max(all.y + all.height, r.y + r.height);
            all.x = std::min(all.x, r.x);
            all.y = std::min(all.y, r.y);
            all.width = right - all.x;
            all.height = bottom - all.y;
        }
        rects.assign(1, all);
    }
    return rects;
}

// The indices must be width * height bytes, row after row without gaps, each below the palette's
// size; the palette may have at most 256 colours.
std::string EncodeIndexedPng(std::span<const std::uint8_t> indices, int width, int height,
                             std::span<const std::array<std::uint8_t, 3>> palette) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    AppendBigEndian(header, static_cast<std::uint32_t>(width));
    AppendBigEndian(header, static_cast<std::uint32_t>(height));
    // The length is given because the string holds zero bytes, and a plain literal would end at
    // the first.
    header += std::string_view("\x08\x03\x00\x00\x00", 5);  // 8 bits, paletted, deflate, no filter set, no interlace
    AppendPngChunk(png, "IHDR", header);
    std::string colours;
    for (const auto& rgb : palette) colours.append(reinterpret_cast<const char*>(rgb.data()), 3);
    AppendPngChunk(png, "PLTE", colours);

    // Each row behind a filter byte of 0: paletted pixels gain little from
    // the others.
    const auto w = static_cast<std::size_t>(width);
    std::vector<Bytef> raw((w + 1) * static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        // A row takes w + 1 bytes here: at width 16, row 2 has its filter byte at 34 and its
        // pixels from 35 on, copied from index 32.
        raw[y * (w + 1)] = 0;
        std::copy_n(indices.begin() + static_cast<std::ptrdiff_t>(y * w), w, raw.begin() + static_cast<std::ptrdiff_t>(y * (w + 1) + 1));
    }
    // This is zlib's worst case, so the buffer is large enough; compress2() then puts the real
    // size into packedSize, and the string is cut to it.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) !=
        Z_OK) {
        return {};
    }
    packed.resize(packedSize);
    AppendPngChunk(png, "IDAT", packed);
    AppendPngChunk(png, "IEND", "");
    return png;
}

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = std::uint32_t{static_cast<std::uint8_t>(bytes[i])} << 16 |
                                std::uint32_t{static_cast<std::uint8_t>(bytes[i + 1])} << 8 |
                                static_cast<std::uint8_t>(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[v >> 12 & 63];
        out += kDigits[v >> 6 & 63];
        out += kDigits[v & 63];
    }
    // One byte left over makes two digits and "==", two make three digits and "=". The missing
    // bits are zero: "M" (4Dh) gives digits 19 and 16, so "TQ==".
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const std::uint32_t v = std::uint32_t{static_cast<std::uint8_t>(bytes[i])} << 16 |
                                (two ? std::uint32_t{static_cast<std::uint8_t>(bytes[i + 1])} << 8 : 0);
        out += kDigits[v >> 18];
        out += kDigits[v >> 12 & 63];
        out += two ? kDigits[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::string KittyPictureWriter::Leave() {
    return "\x1b_Ga=d,d=I,i=" + std::to_string(kKittyImageId) + ",q=2\x1b\\";
}

namespace {

// The rectangle as a PNG of its own palette: each colour once, in the order
// met. Empty should zlib fail.
std::string PngOfRect(std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                      std::span<const std::uint8_t, PC_DAC_SIZE> dac, const PictureRect& rect) {
    std::array<int, 256> indexOfEntry;
    indexOfEntry.fill(-1);
    std::vector<std::uint32_t> colours;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height));
    std::size_t at = 0;
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const auto* row = &picture[static_cast<std::size_t>(y * kPictureWidth)];
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            const std::uint8_t entry = row[x];
            if (indexOfEntry[entry] < 0) {
                const std::uint32_t colour = ColourOf(dac, entry);
                const auto same = std::find(colours.begin(), colours.end(), colour);
                indexOfEntry[entry] = static_cast<int>(same - colours.begin());
                if (same == colours.end()) colours.push_back(colour);
            }
            indices[at++] = static_cast<std::uint8_t>(indexOfEntry[entry]);
        }
    }
    std::vector<std::array<std::uint8_t, 3>> palette;
    palette.reserve(colours.size());
    for (const std::uint32_t colour : colours) palette.push_back({Level(colour >> 12), Level(colour >> 6), Level(colour)});
    return EncodeIndexedPng(indices, rect.width, rect.height, palette);
}

void AppendChunked(std::string& out, std::string_view keys, std::string_view data) {
    for (std::size_t start = 0; start < data.size(); start += kChunk) {
        const bool more = start + kChunk < data.size();
        AppendKeys(out, start == 0 ? keys : std::string_view(), more, data.substr(start, kChunk));
    }
}

}  // namespace

bool KittyPictureWriter::AppendPart(std::string& out, std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                                    std::span<const std::uint8_t, PC_DAC_SIZE> dac, const PictureRect& rect,
                                    std::string_view keys) {
    const std::string png = PngOfRect(picture, dac, rect);
    if (png.empty()) return false;
    AppendChunked(out, keys, Base64(png));
    return true;
}

bool KittyPictureWriter::AppendWhole(std::string& out, std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                                     std::span<const std::uint8_t, PC_DAC_SIZE> dac) {
    // Placed where the cursor stands, the cursor left there so that the
    // terminal never scrolls for it; sent again, it takes the place of the
    // image of that number and its placement.
    const PictureRect whole{0, 0, kPictureWidth, kPictureHeight};
    std::string part = "\x1b[" + std::to_string(layout_.top + 1) + ';' + std::to_string(layout_.left + 1) + 'H';
    if (!AppendPart(part, picture, dac, whole,
                    "a=T,f=100,i=" + std::to_string(kKittyImageId) + ",p=1,c=" + std::to_string(layout_.columns) +
                        ",r=" + std::to_string(layout_.rows) + ",C=1")) {
        return false;
    }
    out += part;
    sent_.push_back(whole);
    return true;
}

bool KittyPictureWriter::AppendEdit(std::string& out, std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                                    std::span<const std::uint8_t, PC_DAC_SIZE> dac, const PictureRect& rect) {
    const std::string png = PngOfRect(picture, dac, rect);
    if (png.empty()) return false;
    const std::string data = Base64(png);
    const std::string keys = "a=f,r=1,i=" + std::to_string(kKittyImageId) + ",x=" + std::to_string(rect.x) +
                             ",y=" + std::to_string(rect.y) + ",f=100,X=1";
    // An edit goes in one command: kitty 0.26 takes the later chunks of a
    // chunked edit (keys m and q only, as the protocol has them) as data of
    // a new image, and shows that instead. A rectangle too big for one goes
    // as bands of rows, each in one (a row of 320 pixels and 256 colours is
    // well under).
    if (data.size() <= kChunk || rect.height == 1) {
        AppendChunked(out, keys, data);
        sent_.push_back(rect);
        return true;
    }
    const int bands = std::min<int>(rect.height, static_cast<int>(data.size() / kChunk) + 1);
    bool made = true;
    for (int band = 0; band < bands; ++band) {
        const int top = rect.y + rect.height * band / bands;
        const int bottom = rect.y + rect.height * (band + 1) / bands;
        made = AppendEdit(out, picture, dac, {rect.x, top, rect.width, bottom - top}) && made;
    }
    return made;
}

std::string KittyPictureWriter::Frame(std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                                      std::span<const std::uint8_t, PC_DAC_SIZE> dac, int terminalColumns,
                                      int terminalRows, int cellWidth, int cellHeight) {
    std::string out;
    sent_.clear();
    const KittyLayout layout = LayoutKitty(terminalColumns, terminalRows, cellWidth, cellHeight);
    const std::string id = std::to_string(kKittyImageId);
    if (!drawn_ || terminalColumns != terminalColumns_ || terminalRows != terminalRows_ || layout != layout_) {
        terminalColumns_ = terminalColumns;
        terminalRows_ = terminalRows;
        layout_ = layout;
        out += "\x1b[0m\x1b[?25l\x1b[2J";
        out += Leave();
        drawn_ = true;
        shown_.assign(PC_PICTURE_SIZE, kNotShown);
        if (layout_.columns == 0) return out;
        // The whole picture as the image.
        for (std::size_t i = 0; i < PC_PICTURE_SIZE; ++i) shown_[i] = ColourOf(dac, picture[i]);
        // Should the image not be made, nothing is placed and the next frame
        // tries again.
        if (!AppendWhole(out, picture, dac)) drawn_ = false;
        return out;
    }
    if (layout_.columns == 0) return out;

    std::vector<std::uint8_t> changed(PC_PICTURE_SIZE);
    bool any = false;
    for (std::size_t i = 0; i < PC_PICTURE_SIZE; ++i) {
        const std::uint32_t colour = ColourOf(dac, picture[i]);
        if (colour == shown_[i]) continue;
        shown_[i] = colour;
        changed[i] = 1;
        any = true;
    }
    if (!any) return out;
    std::string edits;
    bool made = true;
    std::size_t area = 0;
    for (const PictureRect& rect : ChangedRectangles(std::span<const std::uint8_t, PC_PICTURE_SIZE>(changed))) {
        // An edit of the image's first frame, its pixels put over the old.
        made = AppendEdit(edits, picture, dac, rect) && made;
        area += static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height);
    }
    // A change over most of the picture (a fade) may cost less as the whole
    // image sent again, as each band of an edit has a palette of its own.
    if (area * 2 >= PC_PICTURE_SIZE) {
        std::string again;
        const std::vector<PictureRect> edited = std::move(sent_);
        sent_.clear();
        if (AppendWhole(again, picture, dac) && again.size() < edits.size()) return out + again;
        sent_ = edited;
    }
    // An edit that could not be made leaves the image unlike what was
    // noted, so the next frame sends it whole.
    if (!made) drawn_ = false;
    out += edits;
    // Showing the first frame again makes the terminal draw the edits.
    out += "\x1b_Ga=a,c=1,i=" + id + ",q=2\x1b\\";
    return out;
}

}  // namespace pc_ansi
