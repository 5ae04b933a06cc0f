// The shell's window tests run on a display (tools/with-display.sh); the
// layer starts once per process, after GoogleTest has read its options.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/shell/support.h"

namespace {
class LayerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "shell_tests";
        static char* argv[] = {name, nullptr};
        st::g_instance = InitPlatform(argc, argv);
    }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new LayerEnvironment);
    return RUN_ALL_TESTS();
}
