// The folder dialogs: choosing any folder (ChooseFolderDlg), choosing or naming a folder with the
// program's panel in the shell's folder browser (BrowseFolderDlg), the library folder of a new or an
// existing library (ChooseLibFolder) and the list of folders of the library in use (ChooseLibFolders,
// the browser with the list panel: folders of the tree are added to the list beside it, removed from
// it, or the list is reset to the library in use).
//
// Paths are the emulation's Windows path texts ("\" separators, shorter than 260 characters). Only
// the new shell's browser is built.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "platform/win32/dialog_boxes.h"

// Panels of the browser and the message dialogs of the folder choice.
constexpr int16_t kLibListPanel = 170;
constexpr int16_t kLibFolderPanel = 171;
constexpr int16_t kAnyFolderPanel = 177;
constexpr int16_t kFolderNamePanel = 187;

// Controls of the panels 171 and 187: the path line, the name (and the library's extension), the
// action button (choose a list of folders instead).
constexpr int kFolderPathLine = 2001;
constexpr int kFolderNameField = 2002;
constexpr int kFolderExtension = 2003;
constexpr int kFolderActionButton = 2004;
// Controls of the list panel 170.
constexpr int kLibTreePath = 2001;
constexpr int kLibAddButton = 2002;
constexpr int kLibRemoveButton = 2003;
constexpr int kLibListLabel = 2004;
constexpr int kLibFolderList = 2005;
constexpr int kLibEntryPath = 2006;
constexpr int kLibResetButton = 2007;
constexpr int kLibOkText = 2008;
// The library copy in panel 170: makes the tree's folder the copy's parent, the box that switches the
// copy on and off, the copy folder's path.
constexpr int kLibCopyFolderButton = 2010;
constexpr int kLibCopyBox = 2012;
constexpr int kLibCopyPath = 2013;
// The name of the library copy's folder inside the folder the user chooses for it.
constexpr char kLibCopyFolderName[] = "Library Copy";

// The library copy (the library's extra folder): a local folder that mirrors the library folders
// and from which the library is then loaded alone. Its place is known by folder id and volume for the
// run and by its full path (zero-terminated) beyond it.
struct LibExtraFolderRec {
  int32_t folderId = 0;
  int16_t volume = 0;
  bool use = false;
  char path[256] = {};
};
LibExtraFolderRec& LibExtraFolder();
// Brings the library copy up to date; ChooseLibFolders calls it when the user confirmed a copy. The
// library fills it at start-up (nil: nothing is copied).
void SetRefreshExtraFolderProc(void (*proc)());
// False when the folder is one of the list's folders or lies inside one (with warn, the note alert
// 708/27 says so); true otherwise.
bool CheckExtraFolder(int16_t volume, int32_t folderId, tb::Handle list, bool warn);

// Names chosen by BrowseFolderDlg: at most 30 characters, full paths shorter than 227.
constexpr int kBrowseNameMax = 30;
constexpr int kBrowsePathMax = 226;

// Any folder: *cancelled is set first; nothing more when an out argument is missing. On success the
// folder is registered (volume and folder id out) and *cancelled cleared.
void ChooseFolderDlg(const char* title, int16_t* vRefNum, int32_t* dirID, uint8_t* cancelled);

// The callers' modes of the next BrowseFolderDlg: library mode (a library folder with its extension
// and the action button), output mode (names of at most 22 characters), and whether an existing
// folder is examined (emptied after a question) before it is accepted. Cleared by the run.
void SetBrowseFolderModes(bool library, bool output, bool examine);
// In library mode, the user's action of the last run: 1 the action button, 2 use the existing folder
// or file (Yes), 3 do not (No), 4 the folder is to be created.
int32_t BrowseFolderAction();
// Title: string titleId (when above 0) and suffix. path (260 bytes) in: the start folder, out: the
// chosen folder's full path; name (32 bytes) in: the suggested name, out: the last component. True
// when the user confirmed and the result fits.
bool BrowseFolderDlg(int16_t titleId, const char* suffix, char* path, char* name);

// mode 0 a new library, 1 (document event) and 2 (Open) the library of an archive plan, 3 a library
// folder, 4 the library. name (32 bytes, zero-terminated) in: the suggested name, out: the chosen
// folder's. The action (0 cancelled or refused); for 2, 3 and 4 the library folder list holds the
// one folder chosen; action 1 in modes 1 and 2 runs ChooseLibFolders (modes 2 and 3) and gives its
// answer.
int16_t ChooseLibFolder(int16_t mode, char* name, tb::Handle list);
// mode 1 to 5 (2 document event, 3 a plan whose folders are gone, 4 the library folders command, 5 a
// fuller reload); list fills the dialog's list at the start; name (may be nil) names the plan in the
// title in modes 2, 3 and 5. 2 when confirmed (the library folder list then holds the dialog's list),
// else 0 (1 in modes 1 and 4). The dialog also switches the library copy and chooses its folder: a
// confirmed copy is made when missing, must lie outside the library folders and is brought up to date.
int16_t ChooseLibFolders(int16_t mode, tb::Handle list, const char* name);

// Draws a row of the library folder list (owner-drawn): a selected row on the highlight colour,
// others on the window colour, the folder's name 2 pixels in and centred in height, a folder that was
// not found (row value 0) dimmed, and a focus frame round the row that has the focus.
void DrawLibFolderItem(const w32::DRAWITEMSTRUCT* item);

// The folder of a file kind's documents, chosen or named in the browser (title "Choose a folder for"
// and the kind's name), which starts at the parent of the kind's folder (at the folder itself when it
// has none). On success the kind's folder reference is pointed at the parent of the chosen folder
// and name (32 bytes; in: the suggested name) is the chosen folder's name; the caller opens or
// creates the sub-folder of that name. An existing folder is taken as it is. False on Cancel.
bool ChooseKindFolder(int16_t kind, char* name);
