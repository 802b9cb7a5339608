#include "assets/unpack_core.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "assets/asset_format.h"

std::string PackedMessage(const PackedProblem& problem, std::string_view path) {
    const std::string name(path);
    const char* p = name.c_str();
    const auto a = static_cast<unsigned long>(problem.first);
    const auto b = static_cast<unsigned long>(problem.second);
    const auto c = static_cast<unsigned long>(problem.third);
    switch (problem.fault) {
        case PackedFault::kNone: return {};
        case PackedFault::kOpen: return AssetFormat("Unable to open %s\n", p);
        case PackedFault::kName: return AssetFormat("Unable to read original filename from %s\n", p);
        case PackedFault::kElementCount: return AssetFormat("Unable to read number of array elements from %s\n", p);
        case PackedFault::kByteCount: return AssetFormat("Unable to read original byte count from %s\n", p);
        case PackedFault::kTable: return AssetFormat("Unable to read decode table from %s\n", p);
        case PackedFault::kTooManyEntries:
            return AssetFormat("Decode table of %lu entries in %s is more than the 520 the unpacker holds\n", a, p);
        case PackedFault::kSizeOutOfRange:
            return AssetFormat("Original byte count %lu in %s is outside 1 to 65535\n", a, p);
        case PackedFault::kChildOutOfRange:
            if (c == 0)
                return AssetFormat(
                    "Decode table entry %lu in %s points to entry %lu, but the table holds only its root\n", a, p, b);
            return AssetFormat("Decode table entry %lu in %s points to entry %lu, outside entries 1 to %lu\n", a, p, b,
                               c);
        case PackedFault::kCycle:
            return AssetFormat(
                "Decode table in %s loops: a walk from entry %lu comes back to it and never reaches a leaf\n", p, a);
        case PackedFault::kStreamEnded:
            return AssetFormat("Bit stream in %s ends after %lu of its %lu bytes\n", p, a, b);
        case PackedFault::kOutputTooSmall:
            return AssetFormat("Original byte count %lu in %s is more than the %lu bytes of the buffer\n", a, p, b);
        case PackedFault::kNoHeader:
            if (name.empty()) return "No packed header was read before the bit stream\n";
            return AssetFormat("No packed header was read from %s before its bit stream\n", p);
        case PackedFault::kNotRegular: return AssetFormat("Unable to open %s: not a regular file\n", p);
        case PackedFault::kSeek: {
            const auto offset = static_cast<long>(static_cast<std::int32_t>(problem.first));
            const auto origin = static_cast<std::int16_t>(problem.second);
            switch (origin) {
                case 0: return AssetFormat("Unable to seek to offset %ld from the start of %s\n", offset, p);
                case 1: return AssetFormat("Unable to seek to offset %ld from the current position in %s\n", offset, p);
                case 2: return AssetFormat("Unable to seek to offset %ld from the end of %s\n", offset, p);
                default: return AssetFormat("Unable to seek in %s: origin %d is none of 0, 1 and 2\n", p, int{origin});
            }
        }
    }
    return {};
}

PackedProblem SeekProblem(std::int32_t offset, std::int16_t origin) {
    return {PackedFault::kSeek, static_cast<std::uint32_t>(offset), static_cast<std::uint16_t>(origin)};
}

PackedProblem CheckElementCount(std::uint16_t elementCount) {
    // n + 1 in 32 bits: in 16 bits an n of 65,535 wraps to a table of none.
    const std::uint32_t entries = std::uint32_t{elementCount} + 1;
    if (entries > DECODE_TABLE_CAPACITY) return {PackedFault::kTooManyEntries, entries};
    return {};
}

PackedProblem CheckUnpackedSize(std::uint32_t unpackedSize) {
    if (unpackedSize == 0 || unpackedSize > PACKED_MAX_UNPACKED_SIZE)
        return {PackedFault::kSizeOutOfRange, unpackedSize};
    return {};
}

TableCheck CheckDecodeTable(std::span<const DecodeNode> table) {
    if (table.empty() || table.size() > DECODE_TABLE_CAPACITY) {
        return {{PackedFault::kTooManyEntries, static_cast<std::uint32_t>(table.size())}};
    }
    const auto n = static_cast<std::uint32_t>(table.size() - 1);
    for (std::uint32_t k = 0; k <= n; ++k) {
        const DecodeNode& node = table[k];
        if (node.IsLeaf()) continue;
        for (const std::uint16_t child : {node.childOne, node.childZero}) {
            if (child < 1 || child > n) return {{PackedFault::kChildOutOfRange, k, child, n}};
        }
    }
    // Every walk steps from the root, so its childZero is read even when it
    // is a leaf: 0 comes back to the root and yields it, others lead on.
    if (table[0].IsLeaf() && table[0].childZero > n) return {{PackedFault::kChildOutOfRange, 0, table[0].childZero, n}};

    // Depth-first from the root, one child at a time: an inner entry met
    // again while it is still on the path is a loop. An entry is marked as
    // on the path only while its own walk is searched, so one reached by two
    // routes (a shared subtree) is no loop. Height = longest walk, in steps,
    // to a leaf.
    enum : std::uint8_t { kUnseen, kOnPath, kDone };
    std::array<std::uint8_t, DECODE_TABLE_CAPACITY> mark{};
    std::array<std::uint32_t, DECODE_TABLE_CAPACITY> height{};
    struct Visit {
        std::uint16_t entry;
        std::uint8_t nextChild;  // 0 childOne, 1 childZero, 2 both searched
    };
    std::array<Visit, DECODE_TABLE_CAPACITY> stack{};
    std::size_t depth = 0;
    // From the root first, then from every entry not yet searched: a loop
    // that no walk from the root reaches is refused all the same, as an
    // unreachable child out of range is.
    for (std::uint32_t start = 0; start <= n; ++start) {
        if (mark[start] != kUnseen || (start != 0 && table[start].IsLeaf())) continue;
        stack[depth++] = {static_cast<std::uint16_t>(start), 0};
        mark[start] = kOnPath;
        while (depth > 0) {
            Visit& visit = stack[depth - 1];
            const DecodeNode& node = table[visit.entry];
            if (visit.nextChild < 2) {
                const std::uint16_t child = visit.nextChild++ == 0 ? node.childOne : node.childZero;
                if (table[child].IsLeaf() || mark[child] == kDone) continue;
                if (mark[child] == kOnPath) return {{PackedFault::kCycle, child}};
                mark[child] = kOnPath;
                stack[depth++] = {child, 0};  // the entries on the path are distinct, so this fits
                continue;
            }
            std::uint32_t h = 0;
            for (const std::uint16_t child : {node.childOne, node.childZero}) {
                h = std::max(h, table[child].IsLeaf() ? 1 : 1 + height[child]);
            }
            height[visit.entry] = h;
            mark[visit.entry] = kDone;
            --depth;
        }
    }
    return {{}, height[0]};
}

DecodeOutcome DecodeByTreeWalk(std::span<const DecodeNode> table, std::span<const std::uint8_t> stream,
                               std::span<std::uint8_t> output) {
    DecodeOutcome outcome;
    if (output.empty()) return outcome;
    std::uint16_t node = 0;
    for (const std::uint8_t streamByte : stream) {
        ++outcome.streamUsed;
        for (int bit = 7; bit >= 0; --bit) {
            node = ((streamByte >> bit) & 1) ? table[node].childOne : table[node].childZero;
            if (table[node].IsLeaf()) {
                output[outcome.yielded++] = static_cast<std::uint8_t>(table[node].value & 0xFF);
                node = 0;
                if (outcome.yielded == output.size()) return outcome;
            }
        }
    }
    outcome.problem = {PackedFault::kStreamEnded, static_cast<std::uint32_t>(outcome.yielded),
                       static_cast<std::uint32_t>(output.size())};
    return outcome;
}

namespace {

// The fast decoder looks the next kLookupBits bits of the stream up in a
// table built from the tree: each entry holds the bytes of the whole codes
// that start at the root and fit in those bits (at most one per bit), and how
// many bits they take. Codes longer than the lookup continue bit by bit from
// the entry's node.
constexpr int kLookupBits = 11;
constexpr std::size_t kMaxPerLookup = 12;  // room for kLookupBits one-bit codes
static_assert(kLookupBits <= static_cast<int>(kMaxPerLookup));

// 16 bytes, stored whole into the output, which then advances by count: the
// bytes past the codes are overwritten by what follows.
struct LookupEntry {
    std::array<std::uint8_t, kMaxPerLookup> bytes{};
    std::uint8_t count = 0;
    std::uint8_t bits = 0;   // bits of the whole codes, or kLookupBits when count is 0
    std::uint16_t node = 0;  // where the walk stands after kLookupBits bits, when count is 0
};
constexpr std::size_t kEntryStore = sizeof(LookupEntry);
static_assert(kEntryStore == 16);
// Lookups between two refills of the 57-bit window.
constexpr int kLookupsPerRefill = 57 / kLookupBits;

// Entries for patterns of r bits at (1 << r) + pattern, r from 0 to
// kLookupBits; the decoder looks up the last level.
using LookupTable = std::array<LookupEntry, std::size_t{2} << kLookupBits>;
constexpr std::size_t kLookupLevel = std::size_t{1} << kLookupBits;

// The first code of each kLookupBits-bit pattern: its byte and length, or,
// for a code longer than the pattern, length 0 and the node reached.
struct FirstCode {
    std::uint8_t byte = 0;
    std::uint8_t length = 0;
    std::uint16_t node = 0;
};
using FirstCodes = std::array<FirstCode, std::size_t{1} << kLookupBits>;

// Down the tree to kLookupBits steps, filling each leaf's run of patterns.
// A checked table has no loop, and the depth is bounded, so this ends.
void FillFirstCodes(std::span<const DecodeNode> table, FirstCodes& first, std::uint16_t node, std::size_t code,
                    int depth) {
    for (const int bit : {1, 0}) {
        const std::uint16_t child = bit ? table[node].childOne : table[node].childZero;
        const std::size_t childCode = (code << 1) | static_cast<std::size_t>(bit);
        const int childDepth = depth + 1;
        if (table[child].IsLeaf()) {
            const std::size_t from = childCode << (kLookupBits - childDepth);
            const FirstCode leaf{static_cast<std::uint8_t>(table[child].value & 0xFF),
                                 static_cast<std::uint8_t>(childDepth), 0};
            std::fill_n(first.begin() + static_cast<std::ptrdiff_t>(from), std::size_t{1} << (kLookupBits - childDepth),
                        leaf);
        } else if (childDepth == kLookupBits) {
            first[childCode] = {0, 0, child};
        } else {
            FillFirstCodes(table, first, child, childCode, childDepth);
        }
    }
}

// Built from the short end: the codes that fit in the last r bits of a
// pattern are its first code followed by the codes that fit in the r - l
// bits after it, so each entry is one first-code look-up and one copy.
void BuildLookup(std::span<const DecodeNode> table, LookupTable& lookup) {
    FirstCodes first;
    FillFirstCodes(table, first, 0, 0, 0);
    lookup[1] = LookupEntry{};  // r = 0: no code fits
    for (int r = 1; r <= kLookupBits; ++r) {
        for (std::size_t pattern = 0; pattern < (std::size_t{1} << r); ++pattern) {
            const FirstCode& code = first[pattern << (kLookupBits - r)];
            LookupEntry& entry = lookup[(std::size_t{1} << r) + pattern];
            if (code.length == 0 || code.length > r) {
                entry = LookupEntry{};
                if (r == kLookupBits) {
                    entry.bits = kLookupBits;
                    entry.node = code.node;
                }
                continue;
            }
            const int rest = r - code.length;
            const LookupEntry& after = lookup[(std::size_t{1} << rest) + (pattern & ((std::size_t{1} << rest) - 1))];
            entry.bytes[0] = code.byte;
            std::memcpy(entry.bytes.data() + 1, after.bytes.data(), kMaxPerLookup - 1);
            entry.count = static_cast<std::uint8_t>(1 + after.count);
            entry.bits = static_cast<std::uint8_t>(code.length + after.bits);
            entry.node = 0;
        }
    }
}

// The stream as a supply of bits, most significant first, held in a 64-bit
// window whose top bit is the next one.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> stream) : stream_(stream) {}

    // Tops the window up to at least 57 bits while stream bytes remain.
    void Refill() {
        if (stream_.size() - position_ >= 8) {
            std::uint64_t next;
            std::memcpy(&next, stream_.data() + position_, 8);
            if constexpr (std::endian::native == std::endian::little) next = __builtin_bswap64(next);
            window_ |= next >> available_;
            position_ += (63 - available_) >> 3;
            available_ |= 56;
            return;
        }
        while (available_ <= 56 && position_ < stream_.size()) {
            window_ |= std::uint64_t{stream_[position_++]} << (56 - available_);
            available_ += 8;
        }
    }
    unsigned Available() const { return available_; }
    std::uint64_t Peek(unsigned bits) const { return window_ >> (64 - bits); }
    void Consume(unsigned bits) {
        window_ <<= bits;
        available_ -= bits;
    }
    // Stream bytes of which at least one bit has been taken.
    std::size_t Used() const { return position_ - available_ / 8; }

private:
    std::span<const std::uint8_t> stream_;
    std::size_t position_ = 0;
    std::uint64_t window_ = 0;
    unsigned available_ = 0;
};

}  // namespace

DecodeOutcome DecodePackedStream(std::span<const DecodeNode> table, std::span<const std::uint8_t> stream,
                                 std::span<std::uint8_t> output) {
    DecodeOutcome outcome;
    if (output.empty()) return outcome;
    LookupTable lookup;
    BuildLookup(table, lookup);

    BitReader reader(stream);
    std::uint8_t* out = output.data();
    std::size_t remaining = output.size();
    // Finishes one code bit by bit from a node; false when the stream ends.
    const auto walk = [&](std::uint16_t node) {
        for (;;) {
            if (reader.Available() == 0) {
                reader.Refill();
                if (reader.Available() == 0) return false;
            }
            node = reader.Peek(1) ? table[node].childOne : table[node].childZero;
            reader.Consume(1);
            if (table[node].IsLeaf()) {
                *out++ = static_cast<std::uint8_t>(table[node].value & 0xFF);
                --remaining;
                return true;
            }
        }
    };

    bool streamLeft = true;
    // Each refill leaves at least 57 bits while the stream lasts, enough for
    // kLookupsPerRefill lookups; each entry's bits lie within the window.
    constexpr std::size_t kRoom = kEntryStore * kLookupsPerRefill;
    while (streamLeft && remaining >= kRoom) {
        reader.Refill();
        if (reader.Available() < kLookupBits * kLookupsPerRefill) break;
        for (int i = 0; i < kLookupsPerRefill; ++i) {
            const LookupEntry& entry = lookup[kLookupLevel + static_cast<std::size_t>(reader.Peek(kLookupBits))];
            reader.Consume(entry.bits);
            if (entry.count == 0) {
                streamLeft = walk(entry.node);
                break;
            }
            std::memcpy(out, &entry, kEntryStore);
            out += entry.count;
            remaining -= entry.count;
        }
    }
    // The last few bytes, and the end of the stream, bit by bit.
    while (streamLeft && remaining > 0) streamLeft = walk(0);

    outcome.yielded = output.size() - remaining;
    outcome.streamUsed = reader.Used();
    if (remaining != 0) {
        outcome.problem = {PackedFault::kStreamEnded, static_cast<std::uint32_t>(outcome.yielded),
                           static_cast<std::uint32_t>(output.size())};
    }
    return outcome;
}

PackedLayout ParsePackedLayout(std::span<const std::uint8_t> file) {
    PackedLayout layout;
    const auto fail = [&](PackedProblem problem) {
        layout.problem = problem;
        return layout;
    };
    if (file.size() < 13) return fail({PackedFault::kName});
    if (file.size() < 15) return fail({PackedFault::kElementCount});
    // Checked in the order the unpacker reads: the count before the size.
    if (const auto problem = CheckElementCount(GfxReadWord(file, 13)); !problem.Ok()) return fail(problem);
    if (file.size() < PACKED_HEADER_SIZE) return fail({PackedFault::kByteCount});
    layout.header = PackedHeaderFromBytes(file.first<PACKED_HEADER_SIZE>());
    if (const auto problem = CheckUnpackedSize(layout.header.unpackedSize); !problem.Ok()) return fail(problem);
    const std::size_t entries = std::size_t{layout.header.elementCount} + 1;
    if (file.size() - PACKED_HEADER_SIZE < entries * DECODE_NODE_SIZE) return fail({PackedFault::kTable});
    layout.table.reserve(entries);
    for (std::size_t k = 0; k < entries; ++k) {
        layout.table.push_back(
            DecodeNodeFromBytes(file.subspan(PACKED_HEADER_SIZE + k * DECODE_NODE_SIZE).first<DECODE_NODE_SIZE>()));
    }
    const TableCheck check = CheckDecodeTable(layout.table);
    if (!check.problem.Ok()) return fail(check.problem);
    layout.maxCodeLength = check.maxCodeLength;
    layout.streamOffset = PACKED_HEADER_SIZE + entries * DECODE_NODE_SIZE;
    return layout;
}

UnpackedBytes UnpackBytes(std::span<const std::uint8_t> file) {
    UnpackedBytes result;
    result.layout = ParsePackedLayout(file);
    if (!result.layout.problem.Ok()) {
        result.problem = result.layout.problem;
        return result;
    }
    result.bytes.resize(result.layout.header.unpackedSize);
    const DecodeOutcome outcome =
        DecodePackedStream(result.layout.table, file.subspan(result.layout.streamOffset), result.bytes);
    result.problem = outcome.problem;
    result.streamUsed = outcome.streamUsed;
    return result;
}
