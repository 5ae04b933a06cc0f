// The program's message loop and the pump that waits use between its turns.
// User-interface thread only.
#pragma once

// One message: taken and dispatched (dialog navigation first for the active
// panel). With nothing waiting, 0 waits for the next event or timer and any
// other value sleeps that many milliseconds. A quit message taken here stays
// pending for the message loop.
void PumpMessages(unsigned milliseconds);
// The program's message loop; returns the exit code (1) once the quit
// message arrives.
int RunMessageLoop();
