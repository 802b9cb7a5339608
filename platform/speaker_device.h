// The speaker device of a real run: the square wave on the machine's sound
// output, and where none can be had, a stand-in (the terminal's bell).
#pragma once

#include <functional>
#include <memory>

#include "platform/devices.h"

namespace pc_detail {

// whenSilent is called for each tone that no sound output can play.
std::unique_ptr<Speaker> MakeSoundSpeaker(std::function<void()> whenSilent);

}  // namespace pc_detail
