/*
 * Decides, for each event a dialog receives, whether it is answered here or left to the Dialog
 * Manager. DispatchDlgFilter first does the idle work and the delayed commit of number fields,
 * then routes updates by window, keys to KeyRules and mouse-downs to MouseRules; a true result
 * means the event is finished and *itemHit holds the answer. These act on the current context, so
 * its DlgInfo says which text has the keyboard and which item was last hit. Item procedures can
 * run in between, which is why headers and records are fetched again after such calls.
 * InitDlgProcs has to run before the getters return usable procedures.
 */
#include "dialogs/dialog_filter.h"

#include <algorithm>
#include <cstring>

#include "base/cursors.h"
#include "base/string_lists.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_items.h"
#include "dialogs/number_fields.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/windows.h"

namespace {

constexpr uint8_t kEnter = 3, kBackspace = 8, kTab = 9, kReturn = 13, kEscape = 27, kLeft = 28, kRight = 29,
                  kDelete = 127;
// The menu whose title DoDItemEditKey flashes around a cut, copy or paste.
constexpr int16_t kEditMenu = 130;

tb::ModalFilterUPP gDefaultFilter = nullptr;
tb::UserItemProcPtr gListDraw = nullptr;
tb::UserItemProcPtr gTextDraw = nullptr;
tb::ControlActionUPP gAction = nullptr;
// Ticks of the last event that was not idle; the filter measures the delay before the automatic
// commit from here.
uint32_t gActivity = 0;

// Draws windows of the layer that are not the current context; while it is null, UpdateDlgWin does
// that too.
OtherDlgUpdateProc gOtherUpdate = nullptr;

// Updates and activates count as idle, so they do not restart the commit delay as a key or click
// does.
bool IsIdleEvent(int16_t what) { return what == tb::nullEvent || what == tb::updateEvt || what == tb::activateEvt; }

tb::TEHandle DialogTE(tb::DialogPtr dialog) {
  return dialog != nullptr ? reinterpret_cast<tb::DialogPeek>(dialog)->textH : nullptr;
}

// An item without a record counts as not grayed.
bool ItemGrayed(int16_t item) {
  const DlgItemRec* rec = DItemRec(item);
  return rec != nullptr && rec->grayed != 0;
}

// A grayed default or cancel item turns the key into a hit on item 0: the key is still used up,
// but no button is reported.
int16_t HitUnlessGrayed(int16_t item) { return ItemGrayed(item) ? 0 : item; }

// The text record that holds the keyboard: the multi-line text item's, else the dialog's own.
tb::TEHandle KeyboardTE(tb::DialogPtr dialog) {
  const DlgInfo* info = CurrDlgInfo();
  if (info != nullptr && info->teItem > 0) {
    if (const DlgItemRec* rec = DItemRec(info->teItem); rec != nullptr && rec->teHandle != nullptr) return rec->teHandle;
  }
  return DialogTE(dialog);
}

// Acts on modeless dialogs alone, and once: keysReleased makes further calls do nothing until a
// click in an edit text clears it and activates the text record again.
void ReleaseKeyboard(tb::DialogPtr dialog) {
  DlgInfo* info = CurrDlgInfo();
  if (info == nullptr || info->modeless == 0 || info->keysReleased != 0) return;
  info->keysReleased = 1;
  if (tb::TEHandle te = DialogTE(dialog); te != nullptr) {
    tb::TESetSelect(0, 0, te);
    tb::TEDeactivate(te);
  }
}

int16_t LineOfOffset(tb::TEHandle te, int16_t offset) {
  const tb::TERec& r = **te;
  int16_t line = 0;
  while (line + 1 < r.nLines && r.lineStarts[line + 1] <= offset) ++line;
  return line;
}

// After a key in a multi-line text: the scroll bar's maximum is the number of lines, and its value
// (set with its procedure, which scrolls the text) keeps the caret in view and no empty room below
// the last line.
void FollowTextBar(int16_t item) {
  const DlgItemRec* rec = DItemRec(item);
  if (rec == nullptr || rec->teHandle == nullptr || rec->vScrollItem <= 0) return;
  tb::TEHandle te = rec->teHandle;
  const int16_t bar = rec->vScrollItem;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::GetDialogItem(GetCurrDlg(), bar, &type, &h, nullptr);
  auto c = reinterpret_cast<tb::ControlHandle>(h);
  if (c == nullptr) return;
  const tb::TERec& r = **te;
  // At least 1, because the line height is a divisor below.
  const int16_t line = std::max<int16_t>(r.lineHeight, 1);
  const int16_t lines = std::max<int16_t>(r.nLines, 1);
  const int16_t visible = static_cast<int16_t>(std::max(1, (r.viewRect.bottom - r.viewRect.top) / line));
  const int16_t oldMax = tb::GetControlMaximum(c);
  tb::SetControlMaximum(c, lines);
  // Scrolling moves destRect up relative to viewRect, so their distance gives the lines hidden
  // above. With a view top of 10, a destination top of -26 and 12 per line, that is 36 / 12 = 3.
  int16_t first = static_cast<int16_t>((r.viewRect.top - r.destRect.top) / line);
  // After lines were added or removed, the view is pulled back so that it ends at the last line:
  // with 9 lines, 8 visible and 3 hidden above, 3 + 8 exceeds 9 and first becomes 1.
  if (lines != oldMax && first + visible > lines) first = static_cast<int16_t>(std::max(0, lines - visible));
  const int16_t caret = LineOfOffset(te, r.selStart);
  if (caret >= first + visible) first = static_cast<int16_t>(caret - visible + 1);
  // The bar counts from 1 while first counts from 0. An unchanged position makes no call, so the
  // text is not scrolled needlessly.
  if (first + 1 != tb::GetControlValue(c)) SetDItemValue(bar, true, first + 1);
}

// Tests one character for a number field, not its place in the text: a minus passes anywhere in an
// integer field. The non-negative kind takes the default branch and so gets digits and editing
// keys alone.
bool Accepted(const DlgItemRec* rec, uint8_t ch) {
  if ((ch >= '0' && ch <= '9') || ch == kBackspace || ch == kDelete || ch == kLeft || ch == kRight || ch == kTab) {
    return true;
  }
  switch (rec->numKind) {
    case kNumInt: return ch == '-';
    case kNumReal:
      if (ch == '-' || ch == static_cast<uint8_t>(GetDlgDecimalSep()) || ch == 'E' || ch == 'e' || ch == ' ') return true;
      return IsDlgImperial() && (ch == '\'' || ch == '"' || ch == '/');
    default: return false;
  }
}

// Returns true when the key is used up, false when the Dialog Manager is to put it into the edit
// field. It relies on the caller having checked that the current context belongs to this dialog.
// The order of the tests matters: Enter, Escape and Tab are taken out before a multi-line text can
// receive them.
bool KeyRules(tb::DialogPtr dialog, tb::EventRecord* e, int16_t* itemHit) {
  DlgInfo* info = CurrDlgInfo();
  uint8_t ch = static_cast<uint8_t>(e->message & tb::charCodeMask);
  const bool cmd = (e->modifiers & tb::cmdKey) != 0;
  if (ch == kEnter || ch == kReturn) {
    // Return goes to a multi-line text that holds the keyboard; Enter never does.
    if (ch == kEnter || info->teItem == 0) {
      // Number fields are committed before the button is reported, so the commit comes ahead of
      // whatever the dialog's owner does on that hit.
      CommitDItemNumbers(false);
      *itemHit = HitUnlessGrayed(1);
      return true;
    }
  }
  if (ch == kEscape || (cmd && ch == '.')) {
    CommitDItemNumbers(false);
    *itemHit = HitUnlessGrayed(2);
    return true;
  }
  // Tab is used up here, so it is neither inserted into a text nor handled by the Dialog Manager.
  // The item reported is the multi-line text, or 0 when the edit field has the keyboard.
  if (ch == kTab) {
    *itemHit = info->teItem;
    return true;
  }
  if (info->teItem > 0) {
    const int16_t item = info->teItem;
    DlgItemRec* rec = DItemRec(item);
    // A disabled multi-line text swallows the key; it must not fall through to the edit field
    // behind it.
    if (rec == nullptr || rec->enabled == 0 || rec->teHandle == nullptr) {
      *itemHit = 0;
      return true;
    }
    *itemHit = item;
    if (cmd) DoDItemEditKey(static_cast<char>(ch), rec->teHandle, true);
    else tb::TEKey(ch, rec->teHandle);
    FollowTextBar(item);
    // The record is looked up again because moving the scroll bar runs an item procedure, and the
    // old pointer points into a handle's block. Arrow keys mark the item changed as well.
    if (DlgItemRec* now = DItemRec(item); now != nullptr) now->changed = 1;
    return true;
  }
  const int16_t field = CurrEditField(dialog);
  *itemHit = field;
  DlgItemRec* rec = field > 0 ? DItemRec(field) : nullptr;
  tb::TEHandle te = DialogTE(dialog);
  if (rec == nullptr || te == nullptr) return true;
  if (cmd) {
    DoDItemEditKey(static_cast<char>(ch), te, false);
    // Pending marks a field whose text was edited and whose number is still to be committed.
    if (DlgItemRec* now = DItemRec(field); now != nullptr) now->pending = 1;
    return true;
  }
  const int16_t len = (**te).teLength;
  // A selection exempts the key from the length test, since typing replaces the selected text
  // instead of adding to it.
  const bool selection = (**te).selStart != (**te).selEnd;
  if (len >= rec->maxLen && !selection && ch != kBackspace && ch != kDelete && ch != kLeft && ch != kRight) {
    // Full: text set beyond the limit (by the program, or pasted) is cut at this key.
    if (len > rec->maxLen) {
      const int16_t sel = (**te).selStart;
      // With maxLen 5, length 8 and the caret at 7, characters 5 to 8 go and the caret moves to 5.
      // The key itself is dropped as well.
      tb::TESetSelect(rec->maxLen, len, te);
      tb::TEDelete(te);
      tb::TESetSelect(std::min(sel, rec->maxLen), std::min(sel, rec->maxLen), te);
    }
    return true;
  }
  if ((DItemTypeOf(dialog, field) & tb::itemDisable) != 0) return true;
  if (rec->hiddenEntry != 0) {
    // The hidden text is edited first, while the selection still describes the state before the
    // key; the event then carries the fill character. 0 means the key was refused.
    ch = static_cast<uint8_t>(HiddenEntryKey(dialog, e, field));
    if (ch == 0) return true;
    rec = DItemRec(field);
  }
  // Arrow keys leave the text as it is, so they do not make the field pending.
  const bool moves = ch == kLeft || ch == kRight;
  if (rec->numKind == kNumText) {
    if (!moves) rec->pending = 1;
    return false;
  }
  if (!Accepted(rec, ch)) return true;
  if (!moves) rec->pending = 1;
  return false;
}

bool TrackedInside(tb::ControlHandle c, tb::Point local, tb::ControlActionUPP action) {
  return tb::TrackControl(c, local, action) != 0;
}

// Returns true when the click is finished here. False hands it to the Dialog Manager, which then
// does its own tracking or reporting for the item.
bool MouseRules(tb::DialogPtr dialog, tb::EventRecord* e, int16_t* itemHit) {
  DlgInfo* info = CurrDlgInfo();
  // A second click counts as a double click only on the item of the first one.
  const bool quick = e->when - info->clickTime < tb::GetDblTime();
  const int16_t lastItem = info->hitItem;
  info->clickTime = e->when;
  CommitDItemNumbers(false);
  tb::GrafPtr saved;
  tb::GetPort(&saved);
  tb::SetPort(dialog);
  tb::Point local = e->where;
  tb::GlobalToLocal(&local);
  tb::SetPort(saved);
  // FindDialogItem counts from 0 and gives -1 for no item, so adding 1 yields item numbers from 1
  // and 0 for none.
  const int16_t item = static_cast<int16_t>(tb::FindDialogItem(dialog, local) + 1);
  // Fetched again, as the commit above may have run item procedures.
  info = CurrDlgInfo();
  info->dblClick = quick && item != 0 && item == lastItem ? 1 : 0;
  info->hitItem = item;
  info->clickWhere = local;
  *itemHit = item;
  if (item == 0) {
    ReleaseKeyboard(dialog);
    // A click on empty room inside the dialog is used up with item 0; one outside is passed on.
    return tb::PtInRect(local, &dialog->portRect) != 0;
  }
  const int16_t type = DItemTypeOf(dialog, item);
  const int16_t kind = static_cast<int16_t>(type & ~tb::itemDisable);
  // The type still includes the disable bit, so a click on a disabled edit text gives up the
  // keyboard too.
  if (type != tb::editText) ReleaseKeyboard(dialog);
  if ((type & tb::itemDisable) != 0) {
    *itemHit = 0;
    return true;
  }
  DlgItemRec* rec = DItemRec(item);
  if (rec == nullptr) return false;
  if (rec->grayed != 0 && kind != tb::userItem) {
    *itemHit = 0;
    return true;
  }
  int16_t h_type = 0;
  tb::Handle h = nullptr;
  tb::GetDialogItem(dialog, item, &h_type, &h, nullptr);
  auto control = reinterpret_cast<tb::ControlHandle>(h);
  switch (kind) {
    case tb::userItem: {
      if (rec->grayed != 0 || rec->enabled == 0) {
        *itemHit = 0;
        return true;
      }
      if (rec->subKind == kUserText && rec->teHandle != nullptr) {
        tb::TEHandle te = rec->teHandle;
        // Has to come before teItem is set: KeyboardTE finds the previous holder through teItem
        // and would otherwise return the text just clicked.
        if (tb::TEHandle holder = KeyboardTE(dialog); holder != nullptr && holder != te) tb::TEDeactivate(holder);
        CurrDlgInfo()->teItem = item;
        tb::SetPort(dialog);
        tb::TEActivate(te);
        tb::TEClick(local, (e->modifiers & tb::shiftKey) != 0 ? tb::kTrue : tb::kFalse, te);
        tb::SetPort(saved);
        if (DlgItemRec* now = DItemRec(item); now != nullptr) now->changed = 1;
        // The click has already placed the caret; false lets the Dialog Manager report the item as
        // hit.
        return false;
      }
      if (rec->subKind == kUserList && rec->listHandle != nullptr) {
        tb::ListHandle list = rec->listHandle;
        // When this bit is set the list allows one selected row. The modifiers are then withheld,
        // so that a Shift or Command click acts as a plain click.
        const bool severalRows = ((**list).selFlags & 0x80) == 0;
        tb::SetPort(dialog);
        const bool dbl = tb::lclick(&local, severalRows ? e->modifiers : 0, list) != 0;
        tb::SetPort(saved);
        info = CurrDlgInfo();
        // Replaces the answer based on time and item: two quick clicks on different rows hit the
        // same item but are no double click.
        info->dblClick = dbl ? 1 : 0;
        rec = DItemRec(item);
        const int16_t before = rec->listSel;
        tb::Cell c{0, 0};
        // listSel is the first selected row. If row 3 was selected and the click clears it,
        // keepSel selects row 3 again and nothing counts as changed; without keepSel, listSel
        // becomes -1 and the item is marked changed.
        if (tb::LGetSelect(tb::kTrue, &c, list)) {
          rec->listSel = c.v;
        } else if (rec->keepSel != 0 && before >= 0) {
          tb::LSetSelect(tb::kTrue, tb::Cell{before, 0}, list);
          tb::LAutoScroll(list);
        } else {
          rec->listSel = -1;
        }
        if (rec->listSel != before) rec->changed = 1;
        return true;
      }
      return false;
    }
    // Push buttons are tracked by the Dialog Manager.
    case tb::ctrlItem + tb::btnCtrl: return false;
    case tb::ctrlItem + tb::chkCtrl:
    case tb::ctrlItem + tb::radCtrl: {
      // The press is tracked here, once, and the click is answered here: handing it on would track
      // it a second time after the release, and that tracking would take the next click (a quick
      // click on another button) as its own press and lose it.
      tb::SetPort(dialog);
      const bool inside = TrackedInside(control, local, nullptr);
      tb::SetPort(saved);
      if (!inside) {
        *itemHit = 0;
        return true;
      }
      rec = DItemRec(item);
      const int16_t group = rec->radioGroup;
      const int16_t old = tb::GetControlValue(control);
      // A group number gives radio behaviour to check boxes as well. The other members go off
      // before the clicked one goes on: with items 4 and 6 in a group and 4 on, a click on 6 calls
      // 4's procedure with 1, 0 and then 6's with 0, 1. A click on the member that is already on
      // changes nothing but is still reported.
      if (group != 0) {
        if (old != 0) return true;
        const int16_t count = tb::CountDITL(dialog);
        for (int16_t other = 1; other <= count; ++other) {
          const int16_t t = DItemTypeOf(dialog, other);
          DlgItemRec* o = DItemRec(other);
          if (other == item || o == nullptr || o->radioGroup != group) continue;
          if (t != tb::ctrlItem + tb::chkCtrl && t != tb::ctrlItem + tb::radCtrl) continue;
          o->changed = 1;
          tb::Handle oh = nullptr;
          int16_t ot = 0;
          tb::GetDialogItem(dialog, other, &ot, &oh, nullptr);
          auto oc = reinterpret_cast<tb::ControlHandle>(oh);
          if (tb::GetControlValue(oc) != 0) {
            tb::SetControlValue(oc, 0);
            if (o->itemProc != nullptr) o->itemProc(other, 1, 0);
          }
        }
        tb::SetControlValue(control, 1);
        rec = DItemRec(item);
        if (rec->itemProc != nullptr) rec->itemProc(item, 0, 1);
        if (DlgItemRec* now = DItemRec(item); now != nullptr) now->changed = 1;
        return true;
      }
      // Without a group the item toggles by itself, even a radio button.
      const int16_t now = old != 0 ? 0 : 1;
      tb::SetControlValue(control, now);
      rec->changed = 1;
      if (rec->itemProc != nullptr) rec->itemProc(item, old, now);
      return true;
    }
    case tb::ctrlItem + tb::resCtrl: {
      tb::SetPort(dialog);
      tb::ControlHandle found = nullptr;
      const int16_t part = tb::FindControl(local, dialog, &found);
      const int16_t old = tb::GetControlValue(control);
      bool inside = true;
      bool track = true;
      switch (part) {
        case tb::inPopUpMenu:
        // Pop-up menus and buttons are tracked with the control's own action procedure.
        case tb::inButton: inside = TrackedInside(control, local, tb::kUseControlAction); break;
        case tb::inUpButton:
        case tb::inDownButton:
        case tb::inPageUp:
        case tb::inPageDown:
          // The action procedure changes the value, calls the item procedure and marks the item
          // while the mouse is held down. Clearing track keeps the code below from reporting the
          // same change again.
          TrackedInside(control, local, gAction);
          track = false;
          break;
        case tb::inThumb:
          inside = TrackedInside(control, local, nullptr);
          // Releasing the thumb outside puts the old value back. The item is still reported, but
          // its procedure is not called.
          if (!inside) tb::SetControlValue(control, old);
          break;
        default: track = false; break;
      }
      tb::SetPort(saved);
      // A button or pop-up released outside counts as no hit.
      if (track && !inside && part != tb::inThumb) {
        *itemHit = 0;
        return true;
      }
      if (track && inside) {
        const int16_t now = tb::GetControlValue(control);
        // A pop-up going from 2 to 5 calls the procedure with 2, 5; choosing the same entry again
        // calls nothing.
        if (now != old) {
          rec = DItemRec(item);
          if (rec->itemProc != nullptr) rec->itemProc(item, old, now);
          if (DlgItemRec* r = DItemRec(item); r != nullptr) r->changed = 1;
        }
      }
      return true;
    }
    case tb::statText:
    case tb::iconItem:
    case tb::picItem: return false;
    case tb::editText: {
      if (tb::TEHandle holder = KeyboardTE(dialog); holder != nullptr) tb::TEDeactivate(holder);
      const int16_t field = CurrEditField(dialog);
      tb::TEHandle te = DialogTE(dialog);
      // One text record serves all edit fields of the dialog. It is first fitted to the field
      // being left and drawn there, and then fitted to the clicked field; after that second step
      // it no longer describes the old one.
      if (field != item && te != nullptr) {
        if (field > 0) {
          FitDlgTEToItem(dialog, field);
          tb::SetPort(dialog);
          tb::TEUpdate(&(**te).viewRect, te);
          tb::SetPort(saved);
        }
        FitDlgTEToItem(dialog, item);
      }
      // Drops the selection, whose offsets belonged to the previous text, before the Dialog
      // Manager handles the click.
      if (te != nullptr) tb::TESetSelect(0, 0, te);
      info = CurrDlgInfo();
      if (info->modeless != 0 && info->keysReleased != 0) {
        info->keysReleased = 0;
        if (te != nullptr) tb::TEActivate(te);
      }
      RestoreStdTextState();
      // From now on KeyRules sends keys to the edit field, not to a multi-line text.
      info->teItem = 0;
      return false;
    }
    default: return false;
  }
}

}  // namespace

// Returns true when the event is finished, with *itemHit set. Update and activate events are
// examined even when the dialog is not the current context's, because they can concern another
// window of the layer.
tb::Boolean DispatchDlgFilter(tb::DialogPtr dialog, tb::EventRecord* event, int16_t* itemHit) {
  if (event == nullptr || itemHit == nullptr) return tb::kFalse;
  tb::ForeColor(tb::blackColor);
  DlgInfo* info = CurrDlgInfo();
  const bool ours = info != nullptr && dialog != nullptr && info->dialog == dialog;
  if (ours) {
    if (info->teItem > 0 && CurrEditField(dialog) > 0) {
      // While a multi-line text has the keyboard, the dialog's own text record is kept inactive so
      // that it shows no second caret.
      if (tb::TEHandle te = DialogTE(dialog); te != nullptr) tb::TEDeactivate(te);
    }
    IdleDlg();
    if (IsIdleEvent(event->what)) {
      // The unsigned difference stays right when the tick count wraps. The event that finds the
      // delay over is answered with item 0.
      if (tb::TickCount() - gActivity > kDlgCommitDelay) {
        CommitDItemNumbers(true);
        *itemHit = 0;
        return tb::kTrue;
      }
    } else {
      gActivity = tb::TickCount();
    }
  }
  if (event->what == tb::updateEvt || event->what == tb::activateEvt) {
    auto window = reinterpret_cast<tb::WindowPtr>(event->message);
    if (window == nullptr || !tb::IsDialog(window) || tb::GetWRefCon(window) == 0) return tb::kFalse;
    // The reference value is compared as a handle and not dereferenced, since a foreign dialog may
    // keep anything there.
    const bool current = reinterpret_cast<DlgContextHandle>(tb::GetWRefCon(window)) == CurrDlgContext();
    if (!current && !IsInDlgWindowTable(window)) return tb::kFalse;
    if (event->what == tb::updateEvt) {
      if (!current && gOtherUpdate != nullptr) {
        gOtherUpdate(window);
      } else {
        UpdateDlgWin(window);
      }
    }
    *itemHit = 0;
    // An activate event gets no further work here; it is just marked as handled while a dialog is
    // current.
    return GetCurrDlg() != nullptr ? tb::kTrue : tb::kFalse;
  }
  if (!ours) {
    // An alert (or a dialog the layer does not keep): Return and Enter give item 1.
    if (event->what == tb::keyDown || event->what == tb::autoKey) {
      const uint8_t ch = static_cast<uint8_t>(event->message & tb::charCodeMask);
      if (ch == kEnter || ch == kReturn) {
        *itemHit = 1;
        return tb::kTrue;
      }
    }
    return tb::kFalse;
  }
  switch (event->what) {
    case tb::keyDown:
    case tb::autoKey: return KeyRules(dialog, event, itemHit) ? tb::kTrue : tb::kFalse;
    case tb::mouseDown: return MouseRules(dialog, event, itemHit) ? tb::kTrue : tb::kFalse;
    default: return tb::kFalse;
  }
}

// Until this runs, the getters return null and MouseRules tracks scroll arrows without an action
// procedure, so holding one changes no value.
void InitDlgProcs() {
  gDefaultFilter = DispatchDlgFilter;
  gListDraw = DrawDItemList;
  gTextDraw = DrawDItemTE;
  gAction = DItemArrowAction;
}

// The four procedures are set and cleared together, so one of them answers for all.
bool AreDlgProcsInstalled() { return gDefaultFilter != nullptr; }
tb::ModalFilterUPP GetDlgFilter() { return gDefaultFilter; }
tb::UserItemProcPtr GetDlgListDrawProc() { return gListDraw; }
tb::UserItemProcPtr GetDlgTextDrawProc() { return gTextDraw; }
tb::ControlActionUPP GetDlgActionProc() { return gAction; }
// Setting the current ticks restarts the commit delay.
void SetDlgActivityTime(uint32_t ticks) { gActivity = ticks; }
uint32_t GetDlgActivityTime() { return gActivity; }

// The procedure set by SetOtherDlgUpdateProc stays in place.
void ResetDlgFilter() {
  gDefaultFilter = nullptr;
  gListDraw = nullptr;
  gTextDraw = nullptr;
  gAction = nullptr;
  gActivity = 0;
}

void IdleDlg() {
  const DlgInfo* info = CurrDlgInfo();
  if (info == nullptr || info->dialog == nullptr) return;
  tb::DialogPtr dialog = info->dialog;
  tb::GrafPtr saved;
  tb::GetPort(&saved);
  // GlobalToLocal converts for the current port, so the dialog's port has to be set before the
  // mouse is read and tested.
  tb::SetPort(dialog);
  if (info->teItem > 0) {
    // Blinks the caret of the multi-line text, which the Dialog Manager does not know.
    if (const DlgItemRec* rec = DItemRec(info->teItem); rec != nullptr && rec->teHandle != nullptr) tb::TEIdle(rec->teHandle);
  }
  tb::Point mouse = tb::GetMousePlace();
  tb::GlobalToLocal(&mouse);
  uint8_t& arrow = ArrowShownFlag();
  // The cursor is set when the mouse crosses the edge of a text, not on each pass: entering a text
  // with the flag at 1 sets the I-beam and clears the flag, and further passes inside do nothing.
  if (IsPtInTextItem(mouse)) {
    if (arrow != 0) SetIBeamCursor();
    arrow = 0;
  } else {
    if (arrow == 0) SetArrowCursor();
    arrow = 1;
  }
  RestoreStdTextState();
  tb::SetPort(saved);
}

// Carries out Command-C, X and V on a text record; other characters do nothing. With multiLine the
// pasted text stays whole, returns included.
void DoDItemEditKey(char ch, tb::TEHandle te, bool multiLine) {
  if (te == nullptr) return;
  switch (ch) {
    case 'C':
    case 'c':
    case 'X':
    case 'x':
      tb::FlashMenuBar(kEditMenu);
      if (ch == 'C' || ch == 'c') tb::TECopy(te);
      else tb::TECut(te);
      // TextEdit keeps a scrap of its own. The desk scrap is emptied first, so that the copied
      // text replaces its content.
      tb::ZeroScrap();
      tb::TEToScrap();
      tb::FlashMenuBar(kEditMenu);
      break;
    case 'V':
    case 'v': {
      tb::FlashMenuBar(kEditMenu);
      tb::TEFromScrap();
      tb::TEPaste(te);
      if (!multiLine) {
        // A single-line field keeps the text before the first return, within its length limit and
        // 255 characters.
        const int16_t selStart = (**te).selStart, selEnd = (**te).selEnd;
        const int16_t len = (**te).teLength;
        const DlgItemRec* rec = DItemRec(CurrEditField(GetCurrDlg()));
        // The field is cut at its end, not within the pasted part: with maxLen 10, pasting 5
        // characters into the middle of 8 gives 13, and the last 3 of the whole text go. Without a
        // record, 255 is the limit.
        int32_t limit = std::min<int32_t>(len, 255);
        if (rec != nullptr) limit = std::min<int32_t>(limit, rec->maxLen);
        const char* text = (**te).hText != nullptr ? *(**te).hText : nullptr;
        int32_t cut = text != nullptr ? static_cast<int32_t>(CutAtCharBoundary(text, static_cast<size_t>(len), static_cast<size_t>(limit))) : 0;
        if (text != nullptr) {
          if (const void* cr = std::memchr(text, '\r', static_cast<size_t>(cut)); cr != nullptr) {
            cut = static_cast<int32_t>(static_cast<const char*>(cr) - text);
          }
        }
        if (cut < len) {
          tb::TESetSelect(cut, len, te);
          tb::TEDelete(te);
          // Both ends are held to the cut, so that the selection does not point past the shortened
          // text.
          tb::TESetSelect(std::min<int32_t>(selStart, cut), std::min<int32_t>(selEnd, cut), te);
        }
      }
      tb::FlashMenuBar(kEditMenu);
      break;
    }
    default: break;
  }
}

// Makes in hiddenText the same edit that the key is about to make in the visible fill characters,
// so that offsets in one fit the other. It therefore has to run before the key reaches the text
// record. Returns the character to go on with, or 0 when the key is refused.
char HiddenEntryKey(tb::DialogPtr dialog, tb::EventRecord* event, int16_t item) {
  DlgItemRec* rec = DItemRec(item);
  tb::TEHandle te = DialogTE(dialog);
  const char ch = static_cast<char>(event->message & tb::charCodeMask);
  if (rec == nullptr || te == nullptr) return ch;
  char* text = rec->hiddenText;
  const int32_t len = static_cast<int32_t>(std::strlen(text));
  // The offsets are held within the hidden text, so the moves below stay inside the buffer even if
  // the two lengths differ.
  const int32_t start = std::clamp<int32_t>((**te).selStart, 0, len);
  const int32_t end = std::clamp<int32_t>((**te).selEnd, start, len);
  const auto uch = static_cast<uint8_t>(ch);
  if (uch >= 32 && uch != kDelete) {
    // The hidden text holds 69 characters: a key beyond them is refused.
    if (len - (end - start) + 1 > kHiddenTextRoom - 1) {
      tb::SysBeep(1);
      return 0;
    }
    // The count includes the terminator. In "abcd" with 1 to 3 selected, "d" moves to place 2 and
    // the new character x goes to place 1, giving "axd".
    std::memmove(text + start + 1, text + end, static_cast<size_t>(len - end) + 1);
    text[start] = ch;
    // The visible text gets the fill character in place of the typed one.
    event->message = (event->message & ~static_cast<uintptr_t>(tb::charCodeMask)) | static_cast<uint8_t>(rec->fillChar);
    return rec->fillChar;
  }
  // A selection is removed as a whole by either key. Without one, Backspace takes the character
  // before the caret and Delete the one after it; at the text's start or end respectively nothing
  // is moved.
  if ((uch == kBackspace || uch == kDelete) && start != end) {
    std::memmove(text + start, text + end, static_cast<size_t>(len - end) + 1);
  } else if (uch == kBackspace && start > 0) {
    std::memmove(text + start - 1, text + start, static_cast<size_t>(len - start) + 1);
  } else if (uch == kDelete && start < len) {
    // Here the count covers the terminator without adding 1, because the source starts one
    // further: in "abcd" at 1, three bytes move and leave "acd".
    std::memmove(text + start, text + start + 1, static_cast<size_t>(len - start));
  }
  return ch;
}

// TrackControl calls this repeatedly while the mouse is down in an arrow or page area. The item
// comes from hitItem, which MouseRules sets before tracking starts.
void DItemArrowAction(tb::ControlHandle control, int16_t part) {
  DlgInfo* info = CurrDlgInfo();
  if (info == nullptr || control == nullptr) return;
  const int16_t item = info->hitItem;
  const DlgItemRec* rec = DItemRec(item);
  const int16_t min = tb::GetControlMinimum(control), max = tb::GetControlMaximum(control);
  const int16_t old = tb::GetControlValue(control);
  const int16_t step = rec != nullptr ? rec->pageStep : 1;
  // Wider than the control's value, so that adding a step near the 16-bit limit does not overflow
  // before it is held to the range. With a maximum of 100, a value of 95 and a step of 10, the
  // result is 100.
  int32_t now = old;
  switch (part) {
    case tb::inUpButton:
      if (old > min) now = old - 1;
      break;
    case tb::inDownButton:
      if (old < max) now = old + 1;
      break;
    case tb::inPageUp:
      if (old > min) now = std::max<int32_t>(old - step, min);
      break;
    case tb::inPageDown:
      if (old < max) now = std::min<int32_t>(old + step, max);
      break;
    default: return;
  }
  if (now == old) return;
  // The procedure runs before the control is changed, so one that reads the control here still
  // finds the old value; it has to use its arguments.
  if (rec != nullptr && rec->itemProc != nullptr) rec->itemProc(item, old, static_cast<double>(now));
  tb::SetControlValue(control, static_cast<int16_t>(now));
  if (DlgItemRec* r = DItemRec(item); r != nullptr) r->changed = 1;
}

bool IsPtInTextItem(tb::Point local) {
  const DlgInfo* info = CurrDlgInfo();
  if (info == nullptr || info->dialog == nullptr) return false;
  tb::DialogPtr dialog = info->dialog;
  const int16_t count = tb::CountDITL(dialog);
  for (int16_t item = 1; item <= count; ++item) {
    const int16_t kind = DItemKindOf(dialog, item);
    const DlgItemRec* rec = DItemRec(item);
    // An edit text counts unless its record hides it. Of the user items, just the multi-line texts
    // count.
    const bool text = (kind == tb::editText && (rec == nullptr || rec->hidden == 0)) ||
                      (kind == tb::userItem && rec != nullptr && rec->subKind == kUserText);
    if (!text) continue;
    const tb::Rect r = DItemRectOf(dialog, item);
    if (tb::PtInRect(local, &r)) return true;
  }
  return false;
}

// IsPtInTextItem looks at the current context, so the window's context has to be selected first;
// it is not switched back here.
bool IsPtInDlgText(tb::WindowPtr window, tb::Point local) { return SelectDlgOfWin(window) && IsPtInTextItem(local); }

// Passing null gives those windows back to UpdateDlgWin.
void SetOtherDlgUpdateProc(OtherDlgUpdateProc proc) { gOtherUpdate = proc; }
