// Events in dialogs: the modal loop with its filter, modeless dialogs (IsDialogEvent, DialogSelect)
// and the standard handling of clicks, keys, updates and activation.
#include <algorithm>

#include "platform/toolbox/dialog_internal.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/text.h"

namespace tb {
namespace {

constexpr uint8_t kEnter = 3, kTab = 9, kReturn = 13;
bool gEndRequested = false;

// The dialog an event belongs to: its window for updates and activates, the window clicked, else
// the front window; nil when that is no dialog.
DialogPtr DialogOfEvent(const EventRecord& e) {
  WindowPtr w = nullptr;
  switch (e.what) {
    case updateEvt:
    case activateEvt: w = reinterpret_cast<WindowPtr>(e.message); break;
    case mouseDown:
      if (FindWindow(e.where, &w) != inContent) w = nullptr;
      break;
    default: w = FrontWindow(); break;
  }
  return IsDialog(w) ? w : nullptr;
}

// The next edit text after the current one (wrapping), for Tab.
int16_t NextEditField(DialogPtr d) {
  const dlg::ItemList* items = dlg::ItemsOf(d);
  const int16_t n = static_cast<int16_t>(items->size());
  const int16_t from = dlg::Peek(d)->editField;
  for (int16_t k = 1; k <= n; ++k) {
    const int16_t i = static_cast<int16_t>((from + k) % n);
    const dlg::Item& it = (*items)[static_cast<size_t>(i)];
    if (dlg::BaseType(it) == editText && !dlg::IsHidden(it)) return static_cast<int16_t>(i + 1);
  }
  return 0;
}

bool ItemActive(const dlg::Item& it) {
  if (!dlg::Enabled(it)) return false;
  ControlHandle c = dlg::ControlOf(it);
  return c == nullptr || (IsValidControl(c) && (*c)->contrlHilite != 255);
}

// Return or Enter: the default item, shown pressed for a moment when it is a button.
bool DefaultItemHit(DialogPtr d, int16_t* itemHit) {
  const int16_t def = dlg::Peek(d)->aDefItem;
  const dlg::Item* it = dlg::ItemOf(d, def);
  if (it == nullptr || !ItemActive(*it)) return false;
  if (ControlHandle c = dlg::ControlOf(*it); c != nullptr) {
    HiliteControl(c, inButton);
    uint32_t done;
    Delay(8, &done);
    HiliteControl(c, 0);
  }
  *itemHit = def;
  return true;
}

bool ClickItem(DialogPtr d, const EventRecord& e, int16_t* itemHit) {
  GrafPtr save;
  GetPort(&save);
  SetPort(d);
  Point pt = e.where;
  GlobalToLocal(&pt);
  SetPort(save);
  const int16_t idx = FindDialogItem(d, pt);
  if (idx < 0) return false;
  const int16_t itemNo = static_cast<int16_t>(idx + 1);
  const dlg::Item* it = dlg::ItemOf(d, itemNo);
  const int16_t base = dlg::BaseType(*it);
  if (ControlHandle c = dlg::ControlOf(*it); c != nullptr) {
    if (!IsValidControl(c)) return false;
    SetPort(d);
    const int16_t part = TrackControl(c, pt, kUseControlAction);
    SetPort(save);
    if (part == 0 || !dlg::Enabled(*dlg::ItemOf(d, itemNo))) return false;
    *itemHit = itemNo;
    return true;
  }
  if (base == editText) {
    DialogPeek p = dlg::Peek(d);
    dlg::SetEditField(d, itemNo);
    if (p->textH != nullptr) {
      dlg::WhiteBack white(d);
      SetPort(d);
      TEClick(pt, (e.modifiers & shiftKey) != 0 ? kTrue : kFalse, p->textH);
      SetPort(save);
    }
  }
  if (!dlg::Enabled(*it)) return false;
  *itemHit = itemNo;
  return true;
}

bool KeyItem(DialogPtr d, const EventRecord& e, int16_t* itemHit) {
  const uint8_t ch = static_cast<uint8_t>(e.message & charCodeMask);
  DialogPeek p = dlg::Peek(d);
  if (ch == kReturn || ch == kEnter) return DefaultItemHit(d, itemHit);
  if ((e.modifiers & cmdKey) != 0) return false;
  if (ch == kTab) {
    const int16_t next = NextEditField(d);
    if (next > 0) SelectDialogItemText(d, next, 0, kTEMaxLength);
    return false;
  }
  if (p->editField < 0 || p->textH == nullptr) return false;
  {
    dlg::WhiteBack white(d);
    TEKey(ch, p->textH);
  }
  const dlg::Item* it = dlg::ItemOf(d, static_cast<int16_t>(p->editField + 1));
  if (it == nullptr || !dlg::Enabled(*it)) return false;
  *itemHit = static_cast<int16_t>(p->editField + 1);
  return true;
}

void Activate(DialogPtr d, bool on) {
  DialogPeek p = dlg::Peek(d);
  if (p->textH == nullptr) return;
  dlg::WhiteBack white(d);
  if (on) TEActivate(p->textH);
  else TEDeactivate(p->textH);
}

void Update(WindowPtr w) {
  BeginUpdate(w);
  if (IsDialog(w)) {
    UpdateDialog(w, w->visRgn);
  }
  EndUpdate(w);
}

}  // namespace

namespace dlg {

bool HandleEvent(DialogPtr d, const EventRecord& e, int16_t* itemHit) {
  *itemHit = 0;
  switch (e.what) {
    case mouseDown: return ClickItem(d, e, itemHit);
    case keyDown:
    case autoKey: return KeyItem(d, e, itemHit);
    case updateEvt: Update(reinterpret_cast<WindowPtr>(e.message)); return false;
    case activateEvt: Activate(d, (e.modifiers & activeFlag) != 0); return false;
    case nullEvent:
      if (Peek(d)->textH != nullptr && Peek(d)->editField >= 0) {
        WhiteBack white(d);
        TEIdle(Peek(d)->textH);
      }
      return false;
    default: return false;
  }
}

}  // namespace dlg

Boolean IsDialogEvent(const EventRecord* theEvent) {
  return theEvent != nullptr && DialogOfEvent(*theEvent) != nullptr ? kTrue : kFalse;
}

Boolean DialogSelect(const EventRecord* theEvent, DialogPtr* theDialog, int16_t* itemHit) {
  if (theEvent == nullptr) return kFalse;
  DialogPtr d = DialogOfEvent(*theEvent);
  if (theDialog != nullptr) *theDialog = d;
  int16_t hit = 0;
  const bool got = d != nullptr && dlg::HandleEvent(d, *theEvent, &hit);
  if (itemHit != nullptr) *itemHit = hit;
  return got ? kTrue : kFalse;
}

void SetModalEndRequest(bool on) { gEndRequested = on; }
bool ModalEndRequested() { return gEndRequested; }

void ModalDialog(ModalFilterUPP filterProc, int16_t* itemHit) {
  int16_t dummy = 0;
  if (itemHit == nullptr) itemHit = &dummy;
  *itemHit = 0;
  // The modal dialog is the frontmost dialog of the window list.
  DialogPtr d = nullptr;
  for (WindowPtr w = GetWindowList(); w != nullptr; w = GetNextWindow(w)) {
    if (IsDialog(w) && reinterpret_cast<WindowPeek>(w)->visible) {
      d = w;
      break;
    }
  }
  if (d == nullptr) return;
  dlg::NoteShown(d);
  DialogPeek p = dlg::Peek(d);
  while (true) {
    if (gEndRequested) {
      const dlg::Item* cancel = dlg::ItemOf(d, 2);
      *itemHit = cancel != nullptr && !dlg::IsHidden(*cancel) && ItemActive(*cancel) ? 2 : 1;
      p->lastHit = *itemHit;
      return;
    }
    if (dlg::Hook() != nullptr && dlg::Hook()->poll != nullptr && dlg::Hook()->poll(d, itemHit)) {
      if (IsDialog(d)) p->lastHit = *itemHit;
      return;
    }
    EventRecord e;
    // Resting while nothing happens: the dialog waits for the user.
    WaitNextEvent(static_cast<EventMask>(everyEvent & ~highLevelEventMask), &e, 0, nullptr);
    if (!IsDialog(d)) return;
    if (filterProc != nullptr) {
      int16_t hit = 0;
      if (filterProc(d, &e, &hit)) {
        *itemHit = hit;
        if (IsDialog(d)) p->lastHit = hit;
        return;
      }
      if (!IsDialog(d)) return;
    }
    switch (e.what) {
      case mouseDown: {
        WindowPtr w = nullptr;
        if (FindWindow(e.where, &w) != inContent || w != d) {
          SysBeep(1);  // only the modal dialog takes clicks
          continue;
        }
        break;
      }
      case updateEvt:
        if (reinterpret_cast<WindowPtr>(e.message) != d) {
          WindowPtr other = reinterpret_cast<WindowPtr>(e.message);
          if (dlg::ModalUpdateCallback() != nullptr) {
            dlg::ModalUpdateCallback()(other);
          } else {
            BeginUpdate(other);
            EndUpdate(other);
          }
          continue;
        }
        break;
      case activateEvt:
        if (reinterpret_cast<WindowPtr>(e.message) != d) continue;
        break;
      default: break;
    }
    int16_t hit = 0;
    if (dlg::HandleEvent(d, e, &hit)) {
      *itemHit = hit;
      p->lastHit = hit;
      return;
    }
  }
}

}  // namespace tb
