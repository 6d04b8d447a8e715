// Selection by click: a click selects an element, extends the selection or starts dragging what is
// selected. A drag that starts on a selected element moves the selection, or, on an element's special
// point (a wall's end, an arc's ends, an opening's corners ...), hands the drag to the drag-edit.
#pragma once

#include <cstdint>

#include "database/sel_item.h"
#include "geom/geom_types.h"

// A click that selects (toggle: a Shift-click that adds to or drops from the selection).
void SelectByClick(Coord click, bool toggle);
// A press on the selection: runs the drag when the mouse moves; *noted tells that a drag may start
// on an element not selected yet. True when it dragged.
bool StartDragOnSel(bool toggle, bool* noted, const SelItem& pressed);
// The button held while the mouse is more than 3 pixels on either axis from where it was pressed:
// true; released first: false.
bool WaitDragStart();
// Released within 15 ticks without moving more than 3 pixels: true; a move or a longer hold: false.
bool WaitClickNoDrag();
// Whether the item's vertex lies on the same contour of its polygon as the vertex of selection entry
// selPos (contour 1 when that entry names no vertex).
bool SameContourVertex(const SelItem& item, int32_t selPos);
// The arrow click in the perspective 3D window with picking on; true when it selected.
bool SelectIn3DByClick(Coord click);
// Whether the item belongs to a selected, editable element of the current tool's kind.
bool IsHitSelOfTool(const SelItem& item);
// The camera tool's click on a link of the current network set; true when it selected one.
bool PickCamLink(Coord click);
// Input state 18: a Shift-click handed from the loop.
void ShiftClickSelect(Coord click);
// Selects the group of selection entry pos (every member of its top group while groups count).
void SelectEntryGroup(int32_t pos);

// The hook called with every item SelectByClick adds (empty by default).
void (*&SelItemAddedHook())(const SelItem& item);

// The selection routines in the tool table.
void InstallSelectClick();
