/*
 * Puts the square wave behind the Speaker interface: ToneOn tries the sound output and runs
 * whenSilent if that returns false or throws.
 */
#include "platform/speaker_device.h"

#include "platform/speaker.h"

namespace pc_detail {
namespace {

class SoundSpeaker final : public Speaker {
public:
    explicit SoundSpeaker(std::function<void()> whenSilent) : whenSilent_(std::move(whenSilent)) {}

    void ToneOn(std::uint16_t hertz) override {
        bool sounding = false;
        try {
            sounding = speaker_.Start(hertz);
        } catch (...) {
            sounding = false;  // a sound system that fails is no reason to end the program
        }
        // Outside the try, so an exception from whenSilent reaches the caller; an empty one leaves
        // the tone silent.
        if (!sounding && whenSilent_) whenSilent_();
    }

    // whenSilent gets no matching call here, so its sound has to end by itself.
    void ToneOff() override {
        try {
            speaker_.Stop();
        } catch (...) {
        }
    }

private:
    SquareWaveSpeaker speaker_;
    std::function<void()> whenSilent_;
};

}  // namespace

std::unique_ptr<Speaker> MakeSoundSpeaker(std::function<void()> whenSilent) {
    return std::make_unique<SoundSpeaker>(std::move(whenSilent));
}

}  // namespace pc_detail
