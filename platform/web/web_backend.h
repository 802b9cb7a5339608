// The browser as a backend: the page's canvas is the PC's monitor, its key
// events the keyboard, Web Audio the speaker, performance.now() the clock.
// A call that waits gives the page back (Asyncify) and wakes on a key or at
// its time, so a program that only waits costs the browser nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/backend.h"
#include "platform/frames.h"
#include "platform/monitor/text_renderer.h"

namespace pc_detail {

std::unique_ptr<Backend> MakeWebBackend();

// 80 x 25 cells of 8 x 16 pixels: what the text screen shows on the canvas.
inline constexpr int WEB_TEXT_WIDTH = static_cast<int>(kTextScreenWidth);
inline constexpr int WEB_TEXT_HEIGHT = static_cast<int>(kTextScreenHeight);

// Draws the text screen as RGBA pixels, WEB_TEXT_WIDTH x WEB_TEXT_HEIGHT,
// with the cursor and the blinking characters in the phase given, through
// the monitor's text renderer and the code page's VGA font.
void DrawWebText(const TextFrame& text, BlinkPhase phase, std::span<std::uint8_t> rgba);

}  // namespace pc_detail
