/*
 * Builds a record of what the next action works on, compares it with the copy last drawn and
 * repaints only the item groups that differ. Clicks and keys arrive through one event handler,
 * which opens a text field over a value or reads a pop-up. An accepted entry becomes a change
 * record for the installed apply procedure, and the box is then rebuilt from the database. The
 * drawn copy, the open field and the picture ids are shared state, so a field has to be closed
 * before its value can be painted again.
 */
#include "windows/control_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/number_parsing.h"
#include "base/number_texts.h"
#include "base/story_lookups.h"
#include "base/string_lists.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "platform/emulation/tool_tips.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/textedit.h"
#include "settings/default_settings.h"
#include "shell/editor_hooks.h"
#include "shell/main_loop.h"
#include "shell/story_menu_items.h"
#include "windows/coord_box_window.h"
#include "windows/palettes.h"
#include "windows/toolbox_pal.h"
#include "windows/window_list.h"
#include "database/window_services.h"
#include "windows/window_updates.h"

namespace {

// One point is 25.4 / 72 mm. The two factors are reciprocal to within kValueEps, so a size turned
// into points and back does not count as changed.
constexpr double kPointToMm = 0.35277777777778263;
constexpr double kMmToPoint = 2.8346456692913;
// Differences up to this size count as equal when typed values are compared and checked.
constexpr double kValueEps = 0.00001;
constexpr uint8_t kReturnKey = 13, kEnterKey = 3, kTabKey = 9, kEscapeKey = 27;

// The record as last drawn. While valid is 0 nothing counts as drawn, so the next refresh paints
// each group.
CtlBoxInfo gShown{};
std::vector<int16_t> gRedrawLog;
CtlBoxApplyProc gApply = nullptr;
// The thicknesses a typed Wall2 value may take (metres).
// The pictures the picture items show (0: hidden), by item.
int16_t gPictures[kCtlStoryPopup + 1] = {};

// The one open text field. te and item are set together and cleared together by DisposeEdit, so
// item 0 also means that there is no field.
struct ValueEdit {
  int16_t item = 0;  // 0 none, kCtlValue1, kCtlValue2
  tb::TEHandle te = nullptr;
  // Set for value 1 of kind 11; ReadValue then has the text parsed as an angle instead of a
  // length.
  bool angle = false;
  // Set for value 2 of the text kinds; ReadValue then reads a plain number, which AcceptValue
  // takes as points or mm by the length unit.
  bool textSize = false;
  CtlBoxInfo atStart{};  // the record when the edit began
};
ValueEdit gEdit;

tb::WindowPtr BoxWin() { return PaletteWin(kControlBoxPalette); }

bool Between(int16_t k, int16_t lo, int16_t hi) { return k >= lo && k <= hi; }

// Kinds with two heights (value 2 a length), and with a value 1 length.
bool HasLengthValue2(int16_t k) { return Between(k, 3, 11) || k == 25 || k == 26 || k == 410; }
// Kinds 7 and 8 are left out here though they have a value 2, so they show a single height. Kind
// 11 is included, but its value 1 is written as an angle.
bool HasValue1(int16_t k) { return Between(k, 3, 6) || Between(k, 9, 11) || k == 25 || k == 26 || k == 410; }
bool IsTextKind(int16_t k) { return Between(k, 12, 18) || k == 402; }

void LengthText(double v, char* out) {
  char text[64];
  PaletteLengthText(v, text);
  std::snprintf(out, 256, "%s", text);
}

// Sizes are stored in mm. With a length unit above 4 they show in points, so 3.5278 mm reads as
// 10. AcceptValue must use the same test when it converts back.
void SizeText(double mm, char* out) {
  const double v = GetWorkingUnits().lengthUnit > 4 ? mm * kMmToPoint : mm;
  char text[kNumTextSize];
  RealToStr(2, text, v);
  std::snprintf(out, 256, "%s", text);
}

// The sign picks the attribute table: 7 looks up fill 7, -7 looks up composite 7. A failed lookup
// gives an empty name, which UpdControlBox takes as a reason to hide the name item. The output
// buffer must hold 256 bytes.
void AttrNameOf(int16_t structure, char* out) {
  char name[32] = {};
  const int16_t err = structure > 0 ? GetAttrName(kAttrFill, structure, name)
                                    : GetAttrName(kAttrComposite, static_cast<int16_t>(-structure), name);
  if (err != 0) name[0] = '\0';
  name[sizeof name - 1] = '\0';
  std::snprintf(out, 256, "%s", name);
}

void LineTypeName(int16_t lineType, char* out) {
  char name[32] = {};
  if (GetAttrName(kAttrLineType, lineType, name) != 0) name[0] = '\0';
  name[sizeof name - 1] = '\0';
  std::snprintf(out, 256, "%s", name);
}

// The values of a selected element of a type, read from its record.
void FillFromElement(CtlBoxInfo* info, ElemTypeCode type, int32_t index) {
  const ElemHead* head = GetElemRec(type, index);
  // For a missing or inactive record the caller's presets stay: layer -1, the current story and
  // zero values.
  if (head == nullptr || head->state <= 0) return;
  info->layer = head->layer;
  info->story = head->story;
  // Heights are stored relative to the element's own story, so its level is used and not the
  // current story's.
  const double level = GetStoryLevel(head->story);
  switch (type) {
    case kWallType: {
      const auto* w = reinterpret_cast<const Wall*>(head);
      // With a level of 3.0, a bottom of 0.2 and a height of 2.5, value 2 becomes 3.2 and value 1
      // becomes 5.7.
      info->value2 = level + w->bottom;
      info->value1 = info->value2 + w->height;
      info->structure = w->fillInd;
      break;
    }
    case kColuType: {
      const auto* c = reinterpret_cast<const Colu*>(head);
      info->value2 = level + c->bottom;
      info->value1 = info->value2 + c->height;
      break;
    }
    case kCeilType: {
      const auto* c = reinterpret_cast<const Ceil*>(head);
      // The stored elevation is the upper face here, so the lower one follows by taking the
      // thickness off, the reverse of walls and columns.
      info->value1 = level + c->elev;
      info->value2 = info->value1 - c->thick;
      break;
    }
    case kSymbType:
    case kLightType:
      info->value2 = level + reinterpret_cast<const Symb*>(head)->elev;
      break;
    case kWordType: {
      const auto* w = reinterpret_cast<const Word*>(head);
      // A text size is no height, so the story level is not added.
      info->value2 = w->textSize;
      FontIdText(w->font, info->name);
      break;
    }
    case kLabelType: {
      const auto* l = reinterpret_cast<const Label*>(head);
      info->value2 = l->size;
      FontIdText(l->font, info->name);
      break;
    }
    case kLineType:
      LineTypeName(reinterpret_cast<const Line*>(head)->lineType, info->name);
      break;
    case kArcType:
    case kCircType:
      LineTypeName(reinterpret_cast<const Arc*>(head)->lineType, info->name);
      break;
    case kSplineType:
      LineTypeName(reinterpret_cast<const Spline*>(head)->lineType, info->name);
      break;
    default:
      break;
  }
}

// The tool default of the current tool.
void FillFromDefaults(CtlBoxInfo* info) {
  const ToolDefaultsRec& d = ToolDefaults();
  const double level = GetCurStoryLevel();
  if (info->kind == 3) {
    // Walls of the second type show their begin and end thickness, the values that set them apart;
    // walls of one thickness their top and bottom.
    if (Wall2Switch() != 0) {
      info->value1 = d.wall2.begThick;
      info->value2 = d.wall2.endThick;
      info->structure = d.wall2.fill;
      info->layer = d.wall2.layer;
      return;
    }
    // A default has no story of its own, so its heights are counted from the level of the current
    // story.
    info->value2 = level + d.wall.bottom;
    info->value1 = info->value2 + d.wall.height;
    info->structure = d.wall.fill;
    info->layer = d.wall.layer;
  }
}

// Erases the item's rectangle before drawing, so an empty text clears the item. The caller's port
// is restored at the end.
void DrawValueText(int16_t item, const char* text) {
  tb::WindowPtr w = BoxWin();
  if (w == nullptr) return;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect box{};
  tb::GetDialogItem(w, item, &type, &h, &box);
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(w);
  tb::EraseRect(&box);
  if (text[0] != '\0') {
    tb::FontInfo fi{};
    // The metrics belong to the current port's font, so this must follow SetPort. Text is drawn
    // from its baseline, hence top plus ascent.
    tb::GetFontInfo(&fi);
    tb::MoveTo(box.left, static_cast<int16_t>(box.top + fi.ascent));
    tb::DrawText(text, 0, static_cast<int16_t>(std::min<size_t>(std::strlen(text), 255)));
  }
  tb::SetPort(saved);
}

void SetItemShown(int16_t item, bool shown) {
  tb::WindowPtr w = BoxWin();
  if (w == nullptr) return;
  if (shown) {
    tb::ShowDialogItem(w, item);
  } else {
    tb::HideDialogItem(w, item);
  }
}

void SetItemText(int16_t item, const char* text) {
  tb::WindowPtr w = BoxWin();
  if (w == nullptr) return;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect box{};
  tb::GetDialogItem(w, item, &type, &h, &box);
  // Dialog texts are Pascal strings: a length byte followed by at most 255 characters, so longer
  // text is cut.
  unsigned char p[256];
  const size_t n = std::min<size_t>(std::strlen(text), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, text, n);
  if (h != nullptr) tb::SetDialogItemText(h, p);
}

tb::ControlHandle ItemControl(int16_t item) { return PaletteItemControl(BoxWin(), item); }

void SetPopup(int16_t item, int16_t value) {
  tb::ControlHandle c = ItemControl(item);
  if (c == nullptr) return;
  // The limits go in before the value because a control clips its value to its range. Composites
  // are negative: for -3 the range becomes -3 to 1, while for 12 it becomes 0 to 12.
  tb::SetControlMinimum(c, std::min<int16_t>(value, 0));
  tb::SetControlMaximum(c, std::max<int16_t>(value, 1));
  tb::SetControlValue(c, value);
}

void ShowPicture(int16_t item, int16_t id) {
  // The id is kept because RebuildTips derives the tip from the picture now shown. Id 0 hides the
  // item.
  gPictures[item] = id;
  SetItemShown(item, id != 0);
}

// The structure pop-up of a kind: 5 walls, 6 columns, 7 slabs, 8 new roofs and fills.
int16_t StructureItem(int16_t kind) {
  switch (kind) {
    case 3: case 410: return 5;
    case 4: return 6;
    case 9: return 7;
    case 11: case 20: return 8;
    default: return 0;
  }
}

// The kind's picture: the tool's button in the control box's size series.
int16_t KindPictureId(const CtlBoxInfo& info) {
  int16_t kind = info.kind == 410 ? 3 : info.kind == 404 ? 22 : info.kind;
  if (kind == 1 || kind == 2 || kind == 401) return 0;
  // The sub kind wins over the kind, so an add-on tool shows its own button. Kind 402 uses tool 17
  // regardless of its sub kind.
  const int16_t tool = info.kind == 402 ? 17 : (info.subKind != 0 ? info.subKind : kind);
  int16_t id = GetToolEntry(tool).iconId;
  if (id == 0) return 0;
  const bool boxLarge = GetPaletteSettings().ctlFont != 0, toolsLarge = GetPaletteSettings().toolIcons != 0;
  // Tool icons come in the tool palette's size, and the large series lies 1000 above the small
  // one. With a large box and small tools, icon 1203 becomes 2203; in the opposite case 2203
  // becomes 1203.
  if (boxLarge && !toolsLarge) id = static_cast<int16_t>(id + 1000);
  if (!boxLarge && toolsLarge) id = static_cast<int16_t>(id - 1000);
  return id;
}

int16_t SettingsPictureId(const CtlBoxInfo& info, int16_t kindPicture) {
  const int16_t k = info.kind;
  const bool large = GetPaletteSettings().ctlFont != 0;
  // These kinds take their settings picture 2000 above the kind picture, which already has the
  // right size. Without a kind picture there is none here either.
  if (Between(k, 3, 4) || Between(k, 9, 11) || k == 25 || k == 26 || k == 410) {
    return kindPicture != 0 ? static_cast<int16_t>(kindPicture + 2000) : 0;
  }
  if (Between(k, 5, 8)) {
    const int16_t entry = GetToolEntry(k).iconId;
    const bool differ = (GetPaletteSettings().ctlFont != 0) != (GetPaletteSettings().toolIcons != 0);
    return entry != 0 ? static_cast<int16_t>(entry + 2000 + (differ ? (large ? 3000 : 1000) : 0)) : 0;
  }
  if (IsTextKind(k)) return large ? 7010 : 6010;
  return 0;
}

bool Differs(const char* a, const char* b) { return std::strcmp(a, b) != 0; }

void RebuildTips() {
  tb::WindowPtr w = BoxWin();
  if (w == nullptr) return;
  // Old tips go first, before the test below, so switching tips off also clears those already
  // placed.
  emu::RemoveToolTips(w);
  if (!emu::AreToolTipsEnabled()) return;
  // Registers a tip over an item's current rectangle. Tip 0 stands for no tip and is skipped.
  auto tipOver = [w](int16_t item, int16_t tip) {
    if (tip == 0) return;
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::Rect box{};
    tb::GetDialogItem(w, item, &type, &h, &box);
    emu::AddToolTip(w, tip, &box);
  };
  tipOver(kCtlCaption, 6260);
  // Reads the ids that ShowPicture stored, so the pictures must be up to date before the tips are
  // rebuilt.
  const int16_t kindTip = PictureIdTip(gPictures[kCtlKindPicture]);
  tipOver(kCtlKindPicture, kindTip);
  if (kindTip != 0) {
    tipOver(kCtlNameBeside, static_cast<int16_t>(kindTip + 50));
    tipOver(kCtlName, static_cast<int16_t>(kindTip + 50));
  }
  for (int16_t item = 5; item <= 8; ++item) tipOver(item, 6262);
  const int16_t settingsTip = PictureIdTip(gPictures[kCtlSettingsPicture]);
  tipOver(kCtlSettingsPicture, settingsTip);
  tipOver(kCtlSingleValue, settingsTip);
  tipOver(kCtlValue1, 6263);
  tipOver(kCtlValue2, 6264);
  // The tip number follows the item number: item 13 gets 6265 and item 16 gets 6268.
  for (int16_t item = 13; item <= 16; ++item) tipOver(item, static_cast<int16_t>(6252 + item));
}

// The box shows: open, visible, the floor plan or a section current and also the context window.
bool BoxShowing() {
  tb::WindowPtr w = BoxWin();
  if (w == nullptr || reinterpret_cast<tb::WindowPeek>(w)->visible == 0) return false;
  const int16_t kind = CurWinKind();
  // The current window must also be the one the database works on; otherwise the selection and
  // story read for the box could belong to another window.
  return (kind == 20 || kind == 22) && CurWin() == DbWinRef();
}

void DisposeEdit() {
  if (gEdit.te != nullptr) tb::TEDispose(gEdit.te);
  // Resetting the whole record drops the freed handle and sets item to 0, so the value is drawn as
  // plain text again.
  gEdit = ValueEdit{};
}

// Copies the field's text into a buffer of at least 256 bytes. TextEdit keeps characters without a
// closing zero, so teLength gives the count and the zero is added here. Without a field the result
// is empty.
void EditText(char* out) {
  out[0] = '\0';
  if (gEdit.te == nullptr) return;
  const tb::TERec& r = **gEdit.te;
  const int32_t n = std::clamp<int32_t>(r.teLength, 0, 255);
  if (r.hText != nullptr && n > 0) std::memcpy(out, *r.hText, static_cast<size_t>(n));
  out[n] = '\0';
}

bool ReadValue(const char* text, double* v) {
  char buf[kNumTextSize] = {};
  std::snprintf(buf, sizeof buf, "%s", text);
  // An emptied field does not count as zero; it fails to read, and AcceptValue then refuses it.
  if (buf[0] == '\0') return false;
  if (gEdit.textSize) return StrToNum(buf, v, true, true);
  return StrToValue(buf, v, gEdit.angle, false);
}

// Opens a field over value 1 or 2. Callers make sure that no field is open, since the handle in
// gEdit is overwritten. If TENew fails, item stays 0 and the box goes on as if nothing had been
// opened.
void StartEdit(int16_t item) {
  tb::WindowPtr w = BoxWin();
  const int16_t k = gShown.kind;
  if (w == nullptr || !(Between(k, 3, 18) || k == 25 || k == 26 || k == 402 || k == 410)) return;
  CtlBoxInfo info{};
  // The record is built anew instead of taken from gShown, so the text to edit and the values in
  // atStart come from the same moment.
  BuildCtlBoxInfo(&info, true);
  const char* text = item == kCtlValue1 ? info.value1Text : info.value2Text;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect box{};
  tb::GetDialogItem(w, item, &type, &h, &box);
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  // TENew takes the font and the port to draw in from the current port, so the palette must be
  // current before the field is created.
  tb::SetPort(w);
  gEdit.te = tb::TENew(&box, &box);
  if (gEdit.te != nullptr) {
    gEdit.item = item;
    gEdit.atStart = info;
    gEdit.angle = item == kCtlValue1 && k == 11;
    gEdit.textSize = item == kCtlValue2 && IsTextKind(k);
    tb::EraseRect(&box);
    tb::TESetText(text, static_cast<int32_t>(std::strlen(text)), gEdit.te);
    // The whole text is selected, so the first key typed replaces the old value.
    tb::TESetSelect(0, 32767, gEdit.te);
    tb::TEActivate(gEdit.te);
    // TESetText does not draw, so the field has to be painted here once.
    tb::TEUpdate(&box, gEdit.te);
  }
  tb::SetPort(saved);
}

// The check of a typed value by kind.
bool ValuesAccepted(int16_t k, double v1, double v2) {
  // The top may equal the bottom but not lie below it. With the tolerance, 3.0 over 3.000005 still
  // passes, while 2.9 over 3.0 is refused.
  if (Between(k, 3, 4) || Between(k, 9, 10) || k == 410) return v1 - v2 > -kValueEps;
  if (Between(k, 5, 6)) return v2 >= 0.0 && v1 > kValueEps;
  if (Between(k, 7, 8) || k == 11 || k == 25 || k == 26) return true;
  if (IsTextKind(k)) return v2 > kValueEps;
  return false;
}

// A value that does not read, or that the kind refuses: a beep, the field leaves the typing and shows
// its value as it was. Left open, the field would keep the keyboard and the narrowed menus, and the
// user could neither type another command nor quit.
bool RefuseValue() {
  Beep(1);
  // The field must be gone before the drawing, because DrawCtlBoxValues leaves out the item being
  // typed.
  DisposeEdit();
  DrawCtlBoxValues();
  return false;
}

// Accepts the value being typed (sign: 0 the value, +1 / -1 added to / taken from the previous one).
// False, the field closed with its old value shown, when it does not read or the kind refuses it.
bool AcceptValue(int sign) {
  // With no field open there is nothing to accept, and true lets callers go straight on to open
  // one.
  if (gEdit.item == 0) return true;
  char text[256];
  EditText(text);
  double v = 0.0;
  if (!ReadValue(text, &v)) return RefuseValue();
  const CtlBoxInfo& was = gEdit.atStart;
  double v1 = was.value1, v2 = was.value2;
  // Refers to the one of the two values being typed; the other keeps its value from the start of
  // the edit and is checked together with it.
  double& target = gEdit.item == kCtlValue1 ? v1 : v2;
  const double previous = target;
  // The number as the field showed it: a text size in points with the imperial units.
  const bool points = gEdit.textSize && GetWorkingUnits().lengthUnit > 4;
  const double shownPrevious = points ? previous * kMmToPoint : previous;
  // The sum is made in the unit shown and converted afterwards. A size of 3.5278 mm shown as 10
  // points, with 2 typed and then plus, gives 12 points and so 4.2333 mm.
  double typed = sign != 0 ? shownPrevious + sign * v : v;
  if (points) typed *= kPointToMm;
  target = typed;
  // A value equal to the old one within the tolerance sends no change; the field just closes.
  if (std::fabs(target - previous) > kValueEps) {
    // The wall tool's Wall2 default shows its two thicknesses, each only above zero.
    const bool thicknesses = was.kind == 3 && was.source == 3 && Wall2Switch() != 0;
    if (thicknesses ? !(v1 > kValueEps && v2 > kValueEps) : !ValuesAccepted(was.kind, v1, v2)) return RefuseValue();
    CtlBoxChange change{};
    change.kind = was.kind;
    change.subKind = was.subKind;
    change.source = was.source;
    change.structure = was.structure;
    change.layer = was.layer;
    change.value1 = v1;
    change.value2 = v2;
    change.value1Changed = gEdit.item == kCtlValue1;
    change.value2Changed = gEdit.item == kCtlValue2;
    // A refusal by the settings code beeps, but the field still closes, the box is refreshed and
    // the result stays true, so Tab or a click can move on.
    if (!ApplyCtlBoxValues(change)) Beep(1);
  }
  DisposeEdit();
  UpdControlBox();
  return true;
}

// Turns a key into an edit command, an end of the typing or a character for the field. The palette
// is the current port throughout, as TextEdit draws there.
void TypeKey(const tb::EventRecord& event) {
  const char ch = static_cast<char>(event.message & tb::charCodeMask);
  // A number typed while no value is open opens the first value shown and replaces its text.
  if (gEdit.te == nullptr && (event.modifiers & tb::cmdKey) == 0 &&
      ((ch >= '0' && ch <= '9') || ch == '.' || ch == ',' || ch == '-')) {
    // Value 1 comes first; value 2 opens only if value 1 has no text. The key itself is then
    // handled below like one typed into an open field.
    if (gShown.value1Text[0] != '\0') StartEdit(kCtlValue1);
    else if (gShown.value2Text[0] != '\0') StartEdit(kCtlValue2);
  }
  if (gEdit.te == nullptr) return;
  const uint8_t key = static_cast<uint8_t>(ch);
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(BoxWin());
  if ((event.modifiers & tb::cmdKey) != 0) {
    switch (ch) {
      case 'c': case 'C': tb::TECopy(gEdit.te); break;
      case 'x': case 'X': tb::TECut(gEdit.te); break;
      case 'v': case 'V': PasteOneLine(gEdit.te); break;
      default: break;
    }
  } else if (key == kEscapeKey) {
    // The typing given up: the field shows its value as it was.
    DisposeEdit();
    DrawCtlBoxValues();
  } else if (key == kReturnKey || key == kEnterKey) {
    AcceptValue(0);
  } else if (key == kTabKey) {
    // Worked out before AcceptValue, which sets gEdit.item back to 0.
    const int16_t other = gEdit.item == kCtlValue1 ? kCtlValue2 : kCtlValue1;
    if (AcceptValue(0)) StartEdit(other);
  } else if (ch == '+' || ch == '-') {
    char text[256];
    EditText(text);
    const tb::TERec& r = **gEdit.te;
    std::string s(text);
    // The text copy is limited to 255 characters, so the selection is clamped to its length before
    // it is used to cut the string.
    const size_t from = static_cast<size_t>(std::clamp<int32_t>(r.selStart, 0, static_cast<int32_t>(s.size())));
    const size_t to = static_cast<size_t>(std::clamp<int32_t>(r.selEnd, static_cast<int32_t>(from), static_cast<int32_t>(s.size())));
    // What stays of the text once the selection is replaced. If that is empty the sign begins a
    // new number: pressing minus with no field open selects the old value and then starts a
    // negative one.
    const std::string rest = s.substr(0, from) + s.substr(to);
    const std::string tried = s.substr(0, from) + ch + s.substr(to);
    double v = 0.0;
    // A sign that leaves a readable number is typed as a character. The empty case is tested
    // first, since a lone sign need not read as a number.
    if (rest.empty() || ReadValue(tried.c_str(), &v)) {
      tb::TEKey(ch, gEdit.te);
    } else {
      // Here the sign acts as a command. With 3.0 as the old value, 0.5 typed and then plus gives
      // 3.5 if "0.5+" does not read as a number, and minus gives 2.5.
      AcceptValue(ch == '+' ? 1 : -1);
    }
  } else {
    tb::TEKey(ch, gEdit.te);
  }
  tb::SetPort(saved);
}

int16_t ItemAt(tb::Point local) { return PaletteItemAt(BoxWin(), local, kCtlStoryPopup); }

void ClickBox(const tb::EventRecord& event) {
  tb::WindowPtr w = BoxWin();
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(w);
  tb::Point local = event.where;
  // The conversion uses the current port's origin, so the palette is made current for it. The
  // caller's port is back before the branches below, which may run menu commands.
  tb::GlobalToLocal(&local);
  const int16_t item = ItemAt(local);
  tb::SetPort(saved);
  switch (item) {
    case kCtlValue1:
    case kCtlValue2:
      // A click in the open field only moves the caret or, with Shift, extends the selection. A
      // click on the other value first has to get the current one accepted.
      if (item == gEdit.item) {
        tb::SetPort(w);
        tb::TEClick(local, (event.modifiers & tb::shiftKey) != 0, gEdit.te);
        tb::SetPort(saved);
      } else if (AcceptValue(0)) {
        StartEdit(item);
      }
      break;
    case kCtlKindPicture:
      GetEditorHooks().selSettings(-1);
      break;
    case kCtlLayerPicture:
      // With a selection the pen and layer change of the selected elements, else the Options
      // menu's Layers.
      GetEditorHooks().optionsMenu(GetLastSelInd() != 0 ? 21 : 8);
      break;
    case kCtlStoryPicture:
      GetEditorHooks().storyMenu(1);
      break;
    case 5: case 6: case 7: case 8: case kCtlLayerPopup: {
      tb::ControlHandle c = ItemControl(item);
      if (c == nullptr) break;
      const int16_t v = tb::GetControlValue(c);
      CtlBoxChange change{};
      // The whole shown record is copied into the change, and the Changed flags tell which part is
      // new.
      change.kind = gShown.kind;
      change.subKind = gShown.subKind;
      change.source = gShown.source;
      change.structure = gShown.structure;
      change.layer = gShown.layer;
      change.value1 = gShown.value1;
      change.value2 = gShown.value2;
      // Choosing the entry that is already shown sets no flag, so nothing is applied.
      if (item == kCtlLayerPopup && v != gShown.layer) {
        change.layer = v;
        change.layerChanged = true;
      } else if (item != kCtlLayerPopup && v != gShown.structure) {
        change.structure = v;
        change.structureChanged = true;
      }
      if (change.layerChanged || change.structureChanged) {
        ApplyCtlBoxValues(change);
        UpdControlBox();
      }
      break;
    }
    case kCtlStoryPopup: {
      tb::ControlHandle c = ItemControl(item);
      // The story chosen goes through the Stories menu's item of that story.
      if (c != nullptr && tb::GetControlValue(c) != GetCurStory()) {
        GetEditorHooks().storyMenu(StoryMenuItem(tb::GetControlValue(c)));
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

void BuildCtlBoxInfo(CtlBoxInfo* info, bool forEdit) {
  (void)forEdit;
  *info = CtlBoxInfo{};
  // Set before the record is read, because the cleared record's 0 would otherwise count as a
  // layer.
  info->layer = -1;
  info->story = GetCurStory();
  const int32_t pos = GetLastSelInd();
  SelItem item{};
  const bool selected = pos > 0 && GetSelItem(pos, &item) && item.kind != 0;
  if (selected) {
    int16_t sub = 0;
    info->kind = KindToTool(&item, &sub);
    info->subKind = sub;
    // With several elements selected, the kind and values are still those of the last selected
    // one; only the source tells the difference.
    info->source = CountSelEntries(nullptr) == 1 ? 1 : 2;
    const ElemTypeCode type = KindToTypeCode(item.kind);
    if (type != 0) FillFromElement(info, type, item.index);
  } else {
    const int16_t tool = ToolCode();
    info->kind = BaseTool(tool);
    info->subKind = tool;
    info->source = 3;
    // A section shows no default of the kinds that it cannot take.
    const int16_t k = info->kind;
    const bool hidden = Between(k, 3, 6) || Between(k, 8, 11) || k == 14 || k == 19 || k == 25 || k == 26 ||
                        (tool > 26 && k != 7);
    // Must come before FillFromDefaults: kind 0 gets no values there, and no value texts below.
    // The sub kind keeps the tool.
    if (CurWinKind() == 22 && hidden) info->kind = 0;
    FillFromDefaults(info);
  }
  const int16_t k = info->kind;
  // The name: the structure's, else the kind's own (a text's font is read with the element).
  if (info->structure != 0) AttrNameOf(info->structure, info->name);
  if ((k == 5 || k == 6) && info->source == 3 && info->name[0] == '\0') GetIndStr(info->name, kCtlBoxTexts, 1);
  if (HasLengthValue2(k)) LengthText(info->value2, info->value2Text);
  // A size of 0 leaves the text empty, which hides the value item.
  if (IsTextKind(k) && info->value2 > 0.0) SizeText(info->value2, info->value2Text);
  if (HasValue1(k)) {
    if (k == 11) {
      char text[kNumTextSize];
      AngleToStr(true, true, info->value1, nullptr, text);
      std::snprintf(info->value1Text, sizeof info->value1Text, "%s", text);
    } else {
      LengthText(info->value1, info->value1Text);
    }
  }
  // The story: none from 15000, and outside the floor plan except for a selected element's heights.
  const bool keepStory = selected && (Between(k, 3, 11) || k == 410);
  // A wall selected in a section keeps its story, while the wall tool's default there gets
  // kCtlNoStory.
  if (info->story >= kCtlNoStory || (CurWinKind() != 20 && !keepStory)) info->story = kCtlNoStory;
  info->valid = 1;
}

// Draws the differences between a fresh record and gShown. While the box is not showing it leaves
// gShown alone, so later differences are still measured against what was really drawn.
void UpdControlBox() {
  if (!BoxShowing()) return;
  CtlBoxInfo info{};
  BuildCtlBoxInfo(&info, false);
  const CtlBoxInfo& s = gShown;
  const bool all = s.valid == 0;
  if (all || info.source != s.source) {
    char caption[256] = {};
    GetIndStr(caption, kCtlBoxTexts, info.source);
    SetItemText(kCtlCaption, caption);
    gRedrawLog.push_back(kCtlCaption);
  }
  const int16_t kindPicture = KindPictureId(info);
  if (all || info.kind != s.kind || info.subKind != s.subKind) {
    ShowPicture(kCtlKindPicture, kindPicture);
    ShowPicture(kCtlSettingsPicture, SettingsPictureId(info, kindPicture));
    gRedrawLog.push_back(kCtlKindPicture);
    gRedrawLog.push_back(kCtlSettingsPicture);
  }
  const int16_t structureItem = StructureItem(info.kind);
  if (all || Differs(info.name, s.name) || (info.structure != 0) != (s.structure != 0) || info.kind != s.kind) {
    // The name has two places, of which at most one is visible: next to the pop-up if the kind has
    // one and a structure is set, else on its own.
    const bool beside = info.structure != 0 && structureItem != 0;
    SetItemText(beside ? kCtlNameBeside : kCtlName, info.name);
    SetItemShown(kCtlNameBeside, beside && info.name[0] != '\0');
    SetItemShown(kCtlName, !beside && info.name[0] != '\0');
    gRedrawLog.push_back(kCtlNameBeside);
  }
  if (all || info.structure != s.structure || info.kind != s.kind) {
    for (int16_t item = kCtlFirstStructure; item < kCtlFirstStructure + 4; ++item) {
      const bool shown = info.structure != 0 && item == structureItem;
      SetItemShown(item, shown);
      if (shown) SetPopup(item, info.structure);
    }
    gRedrawLog.push_back(kCtlFirstStructure);
  }
  if (all || Differs(info.value1Text, s.value1Text) || Differs(info.value2Text, s.value2Text) || info.kind != s.kind) {
    const bool single = info.kind == 25 && info.value1Text[0] == '\0';
    SetItemShown(kCtlValue1, !single && info.value1Text[0] != '\0');
    SetItemShown(kCtlValue2, !single && info.value2Text[0] != '\0');
    SetItemShown(kCtlSingleValue, single && info.value2Text[0] != '\0');
    // The value being typed is not painted over, so a refresh during typing leaves the field's
    // text in place.
    if (gEdit.item != kCtlValue1) DrawValueText(kCtlValue1, single ? "" : info.value1Text);
    if (gEdit.item != kCtlValue2) DrawValueText(kCtlValue2, single ? "" : info.value2Text);
    DrawValueText(kCtlSingleValue, single ? info.value2Text : "");
    gRedrawLog.push_back(kCtlValue1);
  }
  const bool large = GetPaletteSettings().ctlFont != 0;
  if (all || info.layer != s.layer) {
    const bool shown = info.layer != -1;
    ShowPicture(kCtlLayerPicture, shown ? (large ? 8002 : 8000) : 0);
    SetItemShown(kCtlLayerPopup, shown);
    if (shown) SetPopup(kCtlLayerPopup, info.layer);
    gRedrawLog.push_back(kCtlLayerPicture);
  }
  if (all || info.story != s.story) {
    const bool shown = info.story < kCtlNoStory;
    ShowPicture(kCtlStoryPicture, shown ? (large ? 8003 : 8001) : 0);
    SetItemShown(kCtlStoryPopup, shown);
    if (shown) SetPopup(kCtlStoryPopup, info.story);
    // 0 makes the control active and 255 dims it, so the story can be chosen only with the floor
    // plan current.
    if (tb::ControlHandle c = ItemControl(kCtlStoryPopup); c != nullptr) tb::HiliteControl(c, CurWinKind() == 20 ? 0 : 255);
    gRedrawLog.push_back(kCtlStoryPicture);
  }
  // Comes after the pictures, whose ids decide the tips, and before gShown is replaced.
  RebuildTips();
  // Replaced only at the end, since s refers to gShown and the comparisons above need the old
  // record.
  gShown = info;
  tb::HiliteWindow(BoxWin(), tb::kTrue);
}

// Paints from gShown without building a new record. With nothing drawn yet it does nothing.
void DrawCtlBoxValues() {
  if (BoxWin() == nullptr || gShown.valid == 0) return;
  const bool single = gShown.kind == 25 && gShown.value1Text[0] == '\0';
  if (gEdit.item != kCtlValue1) DrawValueText(kCtlValue1, single ? "" : gShown.value1Text);
  if (gEdit.item != kCtlValue2) DrawValueText(kCtlValue2, single ? "" : gShown.value2Text);
  DrawValueText(kCtlSingleValue, single ? gShown.value2Text : "");
  if (gEdit.te != nullptr) {
    tb::GrafPtr saved = nullptr;
    tb::GetPort(&saved);
    tb::SetPort(BoxWin());
    // A copy is passed because the field's record sits behind a handle and may move while TextEdit
    // works.
    const tb::Rect r = (**gEdit.te).viewRect;
    tb::TEUpdate(&r, gEdit.te);
    tb::SetPort(saved);
  }
}

const CtlBoxInfo& ShownCtlBoxInfo() { return gShown; }
// Clearing the record sets valid to 0, which makes the next UpdControlBox draw each group.
void ForgetShownCtlBox() { gShown = CtlBoxInfo{}; }
void RedrawCtlBoxLayerItem() {
  if (!BoxShowing() || gShown.valid == 0) return;
  gShown.layer = -2;  // differs from every layer and from none: the refresh draws the item anew
  UpdControlBox();
}

const std::vector<int16_t>& CtlBoxRedrawLog() { return gRedrawLog; }
void ClearCtlBoxRedrawLog() { gRedrawLog.clear(); }

void FontIdText(int16_t fontId, char* text) {
  text[0] = '\0';
  // The id is signed, so 0xFE00 arrives as a negative number and is compared as unsigned.
  if (fontId == -1 || static_cast<uint16_t>(fontId) == 0xFE00) {
    GetIndStr(text, kFontNameTexts, fontId == -1 ? 1 : 2);
    return;
  }
  unsigned char name[256] = {};
  tb::GetFontName(fontId, name);
  char plain[24] = {};  // cut to 23 characters
  if (name[0] != 0) {
    // The Pascal name is copied without its length byte; the last byte of plain stays zero and
    // ends the string.
    std::memcpy(plain, name + 1, std::min<size_t>(name[0], sizeof plain - 1));
  } else {
    // Font 300 without a name gives "[ ID 300 ]".
    std::snprintf(plain, sizeof plain, " ID %d ", fontId);
  }
  std::snprintf(text, 256, "[%s]", plain);
}

// False means that the window is not this palette and another handler may take the event. For its
// own window the result is true even if the event had no effect.
bool HandleCtlBoxEvent(tb::WindowPtr window, const tb::EventRecord& event) {
  if (window == nullptr || window != BoxWin()) return false;
  // A change of the selection's settings waits until the running input has been left.
  if ((event.what == tb::mouseDown || event.what == tb::keyDown || event.what == tb::autoKey) && InputInterruptible() &&
      CurSelList().count > 0) {
    // The event is handed on whole and not handled here, so it takes effect only once.
    DeferToOuterLoop(kStatePalette, event);
    return true;
  }
  switch (event.what) {
    case tb::keyDown:
    case tb::autoKey:
      TypeKey(event);
      break;
    case tb::mouseDown:
      ClickBox(event);
      break;
    default:
      // Other events give the open field time to blink its caret.
      if (gEdit.te != nullptr) tb::TEIdle(gEdit.te);
      break;
  }
  return true;
}

bool CtlBoxHit(tb::Point globalPoint) {
  tb::WindowPtr w = BoxWin();
  if (w == nullptr) return false;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(w);
  tb::GlobalToLocal(&globalPoint);
  const int16_t item = ItemAt(globalPoint);
  tb::SetPort(saved);
  return item == kCtlValue1 || item == kCtlValue2;
}

void EnableCtlBoxCmds(bool enable) {
  if (!BoxShowing()) return;
  const bool section = CurWinKind() == 22;
  if (tb::ControlHandle c = ItemControl(kCtlLayerPopup); c != nullptr) tb::HiliteControl(c, enable ? 0 : 255);
  // The story needs both conditions: enable true and no section current. The layer depends on
  // enable alone.
  if (tb::ControlHandle c = ItemControl(kCtlStoryPopup); c != nullptr) tb::HiliteControl(c, enable && !section ? 0 : 255);
}

int16_t CtlBoxEditItem() { return gEdit.item; }

// Accepts the typed value on behalf of code outside the palette's events, with the palette as the
// current port and the caller's port restored afterwards. A refused value closes the field as
// well.
void AcceptCtlBoxEdit() {
  if (gEdit.item == 0) return;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(BoxWin());
  AcceptValue(0);
  tb::SetPort(saved);
}

// Drops the typing without painting; it takes DrawCtlBoxValues to put the stored text back over
// the typed one.
void CancelCtlBoxEdit() { DisposeEdit(); }

void SetCtlBoxApplyProc(CtlBoxApplyProc proc) { gApply = proc; }

bool ApplyCtlBoxValues(const CtlBoxChange& change) { return gApply != nullptr && gApply(change); }

void ResetControlBox() {
  // Comes first so that an open field's TextEdit record is freed through its handle.
  DisposeEdit();
  gShown = CtlBoxInfo{};
  gRedrawLog.clear();
  gApply = nullptr;
  std::fill(std::begin(gPictures), std::end(gPictures), int16_t{0});
}
