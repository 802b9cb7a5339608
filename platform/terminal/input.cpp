#include "platform/terminal/input.h"

#include <curses.h>

#include <array>

#include "platform/pc.h"
#include "platform/terminal/curses_keys.h"
#include "platform/terminal/terminal_map.h"

namespace pc_detail {
namespace {

constexpr int kEscapeDelayMs = 25;

// Terminals often send other sequences than their TERM entry names (an
// xterm entry inside tmux, vt220 Home and End): the usual ones are taken
// too, where they mean nothing else.
void AddCommonKeySequences() {
    struct Sequence {
        const char* text;
        int key;
    };
    static constexpr std::array<Sequence, 38> kSequences = {{
        {"\x1b[A", KEY_UP},      {"\x1bOA", KEY_UP},      {"\x1b[B", KEY_DOWN},     {"\x1bOB", KEY_DOWN},
        {"\x1b[C", KEY_RIGHT},   {"\x1bOC", KEY_RIGHT},   {"\x1b[D", KEY_LEFT},     {"\x1bOD", KEY_LEFT},
        {"\x1b[H", KEY_HOME},    {"\x1bOH", KEY_HOME},    {"\x1b[1~", KEY_HOME},    {"\x1b[7~", KEY_HOME},
        {"\x1b[F", KEY_END},     {"\x1bOF", KEY_END},     {"\x1b[4~", KEY_END},     {"\x1b[8~", KEY_END},
        {"\x1b[2~", KEY_IC},     {"\x1b[3~", KEY_DC},     {"\x1b[5~", KEY_PPAGE},   {"\x1b[6~", KEY_NPAGE},
        {"\x1bOP", KEY_F(1)},    {"\x1bOQ", KEY_F(2)},    {"\x1bOR", KEY_F(3)},     {"\x1bOS", KEY_F(4)},
        {"\x1b[11~", KEY_F(1)},  {"\x1b[12~", KEY_F(2)},  {"\x1b[13~", KEY_F(3)},   {"\x1b[14~", KEY_F(4)},
        {"\x1b[15~", KEY_F(5)},  {"\x1b[17~", KEY_F(6)},  {"\x1b[18~", KEY_F(7)},   {"\x1b[19~", KEY_F(8)},
        {"\x1b[20~", KEY_F(9)},  {"\x1b[21~", KEY_F(10)}, {"\x1b[23~", KEY_F(11)},  {"\x1b[24~", KEY_F(12)},
        {"\x1b[Z", KEY_BTAB},    {"\x1bOM", KEY_ENTER},
    }};
    for (const auto& sequence : kSequences) {
        if (key_defined(sequence.text) == 0) define_key(sequence.text, sequence.key);
    }
}

class TerminalKeys final : public KeySource {
public:
    explicit TerminalKeys(std::shared_ptr<TerminalSession> session) : session_(std::move(session)) {
        session_->WhenOpened([] {
            keypad(stdscr, TRUE);
            set_escdelay(kEscapeDelayMs);
            AddCommonKeySequences();
        });
    }

    // Curses holds nothing back once a read has come up empty, so the
    // terminal itself says whether a key waits.
    int KeyReadyFd() const override { return session_->Taken() ? session_->Fd() : -1; }

    void TakeKeys(std::deque<std::uint8_t>& into) override {
        if (!session_->Taken()) return;
        wtimeout(stdscr, 0);
        for (;;) {
            wint_t key = 0;
            const int kind = wget_wch(stdscr, &key);
            if (kind == ERR) break;
            if (kind == KEY_CODE_YES && key == KEY_RESIZE) {
                session_->Resized();
                continue;
            }
            PcKeyBytes bytes{};
            if (kind == KEY_CODE_YES) {
                if (const auto pcKey = PcKeyOfCursesKey(static_cast<int>(key))) bytes = PcKeyBytesOf(*pcKey);
            } else {
                bytes = PcBytesOfTerminalCharacter(static_cast<char32_t>(key), PcCodePage());
            }
            into.insert(into.end(), bytes.bytes.begin(), bytes.bytes.begin() + bytes.count);
        }
    }

private:
    std::shared_ptr<TerminalSession> session_;
};

}  // namespace

std::unique_ptr<KeySource> MakeTerminalKeys(std::shared_ptr<TerminalSession> session) {
    return std::make_unique<TerminalKeys>(std::move(session));
}

}  // namespace pc_detail
