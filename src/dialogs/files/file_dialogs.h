// The entry points of the file dialogs: the rest of the system speaks of file kinds and folder
// references; the user sees the common Open and Save dialogs. An entry point fills DlgKindTable for
// the type list, builds the filter, runs the dialog with the template and hook of its family and turns
// the chosen path back into a folder (stored in the kind's folder reference, where the caller reads
// or writes the file, and remembered as the last folder used) and a name of at most 31 characters.
//
// Only the Explorer-style dialogs are built: the layer's shell is the newer one.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/windows.h"
#include "platform/win32/file_dialogs.h"

// Pseudo-kinds of the type lists.
constexpr int16_t kEsmPseudoKind = 10000;
constexpr int16_t kAllPicturesKind = 10001;
constexpr int16_t kAllFilesKind = 10002;
// The family of formats named by the items of the formats menu (541), one type-list entry each.
constexpr int16_t kMenuFormatKind = 29;
constexpr int16_t kFormatsMenuId = 541;

// The folder a file dialog starts in: the open plan's folder, else the last folder a dialog was
// ended in (kept in the user's settings), else the user's home folder; never the program's folder
// or the temporary folder. A Windows path text of the emulation.
std::string FirstDialogFolder();
// The program's folder and the temporary folder (or a folder in it): no dialog starts there.
bool IsShunnedFolder(const char* path);

// The title of the last successful Save dialog: the chosen name without its extension.
const char* LastSavedTitle();
// The running dialog's family: 0 one kind, 1 a type list, 2 the 3D window's type list (as the
// Save hook reads it).
int16_t SaveHookVariant();
// The number of entries of the running dialog's type list.
int16_t DlgKindCount();
// Set by the entry point for the hooks (the option box's value, and its answer).
int32_t& FileDlgHookParam();
// The colour depth of picture saves (a depth code: 1, 4, 8, 16, 24, 32 bits of colour; 36 and 40
// 4 and 8 bits of gray) and the dither flag: the Save dialog works on copies that it keeps only when
// a picture kind is saved.
int16_t& PictSaveDepth();
bool& PictSaveFlag();

// Open: the file reference made in the chosen kind's folder and the kind (the recognised kind for
// GetOpenDocDlg, which offers the plan groups, the plan module (20), the add-on kinds, the pictures
// and all files). fileRef and kind are 0 when the user cancels.
bool GetFileDlg(int16_t count, const int16_t* kinds, int16_t mode, int16_t* kind, int16_t* fileRef);
bool GetOpenDocDlg(int16_t* fileRef, int16_t* kind);
// The Open dialog with a New button and the option combo (template 173) over the kinds given, whose
// option kinds (IsOptionKind) the combo offers: *kind is the kind to start with, *optionKind the
// option kind. A file chosen gives its reference in the kind's folder, its kind in *kind and the
// option kind chosen (the kind to open it as); New gives no file reference, *kind -1, the option kind
// chosen and the folder the dialog showed stored as that option kind's folder.
bool GetFileOrNewDlg(int16_t count, const int16_t* kinds, int16_t* kind, int16_t* fileRef, int16_t* optionKind);
// GetFileDlg (mode 1); with loadedOnly the dialog accepts only the file of a loaded library part (in
// the folder it was loaded from), else message dialog 168 and the dialog stays.
bool GetLoadedPartDlg(int16_t count, const int16_t* kinds, int16_t* kind, int16_t* fileRef, bool loadedOnly);
// The running Open dialog accepts only loaded library parts.
bool LoadedPartOnly();
// The same for the Merge command (its own title).
bool GetMergeDocDlg(int16_t* fileRef, int16_t* kind);
// One kind (title 32203); a file reference in *fileRef (not 0) is freed and replaced on success.
bool GetKindFileDlg(int16_t kind, int16_t* fileRef);
int16_t GetLastOpenKind();
void SetFileDlgOption(int16_t kind);

// Save: name is in-out, length-prefixed (at most 31 characters); the folder goes to the chosen kind's
// folder reference (kinds 8, 13 and 67 share one folder).
bool PutFileDlg(int16_t kind, unsigned char* name, int16_t titleIndex);
// The Save dialog of a library part editor window (template 176): its document kind (docKind), the
// window's document name suggested (with the ".esm" filter beside the kind's when the name ends so),
// and the box that stores the 3D model as binary 3D data, enabled when offerBinary; *binary takes
// the box on success (false when it was not offered). name out (length-prefixed).
bool PutPartEditorDlg(tb::WindowPtr window, int16_t docKind, bool offerBinary, unsigned char* name, bool* binary);
// The plan's shared-project kind ('C' a member's copy, 'V' a copy to view, 0 a plan of its own).
uint8_t PlanShareKind();
// A copy of the plan: kind 13 (the shared plan, title 502/24) for a member's copy of a shared
// project, else kind 8 (title 502/4); kind 67 shares their folder and is offered after them.
bool PutPlanFileDlg(unsigned char* name, int16_t* kind);
// A plan or section window in one of the plan's formats, as a Pagemonde drawing (kind 32) or in a
// format of the add-ons. pqOption in-out (the drawing writer's all-layers option): while kind 32 is
// chosen, box 2018 shows its negation ("leave out the hidden layers"); it comes back only when the
// dialog succeeds.
bool PutWinAsDlg(tb::WindowPtr window, int16_t* kind, unsigned char* name, uint8_t* pqOption = nullptr);
// The formats of a calculation window: the area calculation (window kind 23) as an RTF document (36),
// a plan (19) or a page drawing (32); the listings (37, 38) as a listing text (34), tab-separated
// text (37) or spreadsheet text (35). Each window kind preselects the kind last chosen for it. No window, or a window of another
// kind: a beep and false. name out (length-prefixed, at most 31 characters); the kind chosen out.
bool PutCalcListDlg(tb::WindowPtr window, int16_t* kind, unsigned char* name);
// The picture formats (bitmap, GIF, TIFF, and JPEG while its library is loaded) with the colour
// depth options; the kind SetFileDlgOption names is preselected when it is one of them. name in-out
// as for PutFileDlg (the current window's title when empty); the kind chosen out. moreKinds (the 3D
// window's add-on formats) follow the picture formats.
bool PutPictFileDlg(int16_t* kind, unsigned char* name, const int16_t* moreKinds = nullptr, int16_t moreCount = 0);
// The 3D window's Save As (the current window must be a 3D window, else a beep and false): the
// kinds of the add-on manager's list 1 that can be written from the window's drawing (without the
// vector kinds while it is shaded; without the library part kinds 22-24 when noPartKinds), then the
// program's model formats (58 the model file, 28 QZL script text, 41 the part made of the window).
// An object (kind 22) can be made only of a view that allows it (the parallel projections of kinds 1,
// 2, 3 and 9): otherwise choosing it shows message dialog 163 and the type goes back, and it is not
// preselected. Doors and windows are drawn in any view.
// name in-out as for PutPictFileDlg; the kind chosen out, remembered for the next run.
bool Put3DFileDlg(int16_t* kind, unsigned char* name, bool noPartKinds);
// The kinds Put3DFileDlg offers, in DlgKindTable; their count.
int16_t Fill3DSaveKinds(bool noPartKinds);
// The library part kind last chosen in the 3D window's Save As (22 at start).
int16_t Last3DPartKind();
// PutFileDlg with a template of the caller's; kind in-out (the kind offered, then the one chosen).
bool PutFileDlgTmpl(int16_t* kind, unsigned char* name, int16_t titleIndex, int16_t templateId);
// The plan dump (kind 37); its three options (boxes 2030 to 2032) are written at every click, so
// that they keep the user's choice even when the dialog is cancelled.
bool PutPlanDumpDlg(unsigned char* name, int16_t* kind, uint8_t dumpOpts[3]);
// A library part made of the selection (kind 22); option in-out: box 2033 shows it (dimmed when it
// is 0: there is nothing to choose) and its state comes back only when the dialog succeeds.
bool PutLibPartDlg(unsigned char* name, int16_t* kind, uint8_t* option);
// The options the running Save dialog shows (set by the entry point, nil outside its run).
uint8_t* SaveDlgDumpOpts();
uint8_t* SaveDlgLibPartOption();
uint8_t* SaveDlgPQOption();

// The formats of the formats menu (541), one entry of kind 29 for each of its items, named after
// it; the menu must have 1 to 100 items (else false, no dialog). name (zero-terminated, 32 bytes) and
// the kind out, and item the entry chosen (from 0, the menu's item less one).
bool PutMenuKindDlg(int16_t* kind, char* name, int16_t* item);

// The output of a kind. A kind that writes one file (without folderOnly): the kind's Save dialog
// (title 502/14). A folder-output kind (20, 32, 50, 53), whose output is a series of files in a
// folder: the folder browser ("Choose the output of" and the kind's name) names a folder in the
// parent of the kind's folder (names of at most 22 characters), and name (length-prefixed, out) is
// the main file inside it: the document's name (of the 3D window, else of the plan window), item 5
// of list 529 and the kind's extension. With folderOnly the browser ("Choose a folder for") starts in
// the kind's folder and name is the folder chosen. The kind's folder reference takes the folder that
// holds name; LastSavedTitle the document's name. False on Cancel or when the result does not fit.
bool PutKindOutput(int16_t kind, unsigned char* name, bool folderOnly);

// The runs and the filter.
w32::BOOL RunOpenFileDlg(w32::OPENFILENAMEA* ofn, w32::LPOFNHOOKPROC hook);
w32::BOOL RunSaveFileDlg(w32::OPENFILENAMEA* ofn, w32::LPOFNHOOKPROC hook);
// Appends entries for DlgKindTable[start..count) to filter (room bytes, '|' separated until the end,
// then NULs); *position becomes the entry of the selected kind (0 when none). False when it does not
// fit.
bool BuildKindFilter(int16_t selected, int16_t count, int16_t* position, char* filter, size_t room, bool addEsm);
bool AddFilterEntry(const int16_t* kinds, int16_t n, const char* name, char* filter, size_t room);
int16_t AddPlanGroupFilters(char* filter, size_t room);
// The pattern of one kind ("*.ext" in lower case; "*.*" for all files), "" when it has no extension.
void KindPattern(int16_t kind, char* out, size_t room);
