/*
 * Holds the shared view record; resetting assigns a freshly built one.
 */
#include "view/view_state.h"

ViewState View;

void ResetViewState() { View = ViewState{}; }
