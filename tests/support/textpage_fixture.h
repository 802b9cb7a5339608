// A fresh headless PC and a fresh text page library for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/pc_headless.h"
#include "support/program_end.h"
#include "textpage/kq.h"

class TextPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        PcHeadlessStart();
        KQ_ResetState();
    }

    static std::uint8_t CharAt(int column, int row) { return PcHeadlessTextMemory()[row * 160 + column * 2]; }
    static std::uint8_t AttrAt(int column, int row) { return PcHeadlessTextMemory()[row * 160 + column * 2 + 1]; }
    // The characters of one screen row from a column on, as bytes.
    static std::string ScreenText(int column, int row, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text.push_back(static_cast<char>(CharAt(column + i, row)));
        return text;
    }
    static std::uint8_t PageChar(const TextPage& page, int column, int row) { return page.cells[row * 160 + column * 2]; }
    static std::uint8_t PageAttr(const TextPage& page, int column, int row) { return page.cells[row * 160 + column * 2 + 1]; }
};
