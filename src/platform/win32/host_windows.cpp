/*
 * Emulates a small set of Win32 window calls on top of the toolbox's windows, dialogs and
 * controls. A handle is the address of a HostWindow record, owned by gWindows except for the one
 * static frame record, and the calls check it with Live before reading it. Records appear on
 * demand through GetWindowHWND, GetDlgItem or CreateChildWindow and go through DestroyWindow,
 * ForgetHostWindows or ResetHostWindows. Titles, positions and item texts are read from and
 * written to the toolbox object where there is one, so the record keeps only what the toolbox has
 * no place for. MessageBoxA stands apart: it builds a dialog item list in memory and runs it as a
 * modal dialog.
 */
#include "platform/win32/host_windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/backend/framebuffer.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/ui_look.h"

namespace w32 {

// Takes three forms: a top-level window (no parent, `window` set), a dialog item (parent and
// `dialogItem` set, `id` is the item number), or a free child (parent set, place kept in `rect`).
// `parent` does not own its target, so children must be erased together with their parent.
struct HostWindow {
  tb::WindowPtr window = nullptr;  // top-level: the emulated window
  HostWindow* parent = nullptr;
  int id = 0;
  bool dialogItem = false;  // the child stands for item `id` of its parent dialog
  tb::Rect rect{};          // other children: in the parent's client coordinates
  bool enabled = true;
  // Values are stored as given and are not freed when the record goes.
  std::map<std::string, HANDLE> props;
  // Used where neither a window title nor a dialog item holds the text, as for the frame and free
  // children.
  std::string text;
  std::string className;
};

namespace {

// Held by unique_ptr so that a record keeps its address, and so its handle, when the vector grows.
std::vector<std::unique_ptr<HostWindow>> gWindows;
// Stands for the whole screen. It is not in gWindows, so enumeration skips it and it survives a
// reset.
HostWindow gFrame;
ChildSizeHook gChildSizeHook = nullptr;

// Toolbox coordinates are 16-bit, Win32 ones 32-bit. Values past the range stick at the edge
// instead of wrapping: 40000 becomes 32767.
int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32767, 32767)); }

// Compares addresses without following `h`, so it can be asked about null or a handle whose record
// has been erased.
bool Live(HWND h) {
  if (h == &gFrame) return true;
  return std::any_of(gWindows.begin(), gWindows.end(), [&](const auto& p) { return p.get() == h; });
}

HWND Add(HostWindow w) {
  gWindows.push_back(std::make_unique<HostWindow>(std::move(w)));
  return gWindows.back().get();
}

// The dialog and item a dialog-item child stands for.
bool ItemOfChild(HWND h, tb::DialogPtr* d, int16_t* item) {
  // The tests run in this order because each one makes the next read possible.
  if (!Live(h) || !h->dialogItem || h->parent == nullptr || !tb::IsDialog(h->parent->window)) return false;
  *d = h->parent->window;
  *item = static_cast<int16_t>(h->id);
  // Checked against the current item count on each call, since the dialog's list may have changed
  // after the child was made.
  return *item >= 1 && *item <= tb::CountDITL(*d);
}

// The content area in screen coordinates. The pixel map's bounds hold the negated screen position
// of the port's origin: with bounds.left = -100, a portRect.left of 0 becomes 100.
tb::Rect ContentRect(tb::WindowPtr w) {
  const tb::Rect& b = (*reinterpret_cast<tb::WindowPeek>(w)->port.portPixMap)->bounds;
  tb::Rect r = w->portRect;
  tb::OffsetRect(&r, Clamp16(-int32_t{b.left}), Clamp16(-int32_t{b.top}));
  return r;
}

// The whole window with its frame, in screen coordinates, as the bounding box of its structure
// region.
tb::Rect StructureRect(tb::WindowPtr w) {
  tb::Rect r{};
  tb::GetRegionBounds(reinterpret_cast<tb::WindowPeek>(w)->strucRgn, &r);
  return r;
}

RECT ToRECT(const tb::Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// The text of a dialog item child: a text item's, or a control's title.
bool ItemText(tb::DialogPtr d, int16_t item, std::string* out) {
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(d, item, &type, &h, &r);
  // The disable flag is masked off first so that enabled and disabled items of a type compare
  // equal.
  const int16_t base = static_cast<int16_t>(type & ~tb::itemDisable);
  char text[256];
  if (base == tb::statText || base == tb::editText) {
    tb::getdialogitemtext(h, text);
  } else if ((base & tb::ctrlItem) != 0 && base < tb::statText) {
    // Control types have the ctrlItem bit set and lie below statText; the low bits tell the
    // control kinds apart, so one equality test would not do.
    tb::getcontroltitle(reinterpret_cast<tb::ControlHandle>(h), text);
  } else {
    // `out` stays untouched here, which lets GetWindowTextA keep the text it started with.
    return false;
  }
  *out = text;
  return true;
}

}  // namespace

// Makes the record at the first request and finds it again later, so one window keeps one handle
// until it is forgotten.
HWND GetWindowHWND(tb::WindowPtr window) {
  if (window == nullptr) return nullptr;
  for (const auto& p : gWindows) {
    if (p->window == window && p->parent == nullptr) return p.get();
  }
  HostWindow w;
  w.window = window;
  return Add(std::move(w));
}

// Looks one level up only. A child of a free child gets null, because its parent has no toolbox
// window of its own.
tb::WindowPtr GetHWNDWindow(HWND window) {
  if (!Live(window)) return nullptr;
  return window->parent != nullptr ? window->parent->window : window->window;
}

HWND GetFrameWindow() { return &gFrame; }

// Searches existing children first, including those of CreateChildWindow, so repeated calls return
// the same handle. Otherwise a record is made, but only for a dialog and an item number from 1 to
// its item count.
HWND GetDlgItem(HWND dialog, int id) {
  if (!Live(dialog)) return nullptr;
  for (const auto& p : gWindows) {
    if (p->parent == dialog && p->id == id) return p.get();
  }
  if (dialog->window == nullptr || !tb::IsDialog(dialog->window) || id < 1 || id > tb::CountDITL(dialog->window)) {
    return nullptr;
  }
  HostWindow child;
  child.parent = dialog;
  child.id = id;
  child.dialogItem = true;
  return Add(std::move(child));
}

int HostWindowClassName(HWND window, char* name, int room) {
  if (name == nullptr || room <= 0) return 0;
  name[0] = '\0';
  if (!Live(window)) return 0;
  // One byte is kept for the terminator: the class "ListView" with room 5 gives "List" and returns
  // 4.
  const size_t n = std::min<size_t>(window->className.size(), static_cast<size_t>(room - 1));
  std::memcpy(name, window->className.data(), n);
  name[n] = '\0';
  return static_cast<int>(n);
}

void SetHostWindowClass(HWND window, const char* name) {
  if (Live(window) && window != &gFrame) window->className = name != nullptr ? name : "";
}

DWORD GetCurrentThreadId() { return 1; }

// Only the single thread id that GetCurrentThreadId reports is accepted.
BOOL EnumThreadWindows(DWORD thread, WNDENUMPROC proc, LPARAM lParam) {
  if (thread != GetCurrentThreadId() || proc == nullptr) return 0;
  // The handles are copied first because the callback may create or destroy windows, which would
  // invalidate an iterator over gWindows. For the same reason each one is checked again with Live
  // before its call.
  std::vector<HWND> tops;
  for (const auto& p : gWindows) {
    if (p->parent == nullptr && p->window != nullptr) tops.push_back(p.get());
  }
  for (HWND h : tops) {
    if (Live(h) && proc(h, lParam) == 0) break;
  }
  return 1;
}

void SetChildSizeHook(ChildSizeHook hook) { gChildSizeHook = hook; }

HWND CreateChildWindow(HWND parent, int id, const tb::Rect& rect) {
  if (!Live(parent)) return nullptr;
  HostWindow child;
  child.parent = parent;
  child.id = id;
  child.rect = rect;
  return Add(std::move(child));
}

// For a dialog item the rectangle comes from the dialog's own list, so moves made through the
// toolbox are seen. Other children use the stored one. Both are relative to the parent's client
// area.
bool GetChildRect(HWND child, tb::Rect* rect) {
  if (!Live(child) || child->parent == nullptr || rect == nullptr) return false;
  tb::DialogPtr d;
  int16_t item;
  if (ItemOfChild(child, &d, &item)) {
    int16_t type;
    tb::Handle h;
    tb::GetDialogItem(d, item, &type, &h, rect);
    return true;
  }
  *rect = child->rect;
  return true;
}

int GetDlgCtrlID(HWND window) { return Live(window) ? window->id : 0; }
HWND GetParent(HWND window) { return Live(window) ? window->parent : nullptr; }
BOOL IsWindow(HWND window) { return Live(window) ? 1 : 0; }

// Changes only the flag in the record and returns the earlier state: disabling an enabled window
// returns 0, disabling it again returns 1.
BOOL EnableWindow(HWND window, BOOL enable) {
  if (!Live(window)) return 0;
  const BOOL wasDisabled = window->enabled ? 0 : 1;
  window->enabled = enable != 0;
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) { return Live(window) && window->enabled ? 1 : 0; }

BOOL IsWindowVisible(HWND window) {
  if (!Live(window)) return 0;
  if (window == &gFrame) return 1;
  if (window->parent == nullptr) return window->window != nullptr && reinterpret_cast<tb::WindowPeek>(window->window)->visible ? 1 : 0;
  // A child is visible only if its whole chain of parents is.
  if (!IsWindowVisible(window->parent)) return 0;
  // A hidden dialog item lies far to the right of every dialog (HideDialogItem moves it there).
  constexpr int16_t kHiddenItemEdge = 8192;
  tb::DialogPtr d = nullptr;
  int16_t item = 0;
  // A free child has no hidden state of its own and follows its parent.
  if (!ItemOfChild(window, &d, &item)) return 1;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(d, item, &type, &h, &r);
  return r.left <= kHiddenItemEdge ? 1 : 0;
}

// The result starts at 0,0, so right and bottom are the width and height. The frame reports the
// main screen's size, or an empty rectangle without a screen.
BOOL GetClientRect(HWND window, RECT* rect) {
  if (!Live(window) || rect == nullptr) return 0;
  tb::Rect r{};
  if (window == &gFrame) {
    tb::GDHandle dev = tb::GetMainDevice();
    if (dev != nullptr && *dev != nullptr) r = (*dev)->gdRect;
  } else if (window->parent == nullptr) {
    r = window->window->portRect;
  } else {
    GetChildRect(window, &r);
  }
  *rect = RECT{0, 0, int32_t{r.right} - r.left, int32_t{r.bottom} - r.top};
  return 1;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  if (!Live(window) || rect == nullptr) return 0;
  if (window == &gFrame) return GetClientRect(window, rect);
  if (window->parent == nullptr) {
    *rect = ToRECT(StructureRect(window->window));
    return 1;
  }
  tb::Rect r{};
  GetChildRect(window, &r);
  tb::WindowPtr owner = GetHWNDWindow(window);
  if (owner != nullptr) {
    // A child's rectangle is moved from client to screen coordinates: a child at left 10 in a
    // window whose content starts at 100 is reported at 110.
    const tb::Rect c = ContentRect(owner);
    tb::OffsetRect(&r, c.left, c.top);
  }
  *rect = ToRECT(r);
  return 1;
}

// For a top-level window, position and size mean the outer frame on the screen; for a child they
// are relative to the parent's client area.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!Live(window) || window == &gFrame) return 0;
  if (window->parent == nullptr) {
    tb::WindowPtr w = window->window;
    // Both are taken before any change, because the frame's thickness is their difference and
    // serves the resize and the move alike.
    const tb::Rect s = StructureRect(w), c = ContentRect(w);
    if ((flags & SWP_NOSIZE) == 0) {
      // The toolbox sizes the content, so the frame is subtracted: with a structure 10 wider than
      // the content, cx = 300 gives a content width of 290.
      tb::SizeWindow(w, Clamp16(cx - ((s.right - s.left) - (c.right - c.left))),
                     Clamp16(cy - ((s.bottom - s.top) - (c.bottom - c.top))), tb::kTrue);
    }
    if ((flags & SWP_NOMOVE) == 0) {
      // The toolbox places the content's corner, so the frame's left and top margins are added to
      // the wanted outer corner.
      tb::MoveWindow(w, Clamp16(x + (c.left - s.left)), Clamp16(y + (c.top - s.top)), tb::kFalse);
    }
    if ((flags & SWP_NOZORDER) == 0 && insertAfter == nullptr) tb::BringToFront(w);
    return 1;
  }
  tb::Rect r{};
  GetChildRect(window, &r);
  // Shifts all four edges, so the size is kept if SWP_NOSIZE is set.
  if ((flags & SWP_NOMOVE) == 0) tb::OffsetRect(&r, Clamp16(x - r.left), Clamp16(y - r.top));
  // The hook may change the height, so it must run before the bottom edge is worked out.
  if ((flags & SWP_NOSIZE) == 0 && window->dialogItem && gChildSizeHook != nullptr) gChildSizeHook(window, &cy);
  if ((flags & SWP_NOSIZE) == 0) {
    r.right = Clamp16(int32_t{r.left} + cx);
    r.bottom = Clamp16(int32_t{r.top} + cy);
  }
  tb::DialogPtr d;
  int16_t item;
  if (ItemOfChild(window, &d, &item)) {
    int16_t type;
    tb::Handle h;
    tb::Rect old;
    tb::GetDialogItem(d, item, &type, &h, &old);
    // Type and handle are written back as read; only the rectangle changes.
    tb::SetDialogItem(d, item, type, h, &r);
    // A control item draws itself from its own rectangle: it goes where its item went (hidden and
    // shown again, so its old place is erased and it is drawn at the new one). Other items draw from
    // the item's rectangle; both places are redrawn with the next update.
    const int16_t base = static_cast<int16_t>(type & ~tb::itemDisable);
    auto control = reinterpret_cast<tb::ControlHandle>(h);
    if ((base & tb::ctrlItem) != 0 && base < tb::statText && tb::IsValidControl(control)) {
      if ((flags & SWP_NOMOVE) == 0) tb::MoveControl(control, r.left, r.top);
      if ((flags & SWP_NOSIZE) == 0) {
        tb::SizeControl(control, static_cast<int16_t>(r.right - r.left), static_cast<int16_t>(r.bottom - r.top));
      }
    }
    // An unchanged rectangle causes no redraw. InvalRect works on the current port, so the dialog
    // is made current for both areas and the caller's port is put back.
    if (std::memcmp(&old, &r, sizeof r) != 0) {
      tb::GrafPtr saved = nullptr;
      tb::GetPort(&saved);
      tb::SetPort(d);
      tb::InvalRect(&old);
      tb::InvalRect(&r);
      tb::SetPort(saved);
    }
  } else {
    window->rect = r;
  }
  return 1;
}

BOOL SetPropA(HWND window, const char* name, HANDLE data) {
  if (!Live(window) || name == nullptr) return 0;
  // The name is copied into the map, and setting it again replaces the earlier value.
  window->props[name] = data;
  return 1;
}

HANDLE GetPropA(HWND window, const char* name) {
  if (!Live(window) || name == nullptr) return nullptr;
  auto it = window->props.find(name);
  return it != window->props.end() ? it->second : nullptr;
}

HANDLE RemovePropA(HWND window, const char* name) {
  if (!Live(window) || name == nullptr) return nullptr;
  auto it = window->props.find(name);
  if (it == window->props.end()) return nullptr;
  HANDLE data = it->second;
  window->props.erase(it);
  return data;
}

BOOL SetWindowTextA(HWND window, const char* text) {
  if (!Live(window)) return 0;
  const std::string t = text != nullptr ? text : "";
  if (window->parent == nullptr && window->window != nullptr) {
    unsigned char p[256];
    // Window titles are Pascal strings, a length byte and then at most 255 characters; longer text
    // is cut.
    p[0] = static_cast<unsigned char>(std::min<size_t>(t.size(), 255));
    std::memcpy(p + 1, t.data(), p[0]);
    tb::SetWTitle(window->window, p);
    return 1;
  }
  tb::DialogPtr d;
  int16_t item;
  // The text goes to the dialog item and not into the record, and GetWindowTextA reads it back
  // from there.
  if (ItemOfChild(window, &d, &item)) {
    int16_t type;
    tb::Handle h;
    tb::Rect r;
    tb::GetDialogItem(d, item, &type, &h, &r);
    const int16_t base = static_cast<int16_t>(type & ~tb::itemDisable);
    if (base == tb::statText || base == tb::editText) tb::setdialogitemtext(h, t.c_str());
    else if ((base & tb::ctrlItem) != 0 && base < tb::statText) tb::setcontroltitle(reinterpret_cast<tb::ControlHandle>(h), t.c_str());
    return 1;
  }
  window->text = t;
  return 1;
}

int GetWindowTextA(HWND window, char* text, int room) {
  if (text == nullptr || room <= 0) return 0;
  text[0] = '\0';
  if (!Live(window)) return 0;
  // Starts from the record's own text, which stands unless a title or an item text replaces it
  // below.
  std::string t = window->text;
  tb::DialogPtr d;
  int16_t item;
  if (window->parent == nullptr && window->window != nullptr) {
    unsigned char p[256];
    tb::GetWTitle(window->window, p);
    t.assign(reinterpret_cast<const char*>(p + 1), p[0]);
  } else if (ItemOfChild(window, &d, &item)) {
    ItemText(d, item, &t);
  }
  const size_t n = std::min<size_t>(t.size(), static_cast<size_t>(room - 1));
  std::memcpy(text, t.data(), n);
  text[n] = '\0';
  return static_cast<int>(n);
}

// Removes a child and all its descendants. Top-level windows are refused; their records go through
// ForgetHostWindows. For a dialog item only the record goes, and GetDlgItem can make a new one.
BOOL DestroyWindow(HWND window) {
  if (!Live(window) || window == &gFrame || window->parent == nullptr) return 0;
  std::vector<HWND> gone{window};
  // The list grows while it is walked, so children of children are found too. An index is used
  // because push_back may move the elements. Everything is collected before the erase, while the
  // parent pointers are still valid.
  for (size_t i = 0; i < gone.size(); ++i) {
    for (const auto& p : gWindows) {
      if (p->parent == gone[i]) gone.push_back(p.get());
    }
  }
  gWindows.erase(std::remove_if(gWindows.begin(), gWindows.end(),
                                [&](const auto& p) { return std::find(gone.begin(), gone.end(), p.get()) != gone.end(); }),
                 gWindows.end());
  return 1;
}

// Drops the records of a toolbox window and of everything below it. The pointer is only compared,
// and the window itself is not touched.
void ForgetHostWindows(tb::WindowPtr window) {
  std::vector<HWND> gone;
  for (const auto& p : gWindows) {
    if (p->window == window && p->parent == nullptr) gone.push_back(p.get());
  }
  for (size_t i = 0; i < gone.size(); ++i) {
    for (const auto& p : gWindows) {
      if (p->parent == gone[i]) gone.push_back(p.get());
    }
  }
  gWindows.erase(std::remove_if(gWindows.begin(), gWindows.end(),
                                [&](const auto& p) { return std::find(gone.begin(), gone.end(), p.get()) != gone.end(); }),
                 gWindows.end());
}

// Every handle but the frame's becomes invalid. The child size hook stays set.
void ResetHostWindows() {
  gWindows.clear();
  gFrame.props.clear();
  gFrame.text.clear();
  gFrame.enabled = true;
}

// Packs the height of the system font into the high 16 bits and its average letter width into the
// low 16. Without a screen a fixed 6 by 13 is returned.
LONG GetDialogBaseUnits() {
  if (tb::GetScreenPixMap() == nullptr) return (13 << 16) | 6;
  tb::GrafPtr save;
  tb::GetPort(&save);
  // Measures in a temporary port so that the font choice does not reach the caller's port, which
  // is restored at the end.
  tb::CGrafPort port;
  tb::OpenCPort(&port);
  tb::look::UseSystemFont();
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const int32_t width = tb::TextWidth(kLetters, 0, 52);
  tb::FontInfo fi;
  tb::GetFontInfo(&fi);
  tb::CloseCPort(&port);
  tb::SetPort(save);
  // The average over 52 letters, rounded to nearest: a width of 350 gives 350 / 26 = 13, then (13
  // + 1) / 2 = 7, for a true average of 6.73.
  const int32_t x = (width / 26 + 1) / 2;
  const int32_t y = fi.ascent + fi.descent;
  return static_cast<LONG>((static_cast<uint32_t>(y) << 16) | static_cast<uint16_t>(x));
}

namespace {

struct Button {
  const char* title;
  int id;
};

// Appends the lowest `bytes` bytes of `v`, highest first, as the item list format wants whatever
// the host's byte order: 0x0102 in two bytes gives 01 02.
void PutBE(std::string& d, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) d += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One 'DITL' entry: the handle slot, the rectangle, the type and the text.
void PutItem(std::string& d, const tb::Rect& r, int type, const std::string& text) {
  PutBE(d, 0, 4);
  PutBE(d, static_cast<uint16_t>(r.top), 2);
  PutBE(d, static_cast<uint16_t>(r.left), 2);
  PutBE(d, static_cast<uint16_t>(r.bottom), 2);
  PutBE(d, static_cast<uint16_t>(r.right), 2);
  d += static_cast<char>(type);
  // The length is a single byte, so the text may have at most 255 characters.
  d += static_cast<char>(text.size());
  d += text;
  // Entries must start at even offsets. The fixed part is 14 bytes, so "Yes" makes 17 and gets one
  // byte of padding, while "OK" makes 16 and gets none.
  if (d.size() % 2 != 0) d += '\0';
}

}  // namespace

int MessageBoxA(HWND, const char* text, const char* caption, UINT type) {
  std::vector<Button> buttons;
  // The low four bits choose the buttons; the other bits of `type` are ignored, and a set not
  // listed here gets a single OK.
  switch (type & 0xF) {
    case MB_OKCANCEL: buttons = {{"OK", IDOK}, {"Cancel", IDCANCEL}}; break;
    case MB_YESNOCANCEL: buttons = {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}}; break;
    case MB_YESNO: buttons = {{"Yes", IDYES}, {"No", IDNO}}; break;
    default: buttons = {{"OK", IDOK}}; break;
  }
  const std::string message = text != nullptr ? text : "";
  tb::GDHandle dev = tb::GetScreenPixMap() != nullptr ? tb::GetMainDevice() : nullptr;
  if (dev == nullptr || *dev == nullptr) {
    // No screen: the message goes to standard error and the default button answers.
    std::fprintf(stderr, "%s%s%s\n", caption != nullptr ? caption : "", caption != nullptr && *caption ? ": " : "",
                 message.c_str());
    return buttons.front().id;
  }
  constexpr int16_t kWidth = 360, kHeight = 130;
  std::string items;
  // The list begins with its item count less one. Two buttons and the text make three items, so 2
  // is stored.
  PutBE(items, static_cast<uint32_t>(buttons.size()), 2);  // count - 1 with the text item added
  int16_t right = kWidth - 10;
  for (const Button& b : buttons) {
    // Buttons are laid out from the right edge inwards: the first spans 270 to 350, the second 180
    // to 260. They come first in the list so that item number n is button n - 1.
    PutItem(items, tb::Rect{kHeight - 32, static_cast<int16_t>(right - 80), kHeight - 10, right}, tb::ctrlItem + tb::btnCtrl,
            b.title);
    right = static_cast<int16_t>(right - 90);
  }
  PutItem(items, tb::Rect{12, 16, kHeight - 42, kWidth - 16}, tb::statText | tb::itemDisable, "^0");
  tb::Handle list = tb::NewHandle(static_cast<tb::Size>(items.size()));
  // Without memory for the list no dialog is shown and the first button's id is returned.
  if (list == nullptr) return buttons.front().id;
  std::memcpy(*list, items.data(), items.size());
  const tb::Rect screen = (*dev)->gdRect;
  const int16_t left = static_cast<int16_t>((screen.left + screen.right - kWidth) / 2);
  // Leaves a third of the spare height above the box: on a screen 480 high, (480 - 130) / 3 = 116.
  const int16_t top = static_cast<int16_t>(screen.top + (screen.bottom - screen.top - kHeight) / 3);
  const tb::Rect bounds{top, left, static_cast<int16_t>(top + kHeight), static_cast<int16_t>(left + kWidth)};
  unsigned char title[256];
  const std::string cap = caption != nullptr ? caption : "";
  title[0] = static_cast<unsigned char>(std::min<size_t>(cap.size(), 255));
  std::memcpy(title + 1, cap.data(), title[0]);
  // The text is shown through ^0; the texts the program set are put back afterwards.
  char saved[4][256];
  for (int i = 0; i < 4; ++i) tb::GetParamText(i, saved[i]);
  // Set before the dialog is created, because it is created visible and its text item shows ^0.
  // The message is cut to 255 characters.
  tb::paramtext(message.substr(0, 255).c_str(), "", "", "");
  tb::DialogPtr d = tb::NewDialog(nullptr, &bounds, title, tb::kTrue, tb::movableDBoxProc, tb::kFrontmost, tb::kFalse, 0, list);
  tb::DisposeHandle(list);
  int result = buttons.front().id;
  if (d != nullptr) {
    tb::DialogPeek p = reinterpret_cast<tb::DialogPeek>(d);
    p->alertKind = 'M';
    p->resID = 0;
    int16_t hit = 0;
    while (tb::IsDialog(d) && (hit < 1 || hit > static_cast<int16_t>(buttons.size() + 1))) tb::ModalDialog(nullptr, &hit);
    // Item numbers start at 1: with Yes, No and Cancel, item 3 gives IDCANCEL. If the dialog ended
    // without a button item, the first button's id set above stands.
    if (hit >= 1 && hit <= static_cast<int16_t>(buttons.size())) result = buttons[static_cast<size_t>(hit - 1)].id;
    else if (buttons.size() == 1) result = buttons.front().id;
    // The dialog may have been disposed of while ModalDialog ran, so `p` is used only if it still
    // exists.
    if (tb::IsDialog(d)) {
      p->lastHit = hit;
      tb::DisposeDialog(d);
    }
  }
  tb::paramtext(saved[0], saved[1], saved[2], saved[3]);
  return result;
}

}  // namespace w32
