#include "platform/sdl/sdl_library.h"

#include <dlfcn.h>

#include <atomic>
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

// Xlib's error report, as its header lays it out; Xlib itself comes at run
// time, with SDL, so its header is no build dependency.
struct XlibErrorEvent {
    int type;
    void* display;
    unsigned long resourceId;
    unsigned long serial;
    unsigned char errorCode;
    unsigned char requestCode;
    unsigned char minorCode;
};
using XlibErrorHandler = int (*)(void* display, XlibErrorEvent* error);
constexpr unsigned char kXlibBadWindow = 3;
constexpr unsigned char kXlibSendEvent = 25;

std::atomic<XlibErrorHandler> g_earlierXlibHandler{nullptr};

int ForgivingXlibHandler(void* display, XlibErrorEvent* error) {
    if (error->errorCode == kXlibBadWindow && error->requestCode == kXlibSendEvent) return 0;
    if (const auto earlier = g_earlierXlibHandler.load()) return earlier(display, error);
    return 0;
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

void ForgiveWakesToClosedWindows() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Set before SDL's X11 driver starts, so that the handler SDL keeps
        // and puts back as it ends is this one. Xlib stays loaded for the run.
        void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY);
        if (xlib == nullptr) return;  // no Xlib: SDL runs on something else
        using SetHandler = XlibErrorHandler (*)(XlibErrorHandler);
        const auto setHandler = reinterpret_cast<SetHandler>(::dlsym(xlib, "XSetErrorHandler"));
        if (setHandler != nullptr) g_earlierXlibHandler.store(setHandler(&ForgivingXlibHandler));
    });
}

}  // namespace pc_detail
