/*
 * Checks its arguments, passes the load to a core function, and carries out the fatal stop the
 * core hands back, if there is one. The checks come first because the cores use the path and the
 * record without testing them for null. Control returns to the caller only when the core gave no
 * stop. The plain and the seeking loaders share a core and differ only in whether they pass a
 * GfxSeek.
 */
#include "assets/loaders.h"

#include <cstdio>
#include <optional>

#include "assets/loaders_core.h"
#include "gfx/gfx.h"
#include "platform/pc.h"

namespace {

[[noreturn]] void Stop(const GfxFatalStop& stop) {
    GfxSetMode(GFX_MODE_TEXT);
    // The lines are already formatted and can hold a path, so they go out as plain text: a '%' in
    // a file name must not be taken for a conversion.
    for (const auto& line : stop.lines) std::fputs(line.c_str(), stdout);
    PcExit(stop.status);
}

void StopOn(const std::optional<GfxFatalStop>& stop) {
    if (stop) Stop(*stop);
}

// A null argument is refused like the graphics library's own: the
// operation and what it lacks, then status 1.
[[noreturn]] void Refuse(const char* operation, const char* problem) {
    GfxSetMode(GFX_MODE_TEXT);
    std::printf("%s: %s\n", operation, problem);
    PcExit(1);
}

void RequirePath(const char* path, const char* operation) {
    if (path == nullptr) Refuse(operation, "no file name");
}

FontRecord& RecordOf(FontRecord* record, const char* operation) {
    if (record == nullptr) Refuse(operation, "no font record");
    return *record;
}

// Without a destination a raw block has nowhere to go, unless nothing is read.
void RequireDestination(const std::uint8_t* destination, std::int16_t width, std::int16_t height,
                        const char* operation) {
    // A 0 x 10 block with no destination passes: the core still opens the file, then returns
    // before it would write through the pointer.
    if (destination == nullptr && width > 0 && height > 0) Refuse(operation, "no destination");
}

}  // namespace

void GfxLoadRaw(std::int16_t width, std::int16_t height, const char* path, std::uint8_t* destination) {
    RequirePath(path, "GfxLoadRaw");
    RequireDestination(destination, width, height, "GfxLoadRaw");
    StopOn(GfxLoadRawCore(width, height, path, destination, std::nullopt));
}

void GfxLoadRawAt(std::int16_t width, std::int16_t height, const char* path, std::uint8_t* destination,
                  std::int32_t offset, std::int16_t origin) {
    RequirePath(path, "GfxLoadRawAt");
    RequireDestination(destination, width, height, "GfxLoadRawAt");
    StopOn(GfxLoadRawCore(width, height, path, destination, GfxSeek{offset, origin}));
}

void GfxLoadFont(const char* path, FontRecord* record) {
    RequirePath(path, "GfxLoadFont");
    // The path is checked in a statement of its own, so when both arguments are null the message
    // is the one about the file name.
    StopOn(GfxLoadFontCore(path, RecordOf(record, "GfxLoadFont"), std::nullopt));
}

void GfxLoadFontAt(const char* path, FontRecord* record, std::int32_t offset, std::int16_t origin) {
    RequirePath(path, "GfxLoadFontAt");
    StopOn(GfxLoadFontCore(path, RecordOf(record, "GfxLoadFontAt"), GfxSeek{offset, origin}));
}

void GfxLoadPackedFont(const char* path, FontRecord* record, std::int32_t offset, std::int16_t origin) {
    RequirePath(path, "GfxLoadPackedFont");
    StopOn(GfxLoadPackedFontCore(path, RecordOf(record, "GfxLoadPackedFont"), GfxSeek{offset, origin}));
}
