/*
 * Runs a modal dialog that edits line types of three kinds: solid, dashed and symbol. The line
 * type being edited sits in the shared state gDlg, its lengths in millimetres of the dialog, and
 * Factor turns these into the stored numbers and back. An edit changes gDlg, builds a fresh record
 * from it and puts that in place of the stored one; Reload goes the other way and refreshes popup,
 * locks and fields from the store. DoLineTypesDlg saves the attribute block before the first edit
 * and tells EndAttrDlgBlocks at the end whether OK was hit. The functions after the unnamed
 * namespace do the arithmetic, naming and clipboard conversion without touching gDlg.
 */
#include "attributes/dialogs/line_types_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_menus.h"
#include "attributes/attr_store.h"
#include "attributes/dialogs/attr_dialog_common.h"
#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/tools_typesets.h"
#include "database/plan_db.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/number_fields.h"
#include "plandraw/line_types.h"
#include "plandraw/plan_redraw.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/text.h"
#include "settings/default_settings.h"
#include "tools/line_services.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kLineTypesDlg = 221;
constexpr int16_t kNewLineTypeDlg = 222;
constexpr int16_t kDialogTexts = 706;
constexpr int16_t kKindNames = 1901;
constexpr double kInch = 25.4;
// 25.4 / 72: in inches the editor shows 72 pixels to the inch.
constexpr double kMMPerInchPixel = 0.35277777777777775;
constexpr double kPointsPerMM = 2.834645669291339;
// Room left at both ends of the ruler and the editor. Both use the same inset, so the ruler's zero
// stands above the start of the pattern.
constexpr int16_t kEditorInset = 17;
// Items 11 to 22 are twelve length fields, read as six pairs of dash and gap. A symbol line uses
// the first two of them for its length and gap.
enum : int16_t {
  kOK = 1, kCancel = 2, kScaled = 7, kFixed = 8, kFirstLength = 11, kLastLength = 22, kNew = 23, kRename = 24,
  kDelete = 25, kPairs = 26, kRuler = 27, kEditor = 28, kPopup = 29, kSymbolLabel = 30, kCopySymbol = 31,
  kPasteSymbol = 32,
};
// The dialog's own kinds, not quite the stored lineType: stored types 1 and 2 both load as
// kDashedKind, and a dashed line is written back as type 2.
enum : int16_t { kSolidKind = 0, kDashedKind = 1, kSymbolKind = 3 };

// The line type on screen. Whatever flags says, lengths here are in millimetres as shown in the
// editor; the scaling is applied when a record is built and taken out when one is read.
struct LineDlgState {
  tb::DialogPtr dialog = nullptr;
  int16_t index = 1;
  int16_t kind = kSolidKind;
  int16_t flags = 1;
  double defineScale = 1.0;
  double lineHeight = 0.0;
  // Filled with at most 31 characters, so the last byte stays zero and ends the name.
  char name[32] = {};
  bool inches = false;
  int16_t pairs = 0;
  // Dashes at even places, gaps at odd ones. Places from 2 * pairs on are kept at 0, because Total
  // adds up all twelve.
  double len[12] = {};
  double symLen = 0.0, symGap = 0.0;
  std::map<int16_t, std::vector<double>> elems;  // symbol items by type, in millimetres
  int16_t columnStep = 60;
  // Set once a record was replaced, added or deleted. With OK it decides whether the document is
  // marked changed and the windows are rebuilt.
  bool changed = false;
  // Set by edits of the pattern; makes a switch in the popup and OK store the dashed pattern once
  // more.
  bool edited = false;
  // Popup entry n (counted from 1) stands for the line type index at place n - 1.
  std::vector<int16_t> popupInds;
  // The editor item's rectangle, narrowed by kEditorInset on the left and right; its left edge is
  // position 0 of the pattern.
  tb::Rect editor{};
};
// Set while DoLineTypesDlg runs and null otherwise, which is why the draw procedures test it
// first.
LineDlgState* gDlg = nullptr;
LineTypeScrapHooks gScrapHooks{};

// The clipboard's plan units are ten of the dialog's millimetres.
constexpr double kMMPerPlanUnit = 10.0;
// Compared with plan units, before the conversion to millimetres.
constexpr double kSameEps = 1e-12;
constexpr double kPastedSymLen = 40.0, kPastedSymGap = 10.0;
// 2 inches and half an inch.
constexpr double kPastedSymLenInch = 50.8, kPastedSymGapInch = 12.7;

// Adds one entry to the end of a list, making the handle on first use. The count goes up only
// after the bytes are in place, so it matches the handle's size even when memory runs out and the
// entry is dropped.
void AppendEntry(LineTypePattern* p, int list, std::initializer_list<double> values) {
  tb::Handle& h = p->lists[list];
  if (h == nullptr) h = tb::NewHandle(0);
  if (h == nullptr) return;
  const int32_t at = tb::GetHandleSize(h);
  const int32_t add = static_cast<int32_t>(values.size() * sizeof(double));
  tb::SetHandleSize(h, at + add);
  if (tb::GetHandleSize(h) != at + add) return;
  // Resizing may move the block, so the handle is dereferenced only now.
  std::memcpy(*h + at, std::data(values), static_cast<size_t>(add));
  ++p->counts[list];
}

// What a dialog millimetre is multiplied by to get the stored number. With flags 1 that is 1; with
// flags 2 and defineScale 100 it is 0.1, so 5 mm is stored as 0.5.
double Factor(int16_t flags, double defineScale) { return flags == 1 ? 1.0 : defineScale * 0.001; }

// Three pixels to the millimetre, or 72 to the inch. The tick spacing in DrawRuler relies on these
// two values.
double PixPerMM() { return gDlg != nullptr && gDlg->inches ? 1.0 / kMMPerInchPixel : 3.0; }
// In millimetres Px(5) is 15; MM turns 15 back into 5. Rounding makes the way back inexact for
// lengths between two pixels.
int16_t Px(double mm) { return static_cast<int16_t>(std::lround(mm * PixPerMM())); }
double MM(int x) { return x / PixPerMM(); }

double Total(const double* lengths) {
  double t = 0.0;
  for (int i = 0; i < 12; ++i) t += lengths[i];
  return t;
}

// Copies the fixed head out of a record. The length in the record's first four bytes is checked
// before the whole head is read, so a null or too short record gives false.
bool ReadHead(const char* rec, LineTypeRec* head) {
  if (rec == nullptr) return false;
  int32_t length = 0;
  std::memcpy(&length, rec, sizeof length);
  if (length < static_cast<int32_t>(sizeof *head)) return false;
  std::memcpy(head, rec, sizeof *head);
  return true;
}

// The items of a record by type, values as stored; false when an item lies outside the record or
// its byte count is not a whole number of its elements.
bool ReadItems(const char* rec, std::map<int16_t, std::vector<double>>* items) {
  LineTypeRec head{};
  if (!ReadHead(rec, &head)) return false;
  const int32_t length = head.head.length;
  for (int16_t type = 0; type < kLineItemTypes; ++type) {
    const uint32_t off = head.longOffs[type];
    // Offset 0 marks a type without an item; a real item cannot start there because the head does.
    if (off == 0) continue;
    // The item may not overlap the head, and its own 8 bytes must fit. The sum is done in 64 bits
    // so that a huge offset cannot wrap round and pass.
    if (off < sizeof head || static_cast<int64_t>(off) + 8 > length) return false;
    LineItem item;
    std::memcpy(&item, rec + off, sizeof item);
    if (item.numOfParams < 0 || static_cast<int64_t>(off) + 8 + 8LL * item.numOfParams > length) return false;
    const int16_t size = LineItemSize(item.type);
    // With elements of 16 bytes, for example, three numbers make 24 bytes; the remainder of 8
    // shows a broken element and the record is refused.
    if (size > 0 && (item.numOfParams * 8) % size != 0) return false;
    std::vector<double>& v = (*items)[item.type];
    v.resize(static_cast<size_t>(item.numOfParams));
    if (!v.empty()) std::memcpy(v.data(), rec + off + 8, v.size() * sizeof(double));
  }
  return true;
}

// A line type record of the kind's head fields and the item lists (values as they are to be
// stored); null when memory is short or a list is too long.
tb::Ptr BuildLineTypeRec(int16_t index, const char* name, int16_t lineType, int16_t lineFlags, double defineScale,
                         double period, double height, const std::map<int16_t, std::vector<double>>& items) {
  // Works in two passes over the same lists: the first checks them and adds up the length, the
  // second writes them. Both skip empty lists, so the offsets stay within what was allocated. The
  // caller owns the result.
  int32_t length = static_cast<int32_t>(sizeof(LineTypeRec));
  int16_t count = 0;
  for (const auto& [type, v] : items) {
    if (v.empty()) continue;
    // The count of numbers is stored in 16 bits and the type picks a place in longOffs, so both
    // are checked before anything is allocated.
    if (v.size() > 32766 || type < 0 || type >= kLineItemTypes) return nullptr;
    // 8 bytes of item head and 8 for each number: one dash, a start and a length, takes 24 bytes.
    length += static_cast<int32_t>(8 + v.size() * sizeof(double));
    ++count;
  }
  tb::Ptr rec = tb::NewPtrClear(length);
  if (rec == nullptr) return nullptr;
  LineTypeRec head{};
  head.head.length = length;
  std::memcpy(head.head.name, name, strnlen(name, 31));
  head.head.index = index;
  head.defineScale = defineScale;
  head.linePeriod = period;
  head.lineHeight = height;
  head.lineType = lineType;
  head.lineFlags = lineFlags;
  head.numberOfLItems = count;
  int32_t at = sizeof head;
  for (const auto& [type, v] : items) {
    if (v.empty()) continue;
    head.longOffs[type] = static_cast<uint32_t>(at);
    LineItem item{0, type, static_cast<int16_t>(v.size())};
    std::memcpy(rec + at, &item, sizeof item);
    std::memcpy(rec + at + 8, v.data(), v.size() * sizeof(double));
    at += static_cast<int32_t>(8 + v.size() * sizeof(double));
  }
  // The head goes in last because the loop above has just filled its offsets. The sums follow once
  // the record's contents are complete.
  std::memcpy(rec, &head, sizeof head);
  SetLineTypeSums(rec);
  return rec;
}

// The flags of the stored record, or 0 when there is none under this index.
uint16_t StoredFlags(int16_t index) {
  const char* rec = GetAttrRec(kAttrLineType, index);
  AttrRecHeader h{};
  if (rec != nullptr) std::memcpy(&h, rec, sizeof h);
  return h.flags;
}

// Replaces the stored line type by rec (keeping its client bit); the record is disposed.
bool ReplaceLineType(tb::Ptr rec) {
  // A null record counts as a failure, so the result of a builder that ran out of memory can be
  // passed straight in.
  if (rec == nullptr) return false;
  AttrRecHeader h{};
  std::memcpy(&h, rec, sizeof h);
  // The client bit comes from the stored record and the other bits from the new one. The sums are
  // set again below because the header has changed.
  h.flags = static_cast<uint16_t>((h.flags & ~kAttrClientFlag) | (StoredFlags(h.index) & kAttrClientFlag));
  std::memcpy(rec, &h, sizeof h);
  SetLineTypeSums(rec);
  const bool ok = ModifyAttr(kAttrLineType, rec) == 0;
  // Disposed whether or not the store took it; callers must not touch rec afterwards.
  tb::DisposePtr(rec);
  if (ok) gDlg->changed = true;
  return ok;
}

// Writes the dashed pattern to the store. Other kinds report success with nothing written, so the
// popup switch and OK can call it without asking for the kind.
bool StoreDashedLineType() {
  if (gDlg->kind != kDashedKind) return true;
  return ReplaceLineType(MakeDashedLineType(gDlg->index, gDlg->name, gDlg->flags, gDlg->defineScale,
                                            gDlg->pairs, gDlg->len));
}

// Writes the symbol to the store. The length is clamped first and the gap gets what is left, so
// together they stay within kMaxLinePeriod. The clamped values remain in gDlg, where TypedLength
// looks to see whether something was cut.
bool BuildSymbolLineType() {
  gDlg->symLen = std::clamp(gDlg->symLen, 1.0, kMaxLinePeriod);
  gDlg->symGap = std::clamp(gDlg->symGap, 0.0, kMaxLinePeriod - gDlg->symLen);
  const double f = Factor(gDlg->flags, gDlg->defineScale);
  std::map<int16_t, std::vector<double>> stored;
  bool any = false;
  for (const auto& [type, v] : gDlg->elems) {
    // Scaled in a copy: gDlg->elems has to stay in dialog millimetres, or the next build would
    // apply the factor twice.
    std::vector<double> s(v);
    for (double& d : s) d *= f;
    any = any || !s.empty();
    stored[type] = std::move(s);
  }
  // A symbol without elements is not stored; the old record stays.
  if (!any) {
    Beep(1);
    return false;
  }
  return ReplaceLineType(BuildLineTypeRec(gDlg->index, gDlg->name, 3, gDlg->flags, gDlg->defineScale,
                                          (gDlg->symLen + gDlg->symGap) * f, gDlg->lineHeight * f, stored));
}

// PasteSymbol needs this ahead of its definition.
void Reload(int16_t index);

// Copy (31): the symbol's items to the clipboard as plan elements; a failure beeps.
void CopySymbol() {
  LineTypePattern pattern;
  // The line height goes along because a full-height stroke is kept as its x alone.
  SymbolToElements(gDlg->elems, gDlg->lineHeight, &pattern);
  const bool ok = gScrapHooks.putPattern != nullptr && gScrapHooks.putPattern(pattern) == 0;
  // The lists are still owned here after putPattern, whether it took them or failed.
  for (tb::Handle h : pattern.lists) {
    if (h != nullptr) tb::DisposeHandle(h);
  }
  if (!ok) Beep(1);
}

// Paste (32): plan elements from the clipboard become the symbol, 40 mm long with a 10 mm gap (50.8
// and 12.7 mm in inches). A failure (its alert shown by the paste) leaves the symbol as it was.
bool PasteSymbol() {
  if (gScrapHooks.getPattern == nullptr) {
    Beep(1);
    return false;
  }
  LineTypePattern pattern;
  const bool ok = gScrapHooks.getPattern(&pattern) == 0;
  std::map<int16_t, std::vector<double>> items;
  double height = 0.0;
  if (ok) ClassifyPastedElems(pattern, &items, &height);
  // Freed before the result is looked at, so lists filled by a failed paste do not leak. The items
  // are copies and do not depend on them.
  for (tb::Handle h : pattern.lists) {
    if (h != nullptr) tb::DisposeHandle(h);
  }
  if (!ok) return false;
  // The old symbol is set aside before the new one goes in, since BuildSymbolLineType works on
  // gDlg. It comes back after any failure, an empty clipboard pattern or a refused store alike.
  std::map<int16_t, std::vector<double>> oldElems = std::move(gDlg->elems);
  const double oldHeight = gDlg->lineHeight, oldLen = gDlg->symLen, oldGap = gDlg->symGap;
  gDlg->elems = std::move(items);
  gDlg->lineHeight = height;
  gDlg->symLen = gDlg->inches ? kPastedSymLenInch : kPastedSymLen;
  gDlg->symGap = gDlg->inches ? kPastedSymGapInch : kPastedSymGap;
  // Nothing pasted (BuildSymbolLineType beeps): the symbol as it was.
  const bool built = BuildSymbolLineType();
  if (!built) {
    gDlg->elems = std::move(oldElems);
    gDlg->lineHeight = oldHeight;
    gDlg->symLen = oldLen;
    gDlg->symGap = oldGap;
  }
  // Reads the stored record back. It holds the period, not the separate length and gap, so the
  // fields may show another split of the pasted 50 mm than 40 and 10.
  Reload(gDlg->index);
  return built;
}

// Millimetres to the unit of the fields; Typed is the reverse. 1 inch typed becomes 25.4.
double Shown(double mm) { return gDlg->inches ? mm / kInch : mm; }
double Typed(double value) { return gDlg->inches ? value * kInch : value; }

void ShowLengths() {
  if (gDlg->kind == kSymbolKind) {
    SetDItemValue(kFirstLength, false, Shown(gDlg->symLen));
    SetDItemValue(kFirstLength + 1, false, Shown(gDlg->symGap));
    return;
  }
  for (int i = 0; i < 12; ++i) SetDItemValue(static_cast<int16_t>(kFirstLength + i), false, Shown(gDlg->len[i]));
}

// Fills gDlg from the stored record and shows the lengths. A missing or short record gives a beep
// and false before gDlg is touched, so Reload can fall back on line type 1.
bool LoadLineTypeToEditor(int16_t index) {
  const char* rec = GetAttrRec(kAttrLineType, index);
  LineTypeRec head{};
  if (!ReadHead(rec, &head)) {
    Beep(1);
    return false;
  }
  gDlg->index = index;
  std::memset(gDlg->name, 0, sizeof gDlg->name);
  std::memcpy(gDlg->name, head.head.name, 31);
  // Any value other than 2 is read as 1, which leaves Factor two cases to handle.
  gDlg->flags = head.lineFlags == 2 ? 2 : 1;
  // The factor made from this is a divisor below, so zero, negative and non-finite scales are
  // replaced by 1.
  gDlg->defineScale = head.defineScale > 0.0 && std::isfinite(head.defineScale) ? head.defineScale : 1.0;
  const double f = Factor(gDlg->flags, gDlg->defineScale);
  gDlg->lineHeight = std::isfinite(head.lineHeight) ? head.lineHeight / f : 0.0;
  std::fill(std::begin(gDlg->len), std::end(gDlg->len), 0.0);
  gDlg->pairs = 0;
  gDlg->elems.clear();
  gDlg->symLen = gDlg->symGap = 0.0;
  // Line type 1 is shown as solid whatever its record holds.
  if (index != 1 && (head.lineType == 1 || head.lineType == 2)) {
    gDlg->kind = kDashedKind;
    const double period = head.linePeriod / f;
    // A type 1 pattern longer than the editor can show becomes one dash of the full period without
    // a gap. This is stored at once, so merely loading such a line type changes its record.
    if (head.lineType == 1 && period > kMaxLinePeriod) {
      gDlg->pairs = 1;
      gDlg->len[0] = kMaxLinePeriod;
      StoreDashedLineType();
    } else {
      const int16_t pairs = ReadDashedLineType(rec, gDlg->len);
      gDlg->pairs = pairs > 0 ? pairs : 0;
    }
  } else if (index != 1 && head.lineType == 3) {
    gDlg->kind = kSymbolKind;
    std::map<int16_t, std::vector<double>> items;
    if (ReadItems(rec, &items)) {
      double extent = 0.0;
      for (auto& [type, v] : items) {
        for (double& d : v) d /= f;
        const int16_t size = LineItemSize(type) / 8;
        // Visits the first number of each element; size is the count of numbers in one. A type of
        // unknown size is passed over, which also keeps the loop from standing still.
        for (size_t i = 0; size > 0 && i < v.size(); i += static_cast<size_t>(size)) extent = std::max(extent, v[i]);
      }
      gDlg->elems = std::move(items);
      const double period = head.linePeriod / f;
      // Splits the stored period into length and gap again. With a period of 50 and an extent of
      // 30 the symbol gets 30 and the gap 20. The length is at least 1, the same lower limit as in
      // BuildSymbolLineType.
      gDlg->symLen = std::max(1.0, std::min(extent, period > 0 ? period : extent));
      gDlg->symGap = std::max(0.0, period - gDlg->symLen);
    }
  } else {
    gDlg->kind = kSolidKind;
  }
  ShowLengths();
  InvalDItem(kEditor);
  InvalDItem(kPairs);
  return true;
}

// As used here, anything above 0 bars renaming and deleting, and 2 also bars changes to the
// pattern.
int16_t LockLevel() { return GetAttrEditRight(GetAttrRec(kAttrLineType, gDlg->index)); }

// Must run before ShowLineTypeKind, as it does in Reload: it enables the scaling buttons from the
// lock alone, and ShowLineTypeKind then grays them again for a solid line.
void UpdLineTypeLocks() {
  const int16_t lock = LockLevel();
  GrayDItem(kRename, lock > 0);
  GrayDItem(kDelete, lock > 0);
  for (int16_t item : {kScaled, kFixed, kPairs, kPasteSymbol}) GrayDItem(item, lock == 2);
}

// Hides, shows and grays the items to suit the kind. A symbol line leaves early with two fields; a
// solid line keeps its twelve fields visible but gray.
void ShowLineTypeKind() {
  const int16_t lock = LockLevel();
  SetDItemValue(gDlg->flags == 1 ? kFixed : kScaled, false, 1);
  SetDItemValue(gDlg->flags == 1 ? kScaled : kFixed, false, 0);
  InvalDItem(kEditor);
  for (int16_t item = kSymbolLabel; item <= kPasteSymbol; ++item) HideDItem(item, gDlg->kind != kSymbolKind);
  if (gDlg->kind == kSymbolKind) {
    for (int16_t item = kFirstLength + 2; item <= kLastLength; ++item) HideDItem(item, true);
    HideDItem(kPairs, true);
    GrayDItem(kScaled, lock == 2);
    GrayDItem(kFixed, lock == 2);
    GrayDItem(kFirstLength, lock == 2);
    GrayDItem(kFirstLength + 1, lock == 2);
    return;
  }
  for (int16_t item = kFirstLength; item <= kLastLength; ++item) HideDItem(item, false);
  HideDItem(kPairs, false);
  if (gDlg->kind == kSolidKind) {
    ShowLengths();
    for (int16_t item = kFirstLength; item <= kLastLength; ++item) GrayDItem(item, true);
    for (int16_t item : {kScaled, kFixed, kPairs}) GrayDItem(item, true);
    return;
  }
  for (int16_t i = 0; i < 12; ++i) {
    // With two pairs, places 0 to 3 can be typed in and 4 to 11 are gray.
    GrayDItem(static_cast<int16_t>(kFirstLength + i), lock == 2 || i >= 2 * gDlg->pairs);
  }
  InvalDItem(kPairs);
}

void DrawRuler(tb::DialogPtr dialog, int16_t item) {
  if (gDlg == nullptr) return;
  const tb::Rect r = DItemRectOf(dialog, item);
  tb::EraseRect(&r);
  const int16_t left = static_cast<int16_t>(r.left + kEditorInset), right = static_cast<int16_t>(r.right - kEditorInset);
  tb::ForeColor(tb::blackColor);
  tb::MoveTo(left, r.top);
  tb::LineTo(right, r.top);
  tb::LineTo(right, static_cast<int16_t>(r.top + 8));
  if (gDlg->inches) {
    // Nine pixels are an eighth of an inch at 72 to the inch. Ticks are 8 pixels long at whole
    // inches, 6 at halves, 4 at quarters and 2 at the other eighths.
    for (int n = 0; left + n * 9 <= right; ++n) {
      const int16_t h = static_cast<int16_t>(left + n * 9);
      const int16_t len = n % 8 == 0 ? 8 : n % 4 == 0 ? 6 : n % 2 == 0 ? 4 : 2;
      tb::MoveTo(h, r.top);
      tb::LineTo(h, static_cast<int16_t>(r.top + len));
      if (n % 8 == 0 && n > 0) {
        char label[16];
        std::snprintf(label, sizeof label, "%d", n / 8);
        tb::MoveTo(static_cast<int16_t>(h + 2), static_cast<int16_t>(r.top + 16));
        tb::DrawText(label, 0, static_cast<int16_t>(std::strlen(label)));
      }
    }
  } else {
    // A tick for every millimetre, three pixels apart, with longer ones at 5 and 10.
    for (int n = 0; left + n * 3 <= right; ++n) {
      const int16_t h = static_cast<int16_t>(left + n * 3);
      const int16_t len = n % 10 == 0 ? 8 : n % 5 == 0 ? 4 : 2;
      tb::MoveTo(h, r.top);
      tb::LineTo(h, static_cast<int16_t>(r.top + len));
      if (n % 10 == 0 && n > 0) {
        char label[16];
        // The tens are printed with a fixed 0 behind them: tick 30 gives 3 and is labelled 30.
        std::snprintf(label, sizeof label, "%u0", static_cast<unsigned>(n / 10));
        tb::MoveTo(static_cast<int16_t>(h + 2), static_cast<int16_t>(r.top + 16));
        tb::DrawText(label, 0, static_cast<int16_t>(std::strlen(label)));
      }
    }
  }
}

// The markers' positions (pixels from the editor's start): the running sums of the lengths, or the
// symbol's length and length plus gap. Worked out afresh whenever the editor draws or is clicked.
std::vector<int16_t> RecalcMarkers() {
  std::vector<int16_t> out;
  double sum = 0.0;
  if (gDlg->kind == kSymbolKind) {
    out.push_back(Px(gDlg->symLen));
    out.push_back(Px(gDlg->symLen + gDlg->symGap));
    return out;
  }
  for (int i = 0; i < 2 * gDlg->pairs; ++i) {
    sum += gDlg->len[i];
    // Rounds the running sum, not the single lengths, so rounding errors do not add up. Lengths 5,
    // 3, 2, 3 give sums 5, 8, 10, 13 and markers at 15, 24, 30 and 39 pixels.
    out.push_back(Px(sum));
  }
  return out;
}

// The symbol line as the plan draws it, repeated along the editor's line at the editor's scale and
// kept inside the editor's item; a beep when the record cannot be drawn.
void DrawSymbolPreview(const tb::Rect& r, int16_t left, int16_t base) {
  tb::Ptr copy = nullptr;
  // Draws from the stored record, not from gDlg. While a marker is dragged the symbol therefore
  // stays as last stored, and it catches up when the release stores the new lengths.
  if (GetAttr(kAttrLineType, gDlg->index, &copy) != 0 || copy == nullptr) {
    Beep(1);
    return;
  }
  tb::RgnHandle saved = tb::NewRgn();
  // The clip is saved because the preview narrows it to the item; it is put back before anything
  // else draws in the window.
  if (saved != nullptr) tb::GetClip(saved);
  tb::ClipRect(&r);
  // Screen pixels for each point of 1/72 inch: 3 / 2.8346, about 1.058, in millimetres and 1 in
  // inches.
  const double scale = 1.0 / ((1.0 / PixPerMM()) * kPointsPerMM);
  const bool drawn = DrawLineTypePreview(copy, tb::GetPtrSize(copy), left, r.right, base, scale);
  if (saved != nullptr) {
    tb::SetClip(saved);
    tb::DisposeRgn(saved);
  }
  tb::DisposePtr(copy);
  if (!drawn) Beep(1);
}

// Draws the markers with their drop lines, then the pattern repeated to the item's right edge. It
// is called by the dialog and also directly by TrackMarker during a drag.
void DrawPatternEditor(tb::DialogPtr dialog, int16_t item) {
  if (gDlg == nullptr) return;
  const tb::Rect r = DItemRectOf(dialog, item);
  tb::EraseRect(&r);
  tb::ForeColor(tb::blackColor);
  const int16_t left = gDlg->editor.left;
  const int16_t base = static_cast<int16_t>(r.bottom - 5);
  const std::vector<int16_t> m = RecalcMarkers();
  for (size_t i = 0; i < m.size(); ++i) {
    const int16_t h = static_cast<int16_t>(left + m[i]);
    tb::Rect box{static_cast<int16_t>(r.top + 4), static_cast<int16_t>(h - 2), static_cast<int16_t>(r.top + 8),
                 static_cast<int16_t>(h + 2)};
    // Filled squares end a dash or the symbol, open squares end a gap.
    if (i % 2 == 0) tb::PaintRect(&box);
    else tb::FrameRect(&box);
    tb::MoveTo(h, box.bottom);
    tb::LineTo(h, static_cast<int16_t>(base - 2));
  }
  if (gDlg->kind == kDashedKind) {
    const double period = Total(gDlg->len);
    // The loop below steps by this pixel count, so a period that rounds to 0 would never end. Such
    // a fine pattern is drawn as an unbroken line.
    if (Px(period) <= 1) {
      tb::MoveTo(r.left, base);
      tb::LineTo(r.right, base);
      return;
    }
    // The first period is two pixels thick and its repeats one, which sets the part being edited
    // apart.
    bool first = true;
    for (int h0 = left; h0 < r.right; h0 += Px(period)) {
      double at = 0.0;
      for (int i = 0; i < 2 * gDlg->pairs; i += 2) {
        const int16_t a = static_cast<int16_t>(h0 + Px(at));
        // A dash of length 0 still shows, as a dot one pixel wide.
        const int16_t w = std::max<int16_t>(1, Px(gDlg->len[i]));
        tb::Rect dash{static_cast<int16_t>(base - (first ? 1 : 0)), a, static_cast<int16_t>(base + 1),
                      static_cast<int16_t>(std::min<int>(a + w, r.right))};
        if (dash.left < dash.right) tb::PaintRect(&dash);
        at += gDlg->len[i] + gDlg->len[i + 1];
      }
      first = false;
    }
  } else if (gDlg->kind == kSymbolKind) {
    DrawSymbolPreview(r, left, base);
  }
}

void DrawPairSelector(tb::DialogPtr dialog, int16_t item) {
  if (gDlg == nullptr) return;
  const tb::Rect r = DItemRectOf(dialog, item);
  tb::EraseRect(&r);
  tb::ForeColor(tb::blackColor);
  // The pointer stands 8 pixels right of the column boundary: with a step of 60, two pairs put it
  // at 128. TrackPairs reverses this sum.
  const int16_t h = static_cast<int16_t>(r.left + gDlg->pairs * gDlg->columnStep + 8);
  // Six rows, from 1 to 11 pixels wide, make a triangle pointing up.
  for (int16_t row = 0; row < 6; ++row) {
    tb::MoveTo(static_cast<int16_t>(h - row), static_cast<int16_t>(r.top + 2 + row));
    tb::LineTo(static_cast<int16_t>(h + row), static_cast<int16_t>(r.top + 2 + row));
  }
}

// Selects the current line type in the popup; when the list lacks it, the popup is left as it was.
void ShowInPopup() {
  for (size_t i = 0; i < gDlg->popupInds.size(); ++i) {
    if (gDlg->popupInds[i] == gDlg->index) SetDItemValue(kPopup, false, static_cast<double>(i + 1));
  }
}

void BuildPopup() {
  tb::ControlHandle c = nullptr;
  tb::MenuHandle menu = GetPopupMenuHdl(gDlg->dialog, kPopup, &c);
  // Emptied before the menu is checked, so without a menu no entry can be matched to an old index.
  gDlg->popupInds.clear();
  if (menu == nullptr) return;
  while (tb::CountMItems(menu) > 0) tb::DeleteMenuItem(menu, 1);
  int16_t count = 0;
  tb::Handle inds = nullptr;
  FillAttrMenu(kAttrLineType, menu, 2, "", &count, &inds);
  if (inds != nullptr && count > 0) {
    gDlg->popupInds.assign(static_cast<size_t>(count), 0);
    // The indices are copied out so the handle can be freed right away.
    std::memcpy(gDlg->popupInds.data(), *inds, gDlg->popupInds.size() * sizeof(int16_t));
  }
  if (inds != nullptr) tb::DisposeHandle(inds);
  if (c != nullptr) tb::SetControlMaximum(c, std::max<int16_t>(count, 1));
  ShowInPopup();
}

// Shows a line type afresh from the store, or line type 1 if that one is missing. Loading comes
// first because the other steps work from the index and kind it sets.
void Reload(int16_t index) {
  if (!LoadLineTypeToEditor(index)) LoadLineTypeToEditor(1);
  BuildPopup();
  UpdLineTypeLocks();
  ShowLineTypeKind();
}

// Length i of the dashed pattern in millimetres (a negative one becomes 0), shown in its field;
// the markers follow it when the editor draws next.
void SetPairLength(int16_t i, double mm) {
  gDlg->len[i] = std::max(0.0, mm);
  SetDItemValue(static_cast<int16_t>(kFirstLength + i), false, Shown(gDlg->len[i]));
}

// Takes a changed length field into the pattern and stores it. A symbol's value is cut by
// BuildSymbolLineType, a dashed one beforehand by ClampTypedLength.
void TypedLength(int16_t item) {
  const int16_t i = static_cast<int16_t>(item - kFirstLength);
  double v = Typed(GetDItemValue(item));
  if (gDlg->kind == kSymbolKind) {
    if (i == 0) {
      if (v < 1.0) {
        Beep(1);
        v = 1.0;
      }
      gDlg->symLen = v;
    } else if (i == 1) {
      gDlg->symGap = std::max(0.0, v);
    }
    // Kept so that the clamping in the build can be noticed: a smaller value afterwards means the
    // wish did not fit, and a beep says so.
    const double wantLen = gDlg->symLen, wantGap = gDlg->symGap;
    BuildSymbolLineType();
    if (gDlg->symLen < wantLen || gDlg->symGap < wantGap) Beep(1);
    ShowLengths();
    InvalDItem(kEditor);
    return;
  }
  // Fields past the last pair are gray, and a report from them is ignored.
  if (gDlg->kind != kDashedKind || i >= 2 * gDlg->pairs) return;
  SetPairLength(i, ClampTypedLength(gDlg->len, i, v));
  InvalDItem(kEditor);
  gDlg->edited = true;
  if (!StoreDashedLineType()) Beep(1);
  ShowInPopup();
}

// Queues the change for the main loop, which handles it after ModalDialog returns. A report
// without a change is dropped, so nothing is stored for it.
void LengthProc(int16_t item, double oldValue, double newValue) {
  if (gDlg == nullptr || oldValue == newValue) return;
  PushPendingItem(item, oldValue, newValue);
}

// Follows the mouse over the pair selector while the button is down. Fields and pointer follow at
// once, but the record is stored a single time, after the release.
void TrackPairs() {
  if (gDlg->kind != kDashedKind || gDlg->pairs < 1 || LockLevel() == 2) return;
  const tb::Rect r = DItemRectOf(gDlg->dialog, kPairs);
  tb::Point m{};
  auto follow = [&] {
    tb::GetMouse(&m);
    // The inverse of DrawPairSelector, rounded to the nearest column. With a step of 60, x 97
    // gives (30 + 97 - 8) / 60 = 1 and x 98 gives 2, halfway between the pointer's places at 68
    // and 128.
    const int16_t count = static_cast<int16_t>(
        std::clamp((gDlg->columnStep / 2 + m.h - r.left - 8) / std::max<int16_t>(gDlg->columnStep, 1), 1, 6));
    // Redrawing only on a new count avoids flicker while the mouse moves within a column.
    if (count != gDlg->pairs) {
      SetPairCount(gDlg->len, &gDlg->pairs, count);
      ShowLengths();
      ShowLineTypeKind();
      DrawPairSelector(gDlg->dialog, kPairs);
    }
  };
  // Called before and after the loop as well, so a click already released still counts and the
  // final position is the one used.
  follow();
  while (tb::StillDown()) follow();
  follow();
  gDlg->edited = true;
  if (!StoreDashedLineType()) Beep(1);
  InvalDItem(kEditor);
  ShowInPopup();
}

// The marker under the mouse: its square or the 2 pixels right of it, searched from the last.
int16_t HitMarker(tb::Point m) {
  const std::vector<int16_t> markers = RecalcMarkers();
  const tb::Rect r = DItemRectOf(gDlg->dialog, kEditor);
  // Markers coincide where a length is 0. Searching from the last picks the one that can be pulled
  // out to the right. Without markers the start is -1 and the loop is skipped.
  for (int16_t i = static_cast<int16_t>(markers.size() - 1); i >= 0; --i) {
    const int16_t h = static_cast<int16_t>(gDlg->editor.left + markers[static_cast<size_t>(i)]);
    if (m.h >= h - 2 && m.h <= h + 4 && m.v >= r.top + 2 && m.v <= r.top + 10) return i;
  }
  return -1;
}

// Drags a marker of the editor. gDlg changes as the mouse moves and the record is stored on
// release.
void TrackMarker() {
  if (LockLevel() == 2 || gDlg->kind == kSolidKind) return;
  tb::Point m{};
  tb::GetMouse(&m);
  const int16_t c = HitMarker(m);
  if (c < 0) return;
  const std::vector<int16_t> markers = RecalcMarkers();
  // How far from the marker's centre the mouse took hold; subtracting it keeps the marker from
  // jumping at the start.
  const int16_t grab = static_cast<int16_t>(m.h - (gDlg->editor.left + markers[static_cast<size_t>(c)]));
  const tb::Rect r = DItemRectOf(gDlg->dialog, kEditor);
  double saved[12];
  std::memcpy(saved, gDlg->len, sizeof saved);
  const double savedLen = gDlg->symLen, savedGap = gDlg->symGap;
  bool outside = false;
  auto follow = [&] {
    tb::GetMouse(&m);
    // Leaving the item at the top or bottom counts as outside; sideways the position is just
    // clamped.
    outside = m.v < r.top || m.v > r.bottom;
    const int x = std::clamp<int>(m.h - grab - gDlg->editor.left, 0, Px(kMaxLinePeriod));
    // Px rounds, so the last pixel may lie a little beyond the longest period; the minimum takes
    // that off.
    const double mm = std::min(MM(x), kMaxLinePeriod);
    if (gDlg->kind == kSymbolKind) {
      // Moving the symbol's end keeps the gap, so the second marker travels along and the limit is
      // what the gap leaves.
      if (c == 0) gDlg->symLen = std::clamp(mm, 1.0, kMaxLinePeriod - gDlg->symGap);
      else gDlg->symGap = std::clamp(mm - gDlg->symLen, 0.0, kMaxLinePeriod - gDlg->symLen);
    } else {
      // Works on the lengths as the previous step left them: lengths squeezed to 0 by going left
      // do not return when the mouse goes right again.
      MoveMarker(gDlg->len, gDlg->pairs, c, mm);
    }
    DrawPatternEditor(gDlg->dialog, kEditor);
  };
  follow();
  while (tb::StillDown()) follow();
  follow();
  // Releasing above or below the editor takes back the whole drag.
  if (outside) {
    std::memcpy(gDlg->len, saved, sizeof saved);
    gDlg->symLen = savedLen;
    gDlg->symGap = savedGap;
  }
  ShowLengths();
  InvalDItem(kEditor);
  gDlg->edited = true;
  const bool ok = gDlg->kind == kSymbolKind ? BuildSymbolLineType() : StoreDashedLineType();
  if (!ok) Beep(1);
}

// Switches between fixed and scaled. The millimetres on screen stay and the stored numbers change:
// at 1:50 the factor is 0.05 and a 10 mm dash is stored as 0.5. A call with the present setting
// does nothing.
void ScalingChanged(int16_t flags) {
  if (flags == gDlg->flags || gDlg->kind == kSolidKind) return;
  gDlg->flags = flags;
  gDlg->defineScale = flags == 2 ? std::max<int32_t>(CurDrawScale().denom, 1) : 1.0;
  gDlg->edited = true;
  const bool ok = gDlg->kind == kSymbolKind ? BuildSymbolLineType() : StoreDashedLineType();
  if (!ok) Beep(1);
  // Shows what the store now holds, so after a failed store the buttons return to the old setting.
  Reload(gDlg->index);
}

// A member of a shared plan without the override; line types made by such a member carry the
// client flag.
bool RestrictedMember() {
  return GetCoreHooks().shareMode() == kShareModeMember && GetCoreHooks().memberOverride() == 0;
}

// Dialog 222: a copy of the current line type, a new symbol line or a new dashed line.
void NewLineTypeDlg() {
  tb::DialogPtr d = OpenDlg(kNewLineTypeDlg, kPlaceStored);
  if (d == nullptr) {
    CloseDlg();
    Beep(1);
    return;
  }
  SetDItemText(3, gDlg->name);
  SetDItemValue(4, false, 1);
  // Proposes a free name when the choice changes: from the current line type's name for a copy,
  // otherwise from the radio button's own title.
  auto suggest = [&](int16_t radio) {
    char title[256] = {}, name[32] = {};
    if (radio == 4) {
      SuggestAttrName(gDlg->name, kAttrLineType, true, nullptr, 2, name);
    } else {
      GetDItemCtlTitle(radio, title);
      SuggestAttrName(title, kAttrLineType, false, title, 2, name);
    }
    SetDItemText(7, name);
    tb::SelectDialogItemText(d, 7, 0, 32767);
  };
  suggest(4);
  // The radio buttons of a group report their changes through the pending-item queue.
  for (int16_t item = 4; item <= 6; ++item) SetDItemProc(item, PushPendingItem);
  ShowDlg();
  // Drops reports that came from setting up the items, so the loop sees the user's changes alone.
  ClearPendingItems();
  int16_t hit = 0, radio = 4;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    int16_t queued = 0;
    // Emptied before the hit is looked at, so OK works with the radio button chosen last. The
    // button being switched off may report too, hence the test of its value.
    while (PopPendingItem(&queued)) {
      if (queued >= 4 && queued <= 6 && GetDItemValue(queued) != 0 && queued != radio) {
        radio = queued;
        suggest(radio);
      }
    }
    if (hit == 2) break;
    if (hit != 1) continue;
    char name[256] = {};
    GetDItemText(7, name);
    // Cut to the stored length before the lookup, so the name tested is the one that will be
    // saved.
    name[31] = '\0';
    int16_t other = 0;
    // A result of 0 means the name exists. An empty or taken name beeps and leaves the dialog open
    // for another try.
    if (name[0] == '\0' || FindAttrByName(kAttrLineType, name, &other) == 0) {
      Beep(1);
      continue;
    }
    tb::Ptr rec = nullptr;
    if (radio == 4) {
      if (GetAttr(kAttrLineType, gDlg->index, &rec) != 0) rec = nullptr;
    } else if (radio == 5) {
      // The two diagonals of a cross 8 wide and 8 high, repeated every 8.
      std::map<int16_t, std::vector<double>> items{{9, {0, 4, 8, -4, 0, -4, 8, 4}}};
      rec = BuildLineTypeRec(0, name, 3, gDlg->flags, std::max<int32_t>(CurDrawScale().denom, 1), 8.0, 8.0, items);
    } else {
      // One dash of 5 from the start of a period of 10, so the gap is 5 too.
      std::map<int16_t, std::vector<double>> items{{3, {0, 5}}};
      rec = BuildLineTypeRec(0, name, 2, 1, 1.0, 10.0, 0.0, items);
    }
    if (rec == nullptr) {
      Beep(1);
      break;
    }
    AttrRecHeader h{};
    std::memcpy(&h, rec, sizeof h);
    // Clears the whole field first: in a copy the old name could be longer than the new one.
    std::memset(h.name, 0, sizeof h.name);
    std::memcpy(h.name, name, strnlen(name, 31));
    h.flags = static_cast<uint16_t>(RestrictedMember() ? (h.flags | kAttrClientFlag) : (h.flags & ~kAttrClientFlag));
    std::memcpy(rec, &h, sizeof h);
    SetLineTypeSums(rec);
    const int16_t err = AddAttr(kAttrLineType, rec);
    int16_t index = 0;
    // AddAttr leaves the new index in the record, so it has to be read before the record is freed.
    std::memcpy(&index, rec + offsetof(AttrRecHeader, index), sizeof index);
    tb::DisposePtr(rec);
    if (err != 0) {
      Beep(1);
      break;
    }
    gDlg->changed = true;
    // Closed before Reload, whose item calls name no dialog and are meant for the line types
    // dialog.
    CloseDlg();
    Reload(index);
    return;
  }
  CloseDlg();
}

// Line type 1 cannot be renamed. The name of another line type is refused, while the line type's
// own name is accepted.
void RenameLineType() {
  if (gDlg->index == 1) {
    Beep(1);
    return;
  }
  char name[kChoiceNameSize] = {};
  std::memcpy(name, gDlg->name, 31);
  if (!DoChoiceDlg(2, kAttrLineType, name)) return;
  int16_t other = 0;
  if (FindAttrByName(kAttrLineType, name, &other) == 0 && other != gDlg->index) {
    Beep(1);
    return;
  }
  tb::Ptr rec = nullptr;
  if (GetAttr(kAttrLineType, gDlg->index, &rec) != 0 || rec == nullptr) {
    Beep(1);
    return;
  }
  std::memset(rec + offsetof(AttrRecHeader, name), 0, 32);
  std::memcpy(rec + offsetof(AttrRecHeader, name), name, strnlen(name, 31));
  // ReplaceLineType frees rec, also when it fails.
  if (!ReplaceLineType(rec)) Beep(1);
  Reload(gDlg->index);
}

// Deletes the current line type and shows the nearest lower one. DeleteAttr comes last in the
// test, so it runs only once the index is allowed and there is a line type to go to.
void DeleteLineType() {
  const int16_t prev = PrevLineTypeInd(gDlg->index);
  // The first four line types are never deleted.
  if (gDlg->index <= 4 || prev < 1 || DeleteAttr(kAttrLineType, gDlg->index) != 0) {
    Beep(1);
    return;
  }
  gDlg->changed = true;
  Reload(prev);
}

// The arc tool's line type for arcs and circles, the line tool's for every other tool (the spline
// and section tools keep no line type of their own yet).
int16_t StartLineType() {
  return ToolCode() == 22 ? ToolDefaults().arc.lineType : LineToolSets().lineType;
}

}  // namespace

// Turns dash and gap lengths into starts and lengths of dashes, scaled by the factor. Fixed
// lengths 5, 3, 2, 3 become 0, 5, 8, 2 with a period of 13. Without pairs the record has no dash
// item and a period of 0. The caller owns the result, which is null when the record could not be
// built.
tb::Ptr MakeDashedLineType(int16_t index, const char* name, int16_t lineFlags, double defineScale, int16_t pairs,
                           const double* lengths) {
  pairs = std::clamp<int16_t>(pairs, 0, kMaxDashPairs);
  const double f = Factor(lineFlags, defineScale);
  std::vector<double> v;
  double at = 0.0;
  for (int i = 0; i < pairs; ++i) {
    v.push_back(at * f);
    v.push_back(lengths[2 * i] * f);
    at += lengths[2 * i] + lengths[2 * i + 1];
  }
  std::map<int16_t, std::vector<double>> items;
  if (!v.empty()) items[3] = v;
  return BuildLineTypeRec(index, name != nullptr ? name : "", 2, lineFlags, defineScale, at * f, 0.0, items);
}

// The reverse of MakeDashedLineType: returns the number of pairs and fills all twelve lengths. A
// record that cannot be read or has no dash item gives -1 and leaves lengths untouched.
int16_t ReadDashedLineType(const char* rec, double* lengths) {
  LineTypeRec head{};
  std::map<int16_t, std::vector<double>> items;
  if (!ReadHead(rec, &head) || !ReadItems(rec, &items)) return -1;
  const auto it = items.find(3);
  if (it == items.end()) return -1;
  const int16_t flags = head.lineFlags == 2 ? 2 : 1;
  const double scale = head.defineScale > 0.0 ? head.defineScale : 1.0;
  const double f = Factor(flags, scale);
  const std::vector<double>& v = it->second;
  // Dashes beyond the limit are dropped; the gap of the last one kept then reaches to the end of
  // the period.
  const int16_t pairs = static_cast<int16_t>(std::min<size_t>(v.size() / 2, kMaxDashPairs));
  for (int i = 0; i < 12; ++i) lengths[i] = 0.0;
  const double period = head.linePeriod / f;
  for (int i = 0; i < pairs; ++i) {
    const double start = v[2 * i] / f, len = std::max(0.0, v[2 * i + 1] / f);
    // A gap runs from the end of its dash to the next start, the last one to the period. From 0,
    // 5, 8, 2 and period 13: 8 - 0 - 5 = 3 and 13 - 8 - 2 = 3. Overlapping dashes give a gap of 0.
    const double next = i + 1 < pairs ? v[2 * (i + 1)] / f : period;
    lengths[2 * i] = len;
    lengths[2 * i + 1] = std::max(0.0, next - start - len);
  }
  return pairs;
}

// Fits a typed length into the room the other eleven leave; those are not changed. If they come to
// 10 less than kMaxLinePeriod, typing 15 gives 10.
double ClampTypedLength(const double* lengths, int16_t i, double typed) {
  // Written as a negation so that a value that is not a number gives 0 too.
  if (!(typed > 0.0)) return 0.0;
  double others = 0.0;
  for (int k = 0; k < 12; ++k) {
    if (k != i) others += lengths[k];
  }
  return others + typed > kMaxLinePeriod ? std::max(0.0, kMaxLinePeriod - others) : typed;
}

// Changes the number of pairs in place. Removed lengths are set to 0, as Total and the markers
// expect.
void SetPairCount(double* lengths, int16_t* pairs, int16_t count) {
  count = std::clamp<int16_t>(count, 1, kMaxDashPairs);
  if (count > *pairs) {
    const int added = count - *pairs;
    // New lengths are 5 mm each, or an equal share of the room left. Going from one pair to three
    // adds four lengths: with 12 mm free each gets 3.
    const double each = std::min(5.0, std::max(0.0, kMaxLinePeriod - Total(lengths)) / (2.0 * added));
    for (int i = 2 * *pairs; i < 2 * count; ++i) lengths[i] = each;
  } else {
    for (int i = 2 * count; i < 12; ++i) lengths[i] = 0.0;
  }
  *pairs = count;
}

// Moves marker c, the end of length c, to x. To the right, length c grows and the later lengths
// keep their size and shift along. To the left, past the previous marker, earlier lengths shrink
// as well.
void MoveMarker(double* lengths, int16_t pairs, int16_t c, double x) {
  const int n = 2 * pairs;
  if (c < 0 || c >= n) return;
  x = std::clamp(x, 0.0, kMaxLinePeriod);
  double before = 0.0;
  for (int k = 0; k < c; ++k) before += lengths[k];
  if (x >= before) {
    lengths[c] = x - before;
    // Past the period limit the lengths are taken back from the last marker on.
    double excess = Total(lengths) - kMaxLinePeriod;
    // With 4 mm too much and a last length of 3, that one becomes 0 and the one before it gives up
    // 1.
    for (int k = n - 1; k >= 0 && excess > 0.0; --k) {
      const double take = std::min(lengths[k], excess);
      lengths[k] -= take;
      excess -= take;
    }
    return;
  }
  // Left of the previous marker: the markers between collapse back to the last one left of x.
  double sum = before;
  int k = c;
  lengths[c] = 0.0;
  // Lengths 5, 3, 2, 3 with marker 2 moved to 4: lengths 2 and 1 become 0, then 5 is cut to 4. The
  // result is 4, 0, 0, 3, so the marker stands at 4. At x 0 everything before the marker is gone.
  while (k > 0 && sum - lengths[k - 1] >= x) {
    sum -= lengths[k - 1];
    lengths[k - 1] = 0.0;
    --k;
  }
  if (k > 0) lengths[k - 1] -= sum - x;
}

// Writes a name to out, which must hold 32 bytes. The base is the name with copy texts around it,
// the title, or the kind's name. If it is free it is used as it is, otherwise a number of three
// digits is added.
void SuggestAttrName(const char* name, int16_t kind, bool copyMode, const char* title, int16_t firstNumber,
                     char* out) {
  std::string base;
  if (copyMode) {
    char prefix[256] = {}, suffix[256] = {};
    tb::getindstring(prefix, kDialogTexts, 2);
    tb::getindstring(suffix, kDialogTexts, 3);
    prefix[13] = suffix[13] = '\0';
    std::string n(name != nullptr ? name : "");
    const std::string pre = prefix[0] != '\0' ? std::string(prefix) + " " : "";
    const std::string suf = suffix[0] != '\0' ? std::string(" ") + suffix : "";
    // A copy of a copy does not get the prefix or suffix a second time.
    const bool hasPre = !pre.empty() && n.rfind(pre, 0) == 0;
    // The search begins four characters before the place a final suffix would have, so a suffix
    // followed by a number such as -002 is found too.
    const bool hasSuf = !suf.empty() && n.size() >= suf.size() && n.find(suf, n.size() >= suf.size() + 4 ? n.size() - suf.size() - 4 : 0) != std::string::npos;
    const size_t room = 26 - (hasPre ? 0 : pre.size()) - (hasSuf ? 0 : suf.size());
    if (n.size() > room) n.resize(room);
    base = (hasPre ? "" : pre) + n + (hasSuf ? "" : suf);
  } else if (title != nullptr && title[0] != '\0') {
    base = title;
  } else {
    char kindName[256] = {};
    tb::getindstring(kindName, kKindNames, kind);
    base = kindName;
  }
  if (base.size() > 31) base.resize(31);
  int16_t taken = 0;
  // Any result but 0 means that no attribute of this kind has the name.
  if (FindAttrByName(kind, base.c_str(), &taken) != 0) {
    std::snprintf(out, 32, "%s", base.c_str());
    return;
  }
  const size_t dash = base.rfind('-');
  // Takes off a former number, so Wall-002 leads on to Wall-003 and not to Wall-002-002. Any three
  // characters after the last dash count as one.
  if (dash != std::string::npos && dash + 4 == base.size()) base.resize(dash);
  // Leaves room for the dash and three digits within 31 characters.
  if (base.size() > 27) base.resize(27);
  for (int n = std::max<int16_t>(firstNumber, 1); n <= 998; ++n) {
    char candidate[48];
    std::snprintf(candidate, sizeof candidate, "%s-%03d", base.c_str(), n);
    candidate[31] = '\0';
    if (FindAttrByName(kind, candidate, &taken) != 0) {
      std::memset(out, 0, 32);
      std::memcpy(out, candidate, strnlen(candidate, 31));
      return;
    }
  }
  // With the numbers used up the bare base is given, which may be taken; NewLineTypeDlg checks
  // again on OK.
  std::snprintf(out, 32, "%s", base.c_str());
}

// The nearest lower index that has a record, passing over deleted ones; 0 when there is none.
int16_t PrevLineTypeInd(int16_t index) {
  for (int16_t i = static_cast<int16_t>(index - 1); i >= 1; --i) {
    if (GetAttrRec(kAttrLineType, i) != nullptr) return i;
  }
  return 0;
}

void DoLineTypesDlg() {
  // Comes before any edit, since edits go straight into the store while the dialog is open. If it
  // fails, the dialog does not open.
  if (SaveAttrBlock(kAttrLineType) != 0) return;
  gDlg = new LineDlgState{};
  gDlg->dialog = OpenDlg(kLineTypesDlg, kPlaceStored);
  if (gDlg->dialog == nullptr) {
    CloseDlg();
    EndAttrDlgBlocks(true, 1);
    delete gDlg;
    gDlg = nullptr;
    Beep(1);
    return;
  }
  for (int16_t item = kFirstLength; item <= kLastLength; ++item) SetDItemSmallFont(item);
  // The distance between the first fields of two neighbouring pairs, so the pair selector lines up
  // with the columns.
  gDlg->columnStep = static_cast<int16_t>(DItemRectOf(gDlg->dialog, kFirstLength + 2).left -
                                          DItemRectOf(gDlg->dialog, kFirstLength).left);
  gDlg->editor = DItemRectOf(gDlg->dialog, kEditor);
  tb::InsetRect(&gDlg->editor, kEditorInset, 0);
  const int32_t unit = GetDlgUnitKind();
  gDlg->inches = unit >= 5 && unit <= 10;
  SetDItemDrawProc(kRuler, DrawRuler);
  SetDItemDrawProc(kEditor, DrawPatternEditor);
  SetDItemDrawProc(kPairs, DrawPairSelector);
  for (int16_t item = kFirstLength; item <= kLastLength; ++item) SetDItemProc(item, LengthProc);
  SetDItemProc(kScaled, PushPendingItem);
  SetDItemProc(kFixed, PushPendingItem);
  // gDlg's editor rectangle, column step and unit must be set by now, as showing the line type
  // uses them.
  Reload(StartLineType());
  ShowDlg();
  // Filling the fields may have queued reports, which are not the user's edits.
  ClearPendingItems();
  int16_t hit = 0;
  do {
    if (AttrViewOnlyCopy()) GrayDItem(kOK, true);
    tb::ModalDialog(GetDlgFilter(), &hit);
    int16_t queued = 0;
    // Handled before the hit, so a length typed just before OK or a popup choice still reaches the
    // line type it was typed for.
    while (PopPendingItem(&queued)) {
      if (queued >= kFirstLength && queued <= kLastLength) TypedLength(queued);
      if (queued == kScaled && GetDItemValue(kScaled) != 0) ScalingChanged(2);
      if (queued == kFixed && GetDItemValue(kFixed) != 0) ScalingChanged(1);
    }
    switch (hit) {
      case kNew: NewLineTypeDlg(); break;
      case kRename: RenameLineType(); break;
      case kDelete: DeleteLineType(); break;
      case kPairs: TrackPairs(); break;
      case kEditor: TrackMarker(); break;
      case kPopup: {
        const int32_t entry = GetDItemLong(kPopup);
        if (entry >= 1 && entry <= static_cast<int32_t>(gDlg->popupInds.size()) &&
            gDlg->popupInds[static_cast<size_t>(entry - 1)] != gDlg->index) {
          // Has to happen before Reload, which overwrites gDlg with the newly chosen line type.
          if (gDlg->edited && !StoreDashedLineType()) Beep(1);
          Reload(gDlg->popupInds[static_cast<size_t>(entry - 1)]);
        }
        break;
      }
      case kCopySymbol: CopySymbol(); break;
      case kPasteSymbol: PasteSymbol(); break;
      default: break;
    }
  } while (hit != kOK && hit != kCancel);
  bool changed = gDlg->changed;
  if (hit == kOK && gDlg->edited) {
    if (!StoreDashedLineType()) Beep(1);
    changed = true;
  }
  if (hit == kCancel) changed = false;
  if (!EndAttrDlgBlocks(hit == kOK, 1)) Beep(1);
  CloseDlg();
  // Marks the line types and the document as changed and has the windows rebuilt; this is skipped
  // after Cancel or when nothing was edited.
  if (hit == kOK && changed) {
    AttrKindChanged(kAttrLineType) = 1;
    SetDocChanged(FindWin(20), true);
    MarkWinsRebuild(true, false, true);
    const int16_t kind = CurWinKind();
    if (kind == 20 || kind == 22) RedrawWindow(6, CurWin());
  }
  // Freed after CloseDlg, because the draw procedures read it as long as the dialog exists.
  delete gDlg;
  gDlg = nullptr;
}

// A hook left null makes the matching button beep.
void SetLineTypeScrapHooks(const LineTypeScrapHooks& hooks) { gScrapHooks = hooks; }

// Turns the symbol's items into lists of plan elements. The lists of p are overwritten without
// being freed, so p must not own handles yet; afterwards the caller frees them.
void SymbolToElements(const std::map<int16_t, std::vector<double>>& items, double lineHeight, LineTypePattern* p) {
  *p = LineTypePattern{};
  // The lists stay in millimetres: the clipboard copy turns them into plan units.
  constexpr double f = 1.0;
  for (const auto& [type, v] : items) {
    // At least 1, so the loop moves on even for a type without a size. An incomplete element at
    // the end is left out.
    const size_t n = static_cast<size_t>(std::max<int16_t>(LineItemSize(type) / 8, 1));
    for (size_t i = 0; i + n <= v.size(); i += n) {
      const double* e = v.data() + i;
      switch (type) {
        // Type 1 holds x alone and becomes a stroke over the full line height, centred on the
        // axis.
        case 1: AppendEntry(p, 0, {e[0] * f, -lineHeight / 2 * f, e[0] * f, lineHeight / 2 * f}); break;
        // Points go out as lines with equal ends, which is how ClassifyPastedElems recognises
        // them.
        case 2: AppendEntry(p, 1, {e[0] * f, 0.0, e[0] * f, 0.0}); break;
        // Start and length become two ends: 8, 2 gives a line from 8 to 10 on the axis.
        case 3: AppendEntry(p, 2, {e[0] * f, 0.0, (e[0] + e[1]) * f, 0.0}); break;
        case 4: AppendEntry(p, 3, {e[0] * f, e[1] * f, e[0] * f, e[1] * f}); break;
        case 6: AppendEntry(p, 4, {e[0] * f, e[1] * f, e[0] * f, (e[1] + e[2]) * f}); break;
        case 7: AppendEntry(p, 5, {e[0] * f, e[1] * f, (e[0] + e[2]) * f, e[1] * f}); break;
        case 9: AppendEntry(p, 6, {e[0] * f, e[1] * f, e[2] * f, e[3] * f}); break;
        case 11: AppendEntry(p, 7, {e[0] * f, e[1] * f, e[2] * f, 0.0, 0.0}); break;
        case 12: AppendEntry(p, 8, {e[0] * f, e[1] * f, e[2] * f, e[3], e[4]}); break;
        default: break;
      }
    }
  }
}

// Sorts pasted elements into the symbol's item types in two rounds: the first finds the bounds,
// the second places each element relative to the origin and the axis. An empty pattern leaves no
// items and a height of 0.
void ClassifyPastedElems(const LineTypePattern& p, std::map<int16_t, std::vector<double>>* items,
                         double* lineHeight) {
  items->clear();
  *lineHeight = 0.0;
  auto entries = [&](int list, int size, auto each) {
    if (p.lists[list] == nullptr) return;
    // Takes the smaller of the stated count and what the handle really holds, so a wrong count
    // cannot read past the block.
    const int32_t n = std::min(p.counts[list], tb::GetHandleSize(p.lists[list]) / (size * 8));
    for (int32_t i = 0; i < n; ++i) {
      double e[5] = {};
      std::memcpy(e, *p.lists[list] + i * size * 8, static_cast<size_t>(size) * 8);
      each(e);
    }
  };
  double xMin = 1e300, yMin = 1e300, yMax = -1e300;
  auto grow = [&](double x, double y) {
    xMin = std::min(xMin, x);
    yMin = std::min(yMin, y);
    yMax = std::max(yMax, y);
  };
  for (int list = 0; list < kPatternCircList; ++list) entries(list, 4, [&](const double* e) {
    grow(e[0], e[1]);
    grow(e[2], e[3]);
  });
  for (int list : {kPatternCircList, kPatternArcList}) entries(list, 5, [&](const double* e) {
    // An arc is measured as its full circle, so its part that is not drawn counts for the height
    // and the axis too.
    grow(e[0] - e[2], e[1] - e[2]);
    grow(e[0] + e[2], e[1] + e[2]);
  });
  // True only if nothing was measured and the bounds still have their starting values.
  if (xMin > yMax + 1e299) return;
  // Positions count from the reference point if one is set, otherwise from the leftmost element.
  const double x0 = p.refSet != 0 ? p.refX : xMin;
  const double axis = (yMin + yMax) / 2;
  const double m = kMMPerPlanUnit;
  auto same = [](double a, double b) { return std::abs(a - b) <= kSameEps; };
  auto add = [&](int16_t type, std::initializer_list<double> v) {
    std::vector<double>& out = (*items)[type];
    out.insert(out.end(), v.begin(), v.end());
  };
  for (int list = 0; list < kPatternCircList; ++list) entries(list, 4, [&](const double* e) {
    const double x1 = (e[0] - x0) * m, y1 = (e[1] - axis) * m, x2 = (e[2] - x0) * m, y2 = (e[3] - axis) * m;
    // Equal ends make a point, of type 2 on the axis and type 4 elsewhere.
    if (same(e[0], e[2]) && same(e[1], e[3])) {
      if (same(e[1], axis)) add(2, {x1});
      else add(4, {x1, y1});
    } else if (same(e[1], e[3])) {
      // Minimum and absolute value make the direction of drawing irrelevant. With x0 2 and the
      // axis at 1, a line from (5, 1) to (2, 1) gives start 0 and length 30.
      if (same(e[1], axis)) add(3, {std::min(x1, x2), std::abs(x2 - x1)});
      else add(7, {std::min(x1, x2), y1, std::abs(x2 - x1)});
    } else if (same(e[0], e[2])) {
      // An upright line over the whole height becomes type 1, which stores x alone and takes its
      // ends from the line height.
      const bool across = same(std::min(e[1], e[3]), yMin) && same(std::max(e[1], e[3]), yMax);
      if (across) add(1, {x1});
      else add(6, {x1, std::min(y1, y2), std::abs(y2 - y1)});
    } else {
      add(9, {x1, y1, x2, y2});
    }
  });
  entries(kPatternCircList, 5, [&](const double* e) { add(11, {(e[0] - x0) * m, (e[1] - axis) * m, e[2] * m}); });
  entries(kPatternArcList, 5,
          [&](const double* e) { add(12, {(e[0] - x0) * m, (e[1] - axis) * m, e[2] * m, e[3], e[4]}); });
  *lineHeight = (yMax - yMin) * m;
}
