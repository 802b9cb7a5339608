// The unpacker over a file: the two steps of an unpacking (header and table,
// then the bit stream) on a session of their own. Never prints, never exits;
// the unpacker's operations (unpacker.h) and the packed font loader print
// the messages of the problems these give.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "assets/asset_stream.h"
#include "assets/packed_format.h"
#include "assets/unpack_core.h"

struct UnpackSession {
    std::string path;
    std::uint8_t* output = nullptr;
    std::size_t capacity = 0;  // bytes of room at output
    std::int32_t offset = 0;
    std::int16_t origin = 0;
    AssetStream stream;
    PackedHeader header;
    std::array<DecodeNode, DECODE_TABLE_CAPACITY> table{};
    std::uint32_t maxCodeLength = 0;
    bool headerRead = false;  // header and table checked, the stream at the bit stream
};

// Opens the file (a regular file only, never waiting on a FIFO) and seeks to
// (offset, origin). On a problem no stream is left open.
PackedProblem OpenPackedStep(UnpackSession& session);

// Reads and checks the header and the table from the session's open stream.
// On success the stream stands at the first byte of the bit stream; on a
// problem it is closed.
PackedProblem ReadPackedHeaderFrom(UnpackSession& session);

// Both of the above.
PackedProblem ReadPackedHeaderStep(UnpackSession& session);

// Decodes the bit stream into the output, from its byte 0, and closes the
// stream. Refused unless the header step has just succeeded, so that no
// unchecked table is ever walked.
PackedProblem DecodeBitsStep(UnpackSession& session);

// Both steps: unpacks the packed file found at (offset, origin) in path into
// output, refusing one whose unpackedSize is more than output holds.
PackedProblem UnpackFileCore(const char* path, std::span<std::uint8_t> output, std::int32_t offset,
                             std::int16_t origin);
