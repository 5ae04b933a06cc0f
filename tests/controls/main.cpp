// The button tests need a display (tools/with-display.sh); the window layer
// starts once per process, after GoogleTest has read its options, so that
// listing the tests needs none.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "resources/resources.h"
#include "tests/common/command.h"

namespace {
class LayerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "controls_tests";
        static char* argv[] = {name, nullptr};
        zt::UsePrivateConfigFolder();
        InitPlatform(argc, argv);
        ASSERT_TRUE(RegisterBuiltInImages());
    }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new LayerEnvironment);
    return RUN_ALL_TESTS();
}
