// The keyboard: keys from several sources, merged in the order they come,
// waited for on the sources' descriptors rather than in a busy loop.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>
#include <thread>

#include "platform/pc_services.h"
#include "platform/keyboard.h"
#include "platform/pc_headless.h"
#include "platform/unique_fd.h"

namespace {

using namespace std::chrono_literals;
using pc_detail::Keyboard;
using pc_detail::KeySource;

// A source whose keys are typed into a pipe, as a terminal's or a window's
// arrive on a descriptor.
class PipeKeys final : public KeySource {
public:
    PipeKeys() {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";
        read_ = UniqueFd(ends[0]);
        write_ = UniqueFd(ends[1]);
    }
    int KeyReadyFd() const override { return read_.Get(); }
    void TakeEvents(const pc_detail::KeyContext&, std::vector<pc_detail::KeyEvent>& into) override {
        std::uint8_t byte = 0;
        while (::read(read_.Get(), &byte, 1) == 1) into.push_back(pc_detail::KeyEvent::Bytes(std::string(1, static_cast<char>(byte))));
    }
    void Type(std::string_view keys) { ASSERT_TRUE(WriteAll(write_.Get(), keys.data(), keys.size())); }
    void HangUp() { write_.Reset(); }

private:
    UniqueFd read_;
    UniqueFd write_;
};

struct Ended {};

struct TwoSources {
    PipeKeys* terminal;
    PipeKeys* window;
};

// A PC whose keyboard has two pipe sources.
TwoSources InstallTwoSourcePc(int idleWaitLimitMs = 0) {
    auto terminal = std::make_unique<PipeKeys>();
    auto window = std::make_unique<PipeKeys>();
    TwoSources sources{terminal.get(), window.get()};
    pc_detail::Backend::Parts parts;
    parts.keys.push_back(std::move(terminal));
    parts.keys.push_back(std::move(window));
    parts.keyboard.whenEnded = [] { throw Ended{}; };
    parts.keyboard.idleWaitLimitMs = idleWaitLimitMs;
    pc_detail::InstallBackend(std::make_unique<pc_detail::Backend>(std::move(parts)));
    return sources;
}

double ThreadCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class KeyboardTest : public ::testing::Test {
protected:
    void TearDown() override { PcHeadlessStart(); }  // nothing left pointing at this test's pipes
};

TEST_F(KeyboardTest, KeysFromTwoSourcesReachPcReadKeyInTheOrderTheyCame) {
    const auto keys = InstallTwoSourcePc();
    keys.terminal->Type("ab");
    EXPECT_NE(PcKeyAvailable(), 0);
    EXPECT_EQ(PcReadKey(), 'a');
    keys.window->Type(std::string_view("\0H", 2));  // Up, typed into the window
    EXPECT_EQ(PcReadKey(), 'b');
    EXPECT_EQ(PcReadKey(), 0);
    EXPECT_EQ(PcReadKey(), 0x48);
    keys.terminal->Type("c");
    keys.window->Type("\r");
    EXPECT_EQ(PcReadKey(), 'c');
    EXPECT_EQ(PcReadKey(), '\r');
    EXPECT_EQ(PcKeyAvailable(), 0);
}

TEST_F(KeyboardTest, WaitingForAKeySleepsUntilOneComes) {
    const auto keys = InstallTwoSourcePc();
    std::thread typist([window = keys.window] {
        std::this_thread::sleep_for(300ms);
        window->Type("x");
    });
    const double cpuBefore = ThreadCpuSeconds();
    const auto before = std::chrono::steady_clock::now();
    const auto key = PcReadKey();
    const auto waited = std::chrono::steady_clock::now() - before;
    const double cpu = ThreadCpuSeconds() - cpuBefore;
    typist.join();
    EXPECT_EQ(key, 'x');
    EXPECT_GE(waited, 250ms);
    // A busy loop would have burnt the whole wait.
    EXPECT_LT(cpu, 0.1) << "processor time spent waiting: " << cpu << " s";
}

TEST_F(KeyboardTest, IdlePollsWaitLongerEachTimeYetAKeyEndsTheWait) {
    const auto keys = InstallTwoSourcePc(250);
    // 0, 5, 10, 20 ... 250 ms: far more than ten polls of 5 ms. A loaded
    // machine that holds the test back between two polls makes them look
    // like a busy program's and starts the waits again, so a run of ten
    // polls is given three chances.
    std::chrono::steady_clock::duration longest{};
    for (int run = 0; run < 3 && longest < 500ms; ++run) {
        const auto before = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i) EXPECT_EQ(PcKeyAvailable(), 0);
        longest = std::max(longest, std::chrono::steady_clock::now() - before);
    }
    EXPECT_GE(longest, 500ms);
    std::thread typist([window = keys.window] {
        std::this_thread::sleep_for(100ms);
        window->Type("k");
    });
    while (PcKeyAvailable() == 0) {
    }
    typist.join();
    EXPECT_EQ(PcReadKey(), 'k');
    // A key there before the poll is found by it, however long the waits had grown.
    for (int i = 0; i < 8; ++i) PcKeyAvailable();
    keys.terminal->Type("t");
    EXPECT_NE(PcKeyAvailable(), 0);
    EXPECT_EQ(PcReadKey(), 't');
}

TEST_F(KeyboardTest, ASourceThatHangsUpIsNoLongerWaitedOn) {
    const auto keys = InstallTwoSourcePc();
    keys.terminal->Type("k");
    keys.terminal->HangUp();
    EXPECT_EQ(PcReadKey(), 'k');
    keys.window->Type("w");
    EXPECT_EQ(PcReadKey(), 'w');
    keys.window->HangUp();
    // Both gone: nothing can come, and the wait says so rather than spin.
    EXPECT_THROW(PcReadKey(), Ended);
}

// What a window offers: its own descriptor and keys, not a KeySource.
struct WindowLike {
    PipeKeys pipe;
    int KeyReadyFd() const { return pipe.KeyReadyFd(); }
    void TakeEvents(const pc_detail::KeyContext& context, std::vector<pc_detail::KeyEvent>& into) {
        pipe.TakeEvents(context, into);
    }
};

TEST_F(KeyboardTest, AnObjectWithKeysDropsInAsAKeySource) {
    auto window = std::make_shared<WindowLike>();
    pc_detail::Backend::Parts parts;
    parts.keys.push_back(std::make_unique<pc_detail::SharedKeySource<WindowLike>>(window));
    pc_detail::InstallBackend(std::make_unique<pc_detail::Backend>(std::move(parts)));
    window->pipe.Type("w");
    EXPECT_EQ(PcReadKey(), 'w');
}

// Key events as the keyboard applies them, one rule for every source: a
// paste waits until the keys before it are read and types only into a field
// being edited (as it is when its turn comes); an untypable character is
// told in its place; a redraw goes to the display and types nothing.
using pc_detail::KeyEvent;

// A source that gives its events one batch a take.
class EventScript final : public KeySource {
public:
    explicit EventScript(std::vector<std::vector<KeyEvent>> batches) : batches_(std::move(batches)) {}
    int KeyReadyFd() const override { return -1; }
    void TakeEvents(const pc_detail::KeyContext& context, std::vector<KeyEvent>& into) override {
        codePagesSeen.push_back(context.codePage);
        if (next_ < batches_.size()) into.insert(into.end(), batches_[next_].begin(), batches_[next_].end());
        ++next_;
    }
    std::vector<PcCodePageId> codePagesSeen;

private:
    std::vector<std::vector<KeyEvent>> batches_;
    std::size_t next_ = 0;
};

struct EventCase {
    std::string name;
    std::vector<std::vector<KeyEvent>> batches;
    // The field is being edited once this many bytes were read (-1: never).
    int editingAfter;
    // What the program reads: bytes, '!' for an untypable character; and
    // how many redraws the display was asked for.
    std::string read;
    int redraws;
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class KeyEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(KeyEvents, AreAppliedInOrderByTheKeyboard) {
    const auto& c = GetParam();
    std::vector<std::unique_ptr<KeySource>> sources;
    auto script = std::make_unique<EventScript>(c.batches);
    auto* seen = script.get();
    sources.push_back(std::move(script));
    int redraws = 0;
    std::size_t readSoFar = 0;
    Keyboard::Options options;
    options.idleWaitMs = 0;
    options.context = [&] {
        const bool editing = c.editingAfter >= 0 && readSoFar >= static_cast<std::size_t>(c.editingAfter);
        return pc_detail::KeyContext{PcCodePageId::k437, editing};
    };
    options.whenRedraw = [&] { ++redraws; };
    Keyboard keyboard(std::move(sources), std::move(options));
    std::string read;
    for (int looks = 0; looks < 64 && read.size() < c.read.size(); ++looks) {
        if (keyboard.TakeUntypable()) {
            read += '!';
            continue;
        }
        if (!keyboard.Poll()) continue;
        read += static_cast<char>(keyboard.Wait());
        ++readSoFar;
    }
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(redraws, c.redraws);
    ASSERT_FALSE(seen->codePagesSeen.empty());
    EXPECT_EQ(seen->codePagesSeen.front(), PcCodePageId::k437);  // told to the source, not asked by it
}

INSTANTIATE_TEST_SUITE_P(
    Rules, KeyEvents,
    ::testing::Values(
        EventCase{"BytesInOrder", {{KeyEvent::Bytes("ab"), KeyEvent::Bytes("c")}}, -1, "abc", 0},
        EventCase{"PasteIntoAField", {{KeyEvent::Paste("xy")}}, 0, "xy", 0},
        EventCase{"PasteOutsideAFieldIsDropped", {{KeyEvent::Paste("xy"), KeyEvent::Bytes("k")}}, -1, "k", 0},
        // The Enter before the paste opens the field: the paste waits for it
        // to be read, then types.
        EventCase{"PasteWaitsForTheKeysBefore", {{KeyEvent::Bytes("\r"), KeyEvent::Paste("xy"), KeyEvent::Bytes("z")}}, 1,
                  "\rxyz", 0},
        EventCase{"TwoPastesEachWaitForTheOther", {{KeyEvent::Paste("ab"), KeyEvent::Paste("cd")}}, 0, "abcd", 0},
        EventCase{"UntypableInItsPlace", {{KeyEvent::Bytes("a"), KeyEvent::Untypable(), KeyEvent::Bytes("b")}}, -1, "a!b", 0},
        EventCase{"RedrawTypesNothing", {{KeyEvent::Bytes("a"), KeyEvent::Redraw()}, {KeyEvent::Bytes("b")}}, -1, "ab", 1},
        EventCase{"RedrawBehindAPasteWaitsWithIt",
                  {{KeyEvent::Bytes("a"), KeyEvent::Paste("p"), KeyEvent::Redraw()}}, 0, "ap", 1}),
    [](const ::testing::TestParamInfo<EventCase>& param) { return param.param.name; });

}  // namespace
