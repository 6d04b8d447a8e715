// The element listing run: the Calculate menu's list command and its list window (kind 37), the
// export of the listing as spreadsheet text, the run record with its item scratch file
// "ListProp.TMP" in the private temporary folder, the story loop and the order of the listers, and
// the property run that the plan dump brackets its element walk with.
//
// A run works on its own copy of the user's listing settings, taken when it starts, so an export
// (which lists every kind and column) or a selection listing (every kind) leaves them as they were.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

// Lists into the list window (opened, owned by the plan window, when there is none).
void RunListWindow();
// Brings the list window forward; lists anew when there is none or its contents are out of date.
void ShowListWindow();
// Writes the listing of the current settings and scope as spreadsheet text into a file of that name
// (length-prefixed) in the folder; an existing file is replaced only by a whole listing. False when
// nothing was written (no plan window, an error shown, a user break).
bool ExportListingText(const unsigned char* name, int16_t vRefNum, int32_t dirID);
// Runs fn(ctx) with the context (database) of window, and gives the context back to the window that
// had it.
void RunInListContext(tb::WindowPtr window, void (*fn)(void*), void* ctx);

// A spreadsheet export's new file, made under a temporary name beside the one named (length-prefixed,
// at most 31 characters): open for writing, its file reference and its reference number. False (an
// error shown for a file that cannot be made or opened) when none could be had.
struct ListExportFile {
  int16_t ref = 0;
  int16_t refNum = 0;
};
bool OpenListExportFile(const unsigned char* name, int16_t vRefNum, int32_t dirID, ListExportFile* file);
// The file closed and deleted; an old file of the name stays as it was.
void DropListExportFile(ListExportFile* file);
// The file closed; without a write error or a break it takes the name (kind 35's type and creator)
// and replaces the old file, true. Otherwise it is deleted (a close or rename error shown, 709/7).
bool FinishListExportFile(ListExportFile* file, int16_t writeErr, bool broken);

// The run body: the settings copied, marks made for the scope, the stories listed.
void RunListing(bool toFile, int16_t scope, tb::WindowPtr window);
// The story loop over the marked elements.
void ListStories(int16_t firstStory, int16_t lastStory, tb::WindowPtr window);

// A run: its record, the library part property cache, the scratch file (makeScratch) and the output
// channel on the window or the open file (0 none). False (and nothing left) when it cannot start.
bool BeginListRun(tb::WindowPtr window, int16_t fileRef, bool makeScratch);
void EndListRun();
// The plan dump's bracket: a run without window, file or scratch file, prepared for property requests.
bool BeginPropRun();
void EndPropRun();
// Prepares the run (value arrays, unit texts, property parts, column layout); for a window, writes
// its heading first.
void StartListWindowRun(tb::WindowPtr window);
// The list window's heading with the file name.
void WriteListHeading(const char* fileName);

// The properties text of each loaded library part, kept for the run (nil entries until read).
bool NewLibPropCache();
void DisposeLibPropCache();
tb::Handle LibPropCache();

// The scratch file's name and its file type and creator.
constexpr const char* kListScratchName = "ListProp.TMP";
