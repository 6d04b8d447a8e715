#include "library/lib_settings_dlgs.h"
#include "library/room_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_menus.h"
#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "base/string_lists.h"
#include "base/tools_typesets.h"
#include "base/file_layer.h"
#include "dialogs/alerts.h"
#include "database/stories.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/font_menus.h"
#include "library/lib_folder_parts.h"
#include "library/lib_load.h"
#include "library/lib_part_file.h"
#include "dialogs/number_fields.h"
#include "library/lib_par_list.h"
#include "library/lib_part_data.h"
#include "library/lib_part_edit.h"
#include "library/lib_preview.h"
#include "library/loaded_lib.h"
#include "library/sym2d_data.h"
#include "planfile/doc_file_titles.h"
#include "platform/toolbox/files.h"
#include "base/handle_utils.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/resources.h"
#include "settings/dialogs/dim_dlgs.h"
#include "settings/lib_default_recs.h"
#include "shell/dde_link.h"

namespace {

constexpr double kSame = 0.0001;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;
constexpr int16_t kObjectDlg = 1200;
constexpr int16_t kLampDlg = 1218;
constexpr int16_t kDoorDlg = 1201;
constexpr int16_t kWindowDlg = 1202;
constexpr int16_t kInsetDlg = 1255;
constexpr int16_t kMarkerDlg = 1211;
constexpr int16_t kKindNames = 420;  // door 1, its none-text 2, window 3, its none-text 4, object 5, lamp 6
constexpr int16_t kLibDlgTexts = 1102;
constexpr int16_t kSymbLayerType = 13;

// Items of dialogs 1200 and 1218.
enum : int16_t {
  kSKindName = 3, kSPart = 5, kSValue7 = 7, kSLayers = 9, kSId = 11, kSPen = 12, kSPenPop = 13, kSPenOwn = 14,
  kSPenOne = 15, kSSizeA = 17, kSSizeB = 18, kSAngle = 19, kSElev = 20, kSElevAbs = 21, kSStoryLabel = 22,
  kSPreview = 26, kSParBase = 27, kSParList = 35, kSCount = 37, kSMirror = 38, kSKeepProp = 43, kSTurnLeft = 45,
  kSTurnRight = 46, kSPreviewMode = 44, kSNext = 47, kSPrev = 48, kSFlag53 = 53, kSFlag54 = 54, kSFlag55 = 55,
};

// Items of dialog 1255.
enum : int16_t { kICount = 5, kIDepth = 6, kISide = 7, kIUpper = 8, kILower = 9, kIFirstLabel = 12, kILastLabel = 15 };

// Items of dialog 1211.
enum : int16_t {
  kMPrefix = 5, kMFont = 6, kMAngle = 7, kMTextPen = 8, kMTextPenPop = 9, kMMarkPen = 10, kMMarkPenPop = 11,
  kMAngleLabel = 13, kMItalic = 17, kMCount = 18, kMSize = 19, kMLen1 = 20, kMDisplay0 = 25, kMDisplay1 = 26,
  kMOpt1 = 27, kMText = 30, kMUnitMetric = 33, kMUnitImperial = 34, kMLen6 = 35, kMSmallLabel = 41,
};

// Items of dialogs 1201 and 1202.
enum : int16_t {
  kOKindName = 3, kOPart = 5, kOValue7 = 7, kOId = 9, kOPen = 10, kOPenPop = 11, kOPenOwn = 12, kOPenOne = 13,
  kOPreview = 15, kOWidth = 16, kOHeight = 17, kOSill = 18, kOHead = 19, kODepth = 20, kOFlagBoth = 25, kOFlagOne = 26,
  kOFlagNone = 27, kOParBase = 33, kOParList = 41, kOCount = 43, kOTurn = 49, kOInsetShape = 50,
  kOInsetMode = 52, kOMarker = 45, kOPreviewMode = 58, kOPreviewTurn = 59, kONoPart = 60, kONext = 61, kOPrev = 62,
};

int32_t Size(tb::Handle h) { return h != nullptr && *h != nullptr ? GetHdlSize(h) : 0; }

// A part of the kind a tool places: its search kind (the part kind of an add-on's parts, the kind of
// every other part).
bool IsPartOfKind(int32_t index, int16_t kind) {
  LoadedLibPartInfo info{};
  if (!GetLoadedLibPart(index, &info)) return false;
  return info.searchKind == kind && (info.flags & kLibPartMissing) == 0;
}

constexpr int16_t kFirstAddOnKind = 13;

// The part kind an add-on registered (13 and up, a record of the tool defaults).
bool IsAddOnPartKind(int16_t kind) { return kind >= kFirstAddOnKind && GetLibDefaultInfo(kind, nullptr, nullptr, nullptr, nullptr); }

std::string IndString(int16_t id, int16_t index) {
  tb::Str255 s{};
  tb::GetIndString(s, id, index);
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The kind's name and its none-text (empty for kinds without a "none" entry).
std::string KindName(int16_t kind) {
  switch (kind) {
    case kLibKindDoor: return IndString(kKindNames, 1);
    case 2: return IndString(kKindNames, 3);
    case kLibKindObject: return IndString(kKindNames, 5);
    case 4: return IndString(kKindNames, 6);
    case kLibKindRoomStamp: return IndString(kKindNames, 7);
    default: {
      // An add-on's kind is named by the add-on.
      LinkFileKind rec{};
      if (kind < kFirstAddOnKind || !MakeLinkFileKind(kind, &rec)) return std::string();
      return std::string(rec.kindName, strnlen(rec.kindName, sizeof rec.kindName));
    }
  }
}
std::string NoneText(int16_t kind) {
  switch (kind) {
    case kLibKindDoor: return IndString(kKindNames, 2);
    case 2: return IndString(kKindNames, 4);
    case kLibKindRoomStamp: return IndString(kKindNames, 8);
    default: return std::string();
  }
}

void ShowKindName(int16_t item, int16_t kind) {
  SetDItemText(item, (KindName(kind) + IndString(kLibDlgTexts, 1)).c_str());
}

// The nominal sizes and whether they may be edited (a size whose nominal value is below 0.0001 is
// fixed).
struct Nominal {
  double a = 1.0, b = 1.0;
};

}  // namespace

// ---- Parts ----

void GetLibPartNominalSizes(int32_t partIndex, double* a, double* b) {
  *a = 1.0;
  *b = 1.0;
  if (partIndex <= 0 || LoadLibPartData(partIndex) != 0) return;
  LoadedLibPartInfo info{};
  GetLoadedLibPart(partIndex, &info);
  if ((info.flags & kLibPartHasScript2D) != 0) {
    tb::Handle recs = ReadPartParRecords(partIndex, nullptr, nullptr);
    const int32_t aAt = FindParRecord(recs, 0), bAt = FindParRecord(recs, 1);
    if (aAt >= 0 && bAt >= 0) {
      *a = ParRecordValue(*recs + aAt);
      *b = ParRecordValue(*recs + bAt);
    }
    KillHdl(&recs);
    return;
  }
  tb::Handle sym = LibPartSymbolData(partIndex);
  if (Size(sym) < kSym2DHeaderSize) return;
  Sym2DHeader h{};
  std::memcpy(&h, *sym, sizeof h);
  *a = h.box[2] - h.box[0];
  *b = h.box[3] - h.box[1];
}

double SizeToScaleA(int32_t partIndex, double size) {
  double a = 1.0, b = 1.0;
  GetLibPartNominalSizes(partIndex, &a, &b);
  return a > kSame ? size / a : 1.0;
}

double SizeToScaleB(int32_t partIndex, double size) {
  double a = 1.0, b = 1.0;
  GetLibPartNominalSizes(partIndex, &a, &b);
  return b > kSame ? size / b : 1.0;
}

int32_t NextLibPartOfKind(int16_t kind, int32_t fromIndex) {
  for (int32_t i = std::max<int32_t>(fromIndex, 0) + 1; i <= CountLoadedLibParts(); ++i) {
    if (IsPartOfKind(i, kind) && LoadLibPartData(i) == 0 && IsPartOfKind(i, kind)) return i;
  }
  return 0;
}

int32_t PrevLibPartOfKind(int16_t kind, int32_t fromIndex) {
  for (int32_t i = std::min(fromIndex, CountLoadedLibParts() + 1) - 1; i >= 1; --i) {
    if (IsPartOfKind(i, kind) && LoadLibPartData(i) == 0 && IsPartOfKind(i, kind)) return i;
  }
  return 0;
}

bool CheckLibPartUsable(int32_t partIndex, bool initial) {
  if (partIndex == 0) return true;
  LoadedLibPartInfo info{};
  if (!GetLoadedLibPart(partIndex, &info) || LoadLibPartData(partIndex) != 0) {
    if (!initial) Beep(1);
    return initial;
  }
  GetLoadedLibPart(partIndex, &info);
  // A part stored in the other byte order is refused with a message that says why, also when the
  // dialog opens on an element of it (the dialog then shows the element's part all the same).
  if ((info.flags & kLibPartForeignOrder) != 0) {
    GetByteOrderText(info.fileName, nullptr, kLibMacOrder);
    return initial;
  }
  if ((info.flags & kLibPartMissing) != 0) {
    if (!initial) Beep(1);
    return initial;
  }
  return true;
}

SettingsMask OpeningHeightBits(bool height, bool sill, bool head) {
  const int edited = (height ? 1 : 0) + (sill ? 1 : 0) + (head ? 1 : 0);
  if (edited > 1) return 0x4 | 0x8;
  if (head) return 0x800;
  return (height ? 0x4u : 0u) | (sill ? 0x8u : 0u);
}

double TurnAngleDeg(double degrees, double by) {
  double r = degrees + by;
  if (r < 0.0) r += 360.0;
  else if (r > 360.0) r -= 360.0;
  return r;
}

// ---- The shaped inset ----

bool OpeningInsetDlg(double* upper, double* lower, double* side, double width, double height, double* depth,
                     int32_t selCount, int32_t editCount, SettingsMask* mask) {
  if (mask != nullptr) *mask = 0;
  tb::DialogPtr dlg = OpenDlg(kInsetDlg, kPlaceStored);
  if (dlg == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  SetDItemNumText(dlg, kICount, selCount, editCount);
  const double halfH = std::fmax(0.0, height / 2.0), halfW = std::fmax(0.0, width / 2.0);
  SetDItemMax(kIUpper, halfH);
  SetDItemMax(kILower, halfH);
  SetDItemMax(kISide, halfW);
  SetDItemValue(kIUpper, false, std::fmin(*upper, halfH));
  SetDItemValue(kILower, false, std::fmin(*lower, halfH));
  SetDItemValue(kISide, false, std::fmin(*side, halfW));
  SetDItemValue(kIDepth, false, *depth);
  for (int16_t item = kIFirstLabel; item <= kILastLabel; ++item) SetDItemSmallFont(item);
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
  } while (hit != 1 && hit != 2);
  if (hit == 1) {
    *upper = GetDItemValue(kIUpper);
    *lower = GetDItemValue(kILower);
    *side = GetDItemValue(kISide);
    *depth = GetDItemValue(kIDepth);
    if (mask != nullptr) {
      if (IsDItemChanged(kIUpper)) *mask |= 0x40000;
      if (IsDItemChanged(kILower)) *mask |= 0x80000;
      if (IsDItemChanged(kISide)) *mask |= 0x100000;
    }
  }
  CloseDlg();
  return hit == 1;
}

// ---- The dimension marker ----

namespace {

bool FixedFont(int32_t entry) { return entry == 1 || entry == 2; }

}  // namespace

bool OpeningMarkerDlg(OpeningMarkerSettings* marker, int16_t* textPen, int16_t* textFont, double* textSize,
                      double* textAngle, bool* changed, int32_t selCount, int32_t editCount, SettingsMask* mask) {
  if (changed != nullptr) *changed = false;
  if (mask != nullptr) *mask = 0;
  tb::DialogPtr dlg = OpenDlg(kMarkerDlg, kPlaceStored);
  if (dlg == nullptr) {
    CloseDlg();
    Beep(1);
    return false;
  }
  SetDItemNumText(dlg, kMCount, selCount, editCount);
  OpeningMarkerSettings& m = *marker;
  SetDItemValue(m.display != 0 ? kMDisplay1 : kMDisplay0, false, 1);
  char text[16];
  CopyStoredText(m.prefix, sizeof m.prefix, text, sizeof text);
  SetDItemText(kMPrefix, text);
  CopyStoredText(m.text, sizeof m.text, text, sizeof text);
  SetDItemText(kMText, text);
  for (int16_t k = 0; k < 3; ++k) SetDItemValue(static_cast<int16_t>(kMOpt1 + k), false, m.opt[k] != 0 ? 1 : 0);
  for (int16_t k = 0; k < 5; ++k) SetDItemValue(static_cast<int16_t>(kMLen1 + k), false, m.len[k]);
  SetDItemValue(kMLen6, false, m.len6);
  SetDItemValue(kMSize, false, *textSize);
  HideDItem(GetDlgUnitKind() >= 5 ? kMUnitMetric : kMUnitImperial, true);
  SetPenItems(kMTextPen, kMTextPenPop, *textPen);
  SetPenItems(kMMarkPen, kMMarkPenPop, m.pen);
  SetDItemSmallFont(kMSmallLabel);
  const DimTextItems angleItems{kMFont, kMAngle, kMAngleLabel, kMItalic};
  int16_t entry = SetUpDimTextItems(angleItems, *textFont, *textAngle);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 1 || hit == 2) break;
    // Between a fixed and an installed font the angle field and the italic box swap places.
    if (hit == kMFont) DimTextFontHit(angleItems, &entry);
  }
  if (hit == 1) {
    m.pen = GetPenPopup(kMMarkPenPop);
    *textPen = GetPenPopup(kMTextPenPop);
    int16_t font = *textFont;
    if (FontOfDlgFontEntry(entry, &font)) *textFont = font;
    // Unlike the dimension dialogs, an installed font always gives one of its two angles.
    *textAngle = FixedFont(entry) ? GetDItemValue(kMAngle) / kRadToDeg
                 : GetDItemValue(kMItalic) != 0 ? 1.3089969389957472 : 1.5707963267948966;
    *textSize = GetDItemValue(kMSize);
    for (int16_t k = 0; k < 5; ++k) m.len[k] = GetDItemValue(static_cast<int16_t>(kMLen1 + k));
    m.display = GetDItemValue(kMDisplay1) != 0 ? 1 : 0;
    char typed[256] = "";
    GetDItemText(kMPrefix, typed);
    StoreTrimmedText(typed, m.prefix, sizeof m.prefix);
    GetDItemText(kMText, typed);
    StoreTrimmedText(typed, m.text, sizeof m.text);
    m.len6 = GetDItemValue(kMLen6);
    for (int16_t k = 0; k < 3; ++k) m.opt[k] = GetDItemValue(static_cast<int16_t>(kMOpt1 + k)) != 0 ? 1 : 0;
    SettingsMask bits = 0;
    if (IsDItemChanged(kMMarkPen) || IsDItemChanged(kMMarkPenPop)) bits |= 0x2 | 0x4;
    if (IsDItemChanged(kMTextPen) || IsDItemChanged(kMTextPenPop)) bits |= 0x4;
    if (IsDItemChanged(kMSize)) bits |= 0x8;
    for (int16_t k = 0; k < 5; ++k) {
      if (IsDItemChanged(static_cast<int16_t>(kMLen1 + k))) bits |= 0x400u << k;
    }
    if (IsDItemChanged(kMAngle) || IsDItemChanged(kMItalic)) bits |= 0x10;
    if (IsDItemChanged(kMFont)) bits |= 0x20;
    if (IsDItemChanged(kMPrefix)) bits |= 0x100;
    if (IsDItemChanged(kMText)) bits |= 0x40000;
    if (IsDItemChanged(kMLen6)) bits |= 0x80000;
    if (IsDItemChanged(kMDisplay0) || IsDItemChanged(kMDisplay1)) bits |= 0x200;
    for (int16_t k = 0; k < 3; ++k) {
      if (IsDItemChanged(static_cast<int16_t>(kMOpt1 + k))) bits |= 0x8000u << k;
    }
    if (mask != nullptr) *mask = bits;
    if (changed != nullptr) *changed = bits != 0;
  }
  CloseDlg();
  // A font the list lacked was added for this dialog only.
  RebuildFontList();
  return hit == 1;
}

// ---- The previews ----

namespace {

// The preview's part, pen and identifier from the dialog: the pen of the pen pop-up, negated unless
// one pen is chosen; the identifier item's text copied to the state (at most 15 characters).
LibPreviewArgs PreviewArgsOf(tb::DialogPtr dialog, int16_t item, LibSetDlgState* state, int32_t part, int16_t kind,
                             int16_t penPopup, int16_t onePen, int16_t idItem) {
  LibPreviewArgs a;
  a.part = part;
  a.kind = kind;
  a.rect = DItemRectOf(dialog, item);
  const int16_t pen = GetPenPopup(penPopup);
  a.pen = GetDItemValue(onePen) != 0 ? pen : static_cast<int16_t>(-pen);
  char id[256] = "";
  GetDItemText(idItem, id);
  std::memset(state->idText, 0, sizeof state->idText);
  std::memcpy(state->idText, id, std::min(std::strlen(id), sizeof state->idText - 1));
  return a;
}

}  // namespace

// ---- Objects and lamps ----

namespace {

struct SymbDlg {
  LibSetDlgState state;
  ParChangeFlags flags;
  Nominal nominal;
  double scaleA = 1.0, scaleB = 1.0;
  double lastA = 0.0, lastB = 0.0;
  double storyLevel = 0.0;
  int32_t chosen = 0;
  int16_t kind = 3;
  bool partChosen = false;  // the user chose another part
  // Tool defaults only: the preview's hotspots (Coords, model units from the placement point) and
  // the one chosen as the insertion point (1-based; 0 none; -1 still to be found at anchorWanted).
  bool toolMode = false;
  tb::Handle anchors = nullptr;
  int32_t anchorIndex = -1;
  Coord anchorWanted{0.0, 0.0};
};
SymbDlg* gSymb = nullptr;

// The anchor list's entry at the point (within 0.0001), 0 when none is there.
int32_t FindAnchor(tb::Handle anchors, Coord at) {
  const int32_t count = Size(anchors) / static_cast<int32_t>(sizeof(Coord));
  for (int32_t i = 0; i < count; ++i) {
    Coord c{};
    std::memcpy(&c, *anchors + i * static_cast<int32_t>(sizeof(Coord)), sizeof c);
    if (std::fabs(c.x - at.x) <= kSame && std::fabs(c.y - at.y) <= kSame) return i + 1;
  }
  return 0;
}

// The preview item: the chosen part with the dialog's pen, sizes, angle and mirror.
void DrawSymbPreview(tb::DialogPtr dialog, int16_t item) {
  if (gSymb == nullptr) return;
  SymbDlg* d = gSymb;
  LibPreviewArgs a = PreviewArgsOf(dialog, item, &d->state, d->chosen, d->kind, kSPenPop, kSPenOne, kSId);
  a.angleDeg = GetDItemValue(kSAngle);
  a.sizeA = GetDItemValue(kSSizeA);
  a.sizeB = GetDItemValue(kSSizeB);
  a.scaleA = d->nominal.a > kSame ? a.sizeA / d->nominal.a : 1.0;
  a.scaleB = d->nominal.b > kSame ? a.sizeB / d->nominal.b : 1.0;
  a.scaleMode = true;
  a.mirrored = GetDItemValue(kSMirror) != 0;
  a.mode = SymbPreviewMode();
  a.firstValue = GetDItemValue(kSElev);
  a.value7 = GetDItemShort(kSValue7);
  a.anchors = d->toolMode ? d->anchors : nullptr;
  DrawLibPreview(&d->state, a);
  if (!d->toolMode) return;
  // The insertion point the tool has (or the placement point of a newly chosen part) is marked once
  // the preview has shown where the hotspots lie.
  if (d->anchorIndex < 0 && Size(d->anchors) > 0) d->anchorIndex = FindAnchor(d->anchors, d->anchorWanted);
  DrawAnchorMark(a.rect, d->chosen, 0, d->anchorIndex, d->anchors, a.mode);
}

void SymbElevProc(int16_t item, double, double value) {
  if (gSymb == nullptr) return;
  if (item == kSElev) SetDItemValue(kSElevAbs, false, value + gSymb->storyLevel);
  else SetDItemValue(kSElev, false, value - gSymb->storyLevel);
}

// Builds the list and the sizes for a part; initial keeps the element's values and scale factors.
bool SwitchLibPart(SymbDlg* d, int16_t kind, int32_t part, bool initial, tb::Handle elemPars, const SymbSettings& s) {
  if (!CheckLibPartUsable(part, initial)) return false;
  if (!initial) {
    FreeLibPreviewCache(&d->state);
    d->state.selRow = -1;
    d->state.editItem = 0;
    // Another part starts with its placement point as the insertion point.
    d->anchorIndex = -1;
    d->anchorWanted = Coord{0.0, 0.0};
  }
  BuildParList(&d->state, part, initial, kind, elemPars);
  d->scaleA = initial && std::fabs(s.sizeX) >= 1e-100 ? std::fabs(s.sizeX) : 1.0;
  d->scaleB = initial && std::fabs(s.sizeY) >= 1e-100 ? std::fabs(s.sizeY) : 1.0;
  GetLibPartNominalSizes(part, &d->nominal.a, &d->nominal.b);
  if (part <= 0) d->nominal = Nominal{};
  LoadedLibPartInfo info{};
  GetLoadedLibPart(part, &info);
  const bool scripted = part > 0 && (info.flags & kLibPartHasScript2D) != 0;
  if (!initial && !scripted) {
    // A newly chosen part starts at its default sizes.
    double da = d->nominal.a, db = d->nominal.b;
    tb::Handle recs = ReadPartParRecords(part, nullptr, nullptr);
    const int32_t aAt = FindParRecord(recs, 0), bAt = FindParRecord(recs, 1);
    if (aAt >= 0 && bAt >= 0) da = ParRecordValue(*recs + aAt), db = ParRecordValue(*recs + bAt);
    KillHdl(&recs);
    d->scaleA = d->nominal.a > kSame ? da / d->nominal.a : 1.0;
    d->scaleB = d->nominal.b > kSame ? db / d->nominal.b : 1.0;
  }
  SetDItemValue(kSSizeA, false, d->scaleA * d->nominal.a);
  SetDItemValue(kSSizeB, false, d->scaleB * d->nominal.b);
  SetDItemValue(kSAngle, false, s.angle * kRadToDeg);
  SetDItemValue(kSElev, false, s.elev);
  SetDItemValue(kSElevAbs, false, s.elev + d->storyLevel);
  SetDItemValue(kSMirror, false, s.mirror != 0 ? 1 : 0);
  for (int16_t item : {kSSizeA, kSSizeB}) {
    const double nominal = item == kSSizeA ? d->nominal.a : d->nominal.b;
    if (scripted || nominal >= kSame) {
      SetDItemMin(item, scripted ? 0.0 : 0.001);
      SetDItemMax(item, 1000000.0);
    } else {
      SetDItemMin(item, 0.0);
      SetDItemMax(item, 0.0);
      (item == kSSizeA ? d->scaleA : d->scaleB) = 1.0;
    }
  }
  d->lastA = GetDItemValue(kSSizeA);
  d->lastB = GetDItemValue(kSSizeB);
  return true;
}

}  // namespace

bool LibPartSettingsDlg(int16_t kind, int16_t partKind, int32_t* partIndex, SymbSettings* settings, tb::Handle elemPars,
                        int32_t selCount, int32_t editCount, SettingsMask* mask, ParChangeFlags* parFlags) {
  if (mask != nullptr) *mask = 0;
  if (parFlags != nullptr) std::memset(parFlags, 0, sizeof *parFlags);
  if (kind != 3 && kind != 4) return false;
  auto* d = new (std::nothrow) SymbDlg();
  if (d == nullptr) return false;
  InitLibSetDlgState(&d->state);
  if (SymbPreviewMode() == 0) SymbPreviewMode() = 1;
  tb::DialogPtr dlg = OpenDlg(kind == 3 ? kObjectDlg : kLampDlg, kPlaceStored);
  if (dlg == nullptr) {
    CloseDlg();
    DoneLibSetDlgState(&d->state);
    delete d;
    Beep(1);
    return false;
  }
  gSymb = d;
  d->kind = kind;
  const SymbSettings in = *settings;
  d->toolMode = selCount == 0;
  if (d->toolMode) {
    d->anchors = tb::NewHandle(0);
    d->anchorWanted = in.anchorOffs;
  }
  SetDItemNumText(dlg, kSCount, selCount, editCount);
  ShowKindName(kSKindName, partKind);
  SetDItemValue(kSValue7, false, in.material);
  tb::Handle layers = nullptr;
  if (!OpenDlgLayerList(kSLayers, in.layer, 6, &layers)) {
    gSymb = nullptr;
    DoneLibSetDlgState(&d->state);
    delete d;
    return false;
  }
  char id[kIdTextSize];
  CopyStoredText(in.name.text, sizeof in.name.text, id, sizeof id);
  SetDItemSmallFont(kSId);
  SetDItemText(kSId, id);
  std::memcpy(d->state.idText, id, sizeof d->state.idText);
  d->storyLevel = GetCurStoryLevel();
  AppendStoryNumber(kSStoryLabel);
  SetDItemValue(in.penUse == 1 ? kSPenOne : kSPenOwn, false, 1);
  SetPenItems(kSPen, kSPenPop, in.pen);
  SetDItemValue(kSKeepProp, false, 0);
  for (int16_t item : {kSElev, kSElevAbs}) SetDItemProc(item, SymbElevProc);
  SetDItemValue(kSFlag53, false, in.name.flags[0]);
  SetDItemValue(kSFlag54, false, in.name.flags[1]);
  SetDItemValue(kSFlag55, false, in.name.flags[2]);
  NewParList(&d->state, ParListItems{kSParList, kSParBase, kSParBase, kSParBase + 6, kSParBase + 7});
  InitAttrPopups(&d->state, kSParBase + 6);
  // The layer list of the settings library shows the layer modes of what the dialog places.
  SetObjSelElemType(DefaultToolOfKind(kind), 0);
  d->chosen = *partIndex;
  ShowLibPartName(partKind, d->chosen, kSPart);
  if (!SwitchLibPart(d, kind, d->chosen, true, elemPars, in)) SwitchLibPart(d, kind, 0, true, elemPars, in);
  EnableSettingsOK(kSLayers, layers, kSymbLayerType, selCount, editCount);
  SetDItemDrawProc(kSPreview, DrawSymbPreview);
  SetDItemValue(kSPreviewMode, false, SymbPreviewMode());
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(LibDlgFilter, &hit);
    if (hit == 2) break;
    auto choose = [&](int32_t part) {
      if (part == d->chosen) return;
      if (SwitchLibPart(d, kind, part, false, elemPars, in)) {
        d->chosen = part;
        d->partChosen = true;
      }
      ShowLibPartName(partKind, d->chosen, kSPart);
    };
    switch (hit) {
      case kSPart: {
        // The menu is rebuilt once: by the switch to another part, or here to show the choice again.
        int32_t part = d->chosen;
        if (DoLibPartPopup(kSPart, partKind, &part) && part != d->chosen) choose(part);
        else ShowLibPartName(partKind, d->chosen, kSPart);
        break;
      }
      case kReloadLinkedItem: {
        int32_t part = d->chosen;
        bool changed = false;
        ReloadLinkedParts(dlg, kSPart, partKind, d->chosen, &part, &changed, &d->state);
        if (part != d->chosen) choose(part);
        break;
      }
      case kSNext:
      case kSPrev: {
        const int32_t next =
            hit == kSNext ? NextLibPartOfKind(partKind, d->chosen) : PrevLibPartOfKind(partKind, d->chosen);
        if (next == 0) Beep(1);
        else choose(next);
        break;
      }
      case kSPreviewMode:
        // The view the preview shows, kept for the next opening of the dialog.
        SymbPreviewMode() = static_cast<int16_t>(GetDItemLong(kSPreviewMode));
        break;
      case kSTurnLeft:
      case kSTurnRight:
        SetDItemValue(kSAngle, true, TurnAngleDeg(GetDItemValue(kSAngle), hit == kSTurnLeft ? -90.0 : 90.0));
        break;
      case kSPreview: {
        // Tool defaults: a click on a hotspot of the symbol makes it the insertion point; the
        // squares are moved in place, the preview is not drawn again.
        tb::Point where{};
        tb::SetPort(dlg);
        tb::GetMouse(&where);
        if (d->toolMode && d->anchorIndex < 0) d->anchorIndex = 0;
        PickAnchorHotspot(d->chosen, selCount, where, &d->anchorIndex, DItemRectOf(dlg, kSPreview), d->anchors,
                          SymbPreviewMode());
        break;
      }
      case kSParList: {
        tb::Point where{};
        tb::SetPort(dlg);
        tb::GetMouse(&where);
        bool changed = false;
        ParListClick(&d->state, &d->flags, where, &changed);
        break;
      }
      case kSParBase:
      case kSParBase + 1:
      case kSParBase + 2:
      case kSParBase + 3:
      case kSParBase + 6:
      case kSParBase + 7: StoreParEdit(&d->state, &d->flags, false); break;
      case kSSizeA:
      case kSSizeB: {
        const double a = GetDItemValue(kSSizeA), b = GetDItemValue(kSSizeB);
        if (GetDItemValue(kSKeepProp) != 0) {
          if (hit == kSSizeA && d->lastA > kSame) SetDItemValue(kSSizeB, false, b * a / d->lastA);
          if (hit == kSSizeB && d->lastB > kSame) SetDItemValue(kSSizeA, false, a * b / d->lastB);
        }
        d->lastA = GetDItemValue(kSSizeA);
        d->lastB = GetDItemValue(kSSizeB);
        break;
      }
      default: break;
    }
    EnableSettingsOK(kSLayers, layers, kSymbLayerType, selCount, editCount);
    if (hit == 1) break;
    if (hit == kSPreview) continue;
    // The preview follows every change; it runs the part's script only when the list, the sizes or
    // the identifier changed.
    tb::SetPort(dlg);
    DrawSymbPreview(dlg, kSPreview);
  }
  const bool ok = hit == 1;
  if (ok) {
    // A pending edit of the list counts.
    StoreParEdit(&d->state, &d->flags, false);
    SymbSettings& s = *settings;
    SettingsMask m = 0;
    *partIndex = d->chosen;
    if (d->partChosen) m |= 0x2;
    if (IsDItemChanged(kSPen) || IsDItemChanged(kSPenPop)) m |= 0x40;
    s.pen = GetPenPopup(kSPenPop);
    if (IsDItemChanged(kSPenOwn) || IsDItemChanged(kSPenOne)) m |= 0x80;
    s.penUse = GetDItemValue(kSPenOne) != 0 ? 1 : 0;
    if (IsDItemChanged(kSLayers)) m |= 0x400;
    s.layer = ChosenDlgLayer(kSLayers, layers, s.layer);
    if (IsDItemChanged(kSValue7)) m |= 0x100;
    s.material = GetDItemShort(kSValue7);
    char text[256] = "";
    GetDItemText(kSId, text);
    if (IsDItemChanged(kSId)) m |= 0x200;
    char stored[kIdTextSize];
    StoreIdText(text, stored);
    std::memset(s.name.text, 0, sizeof s.name.text);
    std::memcpy(s.name.text, stored, sizeof stored);
    const int16_t flagItems[3] = {kSFlag53, kSFlag54, kSFlag55};
    for (int k = 0; k < 3; ++k) {
      if (IsDItemChanged(flagItems[k])) m |= 0x2000u << k;
      s.name.flags[k] = GetDItemValue(flagItems[k]) != 0 ? 1 : 0;
    }
    if (d->chosen > 0) {
      if (IsDItemChanged(kSSizeA)) m |= 0x4;
      if (IsDItemChanged(kSSizeB)) m |= 0x8;
      if (IsDItemChanged(kSAngle) || IsDItemChanged(kSTurnLeft) || IsDItemChanged(kSTurnRight)) m |= 0x10;
      if (IsDItemChanged(kSElev) || IsDItemChanged(kSElevAbs)) m |= 0x20;
      if (IsDItemChanged(kSMirror)) m |= 0x800;
      double sa = d->nominal.a > kSame ? GetDItemValue(kSSizeA) / d->nominal.a : 1.0;
      double sb = d->nominal.b > kSame ? GetDItemValue(kSSizeB) / d->nominal.b : 1.0;
      s.sizeX = sa < kSame ? kSame : sa;
      s.sizeY = sb < kSame ? kSame : sb;
      double angle = GetDItemValue(kSAngle) / kRadToDeg;
      if (angle < 0.0) angle += 2.0 * kPi;
      s.angle = angle;
      s.elev = GetDItemValue(kSElev);
      s.mirror = GetDItemValue(kSMirror) > 0 ? 1 : 0;
      CopyParsToElem(&d->state, elemPars);
    }
    // Tool defaults: the hotspot chosen in the preview, as the symbol now lies, is the insertion
    // point; without one shown (another view, no part) the tool keeps its offset.
    Coord anchor{};
    if (d->toolMode && d->chosen > 0 && d->anchorIndex > 0 &&
        d->anchorIndex <= Size(d->anchors) / static_cast<int32_t>(sizeof(Coord))) {
      std::memcpy(&anchor, *d->anchors + (d->anchorIndex - 1) * static_cast<int32_t>(sizeof(Coord)), sizeof anchor);
      s.anchorOffs = anchor;
    } else if (d->toolMode && d->chosen <= 0) {
      s.anchorOffs = Coord{0.0, 0.0};
    }
    if (mask != nullptr) *mask = m;
    if (parFlags != nullptr) *parFlags = d->flags;
  }
  gSymb = nullptr;
  if (d->anchors != nullptr) tb::DisposeHandle(d->anchors);
  FreeLibPartMenu();
  DoneLibSetDlgState(&d->state);
  CloseSettingsDlg(&layers);
  delete d;
  return ok;
}

namespace {

// The part kind of a dialog opened on a part: the kind an add-on registered when the part is one of
// its kind of that base, else the base kind itself.
int16_t PartKindOfPart(int16_t kind, int32_t partIndex) {
  LoadedLibPartInfo info{};
  if (partIndex > 0 && GetLoadedLibPart(partIndex, &info) && info.kind == kind && IsAddOnPartKind(info.searchKind)) {
    return info.searchKind;
  }
  return kind;
}

}  // namespace

bool LibPartSettingsDlg(int16_t kind, int32_t* partIndex, SymbSettings* settings, tb::Handle elemPars,
                        int32_t selCount, int32_t editCount, SettingsMask* mask, ParChangeFlags* parFlags) {
  const int16_t partKind = partIndex != nullptr ? PartKindOfPart(kind, *partIndex) : kind;
  return LibPartSettingsDlg(kind, partKind, partIndex, settings, elemPars, selCount, editCount, mask, parFlags);
}

// ---- Doors and windows ----

namespace {

struct OpeningDlg {
  LibSetDlgState state;
  ParChangeFlags flags;
  int32_t chosen = 0;
  bool partChosen = false;
  bool heightEdited = false, sillEdited = false, headEdited = false;
  // Bit 0 of the flags: the opening's outline flag (its outline drawn, its hole a plain cut). An
  // opening without a part always has it; with a part it keeps the value it came with.
  uint16_t partFlags = 0, givenFlags = 0;
  // The inset: its mode (0 none, 1 plain, 2 shaped), the last depth that was not 0, the three shape
  // values and what the shape dialog changed.
  int16_t insetMode = 0, shownMode = 0;  // now and at opening
  double lastDepth = 0.0;
  double upper = 0.0, lower = 0.0, side = 0.0;
  SettingsMask shapeMask = 0;
  int16_t kind = 1;
  bool mirror = false;  // the preview's
};

// Shows an inset mode; no inset has no depth, an inset without one takes the last depth.
void ShowInsetMode(OpeningDlg* d, int16_t mode) {
  d->insetMode = mode;
  SetDItemValue(kOInsetMode, false, mode + 1);
  if (mode == 0) {
    SetDItemValue(kODepth, false, 0.0);
  } else if (std::fabs(GetDItemValue(kODepth)) < kSame && d->lastDepth > kSame) {
    SetDItemValue(kODepth, false, d->lastDepth);
  }
}
OpeningDlg* gOpening = nullptr;

// The preview item: the chosen door or window at the dialog's width and height, with its pen.
void DrawOpeningPreview(tb::DialogPtr dialog, int16_t item) {
  if (gOpening == nullptr) return;
  OpeningDlg* d = gOpening;
  LibPreviewArgs a = PreviewArgsOf(dialog, item, &d->state, d->chosen, d->kind, kOPenPop, kOPenOne, kOId);
  a.sizeA = GetDItemValue(kOWidth);
  a.sizeB = GetDItemValue(kOHeight);
  a.scaleMode = false;
  a.angleDeg = d->state.rotated180 ? 180.0 : 0.0;
  a.mirrored = d->mirror;
  a.mode = OpeningPreviewMode();
  a.firstValue = GetDItemValue(kOSill);
  a.secondValue = GetDItemValue(kODepth);
  a.value7 = GetDItemShort(kOValue7);
  if (d->insetMode == 2) {
    a.inset[0] = d->upper;
    a.inset[1] = d->lower;
    a.inset[2] = d->side;
  }
  DrawLibPreview(&d->state, a);
}

// Height and sill give the head; the head moves the sill.
void OpeningHeightProc(int16_t item, double oldValue, double newValue) {
  if (gOpening == nullptr || std::fabs(oldValue - newValue) <= 0.0) return;
  if (item == kOHeight || item == kOSill) {
    SetDItemValue(kOHead, false, GetDItemValue(kOHeight) + GetDItemValue(kOSill));
    (item == kOHeight ? gOpening->heightEdited : gOpening->sillEdited) = true;
  } else if (item == kOHead) {
    SetDItemValue(kOSill, false, newValue - GetDItemValue(kOHeight));
    gOpening->headEdited = true;
  }
}

void ShowFlagRadios(int16_t flags) {
  const int16_t item = (flags & 6) == 0 ? kOFlagNone : (flags & 4) != 0 ? kOFlagBoth : kOFlagOne;
  SetDItemValue(item, false, 1);
}

bool SwitchOpeningPart(OpeningDlg* d, int16_t kind, int32_t part, bool initial, tb::Handle elemPars,
                       const OpeningSettings& s) {
  if (!CheckLibPartUsable(part, initial)) return false;
  if (!initial) FreeLibPreviewCache(&d->state);
  BuildParList(&d->state, part, initial, kind, elemPars);
  d->partFlags = static_cast<uint16_t>(part == 0 ? d->givenFlags | 1 : d->givenFlags);
  if (initial) {
    SetDItemValue(kOWidth, false, s.width);
    SetDItemValue(kOHeight, false, s.height <= kSame ? 0.8 : s.height);
    SetDItemValue(kOSill, false, s.sill);
  } else if (part > 0) {
    // The part's default A and B become the width and height.
    tb::Handle recs = ReadPartParRecords(part, nullptr, nullptr);
    const int32_t aAt = FindParRecord(recs, 0), bAt = FindParRecord(recs, 1);
    if (aAt >= 0 && bAt >= 0) {
      const double a = ParRecordValue(*recs + aAt), b = ParRecordValue(*recs + bAt);
      if (GetDItemMax(kOWidth) > a) SetDItemValue(kOWidth, false, a);
      if (GetDItemMax(kOHeight) > b && b > kSame) SetDItemValue(kOHeight, false, b);
    }
    KillHdl(&recs);
  }
  SetDItemValue(kOHead, false, GetDItemValue(kOHeight) + GetDItemValue(kOSill));
  return true;
}

}  // namespace

bool OpeningSettingsDlg(int16_t kind, int16_t partKind, int32_t* partIndex, OpeningSettings* settings,
                        tb::Handle elemPars, int32_t selCount, int32_t editCount, SettingsMask* mask,
                        ParChangeFlags* parFlags, bool* turn, const OpeningMarkerEdit* marker, SettingsMask* markerMask) {
  if (mask != nullptr) *mask = 0;
  if (markerMask != nullptr) *markerMask = 0;
  if (turn != nullptr) *turn = false;
  if (parFlags != nullptr) std::memset(parFlags, 0, sizeof *parFlags);
  if (kind != 1 && kind != 2) return false;
  auto* d = new (std::nothrow) OpeningDlg();
  if (d == nullptr) return false;
  InitLibSetDlgState(&d->state);
  if (OpeningPreviewMode() == 0) OpeningPreviewMode() = 1;
  tb::DialogPtr dlg = OpenDlg(kind == 1 ? kDoorDlg : kWindowDlg, kPlaceStored);
  if (dlg == nullptr) {
    CloseDlg();
    DoneLibSetDlgState(&d->state);
    delete d;
    Beep(1);
    return false;
  }
  gOpening = d;
  d->kind = kind;
  const OpeningSettings in = *settings;
  d->mirror = in.mirror != 0;
  d->givenFlags = static_cast<uint16_t>(in.flags & 1);
  SetDItemNumText(dlg, kOCount, selCount, editCount);
  ShowKindName(kOKindName, partKind);
  SetDItemValue(kOValue7, false, in.value7);
  char id[kIdTextSize];
  CopyStoredText(in.id, sizeof in.id, id, sizeof id);
  SetDItemSmallFont(kOId);
  SetDItemText(kOId, id);
  SetDItemValue(in.penMode == 1 ? kOPenOne : kOPenOwn, false, 1);
  SetPenItems(kOPen, kOPenPop, in.pen);
  SetDItemValue(kODepth, false, in.insetDepth);
  // Tool defaults keep their mode; a placed opening has an inset when it has a depth.
  d->insetMode = selCount <= 0 ? std::clamp<int16_t>(in.insetMode, 0, 2)
                 : std::fabs(in.insetDepth) < kSame ? 0
                 : in.insetShaped != 0 ? 2 : 1;
  d->lastDepth = in.insetDepth;
  if (selCount > 0 && std::fabs(in.insetDepth) < kSame) {
    OpeningSettings def{};
    GetLibDefault(partKind, nullptr, nullptr, &def);
    d->lastDepth = def.insetDepth;
  }
  d->upper = in.insetV1;
  d->lower = in.insetV2;
  d->side = in.insetH;
  d->shownMode = d->insetMode;
  ShowInsetMode(d, d->insetMode);
  for (int16_t item : {kOHeight, kOSill, kOHead}) SetDItemProc(item, OpeningHeightProc);
  NewParList(&d->state, ParListItems{kOParList, kOParBase, kOParBase, kOParBase + 6, kOParBase + 7});
  InitAttrPopups(&d->state, kOParBase + 6);
  SetObjSelElemType(DefaultToolOfKind(kind), 0);
  d->chosen = *partIndex;
  ShowLibPartName(partKind, d->chosen, kOPart);
  if (!SwitchOpeningPart(d, kind, d->chosen, true, elemPars, in)) SwitchOpeningPart(d, kind, 0, true, elemPars, in);
  ShowFlagRadios(in.flags);
  // Turning around is a change of placed openings, not a setting of the tool.
  SetDItemValue(kOTurn, false, 0);
  GrayDItem(kOTurn, selCount <= 0);
  GrayDItem(1, selCount > 0 && editCount < 1);
  GrayDItem(kOMarker, marker == nullptr);
  OpeningMarkerSettings savedMarker{};
  int16_t savedPen = 0, savedFont = 0;
  double savedSize = 0.0, savedAngle = 0.0;
  bool markerSaved = false;
  SettingsMask markerBits = 0;
  SetDItemDrawProc(kOPreview, DrawOpeningPreview);
  SetDItemValue(kOPreviewMode, false, OpeningPreviewMode());
  SetDItemValue(kOPreviewTurn, false, d->state.rotated180 ? 1 : 0);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(LibDlgFilter, &hit);
    if (hit == 2) break;
    auto choose = [&](int32_t part) {
      if (part != d->chosen && SwitchOpeningPart(d, kind, part, false, elemPars, in)) {
        d->chosen = part;
        d->partChosen = true;
      }
      ShowLibPartName(partKind, d->chosen, kOPart);
    };
    switch (hit) {
      case kOPart: {
        // The menu is rebuilt once: by the switch to another part, or here to show the choice again.
        int32_t part = d->chosen;
        if (DoLibPartPopup(kOPart, partKind, &part) && part != d->chosen) choose(part);
        else ShowLibPartName(partKind, d->chosen, kOPart);
        break;
      }
      case kReloadLinkedItem: {
        int32_t part = d->chosen;
        bool changed = false;
        ReloadLinkedParts(dlg, kOPart, partKind, d->chosen, &part, &changed, &d->state);
        if (part != d->chosen) choose(part);
        break;
      }
      case kONoPart: choose(0); break;
      case kOPreviewMode:
        // The view the preview shows, kept for the next opening of the dialog.
        OpeningPreviewMode() = static_cast<int16_t>(GetDItemLong(kOPreviewMode));
        break;
      case kOPreviewTurn:
        // The preview seen from the other side: only the box changes.
        d->state.rotated180 = !d->state.rotated180;
        SetDItemValue(kOPreviewTurn, false, d->state.rotated180 ? 1 : 0);
        break;
      case kONext:
      case kOPrev: {
        const int32_t next =
            hit == kONext ? NextLibPartOfKind(partKind, d->chosen) : PrevLibPartOfKind(partKind, d->chosen);
        if (next == 0 || next == d->chosen) Beep(1);
        else choose(next);
        break;
      }
      case kOParList: {
        tb::Point where{};
        tb::SetPort(dlg);
        tb::GetMouse(&where);
        bool changed = false;
        ParListClick(&d->state, &d->flags, where, &changed);
        break;
      }
      case kOParBase:
      case kOParBase + 1:
      case kOParBase + 2:
      case kOParBase + 3:
      case kOParBase + 6:
      case kOParBase + 7: StoreParEdit(&d->state, &d->flags, false); break;
      case kODepth: {
        const double depth = GetDItemValue(kODepth);
        if (std::fabs(depth) > kSame) d->lastDepth = depth;
        else if (d->insetMode != 0) ShowInsetMode(d, 0);
        break;
      }
      case kOMarker: {
        if (marker == nullptr) {
          Beep(1);
          break;
        }
        if (!markerSaved) {
          // Kept for Cancel: the marker dialog changes the values in place.
          savedMarker = *marker->marker;
          savedPen = *marker->textPen, savedFont = *marker->textFont;
          savedSize = *marker->textSize, savedAngle = *marker->textAngle;
          markerSaved = true;
        }
        SettingsMask bits = 0;
        bool markerChanged = false;
        if (OpeningMarkerDlg(marker->marker, marker->textPen, marker->textFont, marker->textSize, marker->textAngle,
                             &markerChanged, selCount, editCount, &bits)) {
          marker->marker->present = 1;
          markerBits |= bits;
        }
        break;
      }
      case kOInsetMode: ShowInsetMode(d, static_cast<int16_t>(std::clamp<int32_t>(GetDItemShort(kOInsetMode), 1, 3) - 1)); break;
      case kOInsetShape: {
        if (d->insetMode != 2) ShowInsetMode(d, 2);
        double depth = GetDItemValue(kODepth);
        SettingsMask shape = 0;
        if (OpeningInsetDlg(&d->upper, &d->lower, &d->side, GetDItemValue(kOWidth), GetDItemValue(kOHeight), &depth,
                            selCount, editCount, &shape)) {
          d->shapeMask |= shape;
          if (std::fabs(depth - GetDItemValue(kODepth)) > 0.0) SetDItemValue(kODepth, false, depth);
          if (std::fabs(depth) > kSame) d->lastDepth = depth;
          else ShowInsetMode(d, 0);
        }
        break;
      }
      default: break;
    }
    if (hit == 1) break;
    tb::SetPort(dlg);
    DrawOpeningPreview(dlg, kOPreview);
  }
  const bool ok = hit == 1;
  if (ok) {
    StoreParEdit(&d->state, &d->flags, false);
    OpeningSettings& s = *settings;
    SettingsMask m = 0;
    *partIndex = d->chosen;
    if (d->partChosen) m |= 0x1;
    if (IsDItemChanged(kOWidth)) m |= 0x2;
    // The three heights set each other: only what the user typed counts as edited.
    m |= OpeningHeightBits(d->heightEdited, d->sillEdited, d->headEdited);
    if (IsDItemChanged(kODepth)) m |= 0x10;
    if (IsDItemChanged(kOPen) || IsDItemChanged(kOPenPop)) m |= 0x20;
    if (IsDItemChanged(kOPenOwn) || IsDItemChanged(kOPenOne)) m |= 0x40;
    if (IsDItemChanged(kOValue7)) m |= 0x80;
    if (IsDItemChanged(kOId)) m |= 0x100;
    if (IsDItemChanged(kOFlagBoth) || IsDItemChanged(kOFlagOne) || IsDItemChanged(kOFlagNone) ||
        (d->partFlags & 1) != (s.flags & 1))
      m |= 0x200;
    s.pen = GetPenPopup(kOPenPop);
    s.penMode = GetDItemValue(kOPenOne) != 0 ? 1 : 0;
    s.value7 = GetDItemShort(kOValue7);
    char text[256] = "";
    GetDItemText(kOId, text);
    StoreIdText(text, s.id);
    int16_t flags = static_cast<int16_t>(d->partFlags & 1);
    if (GetDItemValue(kOFlagBoth) != 0) flags |= 6;
    else if (GetDItemValue(kOFlagOne) != 0) flags |= 2;
    s.flags = flags;
    s.width = GetDItemValue(kOWidth);
    s.height = GetDItemValue(kOHeight);
    s.sill = GetDItemValue(kOSill);
    s.insetDepth = GetDItemValue(kODepth);
    // No depth is no inset; the tool keeps its last depth for the next inset.
    int16_t mode = d->insetMode;
    if (std::fabs(s.insetDepth) < kSame) {
      mode = 0;
      if (selCount <= 0) s.insetDepth = d->lastDepth;
    }
    if (mode != d->shownMode) m |= 0x10000;
    s.insetMode = mode;
    s.insetShaped = mode == 2 ? 1 : 0;
    s.insetV1 = d->upper;
    s.insetV2 = d->lower;
    s.insetH = d->side;
    m |= d->shapeMask;
    CopyParsToElem(&d->state, elemPars);
    if (mask != nullptr) *mask = m;
    if (parFlags != nullptr) *parFlags = d->flags;
    if (turn != nullptr) *turn = selCount > 0 && GetDItemValue(kOTurn) != 0;
    if (markerMask != nullptr) *markerMask = markerBits;
  } else if (markerSaved) {
    *marker->marker = savedMarker;
    *marker->textPen = savedPen, *marker->textFont = savedFont;
    *marker->textSize = savedSize, *marker->textAngle = savedAngle;
  }
  gOpening = nullptr;
  FreeLibPartMenu();
  DoneLibSetDlgState(&d->state);
  CloseDlg();
  delete d;
  return ok;
}

bool OpeningSettingsDlg(int16_t kind, int32_t* partIndex, OpeningSettings* settings, tb::Handle elemPars,
                        int32_t selCount, int32_t editCount, SettingsMask* mask, ParChangeFlags* parFlags,
                        bool* turn, const OpeningMarkerEdit* marker, SettingsMask* markerMask) {
  const int16_t partKind = partIndex != nullptr ? PartKindOfPart(kind, *partIndex) : kind;
  return OpeningSettingsDlg(kind, partKind, partIndex, settings, elemPars, selCount, editCount, mask, parFlags, turn,
                            marker, markerMask);
}

// ---- Tool defaults ----

void LibToolSettings(int16_t tool) {
  constexpr int16_t kRoomToolCode = 19;
  if (tool == kRoomToolCode) {
    RoomToolSettingsDlg();
    return;
  }
  int16_t kind = tool == 5 ? 2 : tool == 6 ? 1 : tool == 7 ? 3 : tool == 8 ? 4 : 0;
  // The tool's default record: the kind's own, or for an add-on's tool the record of the part kind
  // it registered, whose base kind picks the dialog.
  int16_t id = kind;
  if (kind == 0) {
    constexpr int16_t kFirstAddOnTool = 27;
    int16_t base = 0;
    if (tool < kFirstAddOnTool || !FindLibDefaultByTool(tool, nullptr, &id, &base, nullptr) || base < 1 || base > 4) {
      Beep(1);
      return;
    }
    kind = base;
  }
  if (kind >= 3) {
    // The dialog works on copies: the record changes only when it is confirmed.
    tb::Handle stored = nullptr;
    int32_t part = 0;
    SymbSettings work{};
    GetLibDefault(id, &stored, &part, &work);
    const int32_t size = stored != nullptr ? GetHdlSize(stored) : 0;
    tb::Handle pars = NewHdl(size);
    if (pars == nullptr) return;
    if (size > 0) std::memcpy(*pars, *stored, static_cast<size_t>(size));
    if (LibPartSettingsDlg(kind, id, &part, &work, pars, 0, 0, nullptr, nullptr)) SetLibDefault(id, pars, &part, &work);
    KillHdl(&pars);
    return;
  }
  OpeningSettings s{};
  int32_t part = 0;
  tb::Handle stored = nullptr;
  GetLibDefault(id, &stored, &part, &s);
  s.id[sizeof s.id - 1] = 0;
  const int32_t size = stored != nullptr ? GetHdlSize(stored) : 0;
  tb::Handle pars = NewHdl(size);
  if (pars == nullptr) return;
  if (size > 0) std::memcpy(*pars, *stored, static_cast<size_t>(size));
  // The marker's text takes the text values every dimension tool shares; all change only on OK.
  OpeningMarkerSettings marker{};
  GetLibDefaultMarker(id, &marker);
  DimTextSettings text = ToolDefaults().dimText;
  const OpeningMarkerEdit edit{&marker, &text.textPen, &text.textFont, &text.textSize, &text.textSlant};
  if (OpeningSettingsDlg(kind, id, &part, &s, pars, 0, 0, nullptr, nullptr, nullptr, &edit, nullptr)) {
    SetLibDefault(id, pars, &part, &s);
    SetLibDefaultMarker(id, marker);
    ToolDefaults().dimText = text;
  }
  KillHdl(&pars);
}

// ---- The part pop-up ----

namespace {

constexpr uint16_t kEntryCommand = 0x00C0, kEntrySeparator = 0x8000, kEntryFolder = 0x0068, kEntryPath = 0x00E8,
                   kEntryFirstPart = 0x0100, kEntryLastPart = 0x0200, kEntryNoChoice = 0x0008;
constexpr int16_t kTextSize = 64;

// The part pop-up's menu block: LibPartMenuHeader, then LibPartMenuItem entries.
tb::Handle LibPartMenu = nullptr;
// The pop-up's items: the menu entry each one stands for.
std::vector<int16_t> gPopupEntries;

void CopyText(char* to, const char* from) {
  std::memset(to, 0, kTextSize);
  if (from != nullptr) std::memcpy(to, from, std::min<size_t>(std::strlen(from), kTextSize - 1));
}

std::string Formatted(int16_t index, const std::string& param) {
  char out[512] = {};
  SubstParamText(IndString(kLibDlgTexts, index).c_str(), param.c_str(), "", "", "", out);
  return out;
}

LibPartMenuItem Entry(int16_t code, uint16_t flags, const std::string& text, const std::string& second) {
  LibPartMenuItem e{};
  e.code = code;
  e.flags = flags;
  CopyText(e.text, text.c_str());
  CopyText(e.second, second.c_str());
  return e;
}

// The name of a folder; empty when it cannot be found.
std::string FolderName(int16_t volume, int32_t folderId) {
  unsigned char name[256] = {};
  tb::CInfoPBRec pb{};
  pb.dirInfo.ioNamePtr = name;
  pb.dirInfo.ioVRefNum = volume;
  pb.dirInfo.ioDrDirID = folderId;
  pb.dirInfo.ioFDirIndex = -1;
  if (folderId == 0 || tb::PBGetCatInfoSync(&pb) != tb::noErr) return std::string();
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

const LibPartMenuItem* MenuItems(const LibPartMenuHeader** header) {
  if (LibPartMenu == nullptr || *LibPartMenu == nullptr || GetHdlSize(LibPartMenu) < static_cast<int32_t>(sizeof(LibPartMenuHeader))) {
    return nullptr;
  }
  *header = reinterpret_cast<const LibPartMenuHeader*>(*LibPartMenu);
  return reinterpret_cast<const LibPartMenuItem*>(*LibPartMenu + sizeof(LibPartMenuHeader));
}

}  // namespace

bool BuildLibPartMenu(int16_t kind, int16_t volume, int32_t folderId, const char* currentName,
                      const char* currentFileName) {
  FreeLibPartMenu();
  if (LibKindToFileKind(kind) == 0 && !IsAddOnPartKind(kind)) return false;
  const std::string kindName = KindName(kind), none = NoneText(kind);
  const bool withNone = !none.empty();
  std::vector<LibPartMenuItem> items;
  items.push_back(Entry(kPartMenuOpen, kEntryCommand, Formatted(2, kindName), ""));
  items.push_back(Entry(0, kEntrySeparator, "-", ""));
  // Editing through the partner program, for the kinds whose file-kind record allows it (flag bit 0;
  // none of the built-in kinds does).
  LinkFileKind fileKind{};
  if (MakeLinkFileKind(kind, &fileKind) && (fileKind.docKind & 1) != 0) {
    items.push_back(Entry(kPartMenuEdit, kEntryCommand, Formatted(4, currentFileName != nullptr ? currentFileName : ""), ""));
    items.push_back(Entry(kPartMenuNew, kEntryCommand, Formatted(5, kindName), ""));
    items.push_back(Entry(0, kEntrySeparator, "-", ""));
  }
  if (withNone) items.push_back(Entry(kPartMenuNone, 0, none, none));
  items.push_back(Entry(0, kEntryFolder, FolderName(volume, folderId), ""));
  tb::Handle names = nullptr;
  const int16_t n = folderId != 0 ? ListFolderParts(kind, &names, volume, folderId) : 0;
  if (folderId != 0 && names == nullptr) return false;
  int16_t current = -1;
  const int32_t size = names != nullptr ? GetHdlSize(names) : 0;
  int32_t at = 0;
  for (int16_t i = 0; i < n && at < size; ++i) {
    // The names block holds two zero-terminated texts per file, both written by ListFolderParts.
    const std::string file(*names + at, strnlen(*names + at, static_cast<size_t>(size - at)));
    at += static_cast<int32_t>(file.size()) + 1;
    const std::string title = at < size ? std::string(*names + at, strnlen(*names + at, static_cast<size_t>(size - at))) : "";
    at += static_cast<int32_t>(title.size()) + 1;
    uint16_t flags = 0;
    if (i == 0) flags |= kEntryFirstPart;
    if (i == n - 1) flags |= kEntryLastPart;
    if (current < 0 && currentFileName != nullptr && *currentFileName != 0 && file == currentFileName) {
      current = static_cast<int16_t>(items.size());
    }
    items.push_back(Entry(i, flags, file, title));
  }
  if (names != nullptr) DisposeHdl(names);
  items.push_back(Entry(0, kEntrySeparator, "-", ""));
  items.push_back(Entry(kPartMenuPath, kEntryPath, IndString(kLibDlgTexts, 3), ""));
  const int16_t shown = static_cast<int16_t>(items.size());
  items.push_back(Entry(n, 0, none, none));
  items.push_back(Entry(static_cast<int16_t>(n + 1), 0, currentName != nullptr ? currentName : "",
                        currentName != nullptr ? currentName : ""));
  if (current < 0) current = currentName != nullptr && *currentName != 0 ? static_cast<int16_t>(shown + 1) : shown;
  LibPartMenuHeader header{};
  header.folderId = folderId;
  header.volume = volume;
  header.parts = n;
  header.minusOne = -1;
  header.shown = shown;
  header.entries = static_cast<int16_t>(items.size());
  header.current = current;
  CopyText(header.kindName, kindName.c_str());
  const int32_t bytes = static_cast<int32_t>(sizeof header + items.size() * sizeof(LibPartMenuItem));
  LibPartMenu = NewHdl(bytes);
  if (LibPartMenu == nullptr) return false;
  std::memcpy(*LibPartMenu, &header, sizeof header);
  std::memcpy(*LibPartMenu + sizeof header, items.data(), items.size() * sizeof(LibPartMenuItem));
  return true;
}

tb::Handle GetLibPartMenu() { return LibPartMenu; }

void FreeLibPartMenu() {
  KillHdl(&LibPartMenu);
  gPopupEntries.clear();
}

void GetLibPartMenuFolder(int16_t* volume, int32_t* folderId) {
  const LibPartMenuHeader* h = nullptr;
  const bool any = MenuItems(&h) != nullptr;
  *volume = any ? h->volume : 0;
  *folderId = any ? h->folderId : 0;
}

void GetLibPartMenuEntry(int16_t code, char* text, char* second) {
  std::memset(text, 0, kTextSize);
  std::memset(second, 0, kTextSize);
  const LibPartMenuHeader* h = nullptr;
  const LibPartMenuItem* items = MenuItems(&h);
  if (items == nullptr) return;
  for (int16_t i = 0; i < h->entries; ++i) {
    if ((items[i].flags & (kEntrySeparator | kEntryNoChoice)) != 0 || items[i].code != code) continue;
    std::memcpy(text, items[i].text, kTextSize);
    std::memcpy(second, items[i].second, kTextSize);
    return;
  }
}

void ShowLibPartName(int16_t kind, int32_t partIndex, int16_t popupItem) {
  LoadedLibPartInfo info{};
  const bool known = partIndex > 0 && GetLoadedLibPart(partIndex, &info) && info.searchKind == kind;
  int16_t volume = known ? info.vRefNum : 0;
  int32_t folderId = known ? info.dirID : 0;
  if (volume == 0 && folderId == 0) {
    // A missing part, part 0 or an unknown one: the folder of the kind's first part that has a file.
    for (int32_t i = 1; i <= CountLoadedLibParts(); ++i) {
      LoadedLibPartInfo other{};
      if (GetLoadedLibPart(i, &other) && other.searchKind == kind && other.vRefNum != 0) {
        volume = other.vRefNum;
        folderId = other.dirID;
        break;
      }
    }
  }
  BuildLibPartMenu(kind, volume, folderId, known ? info.title : "", known ? info.fileName : "");
  if (popupItem <= 0) return;
  const LibPartMenuHeader* h = nullptr;
  const LibPartMenuItem* items = MenuItems(&h);
  tb::MenuHandle menu = GetPopupMenuHdl(GetCurrDlgWin(), popupItem, nullptr);
  gPopupEntries.clear();
  if (menu == nullptr) return;
  for (int16_t i = tb::CountMItems(menu); i > 0; --i) tb::DeleteMenuItem(menu, i);
  if (items == nullptr) return;
  for (int16_t i = 0; i < h->shown || (i == h->current && i < h->entries); ++i) {
    if (i >= h->shown && i != h->current) continue;
    static const unsigned char kDivider[] = {2, '(', '-'};
    static const unsigned char kBlank[] = {1, ' '};
    if ((items[i].flags & kEntrySeparator) != 0) {
      tb::AppendMenu(menu, kDivider);
    } else {
      // Names may hold the menu's metacharacters: appended as a blank, then named.
      tb::AppendMenu(menu, kBlank);
      tb::Str255 text{};
      text[0] = static_cast<unsigned char>(strnlen(items[i].text, kTextSize - 1));
      std::memcpy(text + 1, items[i].text, text[0]);
      if (text[0] > 0) tb::SetMenuItemText(menu, tb::CountMItems(menu), text);
      if ((items[i].flags & kEntryNoChoice) != 0) tb::DisableItem(menu, tb::CountMItems(menu));
    }
    gPopupEntries.push_back(i);
  }
  SetDItemMax(popupItem, static_cast<int16_t>(gPopupEntries.size()));
  int16_t value = 1;
  for (size_t k = 0; k < gPopupEntries.size(); ++k) {
    if (gPopupEntries[k] == h->current) value = static_cast<int16_t>(k + 1);
  }
  SetDItemValue(popupItem, false, value);
}

int32_t LoadLibPartFile(int16_t volume, int32_t folderId, const char* fileName, const char* partName, int16_t kind) {
  if (fileName == nullptr || *fileName == 0) return 0;
  // The part that has this very file.
  for (int32_t i = 1; i <= CountLoadedLibParts(); ++i) {
    LoadedLibPartInfo info{};
    if (GetLoadedLibPart(i, &info) && info.searchKind == kind && info.vRefNum == volume && info.dirID == folderId &&
        std::strcmp(info.fileName, fileName) == 0) {
      return LoadLibPartData(i) == 0 && IsPartOfKind(i, kind) ? i : 0;
    }
  }
  if (IsAddOnPartKind(kind)) {
    // A part of an add-on's kind the library does not hold yet is entered as the library scan
    // enters it; it is taken when it is of this kind.
    unsigned char pname[64] = {};
    pname[0] = static_cast<unsigned char>(std::min<size_t>(std::strlen(fileName), 63));
    std::memcpy(pname + 1, fileName, pname[0]);
    tb::FSSpec spec{};
    if (tb::FSMakeFSSpec(volume, folderId, pname, &spec) != tb::noErr) return 0;
    const int32_t entered = ReloadLibPart(spec, nullptr, nullptr);
    return entered > 0 && LoadLibPartData(entered) == 0 && IsPartOfKind(entered, kind) ? entered : 0;
  }
  // A loaded part of that name.
  if (partName != nullptr && *partName != 0) {
    const int32_t byName = FindLibPartByName(partName, kind, false);
    if (byName > 0 && IsPartOfKind(byName, kind)) return LoadLibPartData(byName) == 0 ? byName : 0;
  }
  // A file the library does not hold yet: entered under its title, if it is a part file of the kind.
  unsigned char name[256] = {};
  name[0] = static_cast<unsigned char>(std::min<size_t>(std::strlen(fileName), 63));
  std::memcpy(name + 1, fileName, name[0]);
  tb::CInfoPBRec pb{};
  pb.hFileInfo.ioNamePtr = name;
  pb.hFileInfo.ioVRefNum = volume;
  pb.hFileInfo.ioDirID = folderId;
  if (tb::PBGetCatInfoSync(&pb) != tb::noErr || (pb.hFileInfo.ioFlAttrib & tb::kioFlAttribDirMask) != 0 ||
      TypeCodeToFileKind(pb.hFileInfo.ioFlFndrInfo.fdType) != LibKindToFileKind(kind)) {
    return 0;
  }
  unsigned char title[256] = {};
  if (MakeDocTitle(LibKindToFileKind(kind), volume, folderId, name, title) != 0 || title[0] == 0) {
    std::memcpy(title, name, static_cast<size_t>(name[0]) + 1);
  }
  const std::string t(reinterpret_cast<const char*>(title + 1), title[0]);
  int32_t entered = EnterLibPartFile(t.c_str(), fileName, volume, folderId, kind, pb.hFileInfo.ioFlMdDat);
  // A part of that title with a file as new stays as it is and is the one taken.
  if (entered <= 0) entered = FindLibPartByName(t.c_str(), kind, false);
  if (entered <= 0 || LoadLibPartData(entered) != 0 || !IsPartOfKind(entered, kind)) return 0;
  return entered;
}

int32_t ChooseLibPartFile(int16_t kind) {
  int16_t fileKind = kind == kLibKindRoomStamp ? 26 : LibKindToFileKind(kind);
  // The parts of an add-on's kind are files of the add-on's file kind (".esm").
  if (fileKind == 0 && IsAddOnPartKind(kind)) GetLibDefaultInfo(kind, nullptr, nullptr, nullptr, &fileKind);
  int16_t ref = 0;
  if (fileKind == 0 || !GetKindFileDlg(fileKind, &ref) || ref == 0) return 0;
  int16_t volume = 0;
  int32_t folderId = 0;
  unsigned char name[256] = {};
  int32_t part = 0;
  // The reference's location: its volume (0 when the reference is unknown), folder and name.
  if (GetFileRefLoc(ref, &volume, &folderId, name) != 0 && name[0] > 0) {
    const std::string file(reinterpret_cast<const char*>(name + 1), name[0]);
    part = LoadLibPartFile(volume, folderId, file.c_str(), "", kind);
  }
  FreeFileRef(&ref);
  if (part == 0) Beep(1);
  return part;
}

bool DoLibPartPopup(int16_t popupItem, int16_t kind, int32_t* chosenPart) {
  const int32_t value = GetDItemLong(popupItem);
  const LibPartMenuHeader* h = nullptr;
  const LibPartMenuItem* items = MenuItems(&h);
  if (items == nullptr || value < 1 || value > static_cast<int32_t>(gPopupEntries.size())) return false;
  const int16_t at = gPopupEntries[static_cast<size_t>(value - 1)];
  if (at < 0 || at >= h->entries) return false;
  const LibPartMenuItem& e = items[at];
  if ((e.flags & (kEntrySeparator | kEntryNoChoice)) != 0) return false;
  if (e.code == kPartMenuNone || (e.code == h->parts && at >= h->shown)) {
    *chosenPart = 0;
    return true;
  }
  if (e.code == kPartMenuOpen) {
    const int32_t part = ChooseLibPartFile(kind);
    if (part == 0) return false;
    *chosenPart = part;
    return true;
  }
  if (e.code == kPartMenuEdit || e.code == kPartMenuNew) {
    return EditLibPartWithPartner(e.code == kPartMenuNew, kind, h->volume, h->folderId, chosenPart);
  }
  if (e.code < 0 || e.code >= h->parts) return false;  // the path entry, the current part's own entry
  const std::string none = NoneText(kind);
  if (!none.empty() && none == e.second) {
    *chosenPart = 0;
    return true;
  }
  const int32_t part = LoadLibPartFile(h->volume, h->folderId, e.text, e.second, kind);
  if (part == 0) {
    Beep(1);
    return false;
  }
  *chosenPart = part;
  return true;
}

namespace {

// The element type whose layer modes the settings library's layer list shows.
int16_t gObjSelElemType = 10;

// The stories of the plan from the highest down, one entry each: its index as the code, the current
// story flagged 0x02, its name (or shown number) as both texts.
bool FillStoryEntries(ObjSelRequest* request) {
  const StoryInfo& info = CurStoryInfo();
  if (info.last < info.first || info.last - info.first + 1 > kMaxFolderParts) return false;
  const int32_t count = info.last - info.first + 1;
  if (SetHandleSizeErr(request->entries, count * static_cast<int32_t>(sizeof(LibPartMenuItem))) != 0) return false;
  int32_t at = 0;
  for (int32_t story = info.last; story >= info.first; --story, ++at) {
    char name[256] = "", number[256] = "";
    GetStoryName(static_cast<int16_t>(story), name, number);
    LibPartMenuItem item = Entry(static_cast<int16_t>(story), story == info.current ? 0x02 : 0,
                                 name[0] != 0 ? name : number, name[0] != 0 ? name : number);
    std::memcpy(*request->entries + at * static_cast<int32_t>(sizeof item), &item, sizeof item);
  }
  request->count = request->shown = static_cast<int16_t>(count);
  request->current = static_cast<int16_t>(info.last - info.current);
  return true;
}

// The layer list's icons: a layer the element type may not be edited on by the lock alone, one the
// shared project keeps from this member, and a free one.
constexpr int16_t kLayerIconLocked = 990;
constexpr int16_t kLayerIconReserved = 989;
constexpr int16_t kLayerIconFree = 992;

// One layer's entry: hidden 0x08, client-made 0x04; a layer the element type may not be edited on
// is flagged 0x02 (the current layer) or 0x20 (the others), with the reserved icon and 0x10 when the
// shared project keeps it, the locked icon otherwise; a free layer has the free icon.
LibPartMenuItem LayerEntry(int16_t layer, int16_t current, int16_t elemType) {
  char name[32] = {};
  GetAttrName(kAttrLayer, layer, name);
  const int16_t flags = GetLayerFlags(layer);
  const int16_t mode = GetLayerElemMode(flags, elemType);
  uint16_t entryFlags = (flags & kLayerHidden) != 0 ? 0x08 : 0;
  int16_t icon = kLayerIconFree;
  if ((mode & (2 | 4)) != 0) {
    entryFlags |= layer == current ? 0x02 : 0x20;
    if ((mode & 4) != 0) {
      entryFlags |= 0x10;
      icon = kLayerIconReserved;
    } else {
      icon = kLayerIconLocked;
    }
  }
  if ((static_cast<uint16_t>(flags) & kAttrClientFlag) != 0) entryFlags |= 0x04;
  LibPartMenuItem item = Entry(layer, entryFlags, name, name);
  item.icon = icon;
  return item;
}

// The layers by name (context 3: only the request's current layer), one entry each with the layer's
// index as its code; the current entry stays the current layer's index.
bool FillLayerEntries(ObjSelRequest* request) {
  const int16_t current = request->current;
  std::vector<int16_t> layers;
  if (request->context == 3) {
    if (GetAttrRec(kAttrLayer, current) != nullptr) layers.push_back(current);
  } else {
    int16_t count = 0;
    tb::Handle sorted = nullptr;
    if (CollectAttrInds(kAttrLayer, 1, nullptr, &count, &sorted) != 0) return false;
    layers.resize(static_cast<size_t>(count));
    if (count > 0) std::memcpy(layers.data(), *sorted, layers.size() * sizeof(int16_t));
    tb::DisposeHandle(sorted);
  }
  const int32_t bytes = static_cast<int32_t>(layers.size() * sizeof(LibPartMenuItem));
  if (SetHandleSizeErr(request->entries, bytes) != 0) return false;
  const int16_t elemType = GetObjSelElemType();
  for (size_t at = 0; at < layers.size(); ++at) {
    const LibPartMenuItem item = LayerEntry(layers[at], current, elemType);
    std::memcpy(*request->entries + at * sizeof item, &item, sizeof item);
  }
  request->count = request->shown = static_cast<int16_t>(layers.size());
  return true;
}

}  // namespace

void SetObjSelElemType(int16_t tool, int16_t type) {
  const int16_t t = tool > 0 ? ToolToTypeCode(tool) : type;
  gObjSelElemType = t > 0 ? t : 10;
}

int16_t GetObjSelElemType() { return gObjSelElemType; }

int32_t ObjSelCallBack(ObjSelRequest* request) {
  if (request == nullptr) {
    Beep(1);
    return 0;
  }
  if (request->entries == nullptr) return 0;
  if (request->context < 1 || request->context > 3) {
    Beep(1);
    return 0;
  }
  const LibPartMenuHeader* h = nullptr;
  const LibPartMenuItem* items = MenuItems(&h);
  if (request->action == 1 && items != nullptr) {
    const int32_t bytes = h->entries * static_cast<int32_t>(sizeof(LibPartMenuItem));
    if (SetHandleSizeErr(request->entries, bytes) != 0) return 0;
    // The menu may have moved while the request's handle grew.
    items = MenuItems(&h);
    std::memcpy(*request->entries, items, static_cast<size_t>(bytes));
    request->count = h->entries;
    request->shown = h->shown;
    request->current = h->current;
    return 1;
  }
  if (request->action == 3) return FillStoryEntries(request) ? 1 : 0;
  if (request->action == 2) return FillLayerEntries(request) ? 1 : 0;
  if (request->action != 1) {
    SetHandleSizeErr(request->entries, 0);
    request->count = request->shown = request->current = 0;
  }
  return 1;
}
