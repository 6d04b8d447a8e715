#include "platform/win32/dialog_boxes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/emulation/app_interface.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/text.h"
#include "platform/win32/file_find.h"
#include "platform/win32/gdi_dc.h"
#include "platform/win32/win_help.h"

namespace w32 {
namespace {

constexpr int kMaxControls = 255;
constexpr int kMaxItemId = 4095;  // controls of larger ids (and 0, 0xFFFF) come after, unnamed
constexpr size_t kMaxTemplateText = 1024;  // UTF-16 units of one text
constexpr WORD kButtonClass = 0x80, kEditClass = 0x81, kStaticClass = 0x82, kListBoxClass = 0x83;
constexpr WORD kComboBoxClass = 0x85;
constexpr int kMaxComboRows = 4096;
constexpr int16_t kFirstComboMenuId = 30000;  // the combo boxes' menus take free ids from here
constexpr int16_t kScrollBarWidth = 16;
constexpr WORD kEditChange = 0x0300;  // EN_CHANGE
constexpr uint8_t kF4KeyCode = 0x76;  // the virtual key code of F4

struct ControlTemplate {
  DWORD style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  WORD atom = 0;  // 0: a class given by name
  std::string className;  // that name
  std::string text;
};

struct DialogTemplate {
  DWORD style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::string title;
  std::vector<ControlTemplate> controls;
};

// Reads the template's little-endian fields, never past its bytes.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool Word(WORD* v) {
    if (at_ > n_ || n_ - at_ < 2) return false;
    *v = static_cast<WORD>(p_[at_] | (p_[at_ + 1] << 8));
    at_ += 2;
    return true;
  }
  bool Short(int16_t* v) {
    WORD w;
    if (!Word(&w)) return false;
    *v = static_cast<int16_t>(w);
    return true;
  }
  bool Dword(DWORD* v) {
    WORD lo, hi;
    if (!Word(&lo) || !Word(&hi)) return false;
    *v = (DWORD{hi} << 16) | lo;
    return true;
  }
  // A zero-terminated UTF-16 text.
  bool Text(std::u16string* out) {
    out->clear();
    for (;;) {
      WORD w;
      if (!Word(&w)) return false;
      if (w == 0) return true;
      if (out->size() >= kMaxTemplateText) return false;
      out->push_back(static_cast<char16_t>(w));
    }
  }
  // Nothing (0), an ordinal (0xFFFF then the number) or a text.
  bool TextOrOrdinal(WORD* ordinal, std::u16string* text) {
    WORD first;
    *ordinal = 0;
    text->clear();
    if (!Word(&first)) return false;
    if (first == 0) return true;
    if (first == 0xFFFF) return Word(ordinal);
    at_ -= 2;
    return Text(text);
  }
  bool Align4() {
    at_ = (at_ + 3) & ~size_t{3};
    return at_ <= n_;
  }
  size_t At() const { return at_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
};

// spans (optional): where each control's bytes begin (on its 4-byte boundary) and end.
bool ParseTemplate(const uint8_t* p, size_t n, DialogTemplate* t,
                   std::vector<std::pair<size_t, size_t>>* spans = nullptr) {
  Reader r(p, n);
  DWORD exStyle;
  WORD count, menuOrd, classOrd;
  std::u16string text, menu, cls;
  if (!r.Dword(&t->style) || !r.Dword(&exStyle) || !r.Word(&count) || !r.Short(&t->x) || !r.Short(&t->y) ||
      !r.Short(&t->cx) || !r.Short(&t->cy) || !r.TextOrOrdinal(&menuOrd, &menu) || !r.TextOrOrdinal(&classOrd, &cls) ||
      !r.Text(&text)) {
    return false;
  }
  if (count > kMaxControls || t->cx <= 0 || t->cy <= 0) return false;
  t->title = WideToWin1252(text);
  if (t->style & DS_SETFONT) {
    WORD points;
    std::u16string face;
    if (!r.Word(&points) || !r.Text(&face)) return false;
  }
  for (WORD i = 0; i < count; ++i) {
    ControlTemplate c;
    DWORD cEx;
    WORD extra;
    std::u16string className, title;
    WORD titleOrd;
    if (!r.Align4()) return false;
    const size_t start = r.At();
    if (!r.Dword(&c.style) || !r.Dword(&cEx) || !r.Short(&c.x) || !r.Short(&c.y) || !r.Short(&c.cx) ||
        !r.Short(&c.cy) || !r.Word(&c.id) || !r.TextOrOrdinal(&c.atom, &className) ||
        !r.TextOrOrdinal(&titleOrd, &title) || !r.Word(&extra)) {
      return false;
    }
    // Creation data is not used; it is skipped within the template.
    for (WORD k = 0; k < (extra + 1) / 2; ++k) {
      WORD skip;
      if (!r.Word(&skip)) return false;
    }
    if (c.cx < 0 || c.cy < 0) return false;
    if (spans != nullptr) spans->emplace_back(start, r.At());
    c.text = WideToWin1252(title);
    c.className = WideToWin1252(className);
    t->controls.push_back(c);
  }
  return true;
}

// The order of a sorted list box: letters alike whatever their case and accents (as a reader
// expects "Íslenska" among the I), then by the code page ignoring case.
int CompareForList(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto fa = tb::Win1252Upper(tb::Win1252StripDiacritic(static_cast<unsigned char>(a[i])));
    const auto fb = tb::Win1252Upper(tb::Win1252StripDiacritic(static_cast<unsigned char>(b[i])));
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return lstrcmpiA(a.c_str(), b.c_str());
}

void PutBE16(std::string& d, int32_t v) {
  d += static_cast<char>((v >> 8) & 0xFF);
  d += static_cast<char>(v & 0xFF);
}

// A rectangle of a port's local coordinates in global ones.
tb::Rect GlobalRectOf(tb::GrafPtr port, const tb::Rect& local) {
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(port);
  tb::Point tl{local.top, local.left}, br{local.bottom, local.right};
  tb::LocalToGlobal(&tl);
  tb::LocalToGlobal(&br);
  tb::SetPort(saved);
  return tb::Rect{tl.v, tl.h, br.v, br.h};
}

struct ListBox {
  int id = 0;
  HWND hwnd = nullptr;
  DWORD style = 0;
  tb::ListHandle list = nullptr;
  tb::Rect box{};  // the item's rectangle: the list, its scroll bar and a border
  std::vector<std::string> texts;
  std::vector<LPARAM> data;
};

// A drop-down list: a pop-up menu control over a menu of its own, one item per row.
struct ComboBox {
  tb::DialogPtr dialog = nullptr;
  int id = 0;
  HWND hwnd = nullptr;
  DWORD style = 0;
  int16_t menuId = 0;
  tb::MenuHandle menu = nullptr;
  tb::ControlHandle control = nullptr;
  std::vector<std::string> texts;
  std::vector<LPARAM> data;
  int cur = -1;  // the row shown, -1 none
  // The height the box was given (its template's, or a SetWindowPos size): the box itself stays one
  // line high and its list drops to fill the rest, as far as it has rows.
  int16_t dropped = 0;
  int16_t itemHeight = 12;  // a row of the list
  tb::WindowPtr dropWindow = nullptr;  // the list's window while it is dropped
  tb::ListHandle dropList = nullptr;
};

struct DialogBox {
  tb::DialogPtr dialog = nullptr;
  HWND hwnd = nullptr;
  DLGPROC proc = nullptr;
  bool ended = false;
  INT_PTR result = 0;
  bool closeBox = false;
  bool escape = false;
  bool doubleClick = false;
  std::vector<std::unique_ptr<ListBox>> lists;
  std::vector<std::unique_ptr<ComboBox>> combos;
  int comboFocus = 0;  // the combo box that has the keyboard (its id), 0 none
  std::vector<ControlTemplate> controls;
};

std::vector<DialogBox*> gBoxes;  // the dialog boxes up, the front one last

DialogBox* BoxOf(HWND dialog) {
  for (DialogBox* b : gBoxes) {
    if (b->hwnd == dialog) return b;
  }
  return nullptr;
}

ListBox* ListOf(HWND window, DialogBox** owner = nullptr) {
  for (DialogBox* b : gBoxes) {
    for (const auto& l : b->lists) {
      if (l->hwnd == window) {
        if (owner != nullptr) *owner = b;
        return l.get();
      }
    }
  }
  return nullptr;
}

ListBox* ListOfItem(tb::DialogPtr d, int16_t item) {
  for (DialogBox* b : gBoxes) {
    if (b->dialog != d) continue;
    for (const auto& l : b->lists) {
      if (l->id == item) return l.get();
    }
  }
  return nullptr;
}

ComboBox* ComboOf(HWND window) {
  for (DialogBox* b : gBoxes) {
    for (const auto& c : b->combos) {
      if (c->hwnd == window) return c.get();
    }
  }
  return nullptr;
}

ComboBox* ComboOfItem(const DialogBox& b, int item) {
  for (const auto& c : b.combos) {
    if (c->id == item) return c.get();
  }
  return nullptr;
}

// The rows of list and combo boxes: the text of an add message in Windows-1252 (false when missing
// or longer than 255 bytes), where a new row goes, and a row's text given out.
bool RowTextArg(LPARAM lParam, bool wide, std::string* text) {
  if (lParam == 0) return false;
  *text = wide ? WideToWin1252(reinterpret_cast<const char16_t*>(lParam)) : std::string(reinterpret_cast<const char*>(lParam));
  return text->size() <= 255;
}

int RowPlace(const std::vector<std::string>& texts, const std::string& text, bool sorted) {
  const int count = static_cast<int>(texts.size());
  if (!sorted) return count;
  int at = 0;
  while (at < count && CompareForList(texts[static_cast<size_t>(at)], text) <= 0) ++at;
  return at;
}

LRESULT RowTextLen(const std::string& text, bool wide) {
  return static_cast<LRESULT>(wide ? Win1252ToWide(text).size() : text.size());
}

LRESULT RowTextOut(const std::string& text, LPARAM out, bool wide) {
  if (wide) {
    const std::u16string w = Win1252ToWide(text);
    std::memcpy(reinterpret_cast<char16_t*>(out), w.c_str(), (w.size() + 1) * sizeof(char16_t));
    return static_cast<LRESULT>(w.size());
  }
  std::memcpy(reinterpret_cast<char*>(out), text.c_str(), text.size() + 1);
  return static_cast<LRESULT>(text.size());
}

// Shows a row (or none, -1) in the combo box.
void ShowComboRow(ComboBox* c, int row) {
  const int count = static_cast<int>(c->texts.size());
  c->cur = row >= 0 && row < count ? row : -1;
  for (int i = 0; c->menu != nullptr && i < count; ++i) {
    tb::CheckItem(c->menu, static_cast<int16_t>(i + 1), i == c->cur ? tb::kTrue : tb::kFalse);
  }
  if (c->control == nullptr) return;
  tb::SetControlMinimum(c->control, static_cast<int16_t>(c->cur >= 0 ? 1 : 0));
  tb::SetControlMaximum(c->control, static_cast<int16_t>(count));
  tb::SetControlValue(c->control, static_cast<int16_t>(c->cur + 1));
}

LRESULT ComboMessage(ComboBox* c, UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
  const int count = static_cast<int>(c->texts.size());
  const bool inRange = static_cast<intptr_t>(wParam) >= 0 && static_cast<intptr_t>(wParam) < count;
  const int row = static_cast<int>(wParam);
  switch (message) {
    case CB_ADDSTRING: {
      std::string text;
      if (c->menu == nullptr || count >= kMaxComboRows || !RowTextArg(lParam, wide, &text)) return CB_ERR;
      const int at = RowPlace(c->texts, text, (c->style & CBS_SORT) != 0);
      // A placeholder first, then the text as it stands: no character of it is read as a menu
      // metacharacter.
      tb::insertmenuitem(c->menu, "YY", static_cast<int16_t>(at));
      tb::setmenuitemtext(c->menu, static_cast<int16_t>(at + 1), text.c_str());
      c->texts.insert(c->texts.begin() + at, text);
      c->data.insert(c->data.begin() + at, 0);
      ShowComboRow(c, c->cur >= at ? c->cur + 1 : c->cur);
      return at;
    }
    case CB_DELETESTRING:
      if (!inRange) return CB_ERR;
      tb::DeleteMenuItem(c->menu, static_cast<int16_t>(row + 1));
      c->texts.erase(c->texts.begin() + row);
      c->data.erase(c->data.begin() + row);
      ShowComboRow(c, c->cur == row ? -1 : (c->cur > row ? c->cur - 1 : c->cur));
      return count - 1;
    case CB_RESETCONTENT:
      while (c->menu != nullptr && tb::CountMItems(c->menu) > 0) tb::DeleteMenuItem(c->menu, 1);
      c->texts.clear();
      c->data.clear();
      ShowComboRow(c, -1);
      return 0;
    case CB_GETCOUNT: return count;
    case CB_SETCURSEL:
      ShowComboRow(c, inRange ? row : -1);
      return inRange ? row : CB_ERR;
    case CB_GETCURSEL: return c->cur >= 0 ? c->cur : CB_ERR;
    case CB_SETITEMDATA:
      if (!inRange) return CB_ERR;
      c->data[static_cast<size_t>(row)] = lParam;
      return 0;
    case CB_GETITEMDATA: return inRange ? c->data[static_cast<size_t>(row)] : CB_ERR;
    case CB_GETLBTEXTLEN: return inRange ? RowTextLen(c->texts[static_cast<size_t>(row)], wide) : CB_ERR;
    case CB_GETLBTEXT:
      if (!inRange || lParam == 0) return CB_ERR;
      return RowTextOut(c->texts[static_cast<size_t>(row)], lParam, wide);
    case CB_GETITEMHEIGHT: return c->itemHeight;
    case CB_GETDROPPEDSTATE: return c->dropWindow != nullptr ? 1 : 0;
    case CB_GETDROPPEDCONTROLRECT: {
      // The box with its list dropped, in screen coordinates.
      RECT* out = reinterpret_cast<RECT*>(lParam);
      if (out == nullptr || !GetWindowRect(c->hwnd, out)) return CB_ERR;
      out->bottom = std::max<LONG>(out->bottom, out->top + c->dropped);
      return 1;
    }
    default: return 0;
  }
}

// A size given to a combo box (SetWindowPos) is the height of the box with its list dropped; the box
// keeps its height.
void ComboSizeHook(HWND child, int* cy) {
  ComboBox* c = ComboOf(child);
  if (c == nullptr) return;
  c->dropped = static_cast<int16_t>(std::clamp(*cy, 0, 16000));
  tb::Rect r{};
  GetChildRect(child, &r);
  *cy = r.bottom - r.top;
}

// The combo box's rectangle: its item's, which the dialog may have moved (SetWindowPos); the control
// follows it.
tb::Rect ComboRect(ComboBox* c) {
  int16_t type = 0;
  tb::Handle unused = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(c->dialog, static_cast<int16_t>(c->id), &type, &unused, &r);
  if (c->control != nullptr && std::memcmp(&r, &(*c->control)->contrlRect, sizeof r) != 0) {
    tb::MoveControl(c->control, r.left, r.top);
    tb::SizeControl(c->control, static_cast<int16_t>(r.right - r.left), static_cast<int16_t>(r.bottom - r.top));
  }
  return r;
}

// The list box's rectangle: its item's, which the dialog may have moved (SetWindowPos); the list,
// its scroll bar and its border follow it.
tb::Rect ListBoxRect(tb::DialogPtr d, ListBox* l) {
  int16_t type = 0;
  tb::Handle unused = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(d, static_cast<int16_t>(l->id), &type, &unused, &r);
  if (l->list == nullptr || std::memcmp(&r, &l->box, sizeof r) == 0) return l->box;
  l->box = r;
  tb::Rect view = r;
  tb::InsetRect(&view, 1, 1);
  if (l->style & WS_VSCROLL) view.right = static_cast<int16_t>(view.right - kScrollBarWidth);
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(d);
  (*l->list)->rView.left = view.left;
  (*l->list)->rView.top = view.top;
  tb::LSize(static_cast<int16_t>(std::max(0, view.right - view.left)), static_cast<int16_t>(std::max(0, view.bottom - view.top)),
            l->list);
  tb::SetPort(saved);
  return l->box;
}

// The list box's user item: the list, and a border round it.
void DrawListBox(tb::DialogPtr d, int16_t item) {
  ListBox* l = ListOfItem(d, item);
  if (l == nullptr || l->list == nullptr) return;
  ListBoxRect(d, l);
  if (l->style & WS_BORDER) tb::FrameRect(&l->box);
  tb::LUpdate(nullptr, l->list);
  if ((*l->list)->vScroll != nullptr) tb::Draw1Control((*l->list)->vScroll);
}

// The one selected row of a list of count rows (none for -1), scrolled into view.
void SelectListRow(tb::ListHandle list, int row, int count) {
  tb::Cell c{0, 0};
  while (tb::LGetSelect(true, &c, list)) {
    tb::LSetSelect(false, c, list);
    ++c.v;
  }
  if (row >= 0 && row < count) {
    tb::LSetSelect(true, tb::Cell{static_cast<int16_t>(row), 0}, list);
    tb::LAutoScroll(list);
  }
}

void SetRow(ListBox* l, int row) { SelectListRow(l->list, row, static_cast<int>(l->texts.size())); }

// The list definition of owner-drawn list boxes: a row is drawn by the dialog procedure (the list's
// refCon names its list box, which is looked up among the boxes up before it is used).
constexpr int16_t kOwnerDrawListDef = 310;

void OwnerDrawListDef(int16_t message, tb::Boolean select, tb::Rect* rect, tb::Cell cell, int16_t, int16_t,
                      tb::ListHandle list) {
  if ((message != tb::lDrawMsg && message != tb::lHiliteMsg) || rect == nullptr || list == nullptr) return;
  // The list is a list box's, or the dropped list of a combo box (drawn in the list's own window).
  DialogBox* owner = nullptr;
  DRAWITEMSTRUCT dis{};
  const std::vector<LPARAM>* data = nullptr;
  auto take = [&](DialogBox* b, UINT type, int id, HWND hwnd, const std::vector<LPARAM>& values, tb::GrafPtr port) {
    owner = b;
    data = &values;
    dis.CtlType = type;
    dis.CtlID = static_cast<UINT>(id);
    dis.hwndItem = hwnd;
    dis.hDC = GetPortContext(port, 0);
  };
  for (DialogBox* b : gBoxes) {
    for (const auto& one : b->lists) {
      if (one->list == list) take(b, ODT_LISTBOX, one->id, one->hwnd, one->data, b->dialog);
    }
    for (const auto& one : b->combos) {
      if (one->dropList == list && one->dropWindow != nullptr) {
        take(b, ODT_COMBOBOX, one->id, one->hwnd, one->data, one->dropWindow);
      }
    }
  }
  const int row = cell.v;
  if (owner == nullptr || owner->proc == nullptr || row < 0 || row >= static_cast<int>(data->size())) return;
  dis.itemID = static_cast<UINT>(row);
  dis.itemAction = message == tb::lDrawMsg ? ODA_DRAWENTIRE : ODA_SELECT;
  dis.itemState = select ? ODS_SELECTED | ODS_FOCUS : 0;
  dis.rcItem = RECT{rect->left, rect->top, rect->right, rect->bottom};
  dis.itemData = static_cast<uintptr_t>((*data)[static_cast<size_t>(row)]);
  owner->proc(owner->hwnd, WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
}

LRESULT ListMessage(ListBox* l, UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
  const int count = static_cast<int>(l->texts.size());
  const bool inRange = static_cast<intptr_t>(wParam) >= 0 && static_cast<intptr_t>(wParam) < count;
  const int row = static_cast<int>(wParam);
  switch (message) {
    case LB_ADDSTRING: {
      std::string text;
      if (count >= tb::kMaxListCells - 1 || !RowTextArg(lParam, wide, &text)) return LB_ERR;
      const int at = RowPlace(l->texts, text, (l->style & LBS_SORT) != 0);
      // The row is known before the list draws it (an owner-drawn row is drawn from it).
      l->texts.insert(l->texts.begin() + at, text);
      l->data.insert(l->data.begin() + at, 0);
      if (tb::LAddRow(1, static_cast<int16_t>(at), l->list) < 0) {
        l->texts.erase(l->texts.begin() + at);
        l->data.erase(l->data.begin() + at);
        return LB_ERR;
      }
      tb::LSetCell(text.data(), static_cast<int16_t>(text.size()), tb::Cell{static_cast<int16_t>(at), 0}, l->list);
      return at;
    }
    case LB_DELETESTRING:
      if (!inRange) return LB_ERR;
      l->texts.erase(l->texts.begin() + row);
      l->data.erase(l->data.begin() + row);
      tb::LDelRow(1, static_cast<int16_t>(row), l->list);
      return count - 1;
    case LB_RESETCONTENT:
      l->texts.clear();
      l->data.clear();
      tb::LDelRow(0, 0, l->list);
      return 0;
    case LB_GETCOUNT: return count;
    case LB_SETCURSEL:
      if (static_cast<intptr_t>(wParam) == -1) {
        SetRow(l, -1);
        return LB_ERR;
      }
      if (!inRange) return LB_ERR;
      SetRow(l, row);
      return row;
    case LB_GETCURSEL: {
      tb::Cell c{0, 0};
      return tb::LGetSelect(true, &c, l->list) ? c.v : LB_ERR;
    }
    case LB_SETITEMDATA:
      if (!inRange) return LB_ERR;
      l->data[static_cast<size_t>(row)] = lParam;
      // An owner-drawn row may look different with its new value.
      if (l->style & LBS_OWNERDRAWFIXED) tb::LDraw(tb::Cell{static_cast<int16_t>(row), 0}, l->list);
      return 0;
    case LB_GETITEMDATA: return inRange ? l->data[static_cast<size_t>(row)] : LB_ERR;
    case LB_GETTEXTLEN: return inRange ? RowTextLen(l->texts[static_cast<size_t>(row)], wide) : LB_ERR;
    case LB_GETTEXT:
      if (!inRange || lParam == 0) return LB_ERR;
      return RowTextOut(l->texts[static_cast<size_t>(row)], lParam, wide);
    default: return 0;
  }
}

// ---- The dropped list of a combo box ----

// The next row after `from` (going round) whose text starts with the letter ch, whatever its case;
// `from` when none does.
int NextRowStartingWith(const ComboBox* c, int from, uint8_t ch) {
  const int count = static_cast<int>(c->texts.size());
  const auto wanted = tb::Win1252Upper(ch);
  for (int k = 1; k <= count; ++k) {
    const int r = ((from < 0 ? -1 : from) + k + count) % count;
    const std::string& t = c->texts[static_cast<size_t>(r)];
    if (!t.empty() && tb::Win1252Upper(static_cast<unsigned char>(t[0])) == wanted) return r;
  }
  return from;
}


void DrawDropList(ComboBox* c) {
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(c->dropWindow);
  tb::EraseRect(&c->dropWindow->portRect);
  tb::LUpdate(nullptr, c->dropList);
  if ((*c->dropList)->vScroll != nullptr) tb::Draw1Control((*c->dropList)->vScroll);
  tb::SetPort(saved);
}

// The row of the dropped list under a global point, -1 when the point is not on a row.
int DropRowAt(ComboBox* c, tb::Point where) {
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(c->dropWindow);
  tb::GlobalToLocal(&where);
  tb::SetPort(saved);
  const tb::ListRec& l = **c->dropList;
  if (!tb::PtInRect(where, &l.rView) || l.cellSize.v <= 0) return -1;
  const int row = l.visible.top + (where.v - l.rView.top) / l.cellSize.v;
  return row >= 0 && row < static_cast<int>(c->texts.size()) ? row : -1;
}

int DropRow(ComboBox* c) {
  tb::Cell cell{0, 0};
  return tb::LGetSelect(true, &cell, c->dropList) ? cell.v : -1;
}

// The list window: its rows, the row shown selected and in view, and a scroll bar when they do not
// all fit. False when it cannot be made.
bool MakeDropList(DialogBox* b, ComboBox* c) {
  const int count = static_cast<int>(c->texts.size());
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(c->dropWindow);
  tb::TextFont(b->dialog->txFont);
  tb::TextSize(b->dialog->txSize);
  tb::Rect view = c->dropWindow->portRect;
  const bool scroll = count * c->itemHeight > view.bottom - view.top;
  if (scroll) view.right = static_cast<int16_t>(view.right - kScrollBarWidth);
  const tb::ListBounds none{0, 0, 0, 1};
  const tb::Point cell{c->itemHeight, static_cast<int16_t>(std::max(1, view.right - view.left))};
  const bool ownerDrawn = (c->style & CBS_OWNERDRAWFIXED) != 0;
  if (ownerDrawn) tb::RegisterListDef(kOwnerDrawListDef, OwnerDrawListDef);
  c->dropList = tb::LNew(&view, &none, cell, ownerDrawn ? kOwnerDrawListDef : 0, c->dropWindow, tb::kFalse, tb::kFalse,
                         tb::kFalse, scroll ? tb::kTrue : tb::kFalse);
  tb::SetPort(saved);
  if (c->dropList == nullptr) return false;
  (*c->dropList)->selFlags = tb::lOnlyOne;
  if (count > 0 && tb::LAddRow(static_cast<int16_t>(count), 0, c->dropList) < 0) return false;
  for (int i = 0; i < count; ++i) {
    const std::string& t = c->texts[static_cast<size_t>(i)];
    tb::LSetCell(t.data(), static_cast<int16_t>(t.size()), tb::Cell{static_cast<int16_t>(i), 0}, c->dropList);
  }
  SelectListRow(c->dropList, c->cur, count);
  tb::LSetDrawingMode(tb::kTrue, c->dropList);
  return true;
}

// The combo box drops its list: the dialog hears CBN_DROPDOWN first (it may size the list's window,
// a top-level window of class "ComboLBox" as wide as the box), then the list shows below the box, or
// above it when it does not fit below and there is more room above. The list follows the mouse and
// the keys until it closes: a click on a row (or a release on one, after the press that dropped it)
// chooses the row, Return (or Alt+Up, Alt+Down, F4) the highlighted one; Escape or a click anywhere
// else closes it as it was. A row chosen that is not the one shown is shown and told with
// CBN_SELCHANGE; CBN_CLOSEUP follows whenever the list closes.
void DropCombo(DialogBox* b, ComboBox* c, const tb::Rect& local, bool pressed) {
  if (c->dropWindow != nullptr) return;
  const int count = static_cast<int>(c->texts.size());
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  const tb::Rect global = GlobalRectOf(b->dialog, local);
  const tb::Point tl{global.top, global.left}, br{global.bottom, global.right};
  const int boxHeight = br.v - tl.v;
  // As many rows as the dropped height leaves room for below the box, at least one, at most all.
  const int rows = std::clamp((c->dropped - boxHeight - 2) / std::max<int>(c->itemHeight, 1), 1, std::max(count, 1));
  const tb::Rect content{static_cast<int16_t>(br.v + 1), static_cast<int16_t>(tl.h + 1),
                         static_cast<int16_t>(br.v + 1 + rows * c->itemHeight), static_cast<int16_t>(br.h - 1)};
  static const unsigned char kNoTitle[1] = {0};
  c->dropWindow = tb::NewCWindow(nullptr, &content, kNoTitle, tb::kFalse, tb::plainDBox, tb::kFrontmost, tb::kFalse, 0);
  if (c->dropWindow == nullptr) return;
  HWND list = GetWindowHWND(c->dropWindow);
  SetHostWindowClass(list, "ComboLBox");
  if (tb::IsValidControl(c->control)) tb::HiliteControl(c->control, tb::inPopUpMenu);
  b->proc(b->hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(c->id), CBN_DROPDOWN), reinterpret_cast<LPARAM>(c->hwnd));
  // Placed where its height (as the dialog may have set it) fits on the screen.
  const tb::Rect screen = tb::qd.screenBits.bounds;
  RECT r{};
  GetWindowRect(list, &r);
  int height = std::max<int>(r.bottom - r.top, 3);
  const int below = screen.bottom - br.v, above = tl.v - screen.top;
  int top = br.v;
  if (height > below && above > below) {
    height = std::min(height, above);
    top = tl.v - height;
  } else {
    height = std::min(height, std::max(below, 3));
  }
  SetWindowPos(list, nullptr, tl.h, top, br.h - tl.h, height, SWP_NOZORDER);
  int chosen = -1;
  if (!b->ended && MakeDropList(b, c)) {
    // What the dialog has still to draw is drawn first: its updates wait while the list is up.
    tb::BeginUpdate(b->dialog);
    tb::UpdateDialog(b->dialog, b->dialog->visRgn);
    tb::EndUpdate(b->dialog);
    tb::ShowWindow(c->dropWindow);
    DrawDropList(c);
    const tb::EventMask mask = static_cast<tb::EventMask>(tb::mDownMask | tb::mUpMask | tb::keyDownMask | tb::autoKeyMask);
    auto highlight = [&](int row) {
      if (row < 0 || row >= count || row == DropRow(c)) return;
      SelectListRow(c->dropList, row, count);
      DrawDropList(c);
    };
    for (bool open = true; open;) {
      tb::EventRecord e{};
      if (!tb::WaitNextEvent(mask, &e, 1, nullptr)) continue;
      if (e.what == tb::mouseDown) {
        tb::WindowPtr w = nullptr;
        tb::FindWindow(e.where, &w);
        if (w != c->dropWindow) {
          open = false;  // a click elsewhere closes the list as it was
        } else if (DropRowAt(c, e.where) >= 0) {
          pressed = true;
          highlight(DropRowAt(c, e.where));
        } else {
          tb::Point at = e.where;
          tb::SetPort(c->dropWindow);
          tb::GlobalToLocal(&at);
          tb::LClick(at, e.modifiers, c->dropList);  // the scroll bar
          tb::SetPort(saved);
          DrawDropList(c);
        }
      } else if (e.what == tb::mouseUp) {
        // A release on a row chooses it; the release of the press that dropped the list, anywhere
        // else, leaves it open.
        const int row = pressed ? DropRowAt(c, e.where) : -1;
        pressed = false;
        if (row >= 0) {
          chosen = row;
          open = false;
        }
      } else {
        const auto ch = static_cast<uint8_t>(e.message & tb::charCodeMask);
        const auto key = static_cast<uint8_t>((e.message & tb::keyCodeMask) >> 8);
        const int at = DropRow(c);
        const int page = std::max(1, (*c->dropList)->visible.bottom - (*c->dropList)->visible.top - 1);
        const bool alt = (e.modifiers & tb::optionKey) != 0;
        if (ch == 27) {
          open = false;
        } else if (ch == 13 || ch == 3 || key == kF4KeyCode || (alt && (ch == 0x1E || ch == 0x1F))) {
          chosen = at;
          open = false;
        } else if (ch == 0x1E) {
          highlight(std::max(at - 1, 0));
        } else if (ch == 0x1F) {
          highlight(std::min(at + 1, count - 1));
        } else if (ch == 0x0B) {
          highlight(std::max(at - page, 0));
        } else if (ch == 0x0C) {
          highlight(std::min(at + page, count - 1));
        } else if (ch == 0x01) {
          highlight(0);
        } else if (ch == 0x04) {
          highlight(count - 1);
        } else if (ch > 0x20 && ch != 0x7F) {
          highlight(NextRowStartingWith(c, at, ch));
        }
      }
    }
  }
  if (c->dropList != nullptr) tb::LDispose(c->dropList);
  c->dropList = nullptr;
  tb::DisposeWindow(c->dropWindow);
  c->dropWindow = nullptr;
  tb::SetPort(saved);
  if (tb::IsValidControl(c->control)) tb::HiliteControl(c->control, 0);
  if (chosen >= 0 && chosen != c->cur) {
    ShowComboRow(c, chosen);
    b->proc(b->hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(c->id), CBN_SELCHANGE), reinterpret_cast<LPARAM>(c->hwnd));
  }
  if (!b->ended) {
    b->proc(b->hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(c->id), CBN_CLOSEUP), reinterpret_cast<LPARAM>(c->hwnd));
  }
}

// The keyboard of the combo box that has it: the arrows move one row, Home and End to the first and
// the last, a letter to the next row that starts with it; Alt+Down (or F4) drops the list. True when
// the key was the combo box's.
bool ComboKey(DialogBox* b, uint8_t ch, uint8_t key, tb::EventModifiers modifiers) {
  ComboBox* c = ComboOfItem(*b, b->comboFocus);
  if (c == nullptr || !IsWindowEnabled(c->hwnd)) return false;
  if (key == kF4KeyCode || ((modifiers & tb::optionKey) != 0 && ch == 0x1F)) {
    DropCombo(b, c, ComboRect(c), false);
    return true;
  }
  const int count = static_cast<int>(c->texts.size());
  int row = -2;
  switch (ch) {
    case 0x1E: row = std::max(c->cur - 1, 0); break;  // up arrow
    case 0x1F: row = std::min(c->cur + 1, count - 1); break;  // down arrow
    case 0x01: row = 0; break;  // Home
    case 0x04: row = count - 1; break;  // End
    default:
      if (ch > 0x20 && ch != 0x7F) row = NextRowStartingWith(c, c->cur, ch);
      break;
  }
  if (row == -2) return false;
  if (count > 0 && row >= 0 && row != c->cur) {
    ShowComboRow(c, row);
    b->proc(b->hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(c->id), CBN_SELCHANGE), reinterpret_cast<LPARAM>(c->hwnd));
  }
  return true;
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool wide) {
  if (ListBox* l = ListOf(window)) return ListMessage(l, message, wParam, lParam, wide);
  if (ComboBox* c = ComboOf(window)) return ComboMessage(c, message, wParam, lParam, wide);
  if (DialogBox* b = BoxOf(window)) return b->proc != nullptr ? b->proc(window, message, wParam, lParam) : 0;
  return 0;
}

// The control that has the keyboard: the combo box that took it, else the edit text with the caret;
// nil when none has.
HWND FocusedControl(DialogBox* b) {
  if (b->comboFocus != 0) return GetDlgItem(b->hwnd, b->comboFocus);
  const int16_t edit = reinterpret_cast<tb::DialogPeek>(b->dialog)->editField;
  return edit >= 0 ? GetDlgItem(b->hwnd, edit + 1) : nullptr;
}

// Help requests go to the dialog procedure: the release of the secondary button over the dialog as
// WM_CONTEXTMENU (the control under the mouse, else the dialog, and the mouse's place), and the F1
// key as WM_HELP with the control that has the keyboard and the middle of that control (the mouse's
// place when no control has it). The popup that help may show goes to that place.
bool DeliverHelp(DialogBox* b, const tb::EventRecord& e) {
  constexpr uint8_t kF1KeyCode = 0x7A;
  if (e.what == tb::app2Evt) {
    tb::WindowPtr w = nullptr;
    if (tb::FindWindow(e.where, &w) != tb::inContent || w != b->dialog) return false;
    tb::GrafPtr saved = nullptr;
    tb::GetPort(&saved);
    tb::SetPort(b->dialog);
    tb::Point local = e.where;
    tb::GlobalToLocal(&local);
    tb::SetPort(saved);
    const int16_t item = static_cast<int16_t>(tb::FindDialogItem(b->dialog, local) + 1);
    HWND target = item >= 1 ? GetDlgItem(b->hwnd, item) : nullptr;
    SetHelpPopupPlace(e.where);
    b->proc(b->hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target != nullptr ? target : b->hwnd),
            MAKELPARAM(e.where.h, e.where.v));
    return true;
  }
  if (e.what != tb::keyDown || ((e.message & tb::keyCodeMask) >> 8) != kF1KeyCode) return false;
  HWND focus = FocusedControl(b);
  tb::Point at = e.where;
  tb::Rect r{};
  if (focus != nullptr && tb::GetDialogItemGlobalRect(b->dialog, static_cast<int16_t>(GetDlgCtrlID(focus)), &r)) {
    at = tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
  }
  HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, focus != nullptr ? GetDlgCtrlID(focus) : 0,
                focus != nullptr ? static_cast<HANDLE>(focus) : static_cast<HANDLE>(b->hwnd), 0, POINT{at.h, at.v}};
  SetHelpPopupPlace(at);
  b->proc(b->hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  return true;
}

// Clicks in list boxes and the close box, the Escape key and help requests are the dialog box's own.
tb::Boolean Filter(tb::DialogPtr d, tb::EventRecord* e, int16_t* itemHit) {
  if (gBoxes.empty() || gBoxes.back()->dialog != d) return tb::kFalse;
  DialogBox* b = gBoxes.back();
  if (DeliverHelp(b, *e)) {
    *itemHit = 0;
    return tb::kTrue;
  }
  if (e->what == tb::mouseDown) {
    tb::WindowPtr w = nullptr;
    const int16_t part = tb::FindWindow(e->where, &w);
    if (w == d && part == tb::inGoAway) {
      if (tb::TrackGoAway(d, e->where)) {
        b->closeBox = true;
        *itemHit = 0;
        return tb::kTrue;
      }
      e->what = tb::nullEvent;
      return tb::kFalse;
    }
    if (w == d && part == tb::inContent) {
      tb::GrafPtr saved = nullptr;
      tb::GetPort(&saved);
      tb::SetPort(d);
      tb::Point local = e->where;
      tb::GlobalToLocal(&local);
      tb::SetPort(saved);
      for (const auto& c : b->combos) {
        if (c->control == nullptr || !IsWindowEnabled(c->hwnd)) continue;
        const tb::Rect box = ComboRect(c.get());
        if (!tb::PtInRect(local, &box)) continue;
        b->comboFocus = c->id;
        DropCombo(b, c.get(), box, true);
        *itemHit = 0;
        return tb::kTrue;
      }
      for (const auto& l : b->lists) {
        const tb::Rect box = ListBoxRect(d, l.get());
        if (tb::PtInRect(local, &box)) {
          b->doubleClick = tb::LClick(local, e->modifiers, l->list) != 0;
          *itemHit = static_cast<int16_t>(l->id);
          return tb::kTrue;
        }
      }
    }
  }
  if ((e->what == tb::keyDown || e->what == tb::autoKey) && b->comboFocus != 0) {
    const auto ch = static_cast<uint8_t>(e->message & tb::charCodeMask);
    if (ch == 9) b->comboFocus = 0;  // Tab gives the keyboard back
    const auto key = static_cast<uint8_t>((e->message & tb::keyCodeMask) >> 8);
    if ((e->modifiers & tb::cmdKey) == 0 && ComboKey(b, ch, key, e->modifiers)) {
      *itemHit = 0;
      return tb::kTrue;
    }
  }
  if ((e->what == tb::keyDown || e->what == tb::autoKey) && (e->message & tb::charCodeMask) == 27) {
    b->escape = true;
    *itemHit = 0;
    return tb::kTrue;
  }
  return tb::kFalse;
}

// The 'WDLG' resource of the module: by name, or by number.
tb::Handle TemplateResource(HINSTANCE instance, LPCSTR name) {
  const int16_t file = GetModuleResFile(instance);
  if (file <= 0 || name == nullptr) return nullptr;
  const int16_t saved = tb::CurResFile();
  tb::UseResFile(file);
  tb::Handle h = nullptr;
  const auto number = reinterpret_cast<uintptr_t>(name);
  if (number < 0x10000) {
    h = tb::Get1Resource(tb::FourCC("WDLG"), static_cast<int16_t>(number));
  } else {
    tb::Str255 pname;
    tb::CopyCStringToPascal(name, pname);
    h = tb::Get1NamedResource(tb::FourCC("WDLG"), pname);
  }
  tb::UseResFile(saved);
  return h;
}

}  // namespace

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam) {
  tb::Handle res = TemplateResource(instance, templateName);
  if (res == nullptr || *res == nullptr) return -1;
  // The template is read into a copy: the resource may be purged while the dialog runs.
  const std::string bytes(*res, static_cast<size_t>(tb::GetHandleSize(res)));
  return DialogBoxTemplateA(bytes.data(), bytes.size(), owner, proc, initParam);
}

INT_PTR DialogBoxTemplateA(const void* bytes, size_t size, HWND owner, DLGPROC proc, LPARAM initParam,
                           int16_t resId) {
  DialogTemplate t;
  if (bytes == nullptr || proc == nullptr || !ParseTemplate(static_cast<const uint8_t*>(bytes), size, &t)) return -1;
  // Dialog units: a quarter of the dialog font's average character width (the application
  // interface may scale it) and an eighth of its height.
  const LONG base = GetDialogBaseUnits();
  TEXTMETRICA tm{};
  tm.tmAveCharWidth = LOWORD(static_cast<uintptr_t>(base));
  tm.tmHeight = HIWORD(static_cast<uintptr_t>(base));
  const int32_t scale = emu::CallDlgFontScale(&tm);
  auto X = [&](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v * tm.tmAveCharWidth / scale, -8000, 8000)); };
  auto Y = [&](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v * tm.tmHeight / 8, -8000, 8000)); };

  // Item n is the control with id n; ids between are empty user items out of sight, and controls
  // without such an id follow.
  auto Named = [](const ControlTemplate& c) { return c.id >= 1 && c.id <= kMaxItemId; };
  int maxId = 0;
  for (const ControlTemplate& c : t.controls) {
    if (Named(c)) maxId = std::max<int>(maxId, c.id);
  }
  std::vector<const ControlTemplate*> byItem(static_cast<size_t>(maxId) + 1, nullptr);
  for (const ControlTemplate& c : t.controls) {
    if (!Named(c)) continue;
    if (byItem[c.id] != nullptr) return -1;  // two controls with one id
    byItem[c.id] = &c;
  }
  for (const ControlTemplate& c : t.controls) {
    if (!Named(c)) byItem.push_back(&c);
  }
  const int itemCount = static_cast<int>(byItem.size()) - 1;
  std::string ditl;
  PutBE16(ditl, itemCount - 1);
  int16_t defaultItem = 1;
  for (int id = 1; id <= itemCount; ++id) {
    const ControlTemplate* c = byItem[static_cast<size_t>(id)];
    tb::Rect r{-100, 16384, -90, 16394};
    uint8_t type = tb::userItem | tb::itemDisable;
    std::string text;
    if (c != nullptr) {
      r = tb::Rect{Y(c->y), X(c->x), static_cast<int16_t>(Y(c->y) + Y(c->cy)), static_cast<int16_t>(X(c->x) + X(c->cx))};
      const DWORD kind = c->style & 0xF;
      switch (c->atom) {
        case kButtonClass:
          if (kind == 2 || kind == 3) type = tb::ctrlItem + tb::chkCtrl;
          else if (kind == 4 || kind == 9) type = tb::ctrlItem + tb::radCtrl;
          else if (kind == 7) type = tb::statText | tb::itemDisable;
          else type = tb::ctrlItem + tb::btnCtrl;
          if (kind == BS_DEFPUSHBUTTON) defaultItem = static_cast<int16_t>(id);
          text = c->text;
          break;
        case kEditClass: type = tb::editText; text = c->text; break;
        case kStaticClass: type = tb::statText | tb::itemDisable; text = c->text; break;
        case kListBoxClass: type = tb::userItem; break;
        case kComboBoxClass:
          // The template's height includes the dropped list: the box itself is one line.
          type = tb::userItem;
          r.bottom = static_cast<int16_t>(r.top + std::min<int32_t>(r.bottom - r.top, Y(13)));
          break;
        default: type = tb::userItem | tb::itemDisable; break;
      }
    }
    if (text.size() > 255) text.resize(255);
    PutBE16(ditl, 0);
    PutBE16(ditl, 0);
    PutBE16(ditl, r.top);
    PutBE16(ditl, r.left);
    PutBE16(ditl, r.bottom);
    PutBE16(ditl, r.right);
    ditl += static_cast<char>(type);
    ditl += static_cast<char>(text.size());
    ditl += text;
    if (ditl.size() % 2 != 0) ditl += '\0';
  }
  tb::Handle items = nullptr;
  if (itemCount > 0 && tb::PtrToHand(ditl.data(), &items, static_cast<int32_t>(ditl.size())) != tb::noErr) return -1;

  // Placed at its units from the screen's top left, or centred.
  const tb::Rect screen = tb::qd.screenBits.bounds;
  const int16_t w = X(t.cx), h = Y(t.cy);
  tb::Rect bounds{static_cast<int16_t>(screen.top + 20 + Y(t.y)), static_cast<int16_t>(screen.left + X(t.x)), 0, 0};
  if ((t.style & DS_CENTER) || bounds.left + w > screen.right || bounds.top + h > screen.bottom) {
    bounds.left = static_cast<int16_t>(screen.left + std::max(0, (screen.right - screen.left - w) / 2));
    bounds.top = static_cast<int16_t>(screen.top + std::max(20, (screen.bottom - screen.top - h) / 3));
  }
  bounds.bottom = static_cast<int16_t>(bounds.top + h);
  bounds.right = static_cast<int16_t>(bounds.left + w);
  tb::Str255 title;
  tb::CopyCStringToPascal(t.title.c_str(), title);
  (void)owner;
  tb::DialogPtr d = tb::NewDialog(nullptr, &bounds, title, tb::kTrue, tb::movableDBoxProc, tb::kFrontmost,
                                  (t.style & WS_SYSMENU) != 0 ? tb::kTrue : tb::kFalse, 0, items);
  if (items != nullptr) tb::DisposeHandle(items);
  if (d == nullptr) return -1;
  reinterpret_cast<tb::DialogPeek>(d)->aDefItem = defaultItem;
  reinterpret_cast<tb::DialogPeek>(d)->resID = resId;

  DialogBox box;
  box.dialog = d;
  box.hwnd = GetWindowHWND(d);
  box.proc = proc;
  box.controls = t.controls;
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  tb::SetPort(d);
  for (const ControlTemplate& c : t.controls) {
    if (c.atom != kListBoxClass || !Named(c)) continue;
    auto l = std::make_unique<ListBox>();
    l->id = c.id;
    l->style = c.style;
    l->hwnd = GetDlgItem(box.hwnd, c.id);
    int16_t type = 0;
    tb::Handle unused = nullptr;
    tb::GetDialogItem(d, static_cast<int16_t>(c.id), &type, &unused, &l->box);
    tb::SetDialogItem(d, static_cast<int16_t>(c.id), tb::userItem, reinterpret_cast<tb::Handle>(&DrawListBox), &l->box);
    tb::Rect view = l->box;
    tb::InsetRect(&view, 1, 1);
    if (c.style & WS_VSCROLL) view.right = static_cast<int16_t>(view.right - kScrollBarWidth);
    const tb::ListBounds none{0, 0, 0, 1};
    const tb::Point cell{static_cast<int16_t>(std::max<LONG>(tm.tmHeight, 12)), static_cast<int16_t>(view.right - view.left)};
    const bool ownerDrawn = (c.style & LBS_OWNERDRAWFIXED) != 0;
    if (ownerDrawn) tb::RegisterListDef(kOwnerDrawListDef, OwnerDrawListDef);
    l->list = tb::LNew(&view, &none, cell, ownerDrawn ? kOwnerDrawListDef : 0, d, tb::kTrue, tb::kFalse, tb::kFalse,
                       (c.style & WS_VSCROLL) ? tb::kTrue : tb::kFalse);
    if (l->list == nullptr) continue;
    (*l->list)->selFlags = tb::lOnlyOne;
    box.lists.push_back(std::move(l));
  }
  for (const ControlTemplate& c : t.controls) {
    if (c.atom != kComboBoxClass || !Named(c)) continue;
    auto cb = std::make_unique<ComboBox>();
    cb->dialog = d;
    cb->id = c.id;
    cb->style = c.style;
    cb->hwnd = GetDlgItem(box.hwnd, c.id);
    cb->dropped = Y(c.cy);
    cb->itemHeight = static_cast<int16_t>(std::clamp<LONG>(tm.tmHeight, 12, 200));
    int16_t type = 0;
    tb::Handle unused = nullptr;
    tb::Rect r{};
    tb::GetDialogItem(d, static_cast<int16_t>(c.id), &type, &unused, &r);
    cb->menuId = kFirstComboMenuId;
    while (cb->menuId < 32767 && tb::GetMenuHandle(cb->menuId) != nullptr) ++cb->menuId;
    static const unsigned char kNoTitle[1] = {0};
    cb->menu = tb::NewMenu(cb->menuId, kNoTitle);
    if (cb->menu == nullptr) continue;
    tb::InsertMenu(cb->menu, tb::hierMenu);
    cb->control = tb::NewControl(d, &r, kNoTitle, tb::kTrue, 0, cb->menuId, 0,
                                 static_cast<int16_t>(tb::popupMenuProc + tb::popupFixedWidth), 0);
    if (cb->control != nullptr) {
      tb::SetDialogItem(d, static_cast<int16_t>(c.id), tb::ctrlItem + tb::resCtrl, reinterpret_cast<tb::Handle>(cb->control), &r);
    }
    ShowComboRow(cb.get(), -1);
    box.combos.push_back(std::move(cb));
  }
  tb::SetPort(savedPort);

  SetChildSizeHook(ComboSizeHook);
  gBoxes.push_back(&box);
  HWND focus = nullptr;
  for (const ControlTemplate& c : t.controls) {
    if (c.atom != kStaticClass) {
      focus = GetDlgItem(box.hwnd, c.id);
      break;
    }
  }
  proc(box.hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), initParam);
  while (!box.ended) {
    int16_t hit = 0;
    box.closeBox = box.escape = box.doubleClick = false;
    for (auto& cb : box.combos) ComboRect(cb.get());  // where the procedure has placed them
    tb::ModalDialog(Filter, &hit);
    if (box.closeBox) {
      if (proc(box.hwnd, WM_CLOSE, 0, 0) == 0 && !box.ended) {
        proc(box.hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      }
      continue;
    }
    if (box.escape) {
      proc(box.hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      continue;
    }
    if (hit < 1) continue;
    HWND item = GetDlgItem(box.hwnd, hit);
    // A disabled control takes no click: it neither changes nor tells the dialog.
    if (item != nullptr && !IsWindowEnabled(item)) continue;
    box.comboFocus = 0;  // another item took the click
    if (ListBox* l = ListOfItem(d, hit)) {
      if (l->style & LBS_NOTIFY) {
        proc(box.hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(hit), LBN_SELCHANGE), reinterpret_cast<LPARAM>(item));
        if (box.doubleClick && !box.ended) {
          proc(box.hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(hit), LBN_DBLCLK), reinterpret_cast<LPARAM>(item));
        }
      }
      continue;
    }
    int16_t type = 0;
    tb::Handle unused = nullptr;
    tb::Rect unusedRect{};
    tb::GetDialogItem(d, hit, &type, &unused, &unusedRect);
    // An automatic check box turns itself on and off.
    if ((type & ~tb::itemDisable) == tb::ctrlItem + tb::chkCtrl && unused != nullptr) {
      for (const ControlTemplate& c : box.controls) {
        if (c.id == static_cast<WORD>(hit) && c.atom == kButtonClass && (c.style & 0xF) == BS_AUTOCHECKBOX) {
          auto control = reinterpret_cast<tb::ControlHandle>(unused);
          tb::SetControlValue(control, tb::GetControlValue(control) != 0 ? 0 : 1);
        }
      }
    }
    const WORD code = (type & ~tb::itemDisable) == tb::editText ? kEditChange : BN_CLICKED;
    proc(box.hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(hit), code), reinterpret_cast<LPARAM>(item));
  }
  gBoxes.pop_back();
  for (auto& l : box.lists) {
    if (l->list != nullptr) tb::LDispose(l->list);
  }
  tb::DisposeDialog(d);
  for (auto& cb : box.combos) {
    tb::DeleteMenu(cb->menuId);
    tb::DisposeMenu(cb->menu);
  }
  return box.result;
}

bool AppendTemplateControls(std::string* joined, const void* page, size_t size, WORD idOffset) {
  if (joined == nullptr || page == nullptr) return false;
  DialogTemplate base, extra;
  std::vector<std::pair<size_t, size_t>> spans;
  const auto* p = static_cast<const uint8_t*>(page);
  if (!ParseTemplate(reinterpret_cast<const uint8_t*>(joined->data()), joined->size(), &base) ||
      !ParseTemplate(p, size, &extra, &spans)) {
    return false;
  }
  const size_t count = base.controls.size() + extra.controls.size();
  if (count > static_cast<size_t>(kMaxControls)) return false;
  std::string out = *joined;
  constexpr size_t kCountAt = 8, kIdAt = 16;  // the header's count word, a control's id word
  for (const auto& [start, end] : spans) {
    out.resize((out.size() + 3) & ~size_t{3}, '\0');
    const size_t at = out.size();
    out.append(reinterpret_cast<const char*>(p + start), end - start);
    const WORD id = static_cast<WORD>((p[start + kIdAt] | (p[start + kIdAt + 1] << 8)) + idOffset);
    out[at + kIdAt] = static_cast<char>(id & 0xFF);
    out[at + kIdAt + 1] = static_cast<char>(id >> 8);
  }
  out[kCountAt] = static_cast<char>(count & 0xFF);
  out[kCountAt + 1] = static_cast<char>(count >> 8);
  *joined = std::move(out);
  return true;
}

bool GetListRowGlobalRect(tb::DialogPtr dialog, int16_t item, const std::string& text, tb::Rect* rect) {
  ListBox* l = ListOfItem(dialog, item);
  if (l == nullptr || l->list == nullptr || rect == nullptr) return false;
  ListBoxRect(dialog, l);
  for (size_t row = 0; row < l->texts.size(); ++row) {
    if (lstrcmpiA(l->texts[row].c_str(), text.c_str()) != 0) continue;
    // Scrolled so that the row shows, as a user scrolls to it before clicking.
    const tb::Cell cell{static_cast<int16_t>(row), 0};
    SetRow(l, static_cast<int>(row));
    tb::Rect r{};
    tb::LRect(&r, cell, l->list);
    *rect = GlobalRectOf(dialog, r);
    return true;
  }
  return false;
}

int GetComboRowIndex(tb::DialogPtr dialog, int16_t item, const std::string& text) {
  for (DialogBox* b : gBoxes) {
    if (b->dialog != dialog) continue;
    const ComboBox* c = ComboOfItem(*b, item);
    for (size_t row = 0; c != nullptr && row < c->texts.size(); ++row) {
      if (lstrcmpiA(c->texts[row].c_str(), text.c_str()) == 0) return static_cast<int>(row);
    }
  }
  return -1;
}

bool GetDroppedRowGlobalRect(const std::string& text, tb::Rect* rect) {
  for (DialogBox* b : gBoxes) {
    for (const auto& c : b->combos) {
      if (c->dropWindow == nullptr || c->dropList == nullptr || rect == nullptr) continue;
      for (size_t row = 0; row < c->texts.size(); ++row) {
        if (lstrcmpiA(c->texts[row].c_str(), text.c_str()) != 0) continue;
        // Scrolled into view as a user scrolls to it, the highlight left where it is.
        tb::ListRec& l = **c->dropList;
        const int r = static_cast<int>(row);
        if (r < l.visible.top) tb::LScroll(0, static_cast<int16_t>(r - l.visible.top), c->dropList);
        if (r >= l.visible.bottom) tb::LScroll(0, static_cast<int16_t>(r - l.visible.bottom + 1), c->dropList);
        tb::Rect cell{};
        tb::LRect(&cell, tb::Cell{static_cast<int16_t>(row), 0}, c->dropList);
        *rect = GlobalRectOf(c->dropWindow, cell);
        return true;
      }
    }
  }
  return false;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogBox* b = BoxOf(dialog);
  if (b == nullptr) return 0;
  b->ended = true;
  b->result = result;
  return 1;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Send(window, message, wParam, lParam, false);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Send(window, message, wParam, lParam, true);
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(GetDlgItem(dialog, id), message, wParam, lParam);
}

}  // namespace w32

namespace w32 {

namespace {

tb::ControlHandle CheckBoxOf(HWND dialog, int id) {
  DialogBox* b = BoxOf(dialog);
  if (b == nullptr || b->dialog == nullptr || id < 1 || id > tb::CountDITL(b->dialog)) return nullptr;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(b->dialog, static_cast<int16_t>(id), &type, &h, &r);
  const int16_t kind = static_cast<int16_t>(type & ~tb::itemDisable);
  return kind == tb::ctrlItem + tb::chkCtrl || kind == tb::ctrlItem + tb::radCtrl ? reinterpret_cast<tb::ControlHandle>(h)
                                                                                  : nullptr;
}

}  // namespace

UINT IsDlgButtonChecked(HWND dialog, int id) {
  tb::ControlHandle c = CheckBoxOf(dialog, id);
  return c != nullptr && tb::GetControlValue(c) != 0 ? BST_CHECKED : BST_UNCHECKED;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  tb::ControlHandle c = CheckBoxOf(dialog, id);
  if (c == nullptr) return 0;
  tb::SetControlValue(c, check == BST_CHECKED ? 1 : 0);
  return 1;
}

HWND GetWindow(HWND window, UINT relation) {
  if (relation == GW_CHILD) {
    DialogBox* b = BoxOf(window);
    for (size_t j = 0; b != nullptr && j < b->controls.size(); ++j) {
      const int id = b->controls[j].id;
      if (id >= 1 && id <= kMaxItemId) return GetDlgItem(b->hwnd, id);
    }
    return nullptr;
  }
  if (relation != GW_HWNDNEXT || !IsWindow(window)) return nullptr;
  DialogBox* b = BoxOf(GetParent(window));
  if (b == nullptr) return nullptr;
  const int id = GetDlgCtrlID(window);
  for (size_t i = 0; i < b->controls.size(); ++i) {
    if (b->controls[i].id != id) continue;
    // The next control that is an item of the dialog (controls of other ids have no window here).
    for (size_t j = i + 1; j < b->controls.size(); ++j) {
      const int next = b->controls[j].id;
      if (next >= 1 && next <= kMaxItemId) return GetDlgItem(b->hwnd, next);
    }
    return nullptr;
  }
  return nullptr;
}

namespace {

// The template of a control of a dialog box up; nil for another window.
const ControlTemplate* TemplateOf(HWND window) {
  if (!IsWindow(window)) return nullptr;
  DialogBox* b = BoxOf(GetParent(window));
  if (b == nullptr) return nullptr;
  const int id = GetDlgCtrlID(window);
  for (const ControlTemplate& c : b->controls) {
    if (c.id == id && id >= 1 && id <= kMaxItemId) return &c;
  }
  return nullptr;
}

}  // namespace

int GetClassNameA(HWND window, char* name, int room) {
  const ControlTemplate* c = TemplateOf(window);
  if (c == nullptr) return HostWindowClassName(window, name, room);
  if (name == nullptr || room <= 0) return 0;
  const char* text = "";
  switch (c->atom) {
    case kButtonClass: text = "Button"; break;
    case kEditClass: text = "Edit"; break;
    case kStaticClass: text = "Static"; break;
    case kListBoxClass: text = "ListBox"; break;
    case kComboBoxClass: text = "ComboBox"; break;
    default: text = c->className.c_str(); break;
  }
  const size_t n = std::min<size_t>(std::strlen(text), static_cast<size_t>(room - 1));
  std::memcpy(name, text, n);
  name[n] = '\0';
  return static_cast<int>(n);
}

DWORD GetDlgControlStyle(HWND window) {
  const ControlTemplate* c = TemplateOf(window);
  return c != nullptr ? c->style : 0;
}

}  // namespace w32
