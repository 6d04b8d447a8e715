// Saving a document window's contents: the Save and Save As commands and the save question of a
// closing window come here. A window without a file yet (or Save As) asks for a name first; the
// contents are written by the window's kind, and the window's document record, title and Window menu
// item follow the file.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/toolbox/windows.h"

// True when saved. kind: the file kind wanted (0: the document's own); mode: the plan writer's mode.
bool SaveWinContents(tb::WindowPtr window, bool saveAs, int16_t kind, int16_t mode, int32_t extra);
// The library part editor's saving, installed by the program: target answers the editor window that
// Save acts on for a window (an editor or a window it owns; nil for others), save saves it (saveAs:
// always ask for a name). Without them such windows are not saved.
using LibPartSaveTarget = tb::WindowPtr (*)(tb::WindowPtr window);
using LibPartSaveProc = bool (*)(tb::WindowPtr editor, bool saveAs);
void SetLibPartSaveProcs(LibPartSaveTarget target, LibPartSaveProc save);
// The window's known file is used (true) when it can be saved where it lies.
bool SaveToKnownFile(tb::WindowPtr window, int16_t kind, const char* name);
// Writes a text or listing window (kind) as a text file with DOS line ends into the file name of
// the folder, through a temporary file that replaces the old one only when complete; a text document
// (44) starts with the script header line. Errors are reported (709/7, a write error 708/12).
bool SaveTextWin(int16_t kind, tb::WindowPtr window, int16_t vol, int32_t dir, const unsigned char* name);

// The safe save of a file of kind named name (length-prefixed) in the kind's folder: the file is
// made under a temporary name, the writer gets its file reference and answers 0 or an error; only
// then is the file put in place under its name (with the kind's type and creator; the library part
// kinds 22-24 set their own). A failure deletes the temporary file, so that an old file of the name
// stays as it was. 0, or the error (reported with 709/7 unless the writer was cancelled, -2222).
using SaveWriter = std::function<int16_t(int16_t kind, int16_t fileRef)>;
int16_t SafeSaveKind(int16_t kind, const unsigned char* name, const SaveWriter& writer);

// A picture or 3D window's picture written as a picture file of kind named name in the kind's folder
// (the safe save): the window's stored image, else a picture of what it shows made for the purpose
// (and disposed of afterwards). The depth and dither of the last Save dialog go to the writer. False
// after an error, which is reported (709/7).
bool SavePictWin(int16_t kind, tb::WindowPtr window, const unsigned char* name);
bool Save3DWinImage(tb::WindowPtr window, const unsigned char* name, int16_t kind);
// Save As of a 3D or picture window (27, 28, 30, 31): the picture Save dialog, then the picture
// written; a picture window's document then is that file (title and Window menu item follow). False
// when cancelled or not saved.
bool SaveImageWinAs(tb::WindowPtr window);
// The same with further kinds offered after the picture formats (a 3D window's model formats), which
// the writer saves through the safe save; the window's changed mark stays. When savedKind and
// savedName are given, a file the writer saved leaves its kind and name (length-prefixed, at most 31
// characters, in the kind's folder) there.
bool SaveImageWinAs(tb::WindowPtr window, const int16_t* moreKinds, int16_t moreCount, const SaveWriter& moreWriter,
                    int16_t* savedKind = nullptr, unsigned char* savedName = nullptr);
