// The field editor when the heap cannot give its working copies. The global
// allocator of this test program can be told to refuse the next request.
#include <cstdlib>
#include <new>
#include <string>

#include "support/textpage_fixture.h"

namespace {
bool g_refuseNext = false;
}  // namespace

void* operator new(std::size_t size) {
    if (g_refuseNext) {
        g_refuseNext = false;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

class EditorOutOfMemory : public TextPageTest {};

TEST_F(EditorOutOfMemory, EndsWithAMessageAndAFailureStatus) {
    KQ_InitScreen();
    KQ_SetColor(7, 0);
    KQ_GotoXY(0, 0);
    KQ_Print("before");
    KQ_SavedScreen = {};  // what the screen shows once given back
    // Long enough that its copy needs the heap.
    char text[41] = "a text of more than sixteen characters";
    PcHeadlessFeedKeys("x\r");
    KQ_GotoXY(3, 3);
    const auto [status, printed] = ExpectProgramEnd([&] {
        g_refuseNext = true;
        KQ_EditField(40, "x", text);
    });
    g_refuseNext = false;
    EXPECT_EQ(status, 1);
    EXPECT_EQ(printed, "Out of memory for the field editor\n");
    EXPECT_STREQ(text, "a text of more than sixteen characters");  // untouched
    EXPECT_EQ(CharAt(0, 0), 0);                                     // the saved screen is back
    EXPECT_FALSE(PcHeadlessDisplayTaken());
    EXPECT_EQ(PcHeadlessKeysLeft(), 2u);
}

}  // namespace
