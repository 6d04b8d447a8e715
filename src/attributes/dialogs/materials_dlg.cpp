/*
 * Runs a modal editor for material attributes and applies each change to the live store while it
 * is open. A loaded record goes into the dialog's items, is read back from them when a commit is
 * due, and is stored through a temporary pointer block. One state struct, reached through a
 * file-wide pointer, holds the record, the pop-up tables, the texture and the pictures for as long
 * as the dialog runs. The outer entry point saves the attribute block first, runs the dialog, then
 * ends the block as kept or cancelled and passes changed materials to the 3D model. Rendering,
 * library pictures and type defaults come through replaceable hooks.
 */
#include "attributes/dialogs/materials_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_menus.h"
#include "attributes/attr_store.h"
#include "attributes/dialogs/attr_dialog_common.h"
#include "attributes/dialogs/texture_dlg.h"
#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/locale_settings.h"
#include "base/platform_helpers.h"
#include "base/standin_calls.h"
#include "base/string_lists.h"
#include "base/text_measure.h"
#include "base/tools_typesets.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "plandraw/draw_startup.h"
#include "windows/color_palettes.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/windows.h"
#include "settings/default_settings.h"
#include "settings/dialogs/settings_dlg_common.h"
#include "shell/main_loop.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

constexpr int16_t kMaterialsDlg = 750;
constexpr int16_t kTypeNamesList = 2010;
constexpr int16_t kMatTextsList = 751;  // 1: the texture name shown when there is none
constexpr int16_t kNoneChosenStr = 642;
constexpr int16_t kDeletedStr = 643;
constexpr int16_t kTypeCount = 8;
constexpr int16_t kModelWinKind = 27;
constexpr int16_t kPlanWinKind = 20;

// Items 12 to 57 are hidden and shown as one run, so an item added to the expandable part has to
// fall inside that range. Items 47 and 61 also serve as rulers: the distance between their tops is
// the height the window gains or loses.
enum : int16_t {
  kOK = 1, kCancel = 2, kCollapse = 3, kMatPopup = 4, kNew = 5, kRename = 6, kDelete = 7, kPreview = 8,
  kSurfaceSwatch = 9, kTypePopup = 10, kPreviewCheck = 11, kFirstExpand = 12,
  kAmbient = 13, kAmbientSlider = 14, kDiffuse = 16, kDiffuseSlider = 17, kSpecular = 19, kSpecularSlider = 20,
  kSpecularSwatch = 22, kShineSlider = 24, kShine = 25, kTransp = 27, kTranspSlider = 28, kTranspAtt = 30,
  kTranspAttSlider = 31, kEmissionSwatch = 33, kEmissionAtt = 35, kEmissionAttSlider = 36, kFillPopup = 37,
  kFillPen = 38, kFillPenPopup = 39, kFillOwn = 40, kFillPenColour = 41, kTexture = 42, kNoTexture = 43,
  kTexturePreview = 44, kTextureName = 45, kExpandTop = 47, kLastExpand = 57, kExpand = 58, kMatName = 59,
  kExpandBottom = 61,
};

// The low 13 bits of texStatus are carried through the dialog. The highest of them, 0x1000, is not
// simply copied when a texture is named: ReadMaterialFromDlg masks it off and sets it again.
constexpr uint16_t kTexKeptBits = 0x1FFF;
constexpr uint16_t kTexHasPicture = 0x1000;

// Defaults of the hooks: no renderer, no 3D model, no library pictures.
int16_t NoRendererFile() { return 0; }
tb::PicHandle NoPreviewPict(int16_t, const MaterialRec&, const tb::Rect&) { return nullptr; }
void RecordTypeDefaults(MaterialRec* m) { RecordStandInCall("SetMaterialTypeDefaults", m != nullptr ? m->mtype : 0); }
bool NoModelMaterials() { return false; }
int32_t NoLibPicture(int32_t, char* name) {
  if (name != nullptr) name[0] = '\0';
  return 0;
}
tb::PicHandle NoTexturePict(const char*) { return nullptr; }
tb::PicHandle NoPictFile(int16_t) { return nullptr; }

const MaterialDlgHooks kDefaultHooks{NoRendererFile, NoPreviewPict, RecordTypeDefaults, NoModelMaterials,
                                     NoLibPicture,   NoTexturePict, NoPictFile};
// A full copy of the hook set. The calls below use its entries without a null test, so a caller
// that installs its own set has to fill each one.
MaterialDlgHooks gHooks = kDefaultHooks;

// These two outlive the dialog, so it reopens with the preview option and the expanded or
// collapsed shape it was left in, after Cancel as well.
bool gPreviewOption = true;
bool gExpanded = false;

// Lives on the stack of RunMaterialsDlg. The store, the edited record and the items can differ for
// a while: the items are newest, edited catches up when they are read, and the store follows when
// edited is written.
struct MatDlgState {
  tb::DialogPtr dialog = nullptr;
  int16_t index = 0;       // the material shown; 0 none
  bool deleted = false;    // the material shown was deleted
  MaterialRec edited{};    // the current material as edited
  MaterialRec saved{};     // the same as it was loaded
  // Forces the next store even when the items match the edited record. It is needed for changes
  // the comparison does not look at, such as a new name or type.
  bool dirty = false;
  int16_t emptyFill = 1;
  // Both tables are in menu order and menu entries count from 1, so entry n belongs to element n -
  // 1.
  std::vector<int16_t> matOfEntry;   // material index of each entry of pop-up 4
  std::vector<int16_t> fillOfEntry;  // fill index of each entry of pop-up 37
  // The texture shown: the kept texStatus bits, sizes, rotation, name and picture.
  uint16_t texBits = 0;
  double xSize = 1.0, ySize = 1.0, rotAng = 0.0;
  char texName[32] = {};
  tb::PicHandle texPict = nullptr;
  // Owned here, like texPict. Null means there is nothing current to show, which makes the event
  // loop render again when the preview option is on and a renderer is present.
  tb::PicHandle preview = nullptr;
  // The values the present preview was made from. A difference between them and the items calls
  // for a new rendering.
  MaterialRec previewCopy{};
  // The values as the items showed them when the type was last set. A difference from them means
  // that a preset has been altered by hand.
  MaterialRec checkCopy{};
  std::vector<LibTexture> textures;  // the library pictures, collected at opening
};
// Materials whose stored values changed (index i); made only while a 3D window shows materials.
std::vector<uint8_t> gChangedFlags;
// Null while no dialog runs. The draw and item procedures test it because they are called from
// outside this code's own flow.
MatDlgState* gDlg = nullptr;

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp comes first because
// converting a double outside the range of int16_t is undefined.
int16_t Round16(double v) {
  v = std::clamp(v, -32768.0, 32767.0);
  return static_cast<int16_t>(v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
}

tb::RGBColor Colour(const uint16_t (&rgb)[3]) { return tb::RGBColor{rgb[0], rgb[1], rgb[2]}; }
void PutColour(uint16_t (&rgb)[3], const tb::RGBColor& c) {
  rgb[0] = c.red;
  rgb[1] = c.green;
  rgb[2] = c.blue;
}

tb::RGBColor Slot(int16_t slot) {
  DlgColorSlotsRec* slots = DlgColorSlots();
  return slots != nullptr && slot >= 0 && slot < 4 ? slots->slot[slot] : tb::RGBColor{};
}

// The header is copied out first so that the length can be checked before a whole MaterialRec is
// read. On failure the caller's record is left as it was. The last name byte is forced to zero so
// later string calls stop inside the field.
bool ReadMaterialRec(int16_t index, MaterialRec* out) {
  const char* rec = GetAttrRec(kAttrMaterial, index);
  if (rec == nullptr) return false;
  AttrRecHeader head;
  std::memcpy(&head, rec, sizeof head);
  if (head.length < static_cast<int32_t>(sizeof(MaterialRec))) return false;
  std::memcpy(out, rec, sizeof *out);
  out->head.name[31] = '\0';
  return true;
}

// Turns a stored mtype, which counts from 0 and may carry an offset of 10 or 20, into a pop-up
// entry counting from 1. For example 3, 13 and 23 all give entry 4, and 29 becomes 9, then 10, and
// is cut to 8.
int16_t TypeOfMtype(int16_t mtype) {
  if (mtype >= 20) mtype = static_cast<int16_t>(mtype - 20);
  else if (mtype >= 10) mtype = static_cast<int16_t>(mtype - 10);
  return static_cast<int16_t>(std::clamp<int>(mtype + 1, 1, kTypeCount));
}

bool RestrictedMember() {
  return GetCoreHooks().shareMode() == kShareModeMember && GetCoreHooks().memberOverride() == 0;
}

// ---- Pop-ups ----

void FillIndexMenu(int16_t item, AttrKind kind, std::vector<int16_t>* entries) {
  tb::ControlHandle c = nullptr;
  tb::MenuHandle menu = GetPopupMenuHdl(gDlg->dialog, item, &c);
  entries->clear();
  if (menu == nullptr) return;
  while (tb::CountMItems(menu) > 0) tb::DeleteMenuItem(menu, 1);
  int16_t count = 0;
  tb::Handle inds = nullptr;
  FillAttrMenu(kind, menu, 1, "", &count, &inds);
  if (inds != nullptr && count > 0) {
    entries->assign(static_cast<size_t>(count), 0);
    std::memcpy(entries->data(), *inds, entries->size() * sizeof(int16_t));
  }
  if (inds != nullptr) tb::DisposeHandle(inds);
  // The control's maximum follows the new entry count but stays at least 1, even for an empty
  // menu.
  if (c != nullptr) tb::SetControlMaximum(c, static_cast<int16_t>(std::max<int16_t>(count, 1)));
}

// With entries {4, 7, 9}, index 7 gives entry 2. An index that is not in the menu gives 0, which
// callers use as the test for a missing attribute.
int16_t EntryOf(const std::vector<int16_t>& entries, int16_t index) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == index) return static_cast<int16_t>(i + 1);
  }
  return 0;
}

// The reverse of EntryOf: with {4, 7, 9}, a control value of 2 gives index 7. A value of 0 or one
// past the end gives 0, meaning no attribute.
int16_t IndexOfEntry(const std::vector<int16_t>& entries, double value) {
  const int32_t e = static_cast<int32_t>(value);
  return e >= 1 && e <= static_cast<int32_t>(entries.size()) ? entries[static_cast<size_t>(e - 1)] : 0;
}

void FillTypeMenu() {
  tb::ControlHandle c = nullptr;
  tb::MenuHandle menu = GetPopupMenuHdl(gDlg->dialog, kTypePopup, &c);
  if (menu == nullptr) return;
  while (tb::CountMItems(menu) > 0) tb::DeleteMenuItem(menu, 1);
  for (int16_t i = 1; i <= kTypeCount; ++i) {
    char name[256] = {};
    tb::getindstring(name, kTypeNamesList, i);
    tb::Str255 text{};
    const size_t n = std::max<size_t>(1, strnlen(name, 255));
    text[0] = static_cast<unsigned char>(n);
    // An empty name is replaced by one space, with length 1, so that the entry still exists and
    // later types keep their positions.
    std::memcpy(text + 1, name[0] != '\0' ? name : " ", name[0] != '\0' ? n : 1);
    // The entry is added as a plain space and named afterwards, because AppendMenu treats
    // characters such as ( ; and / in its text as instructions while SetMenuItemText takes them
    // literally.
    tb::AppendMenu(menu, reinterpret_cast<const unsigned char*>("\x01 "));
    tb::SetMenuItemText(menu, i, text);
  }
  // Type 1 (the user's own values) is reached only by editing a preset.
  tb::DisableItem(menu, 1);
  if (c != nullptr) tb::SetControlMaximum(c, kTypeCount);
}

int16_t ShownType() { return static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kTypePopup), 1, kTypeCount)); }

// ---- The dialog's values ----

bool HasTexture() { return gDlg->texName[0] != '\0'; }

void ShowTextureName() {
  if (HasTexture()) {
    SetDItemText(kTextureName, gDlg->texName);
  } else {
    char none[256] = {};
    tb::getindstring(none, kMatTextsList, 1);
    SetDItemText(kTextureName, none);
  }
  GrayDItem(kNoTexture, !HasTexture());
}

// The pointer is cleared after the picture is killed, so a second call does nothing and the
// preview's draw procedure sees that there is no picture.
void DropTexturePict() {
  if (gDlg->texPict != nullptr) tb::KillPicture(gDlg->texPict);
  gDlg->texPict = nullptr;
}

void DropPreview() {
  if (gDlg->preview != nullptr) tb::KillPicture(gDlg->preview);
  gDlg->preview = nullptr;
}

// Replaces the picture to match the current name, so it has to run after texName has been set. The
// old picture is released even when the new name is empty or yields none.
void ReadTexturePict() {
  DropTexturePict();
  if (HasTexture()) gDlg->texPict = gHooks.readTexturePict(gDlg->texName);
}

// The field keeps its fraction while the slider gets a whole number: 12.75 shows as 12.75 beside a
// slider at 13.
void SetPair(int16_t field, int16_t slider, double value) {
  SetDItemValue(field, false, value);
  SetDItemValue(slider, false, Round16(value));
}

// Spreads a record over the items, the colour slots and the texture state. The type is passed
// separately as a pop-up entry. The record is not const because its fill index may be replaced on
// the way. The fill pop-up's table must already be filled, or each fill would count as missing.
void LoadMaterialToDlg(MaterialRec* m, int16_t type) {
  SetDItemValue(kTypePopup, false, type);
  const tb::RGBColor surface = Colour(m->surfaceRGB), specular = Colour(m->specularRGB),
                     emission = Colour(m->emissionRGB);
  SetDlgColorSlot(0, surface);
  SetDlgColorSlot(1, specular);
  SetDlgColorSlot(2, emission);
  const int16_t shine = ShineToSlider(m->shine);
  SetDItemValue(kShineSlider, false, shine);
  SetDItemValue(kShine, false, shine);
  SetPair(kEmissionAtt, kEmissionAttSlider, EmissionToField(m->emissionAtt));
  SetPair(kAmbient, kAmbientSlider, m->ambientPc);
  SetPair(kDiffuse, kDiffuseSlider, m->diffusePc);
  SetPair(kSpecular, kSpecularSlider, m->specularPc);
  SetPair(kTransp, kTranspSlider, m->transpPc);
  // The record counts this value in quarters: a stored 51 is shown as 12.75, and
  // ReadMaterialFromDlg multiplies by 4 to get 51 back.
  SetPair(kTranspAtt, kTranspAttSlider, m->transpAtt / 4.0);
  // A fill that is none or no longer there shows the empty fill, which the copy then keeps.
  if (m->ifill < 1 || EntryOf(gDlg->fillOfEntry, m->ifill) == 0) m->ifill = gDlg->emptyFill;
  SetDItemValue(kFillPopup, false, std::max<int16_t>(EntryOf(gDlg->fillOfEntry, m->ifill), 1));
  // The sign of fillCol selects the button and its size is the pen. So 7 is pen 7 with the pen
  // colour button, -7 is pen 7 with the other button, and 0 shows pen 1 with that other button.
  const int16_t pen = m->fillCol > 0 ? m->fillCol : m->fillCol < 0 ? static_cast<int16_t>(-m->fillCol) : 1;
  SetPenItems(kFillPen, kFillPenPopup, static_cast<int16_t>(std::clamp<int>(pen, 1, 255)));
  SetDItemValue(m->fillCol > 0 ? kFillPenColour : kFillOwn, false, 1);
  SetDItemValue(m->fillCol > 0 ? kFillOwn : kFillPenColour, false, 0);
  gDlg->texBits = static_cast<uint16_t>(m->texStatus) & kTexKeptBits;
  gDlg->rotAng = m->rotAng;
  // Sizes of zero, below zero or close to zero are replaced by 1 here, so the dialog works with
  // positive texture sizes.
  gDlg->xSize = m->xSize < 0.0001 ? 1.0 : m->xSize;
  gDlg->ySize = m->ySize < 0.0001 ? 1.0 : m->ySize;
  std::memset(gDlg->texName, 0, sizeof gDlg->texName);
  std::memcpy(gDlg->texName, m->texName, strnlen(m->texName, 31));
  ReadTexturePict();
  ShowTextureName();
  InvalDItem(kTexturePreview);
  for (int16_t item : {kSurfaceSwatch, kSpecularSwatch, kEmissionSwatch}) InvalDItem(item);
}

int16_t FillPenOfDlg() { return GetPenPopup(kFillPenPopup); }

// The reverse of LoadMaterialToDlg. The type arrives as the stored value, one below the pop-up
// entry. The record header is left alone, so callers start from a copy of the edited record to
// keep its name, index and flags.
void ReadMaterialFromDlg(MaterialRec* m, int16_t typeIndex) {
  m->mtype = typeIndex;
  PutColour(m->surfaceRGB, Slot(0));
  PutColour(m->specularRGB, Slot(1));
  PutColour(m->emissionRGB, Slot(2));
  m->ambientPc = Round16(GetDItemValue(kAmbient));
  m->diffusePc = Round16(GetDItemValue(kDiffuse));
  m->specularPc = Round16(GetDItemValue(kSpecular));
  m->transpPc = Round16(GetDItemValue(kTransp));
  // Read from the slider and not from the field beside it. SyncMaterialPair carries a typed value
  // over to the slider, so the two agree by the time this runs.
  m->shine = SliderToShine(GetDItemValue(kShineSlider));
  m->transpAtt = Round16(GetDItemValue(kTranspAtt) * 4.0);
  m->emissionAtt = FieldToEmission(GetDItemValue(kEmissionAtt));
  const int16_t fill = IndexOfEntry(gDlg->fillOfEntry, GetDItemValue(kFillPopup));
  // An unreadable pop-up entry falls back to the empty fill, so the record does not get index 0.
  m->ifill = fill > 0 ? fill : gDlg->emptyFill;
  const int16_t pen = FillPenOfDlg();
  m->fillCol = GetDItemValue(kFillOwn) != 0 ? static_cast<int16_t>(-pen) : pen;
  // The texture's name and bits are kept whether or not its picture is in the loaded libraries.
  m->texStatus = static_cast<int16_t>(HasTexture() ? ((gDlg->texBits & 0x0FFF) | kTexHasPicture) : gDlg->texBits);
  m->xSize = gDlg->xSize;
  m->ySize = gDlg->ySize;
  m->rotAng = gDlg->rotAng;
  std::memset(m->texName, 0, sizeof m->texName);
  if (HasTexture()) std::memcpy(m->texName, gDlg->texName, strnlen(gDlg->texName, 31));
  m->reserved1 = 0;
  m->reserved2 = 0;
}

bool SameColour(const uint16_t (&a)[3], const uint16_t (&b)[3]) { return std::memcmp(a, b, sizeof a) == 0; }

// Reads the items into a scratch copy and compares it with the given record. The type is passed
// through from that record, so a change of type alone is not reported. The two switches leave out
// the fill or the texture part.
bool MaterialDiffersFromDlg(const MaterialRec& m, bool withFill, bool withTexture) {
  MaterialRec d = m;
  ReadMaterialFromDlg(&d, m.mtype);
  if (!SameColour(m.surfaceRGB, d.surfaceRGB) || !SameColour(m.specularRGB, d.specularRGB) ||
      !SameColour(m.emissionRGB, d.emissionRGB)) {
    return true;
  }
  if (m.ambientPc != d.ambientPc || m.diffusePc != d.diffusePc || m.specularPc != d.specularPc ||
      m.transpPc != d.transpPc) {
    return true;
  }
  // Compared in slider steps, because the way to the slider and back loses precision. A stored
  // 1050 shows as 49, which converts back to 1060; comparing the stored numbers would report an
  // edit nobody made. The emission value below is treated the same way for the same reason.
  if (ShineToSlider(m.shine) != Round16(GetDItemValue(kShineSlider))) return true;
  // Compared in field units, before rounding to quarters, so a typed change smaller than a quarter
  // still counts as a difference.
  if (std::fabs(m.transpAtt / 4.0 - GetDItemValue(kTranspAtt)) >= 0.0001) return true;
  if (EmissionToField(m.emissionAtt) != Round16(GetDItemValue(kEmissionAtt))) return true;
  if (withFill) {
    if (m.ifill != d.ifill) return true;
    // A stored 0 shows as pen 1 with the kFillOwn button, which reads back as -1. That must not
    // count as a change, so for 0 only a positive result, meaning the other button was chosen, is
    // a difference.
    if (m.fillCol != 0 ? m.fillCol != d.fillCol : d.fillCol > 0) return true;
  }
  if (withTexture) {
    if (std::strncmp(m.texName, d.texName, 32) != 0) return true;
    if ((m.texStatus & kTexKeptBits) != (d.texStatus & kTexKeptBits)) return true;
    if (std::fabs(m.xSize - d.xSize) > 0.0001 || std::fabs(m.ySize - d.ySize) > 0.0001 ||
        std::fabs(m.rotAng - d.rotAng) > 0.0001) {
      return true;
    }
  }
  return false;
}

// Writes the edited record to the store if it is marked dirty. The mark is cleared first, so a
// failed write is not tried again. On failure it beeps and sets the index to 0, after which there
// is no current material until one is selected.
void StoreEditedMaterial() {
  if (!gDlg->dirty) return;
  gDlg->dirty = false;
  if (gDlg->index < 1) return;
  tb::Ptr copy = tb::NewPtr(sizeof(MaterialRec));
  if (copy == nullptr) {
    Beep(1);
    gDlg->index = 0;
    return;
  }
  std::memcpy(copy, &gDlg->edited, sizeof(MaterialRec));
  const int16_t err = ModifyAttr(kAttrMaterial, copy);
  tb::DisposePtr(copy);
  if (err != 0) {
    Beep(1);
    gDlg->index = 0;
    return;
  }
  const int16_t ind = gDlg->edited.head.index;
  // The flag table is empty unless a 3D window uses materials, and it was sized at opening, so the
  // bounds test also skips materials added since then. The saved copy must belong to the same
  // index for the comparison to mean anything.
  if (ind > 0 && ind < static_cast<int32_t>(gChangedFlags.size()) && gDlg->saved.head.index == ind &&
      gChangedFlags[static_cast<size_t>(ind)] == 0) {
    const char* a = reinterpret_cast<const char*>(&gDlg->edited);
    const char* b = reinterpret_cast<const char*>(&gDlg->saved);
    // The comparison starts 48 bytes in, so a difference confined to the bytes before that raises
    // no flag.
    if (std::memcmp(a + 48, b + 48, sizeof(MaterialRec) - 48) != 0) gChangedFlags[static_cast<size_t>(ind)] = 1;
  }
}

// The dialog into the edited material when it differs (or was marked dirty), then stored.
void CommitDlg() {
  if (gDlg->index < 1) return;
  // This has to come before the items are read into the edited record, since afterwards the two
  // would agree and the change would go unnoticed.
  if (MaterialDiffersFromDlg(gDlg->edited, true, true)) gDlg->dirty = true;
  ReadMaterialFromDlg(&gDlg->edited, static_cast<int16_t>(ShownType() - 1));
  StoreEditedMaterial();
}

void ShowMaterialName() {
  char text[256] = {};
  if (gDlg->index >= 1 && !gDlg->deleted) {
    std::memcpy(text, gDlg->edited.head.name, strnlen(gDlg->edited.head.name, 31));
  } else {
    GetCStr(text, gDlg->deleted ? kDeletedStr : kNoneChosenStr);
  }
  SetDItemText(kMatName, text);
}

// Pop-up 4 read: a material other than the one shown is loaded into the edited and saved copies.
// True when the material changed.
bool SelectMaterial() {
  const int16_t want = IndexOfEntry(gDlg->matOfEntry, GetDItemValue(kMatPopup));
  bool changed = false;
  // After a deletion the entry is read again even if its index equals the current one.
  if (want != gDlg->index || gDlg->deleted) {
    MaterialRec rec{};
    if (want >= 1 && ReadMaterialRec(want, &rec)) {
      gDlg->edited = rec;
      gDlg->saved = rec;
      gDlg->index = want;
      gDlg->deleted = false;
      gDlg->dirty = false;
      SetDlgColorSlot(0, Colour(rec.surfaceRGB));
      changed = true;
    } else {
      // Worked out before the index is cleared, because it asks whether the material shown until
      // now has left the store. ShowMaterialName uses the answer to pick between the deleted text
      // and the none chosen text.
      gDlg->deleted = gDlg->index >= 1 && GetAttrRec(kAttrMaterial, gDlg->index) == nullptr;
      gDlg->index = 0;
    }
  }
  ShowMaterialName();
  return changed;
}

// The values are read back from the items instead of taken from the record, so rounding done by
// the fields and sliders does not count as a hand edit of a preset.
void ResetCheckCopy() {
  gDlg->checkCopy = gDlg->edited;
  ReadMaterialFromDlg(&gDlg->checkCopy, static_cast<int16_t>(ShownType() - 1));
}

// The items must be loaded before the check copy is taken from them. Dropping the preview makes
// the event loop render one for the new material if the option is on.
void LoadCurrent() {
  LoadMaterialToDlg(&gDlg->edited, TypeOfMtype(gDlg->edited.mtype));
  ResetCheckCopy();
  DropPreview();
  InvalDItem(kPreview);
}

// Runs before each wait for an event, so the locks follow the current material. A right above 0
// blocks renaming and deleting; a right of 2 also greys the values. The no texture button needs
// both an editable material and a texture to remove.
void UpdMaterialLocks() {
  const int16_t lock = gDlg->index >= 1 ? GetAttrEditRight(&gDlg->edited) : 0;
  GrayDItem(kRename, lock > 0);
  GrayDItem(kDelete, lock > 0);
  for (int16_t item : {kTypePopup, kAmbient, kAmbientSlider, kDiffuse, kDiffuseSlider, kSpecular, kSpecularSlider,
                       kShineSlider, kShine, kTransp, kTranspSlider, kTranspAtt, kTranspAttSlider, kEmissionAtt,
                       kEmissionAttSlider, kFillPopup, kFillPen, kFillPenPopup, kFillOwn, kFillPenColour, kTexture,
                       kSurfaceSwatch, kSpecularSwatch, kEmissionSwatch}) {
    GrayDItem(item, lock == 2);
  }
  GrayDItem(kNoTexture, lock == 2 || !HasTexture());
}

void EnableMaterialCmds() {
  int16_t count = 0;
  GetAttrCount(kAttrMaterial, &count);
  for (int16_t item : {kCollapse, kExpand, kRename, kDelete}) GrayDItem(item, count < 1);
}

// ---- Item procedures ----

void SyncMaterialPair(int16_t item, double oldValue, double newValue) {
  if (gDlg == nullptr || std::fabs(newValue - oldValue) < 0.0001) return;
  int16_t partner = 0;
  switch (item) {
    case kAmbient: partner = kAmbientSlider; break;
    case kAmbientSlider: partner = kAmbient; break;
    case kDiffuse: partner = kDiffuseSlider; break;
    case kDiffuseSlider: partner = kDiffuse; break;
    case kSpecular: partner = kSpecularSlider; break;
    case kSpecularSlider: partner = kSpecular; break;
    case kTransp: partner = kTranspSlider; break;
    case kTranspSlider: partner = kTransp; break;
    case kTranspAtt: partner = kTranspAttSlider; break;
    case kTranspAttSlider: partner = kTranspAtt; break;
    case kEmissionAtt: partner = kEmissionAttSlider; break;
    case kEmissionAttSlider: partner = kEmissionAtt; break;
    case kShine: partner = kShineSlider; break;
    case kShineSlider: partner = kShine; break;
    default: return;
  }
  SetDItemValue(partner, false, Round16(newValue));
}

// Takes effect at once and is not undone by Cancel, as the option belongs to the dialog and not to
// a material.
void PreviewOptionProc(int16_t, double, double newValue) { gPreviewOption = newValue != 0; }

// ---- Drawing ----

void DrawMaterialPreview(tb::DialogPtr dialog, int16_t item) {
  if (gDlg == nullptr || tb::FrontWindow() != dialog) return;
  tb::Rect r = DItemRectOf(dialog, item);
  if (gDlg->preview != nullptr) {
    tb::DrawPicture(gDlg->preview, &r);
  } else {
    tb::EraseRect(&r);
    tb::ForeColor(tb::blackColor);
    tb::MoveTo(static_cast<int16_t>((r.left + r.right) / 2 - 4), static_cast<int16_t>((r.top + r.bottom) / 2 + 4));
    tb::DrawChar('?');
  }
  DrawSunkenFrame(&r, false);
}

void DrawTexturePreview(tb::DialogPtr dialog, int16_t item) {
  if (gDlg == nullptr || tb::FrontWindow() != dialog) return;
  const tb::Rect r = DItemRectOf(dialog, item);
  tb::Rect inner = r;
  tb::InsetRect(&inner, 1, 1);
  tb::EraseRect(&inner);
  if (gDlg->texPict != nullptr) {
    const tb::Rect frame = (**gDlg->texPict).picFrame;
    const double w = frame.right - frame.left, h = frame.bottom - frame.top;
    const double iw = inner.right - inner.left, ih = inner.bottom - inner.top;
    if (w > 0 && h > 0 && iw > 0 && ih > 0) {
      // The smaller ratio makes the whole picture fit without distortion. A 200 by 100 picture in
      // a 50 by 50 frame gets scale 0.25 and becomes 50 by 25, placed 12 pixels down after the
      // fraction is dropped.
      const double scale = std::min(iw / w, ih / h);
      const int16_t dw = Round16(w * scale), dh = Round16(h * scale);
      tb::Rect dst{};
      dst.left = static_cast<int16_t>(inner.left + (iw - dw) / 2);
      dst.top = static_cast<int16_t>(inner.top + (ih - dh) / 2);
      dst.right = static_cast<int16_t>(dst.left + dw);
      dst.bottom = static_cast<int16_t>(dst.top + dh);
      tb::DrawPicture(gDlg->texPict, &dst);
    }
  }
  DrawSunkenFrame(&r, false);
}

// A file reference of 0 means no renderer is available. The null result then shows as the question
// mark.
tb::PicHandle RenderMaterialPict(const MaterialRec& m, const tb::Rect& rect) {
  const int16_t ref = gHooks.rendPreviewFileRef();
  if (ref == 0) return nullptr;
  return gHooks.makeMatPreviewPict(ref, m, rect);
}

// Renders from previewCopy, so the caller must have filled that first. The old picture is dropped
// beforehand, and the cursor pushed here is popped again once the rendering returns.
void UpdateMaterialPreview() {
  PushCursor(2);
  DropPreview();
  const tb::Rect r = DItemRectOf(gDlg->dialog, kPreview);
  gDlg->preview = RenderMaterialPict(gDlg->previewCopy, r);
  PopCursor();
  InvalDItem(kPreview);
}

void RefreshPreview() {
  gDlg->previewCopy = gDlg->edited;
  ReadMaterialFromDlg(&gDlg->previewCopy, static_cast<int16_t>(ShownType() - 1));
  UpdateMaterialPreview();
}

// ---- Layout ----

void MoveOkCancel(int16_t dv) {
  MoveDItem(kOK, 0, dv);
  MoveDItem(kCancel, 0, dv);
}

// Measured from two items that MoveOkCancel leaves in place, so the same height is found whether
// the part is open or closed, and expanding then collapsing cancel out.
int16_t ExpandHeight() {
  return static_cast<int16_t>(DItemRectOf(gDlg->dialog, kExpandBottom).top - DItemRectOf(gDlg->dialog, kExpandTop).top);
}

void ShowExpandPart(bool show) {
  for (int16_t item = kFirstExpand; item <= kLastExpand; ++item) HideDItem(item, !show);
  HideDItem(kCollapse, !show);
  HideDItem(kExpand, show);
}

// Growing the window comes before showing the items, and hiding them comes before shrinking it, so
// the extra items are on show only while the window has room for them. The port rectangle is
// copied first because both new sizes are computed from the old one.
void ResizeForExpand(bool expand) {
  const int16_t height = ExpandHeight();
  const tb::Rect port = gDlg->dialog->portRect;
  if (expand) {
    tb::SizeWindow(gDlg->dialog, static_cast<int16_t>(port.right - port.left),
                   static_cast<int16_t>(port.bottom - port.top + height), true);
    ShowExpandPart(true);
    MoveOkCancel(height);
    // Showing the whole run of items says nothing about which are usable, so the grey state of
    // this button is set again.
    GrayDItem(kNoTexture, !HasTexture());
  } else {
    ShowExpandPart(false);
    MoveOkCancel(static_cast<int16_t>(-height));
    tb::SizeWindow(gDlg->dialog, static_cast<int16_t>(port.right - port.left),
                   static_cast<int16_t>(port.bottom - port.top - height), true);
  }
  tb::GrafPtr saved = nullptr;
  // InvalRect works on the current port, so the dialog's port is set for the call and the earlier
  // one put back. Only the area from the expandable part downward is redrawn.
  tb::GetPort(&saved);
  tb::SetPort(gDlg->dialog);
  tb::Rect below = gDlg->dialog->portRect;
  below.top = DItemRectOf(gDlg->dialog, kExpandTop).top;
  tb::InvalRect(&below);
  tb::SetPort(saved);
}

// ---- Commands ----

void RefreshMatPopup(int16_t index) {
  FillIndexMenu(kMatPopup, kAttrMaterial, &gDlg->matOfEntry);
  SetDItemValue(kMatPopup, false, EntryOf(gDlg->matOfEntry, index));
  InvalDItem(kMatPopup);
}

// Adds a material that starts with the values on show. Pending edits are committed first so that
// they stay with the old material. A name already in use is refused with a beep, and the existing
// material stays selected.
void NewMaterial() {
  CommitDlg();
  char name[kChoiceNameSize] = {};
  std::memcpy(name, gDlg->edited.head.name, strnlen(gDlg->edited.head.name, 31));
  if (!DoChoiceDlg(3, kAttrMaterial, name)) return;
  int16_t existing = 0;
  if (FindAttrByName(kAttrMaterial, name, &existing) == 0) {
    Beep(1);
    return;
  }
  MaterialRec rec = gDlg->edited;
  ReadMaterialFromDlg(&rec, static_cast<int16_t>(ShownType() - 1));
  SetMaterialName(&rec, name, 0);
  // Must follow SetMaterialName, which clears the flags.
  if (RestrictedMember()) rec.head.flags |= kAttrClientFlag;
  tb::Ptr copy = tb::NewPtr(sizeof rec);
  if (copy == nullptr) {
    Beep(1);
    return;
  }
  std::memcpy(copy, &rec, sizeof rec);
  const int16_t err = AddAttr(kAttrMaterial, copy);
  int16_t added = 0;
  // The new index is read from the block that was handed to AddAttr, so this has to happen before
  // the block is disposed. The record itself was prepared with index 0.
  if (err == 0) std::memcpy(&added, copy + offsetof(AttrRecHeader, index), sizeof added);
  tb::DisposePtr(copy);
  if (err != 0) {
    Beep(1);
    return;
  }
  RefreshMatPopup(added);
  if (SelectMaterial()) LoadCurrent();
  EnableMaterialCmds();
}

void RenameMaterial() {
  if (gDlg->index < 1) return;
  char name[kChoiceNameSize] = {};
  std::memcpy(name, gDlg->edited.head.name, strnlen(gDlg->edited.head.name, 31));
  if (!DoChoiceDlg(2, kAttrMaterial, name)) return;
  int16_t existing = 0;
  if (FindAttrByName(kAttrMaterial, name, &existing) == 0) {
    Beep(1);
    return;
  }
  // Takes the values on show along with the new name, so that edits not yet committed are stored
  // in the same write.
  ReadMaterialFromDlg(&gDlg->edited, static_cast<int16_t>(ShownType() - 1));
  std::memset(gDlg->edited.head.name, 0, sizeof gDlg->edited.head.name);
  std::memcpy(gDlg->edited.head.name, name, strnlen(name, 31));
  // Set by hand because the comparison with the items does not look at the name.
  gDlg->dirty = true;
  StoreEditedMaterial();
  RefreshMatPopup(gDlg->index);
  ShowMaterialName();
}

// The materials in name order.
std::vector<int16_t> MaterialsByName() {
  std::vector<int16_t> out;
  int16_t count = 0;
  tb::Handle inds = nullptr;
  if (CollectAttrInds(kAttrMaterial, 1, "", &count, &inds) == 0 && inds != nullptr && count > 0) {
    out.assign(static_cast<size_t>(count), 0);
    std::memcpy(out.data(), *inds, out.size() * sizeof(int16_t));
  }
  if (inds != nullptr) tb::DisposeHandle(inds);
  return out;
}

// The last material cannot be deleted, so there is one left to select. No commit is made first:
// edits still waiting in the items go with the deleted material.
void DeleteMaterial() {
  int16_t count = 0;
  GetAttrCount(kAttrMaterial, &count);
  if (count < 2 || gDlg->index < 1) {
    Beep(1);
    return;
  }
  // The order is taken before the deletion, while the material still has a neighbour in the list.
  // With the order 5, 2, 9, deleting 2 selects 5; deleting 5, which has nothing before it, selects
  // the first that remains, 2.
  const std::vector<int16_t> before = MaterialsByName();
  const auto at = std::find(before.begin(), before.end(), gDlg->index);
  // Elements may still name the material: drawing and reading fall back for a free index.
  if (DeleteAttr(kAttrMaterial, gDlg->index) != 0) {
    Beep(1);
    return;
  }
  int16_t next = 0;
  if (at != before.end() && at != before.begin()) next = *(at - 1);
  if (next == 0) {
    const std::vector<int16_t> now = MaterialsByName();
    if (!now.empty()) next = now.front();
  }
  // With the index at 0, SelectMaterial sees the next material as a change and loads it, and does
  // not take the absent old one for the case it reports as deleted.
  gDlg->index = 0;
  RefreshMatPopup(next);
  if (SelectMaterial()) LoadCurrent();
  EnableMaterialCmds();
}

// Opens the colour picker only on a double click inside the swatch. Slot 0 is stored at once, and
// the material pop-up is redrawn afterwards; slots 1 and 2 wait in the colour slots, with the
// dirty mark set, until the next commit.
void EditSwatch(int16_t item, int16_t slot) {
  const uint32_t when = tb::TickCount();
  const tb::Rect r = DItemRectOf(gDlg->dialog, item);
  if (!WaitDoubleClick(when, r)) return;
  tb::RGBColor colour = Slot(slot);
  bool ok = false;
  if (PickColor(&ok, &colour)) {
    SetDlgColorSlot(slot, colour);
    DropPreview();
    InvalDItem(kPreview);
    gDlg->dirty = true;
    if (slot == 0) {
      PutColour(gDlg->edited.surfaceRGB, colour);
      StoreEditedMaterial();
    }
  }
  for (int16_t swatch : {kSurfaceSwatch, kSpecularSwatch, kEmissionSwatch}) InvalDItem(swatch);
  InvalDItem(kMatPopup);
}

// Applies the preset of a newly chosen type. The items are read first so that values the hook does
// not set are kept, and so that the record carries the new type when the hook looks at it. The
// result is then loaded back into the items. It is marked dirty but not stored until the next
// commit.
void ChangeType() {
  const int16_t type = ShownType();
  if (type < 1 || type == TypeOfMtype(gDlg->edited.mtype)) return;
  ReadMaterialFromDlg(&gDlg->edited, static_cast<int16_t>(type - 1));
  gDlg->dirty = true;
  gHooks.setMaterialTypeDefaults(&gDlg->edited);
  LoadMaterialToDlg(&gDlg->edited, type);
  // Without this the preset's own values would look like hand edits, and the event loop would
  // switch the type straight back to 1.
  ResetCheckCopy();
  DropPreview();
  InvalDItem(kPreview);
}

// Passes the texture state to the texture dialog and takes it back only when that returns 1.
// Nothing is stored here; HandleHit commits afterwards, and the comparison there finds the
// difference.
void ChooseTexture() {
  TextureChoice t{};
  std::memcpy(t.name, gDlg->texName, sizeof t.name);
  t.xSize = gDlg->xSize;
  t.ySize = gDlg->ySize;
  t.rotAng = gDlg->rotAng;
  t.status = gDlg->texBits;
  if (DoTextureDlg(&t, gDlg->textures) != 1) return;
  std::memset(gDlg->texName, 0, sizeof gDlg->texName);
  std::memcpy(gDlg->texName, t.name, strnlen(t.name, 31));
  gDlg->xSize = t.xSize < 0.0001 ? 1.0 : t.xSize;
  gDlg->ySize = t.ySize < 0.0001 ? 1.0 : t.ySize;
  gDlg->rotAng = t.rotAng;
  gDlg->texBits = t.status & kTexKeptBits;
  ShowTextureName();
  ReadTexturePict();
  InvalDItem(kTexturePreview);
}

void ClearTexture() {
  std::memset(gDlg->texName, 0, sizeof gDlg->texName);
  gDlg->xSize = gDlg->ySize = 1.0;
  gDlg->rotAng = 0.0;
  gDlg->texBits = 0;
  ShowTextureName();
  DropTexturePict();
  InvalDItem(kTexturePreview);
  gDlg->dirty = true;
}

void CloseMaterialsDlg() {
  CloseDlg();
  DropTexturePict();
  DropPreview();
  gDlg->textures.clear();
  gDlg->dialog = nullptr;
}

// Picks the material to open with from the defaults of the active tool. Tools without a case of
// their own use the wall's material, taken from the second wall set when that switch is on.
int16_t StartMaterial() {
  const ToolDefaultsRec& d = ToolDefaults();
  const int16_t wall = Wall2Switch() != 0 ? d.wall2.material[0] : d.wall.material[0];
  switch (ToolCode()) {
    case 4: return d.colu.material;
    case 7:
    case 8: {
      // Stays at 1 if the library call leaves it unset, so the dialog still has a starting index.
      int16_t material = 1;
      GetLibToolAttrs(ToolCode() == 7 ? 3 : 4, nullptr, &material, nullptr);
      return material;
    }
    case 9: return d.ceil.material[0];
    case 10: return d.oldRoof.material[0];
    case 11: return d.newRoof.material[0];
    default: return wall;
  }
}

void HandleHit(int16_t hit) {
  switch (hit) {
    case kCollapse:
      gExpanded = false;
      ResizeForExpand(false);
      break;
    case kExpand:
      gExpanded = true;
      ResizeForExpand(true);
      break;
    case kMatPopup:
      // The old material has to be stored before SelectMaterial replaces the edited record, or its
      // last changes would be lost.
      CommitDlg();
      if (SelectMaterial()) LoadCurrent();
      break;
    case kNew: NewMaterial(); break;
    case kRename: RenameMaterial(); break;
    case kDelete: DeleteMaterial(); break;
    case kPreview: RefreshPreview(); break;
    case kSurfaceSwatch: EditSwatch(kSurfaceSwatch, 0); break;
    case kSpecularSwatch: EditSwatch(kSpecularSwatch, 1); break;
    case kEmissionSwatch: EditSwatch(kEmissionSwatch, 2); break;
    case kTypePopup: ChangeType(); break;
    case kFillPen:
    case kFillPenPopup:
      // Choosing a pen implies that the pen's colour is wanted, so the button pair is switched to
      // match.
      SetDItemValue(kFillPenColour, false, 1);
      SetDItemValue(kFillOwn, false, 0);
      break;
    case kTexture:
      ChooseTexture();
      CommitDlg();
      RefreshMatPopup(gDlg->index);
      break;
    case kNoTexture:
      ClearTexture();
      CommitDlg();
      RefreshMatPopup(gDlg->index);
      break;
    case kFillPopup:
      CommitDlg();
      InvalDItem(kMatPopup);
      break;
    default: break;
  }
}

}  // namespace

// Null restores the defaults, which render nothing and find no library pictures. Otherwise the set
// is copied, so the caller's struct need not stay alive.
void SetMaterialDlgHooks(const MaterialDlgHooks* hooks) { gHooks = hooks != nullptr ? *hooks : kDefaultHooks; }
const MaterialDlgHooks& GetMaterialDlgHooks() { return gHooks; }

bool& MaterialPreviewOption() { return gPreviewOption; }
bool& MaterialDlgExpanded() { return gExpanded; }

// Maps stored hundredths to a slider of 0 to 100 in four straight pieces, so low values get finer
// steps. After dividing by 100, 0 to 1 fills the first quarter, 1 to 11 the second, 11 to 36 the
// third and 36 to 100 the last. A stored 2100 is 21, giving 21 - 11 + 50 = 60.
int16_t ShineToSlider(int16_t shine) {
  const double a = shine * 0.01;
  double s = 0;
  if (a > 36) s = (a - 36) * 0.390625 + 75;
  else if (a > 11) s = a - 11 + 50;
  else if (a <= 1) s = a * 25;
  else s = (a - 1) * 2.5 + 25;
  return static_cast<int16_t>(std::min<int16_t>(Round16(s), 100));
}

// The inverse of ShineToSlider, piece by piece: 60 gives 60 - 50 + 11 = 21, stored as 2100, and
// 100 gives 10000. Stored values between slider steps do not come back exactly.
int16_t SliderToShine(double s) {
  double a = 0;
  if (s < 26) a = s * 0.04;
  else if (s < 51) a = (s - 25) * 0.4 + 1;
  else if (s < 76) a = s - 50 + 11;
  else a = (s - 75) * 2.56 + 36;
  return Round16(a * 100);
}

// A curve that rises fast and then flattens toward 101: 0 gives 0, 100 gives 50.5 and is rounded
// to 51, and 10000 gives 100. Values of -100 or less would make the divisor zero or negative and
// give 0.
int16_t EmissionToField(int16_t emissionAtt) {
  const double denom = emissionAtt * 0.01 + 1;
  if (denom <= 0) return 0;
  return Round16(101 - 101 / denom);
}

// The inverse of EmissionToField, up to rounding: 51 gives 102, not the 100 it may have come from,
// and the top value 100 gives 10000.
int16_t FieldToEmission(double field) {
  // 101 and more would divide by zero: the field's scale ends at 100.
  field = std::clamp(field, 0.0, 100.0);
  return Round16((101 / (101 - field) - 1) * 100);
}

// Prepares the header of a record: length, index, cleared flags and a name that fits 32 bytes with
// its closing zero. Longer names keep 30 bytes plus an ellipsis character, except on double-byte
// systems, where the cut falls on a character boundary within 31 bytes and no ellipsis is added.
void SetMaterialName(MaterialRec* rec, const char* name, int16_t index) {
  rec->head.length = sizeof(MaterialRec);
  rec->head.index = index;
  rec->head.flags = 0;
  std::memset(rec->head.name, 0, sizeof rec->head.name);
  const size_t n = name != nullptr ? strnlen(name, 255) : 0;
  if (n < 32) {
    std::memcpy(rec->head.name, name, n);
    return;
  }
  if (IsDoubleByteSystem()) {
    std::memcpy(rec->head.name, name, CutAtCharBoundary(name, n, 31));
    return;
  }
  std::memcpy(rec->head.name, name, 30);
  rec->head.name[30] = static_cast<char>(GetEllipsisChar());
}

// Returns the button that closed the dialog. A failure to get the colour slots or open the window
// also returns kCancel, so the caller undoes its saved block in those cases too. Each return
// clears gDlg, because the state it points to ends with this call.
int16_t RunMaterialsDlg(int16_t start) {
  MatDlgState state;
  gDlg = &state;
  if (!AllocDlgColorSlots()) {
    gDlg = nullptr;
    return kCancel;
  }
  state.emptyFill = GetEmptyFillInd();
  if (start < 1) start = 1;
  tb::Ptr found = nullptr;
  if (AskAttrib(kAttrMaterial, start, &found) == 0 && found != nullptr) {
    if (tb::GetPtrSize(found) >= static_cast<int32_t>(sizeof(AttrRecHeader))) {
      // The record handed back may carry another index than the one asked for, so the index is
      // taken from the record itself. If none was found, the requested one is kept.
      std::memcpy(&start, found + offsetof(AttrRecHeader, index), sizeof start);
    }
  }
  if (found != nullptr) tb::DisposePtr(found);
  state.dialog = OpenDlg(kMaterialsDlg, kPlaceStored);
  if (state.dialog == nullptr) {
    CloseDlg();
    gDlg = nullptr;
    return kCancel;
  }
  // The labels and fields of the values use the small dialog font.
  for (int16_t item : std::initializer_list<int16_t>{12, 15, 18, 21, 23, 26, 29, 32, 34, kAmbient, kDiffuse, kSpecular,
                                                     kShine, kTransp, kTranspAtt, kEmissionAtt, kTextureName}) {
    SetDItemSmallFont(item);
  }
  FillTypeMenu();
  // The fill table must exist before the material is loaded, because the load looks up the
  // material's fill in it.
  FillIndexMenu(kFillPopup, kAttrFill, &state.fillOfEntry);
  FillIndexMenu(kMatPopup, kAttrMaterial, &state.matOfEntry);
  SetDItemValue(kMatPopup, false, EntryOf(state.matOfEntry, start));
  SelectMaterial();
  EnableMaterialCmds();
  SetDItemValue(kPreviewCheck, false, gPreviewOption ? 1 : 0);
  SetDItemProc(kPreviewCheck, PreviewOptionProc);
  for (int16_t item : {kAmbientSlider, kDiffuseSlider, kSpecularSlider, kShineSlider, kTranspSlider, kTranspAttSlider,
                       kEmissionAttSlider}) {
    SetDItemMin(item, 0);
    SetDItemMax(item, 100);
  }
  LoadMaterialToDlg(&state.edited, TypeOfMtype(state.edited.mtype));
  ResetCheckCopy();
  // The list ends at the first place that does not follow the one before (a list that repeats).
  LibTexture entry{};
  for (int32_t at = gHooks.nextLibPicture(0, entry.name); at != 0; at = gHooks.nextLibPicture(at, entry.name)) {
    if (state.textures.size() >= 32767 || (!state.textures.empty() && at <= state.textures.back().at)) break;
    entry.at = at;
    entry.name[31] = '\0';
    state.textures.push_back(entry);
    entry = LibTexture{};
  }
  state.previewCopy = state.edited;
  ReadMaterialFromDlg(&state.previewCopy, static_cast<int16_t>(ShownType() - 1));
  SetDItemDrawProc(kSurfaceSwatch, DrawColorSlot1);
  SetDItemDrawProc(kSpecularSwatch, DrawColorSlot2);
  SetDItemDrawProc(kEmissionSwatch, DrawColorSlot3);
  SetDItemDrawProc(kPreview, DrawMaterialPreview);
  SetDItemDrawProc(kTexturePreview, DrawTexturePreview);
  for (int16_t item : {kAmbient, kAmbientSlider, kDiffuse, kDiffuseSlider, kSpecular, kSpecularSlider, kShine,
                       kShineSlider, kTransp, kTranspSlider, kTranspAtt, kTranspAttSlider, kEmissionAtt,
                       kEmissionAttSlider}) {
    SetDItemProc(item, SyncMaterialPair);
  }
  if (gExpanded) {
    ShowExpandPart(true);
    GrayDItem(kNoTexture, !HasTexture());
  } else {
    // The dialog opens at its expanded size, so a collapsed start has to hide the extra part, move
    // the buttons up and shrink the window before it is shown.
    const int16_t height = ExpandHeight();
    ShowExpandPart(false);
    MoveOkCancel(static_cast<int16_t>(-height));
    const tb::Rect port = state.dialog->portRect;
    tb::SizeWindow(state.dialog, static_cast<int16_t>(port.right - port.left),
                   static_cast<int16_t>(port.bottom - port.top - height), true);
  }
  if (gPreviewOption) UpdateMaterialPreview();
  ShowDlg();
  ClearPendingItems();
  int16_t hit = 0;
  do {
    if (AttrViewOnlyCopy()) GrayDItem(kOK, true);
    UpdMaterialLocks();
    tb::ModalDialog(GetDlgFilter(), &hit);
    int16_t queued = 0;
    // Empties the queue of pending items, discarding them; only the hit returned by ModalDialog is
    // acted on.
    while (PopPendingItem(&queued)) {
    }
    if (state.index >= 1) {
      // A preset whose values were edited becomes type 1, the user's own values. This comes before
      // the hit is handled, so a commit made by that hit stores the new type with the new values.
      if (ShownType() >= 2 && MaterialDiffersFromDlg(state.checkCopy, true, true)) {
        SetDItemValue(kTypePopup, false, 1);
        ResetCheckCopy();
      }
      // The renderer is asked for first, since without one the preview stays null and a rendering
      // would be tried on each pass.
      if (gPreviewOption && gHooks.rendPreviewFileRef() != 0 &&
          (state.preview == nullptr || MaterialDiffersFromDlg(state.previewCopy, true, true))) {
        RefreshPreview();
      }
    }
    if (hit != kOK && hit != kCancel) HandleHit(hit);
  } while (hit != kOK && hit != kCancel);
  // Picks up whatever is still only in the items. Cancel skips this, and the changes already
  // stored during the session are left to the caller.
  if (hit == kOK) CommitDlg();
  CloseMaterialsDlg();
  gDlg = nullptr;
  return hit;
}

// Narrows the flags to materials whose stored record still differs from the copy saved at opening,
// so a value changed and then changed back is dropped. A material that is gone, or has no usable
// saved copy, is cleared too. Element 0 is skipped because indexes start at 1.
void RecheckMaterialChanges(std::vector<uint8_t>* flags) {
  for (size_t i = 1; i < flags->size(); ++i) {
    if ((*flags)[i] == 0) continue;
    const int16_t index = static_cast<int16_t>(i);
    const char* now = GetAttrRec(kAttrMaterial, index);
    tb::Ptr saved = nullptr;
    bool differs = false;
    if (now != nullptr && GetSavedAttr(kAttrMaterial, index, &saved) == 0 && saved != nullptr &&
        tb::GetPtrSize(saved) >= static_cast<int32_t>(sizeof(MaterialRec))) {
      AttrRecHeader head;
      std::memcpy(&head, now, sizeof head);
      // The first 40 bytes are left out, and the length check keeps the comparison inside the live
      // record.
      differs = head.length >= static_cast<int32_t>(sizeof(MaterialRec)) &&
                std::memcmp(now + 40, saved + 40, sizeof(MaterialRec) - 40) != 0;
    }
    if (saved != nullptr) tb::DisposePtr(saved);
    (*flags)[i] = differs ? 1 : 0;
  }
}

void DoMaterialsDlg() {
  gChangedFlags.clear();
  if (FindWin(kModelWinKind) != nullptr && gHooks.model3DUsesMaterials()) {
    int16_t max = 0;
    GetAttrMaxInd(kAttrMaterial, &max);
    // One more than the highest index, so that a material's index can be used directly as its
    // position.
    gChangedFlags.assign(static_cast<size_t>(std::max<int16_t>(max, 0)) + 1, 0);
  }
  // Without a saved block Cancel would have nothing to go back to, so the dialog is not opened at
  // all.
  if (SaveAttrBlock(kAttrMaterial) != 0) {
    Beep(1);
    return;
  }
  const int16_t hit = RunMaterialsDlg(StartMaterial());
  std::vector<uint8_t> flags = std::move(gChangedFlags);
  gChangedFlags.clear();
  if (hit != kOK) {
    EndAttrDlgBlocks(false, 1);
    UpdMatPalette();
    return;
  }
  // Needs the saved records, so it runs before the blocks are ended.
  RecheckMaterialChanges(&flags);
  EndAttrDlgBlocks(true, 1);
  AttrKindChanged(kAttrMaterial) = 1;
  SetDocChanged(FindWin(kPlanWinKind), true);
  UpdMatPalette();
  bool any = false;
  for (uint8_t f : flags) any = any || f != 0;
  // The model is updated only when a flag is left, and its window palette only when that update
  // reports true.
  if (any && UpdModelMaterials(flags.data(), static_cast<int16_t>(flags.size()))) {
    SetWinModelPalette(FindWin(kModelWinKind));
  }
}
