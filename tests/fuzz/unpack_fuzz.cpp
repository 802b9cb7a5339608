// Fuzz target for the unpacker core: any bytes as a packed file, unpacked in
// memory and from a file, by the table-driven decoder and by the tree walk.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "assets/pack.h"
#include "assets/unpack_core.h"
#include "assets/unpack_file_core.h"
#include "tests/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzFile file;
    const std::span<const std::uint8_t> input(data, size);
    const UnpackedBytes unpacked = UnpackBytes(input);
    Require(unpacked.problem.Ok() || !PackedMessage(unpacked.problem, "f").empty());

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
    std::vector<std::uint8_t> output(PACKED_MAX_UNPACKED_SIZE, 0);
    const PackedProblem fromFile = UnpackFileCore(file.Hold(input), output.data(), output.size(), 0, 0);
    Require(fromFile == (unpacked.problem.fault == PackedFault::kNone ? PackedProblem{} : unpacked.problem));

    if (unpacked.problem.Ok()) {
        Require(unpacked.bytes.size() == unpacked.layout.header.unpackedSize);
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
