// The unpacker's operations. Each prints its own message to standard output
// (never changing the display mode) and reports a failure by its result.
// One unpacking runs at a time: the state is the module's own.
#pragma once

#include <cstddef>
#include <cstdint>

// Unpacks the packed file at (offset, origin) in path into output, which
// must have room for its unpackedSize bytes: up to 65,535, which the caller
// vouches for (give it 65,535 bytes, or the size read from the file). 0 when
// it was unpacked, 1 when not (a message has been printed; a null path or
// output is refused so too).
std::uint16_t GfxUnpackFile(const char* path, std::uint8_t* output, std::int32_t offset, std::int16_t origin);

// The same into a buffer of outputSize bytes: a file whose unpackedSize is
// more than that is refused with a message and 1, and nothing is written.
std::uint16_t GfxUnpackFileSized(const char* path, std::uint8_t* output, std::size_t outputSize, std::int32_t offset,
                                 std::int16_t origin);

// The steps of GfxUnpackFile, called only by it, in this order. Each gives
// 0, or 1 after printing its message; after a 1 no stream is left open.
std::uint16_t GfxReadPackedHeader();
std::uint16_t GfxDecodeBits();
