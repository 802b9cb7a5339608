// A fresh form for each test: the headless PC, the text page library, and
// the form's globals and stored blocks as the program starts with them. Each
// test runs in a directory of its own, so saved files never mix.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "form/form.h"
#include "form/resources.h"
#include "support/scratch_directory.h"
#include "support/textpage_fixture.h"

// The program's data as it is at program start.
inline void ResetFormProgram() { ResetForm(); }

class FormTest : public TextPageTest {
protected:
    void SetUp() override {
        TextPageTest::SetUp();
        ResetFormProgram();
        scratch_.emplace("form-test");
        directory_ = scratch_->Path();
    }
    void TearDown() override {
        SetFormFileWriter(nullptr);
        CancelSave();
        scratch_.reset();
    }

    static void SetValue(int number, const std::string& text) {
        std::memset(FieldValue(number), 0, static_cast<std::size_t>(FIELD_TABLE[number - 1].maxLength + 1));
        std::memcpy(FieldValue(number), text.data(), text.size());
    }
    // The names in the test's directory.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory_)) names.insert(entry.path().filename().string());
        return names;
    }
    const std::filesystem::path& Directory() const { return directory_; }

    // Runs code that must return normally; gives what it printed.
    template <typename Code>
    static std::string Output(Code code) {
        ::testing::internal::CaptureStdout();
        try {
            code();
        } catch (const PcExitRequested& exit) {
            ::testing::internal::GetCapturedStdout();
            ADD_FAILURE() << "the program ended with status " << exit.status;
            return {};
        }
        return ::testing::internal::GetCapturedStdout();
    }

private:
    std::optional<ScratchWorkingDirectory> scratch_;
    std::filesystem::path directory_;
};

// File permissions stop only a user who is not root; form_save_as_user runs
// the tests that need them as another user.
inline bool RunningAsRoot() { return ::geteuid() == 0; }
inline constexpr const char* kRootSkip = "root may write anywhere; form_save_as_user runs this as another user";

// A directory that takes no new files while it lasts.
class ClosedDirectory {
public:
    explicit ClosedDirectory(std::filesystem::path path) : path_(std::move(path)) { ::chmod(path_.c_str(), 0555); }
    ClosedDirectory(const ClosedDirectory&) = delete;
    ClosedDirectory& operator=(const ClosedDirectory&) = delete;
    ~ClosedDirectory() { ::chmod(path_.c_str(), 0700); }

private:
    std::filesystem::path path_;
};
