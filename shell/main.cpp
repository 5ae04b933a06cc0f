// ZORVANT: two bodies under Newtonian gravity, shown live in 3-D.
#include "platform/platform.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    HINSTANCE instance = InitPlatform(argc, argv);
    if (!StartUp(instance)) return 0;
    return RunProgram();
}
