// Saving a document window's contents: the Save and Save As commands and the save question of a
// closing window come here. A window without a file yet (or Save As) asks for a name first; the
// contents are written by the window's kind, and the window's document record, title and Window menu
// item follow the file.
#pragma once

#include <cstdint>

#include "platform/toolbox/windows.h"

// True when saved. kind: the file kind wanted (0: the document's own); mode: the plan writer's mode.
bool SaveWinContents(tb::WindowPtr window, bool saveAs, int16_t kind, int16_t mode, int32_t extra);
// The window's known file is used (true) when it can be saved where it lies.
bool SaveToKnownFile(tb::WindowPtr window, int16_t kind, const char* name);
// Writes a text or listing window (kind) as a text file with DOS line ends into the file name of
// the folder, through a temporary file that replaces the old one only when complete; a text document
// (44) starts with the script header line. Errors are reported (709/7, a write error 708/12).
bool SaveTextWin(int16_t kind, tb::WindowPtr window, int16_t vol, int32_t dir, const unsigned char* name);
