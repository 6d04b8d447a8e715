// The preview of the Open dialogs: the picture a file stores and two short rows telling what it is (a
// plan's format version and byte order). One state serves the program, since one file dialog runs at
// a time.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/host_windows.h"

// 0 nothing shown or a preview was read; 1 the file is valid but holds no preview; 2 reading failed.
int16_t PreviewStatus();
const char* PreviewText1();
const char* PreviewText2();
tb::Handle PreviewPict();

void ClearPreview();
// Reads the preview of the file at path (a Windows path) as the kind. False when nothing can be shown;
// a path without "\" or a name longer than 31 characters leaves the state as it was.
bool LoadPreview(int16_t kind, const char* path);
// The text rows of the preview: static controls in pairs (a label, then its value) that follow the
// control first in the dialog's order. With fileRows three rows of the file's size, date and time come
// first and the two value rows stay empty (the older dialogs' description of the file); otherwise the
// two value rows show PreviewText1 and PreviewText2. The labels are those of the kind (kind 10001: the
// picture kind the name has); while the kind differs from the one last measured each label takes its
// text and its text's width, and its value control starts right after it. A call with fileRows makes
// its kind the one last measured.
void DrawPreviewRows(w32::HWND first, const char* path, int16_t kind, bool fileRows);
// Draws the picture, or the status text, into the rectangle of the window's port.
void DrawPreview(tb::WindowPtr window, const tb::Rect* rect, bool erase);
// Shrinks rect to the centred area in which a picture of w x h pixels is drawn.
void FitPreviewRect(tb::Rect* rect, int32_t w, int32_t h);
// The version row's text of a plan: "5.1 W" for 5100 in Windows order (out holds 80 bytes).
void FormatPlanVersion(int32_t version, int16_t byteOrder, char* out);
bool HasPreview(int16_t kind);
// Kinds whose preview rows carry information (plans, library parts and the add-on kinds stored as
// library parts, whose extension is ".ESM").
bool HasPreviewInfo(int16_t kind);
bool IsEsmKind(int16_t kind);
// The labels of the two value rows (each out holds 64 bytes; "? :" when a text is missing).
void GetPreviewLabels(int16_t kind, char* label1, char* label2);
