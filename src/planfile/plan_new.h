// The program's one plan document made new: the plan window holds an empty, untitled plan. It serves
// the File menu's New command and the start of the program; opening a plan file into the same window
// uses the window helper below.
#pragma once

#include "platform/toolbox/windows.h"

// The plan window (window kind 20) brought forward and made the current window; opened when there is
// none. Nil when it cannot be opened.
tb::WindowPtr BringPlanWin();

// Empties the document a plan file carries and titles the plan window untitled. withDefaults first
// closes every window (nothing happens when the user keeps one open) and then brings back the
// factory settings: the settings sections and the tool defaults. Without it the settings of the
// previous plan stay.
void NewPlanDoc(bool withDefaults);

// What a new plan with the factory settings gives its defaults besides (the exchange dialogs'
// options, kept by the add-ons above this folder); filled at start-up, nothing without it.
void SetNewPlanDefaultsHook(void (*hook)());
