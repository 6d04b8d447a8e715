// The emulation's own text calls around TextEdit: line-end conversions between TextEdit texts (lines
// ended by CR) and file texts (CR LF), a forced relayout, and the input-method switch.
//
// Texts are bytes: zero bytes and any other values pass through unchanged, only line ends change.
#pragma once

#include "platform/toolbox/textedit.h"

namespace emu {

// Lays the record out again from scratch, the widths cached for its fonts dropped.
void ForceCalText(tb::TEHandle hTE);

// A copy of `length` bytes of text (length < 0: up to its terminating zero) in a new handle with
// TextEdit line ends: CR LF and LF become CR. *newLength (may be null) gets the converted length.
// nullptr when text is null or memory fails.
tb::Handle CreateTEWText(const char* text, int32_t length, int32_t* newLength);
// Converts a handle's text to TextEdit line ends in place (CR LF and LF become CR) and shrinks the
// handle to fit. paramErr for no handle.
tb::OSErr MakeTEWHandle(tb::Handle text);
// A copy of `length` bytes of TextEdit text (length < 0: up to its terminating zero) in a new handle
// with file line ends: every CR not already followed by LF becomes CR LF. *newLength (may be null)
// gets the converted length. nullptr when text is null, the result would pass 2 GB, or memory fails.
tb::Handle CreateDOSText(const char* text, int32_t length, int32_t* newLength);

// The input method needs nothing here: composed characters arrive as keys.
void ValidateIME(int16_t on);

}  // namespace emu
