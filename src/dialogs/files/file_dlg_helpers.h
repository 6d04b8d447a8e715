// Helpers of the file and folder dialogs: whether a file really is of a file kind (by its contents),
// which kinds a file name fits, the name a file stores inside itself, the rules that turn a typed
// name into a storable one, the folders of file kinds, the option kinds of the Open dialog with a New
// button, and the message dialogs with a system icon.
//
// Paths are the emulation's Windows path texts ("\" separators, at most 259 characters). Files are
// read only as far as the test of their kind needs; a short or unreadable file fails the test.
// Symbolic links stand for shortcuts: a link is followed (by the file layer, with its depth limit) and
// a link to a folder passes every test.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/windows.h"
#include "platform/win32/file_dialogs.h"

// The kinds of the running dialog's type list (entry i belongs to filter entry i), at most
// kDlgKindMax, then the word in which the Open hook leaves the kind recognised for the chosen file.
constexpr int kDlgKindMax = 100;
extern int16_t DlgKindTable[kDlgKindMax + 1 + 1];
constexpr int kRecognisedKindSlot = kDlgKindMax + 1;

// 1 plan kinds 7-9, 2 shared-project kinds 11, 13, 15, 3 kinds 10, 12, 14; 0 any other.
int16_t KindClass(int16_t kind);
// The kind may be chosen with the first count entries of DlgKindTable (an entry "All image files"
// admits the picture kinds it lists).
bool KindInTypeList(int16_t kind, int16_t count);
// The number of kinds whose extension the path's name has (with wanted <= 0: true for the first, its
// kind out); kinds that are also in the type list of `wanted` entries raise *count and give *kind.
int16_t RecogniseFileKind(const char* path, int16_t* kind, int16_t wanted, int16_t* count);
// The contents of the file fit the kind. Without fullPath the name is taken in the dialog's current
// folder. A link is followed: its target's last component comes back in name (room 260).
bool FileMatchesKind(w32::HWND dialog, char* name, int16_t kind, bool fullPath);
// The name stored inside the file (at most 31 characters, a static buffer), or nil.
const char* GetFileInnerName(w32::HWND dialog, const char* name, int16_t kind);
// The plan at path may be opened (its folder can be had and the file saved there, or the user goes on).
bool CheckPlanBeforeOpen(const char* path);
// A stored path (the recent files) turned into a file reference of a known kind whose contents fit;
// the kind's folder is remembered. Every failure shows the stop alert of error -43.
bool OpenDocByPath(const char* path, int16_t* kind, int16_t* fileRef);
// The kind and a file reference of a recent-files item: the plans first, then (after a separator
// item when both lists have entries) the other documents. False when the item stands for no path
// or the stored path does not open (OpenDocByPath reports that).
bool GetRecentFile(int16_t item, int16_t* kind, int16_t* fileRef);

// Folder-output kinds: 20, 32, 50 and 53. Option kinds: 22-28 and 70-74.
bool IsFolderOutputKind(int16_t kind);
bool IsOptionKind(int16_t kind);
bool OptionKindFits(int16_t kind, int16_t optionKind);
// The label of an option kind (string 32270 "any file" for a kind without its own); false when the
// text is missing or the buffer holds 20 characters or fewer.
bool GetOptionKindLabel(int16_t optionKind, char* buffer, int32_t size);
// The option kinds offered by the Open dialog with a New button, in order: at most 20 are kept.
constexpr int kMaxDlgOptionKinds = 20;
void ClearDlgOptionKinds();
bool AddDlgOptionKind(int16_t optionKind);  // false when the table is full or the kind is 0
int DlgOptionKindCount();
int16_t DlgOptionKindAt(int index);  // from 0; 0 past the end
// Fills the option combo box with the option kinds that fit the kind and have a label (each row
// carries its option kind as its value) and shows the row of *optionKind; when it has none, the
// first row, whose kind becomes *optionKind (the first option kind when the box stays empty). The
// New button is enabled only when the kind is an option kind and *optionKind is that kind.
void FillOptionCombo(w32::HWND combo, w32::HWND newButton, int16_t kind, int16_t* optionKind);

// The name (zero-terminated, room 260) made storable: characters a file name may not hold become "#"
// ("*") or "_", a trailing copy of the kind's extension goes, and the name is cut to 27 characters (22
// while a folder-output kind's output is chosen). copy (may be nil) receives the result.
void CleanDlgFileName(int16_t kind, char* name, char* copy);
// While a folder-output kind's output is chosen, names are cut to 22.
void SetKindOutputRunning(bool on);
// For kinds 32, 60 and 61: "-" and the current story's name are appended to name (room 28 or more)
// when the story has a name and the whole stays within 27 characters; other kinds keep the name.
void AddStorySuffix(int16_t kind, char* name);
// The proposal of a Save dialog whose kind changes between the plan group (7, 11, 28, 66) and the
// others, or always when forced: the document name of a window (window, the one PutWinAsDlg saves,
// for the plan group; the current window for the others) without trailing blanks, into name (32
// bytes); name and path (may be nil) lose their extensions. False (nothing changed) when the kinds
// are in one group and it is not forced.
bool GetDefaultSaveName(int16_t previousKind, int16_t kind, char* path, char* name, bool force, tb::WindowPtr window);
// The program's help file: its file path with the extension ".hlp" (in place of its own), into
// buffer (size bytes). True when that file exists.
bool GetHelpFilePath(char* buffer, size_t size);
// The folder lies on a network volume (a share's path, or a network file system: emu::IsOnNetworkVolume).
bool IsNetworkFolder(int16_t volume, int32_t folderId);
// folder gets "\" when missing, then the name; the name loses trailing copies of ext (ignoring case)
// and gets ext; base takes the name without it. Nothing when an argument is missing or the result
// would not fit in 259 characters (false).
bool BuildSavePath(char* folder, char* name, const char* ext, char* base);
// The path lies in the program's temporary folder.
bool IsInTempFolder(const char* path);
// The running dialog's current folder (kept by the hooks) into buffer of size bytes.
void SetDlgCurFolder(const char* folder);
void GetDlgCurFolder(w32::HWND dialog, char* buffer, size_t size);
// The kind's folder with a trailing "\" (static buffer), nil when it cannot be had or does not exist.
const char* GetKindFolderPath(int16_t kind);
// 1 empty, 0 not empty, -1 when it cannot be listed (names beginning with "." are not counted).
int16_t IsFolderEmpty(const char* path);
// Deletes the folder's contents (and the folder with removeFolder); links are deleted, never followed.
// Stops at the first failure (false).
bool EmptyFolderTree(const char* path, bool removeFolder);
// Removes from the dialog's edit control every character a file name may not hold; with one removed
// the caret goes there, the beep sounds and *caret becomes -1.
void FilterNameField(w32::HWND dialog, int control, int32_t* caret);
// The name after the last "\" is shorter than 32 characters; else message dialog 166 and false.
bool CheckDlgNameLen(const char* path);
// Shortcuts are symbolic links here. The path's final target, followed through at most 8 links, goes
// to target (size bytes): 1; 0 when the path is no link; -1 when a link leads nowhere, in a loop, too
// far or to a path longer than 259 characters.
constexpr int kMaxLinkHops = 8;
int ResolveShortCut(const char* path, char* target, size_t size);
// The chosen path (kPathRoom bytes) with a link resolved in place: a link that leads nowhere beeps and
// fails; a folder target succeeds with *isFolder set; a file must have a name shorter than 32
// characters and pass the content test of the kind, else message dialog 169.
bool ResolveDlgShortcut(w32::HWND dialog, char* path, int16_t kind, bool* isFolder);
// Message dialog templateId with a system icon: the button that ended it (1, 2, 6 or 7), -1 when the
// template is missing.
int RunMsgDialog(w32::HWND owner, int16_t templateId, int16_t iconId);
// A path (in a buffer of size bytes) shortened in place to the control's client width, measured in
// the font of the dialog that holds it: folders after the drive part first, then the name.
void ShortenPathText(w32::HWND control, char* path, size_t size);
// Sizes the dropped list of a combo box (a drop-down list) to the screen: every top-level window of
// class "ComboLBox" of the thread as wide as the box gets the height of n rows, n being the rows that
// fit whole in the larger of the spaces below and above the box (from one pixel beyond it) less one,
// or, when the box holds fewer rows than that, its rows plus one on the newer shell. Meant for the
// box's CBN_DROPDOWN, when its list is about to show.
void FitComboDropList(w32::HWND combo);
// Places the window over another (the frame window: the whole screen) without resizing it: centred
// horizontally on the other's rectangle, whose width counts at most 4/3 of its height, with
// 1/divisor of the free height above it; the position the emulation keeps for the placement kind
// wins. Nothing for a divisor of 1 or less.
void PlaceDlgOverWindow(w32::HWND window, w32::HWND over, int divisor, int16_t placementKind);
// A file or folder dialog at its start: the window property "DLGID" takes the template id (context
// help goes by it) and the dialog is placed over the screen with a third of the free height above it
// (placement kind 3).
void MarkAndPlaceFileDlg(w32::HWND dialog, intptr_t templateId);
