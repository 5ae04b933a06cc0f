/*
 * Holds the one Panels record; a reset assigns a default-built one.
 */
#include "panels/panel_state.h"

PanelState Panels;

void ResetPanelState() { Panels = PanelState{}; }
