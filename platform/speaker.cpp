#include "platform/speaker.h"

namespace pc_detail {

struct SquareWaveSpeaker::Device {};

SquareWaveSpeaker::SquareWaveSpeaker() = default;
SquareWaveSpeaker::~SquareWaveSpeaker() = default;

bool SquareWaveSpeaker::Start(std::uint16_t) { return false; }
void SquareWaveSpeaker::Stop() {}

}  // namespace pc_detail
