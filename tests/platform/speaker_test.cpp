// The speaker through SDL's disk audio driver: what would reach the sound
// card is written to a file, so the wave can be measured without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/speaker.h"

namespace {

using namespace std::chrono_literals;
using pc_detail::SquareWaveSpeaker;

constexpr double kSampleRate = 44'100.0;

class Speaker : public ::testing::Test {
protected:
    // The variables must be in the environment before a speaker opens its device. The process id
    // in the name keeps test processes running at the same time from writing over each other's
    // file.
    void SetUp() override {
        file_ = std::filesystem::temp_directory_path() /
                ("speaker_test_" + std::to_string(::getpid()) + ".raw");
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    }
    // Removing a file that was never made is no error, so a test that opens no device can end here
    // too.
    void TearDown() override { std::filesystem::remove(file_); }

    std::vector<std::int16_t> Samples() const {
        std::ifstream in(file_, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An odd last byte is dropped by the division, and a missing file gives no samples at all.
        // The bytes are taken in the machine's own order.
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::copy_n(bytes.data(), samples.size() * 2, reinterpret_cast<char*>(samples.data()));
        return samples;
    }

    // Samples between rising edges, run by run.
    static std::vector<int> Periods(const std::vector<std::int16_t>& samples) {
        std::vector<int> periods;
        std::size_t last = 0;
        bool seen = false;
        for (std::size_t i = 1; i < samples.size(); ++i) {
            if (samples[i - 1] <= 0 && samples[i] > 0) {
                // An edge counts only if an earlier one was seen and the wave came up from below
                // zero. One that rises out of silence (a sample of 0) just starts a new run, so
                // the gap is not taken for a period. Edges at 10 and 98 give 88.
                if (seen && samples[i - 1] < 0) periods.push_back(static_cast<int>(i - last));
                last = i;
                seen = true;
            }
        }
        return periods;
    }

    std::filesystem::path file_;
};

TEST_F(Speaker, SoundsASquareWaveOfTheFrequencyAndRetunes) {
    {
        // The inner scope destroys the speaker before the file is read.
        SquareWaveSpeaker speaker;
        ASSERT_TRUE(speaker.Start(500));
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(speaker.Start(1000));
        std::this_thread::sleep_for(300ms);
        speaker.Stop();
        std::this_thread::sleep_for(100ms);
    }
    const auto samples = Samples();
    // Also keeps the look at the last 1000 samples below within the vector.
    ASSERT_GT(samples.size(), 10'000u);
    for (const auto s : samples) ASSERT_TRUE(s == 0 || s == 4000 || s == -4000) << s;

    const auto periods = Periods(samples);
    // 44100 / 500 is 88.2 samples, so whole periods are 88 or 89; at 1000 Hz, 44.1 gives 44 or 45.
    const auto at500 = std::count_if(periods.begin(), periods.end(), [](int p) { return p == 88 || p == 89; });
    const auto at1000 = std::count_if(periods.begin(), periods.end(), [](int p) { return p == 44 || p == 45; });
    EXPECT_GE(at500, 50);  // 300 ms at 500 Hz is 150 periods; a busy machine may write less
    EXPECT_GE(at1000, 100);
    // Nothing else but the switch-over between the two.
    EXPECT_LE(static_cast<long>(periods.size()) - at500 - at1000, 1);

    // The mean of a run gives the frequency to well within a hertz.
    std::vector<int> low;
    std::copy_if(periods.begin(), periods.end(), std::back_inserter(low), [](int p) { return p >= 88; });
    // The mix matters: periods of 88 alone would give 501.1 Hz and fail, while four of 88 to one
    // of 89 average 88.2.
    const double mean = std::accumulate(low.begin(), low.end(), 0.0) / static_cast<double>(low.size());
    EXPECT_NEAR(kSampleRate / mean, 500.0, 1.0);
    std::printf("500 Hz tone measured as %.2f Hz over %zu periods\n", kSampleRate / mean, low.size());

    // Stop silences.
    EXPECT_TRUE(std::all_of(samples.end() - 1000, samples.end(), [](auto s) { return s == 0; }));
}

TEST_F(Speaker, WithoutADeviceStartFailsEveryTime) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SquareWaveSpeaker speaker;
    EXPECT_FALSE(speaker.Start(500));
    const auto before = std::chrono::steady_clock::now();
    // The time taken is only printed, not checked.
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(speaker.Start(500));
    speaker.Stop();
    std::printf("100 further tones without a device took %.3f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
}

}  // namespace
