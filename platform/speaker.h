// The PC speaker as a square wave on the machine's sound output.
#pragma once

#include <cstdint>
#include <memory>

namespace pc_detail {

class SquareWaveSpeaker {
public:
    SquareWaveSpeaker();
    ~SquareWaveSpeaker();
    SquareWaveSpeaker(const SquareWaveSpeaker&) = delete;
    SquareWaveSpeaker& operator=(const SquareWaveSpeaker&) = delete;

    // Starts (or retunes) a continuous tone. False when no sound output can
    // be had; the caller then falls back to the terminal bell. The device is
    // opened on first use, once.
    bool Start(std::uint16_t hertz);
    void Stop();

private:
    struct Device;
    std::unique_ptr<Device> device_;
    bool triedOpen_ = false;
};

}  // namespace pc_detail
