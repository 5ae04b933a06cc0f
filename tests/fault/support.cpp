#include "tests/fault/support.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ft {

namespace {

constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool CapGet(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool CapSet(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};  // pid 0: this thread
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

WithoutOverride::WithoutOverride() {
    __user_cap_data_struct data[2] = {};
    if (!CapGet(data)) return;
    saved_[0] = data[0].effective;
    saved_[1] = data[1].effective;
    if ((data[0].effective & kOverrides) == 0) {
        ok_ = true;  // nothing to drop: an ordinary user already
        return;
    }
    data[0].effective &= ~kOverrides;
    if (!CapSet(data)) return;
    dropped_ = true;
    ok_ = true;
}

WithoutOverride::~WithoutOverride() {
    if (!dropped_) return;
    __user_cap_data_struct data[2] = {};
    if (!CapGet(data)) return;
    data[0].effective = saved_[0];
    data[1].effective = saved_[1];
    CapSet(data);
}

void ProgramTest::SetUp() {
    // Blanks and letters beyond ASCII in the folder's name, as users have them.
    folder = prog::MakeScratchFolder("zorvant fault é");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(prog::StartProgram(script));
    // Start-up's own boxes (none are expected) are not the test's.
    script.records.clear();
}

void ProgramTest::TearDown() {
    prog::EndProgramAndDrain();
    prog::RemoveScratchFolder(folder);
}

}  // namespace ft
