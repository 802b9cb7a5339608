#include "platform/ansi/picture_encoders.h"

#include "platform/ansi/kitty_writer.h"
#include "platform/ansi/sixel_writer.h"

namespace pc_ansi {

namespace {

class BlocksEncoder final : public PictureEncoder {
public:
    explicit BlocksEncoder(TerminalColours colours) : writer_(colours) {}
    std::string Frame(std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                      std::span<const std::uint8_t, PC_DAC_SIZE> dac, int columns, int rows, int cellWidth,
                      int cellHeight) override {
        return writer_.Frame(picture, dac, columns, rows, cellWidth, cellHeight);
    }
    void Forget() override { writer_.Forget(); }
    PictureKind Kind() const override { return PictureKind::kBlocks; }

private:
    PictureWriter writer_;
};

class SixelEncoder final : public PictureEncoder {
public:
    std::string Frame(std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                      std::span<const std::uint8_t, PC_DAC_SIZE> dac, int columns, int rows, int cellWidth,
                      int cellHeight) override {
        return writer_.Frame(picture, dac, columns, rows, cellWidth, cellHeight);
    }
    void Forget() override { writer_.Forget(); }
    std::string Leave() const override { return SixelPictureWriter::Leave(); }
    PictureKind Kind() const override { return PictureKind::kSixel; }

private:
    SixelPictureWriter writer_;
};

class KittyEncoder final : public PictureEncoder {
public:
    std::string Frame(std::span<const std::uint8_t, PC_PICTURE_SIZE> picture,
                      std::span<const std::uint8_t, PC_DAC_SIZE> dac, int columns, int rows, int cellWidth,
                      int cellHeight) override {
        return writer_.Frame(picture, dac, columns, rows, cellWidth, cellHeight);
    }
    void Forget() override { writer_.Forget(); }
    std::string Leave() const override { return KittyPictureWriter::Leave(); }
    PictureKind Kind() const override { return PictureKind::kKitty; }

private:
    KittyPictureWriter writer_;
};

}  // namespace

std::unique_ptr<PictureEncoder> MakePictureEncoder(PictureKind kind, TerminalColours colours) {
    switch (kind) {
        case PictureKind::kKitty: return std::make_unique<KittyEncoder>();
        case PictureKind::kSixel: return std::make_unique<SixelEncoder>();
        case PictureKind::kBlocks: break;
    }
    return std::make_unique<BlocksEncoder>(colours);
}

}  // namespace pc_ansi
