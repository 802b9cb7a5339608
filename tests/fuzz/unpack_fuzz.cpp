// Fuzz target for the unpacker core: any bytes as a packed file, unpacked in
// memory and from a file, by the table-driven decoder and by the tree walk.
// Which files are refused is judged by a plain statement of the format's
// rules written here, read straight from the bytes, not by the checks under
// test; and the sized unpacking is given a buffer of exactly the room it
// names, so that a write past it is caught.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "assets/pack.h"
#include "assets/unpack_core.h"
#include "assets/unpack_file_core.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

std::uint32_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8);
}

// Every entry, reachable or not: an inner one's children in 1 ... n, a
// leaf root's childZero in 0 ... n; and every walk from every entry ends at
// a leaf, found as the entries whose walks end, grown until nothing changes.
bool TableKeepsTheRules(std::span<const std::uint8_t> tableBytes, std::size_t entries) {
    const auto child = [&](std::size_t k, int which) { return Word(tableBytes, k * 6 + 2 + 2 * which); };
    const std::size_t n = entries - 1;
    const auto leaf = [&](std::size_t k) { return child(k, 0) == 0; };
    for (std::size_t k = 0; k < entries; ++k) {
        if (leaf(k)) continue;
        for (const int which : {0, 1}) {
            if (child(k, which) < 1 || child(k, which) > n) return false;
        }
    }
    if (leaf(0) && child(0, 1) > n) return false;
    std::vector<bool> ends(entries);
    for (std::size_t k = 0; k < entries; ++k) ends[k] = leaf(k);
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t k = 0; k < entries; ++k) {
            if (!ends[k] && ends[child(k, 0)] && ends[child(k, 1)]) ends[k] = grew = true;
        }
    }
    if (leaf(0) && !ends[child(0, 1)]) return false;
    return std::all_of(ends.begin(), ends.end(), [](bool e) { return e; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzFile file;
    const std::span<const std::uint8_t> input(data, size);
    const UnpackedBytes unpacked = UnpackBytes(input);
    Require(unpacked.problem.Ok() || !PackedMessage(unpacked.problem, "f").empty());

    // Header and table pass exactly when they keep the rules, as read here.
    const std::uint64_t entries = size >= 15 ? std::uint64_t{Word(input, 13)} + 1 : 0;
    const std::uint64_t unpackedSize = size >= 19 ? Word(input, 15) | (std::uint64_t{Word(input, 17)} << 16) : 0;
    const bool layoutSound = size >= 19 && entries <= 520 && unpackedSize >= 1 && unpackedSize <= 65'535 &&
                             size - 19 >= entries * 6 && TableKeepsTheRules(input.subspan(19), entries);
    Require(unpacked.layout.problem.Ok() == layoutSound);

    // The walk down the tree gives the same bytes and the same refusal.
    if (unpacked.layout.problem.Ok()) {
        std::vector<std::uint8_t> walked(unpacked.layout.header.unpackedSize);
        const DecodeOutcome walk =
            DecodeByTreeWalk(unpacked.layout.table, input.subspan(unpacked.layout.streamOffset), walked);
        Require(walk.problem == unpacked.problem);
        Require(walk.streamUsed == unpacked.streamUsed);
        Require(std::equal(walked.begin(), walked.begin() + static_cast<std::ptrdiff_t>(walk.yielded),
                           unpacked.bytes.begin()));
    }

    // From a file, as the unpacker's operations read it: the same outcome.
    const char* path = file.Hold(input);
    std::vector<std::uint8_t> output(PACKED_MAX_UNPACKED_SIZE, 0);
    const PackedProblem fromFile = UnpackFileCore(path, output, 0, 0);
    Require(fromFile == unpacked.problem);

    // Into a buffer of a size of the input's choosing, exactly that large.
    const std::size_t room = size >= 2 ? (input[size - 1] | (input[size - 2] << 8)) : 0;
    std::vector<std::uint8_t> small(room);
    const PackedProblem sized = UnpackFileCore(path, small, 0, 0);
    // The room is looked at once the size is read, before the table.
    const PackedFault fault = unpacked.layout.problem.fault;
    const bool refusedBeforeTheRoom = fault == PackedFault::kName || fault == PackedFault::kElementCount ||
                                      fault == PackedFault::kTooManyEntries || fault == PackedFault::kByteCount ||
                                      fault == PackedFault::kSizeOutOfRange;
    if (!refusedBeforeTheRoom && unpackedSize > room) {
        Require(sized.fault == PackedFault::kOutputTooSmall);
    } else {
        Require(sized == unpacked.problem);
    }
    if (sized.Ok()) Require(std::equal(small.begin(), small.begin() + static_cast<std::ptrdiff_t>(unpackedSize), output.begin()));

    if (unpacked.problem.Ok()) {
        Require(unpacked.bytes.size() == unpackedSize);
        Require(std::equal(unpacked.bytes.begin(), unpacked.bytes.end(), output.begin()));
        // What was unpacked packs and unpacks again to the same bytes.
        const PackOutcome again = PackBytes(unpacked.bytes, *PackedSourceName("again.bin"));
        Require(again.error.empty());
        const UnpackedBytes round = UnpackBytes(again.file);
        Require(round.problem.Ok() && round.bytes == unpacked.bytes);
        Require(round.layout.streamOffset + round.streamUsed == again.file.size());
    }
    return 0;
}
