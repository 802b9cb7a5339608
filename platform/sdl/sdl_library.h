// SDL2, loaded when a tone or a picture first needs it, so that programs that
// use neither never load it (nor the X11 and sound libraries behind it). The
// functions come from the library by name, typed from SDL's own headers.
#pragma once

#include <SDL.h>

#include <string>

namespace pc_detail {

struct SdlApi {
    // One line for each function: the member, SDL's name.
#define CF_SDL_FUNCTIONS(X)                                   \
    X(GetError, SDL_GetError)                                 \
    X(SetHint, SDL_SetHint)                                   \
    X(LogSetOutputFunction, SDL_LogSetOutputFunction)         \
    X(InitSubSystem, SDL_InitSubSystem)                       \
    X(QuitSubSystem, SDL_QuitSubSystem)                       \
    X(WasInit, SDL_WasInit)                                   \
    X(Quit, SDL_Quit)                                         \
    X(OpenAudioDevice, SDL_OpenAudioDevice)                   \
    X(CloseAudioDevice, SDL_CloseAudioDevice)                 \
    X(PauseAudioDevice, SDL_PauseAudioDevice)                 \
    X(CreateWindow, SDL_CreateWindow)                         \
    X(DestroyWindow, SDL_DestroyWindow)                       \
    X(GetWindowFlags, SDL_GetWindowFlags)                     \
    X(SetWindowFullscreen, SDL_SetWindowFullscreen)           \
    X(SetWindowMinimumSize, SDL_SetWindowMinimumSize)         \
    X(GetWindowSurface, SDL_GetWindowSurface)                 \
    X(UpdateWindowSurfaceRects, SDL_UpdateWindowSurfaceRects) \
    X(FillRect, SDL_FillRect)                                 \
    X(PollEvent, SDL_PollEvent)                               \
    X(WaitEventTimeout, SDL_WaitEventTimeout)                 \
    X(PushEvent, SDL_PushEvent)                               \
    X(StartTextInput, SDL_StartTextInput)                     \
    X(StopTextInput, SDL_StopTextInput)

#define CF_SDL_MEMBER(member, name) decltype(&name) member = nullptr;
    CF_SDL_FUNCTIONS(CF_SDL_MEMBER)
#undef CF_SDL_MEMBER
};

// The library with every function resolved, loaded on the first call and
// kept for the run; null when it cannot be had, with the reason in one line
// in whyNot.
const SdlApi* Sdl(std::string& whyNot);

// Starts or ends a part of SDL (audio, video). SDL keeps one count per part
// and is not safe to start from two threads at once; the speaker and the
// window may do so, so both go through here. When the last part ends (or
// the first fails to start), SDL is shut down whole, so that what it holds
// for all parts (its D-Bus connection, its hints) goes too.
bool SdlStart(Uint32 subsystem, std::string& whyNot);
void SdlStop(Uint32 subsystem);

// SDL wakes a thread that waits for events by sending its window an X event
// over a connection of its own. A wake sent as the window closes can reach
// the X server after the window is gone; Xlib's own handler then ends the
// program (status 1) when SDL next reads that connection. Where SDL runs on
// Xlib, that one error is forgiven from here on; every other X error still
// goes to the handler there was before. Call before video starts.
void ForgiveWakesToClosedWindows();

}  // namespace pc_detail
