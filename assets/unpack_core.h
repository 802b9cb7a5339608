// The unpacker's core: checks of a packed header and its decode table, and
// the decoding of the bit stream. Works on bytes, never prints, never exits;
// the unpacker's operations, the packed font loader, the tools and the fuzz
// targets all stand on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/packed_format.h"

// Why a packed file was refused. The first six carry the unpacker's original
// messages; the others are refusals of what would read or write out of
// bounds, or never end.
enum class PackedFault : std::uint8_t {
    kNone,
    kOpen,             // the file does not open
    kName,             // fewer than 13 name bytes
    kElementCount,     // no element count
    kByteCount,        // no byte count
    kTable,            // fewer than n + 1 table entries
    kTooManyEntries,   // n + 1 above 520 (first: n + 1)
    kSizeOutOfRange,   // unpackedSize 0 or above 65,535 (first: the size)
    kChildOutOfRange,  // first: entry, second: its child, third: n
    kCycle,            // first: an entry from which a walk comes back to it
    kStreamEnded,      // first: bytes yielded, second: unpackedSize
    kOutputTooSmall,   // first: unpackedSize, second: the room the caller gave
    kNoHeader,         // the bit stream step without a header step that gave 0
    kNotRegular,       // a directory, FIFO or device: no bytes of its own to unpack
    kSeek,             // the seek fails (first: the offset's bits, second: the origin's)
};

struct PackedProblem {
    PackedFault fault = PackedFault::kNone;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t third = 0;
    bool Ok() const { return fault == PackedFault::kNone; }
    bool operator==(const PackedProblem&) const = default;
};

// The message the unpacker prints for a problem, newline included; path
// stands where the format has %s.
std::string PackedMessage(const PackedProblem& problem, std::string_view path);

PackedProblem SeekProblem(std::int32_t offset, std::int16_t origin);

PackedProblem CheckElementCount(std::uint16_t elementCount);
PackedProblem CheckUnpackedSize(std::uint32_t unpackedSize);

struct TableCheck {
    PackedProblem problem;
    std::uint32_t maxCodeLength = 0;  // the longest walk from the root to a leaf, in bits
};
// Every entry, reachable from the root or not, judged alike: an inner
// entry's children in 1 ... n, and every walk from it ends at a leaf. A
// single entry (the root a leaf) passes: every bit yields it.
TableCheck CheckDecodeTable(std::span<const DecodeNode> table);

struct DecodeOutcome {
    PackedProblem problem;
    std::size_t yielded = 0;     // output bytes written
    std::size_t streamUsed = 0;  // stream bytes of which at least one bit was taken
};

// Decodes output.size() bytes from the stream with a table that passed
// CheckDecodeTable. Table-driven; gives the same bytes and the same
// refusals as DecodeByTreeWalk.
DecodeOutcome DecodePackedStream(std::span<const DecodeNode> table, std::span<const std::uint8_t> stream,
                                 std::span<std::uint8_t> output);

// The plain walk down the tree, one bit at a time: the reference for the
// decoder above and for the tests.
DecodeOutcome DecodeByTreeWalk(std::span<const DecodeNode> table, std::span<const std::uint8_t> stream,
                               std::span<std::uint8_t> output);

// A packed file parsed and checked up to the start of its bit stream.
struct PackedLayout {
    PackedProblem problem;
    PackedHeader header;
    std::vector<DecodeNode> table;
    std::uint32_t maxCodeLength = 0;
    std::size_t streamOffset = 0;  // where the bit stream starts
};
PackedLayout ParsePackedLayout(std::span<const std::uint8_t> file);

struct UnpackedBytes {
    PackedProblem problem;
    PackedLayout layout;
    std::vector<std::uint8_t> bytes;  // unpackedSize bytes when the problem is none
    std::size_t streamUsed = 0;
};
// A whole packed file held in memory, unpacked.
UnpackedBytes UnpackBytes(std::span<const std::uint8_t> file);
