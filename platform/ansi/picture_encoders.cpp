/*
 * Puts the writers for blocks, sixel and kitty behind the one PictureEncoder interface, so that a
 * caller picks a kind once and then uses the virtual calls alone.
 */
#include "platform/ansi/picture_encoders.h"

#include "platform/ansi/kitty_writer.h"
#include "platform/ansi/sixel_writer.h"

namespace pc_ansi {

namespace {

// Each kind of picture is one writer; the face only passes the frames on.
template <typename Writer, PictureKind kKind>
class WriterEncoder final : public PictureEncoder {
public:
    // Passes on whatever the writer's constructor takes: the colours for blocks, nothing for the
    // other two.
    template <typename... Arguments>
    explicit WriterEncoder(Arguments... arguments) : writer_(arguments...) {}
    std::string Frame(std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                      std::span<const std::uint8_t, PC_DAC_SIZE> dac, int columns, int rows, int cellWidth,
                      int cellHeight) override {
        return writer_.Frame(picture, dac, columns, rows, cellWidth, cellHeight);
    }
    void Forget() override { writer_.Forget(); }
    std::string Leave() const override {
        // A writer without a Leave() that can be called on the class gives an empty string; the
        // test is made at compile time, so such a writer still compiles.
        if constexpr (requires { Writer::Leave(); }) {
            return Writer::Leave();
        } else {
            return {};
        }
    }
    PictureKind Kind() const override { return kKind; }

private:
    Writer writer_;
};

using BlocksEncoder = WriterEncoder<PictureWriter, PictureKind::kBlocks>;
using SixelEncoder = WriterEncoder<SixelPictureWriter, PictureKind::kSixel>;
using KittyEncoder = WriterEncoder<KittyPictureWriter, PictureKind::kKitty>;

}  // namespace

std::unique_ptr<PictureEncoder> MakePictureEncoder(PictureKind kind, TerminalColours colours) {
    switch (kind) {
        case PictureKind::kKitty: return std::make_unique<KittyEncoder>();
        case PictureKind::kSixel: return std::make_unique<SixelEncoder>();
        // Leaves the switch rather than returning, so that a value outside the enumeration gets
        // blocks too.
        case PictureKind::kBlocks: break;
    }
    return std::make_unique<BlocksEncoder>(colours);
}

}  // namespace pc_ansi
