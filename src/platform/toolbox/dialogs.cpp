// Dialog records: making them from their templates, the item list, texts, hiding, ParamText and
// disposal.
#include "platform/toolbox/dialogs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/toolbox/dialog_internal.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/ui_look.h"
#include "platform/win32/system_info.h"

namespace tb {
namespace {

std::vector<DialogPeek> gDialogs;  // every dialog made and not yet disposed
Str255 gParams[4] = {};
const ModalHook* gHook = nullptr;
UserItemCallbackProc gUserItemCallback = nullptr;
OtherUpdateProc gModalUpdate = nullptr;

constexpr int16_t kHiddenOffset = 16384;
constexpr int16_t kHiddenEdge = 8192;

uint16_t Be16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32767, 32767)); }

bool Registered(DialogPtr d) {
  return d != nullptr && std::find(gDialogs.begin(), gDialogs.end(), dlg::Peek(d)) != gDialogs.end();
}

struct ParsedItem {
  Rect rect;
  int16_t type;
  std::string data;
};

// A 'DITL' item list: the count less one, then per item a 4-byte handle slot, the rectangle, the
// type, the data length and the data (padded to an even length). Every length is checked.
bool ParseItemList(Handle h, std::vector<ParsedItem>* out) {
  if (h == nullptr || *h == nullptr) return false;
  const Size size = GetHandleSize(h);
  if (size < 2) return false;
  const auto* d = reinterpret_cast<const unsigned char*>(*h);
  const int32_t count = static_cast<int16_t>(Be16(d)) + 1;
  constexpr Size kItemHead = 14;
  if (count < 0 || static_cast<int64_t>(count) * kItemHead > size - 2) return false;
  Size off = 2;
  for (int32_t i = 0; i < count; ++i) {
    if (off + kItemHead > size) return false;
    ParsedItem it;
    const unsigned char* p = d + off + 4;
    it.rect = Rect{static_cast<int16_t>(Be16(p)), static_cast<int16_t>(Be16(p + 2)), static_cast<int16_t>(Be16(p + 4)),
                   static_cast<int16_t>(Be16(p + 6))};
    it.type = p[8];
    const Size len = p[9];
    off += kItemHead;
    if (off + len > size) return false;
    it.data.assign(reinterpret_cast<const char*>(d + off), static_cast<size_t>(len));
    off += len + (len & 1);
    out->push_back(std::move(it));
  }
  return true;
}

Handle NewTextHandle(const std::string& text) {
  Handle h = NewHandle(static_cast<Size>(text.size()));
  if (h != nullptr && !text.empty()) std::memcpy(*h, text.data(), text.size());
  return h;
}

// The dialog whose item holds this handle; nil for none.
DialogPtr OwnerOfHandle(Handle h, int16_t* itemNo) {
  for (DialogPeek d : gDialogs) {
    dlg::ItemList* items = static_cast<dlg::ItemList*>(d->itemList);
    for (size_t i = 0; i < items->size(); ++i) {
      if ((*items)[i].handle == h) {
        if (itemNo != nullptr) *itemNo = static_cast<int16_t>(i + 1);
        return reinterpret_cast<DialogPtr>(d);
      }
    }
  }
  return nullptr;
}

void ReleaseItems(DialogPeek d) {
  dlg::ItemList* items = static_cast<dlg::ItemList*>(d->itemList);
  if (d->textH != nullptr) {
    (*d->textH)->hText = nullptr;  // an item's text: disposed with its item
    TEDispose(d->textH);
    d->textH = nullptr;
  }
  if (items != nullptr) {
    for (dlg::Item& it : *items) {
      if (it.ownedText != nullptr) DisposeHandle(it.ownedText);
      it.ownedText = it.handle = nullptr;  // controls go with the window; icons and pictures are resources
    }
    delete items;
  }
  d->itemList = nullptr;
  if (d->items != nullptr) DisposeHandle(d->items);
  d->items = nullptr;
}

void Close(DialogPtr theDialog, bool dispose) {
  if (!Registered(theDialog)) return;
  DialogPeek d = dlg::Peek(theDialog);
  if (d->modalShown && gHook != nullptr && gHook->ended != nullptr) {
    gHook->ended(theDialog, d->resID, d->alertKind != 0 ? static_cast<char>(d->alertKind) : 'D', d->lastHit);
  }
  gDialogs.erase(std::remove(gDialogs.begin(), gDialogs.end(), d), gDialogs.end());
  ReleaseItems(d);
  if (dispose) DisposeWindow(theDialog);
  else CloseWindow(theDialog);
}

}  // namespace

namespace dlg {

ItemList* ItemsOf(DialogPtr d) { return Registered(d) ? static_cast<ItemList*>(Peek(d)->itemList) : nullptr; }

Item* ItemOf(DialogPtr d, int16_t itemNo) {
  ItemList* items = ItemsOf(d);
  if (items == nullptr || itemNo < 1 || itemNo > static_cast<int16_t>(items->size())) return nullptr;
  return &(*items)[static_cast<size_t>(itemNo - 1)];
}

int16_t BaseType(const Item& it) { return static_cast<int16_t>(it.type & ~itemDisable); }
bool Enabled(const Item& it) { return (it.type & itemDisable) == 0; }

ControlHandle ControlOf(const Item& it) {
  return (BaseType(it) & ctrlItem) != 0 && BaseType(it) < statText ? reinterpret_cast<ControlHandle>(it.handle)
                                                                     : nullptr;
}

bool IsHidden(const Item& it) { return it.rect.left > kHiddenEdge; }

void FitTextRecord(DialogPtr d) {
  DialogPeek p = Peek(d);
  Item* it = ItemOf(d, static_cast<int16_t>(p->editField + 1));
  if (p->textH == nullptr || it == nullptr) return;
  TERec& te = **p->textH;
  te.destRect = it->rect;
  te.viewRect = it->rect;
  te.txFont = it->font;
  te.txSize = it->size;
  GrafPtr save;
  GetPort(&save);
  SetPort(d);
  TextFont(it->font);
  TextSize(it->size);
  FontInfo fi;
  GetFontInfo(&fi);
  te.lineHeight = static_cast<int16_t>(fi.ascent + fi.descent + fi.leading);
  te.fontAscent = fi.ascent;
  SetPort(save);
  TECalText(p->textH);
}

void SetEditField(DialogPtr d, int16_t itemNo) {
  DialogPeek p = Peek(d);
  Item* it = ItemOf(d, itemNo);
  if (it == nullptr || BaseType(*it) != editText || p->textH == nullptr) return;
  if (p->editField == itemNo - 1 && (*p->textH)->hText == it->handle) return;
  TEDeactivate(p->textH);
  const int16_t old = static_cast<int16_t>(p->editField + 1);
  (*p->textH)->hText = it->handle;
  (*p->textH)->teLength = static_cast<int16_t>(std::min<Size>(GetHandleSize(it->handle), kTEMaxLength));
  (*p->textH)->selStart = (*p->textH)->selEnd = 0;
  p->editField = static_cast<int16_t>(itemNo - 1);
  FitTextRecord(d);
  if (reinterpret_cast<WindowPeek>(d)->hilited) TEActivate(p->textH);
  if (old >= 1 && old != itemNo) DrawItem(d, old);
  DrawItem(d, itemNo);
}

const ModalHook* Hook() { return gHook; }
UserItemCallbackProc UserItemCallback() { return gUserItemCallback; }
OtherUpdateProc ModalUpdateCallback() { return gModalUpdate; }

void NoteShown(DialogPtr d) {
  DialogPeek p = Peek(d);
  if (p->modalShown) return;
  p->modalShown = 1;
  if (gHook != nullptr && gHook->shown != nullptr) gHook->shown(d);
}

}  // namespace dlg

void InitDialogs(void*) { TEInit(); }

DialogPtr NewDialog(void* dStorage, const Rect* boundsRect, ConstStringPtr title, Boolean visible, int16_t procID,
                    WindowPtr behind, Boolean goAwayFlag, intptr_t refCon, Handle items) {
  std::vector<ParsedItem> parsed;
  if (boundsRect == nullptr || !ParseItemList(items, &parsed)) {
    SetResError(mapReadErr);
    return nullptr;
  }
  DialogPeek d = static_cast<DialogPeek>(dStorage);
  const bool owns = d == nullptr;
  if (owns) d = reinterpret_cast<DialogPeek>(NewPtrClear(sizeof(DialogRecord)));
  if (d == nullptr) return nullptr;
  std::memset(static_cast<void*>(d), 0, sizeof(DialogRecord));
  WindowPtr w = NewCWindow(d, boundsRect, title, kFalse, procID, behind, goAwayFlag, refCon);
  if (w == nullptr) {
    if (owns) DisposePtr(reinterpret_cast<Ptr>(d));
    return nullptr;
  }
  d->window.ownsStorage = owns ? kTrue : kFalse;
  d->window.windowKind = dialogKind;
  d->editField = -1;
  d->aDefItem = 1;
  d->items = items;
  if (HandToHand(&d->items) != noErr) d->items = nullptr;
  auto* list = new dlg::ItemList();
  d->itemList = list;
  gDialogs.push_back(d);
  GrafPtr save;
  GetPort(&save);
  SetPort(w);
  look::BackSys(w32::COLOR_BTNFACE);
  look::UseSystemFont();
  for (const ParsedItem& p : parsed) {
    dlg::Item it;
    it.type = p.type;
    it.rect = p.rect;
    const int16_t base = dlg::BaseType(it);
    const bool byId = base == ctrlItem + resCtrl || base == iconItem || base == picItem || base == userItem;
    if (byId && p.data.size() >= 2) {
      it.resID = static_cast<int16_t>(Be16(reinterpret_cast<const unsigned char*>(p.data.data())));
    }
    unsigned char title255[256];
    title255[0] = static_cast<unsigned char>(p.data.size());
    std::memcpy(title255 + 1, p.data.data(), p.data.size());
    switch (base) {
      case ctrlItem + btnCtrl:
      case ctrlItem + chkCtrl:
      case ctrlItem + radCtrl: {
        const int16_t proc = base == ctrlItem + btnCtrl ? pushButProc : base == ctrlItem + chkCtrl ? checkBoxProc : radioButProc;
        it.handle = reinterpret_cast<Handle>(NewControl(w, &p.rect, title255, kTrue, 0, 0, 1, proc, 0));
        break;
      }
      case ctrlItem + resCtrl: it.handle = reinterpret_cast<Handle>(GetNewControl(it.resID, w)); break;
      case statText:
      case editText: it.handle = it.ownedText = NewTextHandle(p.data); break;
      case iconItem: it.handle = GetResource(FourCC("ICON"), it.resID); break;
      case picItem: it.handle = GetResource(FourCC("PICT"), it.resID); break;
      default: break;
    }
    list->push_back(it);
  }
  // The first edit text holds the keyboard, its whole text selected.
  for (size_t i = 0; i < list->size(); ++i) {
    if (dlg::BaseType((*list)[i]) != editText) continue;
    d->textH = TENew(&(*list)[i].rect, &(*list)[i].rect);
    if (d->textH != nullptr) {
      DisposeHandle((*d->textH)->hText);
      (*d->textH)->hText = nullptr;
      dlg::SetEditField(w, static_cast<int16_t>(i + 1));
      TESetSelect(0, kTEMaxLength, d->textH);
    }
    break;
  }
  if (!list->empty()) {
    if (ControlHandle c = dlg::ControlOf(list->front()); c != nullptr && dlg::BaseType(list->front()) == ctrlItem + btnCtrl) {
      SetControlDefault(c, true);
    }
  }
  SetPort(save);
  if (visible) ShowWindow(w);
  SetResError(noErr);
  return w;
}

// 'DLOG': bounds, definition id, visible, close box (words), reference (long), item list id, title.
DialogPtr GetNewDialog(int16_t dialogID, void* dStorage, WindowPtr behind) {
  Handle h = GetResource(FourCC("DLOG"), dialogID);
  if (h == nullptr || *h == nullptr) {
    if (ResError() == noErr) SetResError(resNotFound);
    return nullptr;
  }
  constexpr Size kFixed = 20;
  const Size size = GetHandleSize(h);
  const auto* d = reinterpret_cast<const unsigned char*>(*h);
  if (size < kFixed + 1 || d[kFixed] > size - kFixed - 1) {
    SetResError(mapReadErr);
    return nullptr;
  }
  auto word = [&](int i) { return static_cast<int16_t>(Be16(d + 2 * i)); };
  const Rect bounds{word(0), word(1), word(2), word(3)};
  const int16_t procID = word(4);
  const Boolean visible = d[10] != 0 ? kTrue : kFalse;
  const Boolean goAway = d[12] != 0 ? kTrue : kFalse;
  const int32_t refCon = static_cast<int32_t>((uint32_t{Be16(d + 14)} << 16) | Be16(d + 16));
  const int16_t itemsID = word(9);
  Str255 title;
  std::memcpy(title, d + kFixed, static_cast<size_t>(d[kFixed]) + 1);
  Handle items = GetResource(FourCC("DITL"), itemsID);
  if (items == nullptr || *items == nullptr) {
    if (ResError() == noErr) SetResError(resNotFound);
    return nullptr;
  }
  DialogPtr dialog = NewDialog(dStorage, &bounds, title, visible, procID, behind, goAway, refCon, items);
  if (dialog != nullptr) dlg::Peek(dialog)->resID = dialogID;
  return dialog;
}

void CloseDialog(DialogPtr theDialog) { Close(theDialog, false); }
void DisposeDialog(DialogPtr theDialog) { Close(theDialog, true); }

bool IsDialog(WindowPtr window) { return Registered(window); }

void GetDialogItem(DialogPtr theDialog, int16_t itemNo, int16_t* itemType, Handle* item, Rect* box) {
  const dlg::Item* it = dlg::ItemOf(theDialog, itemNo);
  if (it == nullptr) {
    if (itemType != nullptr) *itemType = 0;
    if (item != nullptr) *item = nullptr;
    if (box != nullptr) *box = Rect{0, 0, 0, 0};
    return;
  }
  if (itemType != nullptr) *itemType = it->type;
  if (item != nullptr) {
    *item = dlg::BaseType(*it) == userItem ? reinterpret_cast<Handle>(it->proc) : it->handle;
  }
  if (box != nullptr) *box = it->rect;
}

void SetDialogItem(DialogPtr theDialog, int16_t itemNo, int16_t itemType, Handle item, const Rect* box) {
  dlg::Item* it = dlg::ItemOf(theDialog, itemNo);
  if (it == nullptr) return;
  it->type = itemType;
  if (box != nullptr) it->rect = *box;
  if (dlg::BaseType(*it) == userItem) {
    // A user item's handle is its draw procedure.
    it->proc = reinterpret_cast<UserItemProcPtr>(item);
    it->handle = nullptr;
  } else {
    it->handle = item;
  }
  if (dlg::Peek(theDialog)->editField == itemNo - 1) dlg::FitTextRecord(theDialog);
}

void GetDialogItemText(Handle item, StringPtr text) {
  if (text == nullptr) return;
  text[0] = 0;
  if (item == nullptr || *item == nullptr) return;
  const Size n = std::min<Size>(GetHandleSize(item), 255);
  text[0] = static_cast<unsigned char>(n);
  std::memcpy(text + 1, *item, static_cast<size_t>(n));
}

void SetDialogItemText(Handle item, ConstStringPtr text) {
  if (item == nullptr) return;
  const size_t n = text != nullptr ? text[0] : 0;
  int16_t itemNo = 0;
  DialogPtr d = OwnerOfHandle(item, &itemNo);
  if (d != nullptr && dlg::Peek(d)->textH != nullptr && (*dlg::Peek(d)->textH)->hText == item) {
    TESetText(n > 0 ? text + 1 : nullptr, static_cast<int32_t>(n), dlg::Peek(d)->textH);
  } else {
    SetHandleSize(item, static_cast<Size>(n));
    if (MemError() != noErr) return;
    if (n > 0) std::memcpy(*item, text + 1, n);
  }
  if (d != nullptr) dlg::DrawItem(d, itemNo);
}

void getdialogitemtext(Handle item, char* text) {
  if (text == nullptr) return;
  Str255 p;
  GetDialogItemText(item, p);
  std::memcpy(text, p + 1, p[0]);
  text[p[0]] = '\0';
}

void setdialogitemtext(Handle item, const char* text) {
  Str255 p;
  const size_t n = text != nullptr ? std::min<size_t>(std::strlen(text), 255) : 0;
  p[0] = static_cast<unsigned char>(n);
  if (n > 0) std::memcpy(p + 1, text, n);
  SetDialogItemText(item, p);
}

void SelectDialogItemText(DialogPtr theDialog, int16_t itemNo, int16_t strtSel, int16_t endSel) {
  const dlg::Item* it = dlg::ItemOf(theDialog, itemNo);
  if (it == nullptr || dlg::BaseType(*it) != editText) return;
  dlg::SetEditField(theDialog, itemNo);
  if (dlg::Peek(theDialog)->textH != nullptr) TESetSelect(strtSel, endSel, dlg::Peek(theDialog)->textH);
}

int16_t FindDialogItem(DialogPtr theDialog, Point thePt) {
  const dlg::ItemList* items = dlg::ItemsOf(theDialog);
  if (items == nullptr) return -1;
  for (size_t i = 0; i < items->size(); ++i) {
    if (PtInRect(thePt, &(*items)[i].rect)) return static_cast<int16_t>(i);
  }
  return -1;
}

namespace {

// Moves an item (and its control or text record) by dh; erases where it was, invalidates where it is.
void ShiftItem(DialogPtr d, int16_t itemNo, int16_t dh) {
  dlg::Item* it = dlg::ItemOf(d, itemNo);
  GrafPtr save;
  GetPort(&save);
  SetPort(d);
  Rect old = it->rect;
  InsetRect(&old, -3, -3);  // edit texts draw their frame around the rectangle
  EraseRect(&old);
  InvalRect(&old);
  OffsetRect(&it->rect, dh, 0);
  if (ControlHandle c = dlg::ControlOf(*it); c != nullptr && IsValidControl(c)) {
    MoveControl(c, Clamp16(int32_t{(*c)->contrlRect.left} + dh), (*c)->contrlRect.top);
  }
  DialogPeek p = dlg::Peek(d);
  if (p->textH != nullptr && p->editField == itemNo - 1) {
    OffsetRect(&(*p->textH)->destRect, dh, 0);
    OffsetRect(&(*p->textH)->viewRect, dh, 0);
  }
  Rect now = it->rect;
  InsetRect(&now, -3, -3);
  InvalRect(&now);
  SetPort(save);
}

}  // namespace

void HideDialogItem(DialogPtr theDialog, int16_t itemNo) {
  const dlg::Item* it = dlg::ItemOf(theDialog, itemNo);
  if (it == nullptr || dlg::IsHidden(*it)) return;
  ShiftItem(theDialog, itemNo, kHiddenOffset);
}

void ShowDialogItem(DialogPtr theDialog, int16_t itemNo) {
  const dlg::Item* it = dlg::ItemOf(theDialog, itemNo);
  if (it == nullptr || !dlg::IsHidden(*it)) return;
  ShiftItem(theDialog, itemNo, static_cast<int16_t>(-kHiddenOffset));
}

int16_t CountDITL(DialogPtr theDialog) {
  const dlg::ItemList* items = dlg::ItemsOf(theDialog);
  return items != nullptr ? static_cast<int16_t>(items->size()) : 0;
}

void DialogCut(DialogPtr theDialog) {
  if (Registered(theDialog) && dlg::Peek(theDialog)->textH != nullptr) TECut(dlg::Peek(theDialog)->textH);
}
void DialogCopy(DialogPtr theDialog) {
  if (Registered(theDialog) && dlg::Peek(theDialog)->textH != nullptr) TECopy(dlg::Peek(theDialog)->textH);
}
void DialogPaste(DialogPtr theDialog) {
  if (Registered(theDialog) && dlg::Peek(theDialog)->textH != nullptr) TEPaste(dlg::Peek(theDialog)->textH);
}
void DialogDelete(DialogPtr theDialog) {
  if (Registered(theDialog) && dlg::Peek(theDialog)->textH != nullptr) TEDelete(dlg::Peek(theDialog)->textH);
}

void ParamText(ConstStringPtr param0, ConstStringPtr param1, ConstStringPtr param2, ConstStringPtr param3) {
  ConstStringPtr in[4] = {param0, param1, param2, param3};
  for (int i = 0; i < 4; ++i) {
    // A nil parameter leaves its text as it was.
    if (in[i] != nullptr) std::memcpy(gParams[i], in[i], static_cast<size_t>(in[i][0]) + 1);
  }
}

void paramtext(const char* param0, const char* param1, const char* param2, const char* param3) {
  const char* in[4] = {param0, param1, param2, param3};
  Str255 p[4];
  for (int i = 0; i < 4; ++i) {
    const size_t n = in[i] != nullptr ? std::min<size_t>(std::strlen(in[i]), 255) : 0;
    p[i][0] = static_cast<unsigned char>(n);
    if (n > 0) std::memcpy(p[i] + 1, in[i], n);
  }
  ParamText(in[0] ? p[0] : nullptr, in[1] ? p[1] : nullptr, in[2] ? p[2] : nullptr, in[3] ? p[3] : nullptr);
}

void ApplyParamText(ConstStringPtr text, StringPtr out) {
  if (out == nullptr) return;
  std::string r;
  const int n = text != nullptr ? text[0] : 0;
  for (int i = 1; i <= n; ++i) {
    if (text[i] == '^' && i < n && text[i + 1] >= '0' && text[i + 1] <= '3') {
      const unsigned char* p = gParams[text[i + 1] - '0'];
      r.append(reinterpret_cast<const char*>(p + 1), p[0]);
      ++i;
    } else {
      r += static_cast<char>(text[i]);
    }
  }
  if (r.size() > 255) r.resize(255);
  out[0] = static_cast<unsigned char>(r.size());
  std::memcpy(out + 1, r.data(), r.size());
}

void GetParamText(int index, char* out) {
  if (out == nullptr) return;
  out[0] = '\0';
  if (index < 0 || index > 3) return;
  std::memcpy(out, gParams[index] + 1, gParams[index][0]);
  out[gParams[index][0]] = '\0';
}

void SetDialogItemFontNum(DialogPtr theDialog, int16_t itemNo, int16_t font, int16_t size) {
  dlg::Item* it = dlg::ItemOf(theDialog, itemNo);
  if (it == nullptr) return;
  it->font = font;
  it->size = size;
  if (dlg::Peek(theDialog)->editField == itemNo - 1) dlg::FitTextRecord(theDialog);
}

void GetDialogItemFontNum(DialogPtr theDialog, int16_t itemNo, int16_t* font, int16_t* size) {
  const dlg::Item* it = dlg::ItemOf(theDialog, itemNo);
  if (it == nullptr) return;
  if (font != nullptr) *font = it->font;
  if (size != nullptr) *size = it->size;
}

bool GetDialogItemGlobalRect(DialogPtr theDialog, int16_t itemNo, Rect* r) {
  const dlg::Item* it = dlg::ItemOf(theDialog, itemNo);
  if (it == nullptr || r == nullptr) return false;
  const Rect& b = (*reinterpret_cast<WindowPeek>(theDialog)->port.portPixMap)->bounds;
  *r = it->rect;
  OffsetRect(r, Clamp16(-int32_t{b.left}), Clamp16(-int32_t{b.top}));
  return true;
}

void SetUserItemCallback(UserItemCallbackProc proc) { gUserItemCallback = proc; }
void SetModalUpdateCallback(OtherUpdateProc proc) { gModalUpdate = proc; }
void SetModalHook(const ModalHook* hook) { gHook = hook; }

void ResetDialogManager() {
  while (!gDialogs.empty()) DisposeDialog(reinterpret_cast<DialogPtr>(gDialogs.back()));
  for (auto& p : gParams) p[0] = 0;
  ResetAlertStage();
  gUserItemCallback = nullptr;
  gModalUpdate = nullptr;
  SetModalEndRequest(false);
}

}  // namespace tb
