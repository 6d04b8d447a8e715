// The section writers of the library part editor: the current editor's part (library/editor/
// lib_edit_rec.h) written back as part file sections, each on the same pattern (begin the section,
// write its data, end it into the new directory), and the temporary part files that script runs
// from an editor load instead of the unsaved windows.
//
// Sections the editor does not hold are copied byte for byte from the source file, so a part keeps
// what the editor never touched. The source file is as untrusted as any part file: its directory is
// read through the part file reader, which checks every entry against the file's length, and a
// copied section is looked up with its head checked.
#pragma once

#include <cstdint>
#include <functional>

#include "library/editor/lib_edit_rec.h"
#include "library/lib_part_file.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

constexpr int16_t kEdNoText = -1111;
// The largest text section the editor writes or reads.
constexpr int32_t kEdMaxTextSize = 16 * 1024 * 1024;

// The header and directory of the part to write: InitLibPartHeader for the record's part kind and
// the name; a record whose creator is not the program's takes the kind code and owner creator of its
// source header.
int16_t InitEditedPartHeader(LibPartFileHeader* header, tb::Handle* directory, const char* name, int32_t extraCount,
                             LibEditHdl rec);

// Completes a section begun with BeginLibSect: with nothing written the file is cut back to the
// head's place; else the entry (offset and length 16 from BeginLibSect) grows by written, is entered
// in the directory (-1 when refused) and its head written (version -1: 14).
int16_t EndLibSect(int16_t refNum, LibSectDirEntry* entry, int32_t written, LibPartFileHeader* header,
                   tb::Handle directory, int16_t headVersion);
// Copies the data of one section (tag 0: the whole file) of the source (srcRef, or 0 to open the
// file at source read-only) to the destination's current position. On any error the destination
// goes back to where it was and *lengthOut is 0.
int16_t CopyLibSect(int16_t srcRef, const tb::FSSpec* source, uint32_t tag, uint8_t subIndex, int16_t dstRef,
                    int32_t* lengthOut, bool checkHead);
// Writes a text as a file text: zero bytes become blanks, line ends CR LF. -1111 for no handle.
int16_t WriteTextHdlAsDos(int16_t refNum, tb::Handle text, int32_t* lengthOut);

// The section writers; each returns 0 or the first error.
int16_t Write3DSCSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory, tb::Handle* oldTextOut,
                      bool* convertedOut);
int16_t Write2DSCSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory);
int16_t WritePRSCSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory);
int16_t WriteUISCSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory);
int16_t WritePARDSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory);
int16_t Write3DBNSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory, bool fromModel);
int16_t CopyExtra3DBNSects(int16_t refNum, LibPartFileHeader* header, tb::Handle directory);
int16_t CopyQZLPSects(int16_t refNum, LibPartFileHeader* header, tb::Handle directory);

// The PARD data of the current editor written at the file's position (nameless records leave the
// list first); *writtenOut its length, 0 on failure.
int16_t WriteParData(int16_t refNum, int32_t* writtenOut);
// The five nominal-size texts (5 x 128 bytes) read: an empty text gives 0; a text that reads as a
// number (length unit codes below 5) or a length gives its value and an empty entry in the
// value-text block, any other gives 0 and is kept whole in the block. A block of at most 5 bytes
// is dropped (*blockOut nil), a longer one padded to a multiple of 8.
void ParseNominalTexts(const char* texts, float values[5], tb::Handle* blockOut);
// The first "3DBN" of sub-index 0, else 1, in the source directory.
bool FindMain3DBN(uint8_t* subIndexOut);

// Appends a C string as TextEdit text to the 3D text.
void Append3DText(const char* text);
// The lines that place a binary body in the 3D text of the current editor (x, y the body's size;
// sizes below 0.0001 are taken from A and B, the symbol, or 1).
void Write3DScaleText(bool useAB, int16_t refNum, double x, double y);
// Objects, lamps and macros get the scale parameter V_SCALE.
void AddVScalePar();
// A string list's item, cut to 31 characters, separators trimmed from both ends (out: 32 bytes).
void GetShortIndStr(int16_t listId, int16_t index, char* out);

// Writes the current editor's part into the temporary folder under the window's file name; *spec
// gets its place. *emptyOut (may be nil): no 2DSC or 3DSC of sub-index 0 and no 3DBN.
bool WriteTempLibPart(tb::FSSpec* spec, bool* emptyOut);
// The part of an editor window written as a temporary part (the current editor kept as it was).
bool EditorTempPart(tb::WindowPtr editor, tb::FSSpec* spec);
// The library lookups' entry for open windows: the text of the part editor or QZL text window whose
// document has that file name (OpenWinOfPartName). A text window gives its whole text and "TEXT"; an
// editor the current text of the script kind (1 properties, 2 2D, 3 3D, 4 interface, 5 value list;
// others the 2D script) and its part's file type. A new handle (empty when the part has no such
// script); false when no window has the name.
bool OpenWinScriptText(const char* fileName, int16_t scriptKind, tb::Handle* textOut, uint32_t* typeOut);
// Whether a name may become a file in the temporary folder: one path component of 1 to 31
// characters, without '/', ':' and NUL, not "." or "..".
bool IsSafeTempName(const char* name);
// Whether an open editor works on that file.
bool IsOpenEditorsFile(const tb::FSSpec& spec);
// The name of a run's temporary part file (out: 32 characters): the window's name, or while taken
// says that name is in use, the name with "~1", "~2", ... after it (cut to 31 characters); false
// for a name that may not become a file or when 99 numbers are taken.
bool TempRunFileName(const char* windowName, const std::function<bool(const char*)>& taken, char* out);
