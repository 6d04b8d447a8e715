// Saving a part from the library part editor: the editor's texts, parameters, symbol and preview
// written as one part file through a temporary file in the target folder that replaces the target
// only when every section and the directory were written (a failure leaves the old part as it was);
// then the saved scripts are checked from the new file, the library takes the saved part, the tool
// defaults of its kind take its parameters and the plan windows draw its placed elements anew.
//
// Sections the editor does not edit (unknown tags, older sub-indices) are copied from the old file
// after their heads were checked against its directory. The batch settings of a run that saves many
// parts in turn skip the questions and alerts.
#pragma once

#include <cstdint>

#include "geom/transformations.h"
#include "library/editor/lib_edit_rec.h"
#include "library/lib_part_file.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

// The settings of a batch save.
enum EdBatchOption : uint8_t {
  kEdBatchObjects = 1,        // 3D previews of objects and lamps
  kEdBatchOpenings = 2,       // 3D previews of doors and windows
  kEdBatchPreview2D = 4,      // the preview taken from the 2D script's drawing
  kEdBatchKeepPicture = 8,    // the preview kept in the picture window
};
struct EdBatchSettings {
  bool active;          // questions and alerts are skipped
  uint8_t options;      // EdBatchOption bits
  int16_t listMode;     // 1 write a list file, 2 read one, 0 none
  bool scriptList;      // the list file takes the parts' texts
  int16_t listRef;      // the open list file (0: none)
  tb::Handle listText;  // a read list: one zero-terminated line after the other
};
EdBatchSettings& EdBatch();

// The folder slot and file kind of batch list files.
constexpr int16_t kEdBatchListKind = 38;
// The list file of a batch run, by the batch settings: with list mode 1 or the script-list flag the
// Save dialog names a new file ("ScriptList" or "ParList" offered) that is opened for writing and
// kept in listRef (it takes its name only when EndBatchListFile keeps it); with list mode 2 the Open
// dialog's file is read whole (at most kEdListFileMax bytes) into listText, one zero-terminated
// string a line. False when cancelled, for any other list mode, or when the file cannot be made or
// read (reported). The reference and the text are cleared first.
bool ChooseBatchListFile();
// Ends the batch run's list file: a written one is closed and takes its name (keep false: it goes),
// a read text is disposed; both fields cleared. 0 or the close error.
int16_t EndBatchListFile(bool keep);

// Saves the editor of the window as a part file named name (length-prefixed) in the folder of the
// record's folder kind. False when a question stopped it or a write failed (the old file unchanged).
bool SaveEdPart(tb::WindowPtr window, const unsigned char* name);
// The library takes a saved part file: loaded again where it was entered (its placed elements bound
// anew), else entered; the tool defaults (record defaultsKind) of an object, door, window or lamp take
// its parameters, an object's or lamp's tool settings reset; a room stamp part becomes the room
// tool's; while the library copy is in use the file is carried to the copy's other side. True when
// the placed elements must be drawn again.
bool RegisterSavedPart(const tb::FSSpec& saved, int16_t fileKind, int16_t defaultsKind);

// The side of the square previews.
constexpr int16_t kEdPreviewSize = 128;
// A preview picture of the editor's part (kEdPreviewSize square, a new picture handle, nil when
// none): the part's 3D view, for objects and lamps when forObjects, doors and windows when
// forDoorsWindows.
tb::Handle MakePreviewPict(tb::WindowPtr editor, bool forObjects, bool forDoorsWindows);
// The preview from the 2D script's drawing: the script run quietly and its drawing, with a margin,
// fitted into the preview's square (with option 8 of a batch run it goes into the picture window
// instead and nil is returned). Nil for macros and when the run gave no drawing; the run's result
// into runResultOut.
tb::Handle MakePreview2DPict(tb::WindowPtr editor, int16_t* runResultOut);
// The transformation a preview's 3D run starts from: a quarter turn about x for doors and windows
// (part kinds 1 and 2), none for the others.
void PreviewStartTransf(int16_t partKind, Transf* start);

// The section writers of the save (each 0 or the first error).
int16_t Write2DDRSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory);
int16_t WriteVLSCSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory);
int16_t WriteCTXTSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory);
// The picture window's image, else the given picture, as GIF data; with neither the old file's
// preview is copied as it was.
int16_t WriteGIFFSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory, tb::Handle picture);
// The old file's sections that no writer of the save wrote, copied in directory order.
int16_t CopyOtherSects(int16_t refNum, LibPartFileHeader* header, tb::Handle directory);
// Sets the option byte (and the empty-symbol flag) when the symbol holds no element.
void MarkEmptySymbol();
// Undoes a failed save's changes to the record and shows stop alert 708 item textIndex; false.
bool AbortEdSave(int16_t err, int16_t textIndex, tb::Handle oldText, bool paramsAdded, tb::Handle picture);

// The order of two loaded parts (1-based indexes) by file name, without case; 0 for the same index.
int CompareLibPartNames(int32_t a, int32_t b);

// The window machinery's Save (saveAs false: the known file when there is one) and Save As of an
// editor window or of a window it owns. False when not saved.
bool SaveEditorWin(tb::WindowPtr window, bool saveAs);
// Whether a window is an editor or one of its subwindows (the Save command acts on its editor).
tb::WindowPtr SaveTargetEditor(tb::WindowPtr window);
// Installs SaveEditorWin as the window machinery's saving of editor windows.
void InstallEdSave();
// Called after a save whose part the library took anew (the placed parts drawn again): the program
// stops the element change log there, the 3D model's bodies of the part being stale as a whole.
using EdPartSavedProc = void (*)();
void SetEdPartSavedProc(EdPartSavedProc proc);
