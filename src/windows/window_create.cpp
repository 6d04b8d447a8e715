/*
 * Creates, places and disposes the program's listed windows. OpenWinOfKind and OpenTemplateWin
 * work out a rectangle and hand over to CreateWin, which allocates the window record, makes a
 * palette context, a dialog or a plain window by kind, lists it, and gives kinds above 15 their
 * document record, controls and view holder. DisposeWin takes these pieces down again. Two globals
 * carry values past CreateWin's parameters, so they have to be set just before the call. The
 * placement routines work from the main screen's rectangle and the Windows system metrics, with
 * separate sums for the new and the old shell.
 */
#include "windows/window_create.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "windows/view_lists.h"
#include "base/number_texts.h"
#include "dialogs/dialog_context.h"
#include "platform/emulation/tool_tips.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/resources.h"
#include "platform/win32/system_info.h"
#include "windows/color_palettes.h"
#include "windows/view3d_state.h"
#include "windows/doc_titles.h"
#include "windows/palettes.h"
#include "windows/view_contexts.h"
#include "windows/window_activate.h"
#include "windows/window_close.h"
#include "windows/window_frames.h"
#include "windows/window_records.h"
#include "windows/window_seams.h"
#include "windows/window_updates.h"
#include "windows/scroll_bars.h"
#include "windows/zoom_display.h"

namespace {

// A palette's dialog with its context (whose record is the window's record): disposed, and another
// palette's context that was current stays current; a palette without a live context (its record
// its own) goes with its record.
void DisposePaletteDialog(tb::WindowPtr window) {
  if (DlgContextHandle ctx = DlgContextOfWindow(window); ctx != nullptr) {
    // Null when this palette is itself the current one: there is then nothing to make current
    // again afterwards.
    DlgContextHandle current = GetCurrDlg() == window || CurrDlgContext() == ctx ? nullptr : CurrDlgContext();
    // DisposeDlgContext is given no context and works on the current one, so this palette's must
    // be made current first.
    SetCurrDlgContext(ctx);
    bool last = false;
    DisposeDlgContext(&last);
    if (current != nullptr) SetCurrDlgContext(current);
  } else {
    // The record is read before the dialog goes, because the window's reference to it goes too.
    auto rec = reinterpret_cast<tb::Handle>(tb::GetWRefCon(window));
    tb::DisposeDialog(window);
    if (rec != nullptr && tb::IsValidHandle(rec)) tb::DisposeHandle(rec);
  }
}

constexpr int16_t kControlSlots = 8;
// Set by OpenTemplateWin for kind 50 and read back through GetDefaultDocKind while CreateWin makes
// the document record.
int16_t gNextEditorDocKind = -1;
// Good for one creation: CreateWin clears it whatever kind it makes.
int16_t gNextSectionId = 0;

int Metric(int index) { return w32::GetSystemMetrics(index); }
bool NewShell() { return emu::IsNewShell() != 0; }

// Symmetrical limits, so 40000 becomes 32767 and -40000 becomes -32767.
int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32767, 32767)); }

tb::Rect MainRect() {
  tb::GDHandle gd = tb::GetMainDevice();
  // Without a main device a screen 480 high and 640 wide is assumed, so the placement sums still
  // have a usable rectangle.
  return gd != nullptr ? (*gd)->gdRect : tb::Rect{0, 0, 480, 640};
}

// Length byte first, then at most 255 bytes of text, so p needs room for 256. A null text gives an
// empty string.
void ToPascal(const char* c, unsigned char* p) {
  const size_t n = c != nullptr ? std::min<size_t>(std::strlen(c), 255) : 0;
  p[0] = static_cast<unsigned char>(n);
  if (n > 0) std::memcpy(p + 1, c, n);
}

// The front-window kinds a palette is shown with (bit k for kind k, bit 0 the first byte's high bit).
void SetKindBit(uint8_t set[8], int kind) {
  // The set has 8 bytes, so a kind outside 0-63 would write beyond it. Kind 20, for example, sets
  // mask 0x08 in byte 2.
  if (kind < 0 || kind > 63) return;
  set[kind / 8] = static_cast<uint8_t>(set[kind / 8] | (0x80 >> (kind % 8)));
}

// For kind 10 the answer depends on the number and the template id, so both must be in the record
// before this runs. Kinds not named here keep an empty set.
void SetPaletteKindSet(WinRec* r) {
  std::memset(r->shownWith, 0, sizeof r->shownWith);
  auto add = [r](std::initializer_list<int> kinds) {
    for (int k : kinds) SetKindBit(r->shownWith, k);
  };
  if (r->kind == 8 || r->kind == 9) {
    add({20, 21, 22});
  } else if (r->kind == 10) {
    switch (r->number) {
      case 1: add({20, 21, 22, 24, 27, 28}); break;
      case 2: add({20, 22}); break;
      case 3:
      case 4:
        add({20, 21, 22});
        // Is3DInput is asked once, as the palette is made; a later change of its answer does not
        // alter this set.
        if (Is3DInput()) add({27});
        break;
      default:
        if (r->templateId == 1914) {
          add({24, 28, 44, 45, 46});
        } else {
          add({20});
          if (r->templateId == 1301) add({22, 27});
        }
        break;
    }
  } else if (r->kind == 14) {
    add({20, 22});
  }
}

// The result points into the block behind a handle, so use it at once and do not keep it across
// calls that allocate memory.
tb::ControlHandle* Slots(tb::WindowPtr window) {
  WinRec* r = GetWinRec(window);
  return r != nullptr && r->controls != nullptr ? reinterpret_cast<tb::ControlHandle*>(*r->controls) : nullptr;
}

}  // namespace

// The linked kinds take over their owner's document kind. Kinds 22 and 39 follow the open kind 20
// window and fall back to 7, the value kind 20 itself gets. -1 means that the kind has no default.
int16_t GetDefaultDocKind(WinKind kind, tb::WindowPtr owner) {
  switch (kind) {
    case 21:
    case 24:
    case 45:
    case 46:
    case 47:
    case 48:
    case 49:
    case 51: return GetWinDocKind(owner);
    case 22:
    case 39: {
      const int16_t planKind = GetWinDocKind(FindWin(20));
      return planKind > 0 ? planKind : 7;
    }
    case 20: return 7;
    case 27:
    case 28: return 58;
    case 30:
    case 31: return 50;
    case 35: return 39;
    case 36:
    case 37:
    case 38: return 34;
    case 40: return 65;
    case 41:
    case 42:
    case 43: return 38;
    case 44: return 28;
    case 50: return gNextEditorDocKind;
    case 52: return 42;
    case 53: return 43;
    case 54: return 44;
    case 55: return 45;
    case 56: return 46;
    default: return -1;
  }
}

// Call this directly before the section window is created: a window of another kind created in
// between uses the id up.
void SetNextSectionWinId(int16_t id) { gNextSectionId = id; }

// A window without a record or controls and a slot outside 0-7 answer null, just as an empty slot
// does.
tb::ControlHandle GetWinControl(tb::WindowPtr window, int16_t slot) {
  tb::ControlHandle* s = Slots(window);
  return s != nullptr && slot >= 0 && slot < kControlSlots ? s[slot] : nullptr;
}

void NewWinControls(tb::WindowPtr window, WinKind kind) {
  WinRec* r = GetWinRec(window);
  const WinClass cls = GetWinClass(kind);
  if (r == nullptr || cls < 1 || cls > 4) return;
  // Cleared memory makes the slots that are not filled below read as null. If the allocation fails
  // the window simply has no controls, and GetWinControl answers null.
  tb::Handle h = tb::NewHandleClear(kControlSlots * sizeof(tb::ControlHandle));
  if (h == nullptr) return;
  // Fetched again because the allocation may have moved the block r pointed into. The put helper
  // looks the record up anew for the same reason.
  r = GetWinRec(window);
  r->controls = h;
  const tb::Rect port = window->portRect;
  auto put = [&](int16_t slot, tb::ControlHandle c) {
    if (c == nullptr) return;
    // Highlight state 255 makes a control inactive, so each one starts disabled.
    tb::HiliteControl(c, 255);
    reinterpret_cast<tb::ControlHandle*>(*GetWinRec(window)->controls)[slot] = c;
  };
  auto bars = [&](bool wide) {
    const tb::Rect v{port.top, port.left, port.bottom, static_cast<int16_t>(port.left + 16)};
    const tb::Rect hz{port.top, port.left, static_cast<int16_t>(port.top + 16), port.right};
    // Hidden until the bars are laid out along the window's edges.
    tb::ControlHandle cv = tb::NewControl(window, &v, nullptr, tb::kFalse, 0, 0, 0, tb::scrollBarProc, 11);
    tb::ControlHandle ch = tb::NewControl(window, &hz, nullptr, tb::kFalse, 0, 0, 0, tb::scrollBarProc, 12);
    // Class 1 bars get a range of 0 to 20000; those of classes 3 and 4 start with an empty range.
    // The reference values 11 and 12 tell the vertical bar from the horizontal one.
    if (wide) {
      if (cv != nullptr) tb::SetControlMaximum(cv, 20000);
      if (ch != nullptr) tb::SetControlMaximum(ch, 20000);
    }
    put(0, cv);
    put(1, ch);
  };
  auto tmpl = [&](int16_t slot, int16_t id) { put(slot, tb::GetNewControl(id, window)); };
  switch (cls) {
    case 1:
      bars(true);
      tmpl(2, 4040);
      // Slot numbers are fixed, so a kind that lacks a control leaves a gap. Kinds 20 and 22 fill
      // slots 0-6, kind 24 lacks 3 and 6, and kind 23 has just 0, 1, 2 and 4. Callers have to
      // expect null.
      if (kind == 20 || kind == 22) tmpl(3, 4041);
      tmpl(4, 4042);
      // The template follows the length unit in force at creation: unit 4 gives 4043, unit 5 gives
      // 4044.
      if (kind != 23) tmpl(5, GetWorkingUnits().lengthUnit >= 5 ? 4044 : 4043);
      if (kind != 23 && kind != 24) tmpl(6, 4047);
      break;
    case 2: tmpl(6, 4047); break;
    case 3: bars(false); break;
    case 4:
      bars(false);
      tmpl(2, kind == 30 ? 4045 : 4046);
      break;
    default: break;
  }
}

// The record is allocated first because the window is made with a reference to it. From then on
// each failing path has to free the record along with whatever was built so far.
tb::WindowPtr CreateWin(const tb::Rect* bounds, const char* docName, const char* title, int16_t templateId,
                        tb::WindowPtr behind, WinKind kind, int16_t number, const tb::Rect* pictRect, int16_t suffix,
                        tb::WindowPtr owner) {
  char titleBuf[256] = {};
  if (title != nullptr) std::snprintf(titleBuf, sizeof titleBuf, "%s", title);
  tb::Handle recH = tb::NewHandleClear(sizeof(WinRec));
  if (recH == nullptr) {
    tb::SysBeep(1);
    return nullptr;
  }
  {
    auto* r = reinterpret_cast<WinRec*>(*recH);
    r->kind = kind;
    r->number = number;
    r->owner = owner;
    r->winClass = GetWinClass(kind);
    r->open = 1;
    if (kind == 22) r->cutWinId = gNextSectionId;
    // Cleared for other kinds as well, so that an id left over cannot reach a later section
    // window.
    gNextSectionId = 0;
    // Palettes 1-4 and kind 14 start with their stored shown flag; other windows count as open
    // from the start.
    if ((kind == 10 && number >= 1 && number <= 4) || kind == 14) r->open = GetPaletteShownFlag(kind, number) ? 1 : 0;
  }
  // A window that is not in the list cannot serve as a position. kFrontmost is a marker and not a
  // window, so it is exempt from the lookup.
  if (behind != nullptr && behind != tb::kFrontmost && GetWinListIndex(behind) < 0) behind = nullptr;
  const WinClass cls = GetWinClass(kind);
  tb::WindowPtr window = nullptr;
  unsigned char ptitle[256];
  ToPascal(titleBuf, ptitle);
  tb::Handle paletteCtx = nullptr;  // a palette's dialog context
  if (kind == 10) {
    const DlgContextHandle before = CurrDlgContext();
    window = NewDlgContext(templateId, kPlaceModeless);
    if (window == nullptr) {
      // A context made without its dialog (the dialog could not be had) goes too; the one current
      // before is current again.
      if (CurrDlgContext() != nullptr && CurrDlgContext() != before) {
        bool last = false;
        DisposeDlgContext(&last);
        if (before != nullptr) SetCurrDlgContext(before);
      }
      tb::DisposeHandle(recH);
      tb::SysBeep(1);
      return nullptr;
    }
    // The caller's position is ignored for palettes: they enter the list as frontmost.
    behind = tb::kFrontmost;
    auto dlgRec = reinterpret_cast<tb::Handle>(tb::GetWRefCon(window));
    paletteCtx = dlgRec;
    if (dlgRec != nullptr && tb::IsValidHandle(dlgRec)) {
      // The dialog's own record (kind, id, info) becomes the head of the window record.
      const tb::Size own = std::min<tb::Size>(tb::GetHandleSize(dlgRec), sizeof(WinRec));
      tb::SetHandleSize(dlgRec, sizeof(WinRec));
      // MemError reports on the latest memory call, so it must be read directly after the resize.
      if (tb::MemError() == tb::noErr) {
        std::memcpy(*dlgRec + own, *recH + own, sizeof(WinRec) - static_cast<size_t>(own));
        tb::DisposeHandle(recH);
        recH = dlgRec;
      } else {
        // The record could not grow, so the window refers to recH from here on, while paletteCtx
        // still holds the dialog's own record for the failure path below.
        tb::SetWRefCon(window, reinterpret_cast<intptr_t>(recH));
      }
    } else {
      tb::SetWRefCon(window, reinterpret_cast<intptr_t>(recH));
    }
    auto* r = reinterpret_cast<WinRec*>(*recH);
    // After a merge the head of the record is the dialog's, so the kind stored earlier has to be
    // written again.
    r->kind = kind;
    r->templateId = templateId;
  } else if (kind == 8 || kind == 9 || cls == 5) {
    // The bounds parameter plays no part here: the template decides the place, which is why
    // OpenTemplateWin writes its rectangle into the template first.
    window = tb::GetNewDialog(templateId, nullptr, behind);
    if (window == nullptr) {
      tb::DisposeHandle(recH);
      tb::SysBeep(1);
      return nullptr;
    }
    // An empty title would wipe out the one from the template.
    if (titleBuf[0] != '\0') tb::SetWTitle(window, ptitle);
    tb::SetWRefCon(window, reinterpret_cast<intptr_t>(recH));
    tb::SetPort(window);
    reinterpret_cast<WinRec*>(*recH)->templateId = templateId;
  } else {
    // Made invisible, so that title, controls and bars can be set up before anything shows.
    window = tb::NewCWindow(nullptr, bounds, ptitle, tb::kFalse, templateId,
                            behind == nullptr ? nullptr : behind, tb::kTrue, reinterpret_cast<intptr_t>(recH));
    if (window == nullptr) {
      tb::DisposeHandle(recH);
      tb::SysBeep(1);
      return nullptr;
    }
    tb::SetPort(window);
    SetWinPaletteOf(window, cls);
    // The port is erased right after its background colour is set, so the content starts in that
    // colour. Kind 23 and classes 3 and 4 keep the port's default background.
    if (cls == 2) {
      const tb::RGBColor back = View3DBackground();
      tb::RGBBackColor(&back);
      tb::EraseRect(&window->portRect);
    } else if (cls == 1 && kind != 23) {
      tb::RGBBackColor(&GetBaseColor1());
      tb::EraseRect(&window->portRect);
    }
  }
  if (!AddToWinList(window, kind, number, cls, behind)) {
    // The list could not grow: nothing is left of the window, nor of a palette's dialog context
    // (which would stay current with its dialog gone).
    if (kind == 10) {
      // When the records were not merged, the dialog's own one is put back so that
      // DisposePaletteDialog works from it, and recH is freed here. When they were merged, both
      // names mean one handle, and freeing it here as well would dispose of it twice.
      if (recH != paletteCtx) {
        tb::SetWRefCon(window, reinterpret_cast<intptr_t>(paletteCtx));
        tb::DisposeHandle(recH);
      }
      DisposePaletteDialog(window);
    } else if (kind == 8 || kind == 9 || cls == 5) {
      tb::DisposeDialog(window);
      tb::DisposeHandle(recH);
    } else {
      tb::DisposeWindow(window);
      tb::DisposeHandle(recH);
    }
    tb::SysBeep(1);
    return nullptr;
  }
  // Looked up through the window, because recH may have been replaced and listing the window may
  // have moved memory.
  WinRec* r = GetWinRec(window);
  // Kinds up to 15 are finished here: they get no document record, controls or menu entry.
  if (kind <= 15) {
    SetPaletteKindSet(r);
    return window;
  }
  char composed[256] = {};
  int16_t num = number;
  NewWinDocRec(kind, window, docName, GetDefaultDocKind(kind, owner), &num, titleBuf, composed, sizeof composed);
  // An empty composed title leaves the title the window was created with.
  if (composed[0] != '\0') {
    unsigned char p[256];
    ToPascal(composed, p);
    tb::SetWTitle(window, p);
  }
  if (cls != 5) {
    tb::Rect g{};
    GetWinGlobalRect(window, &g);
    tb::Rect dev{};
    GetDeviceRectAt(&dev, tb::Point{g.top, g.left});
    // The zoomed size is the screen under the window's top left corner, less 4 pixels on the left
    // and 24 at the top: a screen of 0, 0, 1080, 1920 gives 24, 4, 1080, 1920. An empty rectangle
    // is left alone, as shifting it would give it a meaningless origin.
    if (!tb::EmptyRect(&dev)) {
      dev.left = static_cast<int16_t>(dev.left + 4);
      dev.top = static_cast<int16_t>(dev.top + 24);
    }
    tb::SetWindowZoomStates(window, &g, &dev);
    SetTextPortFont(window, kind);
    ClipToContent(window);
    // Controls come first in each class and the bars are laid out last, since new scroll bars stay
    // hidden until then.
    switch (cls) {
      case 1:
        NewWinControls(window, kind);
        NewViewHolder(kind, window);
        NewWinZoomRec(kind, window);
        LayoutWinBars(window, cls);
        if (kind == 20) NewViewList(window, kind, 0);
        break;
      case 2:
        NewWinControls(window, kind);
        NewViewHolder(kind, window);
        break;
      case 3:
        NewWinControls(window, kind);
        NewTextWinTE(window, kind);
        break;
      case 4:
        NewWinControls(window, kind);
        NewViewHolder(kind, window);
        NewWinZoomRec(kind, window);
        SetImageWinBars(window, pictRect);
        break;
      default: break;
    }
  }
  // Kind 22 gets no menu entry here. Kinds 43, 44 and 50 hand over their title text, the others
  // null.
  if (kind != 22) {
    const bool titled = kind == 50 || kind == 44 || kind == 43;
    RegisterWinMenu(window, kind, suffix, owner, titled ? titleBuf : nullptr);
  }
  return window;
}

tb::WindowPtr OpenWinOfKind(const char* docName, const char* title, WinKind kind, tb::WindowPtr owner) {
  // These kinds exist once at most, so the open window is closed first, with its save question. A
  // cancel there leaves it open and creates nothing.
  if (kind == 20 || kind == 23 || kind == 35 || (kind >= 39 && kind <= 42)) {
    tb::WindowPtr existing = FindWin(kind);
    if (existing != nullptr && !CloseOneWin(existing, true)) return nullptr;
  }
  tb::Rect r{};
  GetDefaultWinRect(kind, &r);
  FitWinRect(kind, &r, true);
  char name[32] = {};
  char ttl[32] = {};
  // Both texts are needed: if either is missing, both come from the owner. Each is cut to 31
  // characters.
  if (docName != nullptr && docName[0] != '\0' && title != nullptr && title[0] != '\0') {
    std::snprintf(name, sizeof name, "%s", docName);
    std::snprintf(ttl, sizeof ttl, "%s", title);
  } else {
    GetWinFileName(owner, name, ttl);
  }
  const bool linked = kind == 21 || (kind >= 45 && kind <= 49) || kind == 51;
  // Linked kinds are created behind the current window, so they do not cover it.
  tb::WindowPtr w = CreateWin(&r, name, ttl, tb::zoomDocProc, linked ? CurWin() : nullptr, kind, 0, nullptr, 0, owner);
  // DisposeWin drops this registration again when the window goes.
  if (w != nullptr && kind == 20) emu::RegisterFullScreenWindow(w, 133, 13);
  return w;
}

namespace {

// The bounds of a 'DLOG' template (big-endian top, left, bottom, right at its start).
bool TemplateBounds(int16_t id, tb::Handle* res, tb::Rect* bounds) {
  *res = tb::GetResource(tb::FourCC("DLOG"), id);
  // Four 16-bit values take 8 bytes, so a shorter resource cannot hold the bounds. Bytes 0x01 0xE0
  // read as 480.
  if (*res == nullptr || tb::GetHandleSize(*res) < 8) return false;
  const auto* b = reinterpret_cast<const uint8_t*>(**res);
  auto be = [b](int i) { return static_cast<int16_t>((b[i] << 8) | b[i + 1]); };
  *bounds = tb::Rect{be(0), be(2), be(4), be(6)};
  return true;
}

// Changes the loaded copy of the template in memory, high byte first; -1 becomes 0xFF 0xFF.
void SetTemplateBounds(tb::Handle res, const tb::Rect& r) {
  auto* b = reinterpret_cast<uint8_t*>(*res);
  const int16_t v[4] = {r.top, r.left, r.bottom, r.right};
  for (int i = 0; i < 4; ++i) {
    b[i * 2] = static_cast<uint8_t>(static_cast<uint16_t>(v[i]) >> 8);
    b[i * 2 + 1] = static_cast<uint8_t>(v[i] & 0xFF);
  }
}

}  // namespace

// The position comes from the given or remembered rectangle, the size from the template. A
// caller's rectangle therefore counts for its top left corner alone, but it must not be empty, or
// the remembered place is used.
tb::WindowPtr OpenTemplateWin(int16_t templateId, const char* docName, const char* title, WinKind kind, int16_t number,
                              const tb::Rect* rect, int16_t docKind, tb::WindowPtr owner) {
  tb::Rect r = rect != nullptr ? *rect : tb::Rect{0, 0, 0, 0};
  if (tb::EmptyRect(&r)) {
    GetWinPlaceById(kind, templateId, &r);
    // Kinds 8, 9 and 10 skip the fit, as they have rules of their own below and an empty rectangle
    // has to stay recognisable for them.
    if (kind != 8 && kind != 9 && kind != 10) FitWinRect(kind, &r, true);
  }
  tb::Handle res = nullptr;
  tb::Rect t{};
  if (!TemplateBounds(templateId, &res, &t)) {
    tb::SysBeep(1);
    return nullptr;
  }
  const int16_t tw = static_cast<int16_t>(t.right - t.left);
  int16_t th = static_cast<int16_t>(t.bottom - t.top);
  const tb::Rect main = MainRect();
  // Centred on the main screen: a template 200 high and 300 wide on a 480 by 640 screen gets top
  // 140 and left 170. The zero bottom and right are not used further on.
  if (kind == 8 && tb::EmptyRect(&r)) {
    r = tb::Rect{static_cast<int16_t>(main.top + (main.bottom - main.top - th) / 2),
                 static_cast<int16_t>(main.left + (main.right - main.left - tw) / 2), 0, 0};
  } else if (kind == 9) {
    // A corner at 0, 0 stands for no remembered place. On a main screen that starts at 0, 0, the
    // -1 fails both tests below, so the dialog is centred. Otherwise each direction is centred by
    // itself if the dialog would stick out there.
    if (r.top == 0 && r.left == 0) r.top = r.left = -1;
    if (r.left < main.left || r.left + tw > main.right) r.left = static_cast<int16_t>(main.left + (main.right - main.left - tw) / 2);
    if (r.top < main.top || r.top + th > main.bottom) r.top = static_cast<int16_t>(main.top + (main.bottom - main.top - th) / 2);
  } else if (kind == 10 && tb::EmptyRect(&r)) {
    r = t;
  } else if (kind == 50) {
    th = static_cast<int16_t>(std::min<int32_t>(th, main.bottom - main.top));
  }
  const tb::Rect final{r.top, r.left, Clamp16(r.top + th), Clamp16(r.left + tw)};
  // Must come before CreateWin, whose dialog branches pass on the template id and not the
  // rectangle.
  SetTemplateBounds(res, final);
  if (kind == 50) gNextEditorDocKind = docKind;
  tb::WindowPtr w = CreateWin(&final, docName, title, templateId, nullptr, kind, number, nullptr, 0, owner);
  if (w == nullptr) return nullptr;
  if (kind == 9 && (title == nullptr || title[0] == '\0')) {
    // The template's own title stays (the dialog was made with it).
  }
  if (kind == 10) BringPaletteForward(w, false);
  return w;
}

void PlaceOnPictScreen(tb::Rect* rect) {
  if (rect == nullptr) return;
  GrowRectBy15(rect);
  tb::GDHandle main = tb::GetMainDevice();
  tb::GDHandle deepest = nullptr, largest = nullptr;
  int16_t depth = -1;
  int64_t area = -1;
  // The comparisons are strict, so among equal screens the first in the device list wins.
  for (tb::GDHandle gd = tb::GetDeviceList(); gd != nullptr; gd = tb::GetNextDevice(gd)) {
    const tb::Rect& g = (*gd)->gdRect;
    const int16_t d = (*(*gd)->gdPMap)->pixelSize;
    if (d > depth) {
      depth = d;
      deepest = gd;
    }
    const int64_t a = int64_t{g.right - g.left} * (g.bottom - g.top);
    if (a > area) {
      area = a;
      largest = gd;
    }
  }
  // The deepest screen counts if it is not the main one; otherwise the largest is taken. With a
  // 32-bit main screen and a larger 8-bit second one, the second is chosen for its area.
  tb::GDHandle screen = deepest != nullptr && deepest != main ? deepest : largest;
  if (screen == nullptr) return;
  const tb::Rect s = (*screen)->gdRect;
  // The rectangle is shifted, not set, so its coordinates act as an offset within the screen. A
  // screen starting at left 1920, top 0 moves it 1924 right and 24 down.
  tb::OffsetRect(rect, static_cast<int16_t>(s.left + 4), static_cast<int16_t>(s.top + 24));
}

void DefaultWinRect(WinKind kind, tb::Rect* rect) {
  if (rect == nullptr) return;
  const tb::Rect m = MainRect();
  // The sums are done in 32 bits and limited to 16 when the result is stored.
  const int32_t T = m.top, L = m.left, B = m.bottom, R = m.right, W = m.right - m.left, H = m.bottom - m.top;
  const bool ns = NewShell();
  const int32_t C = ns ? Metric(w32::SM_CYCAPTION) : Metric(w32::SM_CYCAPTION) - 1;
  const int32_t BH = GetBarHeight();
  const int32_t TB = ns ? Metric(w32::SM_CYEDGE) + Metric(w32::SM_CYFRAME) + BH : Metric(w32::SM_CYFRAME) + BH;
  const int32_t LB = GetLeftBarWidth(static_cast<int16_t>(H));
  const int32_t FX = ns ? Metric(w32::SM_CXEDGE) + Metric(w32::SM_CXFRAME) : Metric(w32::SM_CXFRAME);
  const int32_t FY = ns ? Metric(w32::SM_CYEDGE) + Metric(w32::SM_CYFRAME) : Metric(w32::SM_CYFRAME);
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  bool fixed = true;
  const bool textKinds = (kind >= 44 && kind <= 49) || kind == 51;
  // Example for a 1080 by 1920 screen in the new shell with caption 23, edge 2, frame 4 and dialog
  // frame 3: the bar height is 34 and TB is 40, so top is 63, left 40, bottom 1040 and right 1914.
  if (kind == 20 || kind == 27) {
    top = T + C + TB;
    left = L + LB;
    bottom = B - BH - FY;
    right = R - FX;
    fixed = false;
  } else if (kind == 21 || kind == 22 || kind == 24) {
    top = T + 2 * C + TB;
    left = L + LB + 16;
    bottom = top + 350;
    right = left + 450;
  } else if (kind == 28) {
    top = T + 3 * C + TB;
    left = L + LB + 16;
    bottom = top + 350;
    right = left + 450;
  } else if (kind == 23 || kind == 36 || kind == 37 || kind == 38) {
    top = T + 2 * C + TB;
    left = L + 81;
    bottom = top + 380;
    right = left + 600;
  } else if (kind == 35) {
    top = T + C;
    left = R - 240;
    bottom = B - 100;
    right = R - FX;
    fixed = false;
  } else if (kind >= 39 && kind <= 41) {
    top = T + 3 * C + TB;
    left = L + 81;
    bottom = top + 250;
    right = left + 300;
  } else if (kind == 42 || kind == 43) {
    top = T + 3 * C + TB;
    left = R - 270;
    bottom = top + 150;
    right = R - FX;
  } else if (textKinds) {
    top = T + 2 * C + TB;
    left = L + W / 2;
    bottom = top + 350;
    right = left + 350;
  } else {
    top = T + C + TB;
    left = L + 65;
    bottom = B - BH - FY;
    right = R - 50;
    fixed = false;
  }
  // Kinds with a fixed height may reach below a small screen; the others took their bottom from
  // the screen already.
  if (fixed && bottom > B - FY) bottom = B - FY;
  if (right > R - FX) {
    // Text windows slide left and keep their width of 350, while others are cut off at the right.
    // On a screen 640 wide with FX 6, left 320 and right 670 become 284 and 634.
    if (textKinds) {
      const int32_t shift = right - R + FX;
      left -= shift;
      right -= shift;
    } else {
      right = R - FX;
    }
  }
  *rect = tb::Rect{Clamp16(top), Clamp16(left), Clamp16(bottom), Clamp16(right)};
}

void FitWinRect(WinKind kind, tb::Rect* rect, bool clipToDesktop) {
  if (rect == nullptr) return;
  // An empty rectangle means that no place is remembered; the default is taken as it is, without
  // the checks below.
  if (tb::EmptyRect(rect)) {
    DefaultWinRect(kind, rect);
    return;
  }
  // Kept because kind 31 may grow the rectangle, and a second placement has to start from the
  // original values.
  const tb::Rect given = *rect;
  if (kind == 30) {
    PlaceOnPictScreen(rect);
  } else if (kind == 31) {
    if (rect->top <= 0 || rect->left <= 0) {
      PlaceOnPictScreen(rect);
    } else {
      GrowRectBy15(rect);
    }
  }
  tb::RgnHandle gray = tb::GetGrayRgn();
  bool dropped = false;
  tb::Point tested{rect->top, rect->left};
  bool usedBottomRight = false;
  // A place is given up when both its top left corner and a point 5 pixels inside its bottom right
  // corner lie off the desktop. One of them on the desktop is enough to keep it.
  if (gray != nullptr && !tb::PtInRgn(tested, gray)) {
    tested = tb::Point{static_cast<int16_t>(rect->bottom - 5), static_cast<int16_t>(rect->right - 5)};
    usedBottomRight = true;
    if (!tb::PtInRgn(tested, gray)) dropped = true;
  }
  if (!dropped) {
    // The strip above the main screen's top edge, where a title bar could not be reached.
    const tb::Rect m = MainRect();
    const tb::Rect strip{static_cast<int16_t>(m.top - 4), static_cast<int16_t>(m.left - 2), m.top,
                         static_cast<int16_t>(m.right + 2)};
    const tb::Point topLeft{rect->top, rect->left};
    if (tb::PtInRect(topLeft, &strip) || (usedBottomRight && tb::PtInRect(tested, &strip))) dropped = true;
  }
  // Kind 31 keeps its size and moves to the chosen screen instead of falling back to the default
  // rectangle.
  if (dropped && kind == 31) {
    *rect = given;
    PlaceOnPictScreen(rect);
    dropped = false;
  }
  if (dropped) DefaultWinRect(kind, rect);
  if (clipToDesktop && gray != nullptr) {
    // This is the box around the whole desktop, so with screens of unequal size a rectangle may
    // still cover an area that no screen shows.
    const tb::Rect desk = (*gray)->rgnBBox;
    tb::Rect cut{};
    if (!tb::SectRect(rect, &desk, &cut)) {
      DefaultWinRect(kind, rect);
    } else {
      *rect = cut;
    }
  }
  // Runs after the clipping, which may have left a sliver. Up to 5 pixels below the minimum is
  // tolerated: with a minimum of 136, a width of 131 passes and 130 does not.
  const int32_t minW = std::max(80, Metric(w32::SM_CXMIN));
  const int32_t minH = std::max(80, Metric(w32::SM_CYMIN));
  const int32_t w = rect->right - rect->left, h = rect->bottom - rect->top;
  // Kinds 30 and 31 are enlarged where they stand; the others lose place and size to the default.
  if (kind == 30 || kind == 31) {
    if (w < minW - 5) rect->right = Clamp16(rect->left + minW);
    if (h < minH - 5) rect->bottom = Clamp16(rect->top + minH);
  } else if (w < minW - 5 || h < minH - 5) {
    DefaultWinRect(kind, rect);
  }
}

void GetMainScreenRect(tb::Rect* rect, int16_t* width, int16_t* height) {
  const tb::Rect m = MainRect();
  if (rect != nullptr) *rect = m;
  if (width != nullptr) *width = static_cast<int16_t>(m.right - m.left);
  if (height != nullptr) *height = static_cast<int16_t>(m.bottom - m.top);
}

int16_t GetPaletteFrame() { return static_cast<int16_t>(NewShell() ? Metric(w32::SM_CYDLGFRAME) : 2); }

int16_t GetBarHeight() {
  // With a dialog frame of 3 or a border of 1, both shells come to 34.
  return static_cast<int16_t>(NewShell() ? 2 * Metric(w32::SM_CYDLGFRAME) + 28 : 2 * Metric(w32::SM_CYBORDER) + 32);
}

int16_t GetLeftBarWidth(int16_t screenHeight) {
  // The step is at a height of 600: in the new shell 599 gives 68 and 600 gives 40.
  return static_cast<int16_t>((screenHeight < 600 ? 65 : 37) + (NewShell() ? 3 : 0));
}

namespace {

int32_t FrameX() { return NewShell() ? Metric(w32::SM_CXDLGFRAME) : Metric(w32::SM_CXBORDER) + 2; }
int32_t FrameY() { return NewShell() ? Metric(w32::SM_CYDLGFRAME) : Metric(w32::SM_CYBORDER) + 2; }

// Here a is the width and b the height, and the placement routines below pass theirs on in that
// order.
void Sized(int32_t top, int32_t left, int16_t a, int16_t b, tb::Rect* out) {
  *out = tb::Rect{Clamp16(top), Clamp16(left), Clamp16(top + b), Clamp16(left + a)};
}

}  // namespace

void PlaceBelowBar(const tb::Rect* ref, int16_t a, int16_t b, tb::Rect* out) {
  if (ref == nullptr || out == nullptr) return;
  const int32_t fx = NewShell() ? Metric(w32::SM_CXDLGFRAME) : Metric(w32::SM_CYBORDER) + 2;
  const int32_t fy = NewShell() ? Metric(w32::SM_CYDLGFRAME) : Metric(w32::SM_CYBORDER);
  // With a frame of 3 and a bar height of 34, a reference at 0, 0 gives top 51 and left 3.
  Sized(ref->top + fy + GetBarHeight() + 14, ref->left + fx, a, b, out);
}

void PlaceInside(const tb::Rect* ref, int16_t a, int16_t b, bool vertical, tb::Rect* out) {
  if (ref == nullptr || out == nullptr) return;
  // The 14 pixels are added above when vertical is set and on the left otherwise: with a frame of
  // 3 the corner lies at top 17, left 3 or at top 3, left 17.
  Sized(ref->top + FrameY() + (vertical ? 14 : 0), ref->left + FrameX() + (vertical ? 0 : 14), a, b, out);
}

void PlaceBottomLeft(const tb::Rect* ref, int16_t a, int16_t b, tb::Rect* out) {
  if (ref == nullptr || out == nullptr) return;
  const int32_t lb = GetLeftBarWidth(static_cast<int16_t>(ref->bottom - ref->top));
  const int32_t left = NewShell()
                           ? ref->left + lb + 13 + Metric(w32::SM_CXDLGFRAME) + 1 - Metric(w32::SM_CXEDGE) - Metric(w32::SM_CXFRAME)
                           : ref->left + lb + 13 + Metric(w32::SM_CXBORDER) - Metric(w32::SM_CXFRAME) + 1;
  // Placed upwards from the bottom edge: with b 200, a frame of 3 and a reference bottom of 1080,
  // top is 877.
  Sized(ref->bottom - b - FrameY(), left, a, b, out);
}

void PlaceBottomBeside(const tb::Rect* ref, const tb::Rect* other, int16_t a, int16_t b, tb::Rect* out) {
  if (ref == nullptr || other == nullptr || out == nullptr) return;
  const int32_t twice = NewShell() ? 2 * Metric(w32::SM_CXDLGFRAME) : 2 * Metric(w32::SM_CXBORDER) + 2;
  Sized(ref->bottom - b - FrameY(), other->right + 14 + twice, a, b, out);
  // The title bar's corner must lie on the desktop; otherwise beside where the other would stand.
  tb::RgnHandle gray = tb::GetGrayRgn();
  // Tests a point half a caption above the content, because the title bar lies outside the
  // rectangle.
  const tb::Point corner{static_cast<int16_t>(out->top - Metric(w32::SM_CYCAPTION) / 2), static_cast<int16_t>(out->left + 2)};
  if (gray != nullptr && !tb::PtInRgn(corner, gray)) {
    tb::Rect alt{};
    // Works out where the other palette would stand by default, from its size alone, so that its
    // present position, perhaps off the desktop, no longer matters. The top stays as computed.
    PlaceBottomLeft(ref, static_cast<int16_t>(other->right - other->left), static_cast<int16_t>(other->bottom - other->top), &alt);
    Sized(out->top, alt.right + 14 + twice, a, b, out);
  }
}

void PlaceTopRight(const tb::Rect* ref, int16_t a, int16_t b, tb::Rect* out) {
  if (ref == nullptr || out == nullptr) return;
  const int32_t right = ref->right - Metric(w32::SM_CXFRAME);
  Sized(ref->top + 14 + Metric(w32::SM_CYFRAME), right - a, a, b, out);
}

void DisposeWin(tb::WindowPtr window) {
  WinRecHandle rh = GetWinRecHandle(window);
  if (rh == nullptr) {
    // A listed window without a record of the window system (it is not this layer's to dispose).
    RemoveFromWinList(window);
    ForgetCurWin(window);
    return;
  }
  const WinKind kind = (*rh)->kind;
  const WinClass cls = GetWinClass(kind);
  // The view holder goes first, while the document record, controls and zoom record are still in
  // place.
  if ((*rh)->viewHolder != nullptr) DisposeViewHolder(kind, window);
  for (tb::Handle* h : {&(*rh)->docRec, &(*rh)->controls, &(*rh)->zoomRec}) {
    if (*h != nullptr) tb::DisposeHandle(*h);
    *h = nullptr;
  }
  if (IsTextWinKind(kind)) DisposeTextDoc(window, TextKindDisposesText(kind));
  // For class 5 and kind 10 this field is left alone here.
  if (cls != 5 && kind != 10 && (*rh)->contentRec != nullptr) {
    tb::DisposeHandle((*rh)->contentRec);
    (*rh)->contentRec = nullptr;
  }
  // Leaves the list before the window is disposed, so the list does not hold a dead pointer.
  RemoveFromWinList(window);
  ForgetCurWin(window);
  if (emu::GetFullScreenWindow().window == window) emu::ForgetFullScreenWindow();
  // Tips are kept by window: a later window at the same address must not inherit them.
  emu::RemoveToolTips(window);
  if (kind == 10) {
    // The palette module keeps its windows' pointers: a later window may get the same address.
    ForgetPaletteWin(window);
    DisposePaletteDialog(window);
    // Returns here because the palette's record went with its dialog; going on would dispose of
    // the handle a second time.
    return;
  }
  if (kind == 8 || kind == 9 || cls == 5) {
    tb::DisposeDialog(window);
  } else {
    tb::DisposeWindow(window);
  }
  // Goes last, because the window refers to its record until it is disposed.
  tb::DisposeHandle(reinterpret_cast<tb::Handle>(rh));
}
