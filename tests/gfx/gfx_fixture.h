// A fresh headless PC and a fresh graphics library for each test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gfx/gfx.h"
#include "platform/pc_headless.h"
#include "support/program_end.h"

using Rgb = std::array<std::uint8_t, 3>;
using Dac = std::array<std::uint8_t, PC_DAC_SIZE>;

class GfxTest : public ::testing::Test {
protected:
    void SetUp() override {
        PcHeadlessStart();
        GfxResetState();
    }

    static Rgb Entry(const Dac& dac, int entry) { return {dac[entry * 3], dac[entry * 3 + 1], dac[entry * 3 + 2]}; }

    static std::uint8_t Screen(int x, int y) { return PcHeadlessPicture()[y * 320 + x]; }

    // The points of a picture that differ from the value 'background', in row order.
    static std::vector<std::pair<int, int>> PointsNot(const std::uint8_t* picture, std::uint8_t background) {
        std::vector<std::pair<int, int>> points;
        for (int i = 0; i < 64000; ++i) {
            if (picture[i] != background) points.emplace_back(i % 320, i / 320);
        }
        return points;
    }
};
