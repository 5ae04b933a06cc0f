// The layer starts once per process, after GoogleTest has read its options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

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

// A configuration folder of the process's own, gone at its end: the
// program's remembered choices (high contrast ...) are never the user's.
std::string g_config;
void RemoveConfig() {
    std::error_code ignored;
    std::filesystem::remove_all(g_config, ignored);
}
}  // namespace

int main(int argc, char** argv) {
    char folder[] = "/tmp/zv-test-config-XXXXXX";
    if (mkdtemp(folder)) {
        g_config = folder;
        setenv("XDG_CONFIG_HOME", folder, 1);
        std::atexit(RemoveConfig);
    }
    ::testing::InitGoogleTest(&argc, argv);
    // The program's own name, without its folder.
    char* slash = std::strrchr(argv[0], '/');
    ::testing::AddGlobalTestEnvironment(new LayerEnvironment(slash ? slash + 1 : argv[0]));
    return RUN_ALL_TESTS();
}
