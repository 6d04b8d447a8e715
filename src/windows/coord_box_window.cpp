#include "windows/coord_box_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/coord_box_values.h"
#include "base/cursors.h"
#include "base/number_parsing.h"
#include "base/number_texts.h"
#include "base/text_measure.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/textedit.h"
#include "tools/coord_input.h"
#include "tools/coord_lock.h"
#include "tools/loop_tools.h"
#include "windows/palettes.h"

namespace {

constexpr char kDefaultLetters[] = "xydaXYDAzZ";
constexpr double kNoDistanceShown = -1.0;
constexpr double kDirEps = 0.0001;
constexpr int32_t kMaxPasteLength = 32001;
constexpr uint8_t kReturnKey = 13, kEnterKey = 3, kTabKey = 9, kEscapeKey = 27;

tb::GrafPtr gPort = nullptr;
bool gSmall = false;
bool gIcons[2] = {false, false};
int16_t gLockShown = 0;
std::vector<CoordFieldDraw> gDraws;

// The palette's fields (slots 1-5) and form.
tb::Rect gRects[6] = {};
bool gWide = false;
bool g3D = false;
char gLetters[11] = "xydaXYDAzZ";
double gValues[6] = {0.0, 0.0, 0.0, 0.0, kNoDistanceShown, 361.0};

// The field being typed.
struct EditState {
  int16_t field = 0;  // 0 none, kEditX .. kEditAngle
  bool angle = false;
  tb::TEHandle te = nullptr;
  Coord point{};  // the point the typing builds
};
EditState gEdit;
TypedCoordInput gTyped;

int16_t SlotOfField(int16_t field) {
  switch (field) {
    case kEditX: return 1;
    case kEditY: return 2;
    case kEditDistance: return 4;
    case kEditAngle: return 5;
    default: return 0;
  }
}

int16_t FieldOfSlot(int16_t slot) {
  switch (slot) {
    case 1: return kEditX;
    case 2: return kEditY;
    case 4: return kEditDistance;
    case 5: return kEditAngle;
    default: return 0;
  }
}

bool IsBlank(int16_t slot, double value) { return (slot == 4 && value < 0.0) || (slot == 5 && value >= 360.5); }

// The value as the field's text, without the width rule.
void ValueText(int16_t slot, double value, char* out) {
  if (slot != 5) {
    PaletteLengthText(value, out);
    return;
  }
  char text[kNumTextSize] = {};
  AngleToStr(true, true, value, nullptr, text);
  const size_t n = std::min<size_t>(std::strlen(text), 63);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// The current input method: the lock kind of the coordinate lock.
int16_t InputMethod() { return CoordLock(); }

// The method fixes the typed field: x by 1, y by 2, distance by 3, angle by 4 and 5.
bool MethodFixes(int16_t method, int16_t field) {
  return (field == kEditX && method == kLockX) || (field == kEditY && method == kLockY) ||
         (field == kEditDistance && method == kLockDist) || (field == kEditAngle && (method == kLockAngle || method == kLockSnapDir));
}

class InBoxPort {
 public:
  InBoxPort() {
    tb::GetPort(&saved_);
    if (gPort != nullptr) tb::SetPort(gPort);
  }
  ~InBoxPort() { tb::SetPort(saved_); }
  InBoxPort(const InBoxPort&) = delete;
  InBoxPort& operator=(const InBoxPort&) = delete;

 private:
  tb::GrafPtr saved_ = nullptr;
};

// The font of the box: the application font at 9 points in the small box, at 12 in the large one.
void SetBoxFont() {
  if (gSmall) {
    SetSmallAppFont();
  } else {
    SetAppFont12();
  }
}

void DisposeEdit() {
  if (gEdit.te != nullptr) tb::TEDispose(gEdit.te);
  gEdit.te = nullptr;
  gEdit.field = 0;
}

// The TextEdit text of the open field, zero-terminated (at most 255 bytes).
void EditText(char* out) {
  out[0] = '\0';
  if (gEdit.te == nullptr) return;
  const tb::TERec& r = **gEdit.te;
  const int32_t n = std::clamp<int32_t>(r.teLength, 0, 255);
  if (r.hText != nullptr && n > 0) std::memcpy(out, *r.hText, static_cast<size_t>(n));
  out[n] = '\0';
}

bool ReadsAsNumber(const char* text, bool angle, double* value) {
  char buf[kNumTextSize] = {};
  std::snprintf(buf, sizeof buf, "%s", text);
  double v = 0.0;
  if (buf[0] == '\0' || !StrToValue(buf, &v, angle, false)) return false;
  if (value != nullptr) *value = v;
  return true;
}

// Opens a field for typing: the method that fixes it is released, the cursor point becomes the edit
// point and the field's value its text, selected whole.
void StartEdit(int16_t field) {
  const int16_t slot = SlotOfField(field);
  if (slot == 0 || gPort == nullptr) return;
  if (MethodFixes(InputMethod(), field)) SetInputMethod(0);
  gEdit.point = LoopTools().cursor;
  const Coord3D& origin = CoordInput().userOrigin;
  double value = 0.0;
  switch (field) {
    case kEditX: value = gEdit.point.x - origin.x; break;
    case kEditY: value = gEdit.point.y - origin.y; break;
    default: value = IsBlank(slot, gValues[slot]) ? 0.0 : gValues[slot]; break;
  }
  char text[64] = {};
  ValueText(slot, value, text);
  InBoxPort port;
  tb::Rect r = gRects[slot];
  if (tb::EmptyRect(&r)) r = tb::Rect{0, 0, 16, 80};
  gEdit.te = tb::TENew(&r, &r);
  if (gEdit.te == nullptr) return;
  gEdit.field = field;
  gEdit.angle = field == kEditAngle;
  tb::EraseRect(&r);
  tb::TESetText(text, static_cast<int32_t>(std::strlen(text)), gEdit.te);
  tb::TESetSelect(0, 32767, gEdit.te);
  tb::TEActivate(gEdit.te);
  tb::TEUpdate(&r, gEdit.te);
}

// The field leaves the typing without taking it and shows its value again.
void CloseField() {
  const int16_t slot = SlotOfField(gEdit.field);
  DisposeEdit();
  if (slot != 0 && !tb::EmptyRect(&gRects[slot])) {
    InBoxPort port;
    SetBoxFont();
    SetCoordField(gRects[slot], slot, gValues[slot]);
  }
}

// A text that does not read: a beep, and the field leaves the typing showing its value as it was
// (left open it would keep the keyboard and the narrowed menus).
bool RefuseField() {
  Beep(1);
  CloseField();
  return false;
}

// Takes the typed value into the edit point: sign 0 sets the value, +1 adds it, -1 subtracts it.
// A text that does not read is refused (false, the field closed).
bool TakeValue(int sign) {
  char text[256];
  EditText(text);
  double v = 0.0;
  if (!ReadsAsNumber(text, gEdit.angle, &v)) return RefuseField();
  const CoordLockState& lock = CoordLockVars();
  const Coord ref = lock.inputRefCoord;
  const Coord3D& origin = CoordInput().userOrigin;
  const int16_t m = InputMethod();
  const bool directed = m == kLockAngle || m == kLockSnapDir;
  Coord& p = gEdit.point;
  switch (gEdit.field) {
    case kEditX:
      // A direction within 0.0001 of vertical leaves no x free.
      if (m == kLockX || m == kLockDist || (directed && std::fabs(lock.lockCos) < kDirEps * std::fabs(lock.lockSin))) SetInputMethod(0);
      p.x = sign != 0 ? p.x + sign * v : origin.x + v;
      break;
    case kEditY:
      if (m == kLockY || m == kLockDist || (directed && std::fabs(lock.lockSin) < kDirEps * std::fabs(lock.lockCos))) SetInputMethod(0);
      p.y = sign != 0 ? p.y + sign * v : origin.y + v;
      break;
    case kEditDistance: {
      if (m >= kLockX && m <= kLockDist) SetInputMethod(0);
      const double dx = p.x - ref.x, dy = p.y - ref.y;
      const double cur = std::hypot(dx, dy);
      const double a = cur > 0.0 ? std::atan2(dy, dx) : (IsBlank(5, gValues[5]) ? 0.0 : gValues[5] * kDegToRad);
      const double d = sign != 0 ? cur + sign * v : v;
      p = Coord{ref.x + d * std::cos(a), ref.y + d * std::sin(a)};
      break;
    }
    case kEditAngle: {
      if (directed) SetInputMethod(0);
      const double dx = p.x - ref.x, dy = p.y - ref.y;
      const double cur = std::hypot(dx, dy) > 0.0 ? std::atan2(dy, dx) / kDegToRad : (IsBlank(5, gValues[5]) ? 0.0 : gValues[5]);
      const double a = (sign != 0 ? cur + sign * v : v) * kDegToRad;
      const int16_t now = InputMethod();
      if (now == kLockX) {
        p.y = ref.y + (p.x - ref.x) * std::tan(a);
      } else if (now == kLockY) {
        // A horizontal direction meets the fixed y nowhere else: the point stays.
        if (std::fabs(std::tan(a)) > 1e-12) p.x = ref.x + (p.y - ref.y) / std::tan(a);
      } else {
        const double d = std::hypot(dx, dy);
        p = Coord{ref.x + d * std::cos(a), ref.y + d * std::sin(a)};
      }
      break;
    }
    default:
      return false;
  }
  return true;
}

// The cursor point goes to the typed point, and the box shows its values again.
void MoveCursorToPoint(const Coord& p) {
  LoopTools().cursor = p;
  ShowDeltaXY(true, &p);
  ShowPolar(true, false, &p);
}

// Accepts the open field: false (the field closed with its old value) when its text does not read.
bool AcceptField(int sign) {
  if (gEdit.field == 0) return true;
  if (!TakeValue(sign)) return false;
  const Coord p = gEdit.point;
  DisposeEdit();
  MoveCursorToPoint(p);
  return true;
}

// Accepts the open field and hands the point to the running input; the key is posted again so that
// the input takes it as the entry of the point.
void EnterField(uint32_t keyMessage) {
  if (!AcceptField(0)) return;
  const Coord ref = CoordLockVars().inputRefCoord;
  const Coord p = LoopTools().cursor;
  gTyped.set = true;
  gTyped.point = p;
  gTyped.distance = std::hypot(p.x - ref.x, p.y - ref.y);
  gTyped.angle = gTyped.distance > 0.0 ? std::atan2(p.y - ref.y, p.x - ref.x) / kDegToRad : 0.0;
  if (keyMessage != 0) tb::PostEvent(tb::keyDown, keyMessage);
}


void TypeKey(const tb::EventRecord& event) {
  const char ch = static_cast<char>(event.message & tb::charCodeMask);
  const uint8_t key = static_cast<uint8_t>(ch);
  InBoxPort port;
  if (gEdit.field == 0) {
    if (const int16_t field = CoordFieldOfLetter(ch); field != 0) StartEdit(field);
    return;
  }
  if ((event.modifiers & tb::cmdKey) != 0) {
    switch (ch) {
      case 'c': case 'C': tb::TECopy(gEdit.te); break;
      case 'x': case 'X': tb::TECut(gEdit.te); break;
      case 'v': case 'V': PasteOneLine(gEdit.te); break;
      default: break;
    }
    return;
  }
  if (key == kEscapeKey) {
    CloseField();
    return;
  }
  if (key == kReturnKey || key == kEnterKey) {
    EnterField(static_cast<uint32_t>(event.message));
    return;
  }
  if (key == kTabKey) {
    const int16_t next = static_cast<int16_t>(gEdit.field == kEditAngle ? int16_t{kEditX} : gEdit.field + 1);
    if (AcceptField(0)) StartEdit(next);
    return;
  }
  if (const int16_t field = CoordFieldOfLetter(ch); field != 0) {
    if (AcceptField(0)) StartEdit(field);
    return;
  }
  if (ch == '+' || ch == '-') {
    // Tried as part of the number first (a sign, an exponent); otherwise the number so far is an
    // increment of the field's value.
    char text[256];
    EditText(text);
    const tb::TERec& r = **gEdit.te;
    std::string tried(text);
    const size_t from = static_cast<size_t>(std::clamp<int32_t>(r.selStart, 0, static_cast<int32_t>(tried.size())));
    const size_t to = static_cast<size_t>(std::clamp<int32_t>(r.selEnd, static_cast<int32_t>(from), static_cast<int32_t>(tried.size())));
    const std::string rest = tried.substr(0, from) + tried.substr(to);
    tried = tried.substr(0, from) + ch + tried.substr(to);
    if (rest.empty() || ReadsAsNumber(tried.c_str(), gEdit.angle, nullptr)) {
      tb::TEKey(ch, gEdit.te);
      return;
    }
    const int16_t field = gEdit.field;
    if (AcceptField(ch == '+' ? 1 : -1)) StartEdit(field);
    return;
  }
  tb::TEKey(ch, gEdit.te);
}

// The dialog item under a local point (0 none).
int16_t ItemAt(tb::Point local) { return PaletteItemAt(gPort, local, 10); }

void ClickBox(const tb::EventRecord& event) {
  InBoxPort port;
  tb::Point local = event.where;
  tb::GlobalToLocal(&local);
  const int16_t item = ItemAt(local);
  const Coord cursor = LoopTools().cursor;
  const Coord3D at{cursor.x, cursor.y, 0.0};
  if (item >= 3 && item <= 6) {
    const int16_t field = static_cast<int16_t>(item);  // items 3-6 are the fields 3-6
    if (field == gEdit.field) {
      tb::TEClick(local, (event.modifiers & tb::shiftKey) != 0, gEdit.te);
    } else if (AcceptField(0)) {
      StartEdit(field);
    }
  } else if (item >= 7 && item <= 10) {
    // The label of the field that the method fixes releases the method; else it enters the typing.
    const int16_t field = static_cast<int16_t>(item - 4);
    if (MethodFixes(InputMethod(), field)) {
      SetInputMethod(0);
    } else if (gEdit.field != 0) {
      EnterField(kReturnKey);
    }
  } else if (item == 1) {
    ToggleRelXY(&at, true);
  } else if (item == 2) {
    ToggleRelPolar(&at, true);
  }
}

// The relative button of item 1 or 2 when the port is the palette dialog.
tb::ControlHandle ButtonControl(int16_t item) {
  if (gPort == nullptr || tb::EmptyRect(&gRects[1])) return nullptr;
  return PaletteItemControl(gPort, item);
}

// Every field is framed in white, and the field that the input method fixes in black: 1 x, 2 y,
// 3 distance, 4 and 5 the angle, 6 z.
void FrameCoordFields(int16_t method) {
  if (gPort == nullptr || tb::EmptyRect(&gRects[1])) return;
  InBoxPort port;
  static constexpr int16_t kSlotOfMethod[7] = {0, 1, 2, 4, 5, 5, 3};
  const int16_t fixed = method >= 1 && method <= 6 ? kSlotOfMethod[method] : 0;
  const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
  for (int16_t pass = 0; pass < 2; ++pass) {
    for (int16_t slot = 1; slot <= 5; ++slot) {
      if (tb::EmptyRect(&gRects[slot]) || (pass == 1 && slot != fixed)) continue;
      tb::Rect r = gRects[slot];
      tb::InsetRect(&r, -2, -2);
      tb::RGBForeColor(pass == 0 ? &white : &black);
      tb::FrameRect(&r);
    }
  }
  tb::RGBForeColor(&black);
}

}  // namespace

void OpenCoordBox(tb::GrafPtr port, bool small) {
  if (port != gPort) DisposeEdit();
  gPort = port;
  gSmall = small;
  if (port == nullptr) {
    for (tb::Rect& r : gRects) r = tb::Rect{};
    return;
  }
  // The box's port keeps the box's font, so that the labels, the values and a typed field are drawn
  // in it whoever draws them first.
  InBoxPort inBox;
  SetBoxFont();
}

bool IsCoordBoxOpen() { return gPort != nullptr; }
tb::GrafPtr CoordBoxPort() { return gPort; }
bool IsCoordBoxSmall() { return gSmall; }

void DrawCoordBox(bool on, int16_t icon, int16_t reserved) {
  (void)reserved;
  if (icon != 4 && icon != 5) return;
  gIcons[icon - 4] = on;
  // The palette's relative buttons (items 1 and 2) show the flags.
  if (tb::ControlHandle c = ButtonControl(static_cast<int16_t>(icon - 3)); c != nullptr) tb::SetControlValue(c, on ? 1 : 0);
}

bool GetCoordBoxIcon(int16_t icon) { return (icon == 4 || icon == 5) && gIcons[icon - 4]; }

void PutCoordBoxValue(int16_t slot, int16_t style, double value) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  gDraws.push_back({slot, style, value, port, port != nullptr ? port->txSize : int16_t{0}, tb::GetFractEnable()});
  if (slot < 1 || slot > 5) return;
  gValues[slot] = value;
  if (!tb::EmptyRect(&gRects[slot])) SetCoordField(gRects[slot], slot, value);
}

void PutCoordBoxLock(int16_t lock) {
  PutCoordBoxValue(kCoordLockField, lock, 0.0);
  gLockShown = lock;
  FrameCoordFields(lock);
}

int16_t ShownCoordBoxLock() { return gLockShown; }

const std::vector<CoordFieldDraw>& GetCoordFieldDraws() { return gDraws; }
void ClearCoordFieldDraws() { gDraws.clear(); }

void ResetCoordBoxWindow() {
  DisposeEdit();
  gPort = nullptr;
  gSmall = false;
  gIcons[0] = gIcons[1] = false;
  gLockShown = 0;
  gDraws.clear();
  for (tb::Rect& r : gRects) r = tb::Rect{};
  gWide = false;
  g3D = false;
  std::memcpy(gLetters, kDefaultLetters, sizeof gLetters);
  gValues[1] = gValues[2] = gValues[3] = 0.0;
  gValues[4] = kNoDistanceShown;
  gValues[5] = 361.0;
  gTyped = TypedCoordInput{};
}

void ReadCoordFieldRects(tb::DialogPtr dialog, bool threeD, bool wide) {
  for (tb::Rect& r : gRects) r = tb::Rect{};
  gWide = wide;
  g3D = threeD;
  if (dialog == nullptr) return;
  const int16_t items[6] = {0, 3, 4, static_cast<int16_t>(threeD ? 11 : 0), 5, 6};
  for (int16_t slot = 1; slot <= 5; ++slot) {
    if (items[slot] == 0) continue;
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::GetDialogItem(dialog, items[slot], &type, &h, &gRects[slot]);
  }
}

tb::Rect CoordFieldRect(int16_t slot) { return slot >= 1 && slot <= 5 ? gRects[slot] : tb::Rect{}; }
bool IsCoordBoxWide() { return gWide; }

void SetCoordFieldLetters(const char* letters) {
  std::memcpy(gLetters, kDefaultLetters, sizeof gLetters);
  if (letters == nullptr) return;
  for (size_t i = 0; i < 10 && letters[i] != '\0'; ++i) gLetters[i] = letters[i];
}

int16_t CoordFieldOfLetter(char letter) {
  if (letter == '\0') return 0;
  static constexpr int16_t kFields[4] = {kEditX, kEditY, kEditDistance, kEditAngle};
  for (int i = 0; i < 8; ++i) {
    if (gLetters[i] == letter) return kFields[i % 4];
  }
  return 0;
}

void CoordFieldText(int16_t slot, double value, bool wide, char out[64]) {
  out[0] = '\0';
  if (IsBlank(slot, value)) return;
  ValueText(slot, value, out);
  if (std::strlen(out) > (wide ? 16u : 10u)) std::snprintf(out, 64, "%s", wide ? "**********" : "*******");
}

void SetCoordField(const tb::Rect& rect, int16_t field, double value) {
  if (field != 0 && gEdit.field != 0 && FieldOfSlot(field) == gEdit.field) return;
  tb::Rect r = rect;
  tb::InsetRect(&r, -1, -1);
  tb::EraseRect(&r);
  if (field == 0) return;
  char text[64];
  CoordFieldText(field, value, gWide, text);
  if (text[0] == '\0') return;
  tb::FontInfo fi{};
  tb::GetFontInfo(&fi);
  tb::MoveTo(rect.left, static_cast<int16_t>(rect.top + fi.ascent));
  tb::DrawText(text, 0, static_cast<int16_t>(std::strlen(text)));
}

void PasteOneLine(tb::TEHandle te) {
  if (te == nullptr) return;
  tb::TEFromScrap();
  const int32_t length = tb::TEGetScrapLength();
  tb::Handle scrap = tb::TEScrapHandle();
  bool oneLine = true;
  if (scrap != nullptr && length > 0) {
    const int32_t n = std::min<int32_t>(length, tb::GetHandleSize(scrap));
    for (int32_t i = 0; i < n; ++i) {
      const char c = (*scrap)[i];
      if ((c == '\r' || c == '\n') && i < n - 1) oneLine = false;
    }
  }
  const tb::TERec& r = **te;
  const int32_t result = r.teLength - (r.selEnd - r.selStart) + length;
  if (!oneLine || result >= kMaxPasteLength) {
    Beep(1);
    return;
  }
  tb::TEPaste(te);
}

void PaletteLengthText(double value, char out[64]) {
  char text[kNumTextSize] = {};
  LengthToStr(false, text, value);
  const int16_t unit = GetWorkingUnits().lengthUnit;
  if (unit < 6 || unit == 9) InsertThousandSep(text);
  const size_t n = std::min<size_t>(std::strlen(text), 63);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

void DrawCoordBoxFields() {
  if (gPort == nullptr) return;
  InBoxPort port;
  SetBoxFont();
  // Labels: items 7-10 (x, y, distance, angle) and 12 (z) in the 3D input mode.
  const struct {
    int16_t item;
    char letter;
  } labels[] = {{7, gLetters[0]}, {8, gLetters[1]}, {9, gLetters[2]}, {10, gLetters[3]}, {12, gLetters[8]}};
  tb::FontInfo fi{};
  tb::GetFontInfo(&fi);
  // The colons stand in one column: past the widest of the four letters, 2 pixels on.
  int16_t widest = 0;
  for (int i = 0; i < 4; ++i) widest = std::max<int16_t>(widest, tb::CharWidth(static_cast<unsigned char>(gLetters[i])));
  for (const auto& l : labels) {
    if (l.item == 12 && !g3D) continue;
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::Rect box{};
    tb::GetDialogItem(gPort, l.item, &type, &h, &box);
    if (tb::EmptyRect(&box)) continue;
    tb::EraseRect(&box);
    tb::MoveTo(box.left, static_cast<int16_t>(box.top + fi.ascent));
    tb::DrawText(&l.letter, 0, 1);
    tb::MoveTo(static_cast<int16_t>(box.left + widest + 2), static_cast<int16_t>(box.top + fi.ascent));
    tb::DrawText(":", 0, 1);
  }
  for (int16_t slot = 1; slot <= 5; ++slot) {
    if (!tb::EmptyRect(&gRects[slot])) SetCoordField(gRects[slot], slot, gValues[slot]);
  }
  for (int16_t icon : {4, 5}) {
    if (tb::ControlHandle c = ButtonControl(static_cast<int16_t>(icon - 3)); c != nullptr) tb::SetControlValue(c, gIcons[icon - 4] ? 1 : 0);
  }
  FrameCoordFields(CoordLock());
  if (gEdit.te != nullptr) {
    const tb::Rect r = (**gEdit.te).viewRect;
    tb::TEUpdate(&r, gEdit.te);
  }
}

double ShownCoordValue(int16_t slot) { return slot >= 1 && slot <= 5 ? gValues[slot] : 0.0; }

bool HandleCoordBoxEvent(tb::WindowPtr window, const tb::EventRecord& event) {
  if (window == nullptr || window != gPort) return false;
  switch (event.what) {
    case tb::keyDown:
    case tb::autoKey:
      TypeKey(event);
      break;
    case tb::mouseDown:
      ClickBox(event);
      break;
    default:
      if (gEdit.te != nullptr) {
        InBoxPort port;
        tb::TEIdle(gEdit.te);
      }
      break;
  }
  return true;
}

bool CoordBoxHit(tb::Point globalPoint) {
  if (gPort == nullptr) return false;
  InBoxPort port;
  tb::GlobalToLocal(&globalPoint);
  for (int16_t slot : {1, 2, 4, 5}) {
    if (tb::PtInRect(globalPoint, &gRects[slot])) return true;
  }
  return false;
}

int16_t CoordEditField() { return gEdit.field; }
Coord CoordEditPoint() { return gEdit.point; }

void AcceptCoordBoxEdit() {
  if (gEdit.field == 0) return;
  InBoxPort port;
  AcceptField(0);
}

void CancelCoordBoxEdit() { DisposeEdit(); }

TypedCoordInput& CoordTypedInput() { return gTyped; }
