#include "platform/speaker.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <type_traits>

namespace pc_detail {
namespace {

constexpr int kSampleRate = 44'100;
constexpr Uint16 kBufferSamples = 512;  // about 12 ms: a short beep starts and ends on time
constexpr Sint16 kAmplitude = 4'000;    // a moderate square wave, well below full scale

// Audio back ends (ALSA above all) report their failures on standard error,
// which would land on the terminal over the program's screen. Keep it quiet
// while the device opens.
class QuietStderr {
public:
    QuietStderr() {
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

// SDL is loaded at the first tone, not at start-up: its libraries (audio,
// X11, Wayland) would take most of a text program's start-up time, and most
// runs sound no tone at all. Once loaded it stays for the process: its audio
// thread and exit handlers must not outlive its code.
struct Sdl {
    decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
    decltype(&SDL_OpenAudioDevice) openAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
};

const Sdl* LoadSdl() {
    static const Sdl* const loaded = []() -> const Sdl* {
        void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        static Sdl sdl;
        const auto take = [library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            return function != nullptr;
        };
        if (!take(sdl.initSubSystem, "SDL_InitSubSystem") || !take(sdl.quitSubSystem, "SDL_QuitSubSystem") ||
            !take(sdl.openAudioDevice, "SDL_OpenAudioDevice") || !take(sdl.closeAudioDevice, "SDL_CloseAudioDevice") ||
            !take(sdl.pauseAudioDevice, "SDL_PauseAudioDevice")) {
            return nullptr;
        }
        return &sdl;
    }();
    return loaded;
}

}  // namespace

struct SquareWaveSpeaker::Device {
    const Sdl* sdl = nullptr;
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
        if (id != 0) sdl->closeAudioDevice(id);
        if (subsystemUp) sdl->quitSubSystem(SDL_INIT_AUDIO);
    }

    bool Open() {
        const QuietStderr quiet;
        sdl = LoadSdl();
        if (sdl == nullptr || sdl->initSubSystem(SDL_INIT_AUDIO) != 0) return false;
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
        id = sdl->openAudioDevice(nullptr, 0, &want, &have, 0);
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
    device_->sdl->pauseAudioDevice(device_->id, 0);
    return true;
}

void SquareWaveSpeaker::Stop() {
    if (!device_) return;
    device_->sounding.store(false, std::memory_order_relaxed);
}

}  // namespace pc_detail
