#include "platform/speaker.h"

#include <atomic>
#include <cstring>
#include <string>

#include "platform/sdl/quiet_stderr.h"
#include "platform/sdl/sdl_library.h"

namespace pc_detail {
namespace {

constexpr int kSampleRate = 44'100;
constexpr Uint16 kBufferSamples = 512;  // about 12 ms: a short beep starts and ends on time
constexpr Sint16 kAmplitude = 4'000;    // a moderate square wave, well below full scale

}  // namespace

struct SquareWaveSpeaker::Device {
    const SdlApi* sdl = nullptr;
    SDL_AudioDeviceID id = 0;
    bool subsystemUp = false;
    // Written by the program's thread, read by SDL's audio thread.
    std::atomic<std::uint32_t> hertz{0};
    std::atomic<bool> sounding{false};
    // The audio thread's own: where in the wave period the next sample falls,
    // counted in 1/kSampleRate of a period.
    std::uint32_t phase = 0;

    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device() {
        if (id != 0) sdl->CloseAudioDevice(id);
        if (subsystemUp) SdlStop(SDL_INIT_AUDIO);
    }

    bool Open() {
        std::string whyNot;  // no sound is no error: the tone goes to the bell
        sdl = Sdl(whyNot);
        if (sdl == nullptr || !SdlStart(SDL_INIT_AUDIO, whyNot)) return false;
        subsystemUp = true;
        SDL_AudioSpec want{};
        want.freq = kSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = kBufferSamples;
        want.callback = &Device::Fill;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts if the hardware differs, so the
        // callback always writes this one format.
        const QuietStderr quiet;
        id = sdl->OpenAudioDevice(nullptr, 0, &want, &have, 0);
        return id != 0;
    }

    static void Fill(void* userdata, Uint8* stream, int length) {
        auto& device = *static_cast<Device*>(userdata);
        const std::uint32_t hz = device.hertz.load(std::memory_order_relaxed);
        const bool on = device.sounding.load(std::memory_order_relaxed) && hz > 0 && hz < kSampleRate / 2;
        const int samples = length / static_cast<int>(sizeof(Sint16));
        for (int i = 0; i < samples; ++i) {
            Sint16 value = 0;
            if (on) {
                value = device.phase * 2 < kSampleRate ? kAmplitude : static_cast<Sint16>(-kAmplitude);
                device.phase += hz;
                if (device.phase >= kSampleRate) device.phase -= kSampleRate;
            }
            std::memcpy(stream + static_cast<std::size_t>(i) * sizeof value, &value, sizeof value);
        }
        if (!on) device.phase = 0;
    }
};

SquareWaveSpeaker::SquareWaveSpeaker() = default;
SquareWaveSpeaker::~SquareWaveSpeaker() = default;

bool SquareWaveSpeaker::Start(std::uint16_t hertz) {
    if (!triedOpen_) {
        // One attempt only: without a sound device every tone goes to the bell.
        triedOpen_ = true;
        auto device = std::make_unique<Device>();
        if (device->Open()) device_ = std::move(device);
    }
    if (!device_) return false;
    device_->hertz.store(hertz, std::memory_order_relaxed);
    device_->sounding.store(true, std::memory_order_relaxed);
    device_->sdl->PauseAudioDevice(device_->id, 0);
    return true;
}

void SquareWaveSpeaker::Stop() {
    if (!device_) return;
    device_->sounding.store(false, std::memory_order_relaxed);
}

}  // namespace pc_detail
