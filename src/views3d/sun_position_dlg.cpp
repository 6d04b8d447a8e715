/*
 * Runs a modal dialog that works out the sun's azimuth and altitude from a city, a date, a time
 * and a north direction, and edits the light settings of the 3D views beside them. It works on a
 * copy of the caller's state kept in one shared record, which the item drawing procedures read as
 * well. After each hit the item itself is handled first; then the pending items are drained, which
 * moves the needle, reads the fields and recalculates the angles. OK writes the state, angles and
 * light settings back, while Cancel restores the saved cities and the palette entries.
 */
#include "views3d/sun_position_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "attributes/dialogs/attr_dialog_common.h"
#include "base/cursors.h"
#include "base/number_texts.h"
#include "base/platform_helpers.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "M/store/env_record.h"
#include "M/store/script_attr_defs.h"
#include "M/store/view3d_access.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/palettes.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "shell/main_loop.h"
#include "views3d/city_dlg.h"
#include "views3d/view3d_state.h"
#include "windows/color_palettes.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kSunDlgId = 1207;
// Slightly below zero, so that a sun lying on the horizon, or a rounding error under it, still
// counts as above.
constexpr double kHorizonLimit = -0.0001;
// Any negative value would do: DrawNorthDial tests lastDrawn < 0 to decide whether the surround
// must be painted as well as the face.
constexpr double kFullDialRedraw = -1000.0;
// The palette entries of the light, surface and third colour.
constexpr int16_t kLightEntry = 7, kSurfaceEntry = 8, kThirdEntry = 6;
constexpr int16_t kSunPlanKind = 20, kSunSymbolKind = 21, kSunLibDrawKind = 24;
// February has 28 days, so the table adds up to 365, the upper limit that ShowSunDate and
// SunDayToDate enforce.
constexpr int16_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The item numbers of the dialog. HandleSunPending walks from kSunDayUp to kSunMinutesDown as a
// plain range, so the values between them must stay in one run.
enum : int16_t {
  kSunOK = 1,
  kSunCancel = 2,
  kSunCityBtn = 5,
  kSunCityName = 6,
  kSunMonth = 7,
  kSunDay = 8,
  kSunDayUp = 9,
  kSunDayDown = 10,
  kSunHours = 11,
  kSunHoursUp = 12,
  kSunHoursDown = 13,
  kSunMinutes = 15,
  kSunMinutesUp = 16,
  kSunMinutesDown = 17,
  kSunDaylight = 19,
  kSunAzimuthText = 23,
  kSunAltitudeText = 24,
  kSunBelow = 25,
  kSunAbove = 26,
  kSunDial = 27,
  kSunNorth = 29,
  kSunLightSwatch = 33,
  kSunSurfaceSwatch = 34,
  kSunPreview = 35,
  kSunRender = 36,
  kSunIntensity = 38,
  kSunIntensityUp = 39,
  kSunIntensityDown = 40,
  kSunStrength = 41,
  kSunStrengthUp = 42,
  kSunStrengthDown = 43,
  kSunShare = 45,
  kSunShareUp = 46,
  kSunShareDown = 47,
  kSunQuality3 = 49,
  kSunQuality2 = 50,
  kSunQuality1 = 51,
  kSunQuality0 = 52,
  kSunThirdSwatch = 53,
};

// The dialog's state while it is open.
struct SunDlgState {
  // The copy being edited. It reaches the caller on OK alone, and its northAngle is filled in only
  // then; until that moment dialAngle holds the direction.
  SunPosState work{};
  int16_t latitude = 0, longitude = 0, zone = 0;  // the city's, minutes
  double azimuth = 0, altitude = 0;
  // Degrees counted anticlockwise from the right, so 90 points the needle straight up.
  double dialAngle = 90;
  // The angle of the last drawing, or the negative marker that asks for a full one.
  double lastDrawn = kFullDialRedraw;
  tb::Rect dialFace{};  // the dial's rectangle before it grew, moved with it
  // Owned here and freed by DisposePreview; null makes the preview item show a question mark.
  tb::PicHandle preview = nullptr;
  // False until the first pass of HandleSunPending, which ends the grey state that SetUpSunItems
  // gives the angle texts.
  bool textsEnabled = false;
};
// The drawing procedures receive just a dialog and an item, so they find their data here. One
// record means one open dialog at a time.
SunDlgState gSun;

tb::RGBColor RgbOf(const uint16_t c[3]) { return tb::RGBColor{c[0], c[1], c[2]}; }
void CopyRgb(const tb::RGBColor& c, uint16_t out[3]) {
  out[0] = c.red;
  out[1] = c.green;
  out[2] = c.blue;
}

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

// ---- Date and angle texts ----

void ShowSunDate() {
  SunPosState& s = gSun.work;
  // A stored day or time out of range is replaced in the working state too, not merely on screen:
  // day 400 becomes 1 January and minute 1440 becomes midnight.
  if (s.dayOfYear > 365 || s.dayOfYear < 1) s.dayOfYear = 1;
  if (s.minutes > 1439 || s.minutes < 0) s.minutes = 0;
  int16_t month = 1, day = 1;
  SunDayToDate(s.dayOfYear, &month, &day);
  SetDItemValue(kSunMonth, false, month);
  // The day's upper limit follows the month and is set before the day itself.
  SetDItemMax(kSunDay, SunMonthLength(month));
  SetDItemValue(kSunDay, false, day);
  // Minute 870 of the day shows as 14 hours and 30 minutes; ReadSunDate puts the two back
  // together.
  SetDItemValue(kSunHours, false, s.minutes / 60);
  SetDItemValue(kSunMinutes, false, s.minutes % 60);
  if (s.daylightSaving != 0) SetDItemValue(kSunDaylight, false, 1);
}

// The reverse of ShowSunDate. The month is forced into 1 .. 12, whereas the day is merely kept
// within 16 bits, its limit being the field's own maximum.
void ReadSunDate(SunPosState* s) {
  const int16_t month = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kSunMonth), 1, 12));
  const int16_t day = Clamp16(GetDItemLong(kSunDay));
  s->dayOfYear = SunDateToDay(month, day);
  s->minutes = Clamp16(RoundL(GetDItemValue(kSunHours) * 60.0 + GetDItemValue(kSunMinutes)));
  s->daylightSaving = GetDItemLong(kSunDaylight) == 1 ? 1 : 0;
}

void ShowSunAngle(int16_t item, double value) {
  char text[kNumTextSize] = {};
  LengthToStr(true, text, value);
  // The count passed is the room left after the number, less one for the terminator, so a long
  // number cuts the degree sign short instead of overrunning the buffer.
  std::strncat(text, GetUnitMark(kMarkDegree), sizeof text - std::strlen(text) - 1);
  SetDItemText(item, text);
}

void ShowSunAngles() {
  ShowSunAngle(kSunAzimuthText, gSun.azimuth);
  ShowSunAngle(kSunAltitudeText, gSun.altitude);
  tb::DialogPtr dialog = GetCurrDlgWin();
  // The two texts share one role: the one that does not apply is hidden before the other is shown.
  const bool above = gSun.altitude > kHorizonLimit;
  ShowHideDItem(dialog, above ? kSunBelow : kSunAbove, false);
  ShowHideDItem(dialog, above ? kSunAbove : kSunBelow, true);
}

// The city of the working state with its coordinates; a city index that names none falls back to
// the existing city of the highest index, with a beep.
void ShowSunCity() {
  SunPosState& s = gSun.work;
  tb::Ptr rec = nullptr;
  // A nonzero result means the record could not be read. City 0 stands for no city and skips the
  // search and its beep.
  if (s.city >= 1 && GetAttr(kAttrCity, s.city, &rec) != 0) {
    rec = nullptr;
    Beep(1);
    int16_t max = 0;
    if (GetAttrMaxInd(kAttrCity, &max) != 0) max = 0;
    s.city = max;
    // Walks down over gaps in the numbering: with a highest index of 7 and records 7 and 6 absent,
    // city 5 is taken. If nothing is found the index ends at 0.
    while (s.city > 0 && GetAttr(kAttrCity, s.city, &rec) != 0) {
      rec = nullptr;
      --s.city;
    }
  }
  if (s.city >= 1 && rec != nullptr) {
    CityRec city{};
    std::memcpy(&city, rec, sizeof city);
    gSun.latitude = city.latitude;
    gSun.longitude = city.longitude;
    gSun.zone = city.zone;
    // One byte longer than the stored name and zeroed, so the text is terminated even when the
    // name fills its field.
    char name[sizeof city.head.name + 1] = {};
    std::memcpy(name, city.head.name, sizeof city.head.name);
    SetDItemText(kSunCityName, name);
  } else {
    s.city = std::max<int16_t>(s.city, 0);
    // Without a city the coordinates are cleared, so none are left over from the one shown before.
    gSun.latitude = gSun.longitude = gSun.zone = 0;
    SetDItemText(kSunCityName, "");
  }
  // The record read from the store belongs to this function and is freed on both paths.
  if (rec != nullptr) tb::DisposePtr(rec);
}

void UpdateSunPos(SunPosState* s) {
  // Without a city there are no coordinates to calculate with, so the angles keep the values the
  // dialog was opened with.
  if (s->city < 1) return;
  // The fields go into the state first because the calculation reads the date and time from there.
  ReadSunDate(s);
  CalcSunPosition(s, gSun.zone, gSun.dialAngle, gSun.longitude, gSun.latitude, &gSun.altitude, &gSun.azimuth);
  ShowSunAngles();
  // Drops whatever was queued while the result was being shown, so that an update does not set off
  // another one.
  ClearPendingItems();
}

// ---- The dial ----

tb::Point DialPoint(tb::Point c, double r, double degrees) {
  const double t = degrees * 0.017453292519943295;
  return tb::Point{static_cast<int16_t>(c.v - RoundL(r * std::sin(t))),
                   static_cast<int16_t>(c.h + RoundL(r * std::cos(t)))};
}

// The extra pixel at right and bottom gives an odd width, 11 for a radius of 5, so that the centre
// pixel is truly in the middle.
tb::Rect CircleRect(tb::Point c, int16_t r) {
  return tb::Rect{static_cast<int16_t>(c.v - r), static_cast<int16_t>(c.h - r), static_cast<int16_t>(c.v + r + 1),
                  static_cast<int16_t>(c.h + r + 1)};
}

// Lines drawn between OpenRgn and CloseRgn are collected into the region's outline instead of
// appearing on screen. The caller disposes of the region; null means none could be made.
tb::RgnHandle TriangleRgn(tb::Point a, tb::Point b, tb::Point c) {
  tb::RgnHandle rgn = tb::NewRgn();
  if (rgn == nullptr) return nullptr;
  tb::OpenRgn();
  tb::MoveTo(a.h, a.v);
  tb::LineTo(b.h, b.v);
  tb::LineTo(c.h, c.v);
  tb::LineTo(a.h, a.v);
  tb::CloseRgn(rgn);
  return rgn;
}

// The needle's two halves about the centre: the tip towards the angle, the tail opposite.
void MakeNeedleRgns(tb::RgnHandle* tip, tb::RgnHandle* tail, tb::Point c, double angle) {
  // Both halves share a base 18 pixels wide, at right angles to the needle. At an angle of 90 its
  // ends lie 9 pixels to the right and left of the centre.
  const tb::Point p1 = DialPoint(c, 9, angle - 90), p3 = DialPoint(c, 9, angle + 90);
  *tip = TriangleRgn(p1, DialPoint(c, 32, angle), p3);
  *tail = TriangleRgn(p1, DialPoint(c, 32, angle + 180), p3);
}

void DrawNorthDial(tb::DialogPtr dialog, int16_t item) {
  (void)dialog;
  (void)item;
  // Uses the stored rectangle and not the item's, since SetUpSunItems enlarged the item. Both have
  // the same centre, so the needle agrees with the angle TrackDial measures.
  const tb::Rect r = gSun.dialFace;
  const tb::Point c{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
  tb::RGBColor fore{}, back{};
  tb::GetForeColor(&fore);
  tb::GetBackColor(&back);
  const tb::RGBColor dark{0x4000, 0x4000, 0x4000}, light{0xDDDD, 0xDDDD, 0xDDDD}, gray{0x8888, 0x8888, 0x8888};
  const tb::RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  // A full drawing paints the surround, the face and its rim. While the needle is dragged only the
  // inside is repainted, which keeps flicker down.
  if (gSun.lastDrawn < 0) {
    tb::Rect grown = r;
    tb::InsetRect(&grown, -2, -2);
    ++grown.right;
    ++grown.bottom;
    tb::RGBForeColor(&dark);
    tb::PaintRect(&grown);
    DrawRaisedFrame(&grown, false);
    const tb::Rect face = CircleRect(c, 35);
    tb::RGBForeColor(&light);
    tb::PaintOval(&face);
    tb::RGBForeColor(&black);
    tb::FrameOval(&face);
  } else {
    // One pixel smaller than the full face, so the black rim stays; the needle reaches 32 pixels
    // and is therefore wiped completely.
    const tb::Rect face = CircleRect(c, 34);
    tb::RGBForeColor(&light);
    tb::PaintOval(&face);
  }
  tb::RgnHandle tip = nullptr, tail = nullptr;
  MakeNeedleRgns(&tip, &tail, c, gSun.dialAngle);
  if (tip != nullptr) {
    tb::RGBForeColor(&black);
    tb::PaintRgn(tip);
    tb::FrameRgn(tip);
    tb::DisposeRgn(tip);
  }
  if (tail != nullptr) {
    tb::RGBForeColor(&white);
    tb::PaintRgn(tail);
    tb::RGBForeColor(&black);
    tb::FrameRgn(tail);
    tb::DisposeRgn(tail);
  }
  // Drawn last, because it covers the place where the two halves meet.
  const tb::Rect hub = CircleRect(c, 5);
  tb::RGBForeColor(&gray);
  tb::PaintOval(&hub);
  tb::RGBForeColor(&black);
  tb::FrameOval(&hub);
  // The port's colours are put back, as other items are drawn in the same port.
  tb::RGBForeColor(&fore);
  tb::RGBBackColor(&back);
  gSun.lastDrawn = gSun.dialAngle;
}

void NorthDialProc(tb::DialogPtr dialog, int16_t item) {
  // The dialog may ask for this item after its background was erased, so a partial drawing would
  // not be enough.
  gSun.lastDrawn = kFullDialRedraw;
  DrawNorthDial(dialog, item);
}

void SunPreviewProc(tb::DialogPtr dialog, int16_t item) {
  tb::Rect r{};
  GetDItemRect(dialog, item, &r);
  if (gSun.preview != nullptr) {
    tb::DrawPicture(gSun.preview, &r);
  } else {
    tb::RGBColor saved{};
    SetWinBackColor(&saved);
    const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    tb::RGBBackColor(&white);
    tb::EraseRect(&r);
    // The character is drawn from its left end on the baseline, so the start lies 4 pixels left of
    // and below the middle to centre it roughly.
    const int16_t h = static_cast<int16_t>((r.left + r.right) / 2), v = static_cast<int16_t>((r.top + r.bottom) / 2);
    tb::MoveTo(static_cast<int16_t>(h - 4), static_cast<int16_t>(v + 4));
    tb::DrawChar('?');
    tb::RGBBackColor(&saved);
  }
  DrawSunkenFrame(&r, false);
}

void DisposePreview() {
  if (gSun.preview != nullptr) tb::KillPicture(gSun.preview);
  // Clearing the pointer lets this be called repeatedly, and makes SunPreviewProc fall back to the
  // question mark.
  gSun.preview = nullptr;
}

// Drags the needle while the button is down; the north field follows.
void TrackDial(tb::DialogPtr dialog) {
  tb::SelectDialogItemText(dialog, kSunNorth, 0, 32767);
  tb::Rect r{};
  GetDItemRect(dialog, kSunDial, &r);
  // The last whole degree shown. A mouse that stays within the same degree causes no field change
  // and no redrawing.
  int32_t last = RoundL(gSun.dialAngle);
  while (tb::StillDown()) {
    tb::Point p{};
    tb::GetMouse(&p);
    // Outside the item the needle holds its place, but the drag goes on and resumes when the mouse
    // returns.
    if (!tb::PtInRect(p, &r)) continue;
    int16_t a = 0;
    tb::PtToAngle(&r, p, &a);
    const int16_t n = NorthFromDialAngle(a);
    if (n == last) continue;
    gSun.dialAngle = n;
    SetDItemValue(kSunNorth, false, n);
    DrawNorthDial(dialog, kSunDial);
    last = n;
  }
}

// ---- Colours, quality and preview ----

int16_t QualityOfRadios() {
  // The radio buttons are tried from the highest class down, and class 0 is the answer when none
  // of the other three is on.
  if (GetDItemValue(kSunQuality3) > 0.5) return 3;
  if (GetDItemValue(kSunQuality2) > 0.5) return 2;
  if (GetDItemValue(kSunQuality1) > 0.5) return 1;
  return 0;
}

// The working colours and the fields into the light settings.
void StoreLightItems(Light3DSettings* l) {
  // Without colour slots the three colours in the settings stay as they are, while the number
  // fields are still stored.
  if (const DlgColorSlotsRec* slots = DlgColorSlots(); slots != nullptr) {
    CopyRgb(slots->slot[0], l->lightColor);
    CopyRgb(slots->slot[1], l->surfaceColor);
    CopyRgb(slots->slot[2], l->thirdColor);
  }
  l->intensity = Clamp16(GetDItemLong(kSunIntensity));
  l->surfaceStrength = Clamp16(GetDItemLong(kSunStrength));
  l->share = Clamp16(GetDItemLong(kSunShare));
  l->qualityClass = QualityOfRadios();
}

// Renders the sample material under the working light. Without a renderer no picture is made and the
// item shows its question mark.
void RenderSunPreview(tb::DialogPtr dialog) {
  PushCursor(2);
  Light3DSettings* l = CurLight3D();
  // The working values are lent to the current settings while the preview is drawn. The whole
  // record is kept and put back afterwards, so that Cancel still finds the settings the dialog
  // started with.
  const Light3DSettings kept = *l;
  StoreLightItems(l);
  l->azimuth = gSun.azimuth;
  l->altitude = gSun.altitude;
  ApplyPrefColors3D(false);
  m3d::MatDef material{};
  m3d::InitPreviewMatDef(&material);
  DisposePreview();
  tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  SunPreviewProc(dialog, kSunPreview);
  *l = kept;
  // Applied a second time so that the colours in force match the restored settings again.
  ApplyPrefColors3D(false);
  PopCursor();
}

void PickSwatch(tb::DialogPtr dialog, int16_t item, uint32_t tick) {
  tb::Rect r{};
  GetDItemRect(dialog, item, &r);
  // A single click does nothing; the picker opens on a double click inside the swatch, judged from
  // the tick of the first click.
  if (!WaitDoubleClick(tick, r)) return;
  // Slots 0, 1 and 2 hold the light, surface and third colour, in the order StoreLightItems reads
  // them back.
  const int16_t slot = item == kSunLightSwatch ? 0 : item == kSunSurfaceSwatch ? 1 : 2;
  const int16_t entry = slot == 0 ? kLightEntry : slot == 1 ? kSurfaceEntry : kThirdEntry;
  DlgColorSlotsRec* slots = DlgColorSlots();
  if (slots == nullptr) return;
  tb::RGBColor c = slots->slot[slot];
  bool ok = false;
  if (PickColor(&ok, &c) && ok) {
    SetDlgColorSlot(slot, c);
    // The palette changes at once, before OK. That is why SunPositionDlg sets these entries again
    // on Cancel.
    SetPalettesEntry(entry, c);
    // The old picture was made with other colours, so it gives way to the question mark.
    DisposePreview();
    InvalDItem(kSunPreview);
  }
  ActivateWinPalette(dialog, true);
  for (int16_t s : {kSunLightSwatch, kSunSurfaceSwatch, kSunThirdSwatch}) InvalDItem(s);
}

void SetUpSunItems(tb::DialogPtr dialog) {
  tb::Rect r{};
  GetDItemRect(dialog, kSunDial, &r);
  gSun.dialFace = r;
  // The drawn dial is 2 pixels smaller on each side than the original item and the clickable item
  // 2 pixels larger. Both are moved by the same amount below, which keeps their centres together.
  tb::InsetRect(&gSun.dialFace, 2, 2);
  tb::InsetRect(&r, -2, -2);
  if (HasNewShell()) {
    const int16_t dv = static_cast<int16_t>(2 * GetEdgeHeight());
    tb::OffsetRect(&r, 0, dv);
    tb::OffsetRect(&gSun.dialFace, 0, dv);
  }
  SetDItemRect(dialog, kSunDial, &r);
  SetDItemDrawProc(kSunDial, NorthDialProc);
  gSun.dialAngle = gSun.work.northAngle;
  gSun.lastDrawn = kFullDialRedraw;
  // Typing in these fields queues them, which is how HandleSunPending learns of a new date, time
  // or north angle.
  for (int16_t item : {kSunNorth, kSunDay, kSunHours, kSunMinutes}) SetDItemProc(item, PushPendingItem);
  SetDItemValue(kSunNorth, false, gSun.dialAngle);
  // The city comes first because it may correct the index in the working state, and the date may
  // correct the day and minute.
  ShowSunCity();
  ShowSunDate();
  ShowSunAngles();
  GrayDItem(kSunAzimuthText, true);
  GrayDItem(kSunAltitudeText, true);
  // The visible one of the two texts is greyed along with the angles. HandleSunPending picks the
  // same one again from the unchanged altitude.
  GrayDItem(gSun.altitude > kHorizonLimit ? kSunAbove : kSunBelow, true);

  Light3DSettings* l = CurLight3D();
  // The third colour is fetched into the settings before slot 2 is filled from them.
  GetView3DColor3(l->thirdColor);
  SetDlgColorSlot(0, RgbOf(l->lightColor));
  SetDlgColorSlot(1, RgbOf(l->surfaceColor));
  SetDlgColorSlot(2, RgbOf(l->thirdColor));
  SetDItemValue(kSunIntensity, false, l->intensity);
  SetDItemValue(kSunStrength, false, l->surfaceStrength);
  SetDItemValue(kSunShare, false, l->share);
  switch (l->qualityClass) {
    case 0: SetDItemValue(kSunQuality0, false, 1); break;
    case 1: SetDItemValue(kSunQuality1, false, 1); break;
    case 2: SetDItemValue(kSunQuality2, false, 1); break;
    case 3: SetDItemValue(kSunQuality3, false, 1); break;
    default: break;
  }
  SetDItemDrawProc(kSunLightSwatch, DrawColorSlot1);
  SetDItemDrawProc(kSunSurfaceSwatch, DrawColorSlot2);
  SetDItemDrawProc(kSunThirdSwatch, DrawColorSlot3);
  SetDItemDrawProc(kSunPreview, SunPreviewProc);
}

void SunItemHit(tb::DialogPtr dialog, int16_t item, uint32_t tick) {
  switch (item) {
    case kSunCityBtn:
      if (CityDlg(&gSun.work)) {
        ShowSunCity();
        // Queues the button itself, so that the new coordinates lead to a recalculation.
        PushPendingItem(kSunCityBtn, 0, 0);
      }
      break;
    case kSunMonth: {
      const int16_t length = SunMonthLength(static_cast<int16_t>(GetDItemLong(kSunMonth)));
      // Going from January to February with day 31 set gives day 28. The value is lowered before
      // the maximum, so the field does not hold a day beyond its limit.
      if (length < GetDItemValue(kSunDay)) SetDItemValue(kSunDay, false, length);
      SetDItemMax(kSunDay, length);
      break;
    }
    case kSunDayUp: case kSunDayDown:
      TrackNudgeArrows(dialog, item, kSunDay, 1, item == kSunDayUp, true, false);
      break;
    case kSunHoursUp: case kSunHoursDown:
      TrackNudgeArrows(dialog, item, kSunHours, 1, item == kSunHoursUp, true, false);
      break;
    case kSunMinutesUp: case kSunMinutesDown:
      TrackNudgeArrows(dialog, item, kSunMinutes, 1, item == kSunMinutesUp, true, false);
      break;
    case kSunIntensityUp: case kSunIntensityDown:
      TrackNudgeArrows(dialog, item, kSunIntensity, 1, item == kSunIntensityUp, false, false);
      break;
    case kSunStrengthUp: case kSunStrengthDown:
      TrackNudgeArrows(dialog, item, kSunStrength, 1, item == kSunStrengthUp, false, false);
      break;
    case kSunShareUp: case kSunShareDown:
      TrackNudgeArrows(dialog, item, kSunShare, 1, item == kSunShareUp, false, false);
      break;
    case kSunDial: TrackDial(dialog); break;
    case kSunLightSwatch: case kSunSurfaceSwatch: case kSunThirdSwatch: PickSwatch(dialog, item, tick); break;
    case kSunPreview: case kSunRender: RenderSunPreview(dialog); break;
    default: break;
  }
}

// The pending items after a turn of the loop: the north field moves the needle, and the sun's place
// is worked out anew.
void HandleSunPending(tb::DialogPtr dialog) {
  for (int16_t i : {kSunDial, kSunMonth, kSunDaylight}) PushPendingItem(i, 0, 0);
  // Covers items 9 to 17: the arrows of the day and the fields and arrows of the hours and
  // minutes.
  for (int16_t i = kSunDayUp; i <= kSunMinutesDown; ++i) PushPendingItem(i, 0, 0);
  // The sun's place is worked out once for all the items pending; a north angle typed moves the
  // needle first, wherever it stands in the queue.
  int16_t pending = 0;
  bool any = false, north = false;
  while (PopPendingItem(&pending)) {
    any = true;
    north = north || pending == kSunNorth;
  }
  if (north) {
    gSun.dialAngle = GetDItemValue(kSunNorth);
    DrawNorthDial(dialog, kSunDial);
  }
  if (any) {
    // Must come before UpdateSunPos: the altitude still has its opening value here and so names
    // the text that was greyed, whereas the update may swap the two.
    if (!gSun.textsEnabled) {
      GrayDItem(kSunAzimuthText, false);
      GrayDItem(kSunAltitudeText, false);
      GrayDItem(gSun.altitude > kHorizonLimit ? kSunAbove : kSunBelow, false);
      gSun.textsEnabled = true;
    }
    UpdateSunPos(&gSun.work);
  }
}

}  // namespace

int16_t SunMonthLength(int16_t month) { return month >= 1 && month <= 12 ? kMonthDays[month - 1] : 31; }

// Takes whole months off until the rest fits. Day 60 leaves 29 after January and 1 after February,
// which is 1 March; day 365 stops at 31 December.
void SunDayToDate(int16_t dayOfYear, int16_t* month, int16_t* day) {
  int32_t left = std::clamp<int32_t>(dayOfYear, 1, 365);
  int16_t m = 1;
  while (m < 12 && left > SunMonthLength(m)) {
    left -= SunMonthLength(m);
    ++m;
  }
  *month = m;
  *day = static_cast<int16_t>(left);
}

// Adds the lengths of the months before: 1 March is 31 + 28 + 1 = 60. The month is clamped, the
// day is added as given.
int16_t SunDateToDay(int16_t month, int16_t day) {
  int32_t sum = 0;
  for (int16_t m = 1; m < std::clamp<int16_t>(month, 1, 12); ++m) sum += SunMonthLength(m);
  return Clamp16(sum + day);
}

// Turns a clockwise angle from the top into an anticlockwise one from the right: straight up (0)
// gives 90, right (90) gives 0 and down (180) gives -90, hence 270.
int16_t NorthFromDialAngle(int16_t a) {
  int32_t n = 90 - a;
  if (n < 0) n += 360;
  return static_cast<int16_t>(n);
}

bool SunPositionDlg(SunPosState* state, double* azimuth, double* altitude) {
  if (state == nullptr || azimuth == nullptr || altitude == nullptr) return false;
  // The cities are saved because the city dialog opened from here can change them. Each way out
  // below must either drop this copy or restore it.
  if (SaveAttrBlock(kAttrCity) != 0) return false;
  if (!AllocDlgColorSlots()) {
    DropSavedAttrBlock();
    return false;
  }
  gSun = SunDlgState{};
  gSun.work = *state;
  gSun.azimuth = *azimuth;
  gSun.altitude = *altitude;
  ClearPendingItems();
  // Fetched before the dialog opens, since afterwards the dialog itself would be the front window.
  tb::PaletteHandle palette = tb::FrontWindow() != nullptr ? tb::GetPalette(tb::FrontWindow()) : nullptr;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::DialogPtr dialog = OpenDlg(kSunDlgId, kPlaceStored);
  if (dialog == nullptr) {
    CloseDlg();
    RestoreAttrBlock();
    return false;
  }
  tb::SetPort(dialog);
  if (palette != nullptr) tb::NSetPalette(dialog, palette, tb::pmAllUpdates);
  SetUpSunItems(dialog);
  ShowDlg();

  int16_t item = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &item);
    // Taken as soon as the hit is reported, as PickSwatch measures the double click from it.
    const uint32_t tick = tb::TickCount();
    SunItemHit(dialog, item, tick);
    HandleSunPending(dialog);
  } while (item != kSunOK && item != kSunCancel);

  Light3DSettings* l = CurLight3D();
  if (item == kSunOK) {
    StoreLightItems(l);
    ApplyPrefColors3D(false);
    // The needle's direction joins the state just before the state is copied out.
    gSun.work.northAngle = gSun.dialAngle;
    *state = gSun.work;
    *azimuth = gSun.azimuth;
    *altitude = gSun.altitude;
    DropSavedAttrBlock();
  } else {
    RestoreAttrBlock();
    // The settings were not altered by the colour picker, so they still hold the colours the
    // palette had before.
    SetPalettesEntry(kLightEntry, RgbOf(l->lightColor));
    SetPalettesEntry(kSurfaceEntry, RgbOf(l->surfaceColor));
    SetPalettesEntry(kThirdEntry, RgbOf(l->thirdColor));
  }
  // The picture has to go now: the next opening resets the whole record and would lose the
  // pointer.
  DisposePreview();
  CloseDlg();
  tb::SetPort(saved);
  return item == kSunOK;
}

bool DoSunCommand() {
  tb::WindowPtr current = CurWin();
  // The window's context is stored before the dialog and loaded after it, on OK and Cancel alike.
  StoreWinContext(current);
  const int16_t kind = GetCurrDrawWinKind(false, false);
  const bool part = kind == kSunSymbolKind || kind == kSunLibDrawKind;
  // A reference, so that the angles written after OK land in the view record itself.
  Proj3DSettings& rec = part ? View3DWin().partViewRec : View3DWin().planViewRec;
  double azimuth = rec.sunAzimuth, altitude = rec.sunAltitude;
  const bool ok = SunPositionDlg(CurSunPosState(), &azimuth, &altitude);
  if (ok) {
    rec.sunAzimuth = azimuth;
    rec.sunAltitude = altitude;
    if (!part) {
      if (tb::WindowPtr plan = FindWin(kSunPlanKind); plan != nullptr) SetWinChanged(plan, true);
    }
  }
  LoadWinContext(current, true);
  return ok;
}

bool SunDialogOnAngles(double* azimuth, double* altitude) {
  if (azimuth == nullptr || altitude == nullptr) return false;
  const int16_t kind = GetCurrDrawWinKind(false, false);
  // Must choose the record by the same test as DoSunCommand, or the caller's angles would be
  // placed in one record and edited in the other.
  Proj3DSettings& rec =
      kind == kSunSymbolKind || kind == kSunLibDrawKind ? View3DWin().partViewRec : View3DWin().planViewRec;
  const double keptAzimuth = rec.sunAzimuth, keptAltitude = rec.sunAltitude;
  rec.sunAzimuth = *azimuth;
  rec.sunAltitude = *altitude;
  const bool ok = DoSunCommand();
  if (ok) {
    *azimuth = rec.sunAzimuth;
    *altitude = rec.sunAltitude;
  }
  // Put back after Cancel as well, because the caller's angles were written over the record's own
  // before the dialog ran.
  rec.sunAzimuth = keptAzimuth;
  rec.sunAltitude = keptAltitude;
  return ok;
}
