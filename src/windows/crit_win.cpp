/*
 * Shows and edits one entry of a criteria text at a time. The pen, fill and mode in the window's
 * CritEditRec form the key; LoadCritEntry finds that key in the text and unpacks its body into a
 * descriptor TextEdit record and a component list. Edits stay in those two until the entry is
 * built and stored again, which has to happen before the key changes, and SaveCritWin then writes
 * the whole text to disk. Key, click and paste handling works on the current window kept in gWin
 * and gRec, which a window becomes after SetupCritWin has created its text records.
 */
#include "windows/crit_win.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "base/number_parsing.h"
#include "base/number_texts.h"
#include "dialogs/error_alerts.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/textedit.h"
#include "windows/window_create.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

tb::WindowPtr gWin = nullptr;       // the current criteria window
CritEditRec* gRec = nullptr;        // its record
tb::Handle gClipboard = nullptr;    // the entry clipboard, shared by all criteria windows

// The window kind of a tool, 0 when it has no criteria window. Tools 10 and 11 share kind 54, so
// OpenCritWin finds the same window for both. SetCurrCritWin accepts just 52 to 56, so a kind
// added here needs that range widened too.
int16_t KindOfTool(int16_t tool) {
  switch (tool) {
    case 3: return 52;
    case 9: return 53;
    case 10:
    case 11: return 54;
    case 20: return 55;
    case 4: return 56;
    default: return 0;
  }
}

// The fill item of the tool: 27 walls, 29 slabs, 28 the others.
int16_t FillItem(int16_t tool) { return tool == 3 ? 27 : tool == 9 ? 29 : 28; }

// The pointer leads straight into the handle's block and stays valid because OpenCritWin locks the
// handle. It is null for a null window and for one whose record is already detached.
CritEditRec* RecOf(tb::WindowPtr window) {
  tb::Handle h = window != nullptr ? GetWinData(window) : nullptr;
  return h != nullptr ? reinterpret_cast<CritEditRec*>(*h) : nullptr;
}

tb::Handle ItemHandle(tb::WindowPtr w, int16_t item, tb::Rect* box = nullptr) {
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  if (box != nullptr) *box = r;
  return h;
}
std::string ItemText(tb::WindowPtr w, int16_t item) {
  char text[256] = {};
  if (tb::Handle h = ItemHandle(w, item)) tb::getdialogitemtext(h, text);
  return text;
}
void SetItemText(tb::WindowPtr w, int16_t item, const std::string& text) {
  if (tb::Handle h = ItemHandle(w, item)) tb::setdialogitemtext(h, text.c_str());
}
// A missing item makes this and the other item helpers do nothing, so callers may name items
// without testing for them.
void SetCtl(tb::WindowPtr w, int16_t item, int16_t value) {
  if (tb::Handle h = ItemHandle(w, item)) tb::SetControlValue(reinterpret_cast<tb::ControlHandle>(h), value);
}
// Highlight 255 draws a control dimmed and makes it deaf to clicks; 0 is the normal state.
void Enable(tb::WindowPtr w, int16_t item, bool on) {
  if (tb::Handle h = ItemHandle(w, item)) tb::HiliteControl(reinterpret_cast<tb::ControlHandle>(h), on ? 0 : 255);
}

// ---- Scrolling: both text areas scroll by whole lines of the descriptor's line height; a bar's value
// is the top line shown (from 1).

constexpr int16_t kDescPage = 3;   // lines a page part of the descriptor bar scrolls
constexpr int16_t kListPage = 6;   // the same for the component list
constexpr int16_t kListShown = 6;  // component lines the list shows
// TextEdit keeps lengths and offsets in 16 bits, so pasted text is held a little under 32767
// characters.
constexpr int32_t kMaxFieldText = 32000;

int16_t LineHeightOf(tb::TEHandle te) {
  return te != nullptr ? std::max<int16_t>(1, (*te)->lineHeight) : 1;
}

// Shows top line value of the text (clamped to the bar's range) and sets the bar to it.
void ScrollToLine(tb::TEHandle te, tb::ControlHandle bar, int32_t value) {
  if (te == nullptr || bar == nullptr) return;
  const int16_t v = static_cast<int16_t>(std::clamp<int32_t>(value, tb::GetControlMinimum(bar), tb::GetControlMaximum(bar)));
  const int16_t old = tb::GetControlValue(bar);
  if (v == old) return;
  tb::TEScroll(0, static_cast<int16_t>((old - v) * LineHeightOf(te)), te);
  tb::SetControlValue(bar, v);
}

// A new maximum for a bar; the text scrolls back when its top line lies past it.
void SetBarMax(tb::TEHandle te, tb::ControlHandle bar, int32_t max) {
  if (bar == nullptr) return;
  max = std::clamp<int32_t>(max, 1, 32767);
  // The scroll comes before the new maximum: the control cuts its own value when the maximum drops
  // below it, and the distance to move the text would be lost.
  if (tb::GetControlValue(bar) > max) ScrollToLine(te, bar, max);
  tb::SetControlMaximum(bar, static_cast<int16_t>(max));
}

// The descriptor bar's range: its lines less 2 (1 below 4 lines).
void SetDescBar(CritEditRec* rec) {
  const int32_t lines = rec->descTE != nullptr ? (*rec->descTE)->nLines : 0;
  SetBarMax(rec->descTE, rec->descBar, lines < 4 ? 1 : lines - 2);
}

// The list bar's range: 1 for up to six components, else count less 5.
void SetListBar(CritEditRec* rec) {
  SetBarMax(rec->listTE, rec->listBar, rec->count <= kListShown ? 1 : rec->count - (kListShown - 1));
}

// The line (from 0) of a text offset.
int32_t LineOfOffset(tb::TEHandle te, int32_t offset) {
  // An offset equal to a line's start belongs to that line, and one past the end of the text to
  // the last line.
  const tb::TERec& t = **te;
  int32_t line = 0;
  while (line + 1 < t.nLines && t.lineStarts[line + 1] <= offset) ++line;
  return line;
}

// After typing: the descriptor ends with a CR (typed at its end when missing, the selection kept),
// its bar follows its length, and the view scrolls by whole lines so that the caret line is shown.
void ScrollDescriptor(CritEditRec* rec) {
  tb::TEHandle te = rec->descTE;
  if (te == nullptr) return;
  const int16_t len = (*te)->teLength;
  if (len == 0 || (*(*te)->hText)[len - 1] != '\r') {
    // TEKey types over the selection and leaves the caret behind the new character, so the
    // selection is set to the end first and put back afterwards.
    const int16_t a = (*te)->selStart, b = (*te)->selEnd;
    tb::TESetSelect(len, len, te);
    tb::TEKey('\r', te);
    tb::TESetSelect(a, b, te);
  }
  SetDescBar(rec);
  if (rec->descBar == nullptr) return;
  const int32_t shown = std::max(1, ((*te)->viewRect.bottom - (*te)->viewRect.top) / LineHeightOf(te));
  const int32_t caret = LineOfOffset(te, (*te)->selStart);
  const int32_t top = tb::GetControlValue(rec->descBar) - 1;
  if (caret < top) ScrollToLine(te, rec->descBar, caret + 1);
  else if (caret >= top + shown) ScrollToLine(te, rec->descBar, caret - shown + 2);
}

// TrackControl hands its action procedure just the bar and the part, so ClickCritBar leaves the
// text record and the page size here for the time of the tracking.
tb::ControlHandle gTrackBar = nullptr;  // the bar whose arrows or page parts are held
tb::TEHandle gTrackTE = nullptr;
int16_t gTrackPage = 1;

// Called again and again while the button is held. Part 0, reported while the pointer is off the
// pressed part, falls to the default and pauses the scrolling; ScrollToLine stops it at both ends.
void CritBarAction(tb::ControlHandle bar, int16_t part) {
  if (bar != gTrackBar) return;
  const int16_t v = tb::GetControlValue(bar);
  switch (part) {
    case tb::inUpButton: ScrollToLine(gTrackTE, bar, v - 1); break;
    case tb::inDownButton: ScrollToLine(gTrackTE, bar, v + 1); break;
    case tb::inPageUp: ScrollToLine(gTrackTE, bar, v - gTrackPage); break;
    case tb::inPageDown: ScrollToLine(gTrackTE, bar, v + gTrackPage); break;
    default: break;
  }
}

// A click on one of the two bars: the thumb scrolls to where it is let go, the arrows by a line and
// the page parts by a page while the button is held. False when the click is not on a bar.
bool ClickCritBar(CritEditRec* rec, tb::WindowPtr w, tb::Point local) {
  tb::ControlHandle bar = nullptr;
  const int16_t part = tb::FindControl(local, w, &bar);
  if (bar == nullptr || (bar != rec->descBar && bar != rec->listBar)) return false;
  tb::TEHandle te = bar == rec->descBar ? rec->descTE : rec->listTE;
  if (part == tb::inThumb) {
    const int16_t old = tb::GetControlValue(bar);
    tb::TrackControl(bar, local, nullptr);
    const int16_t now = tb::GetControlValue(bar);
    // Tracking the thumb has already changed the bar's value but not the text. The old value goes
    // back so that ScrollToLine sees a difference and moves the text by it; otherwise it would
    // return at once.
    tb::SetControlValue(bar, old);
    ScrollToLine(te, bar, now);
  } else if (part >= tb::inUpButton && part <= tb::inPageDown) {
    gTrackBar = bar;
    gTrackTE = te;
    gTrackPage = bar == rec->descBar ? kDescPage : kListPage;
    tb::TrackControl(bar, local, CritBarAction);
    gTrackBar = nullptr;
    gTrackTE = nullptr;
  }
  return true;
}

const ListComponent* Comps(const CritEditRec* rec) {
  return rec->components != nullptr ? reinterpret_cast<const ListComponent*>(*rec->components) : nullptr;
}

// The list shows one line per component: its name (a blank when empty).
void FillList(CritEditRec* rec) {
  // The n-th line stands for the n-th component. CritWinClick relies on this when it turns a
  // clicked line into a selection, so no component may be left out.
  std::string s;
  for (int16_t i = 0; i < rec->count; ++i) {
    const ListComponent& c = Comps(rec)[i];
    s += c.name[0] != '\0' ? std::string(c.name, strnlen(c.name, sizeof c.name)) : std::string(" ");
    s += '\r';
  }
  tb::TESetText(s.data(), static_cast<int32_t>(s.size()), rec->listTE);
  // The new text starts at its top line.
  if (rec->listBar != nullptr) tb::SetControlValue(rec->listBar, 1);
  // The bar stands at 1 by now, so the new maximum cannot cause a scroll of the fresh text.
  SetListBar(rec);
}

void Redraw(tb::WindowPtr w) {
  tb::SetPort(w);
  tb::InvalRect(&w->portRect);
}

// Items 13 to 18 stand for PropCodes 1 to 6, so code 3 turns item 15 on. A code outside that range
// leaves all six off.
void SetCodeButtons(tb::WindowPtr w, int16_t code) {
  for (int16_t i = 13; i <= 18; ++i) SetCtl(w, i, i - 12 == code ? 1 : 0);
}

void ClearFields(tb::WindowPtr w) {
  for (int16_t i = 10; i <= 12; ++i) SetItemText(w, i, "");
}

// Looks the rec's key up and shows its entry.
void LoadCritEntry(tb::WindowPtr w, CritEditRec* rec) {
  // Whatever the window shows is thrown away here, so a caller that wants to keep edits stores
  // them first. It is also the way to renew entryPos, open and close after the text has changed,
  // since these offsets go stale with an insertion or deletion.
  int32_t pen = 0, fill = 0;
  CritKeyOfMode(rec, &pen, &fill);
  rec->entryPos = FindCritEntry(pen, fill, rec->text, rec->escForm != 0, rec->keyText);
  rec->open = rec->close = -1;
  if (rec->entryPos >= 0) FindCritBody(rec->text, rec->entryPos, &rec->open, &rec->close, rec->escForm != 0);
  // A body cannot start at offset 0 because its key stands in front of it. Missing marks give -1
  // and fail the same test.
  rec->entryFound = rec->open > 0 && rec->open < rec->close ? 1 : 0;
  if (rec->components != nullptr) DisposeHdl(rec->components);
  rec->components = nullptr;
  rec->count = 0;
  rec->selected = 0;
  std::string desc;
  // A span of 2 or less counts as an empty body and is shown as such without parsing.
  if (rec->entryFound != 0 && rec->close - rec->open > 2) {
    tb::Handle d = nullptr;
    int16_t n = 0;
    // The components handle goes straight into the record, which owns it from then on. The
    // descriptor is only copied and then freed. On failure neither handle comes back, and count is
    // still 0, in step with the nil components.
    if (ParseCritBody(rec->text, rec->open, rec->close, rec->defaultCode, rec->escForm != 0, &d, &n, &rec->components)) {
      rec->count = n;
      if (d != nullptr) {
        // The descriptor has no terminating zero, so its length is taken from the handle.
        desc.assign(*d, static_cast<size_t>(GetHdlSize(d)));
        DisposeHdl(d);
      }
    }
  }
  // The descriptor always ends with its CR, so that the list starts on a line of its own.
  if (!desc.empty()) desc += '\r';
  tb::TESetText(desc.data(), static_cast<int32_t>(desc.size()), rec->descTE);
  tb::TESetSelect(0, 0, rec->descTE);
  if (rec->descBar != nullptr) tb::SetControlValue(rec->descBar, 1);
  SetDescBar(rec);
  FillList(rec);
  ClearFields(w);
  rec->code = rec->defaultCode;
  SetCodeButtons(w, rec->code);
  Enable(w, 2, rec->entryFound != 0);
  Enable(w, 6, false);
  Enable(w, 7, false);
  Enable(w, 8, false);
  // A value of 1 means that the fields have not been touched since they were filled. The first
  // edit of a field, or a click on a code button, sets it to 0 and enables items 6 and 7, the
  // latter only with a component selected.
  rec->editsPending = 1;
  Redraw(w);
}

// Writes the descriptor and components into the text under the key the record holds at this
// moment, so it must run before pen, fill or mode is changed.
bool StoreShown(CritEditRec* rec) { return BuildCritBody(rec, nullptr, false); }

// Mode 1 shows the pen and fill items, 2 only the fill ones, 3 only the pen ones and 4 neither.
// Items 23 to 26 are the mode buttons, so mode 3 turns item 25 on.
void ShowModeItems(tb::WindowPtr w, const CritEditRec* rec) {
  const bool pen = rec->mode == 1 || rec->mode == 3;
  const bool fill = rec->mode == 1 || rec->mode == 2;
  for (int16_t i : {int16_t{30}, rec->tool == 3 ? int16_t{32} : int16_t{33}}) {
    if (pen) tb::ShowDialogItem(w, i);
    else tb::HideDialogItem(w, i);
  }
  for (int16_t i : {FillItem(rec->tool), rec->tool == 4 ? int16_t{40} : int16_t{37}}) {
    if (fill) tb::ShowDialogItem(w, i);
    else tb::HideDialogItem(w, i);
  }
  for (int16_t i = 23; i <= 26; ++i) SetCtl(w, i, i - 22 == rec->mode ? 1 : 0);
}

// Reads the name, quantity and unit fields into a component: ESC bytes turned into blanks, each cut
// at its first CR and made fit a field of an entry.
ListComponent ComponentFromFields(tb::WindowPtr w, int16_t code) {
  // Zeroing the record first leaves keyCode and amount at 0, as in components that come from a
  // criteria file. ESC bytes are replaced in both forms of the text, because in the ESC form one
  // of them would start a mark.
  ListComponent c{};
  char text[256];
  const auto field = [&](int16_t item, char* out, size_t room) {
    std::snprintf(text, sizeof text, "%s", ItemText(w, item).c_str());
    for (char* p = text; *p != '\0'; ++p) {
      if (static_cast<uint8_t>(*p) == kCritEsc) *p = ' ';
    }
    SanitizeCritField(text);
    // Cutting at 31 characters leaves room for the terminating zero in the 32-byte fields.
    std::snprintf(out, room, "%.31s", text);
  };
  field(10, c.name, sizeof c.name);
  field(11, c.quantity, sizeof c.quantity);
  field(12, c.unit, sizeof c.unit);
  // The quantity keeps what reads as a number: digits, sign and one point.
  std::string q;
  // A sign counts only in front and a comma is taken as the decimal point; later points and
  // anything else are dropped. A quantity of 12-3.5.1 becomes 123.51 this way.
  bool point = false;
  for (const char* p = c.quantity; *p != '\0'; ++p) {
    if ((*p >= '0' && *p <= '9') || ((*p == '-' || *p == '+') && q.empty())) q += *p;
    else if ((*p == '.' || *p == ',') && !point) {
      q += '.';
      point = true;
    }
  }
  std::snprintf(c.quantity, sizeof c.quantity, "%s", q.c_str());
  c.propCode = code;
  return c;
}

bool SetComponents(CritEditRec* rec, const ListComponent* comps, int16_t count) {
  // The new block is allocated and filled before the old one is freed, so a memory failure leaves
  // the list as it was. A count of 0 stores a nil handle.
  tb::Handle h = count > 0 ? NewHdl(count * static_cast<int32_t>(sizeof(ListComponent))) : nullptr;
  if (count > 0 && h == nullptr) return false;
  if (count > 0) std::memmove(*h, comps, static_cast<size_t>(count) * sizeof(ListComponent));
  if (rec->components != nullptr) DisposeHdl(rec->components);
  rec->components = h;
  rec->count = count;
  return true;
}

// A line outside 1 to count, 0 included, clears the selection and leaves the texts in the fields.
// Otherwise the component's values go into the fields and code buttons, and items 6 and 7 wait for
// the first edit again.
void SelectComponent(tb::WindowPtr w, CritEditRec* rec, int16_t line) {
  rec->selected = line >= 1 && line <= rec->count ? line : 0;
  rec->compSelected = rec->selected != 0 ? 1 : 0;
  Enable(w, 8, rec->selected != 0);
  Enable(w, 9, rec->count > 0);
  Enable(w, 6, false);
  Enable(w, 7, false);
  if (rec->selected == 0) return;
  const ListComponent& c = Comps(rec)[rec->selected - 1];
  SetItemText(w, 10, std::string(c.name, strnlen(c.name, sizeof c.name)));
  SetItemText(w, 11, std::string(c.quantity, strnlen(c.quantity, sizeof c.quantity)));
  SetItemText(w, 12, std::string(c.unit, strnlen(c.unit, sizeof c.unit)));
  rec->code = c.propCode;
  SetCodeButtons(w, rec->code);
  rec->editsPending = 1;
}

void ComponentCommand(tb::WindowPtr w, CritEditRec* rec, int16_t item) {
  std::string all(rec->components != nullptr ? *rec->components : nullptr,
                  rec->components != nullptr ? static_cast<size_t>(rec->count) * sizeof(ListComponent) : 0);
  // The commands work on a copy, and the record changes only when SetComponents succeeds. The list
  // pointer leads into the string's buffer, so it is fetched again after each append or erase,
  // which may move that buffer.
  auto* list = reinterpret_cast<ListComponent*>(all.data());
  int16_t count = rec->count;
  int16_t select = rec->selected;
  // Item 6 adds the fields as a new component, 7 replaces the selected one, 8 removes it and 9
  // empties the list. The limit keeps the 16-bit count from overflowing.
  if (item == 6 && count < 32767) {
    const ListComponent c = ComponentFromFields(w, rec->code);
    all.append(reinterpret_cast<const char*>(&c), sizeof c);
    list = reinterpret_cast<ListComponent*>(all.data());
    select = ++count;
  } else if (item == 7 && select >= 1 && select <= count) {
    list[select - 1] = ComponentFromFields(w, rec->code);
  } else if (item == 8 && select >= 1 && select <= count) {
    all.erase(static_cast<size_t>(select - 1) * sizeof(ListComponent), sizeof(ListComponent));
    list = reinterpret_cast<ListComponent*>(all.data());
    --count;
    select = static_cast<int16_t>(std::max(0, select - 1));
  } else if (item == 9) {
    count = 0;
    select = 0;
  } else {
    tb::SysBeep(1);
    return;
  }
  if (!SetComponents(rec, list, count)) {
    tb::SysBeep(1);
    return;
  }
  FillList(rec);
  // An added line is shown: the list scrolls to its end when it has more lines than fit.
  if (item == 6) ScrollToLine(rec->listTE, rec->listBar, rec->count - (kListShown - 1));
  else if (select > 0 && rec->listBar != nullptr) ScrollToLine(rec->listTE, rec->listBar, select - (kListShown - 1));
  SelectComponent(w, rec, select);
  SetWinChanged(w, true);
  Redraw(w);
}

void PasteEntry(tb::WindowPtr w, CritEditRec* rec) {
  if (gClipboard == nullptr) {
    tb::SysBeep(1);
    return;
  }
  // The clipboard serves all criteria windows, perhaps of different tools, and the operators are
  // converted in place for this tool, so the work is done on a copy.
  tb::Handle body = NewHdl(GetHdlSize(gClipboard));
  if (body == nullptr) {
    tb::SysBeep(1);
    return;
  }
  std::memcpy(*body, *gClipboard, static_cast<size_t>(GetHdlSize(gClipboard)));
  const bool esc = IsEscCritText(body);
  ConvertPastedOps(rec->tool, body, esc);
  // The pasted body is parsed in its own form and built again in the window's.
  tb::Handle text = NewHdl(0);
  // ParseCritBody needs a body inside a criteria text, so a scratch text is made with the pasted
  // body as its single entry. The key 1,1 has no meaning beyond that. StoreCritBody leaves the
  // bounds of the body in tmp.
  CritEditRec tmp;
  tmp.text = text;
  tmp.escForm = esc ? 1 : 0;
  if (text != nullptr) EmptyCritText(text, esc);
  tb::Handle desc = nullptr, comps = nullptr;
  int16_t n = 0;
  bool ok = text != nullptr && StoreCritBody(&tmp, 1, 1, body) && tmp.entryFound != 0 &&
            ParseCritBody(tmp.text, tmp.open, tmp.close, rec->defaultCode, esc, &desc, &n, &comps);
  DisposeHdl(body);
  if (tmp.text != nullptr) DisposeHdl(tmp.text);
  if (ok && rec->escForm == 0 && comps != nullptr) {
    // A plain-form text takes no marks inside its fields.
    auto* c = reinterpret_cast<ListComponent*>(*comps);
    for (int16_t i = 0; i < n; ++i) {
      // SanitizeCritField expects zero-terminated text, so the last byte is cleared first.
      c[i].name[31] = c[i].unit[31] = '\0';
      SanitizeCritField(c[i].name);
      SanitizeCritField(c[i].unit);
    }
  }
  tb::Handle built = nullptr;
  if (ok) {
    built = MakeCritBody(desc != nullptr ? *desc : nullptr, desc != nullptr ? GetHdlSize(desc) : 0,
                         comps != nullptr ? reinterpret_cast<const ListComponent*>(*comps) : nullptr, n,
                         rec->escForm != 0);
    int32_t pen = 0, fill = 0;
    CritKeyOfMode(rec, &pen, &fill);
    // The body goes under the window's present key and replaces an entry that is already there.
    // Until this point the window's own text is untouched, so an earlier failure changes nothing
    // in it.
    ok = built != nullptr && StoreCritBody(rec, pen, fill, built);
  }
  if (desc != nullptr) DisposeHdl(desc);
  if (comps != nullptr) DisposeHdl(comps);
  if (built != nullptr) DisposeHdl(built);
  if (!ok) {
    tb::SysBeep(1);
    return;
  }
  LoadCritEntry(w, rec);
  SetWinChanged(w, true);
}

void CopyEntry(tb::WindowPtr w, CritEditRec* rec) {
  tb::Handle body = nullptr;
  // Building the body also stores the shown entry in the text, which may shift its offsets; the
  // reload at the end brings the window back in step.
  if (!BuildCritBody(rec, &body, false) || body == nullptr) {
    if (body != nullptr) DisposeHdl(body);
    ErrorAlert(708, 4, -108);
    return;
  }
  // The old clipboard is given up only once the new body exists. The built handle then belongs to
  // the clipboard and is not disposed here.
  DisposeCritEntryClipboard();
  gClipboard = body;
  Enable(w, 4, true);
  LoadCritEntry(w, rec);
}

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;

// The characters the quantity field takes: digits, the decimal character, signs.
bool QuantityChar(uint8_t key) {
  // The point stands in case GetDecimalChar leaves the variable alone.
  int16_t decimal = '.';
  GetDecimalChar(&decimal);
  return (key >= '0' && key <= '9') || key == static_cast<uint8_t>(decimal & 0xFF) || key == '-' || key == '+';
}

// A quantity text: empty (being typed) or a number.
bool ReadsAsQuantity(const std::string& text) {
  if (text.empty()) return true;
  double v = 0;
  return StrToNum(text.c_str(), &v, true, true);
}

// A tab counts as well as the line ends. With n at 0 or below the text is not read, so it may be
// null then.
bool IsMultiLineText(const char* text, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (text[i] == '\t' || text[i] == '\n' || text[i] == '\r') return true;
  }
  return false;
}

// Fails on an empty text or trailing characters, so 12a is refused although 12 was read. The clamp
// lets callers narrow the result to 16 bits without wrapping: 99999 comes back as 32767.
int32_t ReadNumber(const std::string& s, bool* ok) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  *ok = !s.empty() && end != nullptr && *end == '\0';
  return static_cast<int32_t>(std::clamp<long>(v, -32767, 32767));
}

}  // namespace

// The handle stays the clipboard's property; the next copy disposes it, so it should not be kept.
tb::Handle CritEntryClipboard() { return gClipboard; }
void DisposeCritEntryClipboard() {
  if (gClipboard != nullptr) DisposeHdl(gClipboard);
  gClipboard = nullptr;
}

bool SetupCritWin(tb::WindowPtr w, CritEditRec* rec, int16_t tool, int16_t volume, int32_t folderId,
                  const unsigned char* fileName) {
  bool openedPart = false;
  // This fails not only on a read error but also when a library part editor was opened in place of
  // the criteria file, since no criteria window is wanted then. After any failure the caller
  // closes and disposes the window.
  if (ReadCritFile(rec, tool, volume, folderId, fileName, &openedPart) != 0 || openedPart) return false;
  tb::SetPort(w);
  if (tool != 4) tb::HideDialogItem(w, 40);
  if (tool != 3) {
    // Items 17 and 18 are the buttons of codes 5 and 6, left to walls only. Columns likewise lose
    // code 2 and fills code 4.
    for (int16_t i : {17, 18, 38, 39}) tb::HideDialogItem(w, i);
  }
  if (tool == 4) tb::HideDialogItem(w, 14);
  if (tool == 20) tb::HideDialogItem(w, 16);
  for (int16_t i : {27, 28, 29}) {
    if (i != FillItem(tool)) tb::HideDialogItem(w, i);
  }
  Enable(w, 4, gClipboard != nullptr);
  ClearFields(w);
  tb::GetDialogItem(w, 34, nullptr, nullptr, &rec->descRect);
  tb::GetDialogItem(w, 5, nullptr, nullptr, &rec->listRect);
  tb::GetDialogItem(w, 10, nullptr, nullptr, &rec->nameRect);
  tb::GetDialogItem(w, 11, nullptr, nullptr, &rec->qtyRect);
  tb::GetDialogItem(w, 12, nullptr, nullptr, &rec->unitRect);
  tb::GetDialogItem(w, 30, nullptr, nullptr, &rec->penRect);
  tb::Rect d = rec->descRect, l = rec->listRect;
  // CritWinClick counts with the same 4-pixel inset when it works out the clicked line, so the two
  // must change together.
  tb::InsetRect(&d, 4, 4);
  tb::InsetRect(&l, 4, 4);
  rec->descTE = tb::TENew(&d, &d);
  rec->listTE = tb::TENew(&l, &l);
  if (rec->descTE == nullptr || rec->listTE == nullptr) return false;
  for (int16_t item : {35, 36}) {
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::Rect r{};
    tb::GetDialogItem(w, item, &type, &h, &r);
    // The low seven bits drop the item's disabled flag. An item of another type leaves the bar
    // nil, and the scrolling code then does nothing for that text area.
    tb::ControlHandle bar = (type & 0x7F) == tb::ctrlItem + tb::resCtrl ? reinterpret_cast<tb::ControlHandle>(h) : nullptr;
    if (bar != nullptr) {
      tb::SetControlMinimum(bar, 1);
      tb::SetControlMaximum(bar, 1);
      tb::SetControlValue(bar, 1);
    }
    (item == 35 ? rec->descBar : rec->listBar) = bar;
    (item == 35 ? rec->descBarRect : rec->listBarRect) = r;
  }
  rec->mode = 1;
  rec->pen = 1;
  rec->fill = 1;
  rec->defaultCode = 3;
  SetItemText(w, 30, std::to_string(rec->pen));
  SetItemText(w, FillItem(tool), std::to_string(rec->fill));
  ShowModeItems(w, rec);
  // This comes last because it fills both text records and sets the bars, which must exist by
  // then.
  LoadCritEntry(w, rec);
  return true;
}

tb::WindowPtr OpenCritWin(int16_t tool, int16_t volume, int32_t folderId, const unsigned char* fileName) {
  const int16_t kind = KindOfTool(tool);
  if (kind == 0) {
    tb::SysBeep(1);
    return nullptr;
  }
  // A window of this kind that is already open is brought to the front, and the volume, folder and
  // file name passed in are not looked at.
  if (tb::WindowPtr open = FindWin(kind)) {
    tb::SelectWindow(open);
    return open;
  }
  tb::Handle h = NewHdlClear(static_cast<int32_t>(sizeof(CritEditRec)));
  if (h == nullptr) {
    ErrorAlert(708, 18, -108);
    return nullptr;
  }
  // Zeroed memory is not enough: several members start at other values, such as volume at
  // kNoCritVolume and the offsets at -1.
  new (*h) CritEditRec();
  tb::WindowPtr w = OpenTemplateWin(kCritDialog, nullptr, nullptr, kind, 0, nullptr, CritFileKind(tool), nullptr);
  if (w == nullptr) {
    // Until SetWinData the handle belongs to this function. From then on CloseCritWin frees it
    // together with the record's contents.
    DisposeHdl(h);
    return nullptr;
  }
  SetWinData(w, h);
  // RecOf and gRec keep raw pointers into this block, so it must not move while the window is
  // open.
  LockHdl(h);
  if (!SetupCritWin(w, reinterpret_cast<CritEditRec*>(*h), tool, volume, folderId, fileName)) {
    CloseCritWin(w);
    DisposeWin(w);
    tb::SysBeep(1);
    return nullptr;
  }
  tb::ShowWindow(w);
  tb::SelectWindow(w);
  SetCurrCritWin(w);
  return w;
}

void CloseCritWin(tb::WindowPtr window) {
  CritEditRec* rec = RecOf(window);
  // Frees the record without saving and leaves the window itself to the caller. A second call
  // finds no record and does no harm.
  if (rec != nullptr) {
    if (rec->text != nullptr) DisposeHdl(rec->text);
    if (rec->components != nullptr) DisposeHdl(rec->components);
    if (rec->descTE != nullptr) tb::TEDispose(rec->descTE);
    if (rec->listTE != nullptr) tb::TEDispose(rec->listTE);
    *rec = CritEditRec{};
    tb::Handle h = GetWinData(window);
    SetWinData(window, nullptr);
    if (h != nullptr) DisposeHdl(h);
  }
  // Without this the key, click and idle handlers would go on using the freed record.
  if (gWin == window) {
    gWin = nullptr;
    gRec = nullptr;
  }
}

// A refused window leaves the previous one current.
bool SetCurrCritWin(tb::WindowPtr window) {
  const int16_t kind = GetWinKind(window);
  if (kind < 52 || kind > 56 || RecOf(window) == nullptr) return false;
  gWin = window;
  gRec = RecOf(window);
  return true;
}

CritEditRec* CurrCritRec() { return gRec; }

void ActivateCritWin(tb::WindowPtr window, bool active) {
  CritEditRec* rec = RecOf(window);
  if (rec == nullptr) return;
  tb::SetPort(window);
  // The descriptor shows its caret only when it has the focus; while a dialog field has it, the
  // descriptor stays inactive even in the front window.
  if (active && rec->descFocus != 0) tb::TEActivate(rec->descTE);
  else tb::TEDeactivate(rec->descTE);
}

void UpdateCritWin(tb::WindowPtr window) {
  CritEditRec* rec = RecOf(window);
  if (rec == nullptr) return;
  tb::SetPort(window);
  // The texts are drawn last because the erase and the dialog's own drawing cover the same area.
  tb::EraseRect(&window->portRect);
  tb::DrawDialog(window);
  for (const tb::Rect& r : {rec->descRect, rec->listRect}) {
    tb::Rect f = r;
    tb::FrameRect(&f);
  }
  tb::TEUpdate(&rec->descRect, rec->descTE);
  tb::TEUpdate(&rec->listRect, rec->listTE);
}

// Blinks the descriptor's caret and tells whether the point, in window coordinates, lies over the
// descriptor or one of the tested fields. The pen field counts only in the modes that show it.
bool CritWinIdle(tb::Point point) {
  if (gRec == nullptr) return false;
  if (gRec->descFocus != 0) tb::TEIdle(gRec->descTE);
  if (tb::PtInRect(point, &gRec->descRect)) return true;
  const bool penShown = gRec->mode == 1 || gRec->mode == 3;
  return tb::PtInRect(point, &gRec->nameRect) || tb::PtInRect(point, &gRec->qtyRect) ||
         tb::PtInRect(point, &gRec->unitRect) || (penShown && tb::PtInRect(point, &gRec->penRect));
}

void ChangeCritPen(int16_t pen) {
  if (gRec == nullptr || pen == gRec->pen) return;
  // The edits are stored under the old pen before the new one is set; the other way round they
  // would land in the new pen's entry. Fill and mode changes keep the same order.
  StoreShown(gRec);
  gRec->pen = pen;
  LoadCritEntry(gWin, gRec);
}

void ChangeCritFill(int16_t fill) {
  // Fill 0 is no key, while a negative value stands for a composite.
  if (gRec == nullptr || fill == gRec->fill || fill == 0) return;
  StoreShown(gRec);
  gRec->fill = fill;
  LoadCritEntry(gWin, gRec);
}

void ChangeCritMode(int16_t mode) {
  if (gRec == nullptr || mode < 1 || mode > 4 || mode == gRec->mode) return;
  StoreShown(gRec);
  gRec->mode = mode;
  // Both modes hide the pen field, so typing is directed to the descriptor.
  if ((mode == 2 || mode == 4) && gRec->descFocus == 0) gRec->descFocus = 1;
  ShowModeItems(gWin, gRec);
  LoadCritEntry(gWin, gRec);
}

void CritWinKey(const tb::EventRecord& event, uint8_t key) {
  if (gWin == nullptr || gRec == nullptr) return;
  tb::SetPort(gWin);
  if (gRec->descFocus != 0) {
    tb::TEKey(key, gRec->descTE);
    ScrollDescriptor(gRec);
    SetWinChanged(gWin, true);
    return;
  }
  // The fields: the dialog's edit field takes the key; the pen and fill numbers must stay valid.
  const int16_t fillItem = FillItem(gRec->tool);
  // Kept so that a pen or fill number which turns out invalid can be put back.
  std::string before[2] = {ItemText(gWin, 30), ItemText(gWin, fillItem)};
  // The dialog record counts its edit field from 0 and holds -1 for none, while item numbers start
  // at 1.
  const int16_t field = static_cast<int16_t>(reinterpret_cast<tb::DialogRecord*>(gWin)->editField + 1);
  const bool editKey = key == kBackspace || key == kTab || key < 0x20 || key == 0x7F;
  if (field == 30 && !(key >= '0' && key <= '9') && key != kBackspace && key != kTab) {
    tb::SysBeep(3);
    return;
  }
  const std::string fieldBefore = field >= 10 && field <= 12 ? ItemText(gWin, field) : std::string();
  if (field >= 10 && field <= 12 && !editKey) {
    if (field == 11 && !QuantityChar(key)) {
      tb::SysBeep(3);
      return;
    }
    // The text must stay inside the field: its width without the selection plus the key's.
    tb::TEHandle te = reinterpret_cast<tb::DialogRecord*>(gWin)->textH;
    int32_t selected = 0;
    if (te != nullptr) selected = std::max(0, (*te)->selEnd - (*te)->selStart);
    std::string kept = fieldBefore;
    if (te != nullptr && selected > 0 && (*te)->selEnd <= static_cast<int16_t>(kept.size())) {
      kept.erase(static_cast<size_t>((*te)->selStart), static_cast<size_t>(selected));
    }
    // The width of the name field serves as the limit for the quantity and unit fields too.
    const int16_t width = static_cast<int16_t>(gRec->nameRect.right - gRec->nameRect.left);
    if (tb::TextWidth(kept.data(), 0, static_cast<int16_t>(kept.size())) + tb::CharWidth(key) > width) {
      tb::SysBeep(3);
      return;
    }
  }
  tb::DialogPtr d = nullptr;
  int16_t item = 0;
  // The dialog applies the key here and reports the field that changed, so the checks below look
  // at the finished text and undo it when it does not fit.
  tb::DialogSelect(&event, &d, &item);
  if (item == 11 && !ReadsAsQuantity(ItemText(gWin, 11))) {
    SetItemText(gWin, 11, fieldBefore);
    tb::SelectDialogItemText(gWin, 11, static_cast<int16_t>(fieldBefore.size()), static_cast<int16_t>(fieldBefore.size()));
    tb::SysBeep(3);
    return;
  }
  if (item == 30 || item == fillItem) {
    bool ok = false;
    const int32_t v = ReadNumber(ItemText(gWin, item), &ok);
    const bool valid = item == 30 ? ok && v >= 1 && v <= 128 : ok && v != 0;
    if (!valid) {
      // An emptied field is left alone so that a new number can be typed. The key keeps its last
      // valid value meanwhile.
      if (!ItemText(gWin, item).empty()) {
        SetItemText(gWin, item, before[item == 30 ? 0 : 1]);
        tb::SysBeep(3);
      }
      return;
    }
    // Each valid keystroke changes the key at once: typing 12 loads the entry of pen 1 first and
    // then that of pen 12.
    if (item == 30) ChangeCritPen(static_cast<int16_t>(v));
    else ChangeCritFill(static_cast<int16_t>(v));
    return;
  }
  if (item >= 10 && item <= 12 && gRec->editsPending != 0) {
    gRec->editsPending = 0;
    Enable(gWin, 6, true);
    Enable(gWin, 7, gRec->selected != 0);
  }
}

bool CritWinClick(const tb::EventRecord& event, bool shift) {
  if (gWin == nullptr || gRec == nullptr) return false;
  tb::SetPort(gWin);
  tb::Point local = event.where;
  tb::GlobalToLocal(&local);
  // The bars are dialog items as well, so they are handled before DialogSelect, which would track
  // them without scrolling the text.
  if (ClickCritBar(gRec, gWin, local)) return false;
  if (tb::PtInRect(local, &gRec->descRect)) {
    if (gRec->descFocus == 0) {
      gRec->descFocus = 1;
      tb::TEActivate(gRec->descTE);
    }
    tb::TEClick(local, shift ? tb::kTrue : tb::kFalse, gRec->descTE);
    return false;
  }
  if (tb::PtInRect(local, &gRec->listRect)) {
    const int16_t height = std::max<int16_t>(1, (*gRec->listTE)->lineHeight);
    const int16_t top = gRec->listBar != nullptr ? tb::GetControlValue(gRec->listBar) : 1;
    // With the list's top at 100, a line height of 12 and the bar at 3, a click at 130 gives 3 +
    // (130 - 100 - 4) / 12 = 5.
    const int16_t line = static_cast<int16_t>(top + (local.v - gRec->listRect.top - 4) / height);
    // A click below the last line keeps the selection.
    if (line >= 1 && line <= gRec->count) SelectComponent(gWin, gRec, line);
    return false;
  }
  tb::DialogPtr d = nullptr;
  int16_t item = 0;
  if (!tb::DialogSelect(&event, &d, &item)) return false;
  if (item >= 10 && item <= 12) gRec->descFocus = 0;
  if (item == 30 || item == 27 || item == 28 || item == 29) gRec->descFocus = 0;
  if (gRec->descFocus == 0) tb::TEDeactivate(gRec->descTE);
  switch (item) {
    case 1: CopyEntry(gWin, gRec); return false;
    case 2:
      // The offsets are void after the deletion. The reload finds no entry under the key and so
      // also clears the descriptor and components still shown.
      if (gRec->entryPos >= 0 && gRec->entryFound != 0) DeleteCritEntry(gRec->text, gRec->entryPos, gRec->escForm != 0);
      LoadCritEntry(gWin, gRec);
      SetWinChanged(gWin, true);
      return true;
    case 3:
      EmptyCritText(gRec->text, gRec->escForm != 0);
      LoadCritEntry(gWin, gRec);
      SetWinChanged(gWin, true);
      return true;
    case 4: PasteEntry(gWin, gRec); return true;
    case 6:
    case 7:
    case 8:
    case 9: ComponentCommand(gWin, gRec, item); return true;
    case 13: case 14: case 15: case 16: case 17: case 18:
      // The selected component does not change yet; it takes the code when item 7 replaces it, and
      // a new one takes it through item 6.
      gRec->code = static_cast<int16_t>(item - 12);
      SetCodeButtons(gWin, gRec->code);
      if (gRec->editsPending != 0) {
        gRec->editsPending = 0;
        Enable(gWin, 6, true);
        Enable(gWin, 7, gRec->selected != 0);
      }
      return false;
    case 23: case 24: case 25: case 26:
      ChangeCritMode(static_cast<int16_t>(item - 22));
      SetWinChanged(gWin, true);
      return true;
    default: return false;
  }
}

void PasteIntoCritWin() {
  if (gWin == nullptr || gRec == nullptr) return;
  tb::SetPort(gWin);
  if (gRec->descFocus != 0) {
    tb::Handle scrap = NewHdl(0);
    int32_t offset = 0;
    const int32_t n = scrap != nullptr ? tb::GetScrap(scrap, tb::FourCC("TEXT"), &offset) : -1;
    const int32_t sel = (*gRec->descTE)->selEnd - (*gRec->descTE)->selStart;
    // The selection is subtracted because the paste replaces it. Pasting 20 characters into 31990
    // with nothing selected makes 32010 and is refused.
    if (n < 0 || n + (*gRec->descTE)->teLength - sel > kMaxFieldText) {
      tb::SysBeep(1);
    } else {
      tb::TEDelete(gRec->descTE);
      tb::TEInsert(*scrap, n, gRec->descTE);
      // Puts back the closing CR if the paste removed it, and brings the caret into view.
      ScrollDescriptor(gRec);
      SetWinChanged(gWin, true);
    }
    if (scrap != nullptr) DisposeHdl(scrap);
    return;
  }
  // Into a field: the pen field takes no paste; the others only one line of text that keeps the
  // field within its size (and the quantity field a number).
  const int16_t field = static_cast<int16_t>(reinterpret_cast<tb::DialogRecord*>(gWin)->editField + 1);
  if (field < 10 || field > 12) {
    if (field != 30) tb::DialogPaste(gWin);
    return;
  }
  tb::Handle scrap = NewHdl(0);
  int32_t offset = 0;
  const int32_t n = scrap != nullptr ? tb::GetScrap(scrap, tb::FourCC("TEXT"), &offset) : -1;
  tb::TEHandle te = reinterpret_cast<tb::DialogRecord*>(gWin)->textH;
  const std::string before = ItemText(gWin, field);
  const int32_t sel = te != nullptr ? std::max(0, (*te)->selEnd - (*te)->selStart) : 0;
  // The length is tested first, so a failed read, including one without a scrap handle, is refused
  // before the text is touched. The clipboard is examined beforehand because DialogPaste inserts
  // it unchecked.
  const bool refused = n < 0 || static_cast<int32_t>(before.size()) + n - sel > kMaxFieldText ||
                       IsMultiLineText(*scrap, n);
  if (scrap != nullptr) DisposeHdl(scrap);
  if (refused) {
    tb::SysBeep(1);
    return;
  }
  tb::DialogPaste(gWin);
  std::string after = ItemText(gWin, field);
  // The pasted piece may be a number and still spoil the text around it, so the whole field is
  // judged and its former text put back on failure.
  if (field == 11 && !ReadsAsQuantity(after)) {
    SetItemText(gWin, field, before);
    tb::SysBeep(1);
    return;
  }
  const size_t cr = after.find_first_of("\r\n");
  if (cr != std::string::npos) {
    after.resize(cr);
    SetItemText(gWin, field, after);
    tb::SysBeep(1);
  }
  if (gRec->editsPending != 0) {
    gRec->editsPending = 0;
    Enable(gWin, 6, true);
    Enable(gWin, 7, gRec->selected != 0);
  }
}

bool SaveCritWin(tb::WindowPtr window) {
  CritEditRec* rec = RecOf(window);
  if (rec == nullptr) return false;
  // SaveCritFile stores the shown entry first and shows its own alert on an error, so none is
  // raised here. The window stays marked as changed after a failure.
  if (SaveCritFile(rec) != 0) return false;
  SetWinChanged(window, false);
  return true;
}
