// Item access of the current dialog: values, limits, texts, dimming, hiding, moving, fonts, item
// procedures, and the lists and multi-line texts that live in user items.
//
// Items are numbered from 1 as in the dialog's item list. The operations keep the item records and
// the Dialog Manager's items in step: a value set on a field is formatted and shown, a dimmed item
// stays dimmed when redrawn, a hidden field is not drawn, a change calls the item's procedure. An
// item counts as visible while its left edge is at most 8192 (the Dialog Manager hides an item by
// moving it 16384 pixels right); edit fields keep their own hidden flag. Changes made while the
// dialog is setting up (before its first complete update) do not mark items changed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dialogs/dialog_context.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/textedit.h"

// Values and limits.
void SetDItemValue(int16_t item, bool callProc, double value);
double GetDItemValue(int16_t item);
// The value rounded to 32 bits, halves away from zero; beyond the range held at its ends.
int32_t GetDItemLong(int16_t item);
void SetDItemMin(int16_t item, double value);
void SetDItemMax(int16_t item, double value);
double GetDItemMin(int16_t item);
double GetDItemMax(int16_t item);
bool IsDItemChanged(int16_t item);
void ClearDItemsChanged();

// Texts (buffers of 256 bytes; texts beyond 255 bytes are cut).
void SetDItemText(int16_t item, const char* text);
void SetDItemPText(int16_t item, tb::StringPtr text);
void GetDItemText(int16_t item, char* text);
void GetDItemPText(int16_t item, tb::StringPtr text);
bool GetHiddenDItemText(int16_t item, int16_t itemType, char* text);
void GetDItemCtlTitle(int16_t item, char* title);
void SetDlgCtlTitle(tb::DialogPtr dialog, int16_t item, const char* title);
void SetDItemHiddenEntry(int16_t item, bool on, char fill);

// States and geometry.
void GrayDItem(int16_t item, bool dim);
// Whether the item of the current dialog is dimmed.
bool IsDItemGrayed(int16_t item);
void HideDItem(int16_t item, bool hide);
void MoveDItem(int16_t item, int16_t dh, int16_t dv);
void SizeDItem(int16_t item, int16_t dw, int16_t dh);
void InvalDItem(int16_t item);
void SetDItemRef(int16_t item, int32_t value);

// Fonts.
void SetDItemFont(int16_t item, int16_t font, int16_t size);
void SetDItemStdFont(int16_t item);
void SetDItemAppFont(int16_t item);
void SetDItemSmallFont(int16_t item);
void SetDItemNumberFont(int16_t item);
void GetDItemFont(int16_t item, int16_t* font, int16_t* size);

// Procedures.
void SetDItemProc(int16_t item, DItemProc proc);
void SetDItemDrawProc(int16_t item, tb::UserItemProcPtr proc);

// User items with lists and texts (row heights: the emulation's ListSize_12 and ListSize_16).
void NewDItemList(int16_t item, int16_t rows, int16_t listDef, int16_t rowHeight, bool single, bool keepSel, bool grow,
                  tb::ListHandle* out);
void NewDItemTE(int16_t item, int16_t font, int16_t size, int16_t vItem, int16_t hItem, const char* text,
                tb::TEHandle* out, bool enabled, bool noWrap);

// ---- Inside the layer ----

// Runs work with a port current; the port before is current again afterwards.
template <typename Work>
void InDlgPort(tb::GrafPtr port, Work&& work) {
  tb::GrafPtr saved;
  tb::GetPort(&saved);
  tb::SetPort(port);
  work();
  tb::SetPort(saved);
}

void ApplyDItemFont(tb::DialogPtr dialog, int16_t item, int16_t font, int16_t size);
void FitDlgTEToItem(tb::DialogPtr dialog, int16_t item);
// Redraws an item now (in the gray-text colour while it is dimmed).
void RedrawDItem(tb::DialogPtr dialog, int16_t item);
// Enables or disables the Windows window of an item.
void EnableDItemWindow(tb::DialogPtr dialog, int16_t item, bool dim);
void EraseDItemRect(const tb::Rect* r);
void FrameDItemRect(const tb::Rect* r);
void DrawEditFrame(const tb::Rect* r, bool whole);
void DrawDItemTE(tb::DialogPtr dialog, int16_t item);
void DrawDItemList(tb::DialogPtr dialog, int16_t item);
void VScrollDItemTE(int16_t item, double oldValue, double newValue);
void HScrollDItemTE(int16_t item, double oldValue, double newValue);
// The dialog's current edit field (0 none).
int16_t CurrEditField(tb::DialogPtr dialog);
// Selects the whole text of the current edit field when a range of it was selected.
void SelectWholeIfRange(tb::DialogPtr dialog, int16_t item);
// Font 0 at the standard dialog size.
void RestoreStdTextState();
// An item's rectangle, and whether it is visible (left edge at most 8192).
tb::Rect DItemRectOf(tb::DialogPtr dialog, int16_t item);
bool IsDItemVisible(tb::DialogPtr dialog, int16_t item);
