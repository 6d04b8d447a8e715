/*
 * Edits the dimension formats on one page of a larger dialog, in a working copy that reaches the
 * current settings at OK. SetupDimFormatsPage comes first: it takes the current formats, backs up
 * the attribute block and fills the items. DimStandardsPage then runs the page until OK, Cancel or
 * a switch to another page, and ApplyDimFormatsPage commits or restores while the items can still
 * be read. The items show one entry at a time, chosen by page->entry, where a negative entry means
 * the angle fields. Store failures set page->failed, which makes the final step restore.
 */
#include "dialogs/settings/dim_formats_page.h"

#include <algorithm>
#include <cstring>

#include "attributes/attr_menus.h"
#include "attributes/attr_store.h"
#include "base/tools_typesets.h"
#include "database/record_layouts.h"
#include "database/change_notify.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/settings/preferences_dlg.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "settings/work_prefs.h"

namespace {

// Items 20 to 42 are hidden and shown as one range, so an item added to this page has to lie
// inside it.
enum : int16_t {
  kFirstItem = 20, kStdItem = 21, kNewStdItem = 22, kDeleteStdItem = 23, kUnitItem = 26, kDecLabel = 27,
  kFracLabel = 28, kDecItem = 29, kFracItem = 30, kHideWholeItem = 31, kSmallItem = 32, kZeroInchItem = 33,
  kEntryItem = 34, kSmallLabel = 35, kAngFmtItem = 36, kAngPrecLabel = 37, kAngDecItem = 38, kAngAccItem = 39,
  kSampleItem = 41, kRaisedItem = 42, kLastItem = 42,
};
constexpr int16_t kAreaEntry = 7;
// Menu entry 2 belongs to no code; ReadDimEntryItems then keeps the code already stored.
constexpr int16_t kSmallEntries[5] = {1, 3, 4, 5, 6};  // by code 0-4

bool Metric(int16_t unit) { return unit <= 4; }

// Code 10, the raised fraction, is above 4 and so shows as entry 1 here.
int16_t SmallEntry(uint8_t code) { return code <= 4 ? kSmallEntries[code] : 1; }

// The page whose formats item 41 shows while the dialog is open.
DimFormatsPage* gSamplePage = nullptr;

// The sample: a value with as many digits as the format shows, in the shown entry's format (an area
// for entry 7, an angle for the angle fields), drawn in full on every call.
void DrawDimSample(tb::DialogPtr dialog, int16_t item) {
  if (gSamplePage == nullptr) return;
  // ReadDimEntryItems writes into the page it is given and may set its changed flag. Reading into
  // a copy lets the sample follow the items without a redraw altering the real page.
  DimFormatsPage scratch = *gSamplePage;
  ReadDimEntryItems(&scratch);
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(dialog);
  tb::Rect r{};
  GetDItemRect(dialog, item, &r);
  tb::EraseRect(&r);
  Note note{};
  if (scratch.entry < 0) {
    note.text[0] = static_cast<char>(kNoteAngleMark);
    // An entry of -1 cannot index the entries, so entry 0 is passed along with the angle formats.
    FormatDimValue(&scratch.work.entries[0], &scratch.work.angle,
                   DimSampleValue(scratch.work.angle.angleDecimals, 0), &note, nullptr);
  } else {
    const DimUnitFmt& f = scratch.work.entries[scratch.entry];
    const double value = DimSampleValue(f.lenDecimals, f.norm);
    if (scratch.entry == kAreaEntry) FormatAreaValue(&f, &note, value);
    else FormatDimValue(&f, &scratch.work.angle, value, &note, nullptr);
  }
  // Both texts are measured with strlen below, so a terminator is forced at the end of each
  // buffer.
  note.text[sizeof note.text - 1] = '\0';
  note.suffix[sizeof note.suffix - 1] = '\0';
  tb::TextFont(1);
  tb::TextSize(12);
  tb::MoveTo(static_cast<int16_t>(r.left + 2), static_cast<int16_t>(r.bottom - 4));
  tb::DrawText(note.text, 0, static_cast<int16_t>(std::strlen(note.text)));
  if (note.suffix[0] != '\0') {
    tb::TextSize(9);
    // The pen stands at the end of the main text; the suffix continues there, smaller and 3 pixels
    // higher.
    tb::Move(0, -3);
    tb::DrawText(note.suffix, 0, static_cast<int16_t>(std::strlen(note.suffix)));
  }
  // Font and size belong to the dialog's port and would otherwise stay changed for whatever is
  // drawn there next.
  tb::TextFont(0);
  tb::TextSize(0);
  tb::SetPort(saved);
}

void RedrawSample() {
  tb::DialogPtr dlg = GetCurrDlgWin();
  if (dlg != nullptr && gSamplePage != nullptr) RedrawDItem(dlg, kSampleItem);
}

void LoadEntryItems(const DimFormatsPage& page) {
  if (page.entry < 0) {
    const DimAngleFmt& a = page.work.angle;
    SetDItemValue(kAngFmtItem, false, AngleUnitEntry(a.angleFormat));
    // Menu entries count from 1, so 0 to 4 decimals are entries 1 to 5; a stored 7 is clamped to 4
    // and shows entry 5.
    SetDItemValue(kAngDecItem, false, std::clamp<int>(a.angleDecimals, 0, 4) + 1);
    SetDItemValue(kAngAccItem, false, std::clamp<int>(a.angleAccuracy, 0, 3) + 1);
    return;
  }
  const DimStdEntry& e = page.work.entries[page.entry];
  SetDItemValue(kUnitItem, false, LengthUnitEntry(e.norm));
  SetDItemValue(kDecItem, false, std::clamp<int>(e.lenDecimals, 0, 4) + 1);
  SetDItemValue(kFracItem, false, FracDenomEntry(e.roundInch));
  // The box is the inverse of the stored flag: checked means the whole 0 is not shown.
  SetDItemValue(kHideWholeItem, false, e.show0Whole == 0);
  SetDItemValue(kSmallItem, false, SmallEntry(e.showSmall5));
  SetDItemValue(kZeroInchItem, false, e.show0Inch != 0);
  SetDItemValue(kRaisedItem, false, e.showSmall5 == 10);
}

void EnableUnitEntries(bool on) {
  tb::MenuHandle menu = GetPopupMenuHdl(GetCurrDlgWin(), kUnitItem, nullptr);
  if (menu == nullptr) return;
  // These are entries of the unit menu, not unit numbers; LengthUnitEntry and EntryLengthUnit
  // translate between the two.
  for (int16_t e : {5, 6, 8}) {
    if (on) tb::EnableItem(menu, e);
    else tb::DisableItem(menu, e);
  }
}

// Which entry items show for the unit chosen.
void DimEntryRules(const DimFormatsPage& page) {
  for (int16_t i : {kAngFmtItem, kAngPrecLabel, kAngDecItem, kAngAccItem}) HideDItem(i, true);
  const bool area = page.entry == kAreaEntry;
  EnableUnitEntries(!area);
  int16_t unit = EntryLengthUnit(static_cast<int16_t>(GetDItemLong(kUnitItem)));
  // Areas have no feet-and-inch form: those units become decimal feet.
  if (area && (unit == 6 || unit == 7 || unit == 8)) {
    // The item is changed along with the local unit, so the rules below and a later
    // ReadDimEntryItems see the same unit.
    unit = 9;
    SetDItemValue(kUnitItem, false, LengthUnitEntry(unit));
  }
  for (int16_t i : {kUnitItem, kEntryItem}) HideDItem(i, false);
  // The box stays for units 6 and 8, and for metric units outside entries 3 and 4. Unit 3 shows it
  // in entry 0 but not in entry 3.
  const bool hideWhole = area || unit == 5 || unit == 7 || unit == 9 || ((page.entry == 3 || page.entry == 4) && Metric(unit));
  HideDItem(kHideWholeItem, hideWhole);
  // The fraction and decimals menus take turns: one pair of item and label is hidden when the
  // other shows.
  const bool fraction = UnitShowsFraction(unit);
  HideDItem(kFracItem, !fraction);
  HideDItem(kFracLabel, !fraction);
  HideDItem(kDecItem, fraction);
  HideDItem(kDecLabel, fraction);
  HideDItem(kSmallItem, !(Metric(unit) && !area));
  HideDItem(kSmallLabel, !(Metric(unit) && !area));
  HideDItem(kZeroInchItem, !((unit == 6 || unit == 7 || unit == 8) && !area));
  HideDItem(kRaisedItem, !(fraction && !area));
  tb::MenuHandle menu = GetPopupMenuHdl(GetCurrDlgWin(), kDecItem, nullptr);
  if (menu != nullptr) {
    // A unit chosen earlier may have disabled these entries, so they are enabled before the new
    // limit is applied. With most = 2, entries 4 and 5 are disabled.
    for (int16_t e = 3; e <= 5; ++e) tb::EnableItem(menu, e);
    const int16_t most = MaxUnitDecimals(unit);
    for (int16_t e = static_cast<int16_t>(most + 2); e <= 5; ++e) tb::DisableItem(menu, e);
    // A choice beyond the limit falls back to it: with most = 2, entry 5 (4 decimals) becomes
    // entry 3 (2 decimals).
    if (GetDItemLong(kDecItem) > most + 1) SetDItemValue(kDecItem, false, most + 1);
  }
}

void DimAngleRules() {
  for (int16_t i : {kUnitItem, kFracLabel, kDecItem, kFracItem, kHideWholeItem, kSmallItem, kZeroInchItem,
                    kSmallLabel, kRaisedItem}) {
    HideDItem(i, true);
  }
  HideDItem(kAngFmtItem, false);
  const int16_t fmt = EntryAngleUnit(static_cast<int16_t>(GetDItemLong(kAngFmtItem)));
  // Formats 1 and 4 are set by the accuracy menu, the others by the decimals menu. The decimals
  // label is shared with the length fields, so it is set here both ways.
  const bool dms = fmt == 1 || fmt == 4;
  HideDItem(kAngAccItem, !dms);
  HideDItem(kAngPrecLabel, !dms);
  HideDItem(kAngDecItem, dms);
  HideDItem(kDecLabel, dms);
}

void ApplyRules(const DimFormatsPage& page) {
  if (page.entry < 0) DimAngleRules();
  else DimEntryRules(page);
  // Entry 1 is the custom set, which has no stored record to delete.
  GrayDItem(kDeleteStdItem, GetDItemLong(kStdItem) == 1);
  RedrawSample();
}

// Item 21's menu from scratch: the custom set, then the standards.
bool FillStdMenu(DimFormatsPage* page) {
  tb::MenuHandle menu = GetPopupMenuHdl(GetCurrDlgWin(), kStdItem, nullptr);
  if (menu == nullptr) return false;
  // Deleting from the end keeps the numbers of the entries still to go; entry 1 stays.
  for (int16_t n = tb::CountMItems(menu); n >= 2; --n) tb::DeleteMenuItem(menu, n);
  int16_t count = 0;
  tb::Handle inds = nullptr;
  page->stdCount = 0;
  if (FillAttrMenu(kAttrDimStandard, menu, 1, nullptr, &count, &inds) == 0 && inds != nullptr) {
    // The index list holds count entries; no more than the page keeps are taken.
    const int32_t have = tb::GetHandleSize(inds) / 2;
    // The smallest of the three counts wins, so 300 standards fill 256 places and the copy stays
    // inside both the list and the page.
    const int16_t n = static_cast<int16_t>(std::min<int32_t>({count, have, 256}));
    std::memcpy(page->stdInds, *inds, static_cast<size_t>(n) * 2);
    page->stdCount = n;
  }
  // The index list is released here even when filling the menu reported an error.
  if (inds != nullptr) tb::DisposeHandle(inds);
  SetDItemMax(kStdItem, page->stdCount + 1);
  return true;
}

void SelectStd(const DimFormatsPage& page, int16_t attrIndex) {
  // Entry 1 stands when the index is 0 or not in the list. With stdInds 7 and 12, index 12 selects
  // entry 3, because standards start at entry 2.
  int16_t value = 1;
  for (int16_t i = 0; i < page.stdCount; ++i) {
    if (attrIndex != 0 && page.stdInds[i] == attrIndex) value = static_cast<int16_t>(i + 2);
  }
  SetDItemValue(kStdItem, false, value);
}

void ToCustom() {
  if (GetDItemLong(kStdItem) >= 2) SetDItemValue(kStdItem, false, 1);
}

// A standard's formats into the working copy; false when the store fails.
bool LoadStd(DimFormatsPage* page, int16_t value) {
  // The custom entry and values past the list leave the working copy alone and count as success.
  if (value < 2 || value - 2 >= page->stdCount) return true;
  tb::Ptr rec = nullptr;
  if (GetAttr(kAttrDimStandard, page->stdInds[value - 2], &rec) != 0 || rec == nullptr) return false;
  std::memcpy(&page->work, rec + sizeof(AttrRecHeader), sizeof page->work);
  tb::DisposePtr(rec);
  return true;
}

// Stores the formats under a new name; false when the store fails.
bool NewStd(DimFormatsPage* page) {
  // A cancelled choice and a name already in use also return true, since false makes the caller
  // end the dialog as failed.
  char name[kChoiceNameSize] = {};
  if (!DoChoiceDlg(1, kAttrDimStandard, name)) return true;
  // Limits the name to 31 characters, so that name and terminator take at most 32 bytes in the
  // record.
  name[31] = '\0';
  int16_t existing = 0;
  const int16_t found = FindAttrByName(kAttrDimStandard, name, &existing);
  if (found == 0) {
    tb::SysBeep(1);
    return true;
  }
  // Going on needs the answer that no such name exists; any other result is a store failure.
  if (found != kAttrNoName) return false;
  // The shown entry may hold edits that are still in the items alone, so they are read before the
  // record is built.
  ReadDimEntryItems(page);
  DimStdRec rec{};
  rec.head.length = sizeof rec;
  std::memcpy(rec.head.name, name, std::strlen(name) + 1);
  // Copies the whole working copy, angle formats included, as one block. LoadStd copies the same
  // size back from behind the header, so both layouts have to stay in step.
  std::memcpy(rec.entries, &page->work, sizeof page->work);
  tb::Ptr p = tb::NewPtrClear(sizeof rec);
  if (p == nullptr) return false;
  std::memcpy(p, &rec, sizeof rec);
  const int16_t err = AddAttr(kAttrDimStandard, p);
  tb::DisposePtr(p);
  if (err != 0) return false;
  int16_t index = 0;
  // The new record's index is looked up because the menu is rebuilt and its positions may differ;
  // SelectStd finds the entry by index.
  if (FindAttrByName(kAttrDimStandard, name, &index) != 0 || !FillStdMenu(page)) return false;
  SelectStd(*page, index);
  return true;
}

}  // namespace

int16_t DimEntryOfTool(int16_t tool) {
  switch (tool) {
    case 5:   // windows
    case 6:   // doors
      return 5;
    case 14: return 3;   // level dimensions
    case 15: return 4;   // elevation dimensions
    case 16: return -1;  // angle dimensions: the angle fields
    case 20: return kAreaEntry;  // fills show their area
    default: return 0;
  }
}

// Supplies a value below 1 whose digits suit the decimals shown; counts outside 0 to 4 use the
// value for 2. Units 2 and 3 scale it down: 2 decimals in unit 3 give 0.123123 * 0.001 =
// 0.000123123.
double DimSampleValue(int16_t decimals, int16_t unit) {
  double v = 0.123123;
  switch (decimals) {
    case 0: v = 0.3123; break;
    case 1: v = 0.13123; break;
    case 2: v = 0.123123; break;
    case 3: v = 0.123312; break;
    case 4: v = 0.123431; break;
    default: break;
  }
  if (unit == 2) v *= 0.01;
  else if (unit == 3) v *= 0.001;
  return v;
}

// Menu value 2 is the angle fields, 3 to 9 are entries 1 to 7, and the rest give entry 0. The area
// entry 7 is thus menu value 9.
int16_t DimEntryOfItem(int16_t value) {
  if (value == 2) return -1;
  if (value >= 3 && value <= 9) return static_cast<int16_t>(value - 2);
  return 0;
}

// The inverse of DimEntryOfItem: -1 gives 2, 0 gives 1 and 4 gives 6.
int16_t DimItemOfEntry(int16_t entry) {
  if (entry < 0) return 2;
  if (entry >= 1 && entry <= 7) return static_cast<int16_t>(entry + 2);
  return 1;
}

// Moves the shown items into the entry named by page->entry, so it has to run before that number
// changes. The changed flag is raised here but not cleared.
void ReadDimEntryItems(DimFormatsPage* page) {
  if (page->entry < 0) {
    DimAngleFmt& a = page->work.angle;
    const int16_t fmt = EntryAngleUnit(static_cast<int16_t>(GetDItemLong(kAngFmtItem)));
    const int16_t dec = static_cast<int16_t>(GetDItemLong(kAngDecItem) - 1);
    const int16_t acc = static_cast<int16_t>(GetDItemLong(kAngAccItem) - 1);
    const bool dms = fmt == 1 || fmt == 4;
    // Compares the field the format uses, decimals or accuracy, yet both are stored below.
    if (fmt != a.angleFormat || (!dms && dec != a.angleDecimals) || (dms && acc != a.angleAccuracy)) page->changed = true;
    a.angleFormat = fmt;
    a.angleDecimals = dec;
    a.angleAccuracy = acc;
    return;
  }
  DimStdEntry& e = page->work.entries[page->entry];
  const int16_t unit = EntryLengthUnit(static_cast<int16_t>(GetDItemLong(kUnitItem)));
  const int16_t dec = static_cast<int16_t>(GetDItemLong(kDecItem) - 1);
  const int16_t denom = EntryFracDenom(static_cast<int16_t>(GetDItemLong(kFracItem)));
  const uint8_t whole = GetDItemValue(kHideWholeItem) > 0.5 ? 0 : 1;
  const uint8_t zeroInch = GetDItemValue(kZeroInchItem) > 0.5 ? 1 : 0;
  // One stored byte serves two items: codes 0 to 4 from the menu for metric units, and 10 or 0
  // from the raised box for fractions.
  uint8_t small = e.showSmall5;
  const bool fraction = UnitShowsFraction(unit);
  if (Metric(unit)) {
    const int32_t entry = GetDItemLong(kSmallItem);
    for (uint8_t c = 0; c <= 4; ++c) {
      if (kSmallEntries[c] == entry) small = c;
    }
  } else if (fraction && page->entry != kAreaEntry) {
    small = GetDItemValue(kRaisedItem) > 0.5 ? 10 : 0;
  } else {
    small = 0;
  }
  // Only a change the dimensions show counts.
  bool shows = unit != e.norm || whole != e.show0Whole;
  if (fraction) shows = shows || denom != e.roundInch || small != e.showSmall5;
  // Unit 6 is not in this list, so a different decimals value is stored for it without raising the
  // changed flag.
  if (unit == 1 || unit == 2 || unit == 3 || unit == 5 || unit == 8 || unit == 9) shows = shows || dec != e.lenDecimals;
  if (unit >= 5 && unit <= 8) shows = shows || zeroInch != e.show0Inch;
  if (unit >= 1 && unit <= 3) shows = shows || small != e.showSmall5;
  if (shows) page->changed = true;
  e.norm = unit;
  e.lenDecimals = dec;
  e.roundInch = denom;
  e.show0Whole = whole;
  e.show0Inch = zeroInch;
  e.showSmall5 = small;
}

// Returns true on failure, false when the page is ready.
bool SetupDimFormatsPage(DimFormatsPage* page) {
  GetCurDimStandard(&page->work);
  if (SaveAttrBlock(kAttrDimStandard) != 0) return true;
  // Set as soon as the backup exists, so that ApplyDimFormatsPage restores it even if a later step
  // here fails.
  page->saved = true;
  if (!FillStdMenu(page)) return true;
  SelectStd(*page, WorkPrefs().currentDimStd);
  for (int16_t i : {kStdItem, kUnitItem, kDecItem, kFracItem, kHideWholeItem, kSmallItem, kZeroInchItem, kEntryItem,
                    kAngFmtItem, kAngDecItem, kAngAccItem, kRaisedItem}) {
    // Changes to these items are queued; DimStandardsPage takes them from the queue after
    // ModalDialog returns.
    SetDItemProc(i, PushPendingItem);
  }
  // The entry the current tool's elements use; the angle fields are loaded in any case.
  const int16_t entry = DimEntryOfTool(BaseTool(ToolCode()));
  SetDItemValue(kEntryItem, false, DimItemOfEntry(entry));
  // LoadEntryItems fills either the angle or the length items, depending on the entry, so it runs
  // once with -1 and once with the real entry.
  page->entry = -1;
  LoadEntryItems(*page);
  page->entry = entry;
  LoadEntryItems(*page);
  // Set after the items are loaded, since the sample reads them. The page is borrowed and must
  // stay in place until ApplyDimFormatsPage clears the pointer.
  gSamplePage = page;
  SetDItemDrawProc(kSampleItem, DrawDimSample);
  for (int16_t i = kFirstItem; i <= kLastItem; ++i) HideDItem(i, true);
  return false;
}

int16_t DimStandardsPage(DimFormatsPage* page) {
  // The whole range is shown first; ApplyRules then hides what does not fit the entry and unit.
  for (int16_t i = kFirstItem; i <= kLastItem; ++i) HideDItem(i, false);
  ApplyRules(*page);
  for (;;) {
    int16_t hit = 0;
    tb::ModalDialog(GetDlgFilter(), &hit);
    int16_t item = 0;
    while (PopPendingItem(&item)) {
      switch (item) {
        case kStdItem:
          // Choosing the custom entry loads nothing, so the formats shown carry on as the custom
          // set.
          if (GetDItemLong(kStdItem) >= 2) {
            if (!LoadStd(page, static_cast<int16_t>(GetDItemLong(kStdItem)))) {
              page->failed = true;
              // Returns 2, the same as Cancel; the failed flag makes ApplyDimFormatsPage restore
              // the backup.
              return 2;
            }
            page->changed = true;
            const int16_t entry = page->entry;
            page->entry = -1;
            LoadEntryItems(*page);
            page->entry = entry;
            LoadEntryItems(*page);
          }
          break;
        case kUnitItem:
        case kDecItem:
        case kFracItem:
        case kHideWholeItem:
        case kSmallItem:
        case kZeroInchItem:
        case kAngFmtItem:
        case kAngDecItem:
        case kAngAccItem:
        case kRaisedItem:
          ToCustom();
          break;
        case kEntryItem:
          // The items still show the old entry, so they are stored before page->entry moves on and
          // the new entry overwrites them.
          ReadDimEntryItems(page);
          page->entry = DimEntryOfItem(static_cast<int16_t>(GetDItemLong(kEntryItem)));
          LoadEntryItems(*page);
          break;
        default: break;
      }
      ApplyRules(*page);
    }
    if (hit == kNewStdItem) {
      if (!NewStd(page)) {
        page->failed = true;
        return 2;
      }
    } else if (hit == kDeleteStdItem && GetDItemLong(kStdItem) >= 2) {
      const int16_t value = static_cast<int16_t>(GetDItemLong(kStdItem));
      if (value - 2 < page->stdCount && DeleteAttr(kAttrDimStandard, page->stdInds[value - 2]) != 0) {
        page->failed = true;
        return 2;
      }
      // The deletion shifts the following standards, so the menu and stdInds are rebuilt together.
      if (!FillStdMenu(page)) {
        page->failed = true;
        return 2;
      }
      // The working formats are kept after a deletion and live on as the custom set.
      SetDItemValue(kStdItem, false, 1);
    }
    ApplyRules(*page);
    if (hit == 1 || hit == 2) return hit;
    // Popup value 2 is this page. Any other value hides its items and hands the popup's number
    // back to the caller.
    if (hit == kPrefsPagePopup && GetDItemLong(kPrefsPagePopup) != 2) {
      for (int16_t i = kFirstItem; i <= kLastItem; ++i) HideDItem(i, true);
      return hit;
    }
  }
}

void ApplyDimFormatsPage(int16_t finalItem, DimFormatsPage* page) {
  // Cleared before any exit, so a later draw of the sample does nothing.
  gSamplePage = nullptr;
  if (!page->saved) return;
  page->saved = false;
  // A failed store operation restores the backup even when the dialog ended with OK.
  if (finalItem != 1 || page->failed) {
    // Standards added or deleted while the dialog was open are undone.
    RestoreAttrBlock();
    return;
  }
  // Edits to the entry shown last are still in the items, so the dialog has to be open here.
  ReadDimEntryItems(page);
  SetCurDimStandard(page->work);
  const int16_t value = static_cast<int16_t>(GetDItemLong(kStdItem));
  // Stores the attribute index, not the menu position: value 3 gives stdInds[1], and the custom
  // set gives 0, which SelectStd shows as entry 1 next time.
  WorkPrefs().currentDimStd = value >= 2 && value - 2 < page->stdCount ? page->stdInds[value - 2] : 0;
  DropSavedAttrBlock();
  SetWinChanged();
}
