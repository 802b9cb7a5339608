// Unpacking throughput, in MB/s of output, on two packed 64 KiB-class files
// (a font made from a console font, and random text), beside zlib's inflate
// of the same bytes compressed with compress2 at level 9, in the same run.
//   bench_unpack [CONSOLE_FONT]   (default: Lat15-Terminus20x10 from /usr/share/consolefonts)
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "assets/pack.h"
#include "assets/unpack_core.h"
#include "tools/console_font.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Runs the work until at least a third of a second has gone; MB/s of output.
template <typename Work>
double Throughput(std::size_t outputBytes, Work work) {
    work();  // warm
    std::size_t rounds = 0;
    const auto start = Clock::now();
    double seconds = 0;
    do {
        // The clock is read once for 16 runs, so reading it weighs little in the result even when
        // one run is short.
        for (int i = 0; i < 16; ++i) work();
        rounds += 16;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (seconds < 0.35);
    // For example, 65535 bytes unpacked 160 times in 0.35 s come to about 30 MB/s.
    return static_cast<double>(outputBytes) * static_cast<double>(rounds) / seconds / 1e6;
}

bool Measure(const char* what, const Bytes& data) {
    const PackOutcome packed = PackBytes(data, *PackedSourceName("bench.dat"));
    const PackedLayout layout = ParsePackedLayout(packed.file);
    if (!packed.error.empty() || !layout.problem.Ok()) {
        std::fprintf(stderr, "bench_unpack: cannot pack %s\n", what);
        return false;
    }
    // A view into the packed file, not a copy, so that file must outlive the measurements below.
    const std::span<const std::uint8_t> stream = std::span(packed.file).subspan(layout.streamOffset);
    Bytes out(data.size());
    bool good = true;
    // Each run also folds its result into the flag, so a single failed decoding among the many
    // shows at the end.
    const double table =
        Throughput(data.size(), [&] { good &= DecodePackedStream(layout.table, stream, out).problem.Ok(); });
    // Compared outside the timed work, so the check does not slow the figure.
    good &= out == data;
    const double walk =
        Throughput(data.size(), [&] { good &= DecodeByTreeWalk(layout.table, stream, out).problem.Ok(); });
    good &= out == data;

    // Starts as the largest size the compressed data could need; compress2 replaces it with the
    // real one, to which the buffer is then cut.
    uLongf zsize = compressBound(static_cast<uLong>(data.size()));
    Bytes compressed(zsize);
    good &= compress2(compressed.data(), &zsize, data.data(), static_cast<uLong>(data.size()), 9) == Z_OK;
    compressed.resize(zsize);
    const double inflate = Throughput(data.size(), [&] {
        // Set anew in each run, because uncompress takes the room available from it and writes the
        // size produced back into it.
        uLongf size = static_cast<uLongf>(out.size());
        good &= uncompress(out.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())) == Z_OK;
    });
    good &= out == data;
    // One failure in any of the three withholds all the figures for this data.
    if (!good) {
        std::fprintf(stderr, "bench_unpack: %s did not come back as it was\n", what);
        return false;
    }
    std::printf("%-34s %6zu bytes, packed %6zu (zlib -9: %6zu)\n", what, data.size(), packed.file.size(),
                compressed.size());
    // The ratio is above 1 when this decoder is the faster: 300 against 200 MB/s prints 1.50x.
    std::printf("  unpack, table-driven  %9.1f MB/s   (%.2fx inflate)\n", table, table / inflate);
    std::printf("  unpack, tree walk     %9.1f MB/s\n", walk);
    std::printf("  zlib inflate          %9.1f MB/s\n", inflate);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string fontPath = argc > 1 ? argv[1] : "/usr/share/consolefonts/Lat15-Terminus20x10.psf.gz";
    std::ifstream in(fontPath, std::ios::binary);
    const Bytes fontBytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const ConsoleFontLoad console = ParseConsoleFont(fontBytes);
    if (!console.error.empty()) {
        std::fprintf(stderr, "bench_unpack: %s: %s\n", fontPath.c_str(), console.error.c_str());
        return 1;
    }
    // Scaled so that the 75 glyphs come close to 64 KiB.
    unsigned scale = 1;
    while (MakeFontFile(console.font, 15, scale + 1).error.empty()) ++scale;
    // The search tries one scale ahead and stops at the first that gives an error, so if 4 is
    // refused the font is made at 3.
    const MadeFont font = MakeFontFile(console.font, 15, scale);

    // A fixed seed gives the same text in every run, so results can be compared between runs.
    std::mt19937 random(1994);
    const char* words[] = {"the",     "module", "tracker",  "sample", "pattern", "of", "and", "a",
                           "channel", "loop",   "Composer", "sound",  "card",    "to", "in",  "tempo"};
    std::string text;
    while (text.size() < 65535) {
        // The divisor is the length of the word list and must change with it.
        text += words[random() % 16];
        text += random() % 11 == 0 ? ".\n" : " ";
    }
    // The last word can run past the limit, so the text is cut to exactly 65535 bytes.
    text.resize(65535);

    const std::string fontName =
        "font (" + std::to_string(scale) + "x " + fontPath.substr(fontPath.find_last_of('/') + 1) + ")";
    bool good = Measure(fontName.c_str(), font.file);
    // The call is evaluated even when the font has failed, so the text is still measured and the
    // exit code covers both.
    good &= Measure("random text", Bytes(text.begin(), text.end()));
    return good ? 0 : 1;
}
