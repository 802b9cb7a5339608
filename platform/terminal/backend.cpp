// The terminal backend: the terminal's display and key input over one
// session, the sound output's speaker with the terminal's bell for a tone
// it cannot play, the real clock, and the real process end. The picture, in
// the terminal or a window, is the caller's choice.
#include "platform/terminal/backend.h"

#include "platform/clock.h"
#include "platform/process_end.h"
#include "platform/speaker_device.h"
#include "platform/terminal/display.h"
#include "platform/terminal/input.h"
#include "platform/terminal/session.h"

namespace pc_detail {

namespace {

// An idle program's polls wait up to this long; a key or a resize ends the
// wait at once.
constexpr int kIdlePollLimitMs = 250;

}  // namespace

std::unique_ptr<Backend> MakeTerminalBackend(const AddPicture& addPicture) {
    auto session = std::make_shared<TerminalSession>();
    Backend::Parts parts;
    parts.text = MakeTerminalDisplay(session);
    parts.keys.push_back(MakeTerminalKeys(session));
    parts.keys.push_back(MakeTerminalResizes(session));
    parts.keyboard.idleWaitLimitMs = kIdlePollLimitMs;
    parts.speaker = MakeSoundSpeaker([session] { session->Bell(); });
    parts.clock = MakeRealClock();
    parts.end = MakeRealProcessEnd();
    parts.equipmentWord = TerminalHasColours() ? EQUIPMENT_COLOUR_80X25 : EQUIPMENT_MONO_80X25;
    if (addPicture) addPicture(parts, TerminalHooks{[session] { return session->Fd(); }});
    return std::make_unique<Backend>(std::move(parts));
}

}  // namespace pc_detail
