// Running code that must end the program, in a test on the headless PC.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/pc_headless.h"

// Runs code that must end the program; returns its exit status and what it printed.
template <typename Code>
std::pair<int, std::string> ExpectProgramEnd(Code code) {
    ::testing::internal::CaptureStdout();
    int status = -1;
    try {
        code();
        ADD_FAILURE() << "the program did not end";
    } catch (const PcExitRequested& exit) {
        status = exit.status;
    }
    return {status, ::testing::internal::GetCapturedStdout()};
}
