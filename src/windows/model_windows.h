// The windows bound to something beyond their document: the 3D windows (kind 27 of the plan, 28 of a
// library part), bound to a 3D model slot; the picture windows (30) that take rendered output; and the
// small services around them (the 3D window of a window, its model slot, its size, the plan window's
// title with the current story).
//
// A 3D window's slot is its 3D environment entry (M/store/env_record.h's SelectEnvEntry: view state
// and model); the rest of the 3D models lives in a higher layer, reached through the table of hooks
// this module owns (SetModelWinHooks), filled at start-up.
#pragma once

#include <cstdint>

#include "platform/toolbox/pictures.h"
#include "platform/toolbox/windows.h"
#include "windows/window_list.h"

struct ModelWinHooks {
  // Whether the 3D model of a slot (0 the plan's, 1 the library part's) holds at least one body.
  bool (*modelHasBody)(int16_t slot);
  // The current 3D model is reset so that the next drawing builds it anew.
  void (*resetCurModel)();
  // The 3D engine told that a 3D window was opened.
  void (*win3DOpened)();
};
void SetModelWinHooks(const ModelWinHooks* hooks);  // nil: the neutral hooks
const ModelWinHooks& GetModelWinHooks();

// Opens (or re-uses) a 3D window of kind 27 or 28 for the owner (nil: the plan window). Names are the
// owner's document names unless both are given. keepImage keeps the stored picture of a re-used window.
// Nil when the window could not be made or the close of another owner's kind-28 window was refused.
tb::WindowPtr OpenNamedWin(const char* docName, const char* title, WinKind kind, tb::WindowPtr owner, bool activate,
                           bool keepImage);
// The plan's 3D window, when it is wanted (Plan3DWinWanted); shown when show is set.
tb::WindowPtr Open3DWin(const char* docName, const char* title, bool show);
// The plan's 3D window as the user asks for it (Window menu): made wanted, opened, brought forward.
tb::WindowPtr ShowPlan3DWin();

// The 3D window that belongs to a window (kind 0: the window's own).
tb::WindowPtr Get3DWinFor(tb::WindowPtr window, WinKind kind);
bool Has3DModelForWin(tb::WindowPtr window);
// The model slot of a kind (0 the plan's, 1 the library part's, -1 none).
int16_t ModelSlotOfKind(WinKind kind);
// Makes the model slot of the kind the current one (a kind without a slot: the window's kind);
// neither with a slot: nothing changes.
void Set3DModeForKind(tb::GrafPtr window, int16_t kind);
// Sets the size of a 3D window (nil: the remembered place of kind 27). Sizes outside the minimum
// window size .. 4096 are refused.
void Set3DWinSize(tb::WindowPtr window, bool fitToContent, int16_t width, int16_t height);

// Picture windows. Reuse (set by the rendering and movie output) sends the next picture into the last
// picture window. A title of nil or empty takes the owner's names.
void SetPictWinReuse(bool on);
bool GetPictWinReuse();
void SetPendingPictTitle(const char* title);  // the title the next picture window takes (nil: none)
tb::WindowPtr OpenPictWin(int16_t width, int16_t height, const char* title);
tb::WindowPtr GetLastPictWin();
// The preview picture window (kind 31) of a window: the picture's frame as its size (128 x 128
// without a picture), at least 92 high. The picture becomes the window's stored image (it passes to
// the window). Beside a library part window (kind 50) it takes the remembered place of its kind and
// lies behind the current window; otherwise it is activated. Nil when it could not be made.
tb::WindowPtr OpenPreviewWin(const char* docName, const char* title, tb::PicHandle picture, tb::WindowPtr owner);
// A drawing window (kind 21 or 24) of a library part window. Without an owner the system beeps and
// nil is the answer; an owner that has such a window already gets it back with its element database
// emptied.
tb::WindowPtr OpenLibPartDrawWin(const char* docName, const char* title, WinKind kind, tb::WindowPtr owner);
// Activates a picture window; true when it was one.
bool ActivateIfPictWin(tb::WindowPtr window);

// The current story's name and display number ("%d"); empty name for a story outside the list. Each
// out is 32 bytes.
void GetCurrStoryName(char* name, char* number);
// The plan window's title from its document name and the current story.
void RetitlePlanWin();
void RetitleDocWin(tb::WindowPtr window);

// The picture rectangle of a 3D or picture window, for picture windows (30, 31) moved by the scroll
// bars' values; empty for other windows. OffsetByPictScroll moves a rectangle the other way.
void GetPictScrollRect(tb::WindowPtr window, tb::Rect* out);
void OffsetByPictScroll(tb::WindowPtr window, tb::Rect* rect);
// The title a picture window's contents are saved under: the kind-30 title with the next free
// number; other windows their title.
void GetPictWinTitle(WinKind kind, tb::WindowPtr window, char* out, int32_t room);
// Appends a file kind's extension (or the text given) to a name that does not hold it yet; the
// result keeps at most 31 characters by cutting the name.
void AppendKindExt(char* name, int16_t fileKind, const char* text);

void ResetModelWindows();
