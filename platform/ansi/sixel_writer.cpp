#include "platform/ansi/sixel_writer.h"

#include <algorithm>
#include <limits>

namespace pc_ansi {

namespace {

constexpr int kPictureWidth = static_cast<int>(PC_PICTURE_WIDTH);
constexpr int kPictureHeight = static_cast<int>(PC_PICTURE_HEIGHT);
constexpr int kFourThreeHeight = kPictureWidth * 3 / 4;
constexpr int kMostScale = 4;
constexpr std::uint32_t kNotShown = std::numeric_limits<std::uint32_t>::max();
// No terminal has more cells than this a side, nor cells of more pixels: the
// layout takes anything beyond as this, so that its products cannot wrap.
constexpr long long kMostCells = 1 << 16;
constexpr long long kMostCellPixels = 1 << 16;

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
    const long long cellWide = std::min<long long>(layout.cellWidth, kMostCellPixels);
    const long long cellHigh = std::min<long long>(layout.cellHeight, kMostCellPixels);
    const long long areaWidth = std::min<long long>(terminalColumns, kMostCells) * cellWide;
    const long long areaHeight = std::min<long long>(terminalRows - 1, kMostCells) * cellHigh;
    // A whole number of image pixels a picture column where one fits (the
    // rows then 6 for every 5), or the largest 4:3 that fits where not.
    const long long scale = std::min<long long>({areaWidth / kPictureWidth, areaHeight / kFourThreeHeight, kMostScale});
    long long width = std::min<long long>(areaWidth, areaHeight * 4 / 3);
    if (scale >= 1) width = scale * kPictureWidth;
    const long long height = width * 3 / 4;
    if (width <= 0 || height <= 0) return layout;
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);
    layout.left = static_cast<int>((areaWidth - width) / 2 / cellWide);
    layout.top = static_cast<int>((areaHeight - height) / 2 / cellHigh);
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
        firstColumn_.assign(PC_PICTURE_WIDTH, layout_.width);
        lastColumn_.assign(PC_PICTURE_WIDTH, -1);
        for (int x = layout_.width - 1; x >= 0; --x) {
            const auto source = static_cast<std::size_t>(layout_.SourceColumn(x));
            for (std::size_t at = source; at < PC_PICTURE_WIDTH && firstColumn_[at] > x; --at) {
                firstColumn_[at] = x;
                if (at == 0) break;
            }
        }
        for (int x = 0; x < layout_.width; ++x) {
            const auto source = static_cast<std::size_t>(layout_.SourceColumn(x));
            for (std::size_t at = source; at < PC_PICTURE_WIDTH && lastColumn_[at] < x; ++at) lastColumn_[at] = x;
        }
        out += "\x1b[0m\x1b[?25l\x1b[2J";
        drawn_ = true;
    }
    if (layout_.width == 0) return out;

    // The picture rows and columns whose colour changed, each row's span.
    std::vector<int> firstChanged(kPictureHeight, kPictureWidth);
    std::vector<int> lastChanged(kPictureHeight, -1);
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * kPictureWidth + x);
            const std::uint32_t colour = ColourOf(dac, picture[at]);
            if (colour == shown_[at]) continue;
            shown_[at] = colour;
            firstChanged[static_cast<std::size_t>(y)] = std::min(firstChanged[static_cast<std::size_t>(y)], x);
            lastChanged[static_cast<std::size_t>(y)] = x;
        }
    }

    // Each register is the DAC entry of that number; entries of one colour
    // share the lowest one's register, so that a band draws a colour once.
    for (int entry = 0; entry < 256; ++entry) {
        const std::uint32_t colour = ColourOf(dac, static_cast<std::uint8_t>(entry));
        registerOf_[static_cast<std::size_t>(entry)] = static_cast<std::uint8_t>(entry);
        for (int before = 0; before < entry; ++before) {
            if (registerOf_[static_cast<std::size_t>(before)] == before &&
                ColourOf(dac, static_cast<std::uint8_t>(before)) == colour) {
                registerOf_[static_cast<std::size_t>(entry)] = static_cast<std::uint8_t>(before);
                break;
            }
        }
    }

    // The rows of cells that show a change, each run of them one image over
    // the columns of cells its changes cover.
    // In 64 bits: a cell may be as tall as an int goes.
    const long long cellHigh = layout_.cellHeight;
    const long long cellRows = (layout_.height + cellHigh - 1) / cellHigh;
    long long runTop = -1;
    int runLeft = layout_.width, runRight = -1;
    for (long long cellRow = 0; cellRow <= cellRows; ++cellRow) {
        int left = layout_.width, right = -1;
        if (cellRow < cellRows) {
            const auto bottom = static_cast<int>(std::min<long long>(layout_.height, (cellRow + 1) * cellHigh));
            for (auto y = static_cast<int>(cellRow * cellHigh); y < bottom; ++y) {
                const auto source = static_cast<std::size_t>(layout_.SourceRow(y));
                if (lastChanged[source] < 0) continue;
                left = std::min(left, firstColumn_[static_cast<std::size_t>(firstChanged[source])]);
                right = std::max(right, lastColumn_[static_cast<std::size_t>(lastChanged[source])]);
            }
        }
        if (right >= left) {
            if (runTop < 0) runTop = cellRow;
            runLeft = std::min(runLeft, left);
            runRight = std::max(runRight, right);
            continue;
        }
        if (runTop < 0) continue;
        AppendImage(out, picture, dac, runLeft, static_cast<int>(runTop * cellHigh), runRight + 1,
                    static_cast<int>(std::min<long long>(layout_.height, cellRow * cellHigh)));
        runTop = -1;
        runLeft = layout_.width;
        runRight = -1;
    }
    return out;
}

void SixelPictureWriter::AppendImage(std::string& out, std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                                     std::span<const std::uint8_t, PC_DAC_SIZE> dac, int left, int top, int right,
                                     int bottom) {
    // Whole cells, as an image can only start at a cell's corner.
    const long long cellWide = layout_.cellWidth;
    left -= static_cast<int>(left % cellWide);
    right = static_cast<int>(std::min<long long>(layout_.width, (right + cellWide - 1) / cellWide * cellWide));
    if (left >= right || top >= bottom) return;
    const int width = right - left;
    const int height = bottom - top;

    // The box's pixels as registers, and which registers it uses.
    std::vector<int> sourceColumn(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) sourceColumn[static_cast<std::size_t>(x)] = layout_.SourceColumn(left + x);
    std::vector<std::uint8_t> registers(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::array<bool, 256> used{};
    for (int y = 0; y < height; ++y) {
        const auto* row = &picture[static_cast<std::size_t>(layout_.SourceRow(top + y)) * PC_PICTURE_WIDTH];
        auto* into = &registers[static_cast<std::size_t>(y * width)];
        for (int x = 0; x < width; ++x) {
            const std::uint8_t reg = registerOf_[row[sourceColumn[static_cast<std::size_t>(x)]]];
            into[x] = reg;
            used[reg] = true;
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
    std::vector<std::uint8_t> inUse;
    for (int reg = 0; reg < 256; ++reg) {
        if (!used[static_cast<std::size_t>(reg)]) continue;
        inUse.push_back(static_cast<std::uint8_t>(reg));
        const std::uint32_t colour = ColourOf(dac, static_cast<std::uint8_t>(reg));
        out += '#';
        AppendNumber(out, reg);
        out += ";2;";
        AppendNumber(out, Percent(colour >> 12));
        out += ';';
        AppendNumber(out, Percent(colour >> 6 & 0x3F));
        out += ';';
        AppendNumber(out, Percent(colour & 0x3F));
    }

    // Six rows a band; in each band a line of sixels per register in it.
    std::vector<std::uint8_t> bits(256 * static_cast<std::size_t>(width));
    std::array<int, 256> firstColumn{};
    std::array<int, 256> lastColumn{};
    std::vector<std::uint8_t> unpainted(static_cast<std::size_t>(width));  // bits no colour of the band took yet
    for (int band = 0; band < height; band += 6) {
        for (const std::uint8_t reg : inUse) {
            std::fill_n(bits.begin() + static_cast<std::ptrdiff_t>(reg) * width, width, std::uint8_t{0});
            firstColumn[reg] = width;
            lastColumn[reg] = -1;
        }
        const int rows = std::min(6, height - band);
        for (int r = 0; r < rows; ++r) {
            const auto* row = &registers[static_cast<std::size_t>((band + r) * width)];
            for (int x = 0; x < width; ++x) {
                const std::size_t reg = row[x];
                bits[reg * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] |=
                    static_cast<std::uint8_t>(1 << r);
                firstColumn[reg] = std::min(firstColumn[reg], x);
                lastColumn[reg] = std::max(lastColumn[reg], x);
            }
        }
        // The colours that reach widest first. Unpainted bits leave a pixel
        // as it is, so a colour may also paint the pixels of any colour after
        // it, which paints them over: a line then runs on where its own
        // pixels alone would break it, and the first is mostly one run.
        std::vector<std::uint8_t> order;
        for (const std::uint8_t reg : inUse) {
            if (lastColumn[reg] >= 0) order.push_back(reg);
        }
        std::stable_sort(order.begin(), order.end(), [&](std::uint8_t a, std::uint8_t b) {
            return lastColumn[a] - firstColumn[a] > lastColumn[b] - firstColumn[b];
        });
        const auto full = static_cast<std::uint8_t>((1 << rows) - 1);
        std::fill(unpainted.begin(), unpainted.end(), full);
        bool first = true;
        for (const std::uint8_t reg : order) {
            out += first ? "#" : "$#";
            first = false;
            AppendNumber(out, reg);
            const auto* line = &bits[std::size_t{reg} * static_cast<std::size_t>(width)];
            // Blank sixels before the first painted column cost one run.
            AppendRun(out, '?', firstColumn[reg]);
            // Each run as long as one sixel can serve: it must paint every
            // pixel of its own and none of a colour painted before.
            for (int x = firstColumn[reg]; x <= lastColumn[reg];) {
                std::uint8_t lower = 0;
                auto upper = static_cast<std::uint8_t>(0xFF);
                int end = x;
                for (; end <= lastColumn[reg]; ++end) {
                    const auto nextLower = static_cast<std::uint8_t>(lower | line[end]);
                    const auto nextUpper = static_cast<std::uint8_t>(upper & unpainted[static_cast<std::size_t>(end)]);
                    if ((nextLower & ~nextUpper) != 0) break;
                    lower = nextLower;
                    upper = nextUpper;
                }
                for (int k = x; k < end; ++k) {
                    unpainted[static_cast<std::size_t>(k)] =
                        static_cast<std::uint8_t>(unpainted[static_cast<std::size_t>(k)] & ~line[k]);
                }
                AppendRun(out, static_cast<char>(63 + lower), end - x);
                x = end;
            }
        }
        if (band + 6 < height) out += '-';
    }
    out += "\x1b\\";
}

}  // namespace pc_ansi
