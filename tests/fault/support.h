// Test support for the fault tests on the running program: the real start-up
// in-process on the virtual display, every box and dialog answered from a
// script, a scratch folder per test, presses of the panels' real buttons,
// and a way to lose root's power to write anywhere.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace ft {

extern HINSTANCE g_instance;

// Records every box and dialog. Boxes are answered from boxAnswers (IDOK
// once it is empty), dialogs from paths ("" cancels; an empty queue
// cancels too).
class Script : public ModalResponder {
public:
    int AnswerBox(const ModalRecord& record) override;
    bool AnswerDialog(const ModalRecord& record, std::string& path) override;
    std::vector<ModalRecord> records;
    std::deque<int> boxAnswers;
    std::deque<std::string> paths;
    // The texts of the boxes recorded so far, in order.
    std::vector<std::string> BoxTexts() const;
};

// Dispatches what comes for the given time (a quit message stays pending).
void Pump(int milliseconds);
// Pumps until the condition holds or the time is up; returns the condition.
bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 10000);

// A press of a skinned button by its keyboard (its own click).
void Press(HWND panel, int id);
void Type(HWND panel, int id, const std::string& text);
std::string TextOf(HWND panel, int id);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// A project file's lines joined with CR LF, the last one included.
std::string Lines(const std::vector<std::string>& lines);
// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder);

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
