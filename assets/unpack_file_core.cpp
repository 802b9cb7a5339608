/*
 * Unpacks a packed file in two steps that share one UnpackSession. The header step opens the file,
 * seeks, reads the header and decode table and checks both; the bit step then reads the stream
 * from where the first step left it and decodes into the output. The session's headerRead flag
 * joins them: it is set only after the last check passes and is used up by one decode.
 */
#include "assets/unpack_file_core.h"

#include <span>
#include <vector>

PackedProblem OpenPackedStep(UnpackSession& session) {
    // Cleared before the open, so a failed open cannot leave an earlier file's header usable by
    // DecodeBitsStep.
    session.headerRead = false;
    switch (session.stream.Open(session.path.c_str())) {
        case AssetOpen::kOpened: break;
        case AssetOpen::kCannotOpen: return {PackedFault::kOpen};
        case AssetOpen::kNotRegular: return {PackedFault::kNotRegular};
    }
    if (!session.stream.Seek(session.offset, session.origin)) {
        session.stream.Close();
        return SeekProblem(session.offset, session.origin);
    }
    return {};
}

PackedProblem ReadPackedHeaderStep(UnpackSession& session) {
    if (const auto problem = OpenPackedStep(session); !problem.Ok()) return problem;
    return ReadPackedHeaderFrom(session);
}

PackedProblem ReadPackedHeaderFrom(UnpackSession& session) {
    // Cleared here too, since this step can be entered directly on a stream that is already open.
    session.headerRead = false;
    const auto fail = [&](PackedProblem problem) {
        session.stream.Close();
        return problem;
    };
    std::array<std::uint8_t, PACKED_HEADER_SIZE> bytes{};
    const std::span<std::uint8_t> all(bytes);
    if (session.stream.Read(all.subspan(0, 13)) != 13) return fail({PackedFault::kName});
    if (session.stream.Read(all.subspan(13, 2)) != 2) return fail({PackedFault::kElementCount});
    // Parsed early for elementCount alone, while the last four bytes are still zero; a bad count
    // is thus refused before a missing byte count.
    session.header = PackedHeaderFromBytes(std::span<const std::uint8_t, PACKED_HEADER_SIZE>(bytes));
    if (const auto problem = CheckElementCount(session.header.elementCount); !problem.Ok()) return fail(problem);
    if (session.stream.Read(all.subspan(15, 4)) != 4) return fail({PackedFault::kByteCount});
    session.header = PackedHeaderFromBytes(std::span<const std::uint8_t, PACKED_HEADER_SIZE>(bytes));
    if (const auto problem = CheckUnpackedSize(session.header.unpackedSize); !problem.Ok()) return fail(problem);
    // This bound keeps the output span in DecodeBitsStep inside the caller's buffer. The cast
    // below loses nothing, as capacity is less than unpackedSize here.
    if (session.header.unpackedSize > session.capacity) {
        return fail(
            {PackedFault::kOutputTooSmall, session.header.unpackedSize, static_cast<std::uint32_t>(session.capacity)});
    }

    // An elementCount of 255 means 256 entries, numbered 0 to 255.
    const std::size_t entries = std::size_t{session.header.elementCount} + 1;
    std::array<std::uint8_t, DECODE_TABLE_CAPACITY * DECODE_NODE_SIZE> tableBytes{};
    if (session.stream.Read(std::span(tableBytes).first(entries * DECODE_NODE_SIZE)) != entries * DECODE_NODE_SIZE) {
        return fail({PackedFault::kTable});
    }
    for (std::size_t k = 0; k < entries; ++k) {
        session.table[k] = DecodeNodeFromBytes(
            std::span<const std::uint8_t>(tableBytes).subspan(k * DECODE_NODE_SIZE).first<DECODE_NODE_SIZE>());
    }
    // Only this file's entries are checked; those beyond may remain from an earlier use of the
    // session.
    const TableCheck check = CheckDecodeTable(std::span(session.table).first(entries));
    if (!check.problem.Ok()) return fail(check.problem);
    session.maxCodeLength = check.maxCodeLength;
    session.headerRead = true;
    return {};
}

PackedProblem DecodeBitsStep(UnpackSession& session) {
    if (!session.headerRead) return {PackedFault::kNoHeader};
    // One header allows one decode: a second call gets kNoHeader until a header step succeeds
    // again.
    session.headerRead = false;
    // No walk is longer than the tree is deep, so the stream needs at most
    // this many bytes; a hostile file cannot make us read more.
    const std::size_t needed = (std::size_t{session.header.unpackedSize} * session.maxCodeLength + 7) / 8;
    std::vector<std::uint8_t> stream(needed);
    // A short read is no error yet. With 1000 bytes to yield and codes of up to 9 bits, needed is
    // 1125, but shorter codes may take far fewer; the decoder reports kStreamEnded if the bits
    // really run out.
    stream.resize(session.stream.Read(stream));
    session.stream.Close();
    const std::size_t entries = std::size_t{session.header.elementCount} + 1;
    return DecodePackedStream(std::span(session.table).first(entries), stream,
                              std::span(session.output, session.header.unpackedSize))
        .problem;
}

PackedProblem UnpackFileCore(const char* path, std::span<std::uint8_t> output, std::int32_t offset,
                             std::int16_t origin) {
    // A session per call, so nothing carries over between unpackings. The path must not be null,
    // as a std::string is assigned from it.
    UnpackSession session;
    session.path = path;
    session.output = output.data();
    session.capacity = output.size();
    session.offset = offset;
    session.origin = origin;
    if (const auto problem = ReadPackedHeaderStep(session); !problem.Ok()) return problem;
    return DecodeBitsStep(session);
}
