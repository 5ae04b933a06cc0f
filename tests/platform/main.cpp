// The window tests run on a display (tools/with-display.sh); the layer is
// started once per process, after GoogleTest has read its options, so that
// listing the tests needs no display.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/common/command.h"

namespace {
class LayerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "platform_tests";
        static char* argv[] = {name, nullptr};
        zt::UsePrivateConfigFolder();
        InitPlatform(argc, argv);
    }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new LayerEnvironment);
    return RUN_ALL_TESTS();
}
