// The window list: every window the system opens itself, front to back, with its kind, number and
// class, and the window record in each window's reference constant. Lookups by kind, number, owner,
// reference and section id; insertion, removal and moves; and the layer order (palettes, kinds 13
// and below, in front of the documents) with the operations that restore it.
//
// Windows the toolbox or the dialog layer make without a record (modal dialogs, alerts) are not in
// the list: GetWinKind answers 1 for such a dialog, 2 for any other foreign window, 0 for nil.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

using WinKind = int16_t;
using WinClass = int16_t;

// Kinds the drawing code tells apart.
constexpr WinKind kWinKindDialog = 1;
constexpr WinKind kWinKindOther = 2;
constexpr WinKind kWinKindPlan = 20;
constexpr WinKind kWinKind3D = 27;
constexpr WinKind kWinKind3DLinked = 28;
constexpr WinKind kWinKindPicture = 30;
constexpr WinKind kWinKindPicture2 = 31;

// How a drawing window's display lists were last recorded: never by a drawing of the whole plan
// (only what a tool recorded, replayed as it is), whole at the plan's change number kept beside,
// or by a drawing that was broken off (never replayed).
constexpr uint8_t kWinListsNone = 0;
constexpr uint8_t kWinListsWhole = 1;
constexpr uint8_t kWinListsBroken = 2;

// The window record: a relocatable block, zero-filled at creation, whose handle is the window's
// reference constant.
struct WinRec {
  WinKind kind;
  int16_t templateId;       // dialog or window template; stored image id of kinds 27, 28, 30, 31
  tb::Handle contentRec;    // the content record of the module that fills the window
  tb::Handle viewHolder;    // view holder of drawing, 3D and picture windows
  tb::Handle zoomRec;       // zoom and scale record of drawing windows
  tb::WindowPtr owner;      // owner window of linked kinds; cleared when the owner leaves the list
  tb::Handle controls;      // eight control handle slots
  tb::Handle docRec;        // document record (WinDocRec)
  WinClass winClass;
  int16_t cutWinId;         // section windows: the window id of their section marker
  int32_t ref;              // element or view reference; section windows: the marker's unique id
  uint8_t changed;
  uint8_t marked;
  uint8_t open;             // palettes: the user wants it shown; other windows 1
  uint8_t rebuild;
  uint8_t pendingA;
  uint8_t pendingB;
  int16_t number;           // instance number within the kind
  uint8_t shownWith[8];     // palettes: front-window kinds they show with, bit 0 the first byte's high bit
  uint8_t listsState;       // drawing windows: kWinListsNone, kWinListsWhole or kWinListsBroken
  uint32_t listsSerial;     // the plan's change number at which the display lists were recorded whole
};
using WinRecHandle = WinRec**;

// The record of a listed window (nil for nil or unlisted windows); valid until the block moves.
WinRec* GetWinRec(tb::WindowPtr window);
WinRecHandle GetWinRecHandle(tb::WindowPtr window);

// The list: made at start-up with room for 20 entries; it lives for the whole run.
bool NewWinList();
void DisposeWinList();  // forgets every entry (tests and quit)
int32_t CountWinList();
int32_t GetWinListCapacity();
tb::WindowPtr GetWinListWindow(int32_t index);  // front first; nil outside 0..count-1

tb::WindowPtr FindWin(WinKind kind);
tb::WindowPtr FindWinOfNumber(WinKind kind, int16_t number);  // number 0: any
tb::WindowPtr FindWinOfOwner(WinKind kind, tb::WindowPtr owner);  // owner nil: any
tb::WindowPtr FindWinByRef(WinKind kind, int32_t ref, tb::WindowPtr owner = nullptr);
tb::WindowPtr FindWinById(WinKind kind, int16_t cutWinId, tb::WindowPtr owner = nullptr);
// The first window of the kind behind the window (from the front for a nil or unlisted window).
tb::WindowPtr FindWinIndex(tb::WindowPtr window, WinKind kind);
int32_t GetWinListIndex(tb::WindowPtr window);
WinKind GetWinKind(tb::WindowPtr window);
WinClass GetWinClass(WinKind kind);
int16_t GetWinNumber(tb::WindowPtr window);
tb::WindowPtr GetLinkedWin(tb::WindowPtr window);
WinKind GetLinkedWinKind(tb::WindowPtr window);
tb::WindowPtr GetFrontDocWin(bool visibleOnly);

// behind: nil appends at the back, a listed window inserts right behind it, anything else (the
// creation code passes tb::kFrontmost) at the front. False (nothing changed) when the list cannot grow.
bool AddToWinList(tb::WindowPtr window, WinKind kind, int16_t number, WinClass winClass, tb::WindowPtr behind);
void RemoveFromWinList(tb::WindowPtr window);
void MoveInWinList(tb::WindowPtr window, tb::WindowPtr behind);

// The window at the top of the system's layer order, and whether it is a palette dialog (kind 10).
tb::WindowPtr GetTopWin();
bool IsTopPaletteDialog();
void SetTopWin(tb::WindowPtr window);

bool AreWinsOrdered();
void SortWinLayers();
void HiliteWinList(bool active);
tb::WindowPtr GetWinInFront(tb::WindowPtr window);
void SendWinBehind(tb::WindowPtr window, tb::WindowPtr behind, tb::WindowPtr firstCovering);
void KeepQuickViewsBehind(tb::WindowPtr window, bool strict);

// Whether the program is in the background (its windows are then not highlighted).
bool& AppInBackground();
