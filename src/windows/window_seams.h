// What the window list, creation and contexts call of window services that are not built yet:
// closing, titles and the Window menu, stored-views lists, pixel-map rotation, and the
// answers of the library-part editor and the shared project.
//
// Each does the least that keeps the callers sound: nothing, an empty answer, or (closing) the
// disposal of the window without a save question. Tests can make a close be refused.
#pragma once

#include "platform/toolbox/events.h"

#include <cstdint>

#include "geom/geom_types.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw_types.h"
#include "windows/snap_grid.h"  // SetSnapGridRect, InitSnapGrid
#include "windows/text_win_doc.h"  // NewTextWinTE, SetTextPortFont
#include "windows/window_images.h"  // SaveWinImage

// The window title of a kind from its file name, title and number (the base name is the title, else
// the file name; windows/window_menu.h).
void MakeWinTitle(int16_t kind, int16_t number, const char* fileName, const char* title, char* out, int32_t room);
void RegisterWinMenu(tb::GrafPtr window, int16_t kind, int16_t suffix, tb::GrafPtr owner, const char* menuText);



// Pixel-map rotation of an offscreen world; false (nothing made) until built.
bool RotatePixMap(tb::GWorldPtr src, double angle, tb::GWorldPtr* out);


// The library-part editor: the kind-21 drawing window of an editor window, whether any of its
// subwindows is changed, a change of the editor (or of its symbol or 2D script) noted for its 2D
// view (changed true) or the subwindows' changed flags cleared (false), and the six display words
// of its drawing windows.
tb::GrafPtr GetLibPartWin(tb::GrafPtr editor);
bool IsLibEditorChanged(tb::GrafPtr editor);
void SetLibEditorChanged(tb::GrafPtr editor, bool changed);
// What the window machinery asks of the library part editor (kind-50 windows and the subwindows they
// own), installed by the program; without an editor every answer is empty, closing an editor window
// only disposes of it, and an editor window draws nothing.
struct LibEditorWinHooks {
  tb::GrafPtr (*symbolWin)(tb::GrafPtr editor);
  bool (*isSubWinChanged)(tb::GrafPtr editor);
  void (*setSubWinsChanged)(tb::GrafPtr editor, bool changed);
  // A subwindow hidden by its close box or closed (2D and 3D views).
  void (*subWinClosed)(tb::WindowPtr window, int16_t kind);
  // The editor window closed: its record and the window itself disposed.
  void (*closeEditor)(tb::WindowPtr window);
  void (*update)(tb::WindowPtr window);
  void (*activate)(tb::WindowPtr window);
  // The editor window's look when it is activated or deactivated (its controls and cell editor).
  void (*look)(tb::WindowPtr window, bool active);
  // A click (input state 8) and a key (input state 20) in the front editor window, and its idle.
  void (*click)(const tb::EventRecord& event);
  void (*key)(const tb::EventRecord& event);
  void (*idle)();
  // The size limits of a grow, the height a grow takes and the layout after it.
  void (*sizeLimits)(tb::WindowPtr window, tb::Rect* limits);
  int16_t (*adjustHeight)(tb::WindowPtr window, int16_t height);
  void (*layout)(tb::WindowPtr window);
  // The check command of a script window (script kind 1 to 5).
  void (*checkScript)(tb::WindowPtr window, int16_t scriptKind);
  // The 2D view (kind 24) brought up to date, the 3D view of a symbol or 2D view window's editor.
  void (*refresh2DView)(tb::WindowPtr window, bool force);
  void (*open3DView)(tb::WindowPtr window);
  // The symbol window's six drawing-state words kept by its editor.
  void (*getWords)(tb::GrafPtr editor, int16_t words[6]);
  void (*setWords)(tb::GrafPtr editor, const int16_t words[6]);
  // The opening a door's or window's symbol window or 2D view draws its wall piece around.
  bool (*openingRef)(tb::GrafPtr window, struct OpeningRefInfo* info);
};
void SetLibEditorWinHooks(const LibEditorWinHooks& hooks);
const LibEditorWinHooks& GetLibEditorWinHooks();
void GetEditorWords(tb::GrafPtr editor, int16_t words[6]);
void SetEditorWords(tb::GrafPtr editor, const int16_t words[6]);

// The opening of the door (isDoor) or window whose library-part editor a plan window is linked to:
// width, reference y, the wall tool's thickness, the reveal depth of frame kind 2 and the symbol's
// extra widths. False when the window shows no such opening.
struct OpeningRefInfo {
  bool isDoor;
  double width;
  double refY;
  double wallThick;
  int16_t frameKind;
  double reveal;
  double extraLeft;
  double extraRight;
};
bool GetOpeningRefInfo(tb::GrafPtr window, OpeningRefInfo* info);
// Registers (or, removing, removes) a snap point of the opening's wall reference.
void RegisterOpeningSnap(Coord point, int16_t snapKind, int16_t key, bool removing);

// The shared project: its active flag (the palette is open) and the palette refresh. The project
// mode letter and the current member are the shared project's own (the core hooks shareMode and
// curMemberId).
struct SharedProjectState {
  bool active = false;
};
SharedProjectState& SharedProject();
void RefreshSharedPalette();

// Palettes: the shown flag of a palette (kind 10 numbers 1-4, kind 14), reset at start-up.
bool GetPaletteShownFlag(int16_t kind, int16_t number);
void SetPaletteShownFlag(int16_t kind, int16_t number, bool shown);
void ResetPaletteShownFlags();

// What loading the current window's context refreshes (the tool box, the Info box, the coordinate
// box, the marquee tool and the tool menu items), and the input feedback's flags. Counted for tests.
struct ContextRefreshCounts {
  int32_t toolBox = 0;
  int32_t infoBoxFull = 0;
  int32_t infoBoxButtons = 0;
  int32_t coordBox = 0;
};
const ContextRefreshCounts& GetContextRefreshCounts();
void ResetContextRefreshCounts();
bool SetToolAvailabilityFor(int16_t kind);  // true when the tools available changed
void RefreshToolBox();
void RefreshInfoBox(bool full, int16_t kind, int16_t tool);
void RefreshCoordBox();
void RefreshMarqueeTool(bool on);
void RefreshToolMenuItems();
void ForgetToolMenuTexts();
void SetImageViewFeedback(bool on);
void SetMarqueeKind2(bool on);
// What SetMarqueeKind2 calls (the input tools' marquee style), installed at start-up; none by default.
void SetMarqueeKind2Proc(void (*proc)(bool on));
// The attribute layer set of library-part drawing windows (alternative) or of the plan (main).
void UseAltLayerSet(bool alt);
// The current file of a document kind (false when none).
bool GetCurFileRef(int16_t docKind, int16_t* vRefNum, int32_t* dirId);
// Whether a file place (kind, volume, folder) is a valid one.
bool IsFileLocationValid(int16_t docKind, int16_t vRefNum, int32_t dirId);
// The shared project's plan location record (720 bytes), made on first use.
constexpr int32_t kPlanLocationSize = 720;
tb::Handle PlanLocationRecord();
// Removes a plan-like extension (file kinds 10, 11, 12, 13, 7, 8) from a name, in place.
bool StripFileKindExt(char* name);

void ResetWindowSeams();
