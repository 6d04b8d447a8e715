// Opening a plan file as the program's plan document: the file's header and version are checked,
// the plan is read in place of the open one into the plan window, and the window is titled after the
// file, which is marked as in use by this user. A refused or failed open leaves the plan that was open
// as it was (the reader parks it and puts it back).
#pragma once

#include <cstddef>
#include <cstdint>

#include "planfile/plan_header.h"
#include "platform/toolbox/types.h"

// Results of OpenPlanFile.
constexpr int16_t kPlanOpened = 0;
constexpr int16_t kPlanReadFailed = 1;  // reading failed or was cancelled
constexpr int16_t kPlanOpenRefused = 2;  // refused before any section was read

// The version as major.minor between prefix and suffix into out (room bytes): the minor part has
// three digits less up to two trailing zeros (5100 gives 5.1, 4180 gives 4.18).
void FormatVersionText(int32_t version, const char* prefix, const char* suffix, char* out, size_t room);

// The gate before reading: 0 lets the open go on. 5 the header could not be read (headerErr, error
// alert); 4 a newer version; 3 a version of no readable format; 2 a refused version, or a recovery
// open of another version than the current one. Each refusal shows its alert.
int16_t CheckPlanVersion(int16_t headerErr, const PlanFileHeader& header, bool recovery, const char* fileName = nullptr);

// Cuts the extension off title when the extension of name (length-prefixed; when it has none, of
// title) is ext (may be nil) or the extension of fileKind, ignoring case. True when one was cut.
bool StripKindExt(const unsigned char* name, char* title, const char* ext, int16_t fileKind);
// StripKindExt with each of up to six file kinds in turn (0: none) until one cuts; with no kind at
// all, ext alone. True when one was cut.
bool StripKindsExt(const unsigned char* name, char* title, const char* ext, int16_t kind1, int16_t kind2 = 0,
                   int16_t kind3 = 0, int16_t kind4 = 0, int16_t kind5 = 0, int16_t kind6 = 0);
// Cuts the extension of an archive plan (file kinds 8, 12 and 13, or ".Archiv") off the title.
bool StripPlanFileExt(const unsigned char* name, char* title);

// The clean-up of a refused open: the folder list read with the header and the saved copy of the
// library folder list (either may be nil) are disposed, the recovery flag is cleared, the background
// test runs again and the cursor pushed by the open is popped. The open plan stays as it was.
void AbandonOpen(tb::Handle folderList, tb::Handle savedLibFolders);

// The creation and modification date texts of a file for the progress of its open, each the time
// without seconds and the long date ("%s %s"), within kFileDateTextSize bytes; both " ? " when either
// date is 0 or the file's dates cannot be had.
constexpr size_t kFileDateTextSize = 256;
void GetFileDateTexts(int16_t volume, int32_t folderId, const unsigned char* name, char* created, char* modified);

// The step of a later subsystem that runs after a plan was opened (the rendering shows its last
// picture again); nil: none. Installed at start-up.
using AfterPlanOpenProc = void (*)();
void SetAfterPlanOpenProc(AfterPlanOpenProc proc);

// Opens the plan file name (length-prefixed) of the folder reference dirRef into the plan window.
// viaDocEvent: the file was handed to the program rather than chosen in its Open dialog.
int16_t OpenPlanFile(bool viaDocEvent, const unsigned char* name, int16_t dirRef);
// With the recovery flag (PlanRecoveryOpen) set, OpenPlanFile takes the plan's global temporary file
// ("@Global.T", file type 4) that a run which did not end left in the temporary folder: only of the
// current version (else alert 1013), compacted, titled after the plan it belongs to and marked
// changed.
// The report of a recovery open (the status lines of the rendering's string list 2019); the report
// window of the rendering is not part of this program yet.
void WriteRecoveryReport();
// OpenPlanFile for the commands that open a plan, with the refreshes of the menus around it: the story
// menu is emptied before and rebuilt after, and the 3D menu's method marks, view switches and movie
// item follow the plan (the movie item by the kind of the plan's current camera set, 0 without one).
void DoOpenPlan(bool viaDocEvent, const unsigned char* name, int16_t dirRef);
