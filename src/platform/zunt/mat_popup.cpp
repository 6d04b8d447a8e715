#include "platform/zunt/mat_popup.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/toolbox/color.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/ui_look.h"
#include "platform/win32/system_info.h"
#include "platform/zunt/zunt.h"

namespace emu {
namespace {

using MatCallback = int32_t (*)(void* record);

constexpr int16_t kSwatch = 12;  // the swatch's side in pixels

MatCallback Callback() { return reinterpret_cast<MatCallback>(GetZuntCallback(kZuntMatSlot)); }

// The entry of one material from the program; false when it has none.
bool AskEntry(int16_t material, MatEntry* entry) {
  std::memset(entry, 0, sizeof *entry);
  MatCallback call = Callback();
  if (call == nullptr) return false;
  MatCtrlRec rec{};
  rec.action = 3;
  rec.material = material;
  rec.entry = entry;
  if (call(&rec) != 1) return false;
  entry->name[sizeof entry->name - 1] = '\0';
  return true;
}

// The program's list of materials (none first when asked); empty when it gave none. The count the
// program reports is held to what its handle holds.
std::vector<MatEntry> AskList(bool withNone) {
  std::vector<MatEntry> out;
  MatCallback call = Callback();
  if (call == nullptr) return out;
  tb::Handle list = tb::NewHandle(0);
  if (list == nullptr) return out;
  MatCtrlRec rec{};
  rec.action = 2;
  rec.withNone = withNone ? 1 : 0;
  rec.list = list;
  if (call(&rec) == 1 && rec.count > 0 && rec.list != nullptr && *rec.list != nullptr) {
    const size_t held = static_cast<size_t>(tb::GetHandleSize(rec.list)) / sizeof(MatEntry);
    const size_t n = std::min(static_cast<size_t>(rec.count), held);
    out.resize(n);
    std::memcpy(out.data(), *rec.list, n * sizeof(MatEntry));
    for (MatEntry& e : out) e.name[sizeof e.name - 1] = '\0';
  }
  tb::DisposeHandle(rec.list != nullptr ? rec.list : list);
  return out;
}

// The name of an entry, or the index in brackets when the program gave none.
void TextOf(int16_t material, const MatEntry& e, bool known, char* text) {
  if (known && e.name[0] != '\0') std::snprintf(text, 32, "%s", e.name);
  else std::snprintf(text, 32, "[%d]", material);
}

bool Dimmed(tb::ControlHandle c) { return (*c)->contrlHilite == 255; }

// The box of the swatch, at the left of the control, centred in its height.
tb::Rect SwatchRect(const tb::Rect& r) {
  const int16_t top = static_cast<int16_t>(r.top + (r.bottom - r.top - kSwatch) / 2);
  return tb::Rect{top, static_cast<int16_t>(r.left + 4), static_cast<int16_t>(top + kSwatch),
                  static_cast<int16_t>(r.left + 4 + kSwatch)};
}

void DrawSwatch(const tb::Rect& box, const MatEntry& e, bool known) {
  if (!known) {
    tb::look::FrameSys(box, w32::COLOR_GRAYTEXT);
    return;
  }
  const tb::RGBColor surface{e.surfaceRGB[0], e.surfaceRGB[1], e.surfaceRGB[2]};
  const tb::RGBColor black{0, 0, 0};
  tb::Rect inner = box;
  tb::InsetRect(&inner, 1, 1);
  if (e.fill != 0) {
    // The fill's pattern: its set bits in black over the surface colour.
    tb::Pattern pat;
    std::memcpy(pat.pat, e.bitPattern, sizeof pat.pat);
    tb::RGBForeColor(&black);
    tb::RGBBackColor(&surface);
    tb::FillRect(&inner, &pat);
  } else {
    tb::RGBForeColor(&surface);
    tb::PaintRect(&inner);
  }
  tb::RGBForeColor(&black);
  tb::FrameRect(&box);
}

void DrawMatPopup(tb::ControlHandle c) {
  const tb::Rect r = (*c)->contrlRect;
  const bool dim = Dimmed(c);
  const tb::Rect box = tb::look::DrawPopupBox(r, dim, (*c)->contrlHilite == tb::inPopUpMenu);
  MatEntry e;
  const bool known = AskEntry((*c)->contrlValue, &e);
  const tb::Rect swatch = SwatchRect(r);
  DrawSwatch(swatch, e, known);
  char text[32];
  TextOf((*c)->contrlValue, e, known, text);
  const tb::Rect field{box.top, static_cast<int16_t>(swatch.right + 3), box.bottom, box.right};
  tb::RgnHandle clip = tb::NewRgn();
  tb::RgnHandle inField = tb::NewRgn();
  tb::GetClip(clip);
  tb::RectRgn(inField, &field);
  tb::SectRgn(inField, clip, inField);
  tb::SetClip(inField);
  tb::look::ForeSys(dim ? w32::COLOR_GRAYTEXT : w32::COLOR_WINDOWTEXT);
  tb::look::DrawTextAt(text, field.left, tb::look::BaselineIn(field));
  tb::SetClip(clip);
  tb::DisposeRgn(inField);
  tb::DisposeRgn(clip);
}

int16_t TestMatPopup(tb::ControlHandle c, tb::Point p) {
  return tb::PtInRect(p, &(*c)->contrlRect) ? tb::inPopUpMenu : 0;
}

// Pops the program's list up with the current material's entry over the control; the entry let go
// on becomes the value. The list's menu lives only while it is up.
bool TrackMatPopup(tb::ControlHandle c, tb::Point) {
  const std::vector<MatEntry> entries = AskList((*c)->contrlMin <= 0);
  if (entries.empty()) return false;
  const unsigned char noTitle[1] = {0};
  tb::MenuHandle menu = tb::NewMenu(kMatPopupMenuID, noTitle);
  if (menu == nullptr) return false;
  int16_t current = 0;
  for (size_t i = 0; i < entries.size() && i < 32767; ++i) {
    const auto k = static_cast<int16_t>(i + 1);
    // Names go in as plain texts: a name may hold the characters item strings give meanings to.
    tb::appendmenu(menu, " ");
    tb::setmenuitemtext(menu, k, entries[i].name);
    if (entries[i].index < 0) tb::DisableItem(menu, k);
    if (entries[i].index == (*c)->contrlValue && entries[i].index >= 0) {
      current = k;
      tb::CheckItem(menu, k, tb::kTrue);
    }
  }
  tb::Point at{(*c)->contrlRect.top, (*c)->contrlRect.left};
  {
    tb::GrafPtr saved;
    tb::GetPort(&saved);
    tb::SetPort((*c)->contrlOwner);
    tb::LocalToGlobal(&at);
    tb::SetPort(saved);
  }
  tb::HiliteControl(c, tb::inPopUpMenu);
  const int32_t choice = tb::PopUpMenuSelect(menu, static_cast<int16_t>(at.v + 2), static_cast<int16_t>(at.h + 2),
                                             current != 0 ? current : 1);
  tb::DisposeMenu(menu);
  if (!tb::IsValidControl(c)) return false;
  tb::HiliteControl(c, 0);
  const auto item = static_cast<int16_t>(choice & 0xFFFF);
  if (choice == 0 || static_cast<int16_t>(choice >> 16) != kMatPopupMenuID || item < 1 ||
      static_cast<size_t>(item) > entries.size()) {
    return false;
  }
  const int16_t chosen = entries[static_cast<size_t>(item - 1)].index;
  if (chosen < 0) return false;
  const int16_t old = (*c)->contrlValue;
  tb::SetControlValue(c, chosen);
  return (*c)->contrlValue != old;
}

}  // namespace

void InstallMatPopupControl() {
  static const tb::ControlDefinition kDef{DrawMatPopup, TestMatPopup, TrackMatPopup};
  tb::SetControlDefinition(kMatPopupProc, &kDef);
}

void MatPopupText(int16_t material, char* text) {
  MatEntry e;
  const bool known = AskEntry(material, &e);
  TextOf(material, e, known, text);
}

}  // namespace emu
