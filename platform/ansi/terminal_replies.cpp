#include "platform/ansi/terminal_replies.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/ansi/sixel_writer.h"

namespace pc_ansi {

namespace {

// A sequence longer than this is no reply of ours. Whether one is a reply
// is decided by its first kLongestReply bytes alone, so that it is the same
// however read() splits them.
constexpr std::size_t kLongestReply = 256;

// One bad field voids the whole list: "6;20;10" gives {6, 20, 10}, but "6;;10", "6;" and an empty
// body give {}, as from_chars rejects an empty field.
std::vector<int> Numbers(std::string_view body) {
    std::vector<int> numbers;
    std::size_t start = 0;
    while (start <= body.size()) {
        const std::size_t end = std::min(body.find(';', start), body.size());
        int value = 0;
        const auto [stop, error] = std::from_chars(body.data() + start, body.data() + end, value);
        if (error != std::errc() || stop != body.data() + end) return {};
        numbers.push_back(value);
        start = end + 1;
    }
    return numbers;
}

// Where a sequence starting at text[0] (ESC) ends, past its last byte; 0
// while it may still be coming; npos when it is no reply the query draws.
// Of the strings only kitty's APC G is one: a typed Shift-Alt-P or Alt-_ is
// a key, handed on at once.
std::size_t SequenceEnd(std::string_view text) {
    if (text.size() < 2) return 0;
    if (text[1] == '_') {
        if (text.size() < 3) return 0;
        if (text[2] != 'G') return std::string_view::npos;
        for (std::size_t i = 3; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == 0x1B) {
                if (i + 1 == text.size()) return 0;
                return text[i + 1] == '\\' ? i + 2 : std::string_view::npos;
            }
            if (c < 0x20 || c > 0x7E) return std::string_view::npos;  // kitty answers in ASCII
        }
        return 0;
    }
    if (text[1] == '[') {
        for (std::size_t i = 2; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0x40 && c <= 0x7E) return i + 1;
            if (c < 0x20 || c > 0x3F) return std::string_view::npos;
        }
        return 0;
    }
    return std::string_view::npos;
}

}  // namespace

std::string CapabilityQuery(bool askKitty) {
    std::string query;
    if (askKitty) query = "\x1b_Gi=" + std::to_string(kKittyQueryId) + ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    return query + "\x1b[16t\x1b[14t\x1b[c";
}

bool InsideTerminalMultiplexer(const char* tmux, const char* term) {
    if (tmux != nullptr) return true;
    const std::string_view type = term != nullptr ? term : "";
    return type.starts_with("screen") || type.starts_with("tmux");
}

bool TerminalReplyReader::Feed(std::string_view bytes) {
    held_ += bytes;
    std::size_t at = 0;
    while (at < held_.size()) {
        if (held_[at] != '\x1b') {
            const std::size_t next = std::min(held_.find('\x1b', at), held_.size());
            other_.append(held_, at, next - at);
            at = next;
            continue;
        }
        const std::string_view rest = std::string_view(held_).substr(at);
        std::size_t end = SequenceEnd(rest.substr(0, kLongestReply));
        if (end == 0 && rest.size() < kLongestReply) break;  // the rest is still coming
        if (end == 0) end = std::string_view::npos;           // too long for a reply
        if (end == std::string_view::npos) {
            // Not a reply (Escape, Alt and a key, a sequence too long): the
            // ESC goes to the keys, the bytes after it are looked at afresh.
            other_ += '\x1b';
            ++at;
            continue;
        }
        Take(rest.substr(0, end));
        at += end;
    }
    held_.erase(0, at);
    return answers_.attributes;
}

void TerminalReplyReader::Finish() {
    other_ += held_;
    held_.clear();
}

// The swap leaves other_ empty, so each byte is handed over once.
std::string TerminalReplyReader::TakeOther() {
    std::string other;
    other.swap(other_);
    return other;
}

void TerminalReplyReader::Take(std::string_view sequence) {
    if (sequence.substr(0, 3) == "\x1b_G") {
        // "ESC _G i=<id> ; OK ESC \" for the query; an error text otherwise.
        const std::string_view body = sequence.substr(3, sequence.size() - 5);
        const std::size_t semicolon = body.find(';');
        const std::string_view keys = body.substr(0, semicolon);
        const std::string wanted = "i=" + std::to_string(kKittyQueryId);
        bool ours = false;
        for (std::size_t start = 0; start <= keys.size();) {
            const std::size_t end = std::min(keys.find(',', start), keys.size());
            if (keys.substr(start, end - start) == wanted) ours = true;
            start = end + 1;
        }
        if (ours && semicolon != std::string_view::npos) answers_.kittyGraphics = body.substr(semicolon + 1) == "OK";
        if (ours) return;
        other_ += sequence;
        return;
    }
    if (sequence.substr(0, 3) == "\x1b[?" && sequence.back() == 'c') {
        answers_.attributes = true;
        answers_.sixel = AttributesOfferSixel(sequence);
        return;
    }
    if (sequence.substr(0, 2) == "\x1b[" && sequence.back() == 't') {
        const std::vector<int> n = Numbers(sequence.substr(2, sequence.size() - 3));
        // A size no screen has is refused here, so that no picture is laid
        // out by it.
        const int largest = n.size() == 3 && n[0] == 6 ? kLargestCellPixels : kLargestAreaPixels;
        if (n.size() == 3 && (n[0] == 6 || n[0] == 4) && n[1] > 0 && n[2] > 0 && n[1] <= largest && n[2] <= largest) {
            (n[0] == 6 ? answers_.cellHeight : answers_.areaHeight) = n[1];
            (n[0] == 6 ? answers_.cellWidth : answers_.areaWidth) = n[2];
            return;
        }
    }
    other_ += sequence;
}

PictureKind ChoosePictureKind(const TerminalAnswers& answers) {
    if (answers.kittyGraphics) return PictureKind::kKitty;
    if (answers.sixel) return PictureKind::kSixel;
    return PictureKind::kBlocks;
}

CellPixels CellPixelsOf(int columns, int rows, int xPixels, int yPixels, const TerminalAnswers& answers) {
    const auto plausible = [](CellPixels cell) {
        return cell.width > 0 && cell.height > 0 && cell.width <= kLargestCellPixels &&
               cell.height <= kLargestCellPixels;
    };
    if (columns > 0 && rows > 0 && xPixels >= columns && yPixels >= rows) {
        const CellPixels tty{xPixels / columns, yPixels / rows};
        if (plausible(tty)) return tty;
    }
    const CellPixels told{answers.cellWidth, answers.cellHeight};
    if (plausible(told)) return told;
    if (columns > 0 && rows > 0 && answers.areaWidth >= columns && answers.areaHeight >= rows) {
        const CellPixels area{answers.areaWidth / columns, answers.areaHeight / rows};
        if (plausible(area)) return area;
    }
    return {};
}

}  // namespace pc_ansi
