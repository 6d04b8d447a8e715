// Saving the plan: the whole document goes section by section into a temporary file in the target
// folder, and only when every section has been written does that file replace the target, so a
// failed save never destroys the file that was there. Beside it, the temporary database files of the
// plan's global data and of the section windows.
#pragma once

#include <cstdint>

#include "planfile/plan_header.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

// Archive kinds write file type 1 (with their library parts); kinds 66 and 67 are for the previous
// version.
bool IsArchiveKind(int16_t fileKind);
bool IsPrevVersionKind(int16_t fileKind);
// Before a save for the previous version: when the plan has records the previous layouts cannot
// hold (walls of the second kind, groups), a caution alert names their numbers and asks whether to
// save without them. True to go on.
bool ConfirmPrevVersionLosses();

// The preference to check the database before saving (off until set).
void SetCheckDbBeforeSave(bool on);
bool CheckDbBeforeSaveOn();

// The data sections shared by the writers, each to PlanRefNum; the first failing code.
// Attribute kinds 1 to 10 (pens, cities, layer combinations and dimension standards left out while
// the stream writes to memory); kinds without a block are left out.
int16_t WriteAttrSects();
// The story list (328).
int16_t WriteStoryList();
// Every non-empty element table of the database in use.
int16_t WriteElemTables(bool stripShare);
// The record heap (444): block count, free-slot hint, heap and index.
int16_t WriteRecordHeap();
// The 37 record counts (467).
int16_t WriteElemCounts();
// The section-window record (290) of the database in use.
int16_t WriteSectWinRecord();
// The font table (461) of the fonts used by texts, labels, notes and section markers and the three
// default fonts.
int16_t WriteFontTableSect();
// The text of the plan's text window (270), when there is one.
int16_t WritePlanTextSect();

// Writes a whole plan to the open file PlanRefNum, header first: the sections of the plan-file order
// for fileKind. header receives the final header. fileName: length-prefixed. window (may be nil): the
// plan window, whose kept picture becomes the file's window image.
int16_t WritePlanFileSections(const unsigned char* fileName, int16_t fileKind, char shareKind,
                              PlanFileHeader* header, tb::GrafPtr window = nullptr);

// Closes the temporary file tempRefNum (named tempName in the folder), writes it and the folder's
// entries through to the disk and puts it in place of targetName with the kind's type and creator and
// the old file's creation date. With the option to keep the previous version the old file is renamed
// to its backup name first; when the new file then cannot take the target name, both files stay,
// the user is told where, and tempKept (may be nil) is set: the caller must not delete the temporary
// file, which holds the only copy of what was saved. Otherwise the contents of the two files change
// places in one step and the old contents are deleted; where the file system cannot exchange them,
// the old file is renamed aside, the new one takes its name and only then the old one is deleted
// (when the new file cannot take the name the old one gets it back, or else both stay, the user is
// told and tempKept is set), so that a failure never loses the old file. 0 or the failing call's code.
int16_t SafeReplaceFile(int16_t volume, int32_t folderId, int16_t tempRefNum, const unsigned char* targetName,
                        const unsigned char* tempName, tb::OSType type, tb::OSType creator, int16_t fileKind,
                        bool* tempKept = nullptr);

// With the preference on: the check words of every record are tested and repaired; when any was
// wrong, alert 1310 with their number asks whether to go on. 2 continue, 3 cancel.
int16_t CheckDbBeforeSave();

// Saves the plan of the plan window (nil: the plan window) as fileName (length-prefixed, at most 31
// characters) of fileKind in the folder (volume, folderId). True when saved; the target file is
// untouched on any failure.
bool SavePlanFileIn(tb::WindowPtr window, int16_t volume, int32_t folderId, const unsigned char* fileName,
                    int16_t fileKind, bool noRedraw);
// The same in the folder of the window's own document.
bool SavePlanFile(tb::WindowPtr window, const unsigned char* fileName, int16_t fileKind, bool noRedraw);
// The plan data of a list or calculation window's database in use (file type 6: attributes, font
// table, settings, the tables and the heap) as fileName of fileKind in the folder, through a temporary
// file and the safe replace. True when saved.
bool SaveListPlanDataIn(int16_t volume, int32_t folderId, const unsigned char* fileName, int16_t fileKind);
// The same in the folder of fileKind (the one last used for it); false with a beep when the kind has
// none.
bool SaveListPlanData(const unsigned char* fileName, int16_t fileKind);
// The code of the last failed save (0 after a successful one or a cancel).
int16_t LastSaveError();

// The temporary database file of the section window id (sectionWindow) or of the plan's global data,
// in the temporary folder. 0 or the code (after its alert).
int16_t WriteDbTempFile(int16_t id, bool sectionWindow);
// The same for a section window's file of the given name set (kSetAsideKind: the set-aside set).
int16_t WriteDbTempFileOfSet(int16_t id, bool sectionWindow, int16_t nameKind);
