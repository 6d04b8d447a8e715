// Opening library parts in the editor: from the Open dialog, by name in a file kind's folder (the
// open-documents event, recent files, start-up), or as the parts of the selected elements. Opening
// builds the editor record with the kind's fixed parameters, reads the part file's sections into
// it, builds the editor window of the kind with its parameter list and opens its script windows.
// QZL script texts open in a plain text window.
#pragma once

#include <cstdint>

#include "library/editor/lib_edit_rec.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

// The load result of the part being opened.
enum EdLoadResult : int16_t { kEdLoadOK, kEdLoadRead, kEdLoadNoWindow, kEdLoadHandle, kEdLoadText };

// The command: without a name (and not quiet) the selected elements' parts when there are any, else
// the named part of the file kind (the Open dialog without a name).
void OpenLibPartCmd(const char* name, int16_t fileKind, bool quiet);
void OpenLibPartInEditor(const char* name, int16_t fileKind, bool quiet);
// A loaded part (1-based) ready to open: its file name (64 bytes) and file kind; false when it is
// skipped (its kind has no editor, or its window is open and was brought forward).
bool PrepareLibPartOpen(int32_t partIndex, char* nameOut, int16_t* fileKindOut);
// The first editor (50) or QZL text (44) window whose document has that name, without case; unless
// quiet, note alert 795 says it is open.
tb::WindowPtr FindOpenPartWin(const char* name, bool quiet);
// The next untitled title and file name (32 bytes each) of a file kind.
void NewUntitledName(int16_t fileKind, char* nameOut, char* titleOut);
// Opens a QZL text file (or, kind < 0, a new untitled text) in a text window of kind 44.
tb::WindowPtr OpenPartAsText(const tb::FSSpec* spec, int16_t fileKind);
// Reads a section's data (tag 0: the whole file, a leading "! Document name: " line and a "!" line
// after it dropped) into *text (made or resized); a missing section gives an empty handle. Text
// sections come as TextEdit text. Errors show alert 708 (6 header, 7 memory, 8 section).
int16_t ReadPartSect(int16_t refNum, const tb::FSSpec* spec, uint32_t tag, uint8_t subIndex, tb::Handle* text,
                     LibSectDirEntry* entryOut);
// The record of a new editor, built aside until its window exists; 0 arguments take the file
// kind's values.
bool NewEditorRec(int16_t originKind, int16_t fileKind, int16_t defaultsKind, int16_t folderKind, uint32_t fileType,
                  uint32_t creator);
// The record being built (nil when none), and the same handed over to a caller that builds no
// window for it (which then disposes of it).
LibEditHdl BuildingEditorRec();
LibEditHdl TakeBuildingEditorRec();
// Builds the editor window for the record being built (spec nil: a new part).
void BuildEditorWin(const tb::FSSpec* spec);
bool LoadFileIntoEditor(const tb::FSSpec* spec);
bool LoadPartIntoRec(LibEditHdl rec);
bool ReadEditorSects(LibEditHdl rec);
// The part's PARD data (checked by the part reader) copied into the editor's records and rows.
bool CopyParsToEditor(tb::Handle partData, LibEditHdl rec, int16_t appendKind);
// The record count and length of PARD data recounted from its records.
void RecountParHeader(tb::Handle partData);
// The kind a chosen part file opens with. *fileKind (in: the file's kind as the dialog found it)
// becomes the kind its header names when that differs from chosenKind (the part is opened as another
// kind). A file of type "ESYM" (a part of an add-on's kind) whose header names the chosen kind asks
// caution alert 1104 and hands out the tool-default id and the kind it had, "ESYM" and its creator,
// which the new record takes as its defaults, folder kind, file type and creator; every out is 0
// otherwise. A file whose header does not read changes nothing.
void SniffPartFileKind(const tb::FSSpec* spec, int16_t* fileKind, int16_t chosenKind, int16_t* defaultsIdOut,
                       int16_t* formerKindOut, uint32_t* fileTypeOut, uint32_t* creatorOut);
// Distinct library parts of the selected doors, windows, objects, lamps and rooms (indexes into
// list, at most room), sorted by name; their count.
int32_t CollectSelectedParts(int32_t* list, int32_t room);
// The script and comment subwindows of the current editor.
void OpenPropScriptWin();
void OpenCommentWin();
void Open2DScriptWin();
void Open3DScriptWin();
// The interface and value-list script windows (shown only with their show options on).
void OpenUIScriptWins();
// The picture window (kind 31) of the current editor over its preview picture, which it takes; shown
// at once when its show option is on and the part has a picture (not for property-script parts).
void OpenPictureWin();
// The parameter list of the current editor in its dialog.
bool BuildParList();
// The fixed parameters of a part kind after A and B (their count), added to the record.
int16_t FixedParCount(int16_t partKind);
// Appends the fixed parameters of the record's part kind behind A and B (rows 2 on, each with its
// description); false when memory runs out.
bool AddFixedPars(LibEditRec* r);
// The five nominal-size texts of a new part: 0 as a length in the current unit.
void InitNominalTexts(LibEditRec* r);
// The part kind, dialog and description list of a file kind (0 for none).
int16_t PartKindOfFileKind(int16_t fileKind);
int16_t EditorDialogOf(int16_t fileKind);
bool IsLibPartKind(int16_t fileKind);
// The editor's windows as the window machinery asks for them, installed at start-up.
void InstallLibEditor();
