// Test support for the fault tests on the running program: the shared
// support (tests/program) under this folder's names, a scratch folder per
// test, and a way to lose root's power to write anywhere.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/program/support.h"

namespace ft {

using prog::Lines;
using prog::Names;
using prog::Press;
using prog::Pump;
using prog::PumpUntil;
using prog::ReadFile;
using prog::Script;
using prog::TextOf;
using prog::Type;
using prog::WriteFile;

// While it lives, the calling thread checks file permissions as an ordinary
// user would: for root the capabilities that override them are off (they
// are per thread, so only this thread is affected). ok() is false when they
// could not be dropped.
class WithoutOverride {
public:
    WithoutOverride();
    ~WithoutOverride();
    WithoutOverride(const WithoutOverride&) = delete;
    WithoutOverride& operator=(const WithoutOverride&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    bool dropped_ = false;
    unsigned saved_[2] = {0, 0};
};

// The real start-up with every modal scripted and a fresh scratch folder;
// the program is ended and its loop drained after each test.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string Scratch(const std::string& name) const { return folder + "/" + name; }
    Script script;
    std::string folder;
};

}  // namespace ft
