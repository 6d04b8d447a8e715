/*
 * Runs a sun study from the dialog to the finished output. MakeSunStudy calls SunDlg, where the
 * item procedures keep day, times, step and frame range consistent, and then draws one picture per
 * frame with the sun computed for that frame's minute. The item procedures and the dialog loop
 * share gSunWork, a working copy of the date and city, and the shared animation dialog state,
 * which holds the range maximum. The current sun record receives city and day only after the
 * dialog is accepted. During the run, g.viewRec points at a local view record, so it must be set
 * before the pictures and cleared on each way out.
 */
#include "render/animation/sun_study.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "M/store/env_record.h"
#include "M/store/vect_out_opts.h"
#include "M/store/view3d_access.h"
#include "platform/toolbox/memory.h"
#include "render/animation/anim_options_dlg.h"
#include "render/animation/anim_output.h"
#include "render/animation/anim_run_state.h"
#include "render/animation/fly_through.h"
#include "render/movie_writers.h"
#include "windows/model_windows.h"
#include "windows/progress_win.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kSunDlgId = 1239;
constexpr int16_t kShadowAlert = 1970;
constexpr int16_t kSunProgressTitle = 88;
// Altitudes within this distance of zero count as the sun being exactly on the horizon, which ends
// a search in FindSunSpan early.
constexpr double kAltEps = 0.0001;
constexpr uint16_t kView3DSunShadowFlag = 0x80;

enum : int16_t {
  kSunSave = 1,
  kSunCancel = 2,
  kSunShow = 3,
  kSun3DWin = 4,
  kSunPhoto = 5,
  kSunKind = 6,
  kSunDepth = 7,
  kSunVector = 8,
  kSunDither = 11,
  kSunAll = 12,
  kSunRange = 13,
  kSunFirst = 14,
  kSunLast = 16,
  kSunRiseSet = 17,
  kSunSpan = 18,
  kSunStep = 19,
  kSunStepUp = 20,
  kSunStepDown = 21,
  kSunStartMin = 22,
  kSunStartMinUp = 23,
  kSunStartMinDown = 24,
  kSunEndMin = 25,
  kSunEndMinUp = 26,
  kSunEndMinDown = 27,
  kSunStartHour = 28,
  kSunStartHourUp = 29,
  kSunStartHourDown = 30,
  kSunEndHour = 31,
  kSunEndHourUp = 32,
  kSunEndHourDown = 33,
  kSunMonth = 34,
  kSunDay = 35,
  kSunDayUp = 36,
  kSunDayDown = 37,
  kSunRateLabel = 52,
  kSunRate = 53,
};

// A fixed 365-day year: February has 28 days, so no day number stands for February 29.
constexpr int16_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The dialog's working date and city.
struct SunDlgWork {
  SunPosState date{};
  SunStudyCity city{};
  // Set while code writes time items, so that a SunDlgTimeChanged or SunDlgDayChanged call caused
  // by those writes returns at once instead of recalculating from half-written values.
  bool busy = false;  // an item procedure is setting items
};
SunDlgWork gSunWork;

// Collects the time items into one record for AdjustSunTimes. The range maximum has no item of its
// own; it is kept in the dialog state, where WriteSunTimes puts it back.
SunTimes ReadSunTimes() {
  SunTimes t;
  t.startHour = GetDItemLong(kSunStartHour);
  t.startMinute = GetDItemLong(kSunStartMin);
  t.endHour = GetDItemLong(kSunEndHour);
  t.endMinute = GetDItemLong(kSunEndMin);
  t.step = GetDItemLong(kSunStep);
  t.first = GetDItemLong(kSunFirst);
  t.last = GetDItemLong(kSunLast);
  t.allFrames = GetDItemValue(kSunAll) > 0.5;
  t.rangeMax = AnimDlgState().dlgRangeMax;
  return t;
}

// Writes adjusted times back and narrows the item limits so that start and end cannot cross.
// Callers hold gSunWork.busy meanwhile.
void WriteSunTimes(const SunTimes& t) {
  SetDItemValue(kSunStartHour, false, t.startHour);
  SetDItemValue(kSunEndHour, false, t.endHour);
  SetDItemMin(kSunEndHour, t.startHour);
  SetDItemMax(kSunStartHour, t.endHour);
  // The minutes limit each other only within the same hour: 9:10 to 9:40 gives the end minute a
  // minimum of 10 and the start minute a maximum of 40. With different hours, the limits are
  // opened to 0 and 59.
  if (t.startHour == t.endHour) {
    SetDItemMin(kSunEndMin, t.startMinute);
    SetDItemMax(kSunStartMin, t.endMinute);
  } else {
    SetDItemMin(kSunEndMin, 0);
    SetDItemMax(kSunStartMin, 59);
    SetDItemMin(kSunStartMin, 0);
    SetDItemMax(kSunEndMin, 59);
  }
  SetDItemValue(kSunStartMin, false, t.startMinute);
  SetDItemValue(kSunEndMin, false, t.endMinute);
  AnimDlgState().dlgRangeMax = t.rangeMax;
  SetDItemMax(kSunFirst, t.last);
  SetDItemValue(kSunFirst, false, t.first);
  SetDItemMin(kSunLast, t.first);
  SetDItemMax(kSunLast, t.rangeMax);
  SetDItemValue(kSunLast, false, t.last);
}

// Splits minutes of the day into an hour and a minute item, 510 becoming 8 and 30. The limits are
// opened first because WriteSunTimes may have narrowed them around the previous times.
void SetTimeOfDay(int16_t hourItem, int16_t minuteItem, int32_t minutes) {
  SetDItemMin(hourItem, 0);
  SetDItemMax(hourItem, 23);
  SetDItemMin(minuteItem, 0);
  SetDItemMax(minuteItem, 59);
  SetDItemValue(hourItem, false, minutes / 60);
  SetDItemValue(minuteItem, false, minutes % 60);
}

}  // namespace

// Reads the wanted city, or steps down from the highest index until a record can be read. The
// returned index can therefore differ from the requested one, and callers store it back.
SunStudyCity FindSunStudyCity(int16_t index) {
  SunStudyCity city;
  city.index = std::max<int16_t>(index, 1);
  tb::Ptr rec = nullptr;
  if (GetAttr(kAttrCity, city.index, &rec) != 0) {
    rec = nullptr;
    Beep(1);
    int16_t max = 0;
    if (GetAttrMaxInd(kAttrCity, &max) != 0) max = 0;
    city.index = max;
    while (city.index > 1 && GetAttr(kAttrCity, city.index, &rec) != 0) {
      rec = nullptr;
      --city.index;
    }
    // The loop above stops before reading index 1, so that record is tried here. If the highest
    // index is 0, nothing is read and the result is index 1 with zero coordinates and readable
    // false.
    if (rec == nullptr && city.index == 1 && GetAttr(kAttrCity, 1, &rec) != 0) rec = nullptr;
    city.index = std::max<int16_t>(city.index, 1);
  }
  if (rec != nullptr) {
    // The record is copied out before its pointer is disposed; this function owns the memory
    // GetAttr hands over.
    CityRec c{};
    std::memcpy(&c, rec, sizeof c);
    city.latitude = c.latitude;
    city.longitude = c.longitude;
    city.zone = c.zone;
    city.readable = true;
    tb::DisposePtr(rec);
  }
  return city;
}

// A month outside 1..12 gives 31, so the table is never read out of bounds.
int16_t DaysOfMonth(int16_t month) { return month >= 1 && month <= 12 ? kMonthDays[month - 1] : int16_t{31}; }

// Subtracts whole months until the rest fits. Day 60 leaves 29 after January and 1 after February,
// giving month 3, day 1. Each output pointer may be null.
void DayToMonthDay(int16_t dayOfYear, int16_t* month, int16_t* day, int16_t* monthDays) {
  if (dayOfYear < 1 || dayOfYear > 365) dayOfYear = 1;
  int16_t m = 1;
  while (m < 12 && dayOfYear > kMonthDays[m - 1]) {
    dayOfYear = static_cast<int16_t>(dayOfYear - kMonthDays[m - 1]);
    ++m;
  }
  if (month != nullptr) *month = m;
  if (day != nullptr) *day = dayOfYear;
  if (monthDays != nullptr) *monthDays = kMonthDays[m - 1];
}

// The reverse of DayToMonthDay: month 3, day 1 gives 31 + 28 + 1 = 60. Month and day are clamped
// first, so month 2, day 30 counts as day 28 and gives 59.
int16_t MonthDayToDay(int16_t month, int16_t day) {
  month = std::clamp<int16_t>(month, 1, 12);
  int16_t d = 0;
  for (int16_t m = 1; m < month; ++m) d = static_cast<int16_t>(d + kMonthDays[m - 1]);
  return static_cast<int16_t>(d + std::clamp<int16_t>(day, 1, kMonthDays[month - 1]));
}

void SunPosition(const SunPosState* date, int16_t zone, double north, int16_t longitude, int16_t latitude,
                 double* altitude, double* azimuth) {
  CalcSunPosition(date, zone, north, longitude, latitude, altitude, azimuth);
}

// Halves 0..719 for sunrise and 720..1439 for sunset, relying on the sun rising through the first
// half and sinking through the second. Sunrise is the first minute found above the horizon, sunset
// the last. If the sun stays up all day, the searches end at 1 and 1438, that is 0:01 and 23:58.
void FindSunSpan(const SunPosState& date, const SunStudyCity& city, int16_t* sunrise, int16_t* sunset) {
  // The probes change the minutes, so they work on a copy and leave the caller's date as it was.
  SunPosState d = date;
  auto altitudeAt = [&](int32_t minute) {
    d.minutes = static_cast<int16_t>(minute);
    double alt = 0, az = 0;
    SunPosition(&d, city.zone, d.northAngle, city.longitude, city.latitude, &alt, &az);
    return alt;
  };
  int32_t lo = 0, hi = 719;
  while (hi - lo > 1) {
    const int32_t mid = (hi + lo) / 2;
    const double alt = altitudeAt(mid);
    if (alt > kAltEps) hi = mid;
    else if (alt >= -kAltEps) hi = lo = mid;
    else lo = mid;
  }
  *sunrise = static_cast<int16_t>(hi);
  lo = 720;
  hi = 1439;
  while (hi - lo > 1) {
    const int32_t mid = (hi + lo) / 2;
    const double alt = altitudeAt(mid);
    if (alt > kAltEps) {
      lo = mid;
    } else {
      hi = mid;
      if (alt >= -kAltEps) lo = hi;
    }
  }
  *sunset = static_cast<int16_t>(lo);
}

// The division drops a partial step: 8:00 to 9:10 at 30 minutes is 70 / 30 + 1 = 3 frames, the
// last at 9:00. A reversed span still gives at least one frame, and the count is capped at
// kMaxAnimFrames.
int32_t SunStudyFrameCount(const SunTimes& t) {
  const int32_t step = std::max<int32_t>(t.step, 1);
  const int32_t span = (t.endHour - t.startHour) * 60 + t.endMinute - t.startMinute;
  return std::clamp<int32_t>(span / step + 1, 1, kMaxAnimFrames);
}

// The order matters: hours are settled before minutes, and the span and step before the range
// maximum, which then bounds the frame range.
void AdjustSunTimes(SunTimes* t, int16_t changed) {
  if (t->endHour < t->startHour) {
    // The hour just changed wins and the other one follows it. If neither hour was the changed
    // item, the end moves to the start.
    if (changed == kSunStartHour) t->endHour = t->startHour;
    if (t->endHour < t->startHour && changed == kSunEndHour) t->startHour = t->endHour;
    if (t->endHour < t->startHour) t->endHour = t->startHour;
  }
  if (t->startHour == t->endHour && t->endMinute < t->startMinute) {
    // Unless the start minute itself was changed, the start gives way. Moving the start hour of
    // 8:40 to 10 with an end of 10:15 gives 10:40, which is then pulled back to 10:15.
    if (changed == kSunStartMin) t->endMinute = t->startMinute;
    else t->startMinute = t->endMinute;
  }
  t->step = std::max<int32_t>(t->step, 1);
  t->rangeMax = SunStudyFrameCount(*t);
  if (t->allFrames) {
    t->first = 1;
    t->last = t->rangeMax;
  }
  // Last is cut before first so that first can follow it: with a maximum of 19, a range of 25 to
  // 40 becomes 19 to 19.
  if (t->last > t->rangeMax) t->last = t->rangeMax;
  if (t->first > t->last) t->first = t->last;
  if (t->first < 1) t->first = 1;
}

// Reads all time items, puts the new value in place of the changed one, applies the rules and
// writes everything back. Using the passed value makes the result independent of whether the item
// already holds it.
void SunDlgTimeChanged(int16_t item, double oldValue, double newValue) {
  if (oldValue == newValue || gSunWork.busy) return;
  gSunWork.busy = true;
  SunTimes t = ReadSunTimes();
  const int32_t v = static_cast<int32_t>(newValue);
  switch (item) {
    case kSunStartHour: t.startHour = v; break;
    case kSunEndHour: t.endHour = v; break;
    case kSunStartMin: t.startMinute = v; break;
    case kSunEndMin: t.endMinute = v; break;
    case kSunStep: t.step = v; break;
    case kSunFirst: t.first = v; break;
    case kSunLast: t.last = v; break;
    default: break;
  }
  AdjustSunTimes(&t, item);
  WriteSunTimes(t);
  gSunWork.busy = false;
}

// Updates the working day and, while sunrise to sunset is chosen, recomputes the times. A call for
// kSunRiseSet passes even with equal values, so it can force that recalculation.
void SunDlgDayChanged(int16_t item, double oldValue, double newValue) {
  if (oldValue == newValue && item != kSunRiseSet) return;
  if (gSunWork.busy) return;
  int16_t month = static_cast<int16_t>(GetDItemLong(kSunMonth));
  int16_t day = static_cast<int16_t>(GetDItemLong(kSunDay));
  if (item == kSunMonth) month = static_cast<int16_t>(newValue);
  if (item == kSunDay) day = static_cast<int16_t>(newValue);
  month = std::clamp<int16_t>(month, 1, 12);
  if (item == kSunMonth) {
    // The day's limit follows the month before the day is corrected: going from March 31 to month
    // 2 sets the maximum to 28 and the day to 28.
    SetDItemMax(kSunDay, DaysOfMonth(month));
    if (day > DaysOfMonth(month)) {
      day = DaysOfMonth(month);
      SetDItemValue(kSunDay, false, day);
    }
  }
  gSunWork.date.dayOfYear = MonthDayToDay(month, day);
  if (GetDItemValue(kSunRiseSet) > 0.5) {
    int16_t rise = 0, set = 0;
    FindSunSpan(gSunWork.date, gSunWork.city, &rise, &set);
    SunTimes t = ReadSunTimes();
    t.startHour = rise / 60;
    t.startMinute = rise % 60;
    t.endHour = set / 60;
    t.endMinute = set % 60;
    // Step and range were read above and survive; only the times are replaced. The flag covers
    // both the opening of the limits and the final write, so no item procedure runs on a mixture
    // of old and new times.
    gSunWork.busy = true;
    SetTimeOfDay(kSunStartHour, kSunStartMin, rise);
    SetTimeOfDay(kSunEndHour, kSunEndMin, set);
    AdjustSunTimes(&t, kSunStartHour);
    WriteSunTimes(t);
    gSunWork.busy = false;
  }
}

// Prepares the shared dialog state, runs the item loop, and hands the choices back after an
// accepted dialog. The day and city are edited in gSunWork, so leaving with Cancel does not change
// the current sun record.
int16_t SunDlg(int16_t* kind, int16_t* first, int16_t* last, int16_t* startMinutes, int16_t* endMinutes, int16_t* step,
               int16_t* dirRef, char* name) {
  AnimDlgStateRec& s = AnimDlgState();
  if (s.dlgKindCount == 0) LoadAnimKindList();
  s.dlgVectorOut = GetVectOutFlag() ? 1 : 0;
  s.dlgKind = s.kindViewPath;
  const bool pict = AnimRun().targetKind == kAnimPictWinKind;
  SetTargetMode(pict, pict ? 5 : 4);
  LoadPictOptions();
  gSunWork.date = *CurSunPosState();
  gSunWork.busy = false;
  tb::DialogPtr dialog = OpenDlg(kSunDlgId, kPlaceStored);
  if (dialog == nullptr) {
    CloseDlg();
    return -1;
  }
  tb::SetPort(dialog);
  s.rateLabelItem = kSunRateLabel;
  s.rateItem = kSunRate;
  // A provisional maximum: 0:00 to 23:59 at one-minute steps is 1439 + 1 = 1440 frames. The
  // SunDlgDayChanged call before the dialog is shown replaces it with the count of the real span.
  s.dlgRangeMax = 1440;
  AnimRangeFirst() = 1;
  AnimRangeLast() = 1440;
  InitAnimDlgItems(dialog, false, false, true);
  gSunWork.city = FindSunStudyCity(gSunWork.date.city);
  // Keeps the index actually found, so accepting the dialog stores the fallback city and not the
  // unreadable one.
  gSunWork.date.city = gSunWork.city.index;
  int16_t month = 1, day = 1, monthDays = 31;
  DayToMonthDay(gSunWork.date.dayOfYear, &month, &day, &monthDays);
  SetDItemValue(kSunRiseSet, false, 1);
  SetDItemValue(kSunSpan, false, 0);
  if (gSunWork.date.minutes < 0 || gSunWork.date.minutes > 1439) gSunWork.date.minutes = 0;
  SetTimeOfDay(kSunStartHour, kSunStartMin, gSunWork.date.minutes);
  SetTimeOfDay(kSunEndHour, kSunEndMin, 23 * 60 + 59);
  SetDItemValue(kSunMonth, false, month);
  SetDItemMin(kSunDay, 1);
  SetDItemMax(kSunDay, monthDays);
  SetDItemValue(kSunDay, false, day);
  SetDItemMin(kSunFirst, 1);
  SetDItemMin(kSunLast, 1);
  SetDItemMin(kSunStep, 1);
  SetDItemValue(kSunStep, false, 30);
  SetDItemValue(kSunLast, false, 1440);
  SetDItemValue(kSunFirst, false, 1);
  SetDItemValue(kSunAll, false, 1);
  // The procedures are attached after the starting values are in place, so the setup does not
  // trigger them one item at a time.
  for (int16_t item : {kSunFirst, kSunLast, kSunStep, kSunStartMin, kSunEndMin, kSunStartHour, kSunEndHour}) {
    SetDItemProc(item, SunDlgTimeChanged);
  }
  for (int16_t item : {kSunRiseSet, kSunSpan, kSunMonth, kSunDay}) SetDItemProc(item, SunDlgDayChanged);
  // Makes the first full calculation: the working day, sunrise and sunset, the range maximum and
  // the item limits.
  SunDlgDayChanged(kSunRiseSet, 0, 1);
  ShowDlg();
  s.dlgRangeOk = 0;
  int16_t hit = 0;
  bool done = false;
  auto nudge = [dialog](int16_t arrows, int16_t field, bool up, bool wrap) {
    TrackNudgeArrows(dialog, arrows, field, 1, up, wrap, true);
  };
  while (!done) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    switch (hit) {
      case kSunSave:
      case kSunShow: {
        // The check receives hit by address, so the tests below look at the value it leaves there.
        const bool ok = CheckAnimRange(&hit);
        if (ok) SetMovieFrameRate(GetDItemLong(kSunRate));
        if (hit == kSunSave) {
          done = true;
        } else if (ok) {
          s.dlgRangeOk = 1;
          done = true;
        }
        break;
      }
      case kSunCancel:
        s.dlgRangeOk = 0;
        done = true;
        break;
      case kSun3DWin:
      case kSunPhoto:
        SetDItemValue(hit, false, 1);
        SetTargetModeItem(hit == kSunPhoto, hit);
        EnableKindItems(dialog, !HaveMovieSupport());
        AdjustKindItems();
        break;
      case kSunKind: {
        const int16_t e = static_cast<int16_t>(GetDItemLong(kSunKind));
        // The menu entry is a 1-based position in the kind list; an entry outside the list becomes
        // 0 and is ignored.
        const int16_t k = e >= 1 && e <= s.dlgKindCount ? s.dlgKindList[e - 1] : int16_t{0};
        if (k != 0 && k != s.dlgKind) {
          s.dlgKind = k;
          AdjustKindItems();
        }
        break;
      }
      case kSunDepth:
        s.dlgDepth = ItemToDepth(static_cast<int16_t>(GetDItemLong(kSunDepth)));
        AdjustKindItems();
        break;
      case kSunVector: s.dlgVectorOut = GetDItemValue(kSunVector) > 0.5 ? 1 : 0; break;
      case kSunDither: s.dlgDither = GetDItemValue(kSunDither) > 0.5 ? 1 : 0; break;
      case kSunAll:
        SetDItemValue(kSunAll, false, 1);
        // The values 0 and 1 are passed only to get past the equality test; the recalculation then
        // resets the range to the full span.
        SunDlgTimeChanged(kSunAll, 0, 1);
        break;
      // Clicking into either frame number also selects the range choice, so the numbers are not
      // overwritten by the full span.
      case kSunRange:
      case kSunFirst:
      case kSunLast: SetDItemValue(kSunRange, false, 1); break;
      case kSunRiseSet:
      case kSunSpan: SetDItemValue(hit, false, 1); break;
      case kSunStepUp: case kSunStepDown: nudge(hit, kSunStep, hit == kSunStepUp, false); break;
      case kSunStartMinUp: case kSunStartMinDown:
      case kSunEndMinUp: case kSunEndMinDown:
      case kSunStartHourUp: case kSunStartHourDown:
      case kSunEndHourUp: case kSunEndHourDown: {
        // Depends on the item numbering: each field is followed by its up arrow and then its down
        // arrow. Hit 23 minus field 22 is 1 and means up; 24 minus 22 is 2 and means down.
        const int16_t field = hit <= kSunStartMinDown ? kSunStartMin
                              : hit <= kSunEndMinDown ? kSunEndMin
                              : hit <= kSunStartHourDown ? kSunStartHour : kSunEndHour;
        // Editing a time by arrow switches to the free span; otherwise the next day change would
        // replace it with sunrise and sunset.
        SetDItemValue(kSunSpan, false, 1);
        nudge(hit, field, (hit - field) == 1, false);
        break;
      }
      case kSunDayUp: case kSunDayDown: nudge(hit, kSunDay, hit == kSunDayUp, true); break;
      default: break;
    }
  }
  // The items must be read while the dialog is still open.
  const SunTimes t = ReadSunTimes();
  CloseDlg();
  int16_t result = -1;
  if (hit == kSunSave) {
    // The minutes are not stored with city and day, since MakeSunStudy sets them for each frame.
    CurSunPosState()->city = gSunWork.date.city;
    CurSunPosState()->dayOfYear = gSunWork.date.dayOfYear;
    result = AskAnimFile(s.dlgKind, name, false) ? 1 : -1;
    if (result == 1) *dirRef = AnimKindDirRef(s.dlgKind);
  } else if (s.dlgRangeOk != 0) {
    CurSunPosState()->city = gSunWork.date.city;
    CurSunPosState()->dayOfYear = gSunWork.date.dayOfYear;
    result = 0;
  }
  // The times, range, kind and picture options are passed on only when the run goes ahead.
  if (result < 0) return -1;
  *startMinutes = static_cast<int16_t>(t.startHour * 60 + t.startMinute);
  *endMinutes = static_cast<int16_t>(t.endHour * 60 + t.endMinute);
  *step = static_cast<int16_t>(std::clamp<int32_t>(t.step, 1, 1440));
  *first = AnimRangeFirst();
  *last = AnimRangeLast();
  if (result == 1) {
    (s.dlgUseViewPath != 0 ? s.kindViewPath : s.kindCamPath) = s.dlgKind;
    *kind = s.dlgKind;
  } else {
    *kind = 51;
  }
  StorePictOptions();
  AnimRun().targetKind = s.dlgTargetMode == 5 ? kAnimPictWinKind : kAnim3DWinKind;
  SetVectOutFlag(s.dlgVectorOut);
  return result;
}

namespace {

// Sun shadows on for the target, when the user lets the alert turn them on.
bool SunShadowsOn() {
  const bool pict = AnimRun().targetKind == kAnimPictWinKind;
  RenderSettings& r = CurEnv3D()->render;
  // Photo rendering needs both the shadow switch and light flag 0x2; the 3D window depends on its
  // own view flag. Accepting the alert sets all of them, whichever target is used.
  const bool off = pict ? (r.shadowOn == 0 || (r.lightFlags & 0x2) == 0)
                        : (GetView3DFlags() & kView3DSunShadowFlag) == 0;
  if (!off) return true;
  if (DoAlertText(kShadowAlert, 1, nullptr, nullptr, nullptr, true) != 1) return false;
  r.shadowOn = 1;
  r.lightFlags = static_cast<int16_t>(r.lightFlags | 0x1 | 0x2);
  SetView3DFlags(static_cast<uint16_t>(GetView3DFlags() | kView3DSunShadowFlag));
  return true;
}

}  // namespace

// Runs the dialog, opens the output and draws the frames. The sun is worked out anew for each
// frame from the start time, so a partial range shows the same times as the full run.
void MakeSunStudy() {
  AnimRunGlobals& g = AnimRun();
  Proj3DSettings work = *GetAnimHooks().curViewRec();
  // The global points at a local variable, so it must be cleared before each return or it would
  // dangle.
  g.viewRec = &work;
  Set3DModeForKind(nullptr, kAnim3DWinKind);
  AnimRunContext run;
  int16_t first = 1, last = 1, start = 0, end = 0, step = 1;
  const int16_t result = SunDlg(&run.kind, &first, &last, &start, &end, &step, &run.dirRef, run.name);
  // A cancelled dialog skips the shadow question because the first test already decides.
  if (result < 0 || !SunShadowsOn()) {
    g.viewRec = nullptr;
    return;
  }
  g.saveMode = result;
  g.outKind = run.kind;
  if (result == 0) run.name[0] = '\0';
  PrepareAnimNames(&run);
  // The loop below writes each frame's minutes into this current record itself, not into a copy.
  SunPosState* date = CurSunPosState();
  const SunStudyCity city = FindSunStudyCity(date->city);
  date->city = city.index;
  step = std::max<int16_t>(step, 1);
  const int16_t pathParams[5] = {start, step, city.zone, city.longitude, city.latitude};
  GetAnimHooks().setPathOptions(0, 1, pathParams, false);
  run.count = last - first + 1;
  run.rebuildPerFrame = run.kind <= 75 && (View3DWin().buildOptions & 1) != 0;
  run.updatePerFrame = run.kind <= 75 && (View3DWin().buildOptions & 2) != 0;
  // Progress units per picture: one for drawing, the rebuild steps if the model is redone per
  // frame, and three for saving. Saving 19 pictures without rebuilds gives 4 units each, 76 in
  // all.
  const int32_t perPicture =
      1 + ((run.rebuildPerFrame || run.updatePerFrame) ? GetRebuildSteps() : 0) + (g.saveMode ? 3 : 0);
  run.fileNumber = first;
  if (!OpenAnimRun(&run, first, last, 0, 1, kSunProgressTitle, run.count * perPicture)) {
    g.viewRec = nullptr;
    return;
  }
  // Takes the view again now that the window is open, so the frames start from its present state.
  work = *GetAnimHooks().curViewRec();
  double prevAz = 0, prevAlt = 0;
  bool aborted = false, ended = false;
  int32_t f = first;
  int32_t mark = perPicture;
  for (; f <= last; ++f) {
    // Frame 1 falls on the start time: with start 480 and step 30, frame 3 is 480 + 60 = 540, or
    // 9:00. The clamp keeps the time within the day.
    date->minutes = static_cast<int16_t>(std::clamp<int32_t>(start + (f - 1) * step, 0, 1439));
    SetMovieOptions(f == last ? 1 : 0, 1, 0);
    SunPosition(date, city.zone, date->northAngle, city.longitude, city.latitude, &work.sunAltitude,
                &work.sunAzimuth);
    // Compares with the previous frame's angles and stores the new ones, so the view call is told
    // whether the sun has to be applied again.
    const bool sun = AnimSunChanged(f == first, work.sunAzimuth, work.sunAltitude, &prevAz, &prevAlt);
    GetAnimHooks().setViewFromCam(FindWin(kAnim3DWinKind), work, sun, true, true);
    // Every frame has its own time and counts as a step of its own, hence the repeat index 0.
    const int16_t r = RunAnimPicture(&run, static_cast<int16_t>(f), 0, first, last);
    if (r < 0) {
      aborted = true;
      Beep(1);
      break;
    }
    if (r > 0) {
      ended = true;
      break;
    }
    // The mark is the total at the end of this picture, so progress lands on it even if the
    // picture reported fewer units itself.
    StepProgress(mark);
    mark += perPicture;
  }
  // After a full loop f is last + 1; after an abort it is the frame that failed.
  FinishAnimRun(&run, aborted, first, last, ended ? f - 1 : f, false);
  g.viewRec = nullptr;
}
