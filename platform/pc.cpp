#include "platform/pc.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <utility>

#include "platform/pc_services.h"
#include "platform/process_end.h"
#include "platform/teletype.h"
#include "platform/unique_fd.h"
#include "platform/vga.h"

namespace pc_detail {
namespace {

constexpr std::uint16_t kStartupCursorShape = 0x0607;

struct PcState {
    std::array<std::uint8_t, PC_TEXT_MEMORY_SIZE> text{};
    // What the text memory held when the display was last given back (or
    // at the start); a change from it means the program draws again.
    std::array<std::uint8_t, PC_TEXT_MEMORY_SIZE> textAtRelease{};
    std::uint8_t cursorColumn = 0;
    std::uint8_t cursorRow = 0;
    std::uint16_t cursorShape = kStartupCursorShape;
    PcCursorPos consoleCursor{1, 1};
    std::uint16_t equipmentWord = EQUIPMENT_COLOUR_80X25;
    bool textEntry = false;
    PcCodePageId codePage = PcCodePageId::k850;
    std::uint32_t farBudget = PC_FAR_MEMORY_BUDGET;
    std::uint32_t farInUse = 0;
    std::map<const void*, std::pair<std::unique_ptr<std::uint8_t[]>, std::uint32_t>> farBlocks;

    PcState() {
        Blank();
        textAtRelease = text;
    }
    void Blank() {
        for (std::size_t i = 0; i < text.size(); i += 2) {
            text[i] = ' ';
            text[i + 1] = 0x07;
        }
    }
};

PcState& State() {
    static PcState state;
    return state;
}

// A frame and a half, 21.4 ms.
constexpr std::uint64_t kThrottleNs = 1'000'000'000'000 / PC_FRAMES_PER_KILOSECOND * 3 / 2;

struct Publishing {
    // When the monitor was last published, if it was.
    std::optional<std::uint64_t> publishedAtNs;
    // The picture last handed over (69 KB, so not on the stack): a still
    // picture costs a comparison with it, and no lock.
    PictureFrame outgoing;
    bool outgoingPublished = false;
};

Publishing& Published() {
    static Publishing publishing;
    return publishing;
}


// Standard output while the platform holds a terminal's screen: as DOS
// wrote it, onto the text screen, at the cursor. Written into a memory
// file, so that the program never waits on it, and moved onto the screen
// at the program's next call of the platform, on its own thread.
class StandardOutputOnScreen {
public:
    StandardOutputOnScreen() = default;
    StandardOutputOnScreen(const StandardOutputOnScreen&) = delete;
    StandardOutputOnScreen& operator=(const StandardOutputOnScreen&) = delete;
    ~StandardOutputOnScreen() { Stop(); }

    void Start() {
        if (saved_.Valid() || ::isatty(STDOUT_FILENO) != 1) return;
        std::fflush(stdout);
        UniqueFd file(::memfd_create("standard output", MFD_CLOEXEC));
        if (!file.Valid()) return;
        // Appended: emptied after each move, it fills from its start again.
        const int flags = ::fcntl(file.Get(), F_GETFL);
        if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags | O_APPEND) != 0) return;
        UniqueFd saved(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
        if (!saved.Valid() || ::dup2(file.Get(), STDOUT_FILENO) < 0) return;
        saved_ = std::move(saved);
        file_ = std::move(file);
    }

    // What was written since, onto the screen; a copy kept where a picture
    // covers the screen (overPicture), for the end.
    void MoveOnto(PcState& s, bool overPicture = false) {
        if (!saved_.Valid()) return;
        std::fflush(stdout);
        struct stat status {};
        if (::fstat(file_.Get(), &status) != 0 || status.st_size <= 0) return;
        std::string written(static_cast<std::size_t>(status.st_size), '\0');
        const ssize_t got = ::pread(file_.Get(), written.data(), written.size(), 0);
        if (::ftruncate(file_.Get(), 0) != 0 || got <= 0) return;
        written.resize(static_cast<std::size_t>(got));
        if (overPicture) Keep(written);
        Teletype::Cursor cursor{s.cursorColumn, s.cursorRow};
        teletype_.Write(s.text, cursor, s.codePage, written);
        s.cursorColumn = cursor.column;
        s.cursorRow = cursor.row;
        s.consoleCursor = {static_cast<std::uint8_t>(cursor.column + 1), static_cast<std::uint8_t>(cursor.row + 1)};
    }

    // What was written while a picture covered the screen since it came,
    // taken; on the PC it showed over the picture, and stayed at the end.
    std::string TakeShownOverPicture() { return std::exchange(shownOverPicture_, std::string()); }
    void ForgetShownOverPicture() { shownOverPicture_.clear(); }

    // Standard output goes where it went before.
    void Stop() {
        if (!saved_.Valid()) return;
        std::fflush(stdout);
        ::dup2(saved_.Get(), STDOUT_FILENO);
        saved_ = UniqueFd();
        file_ = UniqueFd();
    }

private:
    // The last of it only: a program that prints for ever in mode 19 takes
    // no more memory for it.
    void Keep(std::string_view written) {
        constexpr std::size_t kKeptLimit = 64 * 1024;
        shownOverPicture_.append(written);
        if (shownOverPicture_.size() > kKeptLimit) shownOverPicture_.erase(0, shownOverPicture_.size() - kKeptLimit);
    }

    UniqueFd saved_;
    UniqueFd file_;
    Teletype teletype_;
    std::string shownOverPicture_;
};

bool PictureCoversScreen() { return ActiveBackend().PictureCoversText(); }

// The text screen handed over at once, for the text display: in mode 3
// as the monitor shows it, in mode 19 kept beside the picture.
void HandOverText() {
    if (VgaMode() == PC_MODE_TEXT) {
        PublishText(CurrentText());
    } else {
        KeepText(CurrentText());
    }
}

StandardOutputOnScreen& Output() {
    static StandardOutputOnScreen output;
    return output;
}

// Standard output follows the screen: onto it while it shows, wherever the
// backend took it (text memory, a picture over it, a key read after a
// release).
void FollowScreen(Backend& backend) {
    if (backend.StandardOutputOnScreen()) Output().Start();
}

void TakeScreen() {
    auto& backend = ActiveBackend();
    backend.TakeScreen();
    FollowScreen(backend);
}

// The display shows what is in text memory by every point at which the
// program can notice the screen: key poll or read, cursor call, delay.
void Sync() {
    auto& s = State();
    auto& backend = ActiveBackend();
    Output().MoveOnto(s, PictureCoversScreen());
    HandOverText();
    backend.Sync(s.text != s.textAtRelease);
    FollowScreen(backend);
}

// A program waiting for the retrace calls nothing else: at its port reads,
// at most once a VGA frame, its printing and its text screen are shown.
void ShowAtPortRead() {
    constexpr std::uint64_t kFrameNs = 14'268'184;
    static std::uint64_t lastNs = 0;
    auto& backend = ActiveBackend();
    if (!backend.ScreenShown()) return;
    const std::uint64_t now = backend.Time().NowNs();
    if (now - lastNs < kFrameNs && now >= lastNs) return;
    lastNs = now;
    Output().MoveOnto(State(), PictureCoversScreen());
    HandOverText();
    backend.Present();
}

void GiveDisplayBack(bool retakenWhenDrawn) {
    auto& s = State();
    Output().MoveOnto(s, PictureCoversScreen());
    HandOverText();
    if (!ActiveBackend().GiveBack(retakenWhenDrawn)) return;
    // What was printed is on the screen given back; what comes after goes
    // to standard output as it was.
    Output().Stop();
    s.textAtRelease = s.text;
}

}  // namespace

// The backend's normal end in the teardown (process_end.h): whatever way
// the program ends normally (PcExit, exit, a return from main, a fatal
// stop), the composition gives back what it holds, pictures before text.
// The ending signals have the devices' emergency parts.
void EndAtExit() {
    if (HasBackend()) EndProgram();
}

void InstallBackend(std::unique_ptr<Backend> backend) {
    SetActiveBackend(std::move(backend));
    const bool installed = HasBackend();
    ResetPc(installed ? ActiveBackend().EquipmentWord() : EQUIPMENT_COLOUR_80X25);
    ResetVga();
    Published() = Publishing{};
    // The keyboard's sources are told what they need of the program.
    if (installed) ActiveBackend().Keys().SetContext([] { return KeyContext{PcCodePage(), TextEntryActive()}; });
    // After the PC's state is made, so that it is still there when this runs.
    AddNormalEnd(EndAtExit, EndOrder::kText);
}

void PortReadTakesTime() {
    ShowAtPortRead();
    ActiveBackend().Time().PortReadTakesTime();
}

void ResetPc(std::uint16_t equipmentWord) {
    // Made here, before the end of the program is hooked, so that it is
    // still there at that end.
    Output().Stop();
    State() = PcState{};
    State().equipmentWord = equipmentWord;
}

std::span<const std::uint8_t, PC_TEXT_MEMORY_SIZE> TextMemory() { return State().text; }

void PublishMonitor(Publication when) {
    if (!HasBackend()) return;  // nothing can show it yet
    auto& published = Published();
    const std::uint64_t now = ClockNowNs();
    // A call that goes on at once hands over only where a frame and a half
    // passed since the last hand-over: a program that waits for each retrace
    // hands over whole pictures at its waits, never one half drawn after
    // them, and one that never waits still shows its picture every few frames.
    if (when == Publication::kAtMostOncePerFrame && published.publishedAtNs && now - *published.publishedAtNs < kThrottleNs) {
        return;
    }
    published.publishedAtNs = now;
    if (VgaMode() == PC_MODE_PICTURE) {
        auto& outgoing = published.outgoing;
        const auto picture = VgaPicture();
        const auto dac = VgaDac();
        if (published.outgoingPublished && outgoing.dac == dac &&
            std::equal(outgoing.pixels.begin(), outgoing.pixels.end(), picture.begin())) {
            return;
        }
        std::copy(picture.begin(), picture.end(), outgoing.pixels.begin());
        outgoing.dac = dac;
        published.outgoingPublished = true;
        PublishPicture(outgoing);
        return;
    }
    published.outgoingPublished = false;
    PublishText(CurrentText());
}

TextFrame CurrentText() {
    const auto& s = State();
    TextFrame text;
    text.cells = s.text;
    text.cursorColumn = s.cursorColumn;
    text.cursorRow = s.cursorRow;
    text.cursorShape = s.cursorShape;
    text.codePage = s.codePage;
    text.monochrome = ((s.equipmentWord >> 4) & 3) == 3;
    return text;
}

void ShowPicture() {
    auto& backend = ActiveBackend();
    Output().MoveOnto(State());
    std::string whyNot;
    if (backend.ShowPicture(whyNot)) {
        FollowScreen(backend);
        return;
    }
    // The text screen given back first, so that the message stays in the terminal.
    GiveDisplayBack(false);
    std::fflush(stdout);
    std::fprintf(stderr, "Cannot show the 320x200 picture: %s\n", whyNot.c_str());
    backend.End().Exit(1);
}

void HidePicture() {
    ActiveBackend().HidePicture();
    Output().ForgetShownOverPicture();
}

void EndProgram() {
    auto& backend = ActiveBackend();
    const bool overPicture = PictureCoversScreen();
    Output().MoveOnto(State(), overPicture);
    // The picture cannot stay, but what the program printed over it (its
    // last words, an error) does, above the prompt.
    std::string shown = overPicture ? Output().TakeShownOverPicture() : std::string();
    Output().Stop();
    HandOverText();
    backend.EndProgram();
    if (shown.empty()) return;
    if (shown.back() != '\n') shown += '\n';
    std::fflush(stdout);
    WriteAll(STDOUT_FILENO, shown.data(), shown.size());
}

void SetEquipmentWord(std::uint16_t word) { State().equipmentWord = word; }
void SetFarFreeBytes(std::uint32_t bytes) { State().farBudget = State().farInUse + bytes; }
PcCursorPos ConsoleCursor() { return State().consoleCursor; }
bool DisplayTaken() { return ActiveBackend().ScreenShown(); }

}  // namespace pc_detail

using pc_detail::ActiveBackend;
using pc_detail::Publication;
using pc_detail::PublishMonitor;
using pc_detail::State;
using pc_detail::Sync;

std::uint8_t* PcTextMemory(std::uint16_t segment) {
    auto& s = State();
    const auto display = (s.equipmentWord >> 4) & 3;
    const bool present = (display == 2 && segment == PC_TEXT_SEGMENT_COLOR) ||
                         (display == 3 && segment == PC_TEXT_SEGMENT_MONO);
    if (!present) return nullptr;
    pc_detail::TakeScreen();
    return s.text.data();
}

std::uint16_t PcEquipmentWord() {
    PublishMonitor(Publication::kAtMostOncePerFrame);
    return State().equipmentWord;
}

void PcSetCursorPos(std::uint8_t column, std::uint8_t row) {
    auto& s = State();
    s.cursorColumn = column;
    s.cursorRow = row;
    Sync();
    PublishMonitor(Publication::kAtMostOncePerFrame);
}

void PcSetCursorType(std::uint16_t shape) {
    State().cursorShape = shape;
    Sync();
    PublishMonitor(Publication::kAtMostOncePerFrame);
}

std::uint16_t PcGetCursorType() {
    PublishMonitor(Publication::kAtMostOncePerFrame);
    return State().cursorShape;
}

void PcClearScreen() {
    auto& s = State();
    s.Blank();
    s.cursorColumn = 0;
    s.cursorRow = 0;
    s.consoleCursor = {1, 1};
    PublishMonitor(Publication::kAtMostOncePerFrame);
    if (ActiveBackend().ClearConsoleIfGivenBack()) {
        s.textAtRelease = s.text;
        return;
    }
    Sync();
}

void PcMoveCursor(int x, int y) {
    auto& s = State();
    // The console clamps to the screen rather than wrapping.
    s.consoleCursor = {static_cast<std::uint8_t>(std::clamp(x, 1, 80)), static_cast<std::uint8_t>(std::clamp(y, 1, 25))};
    s.cursorColumn = static_cast<std::uint8_t>(s.consoleCursor.column - 1);
    s.cursorRow = static_cast<std::uint8_t>(s.consoleCursor.row - 1);
    Sync();
    PublishMonitor(Publication::kAtMostOncePerFrame);
}

int PcKeyAvailable() {
    auto& backend = ActiveBackend();
    backend.End().AtSafePoint();
    backend.TakeKeys();
    Sync();
    PublishMonitor(Publication::kAtMostOncePerFrame);
    return backend.Keys().Poll() ? 1 : 0;
}

std::uint8_t PcReadKey() {
    auto& backend = ActiveBackend();
    backend.End().AtSafePoint();
    backend.TakeKeys();
    Sync();
    PublishMonitor(Publication::kBeforeWaiting);
    return backend.Keys().Wait();
}

bool PcKeysEnded() { return ActiveBackend().Keys().Ended(); }

bool PcTakeUntypableKey() {
    auto& backend = ActiveBackend();
    backend.TakeKeys();
    return backend.Keys().TakeUntypable();
}

std::optional<std::uint8_t> PcReadKeyOrUntypable() {
    auto& backend = ActiveBackend();
    backend.End().AtSafePoint();
    backend.TakeKeys();
    Sync();
    PublishMonitor(Publication::kBeforeWaiting);
    return backend.Keys().WaitForKeyOrUntypable();
}

void PcSetTextEntry(bool editing) { pc_detail::State().textEntry = editing; }

namespace pc_detail {
bool TextEntryActive() { return State().textEntry; }
}  // namespace pc_detail

void PcToneOn(std::uint16_t hertz) {
    PublishMonitor(Publication::kAtMostOncePerFrame);
    ActiveBackend().Sound().ToneOn(hertz);
}

void PcToneOff() {
    PublishMonitor(Publication::kAtMostOncePerFrame);
    ActiveBackend().Sound().ToneOff();
}

void PcDelay(std::uint32_t milliseconds) {
    auto& backend = ActiveBackend();
    backend.End().AtSafePoint();
    Sync();
    PublishMonitor(Publication::kBeforeWaiting);
    auto& clock = backend.Time();
    clock.SleepUntilNs(clock.NowNs() + std::uint64_t{milliseconds} * 1'000'000);
}

std::uint64_t PcClockMs() { return ActiveBackend().Time().NowNs() / 1'000'000; }

std::uint8_t* PcFarAlloc(std::uint32_t size) {
    auto& s = State();
    if (size == 0 || size > s.farBudget - std::min(s.farInUse, s.farBudget)) return nullptr;
    auto block = std::make_unique<std::uint8_t[]>(size);
    auto* address = block.get();
    s.farBlocks.emplace(address, std::make_pair(std::move(block), size));
    s.farInUse += size;
    return address;
}

void PcFarFree(void* block) {
    auto& s = State();
    auto found = s.farBlocks.find(block);
    // Freeing what was never allocated is ignored, as DOS refused it.
    if (found == s.farBlocks.end()) return;
    s.farInUse -= found->second.second;
    s.farBlocks.erase(found);
}

std::uint32_t PcFarFreeBytes() {
    const auto& s = State();
    return s.farBudget > s.farInUse ? s.farBudget - s.farInUse : 0;
}

void PcFarCopy(const void* source, void* destination, std::uint16_t count) {
    if (count != 0) std::memmove(destination, source, count);
}

void PcReleaseDisplay() { pc_detail::GiveDisplayBack(true); }

void PcExit(int status) {
    // What is still buffered goes onto the screen being left, which stays
    // in view, or, where the display was given back, to the user's own.
    pc_detail::EndProgram();
    std::fflush(stdout);
    ActiveBackend().End().Exit(status);
    std::abort();  // a process end never returns
}

void PcSetCodePage(PcCodePageId codePage) {
    State().codePage = codePage;
    Sync();
    PublishMonitor(Publication::kAtMostOncePerFrame);
}

PcCodePageId PcCodePage() { return State().codePage; }

void PcBiosSetMode(std::uint8_t mode) {
    pc_detail::LogVgaBiosCall(PcBiosVideoCall::Kind::kSetMode, mode);
    if (mode == PC_MODE_PICTURE) {
        pc_detail::SetVgaMode(mode);
        // Before the picture display starts, so that it finds mode 19.
        PublishMonitor(Publication::kBeforeWaiting);
        pc_detail::ShowPicture();
    } else if (mode == PC_MODE_TEXT) {
        const bool fromPicture = pc_detail::VgaMode() == PC_MODE_PICTURE;
        pc_detail::SetVgaMode(mode);
        if (fromPicture) pc_detail::HidePicture();
        PcClearScreen();
    }
    PublishMonitor(Publication::kAtMostOncePerFrame);
}

void PcBiosSetExtendedMode(std::uint8_t mode) {
    pc_detail::LogVgaBiosCall(PcBiosVideoCall::Kind::kSetExtendedMode, mode);
    PublishMonitor(Publication::kAtMostOncePerFrame);
}

void PcBiosSetDacBlock(std::uint16_t first, std::uint16_t count, const std::uint8_t* rgb) {
    pc_detail::LogVgaBiosCall(PcBiosVideoCall::Kind::kSetDacBlock, first);
    pc_detail::SetVgaDacEntries(first, count, rgb);
    PublishMonitor(Publication::kAtMostOncePerFrame);
}

std::uint8_t PcBiosVideoMode() {
    PublishMonitor(Publication::kAtMostOncePerFrame);
    return pc_detail::VgaMode();
}

void PcOutPort(std::uint16_t port, std::uint8_t value) {
    if (pc_detail::WriteVgaPort(port, value)) PublishMonitor(Publication::kAtMostOncePerFrame);
}

std::uint8_t PcInPort(std::uint16_t port) {
    // Before the read's moment passes, which may begin a frame that a
    // display records.
    PublishMonitor(Publication::kAtMostOncePerFrame);
    pc_detail::PortReadTakesTime();
    const auto read = pc_detail::ReadVgaPort(port, pc_detail::ClockNowNs());
    if (read.waitUntilNs) {
        // The last picture drawn shows while the program waits for the retrace.
        if ((read.value & PC_INPUT_STATUS_RETRACE) != 0) PublishMonitor(Publication::kBeforeWaiting);
        pc_detail::ClockSleepUntilNs(*read.waitUntilNs);
    }
    return read.value;
}
