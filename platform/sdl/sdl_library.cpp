#include "platform/sdl/sdl_library.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/sdl/quiet_stderr.h"

namespace pc_detail {
namespace {

constexpr const char* kLibraryName = "libSDL2-2.0.so.0";

void DiscardLog(void*, int, SDL_LogPriority, const char*) {}

struct Loaded {
    SdlApi api;
    std::string whyNot;  // empty when the library and every function are there
};

Loaded Load() {
    Loaded loaded;
    // The handle is kept for the run and never closed: SDL's audio and event
    // threads may still run while the program ends, and unloading their code
    // under them would crash.
    void* handle = nullptr;
    {
        const QuietStderr quiet;  // the dynamic loader reports nothing itself, but the library's constructors may
        handle = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    }
    if (handle == nullptr) {
        const char* error = ::dlerror();
        loaded.whyNot = std::string("SDL2 is not installed (") + (error != nullptr ? error : kLibraryName) + ")";
        return loaded;
    }
    bool complete = true;
#define CF_SDL_RESOLVE(member, name)                                                                        \
    if (complete) {                                                                                         \
        loaded.api.member = reinterpret_cast<decltype(&name)>(::dlsym(handle, #name));                      \
        if (loaded.api.member == nullptr) {                                                                 \
            loaded.whyNot = std::string(kLibraryName) + " lacks " #name " (SDL 2.0.12 or later is needed)"; \
            complete = false;                                                                               \
        }                                                                                                   \
    }
    CF_SDL_FUNCTIONS(CF_SDL_RESOLVE)
#undef CF_SDL_RESOLVE
    if (complete) loaded.api.LogSetOutputFunction(&DiscardLog, nullptr);  // SDL's own log would land on the terminal
    return loaded;
}

std::mutex& StartLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

const SdlApi* Sdl(std::string& whyNot) {
    static const Loaded loaded = Load();  // once, also when two threads ask first
    if (!loaded.whyNot.empty()) {
        whyNot = loaded.whyNot;
        return nullptr;
    }
    return &loaded.api;
}

bool SdlStart(Uint32 subsystem, std::string& whyNot) {
    const SdlApi* sdl = Sdl(whyNot);
    if (sdl == nullptr) return false;
    const std::lock_guard hold(StartLock());
    const QuietStderr quiet;  // sound and display back ends report their failures on standard error
    if (sdl->InitSubSystem(subsystem) != 0) {
        whyNot = sdl->GetError();
        if (whyNot.empty()) whyNot = "SDL could not start";
        if (sdl->WasInit(0) == 0) sdl->Quit();
        return false;
    }
    return true;
}

void SdlStop(Uint32 subsystem) {
    std::string whyNot;
    const SdlApi* sdl = Sdl(whyNot);
    if (sdl == nullptr) return;
    const std::lock_guard hold(StartLock());
    sdl->QuitSubSystem(subsystem);
    if (sdl->WasInit(0) == 0) sdl->Quit();
}

}  // namespace pc_detail
