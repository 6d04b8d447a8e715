// The message window (kind 43): texts that the program hands the user in one place, shown in a text
// window that grows with every message, and the attention signal that brings it forward; and the
// lookup of an open text window by the name of its file.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

// Shows a text in the message window: a new window (titled with the program's name) takes the text
// as it is; an open one gets it appended and the handle is disposed. The text always passes to this
// module. docName names the document the message is about (nil: none). The window or nil.
tb::WindowPtr ShowMessageText(tb::Handle text, const char* docName);
// Shows a report (a text of lines ended by CR LF or CR) in the read-only report text window (kind 40)
// titled title; an earlier report window closes first. The text passes to this module, which keeps it
// while the window shows it. The window or nil.
tb::WindowPtr ShowReportText(tb::Handle text, const char* title);
// When a message was shown since the last signal and the message window is open, it is brought to
// the front and the system beeps once. True when it did.
bool BeepIfWin43();

// The open text window of a file named name (case-insensitive): a text document window (44), whose
// type is 'TEXT', or a library part window (50), which gives its script window of the script kind
// (1 the properties script, 2 the 2D script, 3 the 3D script; others none) and the type of its file.
// Edits not yet written back go into the window's whole text first; *text is that handle, still the
// window's. Without a match *text is nil and *type 0. The window or nil.
tb::WindowPtr FindTextWinByFile(const char* name, uint32_t* type, tb::Handle* text, int16_t scriptKind);

void ResetMessageWindows();
