// A terminal's side of the kitty graphics protocol, written for the tests
// of the kitty writer (its unit tests and its fuzz target), as much as the
// writer uses: APC commands with their base64 chunks joined, paletted PNGs
// inflated with zlib, images placed, edited, shown and deleted. Whatever
// else it meets it notes as an error.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi/kitty_writer.h"

namespace kitty_test {

using pc_ansi::PictureRect;

// Held as int because edits are checked and indexed in signed arithmetic: x and y come from
// std::stoi and may be negative, which an unsigned width would turn into a huge number.
inline constexpr int kPictureWidth = static_cast<int>(PC_PICTURE_WIDTH);
inline constexpr int kPictureHeight = static_cast<int>(PC_PICTURE_HEIGHT);

using Rgb = std::array<std::uint8_t, 3>;

// The caller must know that four bytes follow at. The cast matters where char is signed: a byte of
// 0x80 or more would otherwise be sign-extended and set every higher bit of v. Bytes 00 00 01 40
// give 320.
inline std::uint32_t BigEndian(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
}

// Pixels run row by row from the top left, width * height of them once decoded. The terminal takes
// an empty vector to mean that it holds no image.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
};

// A paletted 8-bit PNG, its CRCs checked; false with the reason otherwise.
inline bool DecodePng(std::string_view png, Image& image, std::string& error) {
    if (png.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) return error = "no PNG signature", false;
    std::vector<Rgb> palette;
    std::string packed;
    bool ended = false;
    for (std::size_t at = 8; at < png.size() && !ended;) {
        // A chunk is 12 bytes besides its data: 4 of length, 4 of type, 4 of CRC. The length may
        // be read only once these are known to fit, and the data only after the next check.
        if (at + 12 > png.size()) return error = "a chunk cut short", false;
        const std::uint32_t length = BigEndian(png, at);
        if (at + 12 + length > png.size()) return error = "a chunk past the end", false;
        const std::string_view type = png.substr(at + 4, 4);
        const std::string_view data = png.substr(at + 8, length);
        // The CRC covers the type and the data but not the length field, hence the start at + 4
        // and the size length + 4.
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
        if (crc != BigEndian(png, at + 8 + length)) return error = "a wrong CRC", false;
        if (type == "IHDR") {
            image.width = static_cast<int>(BigEndian(data, 0));
            image.height = static_cast<int>(BigEndian(data, 4));
            // Bit depth 8, colour type 3 (palette), then the standard compression and filter
            // methods and no interlace. The explicit 5 is needed because the literal holds zero
            // bytes, at which a plain C string would end.
            if (data.substr(8, 5) != std::string_view("\x08\x03\x00\x00\x00", 5)) return error = "not 8-bit paletted", false;
        } else if (type == "PLTE") {
            for (std::size_t i = 0; i + 3 <= data.size(); i += 3) {
                palette.push_back({static_cast<std::uint8_t>(data[i]), static_cast<std::uint8_t>(data[i + 1]),
                                   static_cast<std::uint8_t>(data[i + 2])});
            }
        } else if (type == "IDAT") {
            // Several IDAT chunks are pieces of one zlib stream, so they are joined and inflated
            // only after the loop.
            packed += data;
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    if (!ended) return error = "no IEND", false;
    // Each row starts with a filter byte, then one index byte per pixel. A 4 x 2 image inflates to
    // 5 * 2 = 10 bytes.
    const auto rowBytes = static_cast<std::size_t>(image.width) + 1;
    std::vector<Bytef> raw(rowBytes * static_cast<std::size_t>(image.height));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // rawSize goes in as the room available and comes back as the bytes written. Too much data
    // makes uncompress fail; too little shows only in the comparison of sizes.
    if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size()) {
        return error = "IDAT does not inflate to the image", false;
    }
    image.pixels.clear();
    for (int y = 0; y < image.height; ++y) {
        // Filter 0 means the row's bytes are the palette indices themselves, so nothing has to be
        // undone.
        if (raw[static_cast<std::size_t>(y) * rowBytes] != 0) return error = "a row filter the writer does not use", false;
        for (int x = 0; x < image.width; ++x) {
            const std::size_t index = raw[static_cast<std::size_t>(y) * rowBytes + 1 + static_cast<std::size_t>(x)];
            if (index >= palette.size()) return error = "an index past the palette", false;
            image.pixels.push_back(palette[index]);
        }
    }
    return true;
}

// Appends to out, four digits to three bytes, and empty text succeeds with nothing added. Padding
// is accepted only as the last one or two characters. "TQ==" gives 19 and 16, then two shifts for
// the padding; the top byte of the 24 bits is 77, "M", and pad = 2 holds back the other two.
inline bool DecodeBase64(std::string_view text, std::string& out) {
    const std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t v = 0;
        int pad = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            const std::size_t d = digits.find(c);
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++pad;
                v <<= 6;
            } else if (d == std::string_view::npos || pad > 0) {
                return false;
            } else {
                v = v << 6 | static_cast<std::uint32_t>(d);
            }
        }
        out += static_cast<char>(v >> 16);
        if (pad < 2) out += static_cast<char>(v >> 8 & 0xFF);
        if (pad < 1) out += static_cast<char>(v & 0xFF);
    }
    return true;
}

// A terminal's side of the protocol, as much as the writer uses: images
// sent whole (a=T) and placed at the cursor over c x r cells, edits of the
// first frame (a=f, r=1), showing a frame (a=a), deletion (a=d).
class KittyTerminal {
public:
    // An escape sequence must lie whole within one call, while a command split into chunks may
    // span calls, since its state is kept in members. Errors are noted and reading goes on, except
    // after an unended command, where the rest is dropped.
    void Feed(std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            if (bytes.substr(i, 3) == "\x1b_G") {
                const std::size_t end = bytes.find("\x1b\\", i);
                if (end == std::string_view::npos) return Error("an unended command");
                Command(bytes.substr(i + 3, end - i - 3));
                i = end + 2;
            } else if (bytes.substr(i, 2) == "\x1b[") {
                std::size_t end = i + 2;
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
                const std::string body(bytes.substr(i + 2, end - i - 2));
                // A sequence cut off by the end of the bytes gets '\0' here, which matches no
                // known final and so is noted as an error.
                const char final = end < bytes.size() ? bytes[end] : '\0';
                if (final == 'H') {
                    const auto semicolon = body.find(';');
                    // The terminal counts rows and columns from 1, the members from 0: "3;5H"
                    // stores row 2, column 4.
                    row_ = std::stoi(body.substr(0, semicolon)) - 1;
                    column_ = std::stoi(body.substr(semicolon + 1)) - 1;
                } else if (final == 'J' && body == "2") {
                    cleared_ = true;
                } else if (!(final == 'm' && body == "0") && !(final == 'l' && body == "?25")) {
                    Error("CSI " + body + final);
                }
                i = end + 1;
            } else {
                Error("a byte outside a sequence");
                ++i;
            }
        }
    }

    bool HasImage() const { return !image_.pixels.empty(); }
    const Image& Shown() const { return image_; }
    std::array<int, 4> Placement() const { return placement_; }  // column, row, columns, rows
    int Redraws() const { return redraws_; }
    const std::vector<PictureRect>& Edits() const { return edits_; }
    void ClearEdits() { edits_.clear(); }
    bool Cleared() const { return cleared_; }
    const std::vector<std::string>& Errors() const { return errors_; }

private:
    void Error(std::string what) { errors_.push_back(std::move(what)); }

    // A key without "=" gets an empty value, and a repeated key keeps its last one. "a=T,q=2"
    // gives a -> T and q -> 2.
    static std::map<std::string, std::string> Keys(std::string_view text) {
        std::map<std::string, std::string> keys;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find(',', start), text.size());
            const std::string_view pair = text.substr(start, end - start);
            const std::size_t equals = pair.find('=');
            keys[std::string(pair.substr(0, equals))] =
                equals == std::string_view::npos ? "" : std::string(pair.substr(equals + 1));
            start = end + 1;
        }
        return keys;
    }

    void Command(std::string_view body) {
        const std::size_t semicolon = body.find(';');
        auto keys = Keys(body.substr(0, semicolon));
        const std::string_view payload = semicolon == std::string_view::npos ? "" : body.substr(semicolon + 1);
        // Under q=2 the terminal sends no reply, neither success nor failure; a reply would arrive
        // as input on the tty.
        if (keys["q"] != "2") Error("a command that lets the terminal answer");
        if (payload.size() > 4096) Error("a chunk over 4096 bytes");
        const bool more = keys["m"] == "1";
        if (more && payload.size() % 4 != 0) Error("a chunk not a multiple of 4");
        // Kitty 0.26 takes the later chunks of an edit as a new image.
        if (more && chunked_.empty() && keys["a"] == "f") Error("an edit in more than one chunk");
        if (!chunked_.empty()) {
            // Looking up q and m above has put both into the map even if they were absent, so the
            // size is at least 2 and anything beyond that is another key.
            if (keys.size() > 2) Error("a later chunk with keys of its own");
        } else {
            // The first chunk's keys hold for the whole command, so they are kept until the last
            // chunk arrives. A non-empty chunked_ is what marks a command as under way.
            first_ = keys;
        }
        chunked_ += payload;
        if (more) {
            if (chunked_.size() == payload.size()) chunkedKeys_ = true;
            return;
        }
        std::string data;
        if (!DecodeBase64(chunked_, data)) Error("bad base64");
        chunked_.clear();
        Run(first_, data);
        first_.clear();
    }

    void Run(std::map<std::string, std::string>& keys, const std::string& data) {
        const std::string action = keys["a"];
        // Deleting and showing carry no image data, so they are dealt with before the payload is
        // required to be a PNG.
        if (action == "d") {
            if (keys["d"] != "I" || keys["i"] != std::to_string(pc_ansi::kKittyImageId)) Error("a delete of something else");
            image_ = {};
            return;
        }
        if (action == "a") {
            if (keys["c"] == "1") ++redraws_;
            return;
        }
        if (keys["f"] != "100") return Error("not PNG");
        Image part;
        std::string error;
        if (!DecodePng(data, part, error)) return Error(error);
        if (action == "T") {
            if (part.width != kPictureWidth || part.height != kPictureHeight) return Error("a first image not the whole picture");
            image_ = part;
            // The image lands where the last CSI H put the cursor, so that move must come before
            // this command. Here c and r are a size in cells; in an edit r is the frame number.
            placement_ = {column_, row_, std::stoi(keys["c"]), std::stoi(keys["r"])};
            if (keys["C"] != "1") Error("a placement that moves the cursor");
        } else if (action == "f") {
            if (keys["r"] != "1" || keys["X"] != "1") return Error("an edit of another frame, or blended");
            const int x = std::stoi(keys["x"]);
            const int y = std::stoi(keys["y"]);
            // This check keeps every index in the copy below within image_.pixels. A refused edit
            // changes no pixel and is not recorded.
            if (!HasImage() || x < 0 || y < 0 || x + part.width > kPictureWidth || y + part.height > kPictureHeight) {
                return Error("an edit outside the image");
            }
            for (int row = 0; row < part.height; ++row) {
                for (int column = 0; column < part.width; ++column) {
                    image_.pixels[static_cast<std::size_t>((y + row) * kPictureWidth + x + column)] =
                        part.pixels[static_cast<std::size_t>(row * part.width + column)];
                }
            }
            edits_.push_back({x, y, part.width, part.height});
        } else {
            Error("action " + action);
        }
    }

    Image image_;
    std::array<int, 4> placement_{};
    int row_ = 0;
    int column_ = 0;
    int redraws_ = 0;
    bool cleared_ = false;
    bool chunkedKeys_ = false;
    std::string chunked_;
    // Keys of the command being gathered, emptied after it has run so that none leak into the
    // next.
    std::map<std::string, std::string> first_;
    std::vector<PictureRect> edits_;
    std::vector<std::string> errors_;
};

}  // namespace kitty_test
