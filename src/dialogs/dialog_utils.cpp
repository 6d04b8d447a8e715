/*
 * Supplies the shared pieces of dialogs: font, pen and layer choices, small prompts, colour
 * picking, nudge arrows, grid hits, previews and multi-page dialogs. Many helpers act on the
 * current dialog, so it must be open before they are called; values go through the item layer,
 * while menus and control limits are set on the toolbox controls themselves. A paged dialog is
 * made in two steps: the pages' item lists and templates are joined, then the joined list is lent
 * to the stored resource while the dialog opens. The layer-list error flag, the preview values and
 * the stored templates outlive a single dialog and are reset together.
 */
#include "dialogs/dialog_utils.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "attributes/attr_menus.h"
#include "attributes/attr_store.h"
#include "base/code_pages.h"
#include "base/cursors.h"
#include "base/layer_checks.h"
#include "base/string_lists.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/font_menus.h"
#include "platform/emulation/tool_tips.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/color_picker.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/win32/dialog_boxes.h"
#include "windows/window_create.h"

namespace {

constexpr int16_t kNumberDlg = 233;
constexpr int16_t kChoiceDlg = 1992;
constexpr int16_t kColourDlg = 25760;
constexpr int16_t kTextList = 706;
constexpr int16_t kActionList = 1902;
constexpr int16_t kKindList = 1901;
constexpr int16_t kChoiceNameMax = 30;
constexpr int16_t kMissingNameMax = 23;
constexpr int16_t kWallType = 10;
constexpr int16_t kLineType = 31;

// Raised by both layer list builders when they fail. A later success does not lower it, so a
// caller clears it before the calls it wants to judge.
bool gLayerListError = false;
int16_t gPreview[7] = {};
// The slot AdvancePreviewSlot hands out next; SetPreviewValue chooses it when called with neither
// a dialog nor an item.
int16_t gPreviewSlot = 0;
// The first page's dialog template as stored, by id: a multi-page dialog built again is joined from
// it, not from the template already extended.
std::map<int16_t, std::string> gStoredTemplates;

// The template kept with a 'DLOG': the 'WDLG' of the same id in the same resource file.
tb::Handle KeptTemplate(tb::Handle dlog, int16_t id) {
  // Get1Resource searches the current resource file alone, so the home file of the 'DLOG' is made
  // current for the lookup and the former one restored. Otherwise a template of the same id in
  // another file could be paired with this dialog. A handle that is no resource has home -1 and
  // gives null.
  const int16_t home = dlog != nullptr ? tb::HomeResFile(dlog) : -1;
  if (home < 0) return nullptr;
  const int16_t saved = tb::CurResFile();
  tb::UseResFile(home);
  tb::Handle h = tb::Get1Resource(tb::FourCC("WDLG"), id);
  tb::UseResFile(saved);
  return h;
}

// Extends the dialog template kept with 'DLOG' first (when there is one) by the templates of the
// pages, each page's control ids raised by the items before it. False when a page's template is
// missing or damaged; the kept template is then unchanged.
bool JoinPageTemplates(int16_t first, tb::Handle dlog, const PagedDlgRec& rec) {
  tb::Handle base = KeptTemplate(dlog, first);
  if (base == nullptr) return true;  // no template kept with this dialog
  auto stored = gStoredTemplates.find(first);
  if (stored == gStoredTemplates.end()) {
    stored = gStoredTemplates.emplace(first, std::string(*base, static_cast<size_t>(tb::GetHandleSize(base)))).first;
  }
  // The pages are added to a copy of the first page as stored, so building the same dialog twice
  // gives the same result instead of appending the pages again.
  std::string joined = stored->second;
  for (int16_t p = 1; p < rec.pageCount; ++p) {
    const int16_t id = static_cast<int16_t>(first + p);
    tb::Handle page = KeptTemplate(tb::GetResource(tb::FourCC("DLOG"), id), id);
    if (page == nullptr) return false;
    // pageFirstItem[p] - 1 is the number of items ahead of the page. With 12 items before it, the
    // page starts at item 13 and its control id 1 becomes 13, in step with the joined item list.
    const bool ok = w32::AppendTemplateControls(&joined, *page, static_cast<size_t>(tb::GetHandleSize(page)),
                                                static_cast<w32::WORD>(rec.pageFirstItem[p] - 1));
    tb::ReleaseResource(page);
    if (!ok) return false;
  }
  // Resizing may move the block, so *base is dereferenced for the copy only after this call has
  // succeeded.
  tb::SetHandleSize(base, static_cast<tb::Size>(joined.size()));
  if (tb::MemError() != tb::noErr) return false;
  std::memcpy(*base, joined.data(), joined.size());
  // If the block were purged, the resource would be read from its file again without the added
  // pages.
  tb::HNoPurge(base);
  return true;
}

// Writes a Pascal string into a buffer of 256 bytes. The length has to fit the leading byte, so
// text beyond 255 bytes is cut.
void SetPStr(tb::StringPtr out, const std::string& text) {
  const size_t n = text.size() > 255 ? 255 : text.size();
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text.data(), n);
}

tb::ControlHandle ItemControl(tb::DialogPtr dialog, int16_t item) {
  if (dialog == nullptr || item <= 0) return nullptr;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(dialog, item, &type, &h, &r);
  // The mask drops the type's disabled bit, 0x80. What is left must be one of the four control
  // types from ctrlItem on, since for other items the handle is not a control and the cast would
  // be wrong.
  return (type & 0x7F) >= tb::ctrlItem && (type & 0x7F) < tb::ctrlItem + 4 ? reinterpret_cast<tb::ControlHandle>(h)
                                                                           : nullptr;
}

void SetPopupMax(int16_t item, int16_t max) {
  tb::ControlHandle c = ItemControl(GetCurrDlgWin(), item);
  if (c != nullptr) tb::SetControlMaximum(c, max);
}

// Inserts a menu item with a placeholder and then gives it its text, so that no character of the
// text acts as a menu meta-character.
void InsertNamedItem(tb::MenuHandle menu, const std::string& text, int16_t after) {
  static const unsigned char kPlaceholder[] = {1, ' '};
  tb::InsertMenuItem(menu, kPlaceholder, after);
  tb::Str255 p;
  SetPStr(p, text);
  // The new item stands directly behind "after", so its number is after + 1; with after 0 it
  // becomes the first item.
  tb::SetMenuItemText(menu, static_cast<int16_t>(after + 1), p);
}

}  // namespace

// ---- Fonts ----

void ClassicFontName(int16_t font, tb::StringPtr name) {
  static const struct {
    int16_t number;
    const char* name;
  } kClassic[] = {{2, "New York"}, {3, "Geneva"},         {4, "Monaco"},   {5, "Venice"},       {6, "London"},
                  {7, "Athens"},   {8, "San Francisco"},  {9, "Toronto"},  {11, "Cairo"},       {12, "Los Angeles"},
                  {20, "Times"},   {21, "Helvetica"},     {22, "Courier"}, {23, "Symbol"},      {24, "Mobile"}};
  if (name == nullptr) return;
  // A number not in the table leaves the name empty, which SetupFontPopup takes as the sign to
  // show the number itself.
  name[0] = 0;
  for (const auto& c : kClassic) {
    if (c.number == font) SetPStr(name, c.name);
  }
}

void MarkFontItemScript(tb::MenuHandle menu, int16_t item, int16_t script) {
  if (menu == nullptr || script == 0) return;
  // Command character 28 tells the Menu Manager that the item's icon field holds a script code
  // rather than an icon. Both calls are needed together: without this one the script number would
  // be taken for an icon.
  tb::SetItemCmd(menu, item, 28);
  tb::SetItemIcon(menu, item, script);
}

// Items 1 and 2 of the menu stand for the two special fonts -1 and 0xFE00, item 3 belongs to no
// font, and the font at place p of the list is item p + 3. The menu must hold just its three
// leading items on entry, because fonts are inserted from item 4 on and older ones would be pushed
// down.
void SetupFontPopup(int16_t item, int16_t font, tb::MenuHandle menu, int16_t* selected, bool* missing) {
  if (missing != nullptr) *missing = false;
  int16_t available = 0;
  const int16_t count = CountFontList(&available);
  const int16_t place = FindFontInList(font);
  // With 10 fonts listed, the font at place 4 selects item 7, and a font that is not listed gets
  // 14, the item directly behind the list.
  int16_t sel = place > 0 ? static_cast<int16_t>(3 + place) : static_cast<int16_t>(3 + count + 1);
  if (font == -1) sel = 1;
  if (font == static_cast<int16_t>(0xFE00)) sel = 2;
  if (menu != nullptr) {
    for (int16_t p = 1; p <= count; ++p) {
      int16_t id = 0;
      char name[256] = {};
      GetFontListEntry(static_cast<int16_t>(p - 1), &id, name);
      // Entries past the available ones are fonts the list knows but cannot offer; brackets set
      // them apart in the menu.
      const std::string text = p <= available ? std::string(name) : "[" + std::string(name) + "]";
      InsertNamedItem(menu, text, static_cast<int16_t>(p + 2));
      MarkFontItemScript(menu, static_cast<int16_t>(p + 3), FontToScript(id));
    }
  }
  SetPopupMax(item, static_cast<int16_t>(count + 3));
  const bool listed = place > 0 || font == -1 || font == static_cast<int16_t>(0xFE00);
  if (!listed) {
    // An unlisted font gets an item of its own only when the caller can be told through "missing".
    // The maximum then grows by one, or the selection count + 4 would lie beyond it. Without the
    // flag the selection falls back to item 4, the first font.
    if (missing != nullptr) {
      tb::Str255 classic;
      ClassicFontName(font, classic);
      std::string name = classic[0] != 0 ? std::string(reinterpret_cast<const char*>(classic + 1), classic[0])
                                         : " ID " + std::to_string(font) + " ";
      // The cut comes before the brackets are added, so the closing one is kept; the item text has
      // at most 25 bytes.
      if (name.size() > kMissingNameMax) name.resize(kMissingNameMax);
      const std::string text = "[" + name + "]";
      if (menu != nullptr) InsertNamedItem(menu, text, static_cast<int16_t>(count + 3));
      SetPopupMax(item, static_cast<int16_t>(count + 4));
      AddUsedFont(font, text.c_str());
      *missing = true;
    } else {
      sel = 4;
    }
  }
  if (selected != nullptr) *selected = sel;
}

// Offers just the available fonts, with no leading items and no bracketed ones, so the values here
// differ from those of SetupFontPopup: the font at place 4 is item 4 here and item 7 there.
void FillFontMenu(int16_t item, int16_t font, tb::MenuHandle menu) {
  int16_t available = 0;
  CountFontList(&available);
  int16_t value = 0;
  // The fonts are the menu's items 1 to n (the pop-up's value is a font's place); the items of a
  // former filling, the menu staying loaded between openings of the dialog, go first.
  if (menu != nullptr) {
    for (int16_t i = tb::CountMItems(menu); i > 0; --i) tb::DeleteMenuItem(menu, i);
  }
  for (int16_t p = 1; p <= available; ++p) {
    int16_t id = 0;
    char name[256] = {};
    GetFontListEntry(static_cast<int16_t>(p - 1), &id, name);
    if (menu != nullptr) {
      InsertNamedItem(menu, name, tb::CountMItems(menu));
      MarkFontItemScript(menu, tb::CountMItems(menu), FontToScript(id));
    }
    if (id == font) value = p;
  }
  tb::ControlHandle c = ItemControl(GetCurrDlgWin(), item);
  if (c != nullptr) {
    // A font that is not available selects no item (rather than the first font): the pop-up then
    // goes down to 0.
    tb::SetControlMinimum(c, value == 0 ? 0 : 1);
    tb::SetControlMaximum(c, available);
    // The value follows both limits, because SetControlValue holds it within the limits in force
    // at that moment.
    tb::SetControlValue(c, value);
  }
}

// Hands its number to SetupFontPopup as the font. Item 0 has no control, so no pop-up limit is
// touched, and as no missing flag is passed, an unlisted number selects item 4.
void SetupLayerPopup(tb::MenuHandle menu, int16_t layer, int16_t* item) {
  int16_t selected = 0;
  SetupFontPopup(0, layer, menu, &selected, nullptr);
  if (item != nullptr) *item = selected;
}

void SetUpDlgFontPopup(int16_t popup, int16_t font, int16_t* entry) {
  // The menu is shared by the dialogs: the fonts added the time before are taken away first.
  tb::ControlHandle control = nullptr;
  tb::MenuHandle menu = GetPopupMenuHdl(GetCurrDlgWin(), popup, &control);
  if (menu != nullptr) {
    while (tb::CountMItems(menu) > 3) tb::DeleteMenuItem(menu, tb::CountMItems(menu));
  }
  int16_t selected = 1;
  bool missing = false;
  SetupFontPopup(popup, font, menu, &selected, &missing);
  // Shown last, once SetupFontPopup has raised the pop-up's maximum to cover the selection; the
  // item's procedure is not called.
  SetDItemValue(popup, false, selected);
  *entry = selected;
}

// Reverses the numbering of SetupFontPopup: entry 7 reads index 3 of the list, which counts from
// 0. Entry 3 and anything below 1 give false. The upper bound is tested before the cast, so a
// large entry cannot wrap round to a valid index.
bool FontOfDlgFontEntry(int32_t entry, int16_t* font) {
  if (entry == 1) return *font = kPlotterFontId, true;
  if (entry == 2) return *font = kDefaultFontId, true;
  char name[256];
  return entry >= 4 && entry - 4 <= INT16_MAX && GetFontListEntry(static_cast<int16_t>(entry - 4), font, name);
}

// ---- Pens ----

namespace {

constexpr int16_t kMaxPen = 255;

void FillPenMenu(tb::ControlHandle c) {
  tb::MenuHandle m = tb::GetControlPopupMenuHandle(c);
  if (m == nullptr) return;
  // Continues from the items the menu already holds: with 10 present the first one added reads 11.
  // A menu that has its 255 items is left alone, so repeated calls add nothing.
  for (int16_t n = tb::CountMItems(m); n < kMaxPen; n = tb::CountMItems(m)) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", n + 1);
    tb::Str255 item;
    tb::CopyCStringToPascal(text, item);
    tb::AppendMenu(m, item);
    if (tb::CountMItems(m) == n) return;  // no memory: the menu stays as it is
  }
  tb::SetControlMaximum(c, tb::CountMItems(m));
}

}  // namespace

void SetPenItems(int16_t field, int16_t popup, int16_t pen) {
  // The dialog whose items are current: a modal one or a modeless palette.
  tb::DialogPtr dialog = GetCurrDlg() != nullptr ? GetCurrDlg() : GetCurrDlgWin();
  // The menu and its maximum are extended before the value is set, so that a high pen number is
  // within the pop-up's limits.
  if (tb::ControlHandle c = ItemControl(dialog, popup); c != nullptr) FillPenMenu(c);
  // A pen outside 1 to 255 is shown as pen 1.
  const int16_t shown = pen >= 1 && pen <= kMaxPen ? pen : 1;
  SetDItemValue(field, false, shown);
  // The link is made with item popup - 1, so "field" must be the item directly before the pop-up;
  // otherwise a number typed there does not reach it.
  LinkFieldToPopup(dialog, popup, shown);
}

// ---- Layer list ----

int16_t NewLayerListInDlg(int16_t item, int16_t layer, int16_t kind, tb::ListHandle* list, tb::Handle* indexes,
                          bool keepOK) {
  // Cleared first, so early failures leave both results null. When only the filling fails, the
  // list is still handed back, since it already exists in the dialog.
  if (list != nullptr) *list = nullptr;
  if (indexes != nullptr) *indexes = nullptr;
  int16_t layers = 0;
  int16_t err = GetAttrCount(kAttrLayer, &layers);
  tb::DialogPtr dialog = GetCurrDlgWin();
  if (err == 0 && dialog == nullptr) err = -1;
  if (err != 0) {
    gLayerListError = true;
    return err;
  }
  tb::ListHandle made = nullptr;
  NewDItemList(item, layers, 5, emu::ListSize_16, true, false, false, &made);
  if (made == nullptr) {
    gLayerListError = true;
    return tb::memFullErr;
  }
  // Kind 6 asks about walls, kind 7 about lines and kind 8 about either; other kinds leave this
  // false. The list's refCon then carries the layer's number if it is locked, and 0 if not.
  bool locked = false;
  if (kind == 6) locked = IsLayerLockedFor(layer, kWallType);
  if (kind == 7) locked = IsLayerLockedFor(layer, kLineType);
  if (kind == 8) locked = IsLayerLockedFor(layer, kWallType) || IsLayerLockedFor(layer, kLineType);
  (*made)->refCon = locked ? layer : 0;
  tb::Rect r{};
  GetDItemRect(dialog, item, &r);
  // Goes into FillAttrList holding the layer and is read afterwards as the number of rows.
  int16_t count = layer;
  tb::Handle inds = nullptr;
  err = FillAttrList(kAttrLayer, made, kind, nullptr, true, static_cast<int16_t>(r.right - r.left), &count, &inds);
  if (err != 0) {
    gLayerListError = true;
    if (list != nullptr) *list = made;
    return err;
  }
  // Rows and layer numbers differ, so the layer's row is looked up in the index block: with
  // indexes 1, 4 and 7, layer 4 is row 1. A layer that is not listed leaves the value unset.
  for (int16_t row = 0; row < count; ++row) {
    int16_t ind = 0;
    std::memcpy(&ind, *inds + row * static_cast<int32_t>(sizeof(int16_t)), sizeof ind);
    if (ind == layer) {
      // The item's value is the chosen row (from 0), as a click in the list sets it; setting it
      // selects that one row.
      SetDItemValue(item, false, row);
      tb::LAutoScroll(made);
      break;
    }
  }
  tb::Cell first{0, 0};
  // Without a selected row there is nothing to confirm, so item 1 is dimmed, unless the caller
  // asked to keep it.
  if (!keepOK && !tb::LGetSelect(tb::kTrue, &first, made)) GrayDItem(1, true);
  if (list != nullptr) *list = made;
  // A caller that asks for the index block owns it from here on; otherwise it is disposed of at
  // once.
  if (indexes != nullptr) {
    *indexes = inds;
  } else {
    tb::DisposeHandle(inds);
  }
  return 0;
}

// Accepts no dialog but the current one, because the other form works on that. The error code is
// not passed on: a caller learns of a failure from LayerListError, as the list may be handed back
// even when filling it failed.
void NewLayerListInDlg(tb::GrafPtr dialog, int16_t item, int16_t listKind, int16_t selLayer, void** list,
                       int32_t reserved) {
  (void)reserved;
  if (list != nullptr) *list = nullptr;
  if (dialog == nullptr || dialog != GetCurrDlgWin()) {
    gLayerListError = true;
    return;
  }
  tb::ListHandle made = nullptr;
  NewLayerListInDlg(item, selLayer, listKind, &made, nullptr, false);
  if (list != nullptr) *list = made;
}

bool LayerListError() { return gLayerListError; }
void ClearLayerListError() { gLayerListError = false; }

// ---- Small dialogs ----

bool AskNumberDlg(int16_t* value, int16_t min, int16_t max, int16_t strId, const char* text) {
  // Here, as in DoChoiceDlg and OpenPagedDlg, an OpenDlg that gave no dialog is still followed by
  // CloseDlg.
  if (OpenDlg(kNumberDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  // A positive string number takes precedence over the text; a null text is shown as empty.
  if (strId > 0) {
    char s[256];
    GetCStr(s, strId);
    SetDItemText(3, s);
  } else {
    SetDItemText(3, text != nullptr ? text : "");
  }
  SetDItemMin(4, min);
  SetDItemMax(4, max);
  SetDItemValue(4, false, value != nullptr ? *value : 0);
  tb::SelectDialogItemText(GetCurrDlgWin(), 4, 0, 10);
  ShowDlg();
  int16_t hit = 0;
  while (hit != 1 && hit != 2) tb::ModalDialog(GetDlgFilter(), &hit);
  // The caller's value changes only on item 1. The entry is rounded to a whole number, so 2.5 is
  // returned as 3.
  if (hit == 1 && value != nullptr) *value = static_cast<int16_t>(GetDItemLong(4));
  CloseDlg();
  return hit == 1;
}

// "name" is input and output and must have room for kChoiceNameSize bytes. It is cleared and
// refilled with the typed text whichever button ends the dialog, so a caller that needs the old
// name after a cancel has to keep a copy.
bool DoChoiceDlg(int16_t action, int16_t kind, char* name) {
  if (name == nullptr) return false;
  if (OpenDlg(kChoiceDlg, kPlaceCentred) == nullptr) {
    CloseDlg();
    return false;
  }
  char actionText[256] = {}, kindText[256] = {};
  tb::getindstring(actionText, kActionList, action);
  tb::getindstring(kindText, kKindList, kind);
  char title[520];
  std::snprintf(title, sizeof title, "%s %s", actionText, kindText);
  SetDItemText(5, title);
  // The name within 30 characters, a prefix and a suffix for copies taking their share of it.
  std::string shown(name, CutAtCharBoundary(name, strnlen(name, kChoiceNameSize), kChoiceNameMax));
  if (action == 3 || action == 4) {
    char prefix[256] = {}, suffix[256] = {};
    tb::getindstring(prefix, kTextList, 2);
    tb::getindstring(suffix, kTextList, 3);
    if (prefix[0] != '\0') {
      // One byte is set aside for the space: a prefix of 7 bytes leaves 30 - 7 - 1 = 22 for the
      // name. The comparison comes first because the subtraction is unsigned and would wrap to a
      // huge number for a prefix of 30 bytes or more.
      const size_t room = kChoiceNameMax > static_cast<int>(std::strlen(prefix)) + 1
                              ? kChoiceNameMax - std::strlen(prefix) - 1 : 0;
      shown.resize(CutAtCharBoundary(shown.c_str(), shown.size(), room));
      shown = std::string(prefix) + " " + shown;
    }
    if (suffix[0] != '\0') {
      const size_t room = kChoiceNameMax > static_cast<int>(std::strlen(suffix)) + 1
                              ? kChoiceNameMax - std::strlen(suffix) - 1 : 0;
      // The name already carries its prefix here, so it is the end of the name that makes way for
      // the suffix.
      shown.resize(CutAtCharBoundary(shown.c_str(), shown.size(), room));
      shown += " " + std::string(suffix);
    }
    // Needed when a prefix or suffix is itself too long: with no room left for the name, a suffix
    // of 30 bytes and its space still make 31.
    shown.resize(CutAtCharBoundary(shown.c_str(), shown.size(), kChoiceNameMax));
  }
  SetDItemText(4, shown.c_str());
  ShowDlg();
  int16_t hit = 0;
  while (hit != 1 && hit != 2) tb::ModalDialog(GetDlgFilter(), &hit);
  char typed[256] = {};
  GetDItemText(4, typed);
  std::memset(name, 0, kChoiceNameSize);
  // One byte less than the buffer is copied, so the zeros written before always end the name.
  std::memcpy(name, typed, CutAtCharBoundary(typed, std::strlen(typed), kChoiceNameSize - 1));
  // An empty name or one starting with a hyphen is refused with a beep and then counts as a
  // cancel; the dialog does not stay open for another try.
  if (hit == 1 && (name[0] == '\0' || name[0] == '-')) {
    Beep(1);
    hit = 2;
  }
  CloseDlg();
  return hit == 1;
}

// ---- Items ----

tb::MenuHandle FillPopupFromTexts(int16_t item, int16_t count, tb::Handle texts) {
  tb::MenuHandle menu = GetPopupMenuHdl(GetCurrDlgWin(), item, nullptr);
  static const unsigned char kBlank[] = {1, ' '};
  if (menu != nullptr) {
    // The menu stays loaded between openings of the dialog: its items of a former filling go first,
    // so that they are not offered twice.
    for (int16_t i = tb::CountMItems(menu); i > 0; --i) tb::DeleteMenuItem(menu, i);
    const int32_t size = texts != nullptr ? tb::GetHandleSize(texts) : 0;
    int32_t pos = 0;
    // A block holding "A", zero, zero, "B" gives the items "A", blank and "B". The empty text gets
    // a blank item of its own, so that item numbers stay in step with the texts.
    for (int16_t i = 0; i < count && pos < size; ++i) {
      // Each text ends at its zero or at the block's end.
      const char* start = *texts + pos;
      const void* zero = std::memchr(start, 0, static_cast<size_t>(size - pos));
      const size_t n = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - start)
                                       : static_cast<size_t>(size - pos);
      pos += static_cast<int32_t>(n) + 1;
      if (n == 0) {
        tb::AppendMenu(menu, kBlank);
      } else {
        // The text is copied into a string before the menu is changed, since that may move the
        // block; for the same reason "start" is taken afresh in each turn.
        InsertNamedItem(menu, std::string(start, n > 255 ? 255 : n), tb::CountMItems(menu));
      }
    }
    if (count <= 0) tb::AppendMenu(menu, kBlank);
    // The pop-up can show each item it now holds.
    SetPopupMax(item, tb::CountMItems(menu));
  }
  // The block belongs to this function from the call on and is disposed of even when the item has
  // no menu.
  if (texts != nullptr) tb::DisposeHandle(texts);
  return menu;
}

// The wait in ticks, sixtieths of a second, after the given number of steps: 24 (0.4 seconds)
// after the first, so that a short click moves by one, then 6, 4 and finally 2, about 30 steps a
// second.
int16_t NudgeDelay(int32_t repeat) {
  if (repeat <= 1) return 24;
  if (repeat <= 6) return 6;
  if (repeat <= 12) return 4;
  return 2;
}

void TrackNudgeArrows(tb::DialogPtr dialog, int16_t arrows, int16_t field, float step, bool up, bool wrap,
                      bool callProc) {
  if (dialog == nullptr) return;
  // The selection is emptied while the value runs; the whole text is selected again at the end.
  tb::SelectDialogItemText(dialog, field, 0, 0);
  tb::Rect area{};
  GetDItemRect(dialog, arrows, &area);
  tb::InsetRect(&area, 1, 1);
  area.right = static_cast<int16_t>(area.right - 5);
  if (up) {
    area.bottom = static_cast<int16_t>(area.bottom - 4);
  } else {
    area.top = static_cast<int16_t>(area.top + 4);
    step = -step;
  }
  // Inverting the same rectangle a second time after the loop restores its pixels, so "area" must
  // not change in between.
  tb::InvertRect(&area);
  const float min = static_cast<float>(GetDItemMin(field));
  const float max = static_cast<float>(GetDItemMax(field));
  int32_t repeat = 0;
  uint32_t last = tb::TickCount();
  for (;;) {
    const float value = static_cast<float>(GetDItemValue(field));
    float next = value + step;
    // With limits 0 and 360 and a step of 15, going up from 350 gives 365, which becomes 0 when
    // wrapping and 360 when not.
    if (next < min) next = wrap ? max : min;
    if (next > max) next = wrap ? min : max;
    // At a limit without wrapping the value stays equal, so neither a redraw nor a call of the
    // procedure follows while the button is held.
    if (next != value) SetDItemValue(field, callProc, next);
    ++repeat;
    bool held = true;
    // The button is tested after a step has been made, so even the shortest click counts once. The
    // unsigned difference stays right when the tick counter wraps.
    while ((held = tb::StillDown() != 0) && tb::TickCount() - last < static_cast<uint32_t>(NudgeDelay(repeat))) {
    }
    if (!held) break;
    last = tb::TickCount();
  }
  tb::InvertRect(&area);
  tb::SelectDialogItemText(dialog, field, 0, 32767);
}

void SwitchAngleMode(int16_t* mode, int16_t popup, int16_t choice, int16_t field, int16_t label) {
  if (mode == nullptr) return;
  const int16_t next = static_cast<int16_t>(GetDItemLong(popup));
  tb::DialogPtr d = GetCurrDlgWin();
  // Modes up to 2 use the typed angle and its label, higher ones the two-way choice. Only crossing
  // that border converts the value and swaps the items; a change within one side just updates the
  // mode.
  if (*mode > 2 && next <= 2) {
    SetDItemValue(field, false, GetDItemLong(choice) == 1 ? 75 : 90);
    ShowHideDItem(d, choice, false);
    ShowHideDItem(d, label, true);
    ShowHideDItem(d, field, true);
  } else if (*mode <= 2 && next > 2) {
    // Angles more than 10 degrees from 90 become choice 1, the others choice 0. The way back gives
    // 75 or 90, so a typed 85 returns as 90.
    SetDItemValue(choice, false, std::fabs(GetDItemValue(field) - 90.0) > 10.0 ? 1 : 0);
    ShowHideDItem(d, label, false);
    ShowHideDItem(d, field, false);
    ShowHideDItem(d, choice, true);
  }
  *mode = next;
}

// Gives radians: a typed angle is multiplied by pi/180, and the choice stands for 75 degrees
// (1.309) or 90 degrees (1.571). "mode" must be the one SwitchAngleMode last stored, or the hidden
// item is read.
double GetModeAngle(int16_t mode, int16_t field, int16_t choice) {
  if (mode <= 2) return GetDItemValue(field) * 0.017453292519943295;
  return GetDItemLong(choice) == 1 ? 1.3089969389957472 : 1.5707963267948966;
}

bool GridCellAt(tb::Point mouse, int16_t columns, int16_t rows, const tb::Rect* rect, tb::Point* cell) {
  if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top) return false;
  // The right and bottom edges count as inside; the corrections below bring them back into the
  // last column and row.
  if (mouse.h < rect->left || mouse.h > rect->right || mouse.v < rect->top || mouse.v > rect->bottom) return false;
  // In a rectangle 100 wide with 4 columns, position 60 gives 2.4 and so column 2, while 100 gives
  // 4, which becomes column 3. Columns and rows must be at least 1.
  int32_t col = static_cast<int32_t>(std::trunc(static_cast<double>(mouse.h - rect->left) / (rect->right - rect->left) * columns));
  int32_t row = static_cast<int32_t>(std::trunc(static_cast<double>(mouse.v - rect->top) / (rect->bottom - rect->top) * rows));
  if (col == columns) col = columns - 1;
  if (row == rows) row = rows - 1;
  if (cell != nullptr) *cell = tb::Point{static_cast<int16_t>(row), static_cast<int16_t>(col)};
  return true;
}

bool GetGridCellAtMouse(int16_t columns, int16_t rows, const tb::Rect* rect, tb::Point* cell) {
  tb::Point mouse{};
  // GetMouse answers in the coordinates of the current port, so the port that "rect" belongs to
  // must be current.
  tb::GetMouse(&mouse);
  return GridCellAt(mouse, columns, rows, rect, cell);
}

tb::Rect CenterDlogOnScreen(int16_t dialogId) {
  tb::Handle res = tb::GetResource(tb::FourCC("DLOG"), dialogId);
  // A resource too short for the four words of the rectangle gives an empty one, like a missing
  // resource.
  if (res == nullptr || tb::GetHandleSize(res) < 8) return tb::Rect{0, 0, 0, 0};
  // The new position is written only to the resource in memory. A purge would lose it, so the
  // block is kept from being purged.
  tb::HNoPurge(res);
  auto* p = reinterpret_cast<unsigned char*>(*res);
  // The words are stored high byte first, in the order top, left, bottom, right; putting them
  // together by bytes makes this independent of the machine's byte order.
  auto get = [&](int i) { return static_cast<int16_t>(p[2 * i] << 8 | p[2 * i + 1]); };
  tb::Rect r{get(0), get(1), get(2), get(3)};
  tb::Rect screen{};
  int16_t w = 0, h = 0;
  GetMainScreenRect(&screen, &w, &h);
  // On a screen 640 wide, a dialog from 100 to 400 moves by (640 - 100 - 400) / 2 = 70 and leaves
  // 170 on either side. Vertically the top 20 pixels are left out of the centring.
  const int dh = (screen.right - screen.left - r.left - r.right) / 2;
  const int dv = (screen.bottom - screen.top - r.bottom - r.top - 20) / 2 + 20;
  tb::OffsetRect(&r, static_cast<int16_t>(dh), static_cast<int16_t>(dv));
  const int16_t out[4] = {r.top, r.left, r.bottom, r.right};
  for (int i = 0; i < 4; ++i) {
    p[2 * i] = static_cast<unsigned char>((out[i] >> 8) & 0xFF);
    p[2 * i + 1] = static_cast<unsigned char>(out[i] & 0xFF);
  }
  return r;
}

namespace {

// The two answers differ: *ok tells whether the picker was confirmed, the result whether the
// colour changed. Confirming the same colour gives true in *ok and false as the result.
bool PickColorWith(tb::Point where, tb::ConstStringPtr prompt, bool* ok, tb::RGBColor* colour) {
  if (ok != nullptr) *ok = false;
  if (colour == nullptr) return false;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  SetDlgScreenOffset(where.h, where.v);
  OpenDlg(kColourDlg, 8);
  // Read while the dialog is open, as its position decides where the picker appears.
  const tb::Point at = GetDlgScreenPosition();
  tb::RGBColor picked{};
  const bool chosen = tb::GetColor(at, prompt, colour, &picked) != 0;
  if (ok != nullptr) *ok = chosen;
  const bool changed = chosen && (picked.red != colour->red || picked.green != colour->green || picked.blue != colour->blue);
  if (changed) *colour = picked;
  CloseDlg();
  tb::SetPort(port);
  return changed;
}

}  // namespace

bool PickColorAt(tb::Point where, bool* ok, tb::RGBColor* colour) {
  tb::Str255 prompt;
  tb::GetIndString(prompt, kTextList, 1);
  return PickColorWith(where, prompt, ok, colour);
}

bool PickColorPrompt(const char* prompt, bool* ok, tb::RGBColor* colour) {
  tb::Str255 text{};
  const size_t n = prompt != nullptr ? strnlen(prompt, 255) : 0;
  text[0] = static_cast<unsigned char>(n);
  if (n > 0) std::memcpy(text + 1, prompt, n);
  return PickColorWith(tb::Point{28, 6}, text, ok, colour);
}

bool PickColor(bool* ok, tb::RGBColor* colour) { return PickColorAt(tb::Point{28, 6}, ok, colour); }

void SetForeBlack() { tb::ForeColor(tb::blackColor); }

void SetPreviewValue(int16_t slot, int16_t value, tb::DialogPtr dialog, int16_t item) {
  if (slot < 0 || slot > 6) return;
  // Comes before the comparison, so the slot becomes current even if its value stays the same.
  if (dialog == nullptr && item == 0) gPreviewSlot = slot;
  if (gPreview[slot] == value) return;
  // Stored before the redraw, so drawing code that asks GetPreviewValue gets the new value.
  gPreview[slot] = value;
  if (dialog != nullptr && item > 0) {
    tb::ControlHandle c = ItemControl(dialog, item);
    if (c != nullptr) tb::Draw1Control(c);
  }
}

int16_t GetPreviewValue(int16_t slot) { return slot >= 0 && slot <= 6 ? gPreview[slot] : 0; }
int16_t CurrentPreviewSlot() { return gPreviewSlot; }

// Starting from slot 0, successive calls give 0, 1, 2 and 2 again; a current slot above 2 stays
// where it is. The pointer leads to the stored value itself, so writing through it redraws
// nothing.
int16_t* AdvancePreviewSlot() {
  int16_t* slot = &gPreview[gPreviewSlot];
  // The library asks for at most three slots in a row; further asks keep getting the third.
  if (gPreviewSlot < 2) ++gPreviewSlot;
  return slot;
}

void SetDItemToolTip(tb::DialogPtr dialog, int16_t item, DItemTipRec* tip) {
  if (tip == nullptr) return;
  tb::ControlHandle c = ItemControl(dialog, item);
  // An item the dialog layer hides keeps its control shown somewhere out of sight: both must be shown.
  if (c == nullptr || (*c)->contrlVis == 0 || !IsDItemVisible(dialog, item)) return;
  const tb::Rect r = (*c)->contrlRect;
  // The caller's arrays need room at index "count", which moves on only for items that really get
  // a tip.
  if (tip->rects != nullptr) tip->rects[tip->count] = r;
  if (tip->textIds != nullptr) tip->textIds[tip->count] = tip->textId;
  ++tip->count;
  tb::Rect local = r;
  // The tip's rectangle is relative to the control: one from 50 to 120 becomes 0 to 70.
  tb::OffsetRect(&local, static_cast<int16_t>(-r.left), static_cast<int16_t>(-r.top));
  emu::AssociateToolTipToCntl(c, tip->textId, &local);
}

// The field must be the item directly before the pop-up. With the pop-up at 8, a change in field 7
// runs CopyValueToNextItem, which sets item 8.
void LinkFieldToPopup(tb::DialogPtr dialog, int16_t item, int16_t value) {
  tb::ControlHandle c = ItemControl(dialog, item);
  if (c != nullptr) tb::SetControlReference(c, item - 1);
  SetDItemValue(item, false, value);
  SetDItemProc(static_cast<int16_t>(item - 1), CopyValueToNextItem);
}

void CopyValueToNextItem(int16_t item, double oldValue, double newValue) {
  (void)oldValue;
  // The next item's own procedure is not called, so two items that update each other cannot go
  // round in a circle.
  SetDItemValue(static_cast<int16_t>(item + 1), false, newValue);
}

// ---- Multi-page dialogs ----

int16_t CountDitlItems(const unsigned char* data, int32_t size) {
  if (data == nullptr || size < 2) return -1;
  // The list starts with the number of items less one, high byte first; a word of -1 therefore
  // means an empty list.
  const int32_t count = static_cast<int16_t>(data[0] << 8 | data[1]) + 1;
  if (count < 0) return -1;
  int32_t pos = 2;
  for (int32_t i = 0; i < count; ++i) {
    if (pos + 14 > size) return -1;
    const int32_t length = data[pos + 13];
    // Each item has 14 fixed bytes, the last being the length of its data, which is padded to an
    // even size: a length of 5 takes 14 + 5 + 1 = 20 bytes.
    pos += 14 + length + (length & 1);
    if (pos > size) return -1;
  }
  return pos == size || pos + 1 == size ? static_cast<int16_t>(count) : -1;
}

// The result is true on failure and false once "rec" holds both handles. Pages are the resources
// "first", first + 1 and so on, and "count" must lie between 1 and kMaxDlgPages.
bool BuildPagedDlg(int16_t first, int16_t count, PagedDlgRec* rec) {
  if (rec == nullptr || count < 1 || count > kMaxDlgPages) return true;
  *rec = PagedDlgRec{};
  rec->pageCount = count;
  tb::Handle dlog = tb::GetResource(tb::FourCC("DLOG"), first);
  if (dlog == nullptr) return true;
  tb::Handle base = tb::GetResource(tb::FourCC("DITL"), first);
  if (base == nullptr) {
    tb::ReleaseResource(dlog);
    return true;
  }
  // The joined list is a copy, so the page resources stay as they are stored.
  tb::Handle joined = base;
  if (tb::HandToHand(&joined) != tb::noErr) return true;
  int16_t items = CountDitlItems(reinterpret_cast<const unsigned char*>(*joined), tb::GetHandleSize(joined));
  if (items < 0) {
    tb::DisposeHandle(joined);
    return true;
  }
  rec->baseItems = items;
  for (int16_t p = 1; p < count; ++p) {
    const int16_t id = static_cast<int16_t>(first + p);
    tb::Handle pageDlog = tb::GetResource(tb::FourCC("DLOG"), id);
    tb::Handle page = tb::GetResource(tb::FourCC("DITL"), id);
    const int32_t pageSize = page != nullptr ? tb::GetHandleSize(page) : 0;
    const int16_t pageItems = page != nullptr ? CountDitlItems(reinterpret_cast<const unsigned char*>(*page), pageSize) : -1;
    // Item numbers are 16-bit, so a page that would take the total beyond 32767 ends the build
    // like a missing or damaged one.
    if (pageDlog == nullptr || pageItems < 0 || tb::GetHandleSize(pageDlog) < 8 || items + pageItems > 32767) {
      tb::DisposeHandle(joined);
      return true;
    }
    const auto* d = reinterpret_cast<const unsigned char*>(*pageDlog);
    auto get = [&](int i) { return static_cast<int16_t>(d[2 * i] << 8 | d[2 * i + 1]); };
    // With 10 items so far and a page of 6, the page starts at item 11, the total becomes 16 and
    // the count word 15.
    rec->pageFirstItem[p] = static_cast<int16_t>(items + 1);
    rec->pageItems[p] = pageItems;
    rec->pageWidth[p] = static_cast<int16_t>(get(3) - get(1));
    rec->pageHeight[p] = static_cast<int16_t>(get(2) - get(0));
    // The page's items (its list without the count word) go behind the joined list's; the list's
    // last item may end on an odd byte: the page starts on an even one.
    int32_t size = tb::GetHandleSize(joined);
    if ((size & 1) != 0) {
      tb::SetHandleSize(joined, size + 1);
      (*joined)[size] = 0;
      ++size;
    }
    tb::SetHandleSize(joined, size + pageSize - 2);
    if (tb::MemError() != tb::noErr) {
      tb::DisposeHandle(joined);
      return true;
    }
    std::memcpy(*joined + size, *page + 2, static_cast<size_t>(pageSize - 2));
    items = static_cast<int16_t>(items + pageItems);
    const int16_t word = static_cast<int16_t>(items - 1);
    (*joined)[0] = static_cast<char>((word >> 8) & 0xFF);
    (*joined)[1] = static_cast<char>(word & 0xFF);
    rec->itemTotal = items;
  }
  // The loop sets the total only for further pages, so a single page needs it here.
  if (count == 1) rec->itemTotal = items;
  tb::HNoPurge(joined);
  // Left until the item lists have all been checked, because it changes the kept template in
  // place.
  if (!JoinPageTemplates(first, dlog, *rec)) {
    tb::DisposeHandle(joined);
    return true;
  }
  tb::HNoPurge(dlog);
  rec->dlog = dlog;
  rec->ditl = joined;
  return false;
}

void ReleasePagedDialog(PagedDlgRec* rec) {
  if (rec == nullptr) return;
  // Each handle is set to null once released, so a second call on the same record does nothing.
  for (tb::Handle* h : {&rec->dlog, &rec->ditl}) {
    if (*h == nullptr) continue;
    tb::HPurge(*h);
    // The template is the resource itself; the joined list is a copy of one.
    if (tb::HomeResFile(*h) != -1) {
      tb::ReleaseResource(*h);
    } else {
      tb::DisposeHandle(*h);
    }
    *h = nullptr;
  }
}

void ResetDialogUtils() {
  gLayerListError = false;
  std::memset(gPreview, 0, sizeof gPreview);
  gPreviewSlot = 0;
  // The next paged build takes whatever the kept template then holds as the first page alone, so a
  // template still extended in memory must not outlive this call.
  gStoredTemplates.clear();
}

tb::DialogPtr OpenPagedDlg(int16_t first, int16_t count, int16_t placeKind) {
  PagedDlgRec paged{};
  if (BuildPagedDlg(first, count, &paged)) return nullptr;
  // The joined list stands in for the first 'DITL' while the dialog is made, then the stored one is
  // put back.
  tb::Handle stored = tb::GetResource(tb::FourCC("DITL"), first);
  // Starts as the resource itself and becomes a copy when HandToHand succeeds; the comparison
  // further down keeps the resource from being disposed of.
  tb::Handle original = stored;
  bool swapped = false;
  if (stored != nullptr && tb::HandToHand(&original) == tb::noErr) {
    const int32_t size = tb::GetHandleSize(paged.ditl);
    tb::SetHandleSize(stored, size);
    if (tb::MemError() == tb::noErr) {
      std::memcpy(*stored, *paged.ditl, static_cast<size_t>(size));
      swapped = true;
    }
  }
  tb::DialogPtr dialog = swapped ? OpenDlg(first, placeKind) : nullptr;
  if (swapped) {
    const int32_t size = tb::GetHandleSize(original);
    tb::SetHandleSize(stored, size);
    std::memcpy(*stored, *original, static_cast<size_t>(size));
  }
  if (original != stored && original != nullptr) tb::DisposeHandle(original);
  tb::DisposeHandle(paged.ditl);
  // Follows only an OpenDlg that was really called; without the swap there is nothing to close.
  if (swapped && dialog == nullptr) CloseDlg();
  return dialog;
}
