// The layer starts once per process, after GoogleTest has read its options.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "tests/common/command.h"
#include "tests/program/support.h"

namespace {
class LayerEnvironment : public ::testing::Environment {
public:
    explicit LayerEnvironment(char* name) : name_(name) {}
    void SetUp() override {
        static int argc = 1;
        static char* argv[] = {name_, nullptr};
        zt::UsePrivateConfigFolder();
        prog::g_instance = InitPlatform(argc, argv);
    }

private:
    char* name_;
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The program's own name, without its folder.
    char* slash = std::strrchr(argv[0], '/');
    ::testing::AddGlobalTestEnvironment(new LayerEnvironment(slash ? slash + 1 : argv[0]));
    return RUN_ALL_TESTS();
}
