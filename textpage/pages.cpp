/*
 * Manages 4000-byte text pages and the screen, which is itself treated as a page lying over the
 * adapter's memory. A page's mark decides whether it may be used: allocation sets it, freeing
 * clears it and GuardPage ends the program without it. KQ_InitScreen has to come before
 * KQ_ShowPage, because it marks KQ_Screen.
 */
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/pc.h"
#include "textpage/kq.h"

TextPage KQ_Screen;
std::uint8_t* KQ_VideoBase = nullptr;
std::array<std::uint8_t, KQ_PAGE_SIZE> KQ_SavedScreen{};
std::uint8_t* KQ_Output = nullptr;

namespace {

void GuardPage(const TextPage* page) {
    if (page->mark != KQ_PAGE_MAGIC) KQ_AbortBadPage();
}

}  // namespace

// Only forgets the screen's pointers; pages the caller allocated are not freed.
void KQ_ResetState() {
    KQ_Screen = TextPage{};
    KQ_VideoBase = nullptr;
    KQ_Output = nullptr;
    KQ_SavedScreen.fill(0);
    KQ_ResetWriter();
    KQ_SetEditNotices({});
    KQ_SetEditTabsEnd(false);
}

void KQ_InitScreen() {
    // Bits 4 and 5 choose the display: 0x20 gives 2, colour, and 0x30 gives 3, monochrome.
    switch ((PcEquipmentWord() >> 4) & 3) {
        case 2: KQ_VideoBase = PcTextMemory(PC_TEXT_SEGMENT_COLOR); break;
        case 3: KQ_VideoBase = PcTextMemory(PC_TEXT_SEGMENT_MONO); break;
        default: break;  // no text display known: keep what we had
    }
    if (KQ_VideoBase) std::memcpy(KQ_SavedScreen.data(), KQ_VideoBase, KQ_PAGE_SIZE);
    // Marked even without text memory, so that showing a page passes the guard and then copies
    // nothing.
    KQ_Screen.mark = KQ_PAGE_MAGIC;
    KQ_OutputToScreen();
    KQ_Screen.cells = KQ_VideoBase;
}

void KQ_RestoreScreen() {
    PcClearScreen();
    // Has to follow the clearing, which would otherwise wipe the restored picture.
    if (KQ_VideoBase) std::memcpy(KQ_VideoBase, KQ_SavedScreen.data(), KQ_PAGE_SIZE);
    PcMoveCursor(1, 24);
    PcReleaseDisplay();
}

void KQ_AllocPage(TextPage* page) {
    if (page->mark == KQ_PAGE_MAGIC) return;
    page->cells = PcFarAlloc(KQ_PAGE_SIZE);
    if (!page->cells) {
        KQ_RestoreScreen();
        PcClearScreen();
        std::puts("Out of memory for virtual screen");
        // The shortfall is shown as the 16-bit number it always was; wrap explicitly.
        const auto shortfall = static_cast<std::uint16_t>(KQ_PAGE_SIZE - PcFarFreeBytes());
        // With 1000 bytes free, 4000 - 1000 = 3000 is printed as 0BB8.
        std::printf("Need %04X more bytes of free ram!", static_cast<unsigned>(shortfall));
        // Running out of memory is a failure, so the status says so.
        PcExit(1);
    }
    // The mark must be set first, as KQ_ClearPage checks it.
    page->mark = KQ_PAGE_MAGIC;
    KQ_ClearPage(page);
}

void KQ_FreePage(TextPage* page) {
    page->mark = 0;
    PcFarFree(page->cells);
}

void KQ_ClearPage(TextPage* page) {
    GuardPage(page);
    if (!page->cells) return;  // the screen of a machine without text memory
    for (std::size_t i = 0; i < KQ_PAGE_SIZE; i += 2) {
        page->cells[i] = 0;
        page->cells[i + 1] = 0x07;
    }
}

void KQ_CopyPage(const TextPage* source, TextPage* destination) {
    GuardPage(destination);
    if (!source->cells || !destination->cells) return;
    PcFarCopy(source->cells, destination->cells, KQ_PAGE_SIZE);
}

void KQ_ShowPage(TextPage* page) {
    GuardPage(page);
    KQ_CopyPage(page, &KQ_Screen);
}

void KQ_OutputToPage(TextPage* page) {
    GuardPage(page);
    // Keeps the address of the cells, not the page, so a page freed and allocated again must be
    // selected again.
    KQ_Output = page->cells;
}

void KQ_OutputToScreen() { KQ_Output = KQ_VideoBase; }

void KQ_AbortBadPage() {
    // Restoring comes first because it clears the screen and would wipe the messages.
    KQ_RestoreScreen();
    std::puts("Assigning output to pages of wich no memory has been allocated for");
    std::puts("Imediate termination because of the risk of damaged memory locations...");
    std::puts("\n\nAvoid this by calling KQ_AllocPage(&yourpage) before using your page.");
    PcExit(1);
}
