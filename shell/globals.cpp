/*
 * Holds the window-state record; a reset replaces it whole.
 */
#include "shell/globals.h"

WindowState Ui;

void ResetWindowState() { Ui = WindowState{}; }
