/*
 * Runs the modal dialog that chooses an animation's target, path, frame range, picture options and
 * output kind, and offers its steps as functions that another dialog can call. Choices gather in
 * the one record gDlg, which outlives the dialog. AnimOptionsDlg first settles path, kind, range
 * maximum and target there, then opens the dialog and loads its items, because the item functions
 * read gDlg. In the loop a click changes gDlg first and then refreshes the items that depend on
 * it. The caller's variables and the run's target are written after the dialog has closed with a
 * result of 0 or 1.
 */
#include "render/animation/anim_options_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/cursors.h"
#include "base/file_layer.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/files/file_dialogs.h"
#include "geom/elem_ref_points.h"
#include "M/store/env_record.h"
#include "M/store/vect_out_opts.h"
#include "M/store/view3d_access.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "render/animation/anim_output.h"
#include "render/animation/anim_run_state.h"
#include "render/movie_addon_access.h"
#include "render/movie_writers.h"
#include "windows/window_drag.h"

namespace {

constexpr int16_t kAnimDlg = 1214;
// Items 4 and 5 double as the values of dlgTargetMode, so renumbering them changes the target
// tests as well. The two frame-rate items are not listed here, since their numbers are held in
// gDlg and depend on the dialog that is open.
enum : int16_t {
  kAnimSave = 1,
  kAnimCancel = 2,
  kAnimShow = 3,
  kAnim3DWin = 4,
  kAnimPhoto = 5,
  kAnimKind = 6,
  kAnimDepth = 7,
  kAnimVector = 8,
  kAnimDither = 11,
  kAnimAll = 12,
  kAnimRange = 13,
  kAnimFirst = 14,
  kAnimLast = 16,
  kAnimViewPath = 17,
  kAnimCamPath = 18,
  kAnimKeys = 19,
  kAnimFrames = 20,
  kAnimCamSet = 21,
};

// The position is the entry number of the depth pop-up less one: code 8 is entry 4, code 24 is
// entry 7. AdjustKindItems enables entries by number (1 to 3, 4 to 5, 6 to 8), so a new order here
// needs the same change there.
constexpr int16_t kDepthCodes[8] = {1, 4, 36, 8, 40, 16, 24, 32};
// The 0 holds a place of its own, so that an index plus one stays equal to the entry number in the
// pop-up.
constexpr int16_t kBuiltInKinds[] = {50, 51, 62, 57, 56, 0, 20, 32};

AnimDlgStateRec gDlg;

bool IsDrawingKind(int16_t kind) { return kind == 20 || kind == 32; }
// The same limit stands in the default case of AnimKindCaps; the two must move together.
bool IsAddOnKind(int16_t kind) { return kind > 75; }

bool ItemOn(int16_t item) { return GetDItemValue(item) > 0.5; }
void RadioOn(int16_t item) { SetDItemValue(item, false, 1); }

// Entries count from 1, so 0 is free to mean that the kind is not in the list. With the built-in
// list kind 51 gives 2.
int16_t EntryOfKind(int16_t kind) {
  for (int16_t i = 0; i < gDlg.dlgKindCount; ++i) {
    if (gDlg.dlgKindList[i] == kind) return static_cast<int16_t>(i + 1);
  }
  return 0;
}

// The inverse of EntryOfKind. An entry outside the list gives 0, the same value the separator has,
// so callers need one test for both.
int16_t KindOfEntry(int16_t entry) {
  return entry >= 1 && entry <= gDlg.dlgKindCount ? gDlg.dlgKindList[entry - 1] : int16_t{0};
}

tb::MenuHandle ItemMenu(tb::DialogPtr dialog, int16_t item) {
  return dialog != nullptr ? GetPopupMenuHdl(dialog, item, nullptr) : nullptr;
}

// The capability mask of the target: photo rendering takes bitmap kinds; the 3D window also the
// library-part kinds and, unless it shows the pixel image, the drawing kinds.
int16_t TargetCapsMask() {
  if (gDlg.dlgTargetMode == 5) return 4;
  // A kind is usable when its capability bits meet this mask. Kind 20 has bit 2: 2 & 7 is 2, so it
  // is offered, while 2 & 5 is 0 and dims it.
  return IsShadedMethod() ? 5 : 7;
}

// Each field limits the other: the first frame may go up to the last one, and the last one down to
// the first. Both limits have to be renewed whenever either value changes.
void SetRangeItems(int32_t first, int32_t last) {
  SetDItemMin(kAnimFirst, 1);
  SetDItemMax(kAnimFirst, last);
  SetDItemValue(kAnimFirst, false, first);
  SetDItemMin(kAnimLast, first);
  SetDItemMax(kAnimLast, gDlg.dlgRangeMax);
  SetDItemValue(kAnimLast, false, last);
}

// The range after the path or the key mode changed.
void ResetPathRange() {
  // The caller has already set dlgRangeMax for the new path or key mode; the range is fitted into
  // it here.
  SetDItemMax(kAnimLast, gDlg.dlgRangeMax);
  int32_t first = 1, last = gDlg.dlgRangeMax;
  if (!ItemOn(kAnimAll)) {
    first = GetDItemLong(kAnimFirst);
    last = GetDItemLong(kAnimLast);
    // On the camera path the old field values are replaced by the range GetAnimFrameRange gives,
    // which comes both in frames and in keys, so a change of the key mode switches the unit too.
    // On the view path the typed numbers are kept.
    if (gDlg.dlgUseViewPath == 0) {
      int32_t f = 0, l = 0, sf = 0, sl = 0;
      GetAnimFrameRange(&f, &l, nullptr, &sf, &sl, nullptr);
      first = gDlg.dlgKeysOnly != 0 ? sf : f;
      last = gDlg.dlgKeysOnly != 0 ? sl : l;
    }
  }
  // The last frame is cut first, because the first one is then held below it. With fields 50 to
  // 120 and a new maximum of 12, last becomes 12 and first becomes 12 as well. The inner max keeps
  // the upper bound of the clamp from falling below 1.
  last = std::min(last, gDlg.dlgRangeMax);
  first = std::clamp<int32_t>(first, 1, std::max<int32_t>(last, 1));
  SetDItemMin(kAnimFirst, 1);
  SetDItemMax(kAnimFirst, last);
  SetDItemValue(kAnimFirst, false, first);
  SetDItemMin(kAnimLast, first);
  SetDItemValue(kAnimLast, false, last);
}

struct PathCounts {
  int32_t viewFrames, viewKeys, camFrames, camKeys;
};
// The four counts given at opening, kept so that a click on a path or key item can work out the
// maximum again.
PathCounts gCounts{};

// The count is returned as it was given; callers clamp it to 1..kMaxAnimFrames before it becomes
// dlgRangeMax.
int32_t PathMax() {
  if (gDlg.dlgUseViewPath != 0) return gDlg.dlgKeysOnly != 0 ? gCounts.viewKeys : gCounts.viewFrames;
  return gDlg.dlgKeysOnly != 0 ? gCounts.camKeys : gCounts.camFrames;
}

// Returns a reference, since the kind is read when a path is chosen and written after a successful
// Save. It follows dlgUseViewPath, which must therefore be settled before the call.
int16_t& RememberedKind() { return gDlg.dlgUseViewPath != 0 ? gDlg.kindViewPath : gDlg.kindCamPath; }

}  // namespace

AnimDlgStateRec& AnimDlgState() { return gDlg; }
// This empties the kind list too, and a count of 0 makes the next dialog load it again.
void ResetAnimDlgState() { gDlg = AnimDlgStateRec{}; }

int16_t AnimKindCaps(int16_t kind) {
  switch (kind) {
    case 50: case 51: case 53: case 56: case 57: case 62: return 4;
    case 22: case 23: case 24: case 58: return 1;
    // An add-on's flags are cut to the three capability bits; a kind of 75 or less that is not
    // named above gets 0 and so fits no target.
    case 20: case 32: return 2;
    // A file add-on's kind: the capabilities its registration gives.
    default: return kind > 75 ? static_cast<int16_t>(MovieAddOnFlags(kind) & 7) : int16_t{0};
  }
}

// The output kinds: the add-on manager's animation list (the built-in kinds, then the file add-ons'
// kinds that write animations), or the built-in kinds alone without it.
void LoadAnimKindList() {
  // The count is zeroed first, so a repeated call rebuilds the list instead of adding to it. Kinds
  // beyond the room of dlgKindList are dropped.
  gDlg.dlgKindCount = 0;
  int16_t count = 0;
  const int16_t* kinds = MovieAddOnKinds(2, &count);
  if (kinds == nullptr || count < 1) {
    kinds = kBuiltInKinds;
    count = static_cast<int16_t>(std::size(kBuiltInKinds));
  }
  for (int16_t i = 0; i < count && gDlg.dlgKindCount < static_cast<int16_t>(std::size(gDlg.dlgKindList)); ++i) gDlg.dlgKindList[gDlg.dlgKindCount++] = kinds[i];
  const int16_t e = EntryOfKind(51);
  // Should kind 51 not be in the list, entry 2 is taken whatever kind it holds.
  gDlg.dlgDefaultEntry = e != 0 ? e : int16_t{2};
}

// Photo rendering takes its size from the render settings, the 3D window from its own image. The
// size goes both into the frame rectangle and into gDlg, unscaled; a percentage is applied
// separately.
void GetTargetSize(bool pictFlag) {
  int16_t w = 0, h = 0;
  if (pictFlag) {
    const RenderSettings& s = CurEnv3D()->render;
    w = s.picWidth;
    h = s.picHeight;
  } else {
    Get3DImageSize(&w, &h);
  }
  MovieFrameRect() = tb::Rect{0, 0, h, w};
  gDlg.dlgHeight = h;
  gDlg.dlgWidth = w;
}

namespace {
void ApplyPercent() {
  // Adding 0.5 before the cast rounds to the nearest pixel: 33 percent of 120 is 39.6, plus 0.5 is
  // 40.1, stored as 40. The clamp keeps the result within what an int16_t can hold.
  gDlg.dlgHeight = static_cast<int16_t>(std::clamp(gDlg.dlgPercent * 0.01 * gDlg.dlgHeight + 0.5, 0.0, 32767.0));
  gDlg.dlgWidth = static_cast<int16_t>(std::clamp(gDlg.dlgPercent * 0.01 * gDlg.dlgWidth + 0.5, 0.0, 32767.0));
  tb::Rect& r = MovieFrameRect();
  r.bottom = static_cast<int16_t>(r.top + gDlg.dlgHeight);
  r.right = static_cast<int16_t>(r.left + gDlg.dlgWidth);
}
}  // namespace

void SetTargetMode(bool pictFlag, int16_t mode) {
  gDlg.dlgTargetMode = mode;
  GetTargetSize(pictFlag);
  ApplyPercent();
}

// Used when the user clicks another target: unlike SetTargetMode it puts the percentage back to
// 100, so the new target starts at its full size.
void SetTargetModeItem(bool pictFlag, int16_t mode) {
  gDlg.dlgTargetMode = mode;
  GetTargetSize(pictFlag);
  gDlg.dlgPercent = 100;
}

void LoadPictOptions() {
  const AnimPictOptionsRec& o = AnimPictOptions();
  gDlg.dlgDepth = o.depth;
  gDlg.dlgDither = o.dither;
  gDlg.dlgPercent = o.sizePercent;
  ApplyPercent();
}

void StorePictOptions() {
  AnimPictOptionsRec& o = AnimPictOptions();
  o.depth = gDlg.dlgDepth;
  o.dither = gDlg.dlgDither;
  o.sizePercent = gDlg.dlgPercent;
  // The frame rectangle takes the dialog's size here, and OpenAnimOutput later sizes the window or
  // the picture from that rectangle.
  tb::Rect& r = MovieFrameRect();
  r.bottom = static_cast<int16_t>(r.top + gDlg.dlgHeight);
  r.right = static_cast<int16_t>(r.left + gDlg.dlgWidth);
}

// A depth that is not in the table shows as entry 1, and ItemToDepth answers an entry out of range
// with code 1, which is that same entry.
int16_t DepthToItem(int16_t depth) {
  for (int16_t i = 0; i < 8; ++i) {
    if (kDepthCodes[i] == depth) return static_cast<int16_t>(i + 1);
  }
  return 1;
}

int16_t ItemToDepth(int16_t item) { return item >= 1 && item <= 8 ? kDepthCodes[item - 1] : int16_t{1}; }

void BuildKindMenu(tb::DialogPtr dialog) {
  if (gDlg.dlgKindCount == 0) LoadAnimKindList();
  tb::ControlHandle control = nullptr;
  tb::MenuHandle menu = dialog != nullptr ? GetPopupMenuHdl(dialog, kAnimKind, &control) : nullptr;
  if (menu != nullptr) {
    // Counting starts after the entries the menu already has, so these keep their text and
    // building the same menu twice adds nothing.
    for (int16_t i = tb::CountMItems(menu); i < gDlg.dlgKindCount; ++i) {
      // AppendMenu reads some characters of its text as commands, so a blank entry is added first
      // and the name is set literally afterwards. An entry without a name, such as the separator,
      // stays blank.
      const unsigned char blank[2] = {1, ' '};
      tb::AppendMenu(menu, blank);
      char name[32] = "";
      if (gDlg.dlgKindList[i] != 0) GetFileKindInfo(gDlg.dlgKindList[i], name, nullptr, nullptr, nullptr, nullptr);
      if (name[0] != '\0') {
        unsigned char p[33];
        const size_t n = std::strlen(name);
        p[0] = static_cast<unsigned char>(n);
        std::memcpy(p + 1, name, n);
        tb::SetMenuItemText(menu, static_cast<int16_t>(i + 1), p);
      }
    }
  }
  if (control != nullptr) {
    tb::SetControlMinimum(control, 1);
    tb::SetControlMaximum(control, gDlg.dlgKindCount);
  }
  // A kind that is not in the list is only shown as the default entry; dlgKind itself is brought
  // into line by EnableKindItems, which has to run after this.
  const int16_t e = EntryOfKind(gDlg.dlgKind);
  SetDItemValue(kAnimKind, false, e != 0 ? e : gDlg.dlgDefaultEntry);
}

bool AnimKindAllowed(int16_t kind) {
  if (kind == 0 || EntryOfKind(kind) == 0) return false;
  // An add-on kind passes here whatever its capability bits are; on the path switch
  // EnableKindItems runs next and tests the bits.
  if ((AnimKindCaps(kind) & TargetCapsMask()) == 0 && !IsAddOnKind(kind)) return false;
  if (gDlg.dlgTargetMode == 5 && (IsDrawingKind(kind) || IsAddOnKind(kind))) return false;
  return true;
}

// Dims the entries that the target cannot take and moves the choice off a dimmed one. Going from
// the 3D window with kind 20 to photo rendering leaves mask 4, 2 & 4 is 0, and the default entry
// is chosen. The choice is settled even when there is no menu to dim.
void EnableKindItems(tb::DialogPtr dialog, bool noMovie) {
  tb::MenuHandle menu = ItemMenu(dialog, kAnimKind);
  const int16_t mask = TargetCapsMask();
  bool kindOn = false;
  for (int16_t i = 0; i < gDlg.dlgKindCount; ++i) {
    const int16_t k = gDlg.dlgKindList[i];
    const bool on = k != 0 && (AnimKindCaps(k) & mask) != 0 && !(noMovie && (k == 56 || k == 57));
    if (menu != nullptr) {
      if (on) tb::EnableItem(menu, static_cast<int16_t>(i + 1));
      else tb::DisableItem(menu, static_cast<int16_t>(i + 1));
    }
    if (k == gDlg.dlgKind && on) kindOn = true;
  }
  const int16_t entry = kindOn ? EntryOfKind(gDlg.dlgKind) : gDlg.dlgDefaultEntry;
  SetDItemValue(kAnimKind, false, entry);
  // The kind may have changed here, so AdjustKindItems belongs after this call, not before it.
  gDlg.dlgKind = KindOfEntry(entry);
}

// Makes the depth, dither, vector and rate items agree with dlgKind, correcting depth and dither
// in gDlg where the kind does not take them. It works on the dialog open now, whose rate item
// numbers must already be in gDlg.
void AdjustKindItems() {
  const int16_t kind = gDlg.dlgKind;
  if (IsDrawingKind(kind) || IsAddOnKind(kind)) {
    GrayDItem(kAnimDepth, true);
    gDlg.dlgDither = 0;
    SetDItemValue(kAnimDither, false, 0);
    GrayDItem(kAnimDither, true);
    // The vector option is left open only for a drawing kind with a view method of 10 or less.
    GrayDItem(kAnimVector, IsAddOnKind(kind) || GetView3DMethod() > 10);
  } else {
    GrayDItem(kAnimDepth, false);
    GrayDItem(kAnimVector, true);
    // Dithering is switched off as well as dimmed, so that no earlier choice is stored while the
    // item cannot be reached.
    const bool noDither = kind == 57 || gDlg.dlgDepth == 16 || gDlg.dlgDepth == 24 || gDlg.dlgDepth == 32;
    if (noDither) {
      gDlg.dlgDither = 0;
      SetDItemValue(kAnimDither, false, 0);
    }
    GrayDItem(kAnimDither, noDither);
  }
  const bool movie = kind == 56 || kind == 57;
  GrayDItem(gDlg.rateLabelItem, !movie);
  GrayDItem(gDlg.rateItem, !movie);
  tb::MenuHandle depthMenu = ItemMenu(GetCurrDlgWin(), kAnimDepth);
  auto enable = [depthMenu](int16_t from, int16_t to, bool on) {
    if (depthMenu == nullptr) return;
    for (int16_t i = from; i <= to; ++i) {
      if (on) tb::EnableItem(depthMenu, i);
      else tb::DisableItem(depthMenu, i);
    }
  };
  // This kind takes depth codes 8 and 40 only. Dithering was judged above by the old depth: coming
  // from 24 it was dimmed, and since the depth is 8 by now the item is opened again, with its
  // value left at 0.
  if (kind == 62) {
    if (gDlg.dlgDepth != 8 && gDlg.dlgDepth != 40) gDlg.dlgDepth = 8;
    GrayDItem(kAnimDither, false);
    enable(1, 3, false);
    enable(4, 5, true);
    enable(6, 8, false);
  } else if (kind == 57) {
    // The codes of the first three entries are not available for this kind, so a choice among them
    // becomes 8.
    if (gDlg.dlgDepth == 1 || gDlg.dlgDepth == 4 || gDlg.dlgDepth == 36) gDlg.dlgDepth = 8;
    enable(1, 3, false);
    enable(4, 8, true);
  } else {
    enable(1, 8, true);
  }
  // Shown last, because the branches above may have replaced the depth.
  SetDItemValue(kAnimDepth, false, DepthToItem(gDlg.dlgDepth));
}

// Fills a freshly opened dialog from gDlg. The target, the depth, the range maximum and the two
// rate item numbers must be set before; AdjustKindItems comes at the end and has the last word on
// what is dimmed.
void InitAnimDlgItems(tb::DialogPtr dialog, bool noViewPath, bool noCamPath, bool skipPaths) {
  RadioOn(gDlg.dlgTargetMode);
  if (!skipPaths) {
    RadioOn(gDlg.dlgUseViewPath != 0 ? kAnimViewPath : kAnimCamPath);
    SetDItemDrawProc(kAnimCamSet, [](tb::DialogPtr d, int16_t item) { DrawCamSetItem(d, item); });
    GrayDItem(kAnimViewPath, noViewPath);
    GrayDItem(kAnimCamPath, noCamPath);
    RadioOn(gDlg.dlgKeysOnly != 0 ? kAnimKeys : kAnimFrames);
  }
  BuildKindMenu(dialog);
  EnableKindItems(dialog, !HaveMovieSupport());
  SetDItemValue(kAnimDepth, false, DepthToItem(gDlg.dlgDepth));
  GrayDItem(gDlg.rateLabelItem, gDlg.dlgKind != 57);
  GrayDItem(gDlg.rateItem, gDlg.dlgKind != 57);
  SetDItemValue(kAnimDither, false, gDlg.dlgDither);
  SetDItemValue(kAnimVector, false, gDlg.dlgVectorOut);
  // These are references to the run's own range, so a correction below changes the run and not
  // just the fields.
  int16_t& first = AnimRangeFirst();
  int16_t& last = AnimRangeLast();
  // The range of an earlier run is kept only when it lies wholly within the present path. A stored
  // 1 to 50 on a path of 30 frames becomes 1 to 30.
  if (first < 1 || last < 1 || first > gDlg.dlgRangeMax || last > gDlg.dlgRangeMax || last < first) {
    first = 1;
    last = static_cast<int16_t>(std::clamp<int32_t>(gDlg.dlgRangeMax, 1, kMaxAnimFrames));
  }
  SetRangeItems(first, last);
  RadioOn(first == 1 && last == gDlg.dlgRangeMax ? kAnimAll : kAnimRange);
  int32_t rate = 10;
  GetMovieFrameRate(&rate);
  SetDItemValue(gDlg.rateItem, false, rate);
  AdjustKindItems();
}

bool CheckAnimRange(int16_t* item) {
  int32_t first = 1, last = gDlg.dlgRangeMax;
  if (!ItemOn(kAnimAll)) {
    first = GetDItemLong(kAnimFirst);
    last = GetDItemLong(kAnimLast);
  }
  // The test against kMaxAnimFrames comes before the values are narrowed to 16 bits.
  if (first >= 1 && first <= last && last <= gDlg.dlgRangeMax && last <= kMaxAnimFrames) {
    AnimRangeFirst() = static_cast<int16_t>(first);
    AnimRangeLast() = static_cast<int16_t>(last);
    // After a valid Show the caller sees item 2, so AnimOptionsDlg tells Show from Cancel by
    // dlgRangeOk and not by the item hit.
    if (item != nullptr && *item == kAnimShow) *item = kAnimCancel;
    return true;
  }
  // The run's range has not been touched yet, so it serves as the source for putting back both the
  // values and their limits.
  SetDItemMin(kAnimFirst, 1);
  SetDItemMax(kAnimFirst, AnimRangeLast());
  SetDItemValue(kAnimFirst, false, AnimRangeFirst());
  SetDItemMin(kAnimLast, AnimRangeFirst());
  SetDItemMax(kAnimLast, gDlg.dlgRangeMax);
  SetDItemValue(kAnimLast, false, AnimRangeLast());
  for (int i = 0; i < 3; ++i) Beep(1);
  return false;
}

void DrawCamSetItem(tb::DialogPtr dialog, int16_t item) {
  const int32_t cur = GetCurCamSet();
  const int32_t n = GetElemCount(kCamSetType, nullptr, false);
  // Without a current camera set the item stays empty.
  if (cur < 1 || cur > n) return;
  int32_t pos = 0;
  // The number shown counts the live records before the current one, from zero. With current
  // record 4 and record 2 not live, records 1 and 3 count and the text begins with 02.
  for (int32_t i = 1; i < cur; ++i) {
    const ElemHead* h = GetCamSetRec(i);
    if (h != nullptr && h->state > 0) ++pos;
  }
  CamSet set{};
  std::memcpy(&set, GetCamSetRec(cur), sizeof set);
  // One byte more than the stored field, so that a name filling the whole field still ends with a
  // zero.
  char name[sizeof set.name + 1] = {};
  std::memcpy(name, set.name, sizeof set.name);
  char text[64];
  std::snprintf(text, sizeof text, "\"%02d: %s\"", static_cast<int>(pos), name);
  tb::Rect r{};
  GetDItemRect(dialog, item, &r);
  tb::MoveTo(static_cast<int16_t>(r.left + 2), static_cast<int16_t>(r.bottom - 4));
  unsigned char p[64];
  const size_t len = std::strlen(text);
  p[0] = static_cast<unsigned char>(len);
  std::memcpy(p + 1, text, len);
  tb::DrawString(p);
}

int16_t AnimKindDirRef(int16_t kind) { return kind > 0 && kind <= kLastFixedDirRef ? kind : kDefaultDirRef; }

// Turns the Pascal string of the Save dialog into a C string; the buffer needs one byte more than
// its length. After a cancel the name is left as it was.
bool AskAnimFile(int16_t kind, char* name, bool folderOnly) {
  unsigned char pname[64] = {};
  if (!PutKindOutput(kind, pname, folderOnly)) return false;
  std::memcpy(name, pname + 1, pname[0]);
  name[pname[0]] = '\0';
  return true;
}

int16_t AnimOptionsDlg(uint8_t* useViewPath, uint8_t* keysOnly, int16_t* kind, int32_t viewFrames, int32_t viewKeys,
                       int32_t camFrames, int32_t camKeys, int16_t* dirRef, char* name) {
  gCounts = PathCounts{viewFrames, viewKeys, camFrames, camKeys};
  gDlg.dlgUseViewPath = *useViewPath;
  gDlg.dlgKeysOnly = *keysOnly;
  const bool noViews = viewKeys < 1 || viewFrames < 1;
  const bool noCams = camKeys < 1 || camFrames < 1;
  // A path without frames or keys cannot be chosen, so the other one is forced. With neither, the
  // function ends before anything is opened or handed back.
  if (noViews) gDlg.dlgUseViewPath = 0;
  if (noCams) gDlg.dlgUseViewPath = 1;
  if (noViews && noCams) return -1;
  if (gDlg.dlgKindCount == 0) LoadAnimKindList();
  // The kind and the maximum both depend on the path and key mode settled above.
  gDlg.dlgKind = RememberedKind();
  gDlg.dlgRangeMax = std::clamp<int32_t>(PathMax(), 1, kMaxAnimFrames);
  gDlg.dlgVectorOut = GetVectOutFlag() ? 1 : 0;
  const bool pict = AnimRun().targetKind == kAnimPictWinKind;
  SetTargetMode(pict, pict ? 5 : 4);
  LoadPictOptions();
  tb::DialogPtr dialog = OpenDlg(kAnimDlg, kPlaceStored);
  if (dialog == nullptr) {
    CloseDlg();
    return -1;
  }
  tb::SetPort(dialog);
  // Set before the items are loaded, because InitAnimDlgItems reads and dims the rate items by
  // these numbers.
  gDlg.rateLabelItem = 28;
  gDlg.rateItem = 29;
  InitAnimDlgItems(dialog, noViews, noCams, false);
  ShowDlg();
  gDlg.dlgRangeOk = 0;
  int16_t hit = 0;
  bool done = false;
  while (!done) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    switch (hit) {
      case kAnimSave:
        if (CheckAnimRange(&hit)) SetMovieFrameRate(GetDItemLong(gDlg.rateItem));
        done = true;
        break;
      case kAnimShow:
        // An invalid range keeps the dialog open, with the earlier range back in the fields.
        if (CheckAnimRange(&hit)) {
          gDlg.dlgRangeOk = 1;
          done = true;
        }
        break;
      case kAnimCancel:
        gDlg.dlgRangeOk = 0;
        done = true;
        break;
      case kAnim3DWin:
      case kAnimPhoto:
        RadioOn(hit);
        SetTargetModeItem(hit == kAnimPhoto, hit);
        // In this order, since the new target may replace the kind, and the other items follow the
        // kind.
        EnableKindItems(dialog, !HaveMovieSupport());
        AdjustKindItems();
        break;
      case kAnimKind: {
        const int16_t k = KindOfEntry(static_cast<int16_t>(GetDItemLong(kAnimKind)));
        // The separator gives 0 and is ignored, as is choosing the current kind again.
        if (k != 0 && k != gDlg.dlgKind) {
          gDlg.dlgKind = k;
          AdjustKindItems();
        }
        break;
      }
      case kAnimDepth:
        gDlg.dlgDepth = ItemToDepth(static_cast<int16_t>(GetDItemLong(kAnimDepth)));
        AdjustKindItems();
        break;
      case kAnimVector: gDlg.dlgVectorOut = ItemOn(kAnimVector) ? 1 : 0; break;
      case kAnimDither: gDlg.dlgDither = ItemOn(kAnimDither) ? 1 : 0; break;
      case kAnimAll:
        RadioOn(kAnimAll);
        SetDItemMax(kAnimFirst, gDlg.dlgRangeMax);
        SetDItemValue(kAnimFirst, false, 1);
        SetDItemMin(kAnimLast, 1);
        SetDItemValue(kAnimLast, false, gDlg.dlgRangeMax);
        break;
      case kAnimRange:
      case kAnimFirst:
      case kAnimLast:
        RadioOn(kAnimRange);
        // Touching either field selects the range radio and renews both limits from the values now
        // shown.
        SetDItemMax(kAnimFirst, GetDItemLong(kAnimLast));
        SetDItemMin(kAnimLast, GetDItemLong(kAnimFirst));
        break;
      case kAnimViewPath:
      case kAnimCamPath: {
        RadioOn(hit);
        const uint8_t view = hit == kAnimViewPath ? 1 : 0;
        // A second click on the active path must not reset the range or the kind.
        if (view == gDlg.dlgUseViewPath) break;
        gDlg.dlgUseViewPath = view;
        gDlg.dlgRangeMax = std::clamp<int32_t>(PathMax(), 1, kMaxAnimFrames);
        const int16_t k = RememberedKind();
        // The new path brings back the kind last saved with it, provided the target accepts it.
        // The kind chosen for the path just left is not remembered, as that happens only after a
        // Save.
        gDlg.dlgKind = AnimKindAllowed(k) ? k : KindOfEntry(gDlg.dlgDefaultEntry);
        EnableKindItems(dialog, !HaveMovieSupport());
        AdjustKindItems();
        ResetPathRange();
        break;
      }
      case kAnimKeys:
      case kAnimFrames: {
        RadioOn(hit);
        const uint8_t keys = hit == kAnimKeys ? 1 : 0;
        if (keys == gDlg.dlgKeysOnly) break;
        gDlg.dlgKeysOnly = keys;
        gDlg.dlgRangeMax = std::clamp<int32_t>(PathMax(), 1, kMaxAnimFrames);
        ResetPathRange();
        break;
      }
      default: break;
    }
  }
  // Closed before the file dialog opens; from here on only gDlg and the item hit are used.
  CloseDlg();
  int16_t result = -1;
  if (hit == kAnimSave) {
    result = AskAnimFile(gDlg.dlgKind, name, false) ? 1 : -1;
    if (result == 1) *dirRef = AnimKindDirRef(gDlg.dlgKind);
  } else {
    result = gDlg.dlgRangeOk != 0 ? 0 : -1;
  }
  // Cancelling the file dialog ends here too, so the picture options, the target and the caller's
  // path and kind stay unchanged.
  if (result < 0) return -1;
  if (result == 1) {
    // Only a Save updates the remembered kind. Show hands back 51 and leaves the user's earlier
    // choice for this path alone.
    RememberedKind() = gDlg.dlgKind;
    *kind = gDlg.dlgKind;
  } else {
    *kind = 51;
  }
  StorePictOptions();
  AnimRun().targetKind = gDlg.dlgTargetMode == 5 ? kAnimPictWinKind : kAnim3DWinKind;
  SetVectOutFlag(gDlg.dlgVectorOut);
  *useViewPath = gDlg.dlgUseViewPath;
  *keysOnly = gDlg.dlgKeysOnly;
  return result;
}
