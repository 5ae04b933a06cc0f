/*
 * Defines Ui; a reset assigns a fresh record, so new members are covered.
 */
#include "ui/window_state.h"

WindowState Ui;

void ResetWindowState() { Ui = WindowState{}; }
