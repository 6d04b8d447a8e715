// The List Manager: a grid of cells (rows and columns of bytes) shown in a rectangle of a window,
// scrolled by a vertical scroll bar (a scroll bar control right of the view, its reference the list),
// selected by clicks.
//
// A cell holds bytes (text or a record of the program's own). All the cells' bytes live one after
// another in the list's `cells` handle, at most 32767 bytes together, and at most 32767 cells; an
// edit that would pass either, a negative length or a cell outside dataBounds is refused and changes
// nothing. Cells are drawn by the list's definition: 0 plain text; 3 a text of tab-separated fields
// drawn in columns at the pixel edges the text carries; 4 "description, tab, value" with a style code
// ("\t1C": an edit field covers the value, which is not drawn; "\t2C": drawn) and a kind code ("\tB" a
// check box, "\tN" the value as text). The program registers definitions of its own by number
// (RegisterListDef); an unregistered number draws as 0. A definition gets the init, draw, highlight
// and close messages with the cell's rectangle and the place of its bytes in `cells`.
//
// The record is an in-memory record with native handles and procedure pointers; the program reads
// and moves rView, cellSize, visible, selFlags, refCon, port (the list's window) and vScroll.
#pragma once

#include "platform/toolbox/controls.h"
#include "platform/toolbox/windows.h"

namespace tb {

using Cell = Point;  // v is the row, h the column
using ListBounds = Rect;
using DataHandle = char**;

struct ListRec;
using ListPtr = ListRec*;
using ListHandle = ListRec**;

// Selection flags (selFlags).
constexpr int8_t lOnlyOne = -128;  // one cell at most, whatever the modifiers
constexpr int8_t lExtendDrag = 64;
constexpr int8_t lNoDisjoint = 32;
constexpr int8_t lNoExtend = 16;
constexpr int8_t lNoRect = 8;
constexpr int8_t lUseSense = 4;
constexpr int8_t lNoNilHilite = 2;

// listFlags.
constexpr int8_t lDoVAutoscroll = 2;
constexpr int8_t lDoHAutoscroll = 1;

// Messages to a list definition.
constexpr int16_t lInitMsg = 0;
constexpr int16_t lDrawMsg = 1;
constexpr int16_t lHiliteMsg = 2;
constexpr int16_t lCloseMsg = 3;

using ListDefProcPtr = void (*)(int16_t lMessage, Boolean lSelect, Rect* lRect, Cell lCell, int16_t lDataOffset,
                                int16_t lDataLen, ListHandle lHandle);
// Called again and again while LClick tracks the mouse; tracking stops when it answers false.
using ListClickLoopProcPtr = Boolean (*)();
// Compares a cell's bytes (b) with the searched bytes (a): 0 when they match.
using ListSearchProcPtr = int16_t (*)(const void* aPtr, const void* bPtr, int16_t aLen, int16_t bLen);

struct ListPrivate;  // cell offsets, selection, the definition (lists.cpp)

struct ListRec {
  Rect rView;         // the cells' area, scroll bars outside it
  GrafPtr port;       // the list's window
  Point indent;       // where a definition starts drawing inside a cell
  Point cellSize;
  Rect visible;       // the cells shown: rows top .. bottom - 1, columns left .. right - 1
  ControlHandle vScroll;
  ControlHandle hScroll;
  int8_t selFlags;
  Boolean lActive;
  int8_t lReserved;
  int8_t listFlags;
  int32_t clikTime;
  Point clikLoc;
  Point mouseLoc;
  ListClickLoopProcPtr lClickLoop;
  Cell lastClick;
  intptr_t refCon;
  ListDefProcPtr listDefProc;
  Handle userHandle;
  ListBounds dataBounds;  // top and left 0; bottom rows, right columns
  DataHandle cells;
  int16_t listDefID;      // the definition's number as given to LNew
  ListPrivate* lPrivate;
};

constexpr int32_t kMaxListData = 32767;
constexpr int32_t kMaxListCells = 32767;

// theProc is the definition's number; its sign is ignored (selFlags rule the selection).
ListHandle LNew(const Rect* rView, const ListBounds* dataBounds, Point cSize, int16_t theProc, WindowPtr theWindow,
                Boolean drawIt, Boolean hasGrow, Boolean scrollHoriz, Boolean scrollVert);
ListHandle lnew(const Rect* rView, const ListBounds* dataBounds, const Point* cSize, int16_t theProc,
                WindowPtr theWindow, Boolean drawIt, Boolean hasGrow, Boolean scrollHoriz, Boolean scrollVert);
void LDispose(ListHandle lHandle);

// Rows and columns come in before rowNum / colNum (held inside the bounds); the answer is the number
// of the first new one, -1 when refused. A count of 0 deletes every row or column.
int16_t LAddRow(int16_t count, int16_t rowNum, ListHandle lHandle);
void LDelRow(int16_t count, int16_t rowNum, ListHandle lHandle);
int16_t LAddColumn(int16_t count, int16_t colNum, ListHandle lHandle);
void LDelColumn(int16_t count, int16_t colNum, ListHandle lHandle);

void LSetCell(const void* dataPtr, int16_t dataLen, Cell theCell, ListHandle lHandle);
// In: *dataLen the room at dataPtr; out: the bytes copied (0 for a cell outside the list).
void LGetCell(void* dataPtr, int16_t* dataLen, Cell theCell, ListHandle lHandle);
void LClrCell(Cell theCell, ListHandle lHandle);
void LAddToCell(const void* dataPtr, int16_t dataLen, Cell theCell, ListHandle lHandle);
// Where a cell's bytes are in `cells`: offset and length; false for a cell outside the list.
bool LGetCellDataLocation(int16_t* offset, int16_t* len, Cell theCell, ListHandle lHandle);

void LSetSelect(Boolean setIt, Cell theCell, ListHandle lHandle);
// next: from *theCell on (along the row, then the next rows) the first selected cell; otherwise
// whether *theCell is selected.
Boolean LGetSelect(Boolean next, Cell* theCell, ListHandle lHandle);
// pt is local. True when the click was a double click on the same cell.
Boolean LClick(Point pt, EventModifiers modifiers, ListHandle lHandle);
Boolean lclick(const Point* pt, EventModifiers modifiers, ListHandle lHandle);
Cell LLastClick(ListHandle lHandle);

void LUpdate(RgnHandle theRgn, ListHandle lHandle);  // nullptr: everything
void LDraw(Cell theCell, ListHandle lHandle);
void LDoDraw(Boolean drawIt, ListHandle lHandle);
void LSetDrawingMode(Boolean drawIt, ListHandle lHandle);
void LActivate(Boolean act, ListHandle lHandle);
void LAutoScroll(ListHandle lHandle);
void LScroll(int16_t dCols, int16_t dRows, ListHandle lHandle);
void LSize(int16_t listWidth, int16_t listHeight, ListHandle lHandle);
void LCellSize(Point cSize, ListHandle lHandle);
void LRect(Rect* cellRect, Cell theCell, ListHandle lHandle);
// From *theCell on, the first cell whose bytes match (searchProc nullptr: equal ignoring case).
Boolean LSearch(const void* dataPtr, int16_t dataLen, ListSearchProcPtr searchProc, Cell* theCell,
                ListHandle lHandle);

// The layer's own: list definitions of the program by number; nullptr removes one.
void RegisterListDef(int16_t id, ListDefProcPtr proc);

}  // namespace tb
