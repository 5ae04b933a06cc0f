#include "tests/panels/data_support.h"

namespace dp {

void DataTest::SetUp() {
    // A folder name as users write them: blanks and letters beyond ASCII.
    folder = prog::MakeScratchFolder("zorvant données ω");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(prog::StartProgram(script));
    // Start-up's own boxes (none are expected) are not the test's.
    script.records.clear();
}

void DataTest::TearDown() {
    prog::EndProgramAndDrain();
    prog::RemoveScratchFolder(folder);
}

}  // namespace dp
