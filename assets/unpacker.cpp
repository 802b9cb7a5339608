/*
 * Runs each unpacking on a single static session and turns its problem into a printed message and
 * a result of 0 or 1. Both public unpack functions go through Unpack, which fills the session and
 * then calls the header and decode steps in that order. Because the session is shared, calls must
 * not overlap.
 */
#include "assets/unpacker.h"

#include <cstdio>
#include <string>

#include "assets/unpack_file_core.h"

namespace {

UnpackSession& Unpacker() {
    static UnpackSession session;
    return session;
}

std::uint16_t Report(const PackedProblem& problem) {
    if (problem.Ok()) return 0;
    // The path comes from the session, so it has to be set before a step can report.
    std::fputs(PackedMessage(problem, Unpacker().path).c_str(), stdout);
    std::fflush(stdout);
    return 1;
}

std::uint16_t Unpack(const char* operation, const char* path, std::uint8_t* output, std::size_t outputSize,
                     std::int32_t offset, std::int16_t origin) {
    // Nothing to open or nowhere to write: refused like a file that is not there.
    const char* missing = path == nullptr ? "no file name" : output == nullptr ? "no output buffer" : nullptr;
    // Tested before the session is touched, because its path cannot be assigned from null. If both
    // are null, the file name is the one reported.
    if (missing != nullptr) {
        std::printf("%s: %s\n", operation, missing);
        std::fflush(stdout);
        return 1;
    }
    UnpackSession& session = Unpacker();
    session.path = path;
    session.output = output;
    session.capacity = outputSize;
    session.offset = offset;
    session.origin = origin;
    // The header step has already printed its message and closed the stream; going on to decode
    // would print a second one for kNoHeader.
    if (GfxReadPackedHeader() != 0) return 1;
    const std::uint16_t result = GfxDecodeBits();
    session.stream.Close();
    return result;
}

}  // namespace

std::uint16_t GfxReadPackedHeader() { return Report(ReadPackedHeaderStep(Unpacker())); }

std::uint16_t GfxDecodeBits() { return Report(DecodeBitsStep(Unpacker())); }

std::uint16_t GfxUnpackFile(const char* path, std::uint8_t* output, std::int32_t offset, std::int16_t origin) {
    // The caller vouches for the room, as it always did.
    return Unpack("GfxUnpackFile", path, output, PACKED_MAX_UNPACKED_SIZE, offset, origin);
}

std::uint16_t GfxUnpackFileSized(const char* path, std::uint8_t* output, std::size_t outputSize, std::int32_t offset,
                                 std::int16_t origin) {
    return Unpack("GfxUnpackFileSized", path, output, outputSize, offset, origin);
}
