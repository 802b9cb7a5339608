/*
 * Makes and checks 8.3 source names, and packs bytes with a Huffman code. PackBytes counts the
 * byte values, joins them into a tree from the lightest up, then walks the tree once to number the
 * table entries and collect each byte's code. Header, table and coded bits are then appended in
 * that order. The source name is copied into the header as given, so its form is up to the caller.
 */
#include "assets/pack.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <queue>
#include <tuple>

namespace {

// Characters DOS takes in a file name besides letters and digits.
constexpr std::string_view kDosNameSigns = "!#$%&'()-@^_`{}~";

// Lower case is refused here: DosPart raises letters before it asks, and a stored name with small
// letters does not pass.
bool IsDosNameCharacter(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || kDosNameSigns.find(c) != std::string_view::npos;
}

std::string DosPart(std::string_view text, std::size_t length) {
    std::string part;
    for (const char c : text) {
        if (part.size() == length) break;
        // toupper takes only unsigned char values and EOF, so a char that may be negative is
        // converted first.
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        part.push_back(IsDosNameCharacter(upper) ? upper : '_');
    }
    return part;
}

}  // namespace

// For example, "fonts/.my.long name.font" loses its directory and leading dot, splits at the last
// dot, and becomes "MY_LONG_.FON": the inner dot and the space turn into '_'.
std::optional<std::array<std::uint8_t, PACKED_NAME_SIZE>> PackedSourceName(std::string_view fileName) {
    if (const auto slash = fileName.find_last_of('/'); slash != std::string_view::npos)
        fileName.remove_prefix(slash + 1);
    while (!fileName.empty() && fileName.front() == '.') fileName.remove_prefix(1);
    const auto dot = fileName.find_last_of('.');
    const std::string base = DosPart(fileName.substr(0, dot), 8);
    const std::string extension = dot == std::string_view::npos ? "" : DosPart(fileName.substr(dot + 1), 3);
    if (base.empty()) return std::nullopt;
    // A name that ends in a dot is stored without it, since IsPackedSourceName refuses a dot with
    // nothing after it. The longest result is 8 + 1 + 3 = 12 characters, which leaves room for a
    // NUL.
    const std::string name = extension.empty() ? base : base + "." + extension;
    std::array<std::uint8_t, PACKED_NAME_SIZE> bytes{};
    std::copy(name.begin(), name.end(), bytes.begin());
    return bytes;
}

bool IsPackedSourceName(std::span<const std::uint8_t, PACKED_NAME_SIZE> name) {
    const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
    if (end == name.end() || std::any_of(end, name.end(), [](std::uint8_t b) { return b != 0; })) return false;
    const std::string text(name.begin(), end);
    // The split is at the first dot, so a second one falls into the extension and is refused there
    // as a character: "A.B.C" has the extension "B.C", short enough but not valid.
    const auto dot = text.find('.');
    const std::string base = text.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
    if (dot != std::string::npos && extension.empty()) return false;
    const auto good = [](const std::string& part) { return std::all_of(part.begin(), part.end(), IsDosNameCharacter); };
    return good(base) && good(extension);
}

std::string PackedSourceNameText(std::span<const std::uint8_t, PACKED_NAME_SIZE> name) {
    return {name.begin(), std::find(name.begin(), name.end(), std::uint8_t{0})};
}

PackOutcome PackBytes(std::span<const std::uint8_t> data,
                      const std::array<std::uint8_t, PACKED_NAME_SIZE>& sourceName) {
    PackOutcome outcome;
    if (data.empty() || data.size() > PACKED_MAX_UNPACKED_SIZE) {
        outcome.error = "a packed file holds 1 to 65535 bytes; this is " + std::to_string(data.size());
        return outcome;
    }
    std::array<std::uint32_t, 256> counts{};
    for (const std::uint8_t byte : data) ++counts[byte];

    // Huffman's construction over the byte values present; ties go to the
    // older node so that the same input always gives the same file.
    struct Node {
        std::uint32_t weight;
        int value;  // the byte for a leaf, -1 for an inner node
        // Indexes into nodes, which stay right when the vector grows; -1 in a leaf.
        int one, zero;
    };
    std::vector<Node> nodes;
    using Item = std::tuple<std::uint32_t, std::size_t>;  // weight, node
    // std::greater puts the lightest node on top, and the lower index among equal weights.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    for (int value = 0; value < 256; ++value) {
        if (counts[value] == 0) continue;
        queue.emplace(counts[value], nodes.size());
        nodes.push_back({counts[value], value, -1, -1});
    }
    std::vector<DecodeNode> table;
    std::array<std::vector<bool>, 256> codes{};
    if (nodes.size() == 1) {
        // One byte value: a lone root leaf, which every bit yields.
        table.push_back({static_cast<std::uint16_t>(nodes[0].value), 0, 0});
        // The code still needs one bit, or the stream would be empty and the unpacker would report
        // that it ended early. "aaa" becomes three 0 bits, each leading from the root back to the
        // root.
        codes[static_cast<std::size_t>(nodes[0].value)] = {false};
    } else {
        // With "AAAABBC" the counts are A 4, B 2 and C 1. C and B join first, with weight 3, then
        // that node and A make the root. The codes come out as A 0, B 10 and C 11.
        while (queue.size() > 1) {
            const auto [weightA, a] = queue.top();
            queue.pop();
            const auto [weightB, b] = queue.top();
            queue.pop();
            queue.emplace(weightA + weightB, nodes.size());
            nodes.push_back({weightA + weightB, -1, static_cast<int>(a), static_cast<int>(b)});
        }
        // Entries numbered breadth first from the root at 0.
        std::vector<std::pair<std::size_t, std::vector<bool>>> order{{nodes.size() - 1, {}}};
        table.resize(nodes.size());
        for (std::size_t k = 0; k < order.size(); ++k) {
            // A copy, not a reference: the emplace_back calls below can move the elements of
            // order.
            const auto [index, code] = order[k];
            const Node& node = nodes[index];
            if (node.value >= 0) {
                table[k] = {static_cast<std::uint16_t>(node.value), 0, 0};
                codes[static_cast<std::size_t>(node.value)] = code;
                continue;
            }
            auto one = code;
            one.push_back(true);
            auto zero = code;
            zero.push_back(false);
            // The child's entry number is the place it is about to take in order, so it is read
            // before the child is added. The root already fills place 0, so no child gets the 0
            // that marks a leaf.
            table[k].childOne = static_cast<std::uint16_t>(order.size());
            order.emplace_back(static_cast<std::size_t>(node.one), std::move(one));
            table[k].childZero = static_cast<std::uint16_t>(order.size());
            order.emplace_back(static_cast<std::size_t>(node.zero), std::move(zero));
        }
    }

    PackedHeader header;
    header.sourceName = sourceName;
    header.elementCount = static_cast<std::uint16_t>(table.size() - 1);
    header.unpackedSize = static_cast<std::uint32_t>(data.size());
    const auto headerBytes = PackedHeaderToBytes(header);
    outcome.file.assign(headerBytes.begin(), headerBytes.end());
    for (const DecodeNode& node : table) {
        const auto bytes = DecodeNodeToBytes(node);
        outcome.file.insert(outcome.file.end(), bytes.begin(), bytes.end());
    }
    std::uint8_t pending = 0;
    int filled = 0;
    for (const std::uint8_t byte : data) {
        for (const bool bit : codes[byte]) {
            pending = static_cast<std::uint8_t>((pending << 1) | (bit ? 1 : 0));
            if (++filled == 8) {
                outcome.file.push_back(pending);
                pending = 0;
                filled = 0;
            }
        }
    }
    // The last bits move up to the top of their byte, since codes are read from the high bit down.
    // The ten bits of "AAAABBC" make 00001010 and 11000000; the unpacker stops at the unpacked
    // size and does not decode the filling zeros.
    if (filled != 0) outcome.file.push_back(static_cast<std::uint8_t>(pending << (8 - filled)));
    return outcome;
}
