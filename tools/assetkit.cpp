// assetkit: makes and looks into the graphics library's asset files.
//   pack / unpack   packed files, from and to any file of 1 to 65,535 bytes
//   font            a font file, plain or packed, from a Linux console font
//   inspect         a font file's or a packed file's header and table, checked
//                   against every rule, and a PNG sheet of a font's glyphs

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "assets/font_file_core.h"
#include "assets/pack.h"
#include "assets/unpack_core.h"
#include "assets/unpack_file_core.h"
#include "gfx/font.h"
#include "platform/unique_fd.h"
#include "tools/command_line.h"
#include "tools/console_font.h"
#include "tools/glyph_sheet.h"

namespace {

constexpr const char* kProgram = "assetkit";
using Bytes = std::vector<std::uint8_t>;

// Returns 1, the exit status of a failure, so that a command can complain and end in one
// statement. Helpers that return something else call it for the message alone.
int Fail(const std::string& message) {
    std::cerr << kProgram << ": " << message << '\n';
    return 1;
}

std::string ErrnoText(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// A regular file's bytes from offset on, at most limit of them; nullopt
// after a complaint. A FIFO, device or directory is refused before it is
// read, and opening never waits for a FIFO's writer.
std::optional<Bytes> ReadFile(const std::string& path, std::size_t limit, std::size_t offset = 0) {
    // Returns nullopt itself, so that both checks below can complain and leave in one statement.
    const auto notRegular = [&](const struct stat& info) {
        Fail(path + (S_ISDIR(info.st_mode) ? ": not a regular file: a directory" : ": not a regular file"));
        return std::nullopt;
    };
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        Fail(path + ": " + ErrnoText("cannot open", errno));
        return std::nullopt;
    }
    // The type is looked at by path first, because merely opening some devices already has an
    // effect.
    if (!S_ISREG(info.st_mode)) return notRegular(info);
    // O_NOCTTY keeps a terminal from becoming this process's controlling terminal, should the path
    // have come to name one since the check above.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.Valid()) {
        Fail(path + ": " + ErrnoText("cannot open", errno));
        return std::nullopt;
    }
    // The path may name something else by now, so type and size are taken again from the
    // descriptor that is really read.
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return notRegular(info);
    const auto size = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
    // This test must come before the subtraction below, which is unsigned and would wrap. For a
    // file of 100 bytes, offset 100 passes and gives an empty result, while 101 is refused.
    if (offset > size) {
        Fail(path + ": the offset " + std::to_string(offset) + " is past its end (" + std::to_string(size) + " bytes)");
        return std::nullopt;
    }
    if (size - offset > limit) {
        Fail(path + ": " + std::to_string(size - offset) + " bytes, more than the " + std::to_string(limit) + " taken");
        return std::nullopt;
    }
    Bytes bytes(size - offset);
    std::size_t filled = 0;
    // One pread may return less than it was asked for, so the loop goes on until the buffer is
    // full or the file ends. Each call names its own absolute position, offset plus what is
    // already filled. Bytes added to the file after its size was taken are not read.
    while (filled < bytes.size()) {
        const ssize_t got = ::pread(file.Get(), bytes.data() + filled, bytes.size() - filled,
                                    static_cast<off_t>(offset + filled));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            Fail(path + ": " + ErrnoText("cannot read", errno));
            return std::nullopt;
        }
        if (got == 0) break;  // cut short while we read: what is there
        filled += static_cast<std::size_t>(got);
    }
    // If the file got shorter, this drops the zeros that were never overwritten.
    bytes.resize(filled);
    return bytes;
}

// Empty when written, else the reason it could not be. Opening does not
// wait for a FIFO's reader: with none it fails at once.
std::string WriteBytesInPlace(const std::string& path, std::span<const std::uint8_t> bytes) {
    // O_TRUNC empties an existing file as soon as it is opened, so a write that fails after this
    // has already lost the earlier content. That is why WriteBytesTo comes here only when it
    // cannot replace the file by renaming.
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!file.Valid()) return std::strerror(errno);
    // Not blocking was wanted for the open alone. With the flag left on, a write to a full pipe
    // would fail with EAGAIN instead of waiting for the reader.
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return std::strerror(errno);
    // Closing counts as part of the write, since some file systems report a failed write only
    // then.
    if (!WriteAll(file.Get(), bytes.data(), bytes.size()) || !file.Close()) return std::strerror(errno);
    return "";
}

// A regular file, or one not there yet, is written whole beside itself and
// only then renamed into place, so that a write that fails part way (a full
// disk) leaves the earlier file as it was. Anything else (a device, a FIFO, a
// link) is written in place, and so is a file whose folder takes no new one
// or that may not be written.
std::string WriteBytesTo(const std::string& path, std::span<const std::uint8_t> bytes) {
    struct stat info {};
    // lstat looks at a link itself and not at its target. A link is therefore seen as no regular
    // file and written through, where a rename would have replaced the link with a file.
    const bool there = ::lstat(path.c_str(), &info) == 0;
    // When lstat fails for another reason than a missing file, the attempt in place is left to
    // find and report the reason.
    if (there ? !S_ISREG(info.st_mode) : errno != ENOENT) return WriteBytesInPlace(path, bytes);
    // A file that may not be written is not replaced either: in place, it is refused.
    if (there && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return WriteBytesInPlace(path, bytes);
    // The temporary file goes into the same folder because a rename works only within one file
    // system. mkstemp overwrites the six X's in the string, so from then on temporary holds the
    // real name.
    std::string temporary = path + ".XXXXXX";
    UniqueFd file(::mkstemp(temporary.data()));
    if (!file.Valid()) return WriteBytesInPlace(path, bytes);
    // mkstemp creates its file for the owner alone, so the earlier file's permission bits are
    // carried over. For a new file they are worked out below as open would set them: a umask of
    // 022 gives 0666 & ~022 = 0644.
    mode_t mode = info.st_mode & 07777;
    if (!there) {
        // The umask can only be read by setting it, so it is set to 0 and put back at once. It
        // belongs to the whole process, so nothing that creates files may come between the two
        // calls.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // The order matters, and the first step that fails skips the rest. fsync comes before the
    // rename so that the final name does not come to stand for data that has not reached the disk,
    // and the rename is last because it is the step that gives up the earlier file.
    const bool written = ::fchmod(file.Get(), mode) == 0 && WriteAll(file.Get(), bytes.data(), bytes.size()) &&
                         ::fsync(file.Get()) == 0 && file.Close() && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (written) return "";
    // Saved first, because unlink may change errno.
    const int error = errno;
    ::unlink(temporary.c_str());
    return std::strerror(error);
}

// Turns the reason into a complaint at once, for commands that simply stop. The picture in an
// inspection goes through WriteBytesTo directly, because its reason has to wait until the report
// is printed.
bool WriteFile(const std::string& path, const Bytes& bytes) {
    if (const std::string reason = WriteBytesTo(path, bytes); !reason.empty()) {
        Fail(path + ": cannot write: " + reason);
        return false;
    }
    return true;
}

// "dir/notes.txt" gives "notes.txt", a path without a slash comes back whole, and one that ends in
// a slash gives an empty string.
std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The * in the format takes the width from digits, which is a minimum: Hex(10, 2) gives "0A" and
// Hex(300, 2) gives "12C".
std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Adds the character itself where it shows in print: 0x41 gives "0x41 'A'". A space, control codes
// and everything from 0x7F up give the number alone.
std::string ByteText(std::uint8_t byte) {
    std::string text = "0x" + Hex(byte, 2);
    if (byte >= 0x21 && byte < 0x7F) text += std::string(" '") + static_cast<char>(byte) + "'";
    return text;
}

// Bytes 0, 10 and 255 give "00 0A FF"; no bytes give an empty string.
std::string HexRun(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t b : bytes) text += (text.empty() ? "" : " ") + Hex(b, 2);
    return text;
}

// Collects the report and whether every rule held, apart from the picture
// asked for, which is no rule of the file's.
struct Report {
    std::ostringstream out;
    bool ok = true;
    bool sheetWritten = false;
    std::string sheetError;  // why the picture asked for was not written
    // ok can only go from true to false, so one broken rule decides the exit status whatever
    // follows. The fault text is printed only for a broken rule, which lets callers build it
    // without testing first.
    void Rule(bool holds, const std::string& rule, const std::string& fault = "") {
        out << "  " << (holds ? "ok      " : "BROKEN  ") << rule << (holds || fault.empty() ? "" : ": " + fault) << '\n';
        ok = ok && holds;
    }
};

// ---- pack / unpack ----

int Pack(const std::string& input, const std::string& output, const std::string& name) {
    const auto data = ReadFile(input, PACKED_MAX_UNPACKED_SIZE);
    if (!data) return 1;
    if (data->empty()) return Fail(input + ": empty; a packed file holds 1 to 65535 bytes");
    std::optional<std::array<std::uint8_t, PACKED_NAME_SIZE>> sourceName;
    // An empty name counts as none given, so --name "" also has the name made from the input's
    // file name.
    if (name.empty()) {
        sourceName = PackedSourceName(BaseName(input));
        if (!sourceName) return Fail(input + ": no 8.3 name can be made of this file name; give one with --name");
    } else {
        // The new array starts out all zero, so a name shorter than the field is padded with NULs
        // by the copy below.
        sourceName.emplace();
        // Only a name that leaves room for at least one NUL is copied. A longer one would run past
        // the array; it is refused by the length test that follows, before the array's content is
        // looked at.
        if (name.size() < PACKED_NAME_SIZE) std::copy(name.begin(), name.end(), sourceName->begin());
        if (name.size() >= PACKED_NAME_SIZE || !IsPackedSourceName(*sourceName)) {
            return Fail("--name " + name + ": not an 8.3 name in capitals (such as FONT.FNT)");
        }
    }
    const PackOutcome packed = PackBytes(*data, *sourceName);
    if (!packed.error.empty()) return Fail(input + ": " + packed.error);
    if (!WriteFile(output, packed.file)) return 1;
    std::cout << input << " (" << data->size() << " bytes) -> " << output << " (" << packed.file.size()
              << " bytes), named " << PackedSourceNameText(*sourceName) << '\n';
    return 0;
}

// Runs the unpacker's two steps over one session, which carries the header from the first to the
// second and on to the closing message. The output file is written only when both have succeeded,
// so a refused input leaves an earlier output as it was.
int Unpack(const std::string& input, const std::string& output, std::int32_t offset, std::int16_t origin) {
    // The unpacked size is known only once the header is read, so the buffer starts at the largest
    // size allowed. The session keeps a bare pointer into it, so it must not be resized before
    // decoding is done.
    Bytes data(PACKED_MAX_UNPACKED_SIZE);
    UnpackSession session;
    session.path = input;
    session.output = data.data();
    session.capacity = data.size();
    session.offset = offset;
    session.origin = origin;
    // The unpacker's messages end in a newline of their own.
    const auto refuse = [&](const PackedProblem& problem) {
        std::string message = PackedMessage(problem, input);
        message.pop_back();
        return Fail(message);
    };
    if (const auto problem = ReadPackedHeaderStep(session); !problem.Ok()) return refuse(problem);
    const std::uint32_t size = session.header.unpackedSize;
    if (const auto problem = DecodeBitsStep(session); !problem.Ok()) return refuse(problem);
    data.resize(size);
    if (!WriteFile(output, data)) return 1;
    std::cout << input << " -> " << output << " (" << size << " bytes, packed as "
              << PackedSourceNameText(session.header.sourceName) << ")\n";
    return 0;
}

// ---- font ----

int MakeFont(const std::string& input, const std::string& output, int colour, unsigned scale, bool packed) {
    // 64u << 20 is 67,108,864 bytes, or 64 MiB.
    const auto bytes = ReadFile(input, 64u << 20);
    if (!bytes) return 1;
    const ConsoleFontLoad load = ParseConsoleFont(*bytes);
    if (!load.error.empty()) return Fail(input + ": " + load.error);
    const MadeFont made = MakeFontFile(load.font, static_cast<std::uint8_t>(colour), scale);
    if (!made.error.empty()) return Fail(input + ": " + made.error);
    // A missing glyph is only a warning: the font is still written and the exit status stays 0.
    if (!made.missing.empty()) {
        std::cerr << kProgram << ": " << input << ": no glyph for \"" << made.missing << "\"; left blank\n";
    }
    // A copy, because the summary at the end reads the font's record from made.file, and the
    // packed bytes do not begin with one.
    Bytes file = made.file;
    if (packed) {
        // The name kept in the packed file comes from the output's name with its ending replaced:
        // "out/big.pfn" gives the stem "big", and the name is made from "big.fnt".
        std::string stem = BaseName(output);
        // A dot in first place does not start an ending, so ".pfn" keeps its whole name instead of
        // leaving an empty stem.
        if (const auto dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
        const auto name = PackedSourceName(stem + ".fnt");
        // An output name that yields no 8.3 name is no error here, unlike in Pack: FONT.FNT takes
        // its place. That fallback is dereferenced unchecked, so it has to remain a name that
        // PackedSourceName accepts.
        const PackOutcome outcome = PackBytes(made.file, name ? *name : *PackedSourceName("FONT.FNT"));
        if (!outcome.error.empty()) return Fail(outcome.error);
        file = outcome.file;
    }
    if (!WriteFile(output, file)) return 1;
    const FontRecord record = GfxFontRecordFromBytes(std::span(made.file).first<FONT_RECORD_SIZE>());
    std::cout << output << ": " << (packed ? "packed font" : "font") << ", 75 glyphs of " << record.glyphWidth
              << " x " << record.glyphHeight << " in colour " << colour << ", " << file.size() << " bytes\n";
    return 0;
}

// ---- inspect ----

void FontReport(Report& report, std::span<const std::uint8_t> bytes, bool packedFont, const std::string& png,
                unsigned zoom) {
    auto& out = report.out;
    const FontFileView view = ParseFontFile(bytes);
    // Only a missing header ends the report here. Other faults come up as rules below, after the
    // header's fields have been shown.
    if (view.fault == FontFault::kShortHeader) {
        report.Rule(false, "a font file begins with its 94-byte header",
                    "only " + std::to_string(bytes.size()) + " bytes");
        return;
    }
    const FontRecord& font = view.record;
    // The packed font loader reads only the low bytes of the three words.
    const unsigned w = packedFont ? font.glyphWidth & 0xFF : font.glyphWidth;
    // A height word of 272 (0x0110) counts as 16 in a packed font and as 272 in a plain one. Where
    // the two differ, the report prints both.
    const unsigned h = packedFont ? font.glyphHeight & 0xFF : font.glyphHeight;
    const unsigned n = packedFont ? font.glyphCount & 0xFF : font.glyphCount;
    // For example, 2048 x 2048 x 1024 is exactly 2 to the 32nd, which would come out as 0 in 32
    // bits and pass for an empty block.
    const std::uint64_t size = std::uint64_t{w} * h * n;  // 32 bits would wrap
    out << "Font\n"
        << "  glyphWidth     " << font.glyphWidth << (w != font.glyphWidth ? " (read as " + std::to_string(w) + ")" : "") << '\n'
        << "  glyphHeight    " << font.glyphHeight << (h != font.glyphHeight ? " (read as " + std::to_string(h) + ")" : "") << '\n'
        << "  glyphCount     " << font.glyphCount << (n != font.glyphCount ? " (read as " + std::to_string(n) + ")" : "") << '\n'
        << "  glyph block    " << size << " bytes at offset 94\n"
        << "  bytes 90-93    " << HexRun(font.glyphDataFile) << " (replaced by the loader)\n";
    const auto nonZero = [](auto& a) { return std::any_of(a.begin(), a.end(), [](std::uint8_t b) { return b != 0; }); };
    out << "  reserved1      " << (nonZero(font.reserved1) ? HexRun(font.reserved1) : "all 0") << '\n'
        << "  reserved2      " << (nonZero(font.reserved2) ? HexRun(font.reserved2) : "all 0") << '\n';
    out << "Rules\n";
    report.Rule(size != 0, "the glyph block is not empty (a loader cannot allocate 0 bytes)", "W x H x N is 0");
    report.Rule(size <= FONT_MAX_BLOCK_SIZE, "the glyph block is at most 65535 bytes",
                std::to_string(size) + " bytes");
    // Cannot wrap below zero, since a file shorter than the header has already returned above.
    const std::size_t have = bytes.size() - FONT_RECORD_SIZE;
    report.Rule(have >= size, "the file holds the whole glyph block",
                std::to_string(have) + " of " + std::to_string(size) + " bytes");
    // This and the glyph count below are notes and not rules: they leave the report's verdict
    // alone.
    if (have > size && size != 0) out << "  note    " << have - size << " bytes follow the glyph block\n";
    if (n != GFX_GLYPH_COUNT) {
        out << "  note    the text renderer expects 75 glyphs in its table order; this font has " << n << '\n';
    }
    // The colour counts and the picture need a whole block; without one the subspan below could
    // reach past the data. Returning here sets neither sheetWritten nor sheetError, and Inspect
    // then supplies the reason for a picture that was asked for.
    if (size == 0 || size > FONT_MAX_BLOCK_SIZE || have < size) return;
    const auto block = bytes.subspan(FONT_RECORD_SIZE, size);
    // One counter for each value a byte can take, so no byte can index outside it. The counts add
    // up to the block's size: 9,600 for 75 glyphs of 8 x 16.
    std::array<std::size_t, 256> uses{};
    for (const std::uint8_t b : block) ++uses[b];
    out << "Colours\n ";
    for (int c = 0; c < 256; ++c) {
        if (uses[c] != 0) out << ' ' << c << (c == 0 ? " (transparent)" : "") << ": " << uses[c];
    }
    out << '\n';
    if (!png.empty()) {
        // The sheet is drawn from a copy that holds the sizes as read above, so that it agrees
        // with the block measured by them. The report has shown the words as they stand in the
        // file.
        FontRecord drawn = font;
        drawn.glyphWidth = static_cast<std::uint16_t>(w);
        drawn.glyphHeight = static_cast<std::uint16_t>(h);
        drawn.glyphCount = static_cast<std::uint16_t>(n);
        const GlyphSheet sheet = DrawGlyphSheet(drawn, block, zoom);
        if (!sheet.error.empty()) {
            report.sheetError = "no picture written to " + png + ": " + sheet.error;
        } else if (const std::string reason = WriteBytesTo(png, sheet.png); !reason.empty()) {
            report.sheetError = "cannot write the picture " + png + ": " + reason;
        } else {
            report.sheetWritten = true;
            out << "Sheet\n  " << png << '\n';
        }
    }
}

// False when the bytes could not be taken as a packed file at all.
bool PackedReport(Report& report, std::span<const std::uint8_t> bytes, bool verbose, const std::string& png,
                  unsigned zoom) {
    auto& out = report.out;
    if (bytes.size() < PACKED_HEADER_SIZE) {
        out << "Packed file\n";
        report.Rule(false, "a packed file begins with its 19-byte header",
                    "only " + std::to_string(bytes.size()) + " bytes");
        return false;
    }
    const PackedHeader header = PackedHeaderFromBytes(bytes.first<PACKED_HEADER_SIZE>());
    // The header stores one less than the number of entries: a count of 9 means 10. Adding in 32
    // bits lets a count of 65535 give 65536 instead of 0.
    const std::uint32_t entries = std::uint32_t{header.elementCount} + 1;
    out << "Packed file\n"
        << "  sourceName     \"" << PackedSourceNameText(header.sourceName) << "\""
        << (IsPackedSourceName(header.sourceName) ? "" : " (not an 8.3 name with NUL padding)") << '\n'
        << "  elementCount   " << header.elementCount << " (" << entries << " table entries)\n"
        << "  unpackedSize   " << header.unpackedSize << '\n';
    // This counts entries, not bytes: the header's number or as many as the file has room for,
    // whichever is less. The division drops an entry that is cut off at the end.
    const std::size_t tableBytes = std::min<std::size_t>(entries, (bytes.size() - PACKED_HEADER_SIZE) / DECODE_NODE_SIZE);
    std::vector<DecodeNode> table;
    // The second limit keeps a header with an oversized count from filling the table past its
    // capacity. What was gathered can still be listed, even when a rule below turns out broken.
    for (std::size_t k = 0; k < tableBytes && k < DECODE_TABLE_CAPACITY; ++k) {
        table.push_back(DecodeNodeFromBytes(bytes.subspan(PACKED_HEADER_SIZE + k * DECODE_NODE_SIZE).first<DECODE_NODE_SIZE>()));
    }
    if (verbose) {
        out << "Decode table\n";
        for (std::size_t k = 0; k < table.size(); ++k) {
            const DecodeNode& node = table[k];
            out << "  " << k << (node.IsLeaf() ? ": leaf " + ByteText(static_cast<std::uint8_t>(node.value & 0xFF))
                                               : ": one -> " + std::to_string(node.childOne) + ", zero -> " +
                                                     std::to_string(node.childZero))
                << '\n';
        }
    }
    out << "Rules\n";
    report.Rule(entries <= DECODE_TABLE_CAPACITY, "5: the table has at most 520 entries",
                std::to_string(entries) + " entries");
    report.Rule(header.unpackedSize >= 1 && header.unpackedSize <= PACKED_MAX_UNPACKED_SIZE,
                "4: unpackedSize is 1 to 65535", std::to_string(header.unpackedSize));
    // With too many entries the table holds only the first part of them, so checking it as a tree
    // would tell nothing about the file.
    if (entries > DECODE_TABLE_CAPACITY) return true;
    if (table.size() < entries) {
        report.Rule(false, "the file holds the whole table",
                    std::to_string(table.size()) + " of " + std::to_string(entries) + " entries");
        return true;
    }
    // The parent count below uses child numbers as indexes without a range check of its own, so it
    // may run only after this check has passed.
    const TableCheck check = CheckDecodeTable(table);
    bool tree = check.problem.Ok();
    std::string fault = check.problem.Ok() ? "" : PackedMessage(check.problem, "the file");
    if (!fault.empty()) fault.pop_back();
    if (tree) {
        // Each entry but the root the child of exactly one: a tree, nothing unreachable.
        // (The root's children are read even when it is a leaf.)
        std::vector<int> parents(table.size(), 0);
        for (std::size_t k = 0; k < table.size(); ++k) {
            if (k != 0 && table[k].IsLeaf()) continue;
            ++parents[table[k].childOne];
            ++parents[table[k].childZero];
        }
        // The root is left out, as no entry has to lead to it. With three entries, a root leading
        // to 1 and 2 gives each one parent and passes. If both its branches led to 1, entry 1
        // would have two parents and entry 2 none; the loop stops at the first fault and names
        // entry 1.
        for (std::size_t k = 1; k < table.size() && tree; ++k) {
            if (parents[k] != 1) {
                tree = false;
                fault = "entry " + std::to_string(k) + " is the child of " + std::to_string(parents[k]) + " entries";
            }
        }
    }
    report.Rule(tree, "1: the entries form a tree under entry 0, every walk ending at a leaf", fault);
    // This asks about the check and not about tree. A table with a shared or unreachable entry
    // breaks rule 1, but its walks still end at leaves, so its stream can be decoded and judged
    // too.
    if (!check.problem.Ok()) return true;
    out << "  ok      2: every code is at least one bit (the longest is " << check.maxCodeLength << ")\n";
    // The broken size was reported above; this only keeps it from being used to allocate and
    // decode.
    if (header.unpackedSize < 1 || header.unpackedSize > PACKED_MAX_UNPACKED_SIZE) return true;
    // Lies within the file, because the whole table was found present above. The subtraction for
    // streamSize relies on that as well.
    const std::size_t streamOffset = PACKED_HEADER_SIZE + std::size_t{entries} * DECODE_NODE_SIZE;
    Bytes unpacked(header.unpackedSize);
    const DecodeOutcome decoded = DecodePackedStream(table, bytes.subspan(streamOffset), unpacked);
    const std::size_t streamSize = bytes.size() - streamOffset;
    report.Rule(decoded.problem.Ok(), "3: the bit stream holds the codes of all unpackedSize bytes",
                "it ends after " + std::to_string(decoded.yielded) + " bytes");
    if (!decoded.problem.Ok()) return true;
    // Leftover bytes break a rule but do not end the report, so a font inside is still shown and
    // drawn.
    report.Rule(decoded.streamUsed == streamSize, "3: nothing follows the bit stream",
                std::to_string(streamSize - decoded.streamUsed) + " bytes follow its " +
                    std::to_string(decoded.streamUsed));
    out << "Bit stream\n  " << decoded.streamUsed << " bytes at offset " << streamOffset << ", "
        << header.unpackedSize << " bytes unpacked\n";
    // Unpacked bytes that hold a font as the packed font loader reads it
    // (the low bytes of the three words) are looked into too.
    const auto lowBytes = [&](std::size_t at) { return std::uint32_t{unpacked[at]}; };
    // The length test comes first so that the three size bytes are read only when they are there.
    // Each is at most 255, so their product is at most 16,581,375 and fits in 32 bits. A font of
    // 75 glyphs of 8 x 16 needs 94 + 9,600 = 9,694 bytes; more than that is accepted.
    const bool isFont = unpacked.size() >= FONT_RECORD_SIZE &&
                        lowBytes(FONT_GLYPH_WIDTH_OFFSET) * lowBytes(FONT_GLYPH_HEIGHT_OFFSET) *
                                lowBytes(FONT_GLYPH_COUNT_OFFSET) != 0 &&
                        FONT_RECORD_SIZE + lowBytes(FONT_GLYPH_WIDTH_OFFSET) * lowBytes(FONT_GLYPH_HEIGHT_OFFSET) *
                                                 lowBytes(FONT_GLYPH_COUNT_OFFSET) <= unpacked.size();
    if (isFont) {
        out << "Unpacked: a packed font\n";
        FontReport(report, unpacked, true, png, zoom);
    } else if (!png.empty()) {
        report.sheetError = "no picture written to " + png + ": the unpacked bytes are not a font";
    }
    return true;
}

// How near a reading of the bytes comes to a sound file: 1 when it holds,
// the share of what it needs that is there when it falls short, 0 when its
// header or table already breaks a rule; and, short of 1, how it falls short.
struct Reading {
    double nearness = 0;
    std::string shortfall;
};

// Scores the bytes as a plain font, with all bits of the three size words counted. A header that
// breaks a rule scores 0, since the length of the data then says nothing about a font.
Reading AsFont(std::span<const std::uint8_t> bytes) {
    const FontFileView view = ParseFontFile(bytes);
    const auto number = [](std::uint64_t value) { return std::to_string(value); };
    switch (view.fault) {
        case FontFault::kNone:
            if (view.trailing == 0) return {1, ""};
            // A fixed score, however many bytes follow. It loses to a packed reading that is more
            // than half right.
            return {0.5, "a font file with " + number(view.trailing) + " bytes after its " + number(view.blockSize) +
                             " glyph bytes"};
        case FontFault::kShortHeader: return {0, "only " + number(bytes.size()) + " bytes, short of a font's header"};
        case FontFault::kEmptyBlock: return {0, "a font header whose W x H x N is 0"};
        case FontFault::kBlockTooLarge:
            return {0, "a font header of " + number(view.blockSize) + " glyph bytes, more than 65535"};
        case FontFault::kShortBlock: {
            // With 4,800 of 9,600 glyph bytes there, the score is 0.5. An empty block has its own
            // case above, so the division is not by 0.
            const std::size_t have = bytes.size() - FONT_RECORD_SIZE;
            return {static_cast<double>(have) / static_cast<double>(view.blockSize),
                    "a font file, " + number(have) + " of its " + number(view.blockSize) + " glyph bytes"};
        }
    }
    return {};
}

// Scores the bytes as a packed file by unpacking them in full. The layout is judged first, because
// the size and the stream offset used afterwards come from it.
Reading AsPacked(std::span<const std::uint8_t> bytes) {
    const UnpackedBytes unpacked = UnpackBytes(bytes);
    const auto number = [](std::uint64_t value) { return std::to_string(value); };
    if (!unpacked.layout.problem.Ok()) {
        std::string fault = PackedMessage(unpacked.layout.problem, "the file");
        fault.pop_back();
        return {0, "a packed file whose header or table breaks a rule (" + fault + ")"};
    }
    const std::uint32_t size = unpacked.layout.header.unpackedSize;
    // Here the problem's first number is the count of bytes that came out before the stream ended:
    // 300 of 400 scores 0.75.
    if (unpacked.problem.fault == PackedFault::kStreamEnded) {
        return {static_cast<double>(unpacked.problem.first) / size,
                "a packed file whose bit stream ends after " + number(unpacked.problem.first) + " of its " +
                    number(size) + " bytes"};
    }
    // Everything up to the end of the stream counts as used, header and table included. With 900
    // of 1,000 bytes used the score is 0.9, so a few stray bytes cost little and a long tail costs
    // much.
    const std::size_t used = unpacked.layout.streamOffset + unpacked.streamUsed;
    if (used == bytes.size()) return {1, ""};
    return {static_cast<double>(used) / static_cast<double>(bytes.size()),
            "a packed file with " + number(bytes.size() - used) + " bytes after its bit stream"};
}

// Settles on one reading, gathers the whole report in memory and prints it in one go, with the
// verdict after it. Only then does it complain about a picture that was not written.
int Inspect(const std::string& path, const std::string& as, std::size_t offset, bool verbose,
            const std::string& png, unsigned zoom) {
    // The limit applies to what is left after offset, so an asset near the end of a larger file
    // can still be looked into.
    const auto bytes = ReadFile(path, 64u << 20, offset);
    if (!bytes) return 1;
    Report report;
    report.out << path << (offset ? " at offset " + std::to_string(offset) : "") << ": " << bytes->size()
               << " bytes\n";
    std::string kind = as;
    if (kind == "auto") {
        // No magic number: the file is read both ways, and the reading that
        // holds, or else the nearer one, is the one reported.
        const Reading font = AsFont(*bytes);
        const Reading packed = AsPacked(*bytes);
        // A font that holds wins even if the packed reading holds too. When neither holds, the
        // higher score wins: a font at 0.5 loses to a packed file at 0.9 but wins a tie at 0.5.
        // With both at 0 the choice is packed, which the message below relies on.
        if (font.nearness == 1 || (packed.nearness < 1 && font.nearness >= packed.nearness && font.nearness > 0)) {
            kind = "font";
        } else {
            kind = "packed";
        }
        const Reading& chosen = kind == "font" ? font : packed;
        const Reading& other = kind == "font" ? packed : font;
        // Explains the choice only when neither reading holds, since a reading that holds speaks
        // for itself. A kind given with --as skips all of this.
        if (font.nearness < 1 && packed.nearness < 1) {
            if (chosen.nearness > 0) {
                report.out << "Read as " << chosen.shortfall << ": nearer that than " << other.shortfall << '\n';
            } else {
                report.out << "Neither a font file nor a packed file: " << font.shortfall << "; "
                           << packed.shortfall << '\n'
                           << "  (shown below as a packed file; --as font shows it as a font)\n";
            }
        }
    }
    if (kind == "font") {
        FontReport(report, *bytes, false, png, zoom);
    } else {
        PackedReport(report, *bytes, verbose, png, zoom);
    }
    std::cout << report.out.str();
    std::cout << (report.ok ? "Every rule holds.\n" : "Some rules are broken.\n");
    // Pushes the report out before Fail writes to the error stream, so that the two stay in order
    // on one terminal.
    std::cout.flush();
    // A report that stopped early at a broken rule has not recorded why there is no picture, so
    // the reason is filled in here.
    if (!png.empty() && !report.sheetWritten && report.sheetError.empty()) {
        report.sheetError = "no picture written to " + png + ": the file breaks the rules above";
    }
    // A picture that was asked for and not written makes the exit status 1 even when every rule
    // holds.
    if (!report.sheetError.empty()) {
        Fail(report.sheetError);
        return 1;
    }
    return report.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Makes and looks into the graphics library's asset files: packed files, font files and packed "
                 "font files.",
                 kProgram};
    command_line::Use(app);
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string(kProgram) + " " + CF_VERSION, "Show the version and end");
    // The subcommands share these variables. That works because exactly one subcommand is
    // required, so only its options are filled in.
    std::string input, output, name, as = "auto", png;
    int colour = 15;
    unsigned scale = 1, zoom = 4;
    bool packed = false, verbose = false;
    // Signed, unlike inspectOffset, because an offset counted from the end of the file may have to
    // be negative.
    std::int32_t offset = 0;
    std::int16_t origin = 0;
    std::size_t inspectOffset = 0;

    auto* pack = app.add_subcommand("pack", "Packs any file of 1 to 65535 bytes into a packed file");
    pack->add_option("INPUT", input, "The file to pack")->required();
    pack->add_option("OUTPUT", output, "The packed file to write")->required();
    pack->add_option("--name", name, "The 8.3 name kept in the packed file (default: made from INPUT's name)")
        ->option_text("NAME");

    auto* unpack = app.add_subcommand("unpack", "Unpacks a packed file, as the library's unpacker does");
    unpack->add_option("INPUT", input, "The packed file, or a file holding one")->required();
    unpack->add_option("OUTPUT", output, "The file to write the unpacked bytes to")->required();
    unpack->add_option("--offset", offset, "Where the packed file starts, from --origin (default 0)")
        ->option_text("BYTES");
    unpack->add_option("--origin", origin, "0: from the start (the default), 1: from the current position, 2: from the end")
        ->check(CLI::Range(0, 2))
        ->option_text("0|1|2");

    auto* font = app.add_subcommand("font", "Makes a font file of the text renderer's 75 glyphs from a Linux console font");
    font->add_option("INPUT", input, "A PSF1 or PSF2 console font, gzip'd or not (see /usr/share/consolefonts)")
        ->required();
    font->add_option("OUTPUT", output, "The font file to write")->required();
    // 0 is left out because it marks clear pixels, and a glyph in that colour would vanish. The
    // upper limit lets MakeFont narrow the value to one byte without loss.
    font->add_option("--colour", colour, "The colour index of a set pixel, 1 to 255 (default 15); clear pixels are 0, transparent")
        ->check(CLI::Range(1, 255))
        ->option_text("1-255");
    font->add_option("--scale", scale, "Draw each pixel as N x N pixels, 1 to 16 (default 1)")
        ->check(CLI::Range(1, 16))
        ->option_text("N");
    font->add_flag("--packed", packed, "Write a packed font file");

    auto* inspect = app.add_subcommand("inspect", "Shows a font file's or packed file's header and table and checks every rule");
    inspect->add_option("FILE", input, "The file to look into")->required();
    inspect->add_option("--as", as, "font, packed, or auto (the default: the reading that holds, or else the nearer one)")
        ->check(CLI::IsMember({"auto", "font", "packed"}))
        ->option_text("KIND");
    // The option is unsigned, so a leading minus is caught here as text and gets a message of its
    // own. A validator reports success by returning an empty string.
    inspect->add_option("--offset", inspectOffset, "Where the asset starts in FILE (default 0)")
        ->check(CLI::Validator(
            [](const std::string& value) {
                return value.starts_with('-') ? std::string("an offset into FILE is 0 or more, not ") + value
                                              : std::string();
            },
            "OFFSET"))
        ->option_text("BYTES");
    inspect->add_flag("--table", verbose, "List every entry of a packed file's decode table");
    inspect->add_option("--png", png, "Draw the font's glyphs, 15 a row, into this PNG file")->option_text("FILE");
    inspect->add_option("--zoom", zoom, "Pixels per font pixel in the PNG, 1 to 32 (default 4)")
        ->check(CLI::Range(1, 32))
        ->option_text("N");

    app.footer(
        "Each command reads regular files only. An output that is a FIFO or a device is\n"
        "written in place: a FIFO with no reader is refused at once; one whose reader\n"
        "stops reading holds assetkit until it reads again, as with any pipe.\n\n"
        "Exit status: 0 on success (for inspect: every rule holds), 1 on a failure or a\n"
        "broken rule, 2 on wrong usage.\n\n"
        "Examples:\n"
        "  assetkit font /usr/share/consolefonts/Lat15-VGA16.psf.gz demo.fnt --colour 14\n"
        "  assetkit font /usr/share/consolefonts/Uni2-Terminus20x10.psf.gz big.pfn \\\n"
        "      --packed --scale 2\n"
        "  assetkit inspect big.pfn --png big.png\n"
        "  assetkit pack notes.txt notes.pak\n"
        "  assetkit unpack notes.pak notes.txt");
    // A word where the command goes that names none: say which word.
    const auto isCommand = [&](const std::string& word) {
        // Called with a filter, get_subcommands goes through all defined subcommands; without one
        // it would return only those already parsed, and nothing has been parsed yet.
        const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
        return std::any_of(commands.begin(), commands.end(), [&](const CLI::App* c) { return c->check_name(word); });
    };
    // A first word with a leading dash is left to the parser, so that options such as --version
    // still work without a command.
    if (argc > 1 && argv[1][0] != '-' && !isCommand(argv[1])) {
        std::cerr << kProgram << ": " << argv[1] << ": no such command; the commands are pack, unpack, font and inspect "
                  << "(see " << kProgram << " --help)\n";
        return 2;
    }
    // A status that comes back here ends the program with that value before any command runs.
    if (const auto status = command_line::Parse(app, argc, argv)) return *status;
    // A subcommand tests true when it was named on the command line. The last return needs no
    // test, because one of the four is required and the other three have been ruled out.
    if (*pack) return Pack(input, output, name);
    if (*unpack) return Unpack(input, output, offset, origin);
    if (*font) return MakeFont(input, output, colour, scale, packed);
    return Inspect(input, as, inspectOffset, verbose, png, zoom);
}
