// The attribute settings dialogs that the menus open. Not built yet: each call is recorded
// (base/standin_calls.h) and answers Cancel.
#pragma once

bool MaterialsDlg();
