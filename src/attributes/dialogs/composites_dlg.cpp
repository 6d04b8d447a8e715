/*
 * Runs the modal dialog for composites, which are stacks of skins with a fill, a thickness and
 * pens each. A record is unpacked into an edit block with five variation slots, of which the
 * dialog shows and edits slot 0. Skin edits stay in that block until StoreComposite packs it into
 * the live store, which happens on choosing another composite, New, Rename and OK. The composites
 * are pushed as a saved block before the window opens, and the end of the dialog pops it, dropped
 * or restored. Item and draw procedures reach the shared state through gDlg, which must outlive
 * the window.
 */
#include "attributes/dialogs/composites_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "attributes/attr_list_draw.h"
#include "attributes/attr_menus.h"
#include "attributes/attr_store.h"
#include "attributes/dialogs/attr_dialog_common.h"
#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/pen_colours.h"
#include "base/platform_helpers.h"
#include "base/tools_typesets.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/number_fields.h"
#include "edit/db_updates.h"
#include "plandraw/plan_redraw.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "settings/default_settings.h"
#include "settings/dialogs/settings_dlg_common.h"
#include "windows/loop_windows.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kCompositesDlg = 2000;
constexpr int16_t kMaxComposites = 254;
// Thickness differences up to this amount count as equal, both when records are compared and when
// a composite is marked as changed.
constexpr float kThickTolerance = 0.0001f;
// Marks a core skin. Bit 0x0001 of the same flags belongs to the two side radios, so changes must
// mask one bit and keep the other.
constexpr uint16_t kCoreBit = 0x0002;
// From kFirstCheck on there is one check box for each skin place, so item 33 belongs to skin index
// 2.
enum : int16_t {
  kOK = 1, kCancel = 2, kList = 6, kNew = 7, kRename = 8, kDelete = 9, kPreview = 10, kAddSkin = 11,
  kInsertSkin = 12, kDeleteSkin = 13, kTotalLabel = 14, kSkinList = 15, kThick = 17, kBit1Clear = 18,
  kBit1Set = 19, kFramePen = 23, kFramePenPop = 24, kFillPen = 25, kFillPenPop = 26, kFillPop = 27,
  kFirstCheck = 31, kTotalText = 42,
};

// The three tests differ for half-filled places. A skin with fill 3 and thickness 0 has a fill and
// can be selected, yet it is neither in use nor free: storing drops it, and AddSkin does not
// overwrite it.
bool InUse(const SkinSlot& s) { return s.fillID >= 1 && s.fillThick > 0.0f; }
bool HasFill(const SkinSlot& s) { return s.fillID >= 1; }
bool IsFree(const SkinSlot& s) { return s.fillID == 0 && s.fillThick <= 0.0f; }

struct CompDlgState {
  tb::DialogPtr dialog = nullptr;
  tb::ListHandle list = nullptr;
  // The composite index of each list row, rebuilt together with the list.
  std::vector<int16_t> rows;
  std::vector<int16_t> fillOfEntry;  // fill index of each entry of the fill pop-up
  CompEditBlock block{};
  int16_t index = 0;      // the composite edited
  float loaded = 0.0f;    // its total thickness when loaded
  int16_t skin = 0;       // the current skin
  int16_t bounds[9] = {};  // band boundaries of the last preview
  // Indexed by composite index, 1 to 254. A byte is set when a total thickness changes or the
  // composite is deleted, and the array goes to UpdCompositeUsers on OK.
  uint8_t changed[255] = {};
  // Set by the helpers when the store fails. It ends the event loop and makes the dialog restore
  // the saved block, even if OK was hit.
  bool failed = false;
};
CompDlgState* gDlg = nullptr;

// The fill pen of whichever wall tool is switched on; LoadComposite gives it to unused skin
// places.
int16_t FreePen() {
  const ToolDefaultsRec& d = ToolDefaults();
  return Wall2Switch() != 0 ? d.wall2.fillPen : d.wall.fillPen;
}

// Refers into the live edit block, so it needs gDlg, and a reference held across a change of skin
// still points to the old place.
SkinSlot& Cur() { return gDlg->block.slot[0].skins[gDlg->skin]; }

// A missing or short record leaves out blank, so callers that must tell a blank fill from a
// missing one have to look up the record themselves.
void FetchFill(int16_t fill, FillRec* out) {
  *out = FillRec{};
  const char* rec = GetAttrRec(kAttrFill, fill);
  if (rec == nullptr) return;
  int32_t length = 0;
  std::memcpy(&length, rec, sizeof length);
  if (length >= static_cast<int32_t>(sizeof *out)) std::memcpy(out, rec, sizeof *out);
}

// Each band ends at the running thickness sum scaled to the item height. With top 0, height 100
// and skins of 10 and 30, the first band spans 0 to 25 and the second 24 to 100, overlapping by
// one pixel. The stored bounds are then 0, 24 and 99, which ClickCompositePreview tests against.
void DrawCompositePreview(tb::DialogPtr dialog, int16_t item) {
  if (gDlg == nullptr) return;
  const tb::Rect p = DItemRectOf(dialog, item);
  const CompEditBlock& b = gDlg->block;
  const CompVariation& v = b.slot[0];
  tb::ForeColor(tb::blackColor);
  gDlg->bounds[0] = p.top;
  // Collapsing all bounds first means that a composite without thickness has no band to click.
  for (int i = 1; i <= kMaxSkins; ++i) gDlg->bounds[i] = p.top;
  if (b.head.totalThick <= 0.0f) {
    tb::EraseRect(&p);
    tb::FrameRect(&p);
    return;
  }
  tb::Rect grown = p;
  tb::InsetRect(&grown, -1, -1);
  tb::EraseRect(&grown);
  const int32_t height = p.bottom - p.top;
  float sum = 0.0f;
  int16_t top = p.top;
  std::vector<std::pair<int16_t, int16_t>> lines;  // (v, frame pen)
  int16_t prevPen = 0, prevBottom = p.top;
  bool first = true;
  for (int i = 0; i < kMaxSkins; ++i) {
    const SkinSlot& s = v.skins[i];
    if (!InUse(s)) {
      // An unused skin gets an empty span, which the strict comparisons of the click test cannot
      // match.
      gDlg->bounds[i + 1] = gDlg->bounds[i];
      continue;
    }
    sum += s.fillThick;
    // Rounding the running sum, not each thickness, keeps rounding errors from piling up down the
    // stack; the minimum keeps the band inside the item.
    const int32_t end = std::min<int32_t>(std::lround(height * (sum / b.head.totalThick)), height);
    const int16_t bottom = static_cast<int16_t>(p.top + end);
    tb::Rect band{top, p.left, bottom, p.right};
    FillRec fill{};
    FetchFill(s.fillID, &fill);
    if (GetAttrRec(kAttrFill, s.fillID) != nullptr) {
      tb::Pattern pat{};
      std::memcpy(pat.pat, fill.bitPattern, 8);
      SetPenFore(s.fillPen >= 1 && s.fillPen <= 99 ? s.fillPen : 1);
      tb::FillRect(&band, &pat);
      ForgetPenFore();
      tb::ForeColor(tb::blackColor);
    } else {
      tb::EraseRect(&band);
    }
    if (first) {
      lines.emplace_back(top, s.framePen);
      first = false;
    } else {
      lines.emplace_back(s.framePen >= prevPen ? top : prevBottom, s.framePen);
    }
    prevPen = s.framePen;
    prevBottom = static_cast<int16_t>(bottom - 1);
    gDlg->bounds[i + 1] = static_cast<int16_t>(bottom - 1);
    top = static_cast<int16_t>(bottom - 1);
  }
  if (!first) lines.emplace_back(prevBottom, prevPen);
  // The lines are drawn after all bands, since a later band would paint over the line it shares
  // with the one above.
  for (const auto& [y, pen] : lines) {
    SetPenFore(pen >= 1 && pen <= 99 ? pen : 1);
    tb::MoveTo(p.left, y);
    tb::LineTo(static_cast<int16_t>(p.right - 1), y);
    ForgetPenFore();
  }
  tb::ForeColor(tb::blackColor);
}

void DrawSkinList(tb::DialogPtr dialog, int16_t item) {
  if (gDlg == nullptr) return;
  const tb::Rect r = DItemRectOf(dialog, item);
  DrawSunkenFrame(&r, false);
  for (int i = 0; i < kMaxSkins; ++i) {
    tb::Rect row{static_cast<int16_t>(r.top + 1 + 16 * i), static_cast<int16_t>(r.left + 1),
                 static_cast<int16_t>(r.top + 1 + 16 * (i + 1)), static_cast<int16_t>(r.right - 1)};
    // Stops at the first row that would not fit whole inside the frame.
    if (row.bottom > r.bottom - 1) break;
    tb::EraseRect(&row);
    const SkinSlot& s = gDlg->block.slot[0].skins[i];
    if (HasFill(s)) {
      char name[32] = {};
      GetAttrName(kAttrFill, s.fillID, name);
      tb::MoveTo(static_cast<int16_t>(row.left + 3), static_cast<int16_t>(row.bottom - 4));
      tb::DrawText(name, 0, static_cast<int16_t>(strnlen(name, 31)));
    }
    if (i == gDlg->skin) tb::InvertRect(&row);
  }
}

// Draws outside its own item: the number is set flush right with the preview, and the area from
// the label to that edge is erased first, so a shorter number leaves nothing of a longer one.
void DrawTotalThick(tb::DialogPtr dialog, int16_t) {
  if (gDlg == nullptr) return;
  const tb::Rect label = DItemRectOf(dialog, kTotalLabel);
  const tb::Rect preview = DItemRectOf(dialog, kPreview);
  tb::Rect area{label.top, label.right, label.bottom, preview.right};
  tb::EraseRect(&area);
  char text[256];
  FormatDlgNumber(text, 2, gDlg->block.head.totalThick);
  tb::TextFont(0);
  tb::TextSize(12);
  const int16_t w = tb::TextWidth(text, 0, static_cast<int16_t>(std::strlen(text)));
  tb::MoveTo(static_cast<int16_t>(area.right - w), static_cast<int16_t>(area.bottom - 4));
  tb::DrawText(text, 0, static_cast<int16_t>(std::strlen(text)));
}

void RedrawSkins() {
  InvalDItem(kPreview);
  InvalDItem(kSkinList);
  InvalDItem(kTotalText);
}

// Gives the pop-up entry counted from 1, or 0 when the fill is not listed. With entries for fills
// 5, 2 and 9, fill 2 gives 2.
int16_t FillEntryOf(int16_t fill) {
  for (size_t i = 0; i < gDlg->fillOfEntry.size(); ++i) {
    if (gDlg->fillOfEntry[i] == fill) return static_cast<int16_t>(i + 1);
  }
  return 0;
}

// Can change the block as well as the boxes, because a composite without a core skin is given one
// first.
void UpdSkinChecks() {
  EnsureCoreSkin(&gDlg->block);
  for (int i = 0; i < kMaxSkins; ++i) {
    const SkinSlot& s = gDlg->block.slot[0].skins[i];
    const int16_t item = static_cast<int16_t>(kFirstCheck + i);
    SetDItemValue(item, false, HasFill(s) && (s.flagBits & kCoreBit) != 0 ? 1 : 0);
    GrayDItem(item, !HasFill(s));
  }
}

// Pass checks as true when skins were added, removed or loaded. Merely selecting another skin
// leaves the core marks as they are.
void ShowCurSkin(bool checks) {
  const SkinSlot& s = Cur();
  const int16_t entry = FillEntryOf(s.fillID);
  SetDItemValue(kFillPop, false, entry > 0 ? entry : 1);
  SetDItemValue(kThick, false, s.fillThick);
  SetPenItems(kFramePen, kFramePenPop, s.framePen);
  SetPenItems(kFillPen, kFillPenPop, s.fillPen);
  SetDItemValue((s.flagBits & 1) != 0 ? kBit1Set : kBit1Clear, false, 1);
  SetDItemValue((s.flagBits & 1) != 0 ? kBit1Clear : kBit1Set, false, 0);
  tb::SelectDialogItemText(gDlg->dialog, kThick, 0, 32767);
  // The total must be current before the redraw, since the preview scales by it and the total text
  // prints it.
  gDlg->block.head.totalThick = SumSkinThicks(gDlg->block);
  RedrawSkins();
  if (checks) UpdSkinChecks();
}

void ThickProc(int16_t, double oldValue, double newValue) {
  if (gDlg == nullptr || oldValue == newValue) return;
  // A skin without a fill takes no thickness; the field goes back to 0.
  if (!HasFill(Cur())) {
    SetDItemValue(kThick, false, 0);
    Beep(1);
    return;
  }
  Cur().fillThick = static_cast<float>(newValue);
  gDlg->block.head.totalThick = SumSkinThicks(gDlg->block);
  RedrawSkins();
}

// The new value is a pop-up entry counted from 1; one out of range leaves the fill alone. The skin
// list and total are redrawn later, when the event loop sees the hit on the pop-up.
void FillProc(int16_t, double oldValue, double newValue) {
  if (gDlg == nullptr || oldValue == newValue) return;
  const int32_t entry = static_cast<int32_t>(newValue);
  if (entry >= 1 && entry <= static_cast<int32_t>(gDlg->fillOfEntry.size())) {
    Cur().fillID = gDlg->fillOfEntry[static_cast<size_t>(entry - 1)];
  }
  InvalDItem(kPreview);
}

// Keeps fillOfEntry in step with the menu, so that entry n stands for fillOfEntry[n - 1]. Old
// items are removed first, and the index handle is disposed once copied.
void BuildFillMenu() {
  tb::ControlHandle c = nullptr;
  tb::MenuHandle menu = GetPopupMenuHdl(gDlg->dialog, kFillPop, &c);
  gDlg->fillOfEntry.clear();
  if (menu == nullptr) return;
  while (tb::CountMItems(menu) > 0) tb::DeleteMenuItem(menu, 1);
  int16_t count = 0;
  tb::Handle inds = nullptr;
  FillAttrMenu(kAttrFill, menu, 1, "", &count, &inds);
  if (inds != nullptr && count > 0) {
    gDlg->fillOfEntry.assign(static_cast<size_t>(count), 0);
    std::memcpy(gDlg->fillOfEntry.data(), *inds, gDlg->fillOfEntry.size() * sizeof(int16_t));
  }
  if (inds != nullptr) tb::DisposeHandle(inds);
  if (c != nullptr) tb::SetControlMaximum(c, static_cast<int16_t>(std::max<int16_t>(count, 1)));
}

void FillRows() {
  int16_t count = 0;
  tb::Handle inds = nullptr;
  FillAttrList(kAttrComposite, gDlg->list, 1, "", false, 0, &count, &inds);
  gDlg->rows.assign(static_cast<size_t>(count > 0 ? count : 0), 0);
  if (inds != nullptr && count > 0) std::memcpy(gDlg->rows.data(), *inds, gDlg->rows.size() * sizeof(int16_t));
  if (inds != nullptr) tb::DisposeHandle(inds);
}

int16_t RowOf(int16_t comp) {
  for (int16_t r = 0; r < static_cast<int16_t>(gDlg->rows.size()); ++r) {
    if (gDlg->rows[static_cast<size_t>(r)] == comp) return r;
  }
  return -1;
}

// Deselects the other rows as well. Row -1 clears the selection and does not scroll.
void SelectRow(int16_t row) {
  for (int16_t r = 0; r < static_cast<int16_t>(gDlg->rows.size()); ++r) tb::LSetSelect(r == row, tb::Cell{r, 0}, gDlg->list);
  if (row >= 0) tb::LAutoScroll(gDlg->list);
  InvalDItem(kList);
}

// The skin goes back to 0 because the new composite may have fewer skins than the old one. The
// edited index moves only once loading has worked.
bool Load(int16_t comp) {
  gDlg->skin = 0;
  if (!LoadComposite(comp, FreePen(), &gDlg->block, &gDlg->loaded)) {
    Beep(1);
    return false;
  }
  gDlg->index = comp;
  ShowCurSkin(true);
  return true;
}

// The rows must be rebuilt before RowOf looks up the composite, as adding or deleting changes
// them.
void RefillCompositeList(int16_t comp) {
  FillRows();
  SelectRow(RowOf(comp));
  if (!Load(comp)) gDlg->failed = true;
}

int16_t SelectedRow() {
  tb::Cell c{0, 0};
  if (gDlg->list == nullptr || !tb::LGetSelect(true, &c, gDlg->list)) return -1;
  return c.v;
}

bool RestrictedMember() {
  return GetCoreHooks().shareMode() == kShareModeMember && GetCoreHooks().memberOverride() == 0;
}

// Clearing the whole field first leaves no rest of a longer name, which the bytewise header
// comparison in CompositesEqual would take for a change.
void SetBlockName(const char* name) {
  std::memset(gDlg->block.head.head.name, 0, sizeof gDlg->block.head.head.name);
  std::memcpy(gDlg->block.head.head.name, name, strnlen(name, 31));
}

// The new composite starts as a copy of the one being edited. The edit block is therefore stored
// first, so that the record fetched afterwards carries the latest skin edits.
void NewComposite() {
  int16_t count = 0;
  GetAttrCount(kAttrComposite, &count);
  if (count >= kMaxComposites) {
    Beep(1);
    return;
  }
  char name[kChoiceNameSize] = {};
  std::memcpy(name, gDlg->block.head.head.name, 31);
  if (!DoChoiceDlg(3, kAttrComposite, name)) return;
  int16_t existing = 0;
  if (FindAttrByName(kAttrComposite, name, &existing) == 0) {
    Beep(1);
    return;
  }
  if (StoreComposite(&gDlg->block, gDlg->changed, gDlg->loaded) != 0) {
    gDlg->failed = true;
    return;
  }
  tb::Ptr copy = nullptr;
  if (GetAttr(kAttrComposite, gDlg->index, &copy) != 0 || copy == nullptr) {
    gDlg->failed = true;
    return;
  }
  CompositeRec head{};
  std::memcpy(&head, copy, sizeof head);
  std::memset(head.head.name, 0, sizeof head.head.name);
  std::memcpy(head.head.name, name, strnlen(name, 31));
  // Without the client bit GetAttrEditRight would lock the member out of the composite just made.
  if (RestrictedMember()) head.head.flags |= kAttrClientFlag;
  std::memcpy(copy, &head, sizeof head);
  const int16_t err = AddAttr(kAttrComposite, copy);
  int16_t index = 0;
  std::memcpy(&index, copy + offsetof(AttrRecHeader, index), sizeof index);
  tb::DisposePtr(copy);
  if (err != 0) {
    gDlg->failed = true;
    return;
  }
  RefillCompositeList(index);
}

// Stores the whole block, so pending skin edits go in along with the name. A name that is already
// taken, the composite's own included, gives a beep and no change.
void RenameComposite() {
  char name[kChoiceNameSize] = {};
  std::memcpy(name, gDlg->block.head.head.name, 31);
  if (!DoChoiceDlg(2, kAttrComposite, name)) return;
  int16_t existing = 0;
  if (FindAttrByName(kAttrComposite, name, &existing) == 0) {
    Beep(1);
    return;
  }
  SetBlockName(name);
  if (StoreComposite(&gDlg->block, gDlg->changed, gDlg->loaded) != 0) {
    gDlg->failed = true;
    return;
  }
  RefillCompositeList(gDlg->index);
}

// The last composite in the list cannot be deleted.
void DeleteComposite() {
  if (gDlg->rows.size() <= 1) {
    Beep(1);
    return;
  }
  const int16_t row = RowOf(gDlg->index);
  // Walls may still name the composite: they are brought up to date on OK.
  if (DeleteAttr(kAttrComposite, gDlg->index) != 0) {
    gDlg->failed = true;
    return;
  }
  if (gDlg->index >= 1 && gDlg->index <= 254) gDlg->changed[gDlg->index] = 1;
  // The row above is edited next, or the one below when the first was deleted. With rows 4, 7 and
  // 9, deleting 7 leads to 4 and deleting 4 leads to 7. The rows still show the state before the
  // deletion here, so this must come before the refill.
  const int16_t next = row > 0 ? gDlg->rows[static_cast<size_t>(row - 1)] : gDlg->rows[1];
  RefillCompositeList(next);
}

void ClickSkinList() {
  tb::Point m{};
  tb::GetMouse(&m);
  tb::Rect r = DItemRectOf(gDlg->dialog, kSkinList);
  // Matches the one-pixel frame offset of DrawSkinList. A click 35 pixels below the inset top
  // gives 35 / 16 = 2, the third skin.
  tb::InsetRect(&r, 1, 1);
  if (!tb::PtInRect(m, &r)) return;
  const int row = (m.v - r.top) / 16;
  if (row < 0 || row >= kMaxSkins || !HasFill(gDlg->block.slot[0].skins[row])) return;
  gDlg->skin = static_cast<int16_t>(row);
  ShowCurSkin(false);
}

// Relies on the bounds left by the last drawing of the preview. With bounds 0, 24 and 99, a click
// at 50 selects skin 1, while one exactly on 24 selects nothing.
void ClickCompositePreview() {
  tb::Point m{};
  tb::GetMouse(&m);
  const tb::Rect r = DItemRectOf(gDlg->dialog, kPreview);
  if (!tb::PtInRect(m, &r)) return;
  for (int i = 0; i < kMaxSkins; ++i) {
    if (gDlg->bounds[i] < m.v && m.v < gDlg->bounds[i + 1]) {
      gDlg->skin = static_cast<int16_t>(i);
      ShowCurSkin(false);
      return;
    }
  }
}

void Dispose() {
  delete gDlg;
  gDlg = nullptr;
}

}  // namespace

// Each variation lands in the slot of its own number, 0 to 4; other numbers are skipped, and of
// two with the same number the later one stays. On failure thick is not written, but the block may
// already have been cleared.
bool LoadComposite(int16_t index, int16_t freePen, CompEditBlock* block, float* thick) {
  tb::Ptr rec = nullptr;
  if (GetAttr(kAttrComposite, index, &rec) != 0 || rec == nullptr) return false;
  const int32_t size = tb::GetPtrSize(rec);
  *block = CompEditBlock{};
  if (size < static_cast<int32_t>(sizeof(CompositeRec))) {
    tb::DisposePtr(rec);
    return false;
  }
  std::memcpy(&block->head, rec, sizeof block->head);
  // The variations the record's length holds, whatever its count says.
  const int32_t room = (size - static_cast<int32_t>(sizeof(CompositeRec))) / static_cast<int32_t>(sizeof(CompVariation));
  const int32_t n = std::min<int32_t>(std::max<int16_t>(block->head.nVariation, 0), room);
  for (int32_t i = 0; i < n; ++i) {
    CompVariation v;
    std::memcpy(&v, rec + sizeof(CompositeRec) + i * sizeof(CompVariation), sizeof v);
    if (v.variation < 0 || v.variation > 4) continue;
    // The count is used as a start index into the skins just below and so has to lie within the
    // array.
    v.nSkins = static_cast<int16_t>(std::clamp<int16_t>(v.nSkins, 0, kMaxSkins));
    block->slot[v.variation] = v;
  }
  for (CompVariation& v : block->slot) {
    for (int s = v.nSkins; s < kMaxSkins; ++s) {
      v.skins[s].fillPen = freePen;
      v.skins[s].framePen = freePen;
    }
  }
  tb::DisposePtr(rec);
  *thick = block->head.totalThick;
  return true;
}

// Covers slot 0 alone. The other variations enter the total only in StoreComposite.
float SumSkinThicks(const CompEditBlock& block) {
  float sum = 0.0f;
  for (const SkinSlot& s : block.slot[0].skins) {
    if (s.fillID > 0) sum += s.fillThick;
  }
  return sum;
}

// Headers must match byte for byte, while thicknesses may differ by the tolerance. Skin places
// past nSkins are ignored, so leftovers there do not count as a difference.
bool CompositesEqual(const char* a, int32_t aSize, const char* b, int32_t bSize) {
  if (aSize < static_cast<int32_t>(sizeof(CompositeRec)) || bSize < static_cast<int32_t>(sizeof(CompositeRec))) return false;
  if (std::memcmp(a, b, sizeof(AttrRecHeader)) != 0) return false;
  CompositeRec ha, hb;
  std::memcpy(&ha, a, sizeof ha);
  std::memcpy(&hb, b, sizeof hb);
  if (std::fabs(ha.totalThick - hb.totalThick) > kThickTolerance || ha.nVariation != hb.nVariation) return false;
  const int32_t n = ha.nVariation;
  // Guards the reads below: with 136 bytes counted for each variation, a count that the smaller
  // record cannot hold makes the two unequal.
  if (n < 0 || static_cast<int64_t>(sizeof(CompositeRec)) + static_cast<int64_t>(n) * 136 > std::min(aSize, bSize)) return false;
  for (int32_t i = 0; i < n; ++i) {
    CompVariation va, vb;
    std::memcpy(&va, a + sizeof(CompositeRec) + i * sizeof va, sizeof va);
    std::memcpy(&vb, b + sizeof(CompositeRec) + i * sizeof vb, sizeof vb);
    if (va.variation != vb.variation || va.nSkins != vb.nSkins) return false;
    const int skins = std::clamp<int>(va.nSkins, 0, kMaxSkins);
    for (int s = 0; s < skins; ++s) {
      const SkinSlot& x = va.skins[s];
      const SkinSlot& y = vb.skins[s];
      if (x.fillID != y.fillID || x.fillPen != y.fillPen || x.framePen != y.framePen || x.flagBits != y.flagBits ||
          std::fabs(x.fillThick - y.fillThick) > kThickTolerance) {
        return false;
      }
    }
  }
  return true;
}

// Packs each variation down to its skins in use, brings all of them to one total, and writes the
// record if it differs from the stored one. The block itself is changed on the way, even when
// nothing is written. Returns 0 or an error of memory or the store.
int16_t StoreComposite(CompEditBlock* block, uint8_t* changed, float loaded) {
  float thick[5] = {};
  for (int v = 0; v < 5; ++v) {
    CompVariation& var = block->slot[v];
    SkinSlot kept[kMaxSkins] = {};
    int n = 0;
    for (const SkinSlot& s : var.skins) {
      if (InUse(s)) {
        kept[n++] = s;
        thick[v] += s.fillThick;
      }
    }
    std::memcpy(var.skins, kept, sizeof kept);
    var.nSkins = static_cast<int16_t>(n);
    // The slot number is written back so that LoadComposite returns the variation to the same
    // slot.
    var.variation = static_cast<int16_t>(v);
  }
  float total = thick[0];
  int16_t count = 0;
  for (int v = 0; v < 5; ++v) {
    if (block->slot[v].nSkins == 0) continue;
    ++count;
    total = std::max(total, thick[v]);
  }
  // Without any skin in use nothing is written and the stored record stays. The result is 0, so
  // callers carry on as after a successful store.
  if (!(total > 0.0f) || count == 0) {
    Beep(1);
    return 0;
  }
  for (int v = 0; v < 5; ++v) {
    CompVariation& var = block->slot[v];
    if (var.nSkins == 0 || thick[v] == total) continue;
    // Thinner variations are filled up at their last skin. If slot 0 sums to 30 and slot 2 to 25,
    // the last skin of slot 2 grows by 5.
    var.skins[var.nSkins - 1].fillThick += total - thick[v];
  }
  block->head.totalThick = total;
  block->head.nVariation = count;
  const int16_t index = block->head.head.index;
  // The index test keeps the write inside the 255 flags; a null array skips the marking.
  if (changed != nullptr && std::fabs(total - loaded) > kThickTolerance && index >= 1 && index <= 254) changed[index] = 1;
  const int32_t length = static_cast<int32_t>(sizeof(CompositeRec) + count * sizeof(CompVariation));
  tb::Ptr rec = tb::NewPtrClear(length);
  if (rec == nullptr) return tb::memFullErr;
  CompositeRec head = block->head;
  head.head.length = length;
  std::memcpy(rec, &head, sizeof head);
  int32_t at = sizeof head;
  for (const CompVariation& var : block->slot) {
    if (var.nSkins == 0) continue;
    std::memcpy(rec + at, &var, sizeof var);
    at += static_cast<int32_t>(sizeof var);
  }
  int16_t err = 0;
  const char* stored = GetAttrRec(kAttrComposite, index);
  int32_t storedLength = 0;
  if (stored != nullptr) std::memcpy(&storedLength, stored, sizeof storedLength);
  if (stored == nullptr || !CompositesEqual(rec, length, stored, storedLength)) err = ModifyAttr(kAttrComposite, rec);
  tb::DisposePtr(rec);
  return err;
}

// Does nothing if a filled skin already has the core bit. Otherwise the thickest filled skin gets
// it, the first one on a tie: 5, 12, 12 marks index 1.
void EnsureCoreSkin(CompEditBlock* block) {
  CompVariation& v = block->slot[0];
  int best = -1;
  for (int i = 0; i < kMaxSkins; ++i) {
    if (!HasFill(v.skins[i])) continue;
    if ((v.skins[i].flagBits & kCoreBit) != 0) return;
    if (best < 0 || v.skins[i].fillThick > v.skins[best].fillThick) best = i;
  }
  if (best >= 0) v.skins[best].flagBits |= kCoreBit;
}

// Keeps the core one unbroken run of filled skins with at least one member. With core skins 1 to
// 3, checking 5 also marks 4, clearing 1 leaves 2 and 3, and clearing 2 leaves only 1.
void SkinCheckClicked(CompEditBlock* block, int16_t slot, bool on) {
  if (slot < 0 || slot >= kMaxSkins) return;
  CompVariation& v = block->slot[0];
  SkinSlot& s = v.skins[slot];
  if (!HasFill(s)) {
    s.flagBits = static_cast<uint16_t>(s.flagBits & ~kCoreBit);
    return;
  }
  if (on) s.flagBits |= kCoreBit;
  else s.flagBits = static_cast<uint16_t>(s.flagBits & ~kCoreBit);
  int first = -1, last = -1;
  for (int i = 0; i < kMaxSkins; ++i) {
    if (HasFill(v.skins[i]) && (v.skins[i].flagBits & kCoreBit) != 0) {
      if (first < 0) first = i;
      last = i;
    }
  }
  // The click removed the last core skin, so the mark is put back.
  if (first < 0) {
    s.flagBits |= kCoreBit;
    return;
  }
  // Clearing inside the run would split it, so the part below the click is dropped too.
  if (!on && slot > first && slot < last) {
    for (int i = slot + 1; i < kMaxSkins; ++i) {
      if (HasFill(v.skins[i])) v.skins[i].flagBits = static_cast<uint16_t>(v.skins[i].flagBits & ~kCoreBit);
    }
    return;
  }
  // Fills the gap that checking a skin away from the run would leave; places without a fill are
  // passed over.
  for (int i = first; i <= last; ++i) {
    if (HasFill(v.skins[i])) v.skins[i].flagBits |= kCoreBit;
  }
}

// Copies the current skin into the first free place and returns that place, or -1 with a beep when
// none is free.
int16_t AddSkin(CompEditBlock* block, int16_t current) {
  CompVariation& v = block->slot[0];
  for (int16_t i = 0; i < kMaxSkins; ++i) {
    if (!IsFree(v.skins[i])) continue;
    v.skins[i] = v.skins[std::clamp<int16_t>(current, 0, kMaxSkins - 1)];
    // The copy may come from a core skin further up. With core skin 0 copied to place 2 below a
    // plain skin 1, keeping the bit would break the core into two runs.
    if (i > 0 && (v.skins[i - 1].flagBits & kCoreBit) == 0) {
      v.skins[i].flagBits = static_cast<uint16_t>(v.skins[i].flagBits & ~kCoreBit);
    }
    return i;
  }
  Beep(1);
  return -1;
}

void InsertSkin(CompEditBlock* block, int16_t current) {
  if (current < 0 || current >= kMaxSkins) return;
  CompVariation& v = block->slot[0];
  // Runs from the end so that no skin is overwritten before it has been moved. Place current keeps
  // its skin, which is thereby doubled: A, B, C with current 1 becomes A, B, B, C. When all places
  // are taken, the last skin falls off.
  for (int i = kMaxSkins - 1; i > current; --i) v.skins[i] = v.skins[i - 1];
}

bool DeleteSkin(CompEditBlock* block, int16_t* current) {
  CompVariation& v = block->slot[0];
  const int16_t c = *current;
  if (c < 0 || c >= kMaxSkins) return false;
  // Skin 0 may go only if skin 1 can take its place, so the stack is not left without a filled
  // skin.
  if (c == 0 && !HasFill(v.skins[1])) {
    Beep(1);
    return false;
  }
  for (int i = c; i < kMaxSkins - 1; ++i) v.skins[i] = v.skins[i + 1];
  v.skins[kMaxSkins - 1].fillID = 0;
  v.skins[kMaxSkins - 1].flagBits = 0;
  v.skins[kMaxSkins - 1].fillThick = 0.0f;
  // Deleting the lowest skin leaves current on an empty place, so it moves up: of three skins,
  // deleting index 2 selects 1.
  if (!HasFill(v.skins[c]) && c > 0) *current = static_cast<int16_t>(c - 1);
  return true;
}

// Any failure of the store or of memory: close, give the saved composites back, beep; nothing
// changes.
static void CompDlgFail() {
  // The window is closed before gDlg is freed, because its draw procedures read that state.
  CloseDlg();
  EndAttrDlgBlocks(false, 1);
  Dispose();
  Beep(1);
}

void DoCompositesDlg() {
  gDlg = new CompDlgState{};
  // Nothing was pushed if this fails, so the way out must not pop a block.
  if (SaveAttrBlock(kAttrComposite) != 0) {
    Dispose();
    return;
  }
  SetPreviewValue(0, 0, nullptr, 0);
  gDlg->dialog = OpenDlg(kCompositesDlg, kPlaceStored);
  if (gDlg->dialog == nullptr) {
    CompDlgFail();
    return;
  }
  SetDItemDrawProc(kSkinList, DrawSkinList);
  SetDItemDrawProc(kPreview, DrawCompositePreview);
  SetDItemDrawProc(kTotalText, DrawTotalThick);
  RegisterAttrListDefs();
  int16_t count = 0;
  GetAttrCount(kAttrComposite, &count);
  NewDItemList(kList, count, kAttrHeadListDef, emu::ListSize_16, true, true, false, &gDlg->list);
  if (gDlg->list == nullptr) {
    CompDlgFail();
    return;
  }
  FillRows();
  BuildFillMenu();
  const ToolDefaultsRec& d = ToolDefaults();
  const int16_t wallFill = Wall2Switch() != 0 ? d.wall2.fill : d.wall.fill;
  // A negative wall fill names a composite: -12 selects composite 12. If it has no row, the first
  // row is taken.
  int16_t row = wallFill < 0 ? RowOf(static_cast<int16_t>(-wallFill)) : -1;
  if (row < 0 && !gDlg->rows.empty()) row = 0;
  SelectRow(row);
  SetDItemProc(kThick, ThickProc);
  // The side radios report their changes through the pending-item queue, as radio groups do.
  SetDItemProc(kBit1Clear, PushPendingItem);
  SetDItemProc(kBit1Set, PushPendingItem);
  SetDItemProc(kFillPop, FillProc);
  if (row < 0 || !Load(gDlg->rows[static_cast<size_t>(row)])) {
    CompDlgFail();
    return;
  }
  ShowDlg();
  // Drops what the set-up may have queued, so that the first pass handles only the user's own
  // clicks.
  ClearPendingItems();
  int16_t hit = 0;
  do {
    if (AttrViewOnlyCopy()) GrayDItem(kOK, true);
    // Worked out anew on each pass, since the last one may have switched to a composite with
    // another lock level.
    const int16_t lock = GetAttrEditRight(&gDlg->block.head);
    GrayDItem(kRename, lock > 0);
    GrayDItem(kDelete, lock > 0);
    for (int16_t item : {kAddSkin, kInsertSkin, kDeleteSkin, kThick, kBit1Clear, kBit1Set, kFramePen, kFramePenPop,
                         kFillPen, kFillPenPop, kFillPop}) {
      GrayDItem(item, lock == 2);
    }
    // UpdSkinChecks enables the boxes of filled skins whenever it runs, so a locked composite
    // needs them grayed again on each pass.
    if (lock == 2) {
      for (int16_t i = 0; i < kMaxSkins; ++i) GrayDItem(static_cast<int16_t>(kFirstCheck + i), true);
    }
    tb::ModalDialog(GetDlgFilter(), &hit);
    int16_t queued = 0;
    // Emptied before the hit is handled, so that a side change reaches the current skin before the
    // hit can select another one or store the block. Only the radio that is now on writes the bit.
    while (PopPendingItem(&queued)) {
      if (queued == kBit1Clear && GetDItemValue(kBit1Clear) != 0) Cur().flagBits = static_cast<uint16_t>(Cur().flagBits & ~1u);
      if (queued == kBit1Set && GetDItemValue(kBit1Set) != 0) Cur().flagBits |= 1;
    }
    switch (hit) {
      case kList: {
        const int16_t r = SelectedRow();
        // A click on the row already being edited must not reload it, for that would throw away
        // the unsaved skin edits.
        if (r >= 0 && gDlg->rows[static_cast<size_t>(r)] != gDlg->index) {
          if (StoreComposite(&gDlg->block, gDlg->changed, gDlg->loaded) != 0) {
            gDlg->failed = true;
            break;
          }
          if (!Load(gDlg->rows[static_cast<size_t>(r)])) gDlg->failed = true;
        }
        break;
      }
      case kNew: NewComposite(); break;
      case kRename: RenameComposite(); break;
      case kDelete: DeleteComposite(); break;
      case kPreview: ClickCompositePreview(); break;
      case kSkinList: ClickSkinList(); break;
      case kAddSkin: {
        const int16_t slot = AddSkin(&gDlg->block, gDlg->skin);
        if (slot >= 0) gDlg->skin = slot;
        ShowCurSkin(true);
        break;
      }
      case kInsertSkin:
        InsertSkin(&gDlg->block, gDlg->skin);
        ShowCurSkin(true);
        break;
      case kDeleteSkin:
        if (DeleteSkin(&gDlg->block, &gDlg->skin)) ShowCurSkin(true);
        ClearDItemsChanged();
        break;
      case kFramePen: case kFramePenPop: {
        // Field and pop-up share this case, and the pen is read from the pop-up for both.
        const int16_t pen = GetPenPopup(kFramePenPop);
        if (pen != Cur().framePen) {
          Cur().framePen = pen;
          InvalDItem(kPreview);
        }
        break;
      }
      case kFillPen: case kFillPenPop: {
        const int16_t pen = GetPenPopup(kFillPenPop);
        if (pen != Cur().fillPen) {
          Cur().fillPen = pen;
          InvalDItem(kPreview);
        }
        break;
      }
      case kFillPop: RedrawSkins(); break;
      default:
        if (hit >= kFirstCheck && hit < kFirstCheck + kMaxSkins) {
          SkinCheckClicked(&gDlg->block, static_cast<int16_t>(hit - kFirstCheck), GetDItemValue(hit) != 0);
          UpdSkinChecks();
        }
        break;
    }
  } while (hit != kOK && hit != kCancel && !gDlg->failed);
  bool ok = hit == kOK && !gDlg->failed;
  // The composite on screen may still exist only in the edit block, so it is stored before the
  // saved copy is dropped. If that fails, the dialog ends like Cancel.
  if (ok && StoreComposite(&gDlg->block, gDlg->changed, gDlg->loaded) != 0) ok = false;
  if (gDlg->failed || (hit == kOK && !ok)) Beep(1);
  CloseDlg();
  EndAttrDlgBlocks(ok, 1);
  if (ok) {
    AttrKindChanged(kAttrComposite) = 1;
    SetDocChanged(FindWin(20), true);
    // The tools' defaults and the placed walls and slabs follow the changed composites.
    if (tb::Handle changed = tb::NewHandleClear(static_cast<int32_t>(sizeof gDlg->changed)); changed != nullptr) {
      std::memcpy(*changed, gDlg->changed, sizeof gDlg->changed);
      // Runs after the saved block has been popped, so the users are updated against the final
      // store.
      UpdCompositeUsers(changed);
      tb::DisposeHandle(changed);
    }
    MarkWinsRebuild(true, false, true);
    const int16_t kind = CurWinKind();
    if (kind == 20 || kind == 22) RedrawWindow(6, CurWin());
    UpdToolBox();
  }
  // Comes last because the changed flags copied above live in gDlg.
  Dispose();
}
