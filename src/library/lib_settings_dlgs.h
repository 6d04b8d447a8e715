// The settings dialogs of the library-part elements: objects and lamps (dialogs 1200 and 1218) and
// doors and windows (1201 and 1202). Each lets the user choose the library part (the part pop-up and
// the next and previous part buttons), edit the placement values and the part's additional
// parameters in the parameter list (library/lib_par_list.h), and returns what was chosen with the
// mask of the fields the user touched, so that the caller changes only those fields of each selected
// element. Cancel changes nothing: the part index, the settings and the parameters stay as given.
#pragma once

#include <cstdint>

#include "library/lib_folder_parts.h"
#include "platform/toolbox/types.h"
#include "settings/default_settings.h"
#include "settings/dialogs/settings_dlg_common.h"
#include "settings/lib_settings_records.h"

// The nominal sizes of a part, which objects' and lamps' scale factors multiply: for a part whose
// symbol its script makes, the values of its first two parameters; otherwise its stored symbol's
// width and height. 1.0 each when the part does not load (or for part 0).
void GetLibPartNominalSizes(int32_t partIndex, double* a, double* b);
// size / the part's nominal A (B); a nominal size of 0.0001 or less gives 1.0.
double SizeToScaleA(int32_t partIndex, double size);
double SizeToScaleB(int32_t partIndex, double size);

// The next or previous part of the kind from an index (loaded, not missing); 0 when there is none.
int32_t NextLibPartOfKind(int16_t kind, int32_t fromIndex);
int32_t PrevLibPartOfKind(int16_t kind, int32_t fromIndex);
// Whether the dialog may switch to a part: it loads, is in this byte order and is not missing. A part
// of the other byte order is named in the byte-order alert (832); others that fail beep. The initial
// call always passes (the dialog opens on the element's part even when it is missing), but the
// byte-order alert is shown then too.
bool CheckLibPartUsable(int32_t partIndex, bool initial);

// The part pop-up of the library-part dialogs: a program-wide menu block, rebuilt for each choice and
// freed when the dialog closes. An 80-byte header, then 136-byte entries in this order: "Open <kind>...",
// a separator, for doors, windows and room stamps the kind's "none" entry, the folder of the current
// part (disabled), one entry per part file of that folder (code 0 .. n-1 in folder order: file name,
// then the part's name), a separator, the folder-path entry, then two hidden entries (code n the
// none-text, n + 1 the current part's name) that stand for a choice the folder does not list.
struct LibPartMenuHeader {
  int32_t folderId;
  int16_t volume;
  int16_t parts;    // part files listed (n)
  int16_t minusOne;
  int16_t shown;    // entries shown: all but the two hidden ones
  int16_t entries;
  int16_t current;  // entry of the current choice, -1 when none
  char kindName[64];
};
struct LibPartMenuItem {
  int16_t code;
  uint16_t flags;  // 0x8000 separator, 0x0008 not a choice (the folder entries)
  int16_t icon;
  int16_t reserved;
  char text[64];
  char second[64];
};
static_assert(sizeof(LibPartMenuHeader) == 80 && sizeof(LibPartMenuItem) == 136);
constexpr int16_t kPartMenuNone = -1, kPartMenuOpen = -2, kPartMenuPath = -3, kPartMenuEdit = -4, kPartMenuNew = -5;

// Fills the menu for a part of the kind in a folder (currentName and currentFileName may be empty).
// False, with the menu emptied, when the kind has no part file type or memory is short.
bool BuildLibPartMenu(int16_t kind, int16_t volume, int32_t folderId, const char* currentName,
                      const char* currentFileName);
// The menu block (header, then the entries); nil when there is none.
tb::Handle GetLibPartMenu();
// Builds the menu for a part (a missing or unknown part: the kind's first folder and no name) and,
// with popupItem above 0, fills the current dialog's pop-up with the shown entries (plus the hidden
// current entry when the folder does not list the choice) and shows the current entry.
void ShowLibPartName(int16_t kind, int32_t partIndex, int16_t popupItem);
// The texts (64 bytes each) of the first entry with the code that is a choice; empty when none.
void GetLibPartMenuEntry(int16_t code, char* text, char* second);
void GetLibPartMenuFolder(int16_t* volume, int32_t* folderId);
void FreeLibPartMenu();
// Acts on the pop-up's value (its item shown by ShowLibPartName): a part file of the folder is taken
// by name or loaded, "none" gives part 0, "Open..." runs the Open dialog for a part file of the kind.
// *chosenPart gets the part to switch to (unchanged when nothing was chosen). The caller rebuilds the
// menu for the dialog's choice afterwards (ShowLibPartName). True when a part was chosen.
bool DoLibPartPopup(int16_t popupItem, int16_t kind, int32_t* chosenPart);
// Takes the part of the kind with that file (or, when the folder holds no loaded part of that file,
// with that name and not missing); else enters the file into the library and loads it. The part, or 0
// when the file is no part of the kind that loads.
int32_t LoadLibPartFile(int16_t volume, int32_t folderId, const char* fileName, const char* partName, int16_t kind);
// The Open dialog for a part file of the kind; the part chosen (0: cancelled or not loadable).
int32_t ChooseLibPartFile(int16_t kind);

// The settings-dialog library's request for pop-up entries (slot 16): action 1 the library-part
// menu; action 2 the layers by name (context 3: only the current layer, which current names on the
// way in and out), each with its flags and icon (in the entry's icon field) by the layer's mode for
// the element type of SetObjSelElemType; action 3 the stories from the highest down (the current one
// flagged 0x02 and the current entry); other actions get no entries. 1 when served.
struct ObjSelRequest {
  int32_t context;  // 1 .. 3
  int32_t action;   // 1 library parts, 2 layers, 3 stories
  int16_t count;
  int16_t shown;
  int16_t current;
  int16_t reserved;
  tb::Handle entries;  // 136-byte entries
};
int32_t ObjSelCallBack(ObjSelRequest* request);
// The element type whose layer modes the layer list shows: the type the tool makes when a tool is
// given, else type; 0 or below gives walls (10).
void SetObjSelElemType(int16_t tool, int16_t type);
int16_t GetObjSelElemType();

// Object (kind 3, dialog 1200) or lamp (4, 1218) settings. partIndex in/out; settings read at start
// and written on OK; elemPars receives the parameters without A and B on OK. selCount 0: the tool
// defaults. mask and parFlags (may be null) report what the user changed. True for OK.
bool LibPartSettingsDlg(int16_t kind, int32_t* partIndex, SymbSettings* settings, tb::Handle elemPars,
                        int32_t selCount, int32_t editCount, SettingsMask* mask, ParChangeFlags* parFlags);
// The same with the part kind whose parts the dialog lists and steps through: the kind for the
// built-in tools, the part kind an add-on registered (13 and up) for its tool. The form above takes
// the part kind of the part it opens on (an add-on's part lists the parts of its kind).
bool LibPartSettingsDlg(int16_t kind, int16_t partKind, int32_t* partIndex, SymbSettings* settings, tb::Handle elemPars,
                        int32_t selCount, int32_t editCount, SettingsMask* mask, ParChangeFlags* parFlags);

// Door (kind 1, dialog 1201) or window (2, 1202) settings, as LibPartSettingsDlg. turn (may be null)
// reports the "Turn around" box, which only selected openings offer (dimmed for tool defaults).
// marker (may be null: the "Marker..." button beeps) is edited by the marker dialog and given
// back as it was on Cancel; markerMask (may be null) reports the marker dialog's mask.
struct OpeningMarkerEdit {
  OpeningMarkerSettings* marker;
  int16_t* textPen;
  int16_t* textFont;
  double* textSize;
  double* textAngle;
};
bool OpeningSettingsDlg(int16_t kind, int32_t* partIndex, OpeningSettings* settings, tb::Handle elemPars,
                        int32_t selCount, int32_t editCount, SettingsMask* mask, ParChangeFlags* parFlags,
                        bool* turn, const OpeningMarkerEdit* marker = nullptr, SettingsMask* markerMask = nullptr);
// The same with the part kind whose parts it lists, as LibPartSettingsDlg.
bool OpeningSettingsDlg(int16_t kind, int16_t partKind, int32_t* partIndex, OpeningSettings* settings,
                        tb::Handle elemPars, int32_t selCount, int32_t editCount, SettingsMask* mask,
                        ParChangeFlags* parFlags, bool* turn, const OpeningMarkerEdit* marker, SettingsMask* markerMask);

// The shaped inset of doors and windows (dialog 1255): the depth, the side value (at most half the
// width) and the upper and lower values (at most half the height; a larger stored value shows, and
// is stored on OK, as that half). On OK the values change and mask (may be null) gets 0x40000 for
// the upper, 0x80000 for the lower and 0x100000 for the side value when the user changed it. True
// for OK; Cancel changes nothing.
bool OpeningInsetDlg(double* upper, double* lower, double* side, double width, double height, double* depth,
                     int32_t selCount, int32_t editCount, SettingsMask* mask);

// The dimension marker of doors and windows (dialog 1211) with its text's pen, font, size and angle
// (radians; with an installed font the angle is 75 degrees with italic, else 90). On OK the values
// change in place, mask (may be null) gets the bits of the fields the user changed (0x2 marker
// pen; 0x4 either pen; 0x8 text size; 0x10 angle or italic; 0x20 font; 0x100 prefix; 0x200
// display; 0x400 .. 0x4000 the five lengths; 0x8000 .. 0x20000 the options; 0x40000 text; 0x80000
// the sixth length) and changed whether any. True for OK; Cancel changes nothing.
bool OpeningMarkerDlg(OpeningMarkerSettings* marker, int16_t* textPen, int16_t* textFont, double* textSize,
                      double* textAngle, bool* changed, int32_t selCount, int32_t editCount, SettingsMask* mask);

// The opening dialog's mask rule for the three heights: head alone 0x800; more than one of them 0x4
// and 0x8 (the sill then follows the typed values); one of height or sill its own bit.
SettingsMask OpeningHeightBits(bool height, bool sill, bool head);
// An angle turned by a quarter: below 0 gets +360, above 360 gets -360 (360 itself stays).
double TurnAngleDeg(double degrees, double by);

// The default-settings dialog of a library-part tool (5 window, 6 door, 7 object, 8 lamp) or of the
// room tool (19, whose rooms carry a library part as their stamp): the tool's part, its settings and
// its parameter values change on OK. Other tools beep.
void LibToolSettings(int16_t tool);

// The part files of a folder (ListFolderParts, IsMenuTextName): library/lib_folder_parts.h.
