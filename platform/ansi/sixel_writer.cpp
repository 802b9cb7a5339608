#include "platform/ansi/sixel_writer.h"

#include <algorithm>
#include <limits>

namespace pc_detail {

namespace {

constexpr int kPictureWidth = static_cast<int>(PC_PICTURE_WIDTH);
constexpr int kPictureHeight = static_cast<int>(PC_PICTURE_HEIGHT);
constexpr int kMostWidth = 4 * kPictureWidth;
constexpr std::uint32_t kNotShown = std::numeric_limits<std::uint32_t>::max();

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

std::uint32_t ColourOf(std::span<const std::uint8_t, PC_DAC_SIZE> dac, std::uint8_t entry) {
    const std::size_t at = std::size_t{entry} * 3;
    return std::uint32_t{static_cast<std::uint8_t>(dac[at] & 0x3F)} << 12 |
           std::uint32_t{static_cast<std::uint8_t>(dac[at + 1] & 0x3F)} << 6 |
           std::uint32_t{static_cast<std::uint8_t>(dac[at + 2] & 0x3F)};
}

// A DAC component in the percent of a sixel colour register.
int Percent(std::uint32_t component) { return static_cast<int>((component * 100 + 31) / 63); }

void AppendRun(std::string& out, char sixel, int count) {
    if (count >= 4) {
        out += '!';
        AppendNumber(out, count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

}  // namespace

bool AttributesOfferSixel(std::string_view reply) {
    if (reply.substr(0, 3) != "\x1b[?" || reply.size() < 4 || reply.back() != 'c') return false;
    const std::string_view body = reply.substr(3, reply.size() - 4);
    std::size_t start = body.find(';');
    while (start != std::string_view::npos) {
        const std::size_t end = body.find(';', start + 1);
        if (body.substr(start + 1, end == std::string_view::npos ? end : end - start - 1) == "4") return true;
        start = end;
    }
    return false;
}

int SixelLayout::SourceColumn(int x) const {
    return static_cast<int>((2LL * x + 1) * kPictureWidth / (2LL * width));
}

int SixelLayout::SourceRow(int y) const {
    return static_cast<int>((2LL * y + 1) * kPictureHeight / (2LL * height));
}

SixelLayout LayoutSixel(int terminalColumns, int terminalRows, int cellWidth, int cellHeight) {
    SixelLayout layout;
    layout.cellWidth = cellWidth > 0 ? cellWidth : 10;
    layout.cellHeight = cellHeight > 0 ? cellHeight : 20;
    if (terminalColumns <= 0 || terminalRows <= 1) return layout;
    const long long areaWidth = 1LL * terminalColumns * layout.cellWidth;
    const long long areaHeight = 1LL * (terminalRows - 1) * layout.cellHeight;
    const long long width = std::min<long long>({areaWidth, areaHeight * 4 / 3, kMostWidth});
    const long long height = width * 3 / 4;
    if (width <= 0 || height <= 0) return layout;
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);
    layout.left = static_cast<int>((areaWidth - width) / 2 / layout.cellWidth);
    layout.top = static_cast<int>((areaHeight - height) / 2 / layout.cellHeight);
    return layout;
}

std::string SixelPictureWriter::Frame(std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                                      std::span<const std::uint8_t, PC_DAC_SIZE> dac, int terminalColumns,
                                      int terminalRows, int cellWidth, int cellHeight) {
    std::string out;
    const SixelLayout layout = LayoutSixel(terminalColumns, terminalRows, cellWidth, cellHeight);
    if (!drawn_ || terminalColumns != terminalColumns_ || terminalRows != terminalRows_ || layout != layout_) {
        terminalColumns_ = terminalColumns;
        terminalRows_ = terminalRows;
        layout_ = layout;
        shown_.assign(PC_PICTURE_SIZE, kNotShown);
        out += "\x1b[0m\x1b[?25l\x1b[2J";
        drawn_ = true;
    }
    if (layout_.width == 0) return out;

    // The box of picture pixels whose colour changed.
    int x0 = kPictureWidth, x1 = -1, y0 = kPictureHeight, y1 = -1;
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * kPictureWidth + x);
            const std::uint32_t colour = ColourOf(dac, picture[at]);
            if (colour == shown_[at]) continue;
            shown_[at] = colour;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return out;

    // The image pixels that show them, widened to whole cells, as an image
    // can only start at a cell's corner.
    int left = 0;
    while (left < layout_.width && layout_.SourceColumn(left) < x0) ++left;
    int right = left;
    while (right < layout_.width && layout_.SourceColumn(right) <= x1) ++right;
    int top = 0;
    while (top < layout_.height && layout_.SourceRow(top) < y0) ++top;
    int bottom = top;
    while (bottom < layout_.height && layout_.SourceRow(bottom) <= y1) ++bottom;
    if (left >= right || top >= bottom) return out;  // changed pixels that no image pixel samples
    left -= left % layout_.cellWidth;
    top -= top % layout_.cellHeight;
    right = std::min(layout_.width, (right + layout_.cellWidth - 1) / layout_.cellWidth * layout_.cellWidth);
    bottom = std::min(layout_.height, (bottom + layout_.cellHeight - 1) / layout_.cellHeight * layout_.cellHeight);
    const int width = right - left;
    const int height = bottom - top;

    // The box's pixels as colour registers, one per colour in it.
    std::vector<int> sourceColumn(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) sourceColumn[static_cast<std::size_t>(x)] = layout_.SourceColumn(left + x);
    std::vector<std::uint8_t> registers(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::array<int, 256> registerOfEntry;
    registerOfEntry.fill(-1);
    std::vector<std::uint32_t> colours;  // of each register
    for (int y = 0; y < height; ++y) {
        const auto* row = &picture[static_cast<std::size_t>(layout_.SourceRow(top + y)) * PC_PICTURE_WIDTH];
        for (int x = 0; x < width; ++x) {
            const std::uint8_t entry = row[sourceColumn[static_cast<std::size_t>(x)]];
            if (registerOfEntry[entry] < 0) {
                const std::uint32_t colour = ColourOf(dac, entry);
                const auto same = std::find(colours.begin(), colours.end(), colour);
                registerOfEntry[entry] = static_cast<int>(same - colours.begin());
                if (same == colours.end()) colours.push_back(colour);
            }
            registers[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(registerOfEntry[entry]);
        }
    }

    out += "\x1b[";
    AppendNumber(out, layout_.top + top / layout_.cellHeight + 1);
    out += ';';
    AppendNumber(out, layout_.left + left / layout_.cellWidth + 1);
    // Aspect 1:1, unpainted pixels left as they are, the size given up front.
    out += "H\x1bP0;1;0q\"1;1;";
    AppendNumber(out, width);
    out += ';';
    AppendNumber(out, height);
    for (std::size_t index = 0; index < colours.size(); ++index) {
        out += '#';
        AppendNumber(out, static_cast<int>(index));
        out += ";2;";
        AppendNumber(out, Percent(colours[index] >> 12));
        out += ';';
        AppendNumber(out, Percent(colours[index] >> 6 & 0x3F));
        out += ';';
        AppendNumber(out, Percent(colours[index] & 0x3F));
    }

    // Six rows a band; in each band a line of sixels per register in it.
    std::vector<std::uint8_t> bits(colours.size() * static_cast<std::size_t>(width));
    std::vector<int> lastColumn(colours.size());
    for (int band = 0; band < height; band += 6) {
        std::fill(bits.begin(), bits.end(), std::uint8_t{0});
        std::fill(lastColumn.begin(), lastColumn.end(), -1);
        const int rows = std::min(6, height - band);
        for (int r = 0; r < rows; ++r) {
            const auto* row = &registers[static_cast<std::size_t>((band + r) * width)];
            for (int x = 0; x < width; ++x) {
                const std::size_t reg = row[x];
                bits[reg * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] |=
                    static_cast<std::uint8_t>(1 << r);
                lastColumn[reg] = std::max(lastColumn[reg], x);
            }
        }
        bool first = true;
        for (std::size_t reg = 0; reg < colours.size(); ++reg) {
            if (lastColumn[reg] < 0) continue;
            out += first ? "#" : "$#";
            first = false;
            AppendNumber(out, static_cast<int>(reg));
            const auto* line = &bits[reg * static_cast<std::size_t>(width)];
            char run = static_cast<char>(63 + line[0]);
            int count = 0;
            for (int x = 0; x <= lastColumn[reg]; ++x) {
                const auto sixel = static_cast<char>(63 + line[x]);
                if (sixel == run) {
                    ++count;
                } else {
                    AppendRun(out, run, count);
                    run = sixel;
                    count = 1;
                }
            }
            AppendRun(out, run, count);
        }
        if (band + 6 < height) out += '-';
    }
    out += "\x1b\\";
    return out;
}

}  // namespace pc_detail
