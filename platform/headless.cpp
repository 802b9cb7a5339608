// The headless PC's accessors. Each goes through the active backend, so none
// is left pointing at a backend that another has replaced.
#include "platform/headless_devices.h"
#include "platform/pc_headless.h"
#include "platform/pc_services.h"

namespace {

// Installs a headless backend when there is none, or when the active one keeps no headless
// records. Accessors that drop the result call this for that effect alone, before they ask the
// platform. The reference must not be kept across a change of backend.
pc_detail::HeadlessTwin& Twin() {
    if (!pc_detail::HasBackend() || pc_detail::ActiveBackend().Headless() == nullptr) PcHeadlessStart();
    return *pc_detail::ActiveBackend().Headless();
}

}  // namespace

// Each call puts a new backend in place, with an empty key script and empty records.
void PcHeadlessStart() { pc_detail::InstallBackend(pc_detail::MakeHeadlessBackend()); }

void PcHeadlessFeedKeys(std::string_view bytes) {
    // With keys read from a descriptor there is no script, and the bytes are dropped.
    if (auto* keys = Twin().keys) keys->Feed(bytes);
}

void PcHeadlessFeedUntypableKey() {
    if (auto* keys = Twin().keys) keys->FeedUntypable();
}

std::size_t PcHeadlessKeysLeft() {
    const auto* keys = Twin().keys;
    const auto& keyboard = pc_detail::ActiveBackend().Keys();
    // The keyboard empties the script in one go, so keys not yet read may be on either side. After
    // feeding three bytes and reading one, the script holds none and the buffer two.
    return keyboard.Buffered() + keyboard.UntypableWaiting() + (keys ? keys->Left() : 0);
}

std::span<const std::uint8_t> PcHeadlessTextMemory() {
    Twin();
    return pc_detail::TextMemory();
}

PcCursorPos PcHeadlessCursorPos() {
    Twin();
    const auto view = pc_detail::CurrentText();
    return {view.cursorColumn, view.cursorRow};
}

PcCursorPos PcHeadlessConsoleCursor() {
    Twin();
    return pc_detail::ConsoleCursor();
}

bool PcHeadlessDisplayTaken() {
    Twin();
    return pc_detail::DisplayTaken();
}

void PcHeadlessSetEquipmentWord(std::uint16_t word) {
    Twin();
    pc_detail::SetEquipmentWord(word);
}

void PcHeadlessSetFarFreeBytes(std::uint32_t bytes) {
    Twin();
    pc_detail::SetFarFreeBytes(bytes);
}

// A tone still sounding is missing here until it is stopped or another one starts.
std::vector<PcTone> PcHeadlessTones() { return Twin().speaker->Tones(); }

std::uint64_t PcHeadlessClockNs() { return Twin().clock->NowNs(); }

std::span<const std::uint8_t, PC_PICTURE_SIZE> PcHeadlessPicture() {
    Twin();
    return pc_detail::VgaPicture();
}

std::array<std::uint8_t, PC_DAC_SIZE> PcHeadlessDac() {
    Twin();
    return pc_detail::VgaDac();
}

bool PcHeadlessPictureShown() { return Twin().picture->Shown(); }
std::uint64_t PcHeadlessRetraceCount() { return Twin().picture->Retraces(); }

// Retraces count from 1; 0, or one the clock has not reached yet, gives no value.
std::optional<std::array<std::uint8_t, PC_DAC_SIZE>> PcHeadlessDacAtRetrace(std::uint64_t retrace) {
    return Twin().picture->DacAt(retrace);
}

std::uint8_t PcHeadlessSequencerIndex() {
    Twin();
    return pc_detail::VgaSequencerIndex();
}

std::vector<PcBiosVideoCall> PcHeadlessBiosVideoCalls() {
    Twin();
    const auto calls = pc_detail::VgaBiosCalls();
    return {calls.begin(), calls.end()};
}
