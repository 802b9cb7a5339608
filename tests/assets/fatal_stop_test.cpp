// The loaders' fatal stops as a user meets them: a program of its own that
// ends with the stop's lines on standard output, in text mode, with status 1.
// And, on the headless PC, the stop that leaves graphics mode for text first.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "assets/loaders.h"
#include "assets/pack.h"
#include "gfx/gfx.h"
#include "platform/pc_headless.h"
#include "support/scratch_directory.h"
#include "tests/assets/asset_files.h"

namespace {

struct ProbeRun {
    int status = -1;  // exit status; -1 when killed by a signal, hung or not started
    std::string out;
    std::string err;
};

// Runs the probe in a session of its own (no controlling terminal, so it
// can never take over the one the tests run in), its output into files.
// A probe still running at the deadline is killed and the test fails.
ProbeRun RunProbe(const std::filesystem::path& scratch, std::vector<std::string> arguments,
                  std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    ProbeRun run;
    const auto outPath = (scratch / "probe.out").string();
    const auto errPath = (scratch / "probe.err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    arguments.insert(arguments.begin(), LOADER_PROBE_PATH);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, LOADER_PROBE_PATH, &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return run;

    int wstatus = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wstatus, 0);
            ADD_FAILURE() << "the probe did not end within " << limit.count() << " ms";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    const auto asText = [](const std::string& path) {
        const Bytes bytes = ReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    };
    run.out = asText(outPath);
    run.err = asText(errPath);
    return run;
}

// The far address of a read error depends on where the block lies.
std::string WithoutAddress(const std::string& out) {
    static const std::regex address("File I/O error at [0-9A-F]{4}:[0-9A-F]{4}");
    return std::regex_replace(out, address, "File I/O error at SSSS:OOOO");
}

std::string ReadErrorOf(const std::string& path) {
    return "\n File I/O error at SSSS:OOOO\n An error occured while reading " + path +
           ". Please report to Marvok\n Exiting program...";
}

constexpr const char* kDecompressFailed = "Fatal Error occured decompressing font..";

class FatalStop : public ::testing::Test {
protected:
    ScratchDirectory scratch{"fatal-stop"};
    std::string Write(const std::string& name, const Bytes& bytes) {
        const auto path = scratch.Path() / name;
        WriteBytes(path, bytes);
        return path.string();
    }
    std::string Path(const std::string& name) const { return (scratch.Path() / name).string(); }
};

Bytes Packed(const Bytes& data) { return PackBytes(data, *PackedSourceName("font.fnt")).file; }

}  // namespace

TEST_F(FatalStop, EndsTheProgramWithItsLinesInTextModeAndStatusOne) {
    Bytes damaged = Packed(FontFile(2, 2, 2));
    damaged[19 + 2] = 0xFF;  // the root's childOne now points past the table
    damaged[19 + 3] = 0x01;
    const Bytes shortFont = [] {
        Bytes font = FontFile(4, 4, 2);
        font.pop_back();
        return font;
    }();

    const auto missingRaw = Path("missing.raw");
    const auto shortRaw = Write("short.raw", Bytes(14, 1));
    const auto bigRaw = Write("big.raw", Bytes(16, 1));
    const auto missingFont = Path("missing.fnt");
    const auto shortHeader = Write("header.fnt", Bytes(93, 1));
    Bytes block = FontFile(2, 2, 3);
    block.pop_back();
    const auto shortBlock = Write("block.fnt", block);
    const auto zeroFont = Write("zero.fnt", FontFile(8, 8, 0));
    const auto hugeFont = Write("huge.fnt", FontFile(256, 256, 1));
    const auto wrappedFont = Write("wrapped.fnt", WrappedSizeFont());
    const auto twoFonts = [&] {
        Bytes file = FontFile(2, 3, 4);
        Append(file, FontFile(8, 0, 75));
        return Write("two.fnt", file);
    }();
    const auto missingPacked = Path("missing.pfn");
    const auto headerPacked = Write("header.pfn", Bytes(18, 0));
    const auto tablePacked = Write("table.pfn", damaged);
    const auto streamPacked = Write("stream.pfn", PackedFileOf(2, 200, kThreeEntries, {0x40}));
    const auto emptyPacked = Write("empty.pfn", PackedFileOf(2, 0, kThreeEntries, {0x40}));
    const auto shortPacked = Write("short.pfn", Packed(shortFont));

    struct Case {
        std::vector<std::string> arguments;
        std::string out;  // exactly, the read error's address as SSSS:OOOO
    };
    const std::vector<Case> cases = {
        {{"raw", "3", "5", missingRaw}, ReadErrorOf(missingRaw)},
        {{"raw", "0", "0", missingRaw}, ReadErrorOf(missingRaw)},  // reads nothing, but the file must open
        {{"raw", "3", "5", shortRaw}, ReadErrorOf(shortRaw)},
        {{"raw", "2", "2", shortRaw, "12", "0"}, ReadErrorOf(shortRaw)},
        {{"raw", "256", "256", bigRaw},
         "\n A raw block of 256 x 256 bytes from " + bigRaw + " is more than the 65535 a block holds"
         "\n Exiting program..."},
        {{"font", missingFont}, ReadErrorOf(missingFont)},
        {{"font", shortHeader}, ReadErrorOf(shortHeader)},
        {{"font", shortBlock}, ReadErrorOf(shortBlock)},
        {{"font", zeroFont}, "\nOut of memory loading " + zeroFont},
        {{"font", twoFonts, std::to_string(94 + 2 * 3 * 4), "0"}, "\nOut of memory loading " + twoFonts},
        {{"font", hugeFont},
         "\n The font in " + hugeFont + " has 65536 bytes of glyphs, more than the 65535 a block holds"
         "\n Exiting program..."},
        {{"font", wrappedFont},
         "\n The font in " + wrappedFont + " has 4294967625 bytes of glyphs, more than the 65535 a block holds"
         "\n Exiting program..."},
        {{"packed", missingPacked, "0", "0"}, kDecompressFailed},
        {{"packed", headerPacked, "0", "0"},
         "Unable to read the 19-byte packed header from " + headerPacked + "\n" + kDecompressFailed},
        {{"packed", streamPacked, "0", "0"},
         "Bit stream in " + streamPacked + " ends after 8 of its 200 bytes\n" + kDecompressFailed},
        {{"packed", emptyPacked, "0", "0"},
         "Original byte count 0 in " + emptyPacked + " is outside 1 to 65535\n" + kDecompressFailed},
        {{"packed", shortPacked, "0", "0"},
         "Unpacked data of " + shortPacked + " holds 125 bytes, fewer than the 126 of its font\n" + kDecompressFailed},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const auto& argument : c.arguments) name += argument + " ";
        SCOPED_TRACE(name);
        const ProbeRun run = RunProbe(scratch.Path(), c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(WithoutAddress(run.out), c.out);
        EXPECT_EQ(run.err, "exit in video mode 3\n");
    }

    // The damaged table's message names the entry and the table's size.
    const ProbeRun run = RunProbe(scratch.Path(), {"packed", tablePacked, "0", "0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(std::regex_match(run.out, std::regex("Decode table entry 0 in " + tablePacked +
                                                     " points to entry 511, outside entries 1 to [0-9]+\n" +
                                                     kDecompressFailed)))
        << run.out;
}

TEST_F(FatalStop, LoadsThatSucceedReturnToTheProgram) {
    const Bytes font = FontFile(3, 2, 75);
    const auto fontPath = Write("font.fnt", font);
    const auto packedPath = Write("font.pfn", Packed(font));
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"raw", "3", "5", fontPath}, {"raw", "0", "-4", fontPath}, {"raw", "2", "2", fontPath, "-4", "2"},
             {"font", fontPath}, {"font", fontPath, "0", "0"}, {"packed", packedPath, "0", "0"}}) {
        const ProbeRun run = RunProbe(scratch.Path(), arguments);
        EXPECT_EQ(run.status, 0) << arguments[0];
        EXPECT_EQ(run.out, "loaded\n") << arguments[0];
    }
}

// A FIFO, with or without a writer, a device or a directory is no file to
// load: every loader refuses it at once, never waiting in open or read.
TEST_F(FatalStop, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    const auto lonely = Path("lonely.fifo");
    const auto written = Path("written.fifo");
    ASSERT_EQ(::mkfifo(lonely.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(written.c_str(), 0600), 0);
    // This end both writes and keeps the FIFO open, so it has a writer, and
    // what waits in it is a sound font that a loader reading it would take.
    const int writer = ::open(written.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const Bytes font = FontFile(2, 2, 75);
    ASSERT_EQ(::write(writer, font.data(), font.size()), static_cast<ssize_t>(font.size()));

    for (const std::string& path : {lonely, written, std::string("/dev/zero"), std::string("/dev/null"), scratch.Path().string()}) {
        const std::string readError = ReadErrorOf(path);
        const std::string notRegular = "Unable to open " + path + ": not a regular file\n";
        struct Case {
            std::vector<std::string> arguments;
            int status;
            std::string out;
        };
        const std::vector<Case> cases = {
            {{"raw", "2", "2", path}, 1, readError},
            {{"raw", "2", "2", path, "0", "0"}, 1, readError},
            {{"font", path}, 1, readError},
            {{"font", path, "0", "0"}, 1, readError},
            {{"packed", path, "0", "0"}, 1, notRegular + kDecompressFailed},
            {{"unpack", path, "0", "0"}, 0, notRegular + "unpacked 1\n"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.arguments[0] + " " + path);
            const ProbeRun run = RunProbe(scratch.Path(), c.arguments, std::chrono::seconds(1));
            EXPECT_EQ(run.status, c.status);
            EXPECT_EQ(WithoutAddress(run.out), c.out);
        }
    }
    ::close(writer);
}

// GfxDecodeBits as a program's first call into the unpacker: refused, and
// its message names no file, as none was given.
TEST_F(FatalStop, TheBitStreamStepAloneNamesNoFile) {
    const ProbeRun run = RunProbe(scratch.Path(), {"decode-bits"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "No packed header was read before the bit stream\ndecoded 1\n");
}

// The headless PC in graphics mode: the stop sets text mode 3 before its lines.
TEST_F(FatalStop, LeavesGraphicsModeFirst) {
    const auto missing = Path("missing.fnt");
    PcHeadlessStart();
    GfxResetState();
    GfxEnterGraphics();
    ASSERT_TRUE(PcHeadlessPictureShown());
    ::testing::internal::CaptureStdout();
    int status = -1;
    FontRecord font;
    try {
        GfxLoadFont(missing.c_str(), &font);
        ADD_FAILURE() << "the program did not end";
    } catch (const PcExitRequested& exit) {
        status = exit.status;
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(WithoutAddress(out), ReadErrorOf(missing));
    EXPECT_FALSE(PcHeadlessPictureShown());
    EXPECT_EQ(PcBiosVideoMode(), PC_MODE_TEXT);
    const auto calls = PcHeadlessBiosVideoCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), (PcBiosVideoCall{PcBiosVideoCall::Kind::kSetMode, 3}));
}

// A header whose size wraps in 32 bits is refused before anything is drawn
// with it; were it taken, drawing its glyphs would read far past its block
// (under AddressSanitizer, a report; without, as a rule, a crash).
TEST_F(FatalStop, WrappedSizeFontIsRefusedBeforeItIsDrawn) {
    const auto path = Write("wrapped.fnt", WrappedSizeFont());
    PcHeadlessStart();
    GfxResetState();
    GfxEnterGraphics();
    ::testing::internal::CaptureStdout();
    int status = -1;
    FontRecord font;
    try {
        GfxLoadFont(path.c_str(), &font);
        std::string every(GFX_GLYPH_CHARACTERS.begin(), GFX_GLYPH_CHARACTERS.end());
        GfxDrawText(0, 0, every.c_str(), &font);
        PcFarFree(font.glyphData);
        ADD_FAILURE() << "the font was loaded";
    } catch (const PcExitRequested& exit) {
        status = exit.status;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\n The font in " + path + " has 4294967625 bytes of glyphs, more than the 65535 a block holds"
              "\n Exiting program...");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(PcBiosVideoMode(), PC_MODE_TEXT);
}

// A null argument is refused, not followed.
TEST_F(FatalStop, NullArgumentsAreRefused) {
    const auto path = Write("font.fnt", FontFile(1, 1, 1));
    PcHeadlessStart();
    struct Case {
        std::function<void()> call;
        std::string out;
    };
    std::uint8_t byte = 0;
    const std::vector<Case> cases = {
        {[&] { GfxLoadRaw(1, 1, nullptr, &byte); }, "GfxLoadRaw: no file name\n"},
        {[&] { GfxLoadRaw(2, 3, path.c_str(), nullptr); }, "GfxLoadRaw: no destination\n"},
        {[&] { GfxLoadRawAt(2, 3, path.c_str(), nullptr, 0, 0); }, "GfxLoadRawAt: no destination\n"},
        {[&] { GfxLoadFont(nullptr, nullptr); }, "GfxLoadFont: no file name\n"},
        {[&] { GfxLoadFontAt(path.c_str(), nullptr, 0, 0); }, "GfxLoadFontAt: no font record\n"},
        {[&] { GfxLoadPackedFont(path.c_str(), nullptr, 0, 0); }, "GfxLoadPackedFont: no font record\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        int status = -1;
        try {
            c.call();
        } catch (const PcExitRequested& exit) {
            status = exit.status;
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(status, 1) << c.out;
    }
    // Nothing to read needs no destination.
    GfxLoadRaw(0, 3, path.c_str(), nullptr);
}
