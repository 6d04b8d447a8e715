/*
 * Keeps the single lock state that restricts the cursor to a coordinate, distance, angle or plane,
 * and the reference points these are measured from. Keys arrive in CoordKeyCmd, which picks a lock
 * kind and goes through SetCoordLockValue; in 3D input CheckLock3D can refuse the lock or replace
 * its value first. LockFromPoint and UnlockFromPoint work as a pair and borrow the polar mode of
 * the coordinate box for the time of the lock. Changes of lock or reference are followed by a
 * redraw of the box fields they affect.
 */
#include "tools/coord_lock.h"

#include <cctype>
#include <cmath>

#include "tools/coord_box_values.h"
#include "base/screen_mapping.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "tools/cursor_track.h"
#include "tools/loop_tools.h"
#include "windows/snap_grid.h"
#include "tools/snap_inputs.h"
#include "tools/tool_startup.h"
#include "windows/open_windows.h"
#include "windows/window_updates.h"
#include "plandraw/window_redraw.h"
#include "shell/main_loop.h"
#include "windows/view_contexts.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr uint8_t kRefPointKind = 43;
constexpr int16_t kRefMarkSize = 3;

CoordLockState gLock;

// A plan window (class 1 but not kinds 23, 24) or the 3D window with 3D input.
bool LockableFront() {
  const int16_t kind = CurWinKind();
  const int16_t cls = GetWinClass(kind);
  return (cls == 1 && kind != 23 && kind != 24) || (cls == 2 && kind == 27 && Is3DInput());
}

bool HasPort() {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  return port != nullptr;
}

// The XOR mark of the last point entered, registered as a snap point while shown.
void ToggleRefMark() {
  // The position is computed afresh from inputRefCoord, so removing the mark needs the same
  // coordinate it was shown with. Inverting the same square twice restores the picture.
  const tb::Point p = CoordToPt(gLock.inputRefCoord);
  const SnapKey key{kRefPointKind, 0, 0};
  if (gLock.refMarkShown) {
    RemoveSnapPoint(p, key, 0);
  } else {
    AddSnapPoint(p, key, 0);
  }
  gLock.refMarkShown = !gLock.refMarkShown;
  // The snap point and the flag are already switched by now; without a port just the drawing is
  // left out.
  if (!HasPort()) return;
  const tb::Rect r{static_cast<int16_t>(p.v - kRefMarkSize), static_cast<int16_t>(p.h - kRefMarkSize),
                   static_cast<int16_t>(p.v + kRefMarkSize), static_cast<int16_t>(p.h + kRefMarkSize)};
  emu::MInvertRect(&r);
}

Coord3D Flat(Coord c) { return Coord3D{c.x, c.y, 0}; }

// The coordinate (0 x, 1 y, 2 distance, 3 angle, 4 z) a character stands for, -1 for none. The two
// characters of each come from the localized key letters; without them x, y, d, a and z.
int CoordOfChar(char ch) {
  if (ch == 0) return -1;
  const int16_t* letters = InputKeyLetters();
  static constexpr int kPairs[5][2] = {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {8, 9}};
  static constexpr char kDefaults[5] = {'x', 'y', 'd', 'a', 'z'};
  // A single localized letter is enough to switch off the built-in x, y, d, a and z for the whole
  // test.
  bool anyLetter = false;
  for (int i = 0; i < kInputKeyLetters; ++i) anyLetter = anyLetter || letters[i] != 0;
  const int lower = std::tolower(static_cast<unsigned char>(ch));
  for (int c = 0; c < 5; ++c) {
    if (!anyLetter) {
      if (lower == kDefaults[c]) return c;
      continue;
    }
    // Each pair holds two indices into the key letters: a match with letter 1 or letter 5 gives
    // coordinate 1, y. Case is ignored, and empty letters are skipped.
    for (int k : kPairs[c]) {
      if (letters[k] != 0 && std::tolower(letters[k]) == lower) return c;
    }
  }
  return -1;
}

char CharOfCoord(int c) {
  const int16_t* letters = InputKeyLetters();
  static constexpr int kFirst[5] = {0, 1, 2, 3, 8};
  static constexpr char kDefaults[5] = {'x', 'y', 'd', 'a', 'z'};
  return letters[kFirst[c]] != 0 ? static_cast<char>(letters[kFirst[c]]) : kDefaults[c];
}

}  // namespace

CoordLockState& CoordLockVars() { return gLock; }
int16_t CoordLock() { return gLock.coordLock; }
void ResetCoordLock() { gLock = CoordLockState{}; }

void SetCoordLock(int16_t kind) {
  if (kind == gLock.coordLock) return;
  gLock.coordLock = kind;
  SyncLockMark();
  ShowCoordLock(kind);
}

void SetCoordLockValue(int16_t kind, double value) {
  // Must come before anything is stored: a refusal then leaves the old lock in force, and an
  // accepted lock may have its value replaced by the cursor's local coordinate.
  if (gLock.input3D && !CheckLock3D(kind, &value)) {
    tb::SysBeep(1);
    return;
  }
  // Does nothing when the kind is the same, but the value below is still stored, so a lock can be
  // moved from x = 3 to x = 5 without being released.
  SetCoordLock(kind);
  // Other kinds leave the cosine and sine of the last angle in place, so these two mean something
  // just for kinds 4 and 5. An angle of 90 degrees gives cosine 0 and sine 1, up to rounding.
  if (kind == kLockAngle || kind == kLockSnapDir) {
    gLock.lockCos = std::cos(value * kDegToRad);
    gLock.lockSin = std::sin(value * kDegToRad);
  }
  gLock.lockValue = value;
}

void SetCoordLockInPlan(int16_t kind, double value) {
  if (LockableFront()) SetCoordLockValue(kind, value);
}

void LockFromPoint(int16_t kind, Coord refPt, double value) {
  SetCoordLockValue(kind, value);
  gLock.savedRelRef = gLock.inputRefCoord;
  // A polar mode that is already on keeps its own reference. The flag records whether this lock
  // switched the mode on, so that releasing it does not switch off a mode that was on before.
  if (gLock.relPolarMode == 0) {
    const Coord3D ref = Flat(refPt);
    ToggleRelPolar(&ref, true);
    gLock.lockSetRel = 1;
  } else {
    gLock.lockSetRel = 0;
  }
  if (kind == kLockDist) gLock.toolDistLock = 1;
}

void UnlockFromPoint() {
  if (gLock.lockSetRel != 0) {
    // The point input goes on from the reference the lock was taken from, unless relative x-y input
    // keeps its own.
    if (gLock.relXYMode == 0) LoopTools().inputPoint = gLock.savedRelRef;
    // The mode may have been switched off during the lock; toggling without this test would switch
    // it on again.
    if (gLock.relPolarMode != 0) {
      const Coord3D ref = Flat(gLock.savedRelRef);
      ToggleRelPolar(&ref, true);
    }
    gLock.lockSetRel = 0;
  }
  SetCoordLock(kLockNone);
  gLock.toolDistLock = 0;
}

void SetInputRefPoint(Coord pt, const Coord3D* pt3D, bool setOrigin, bool setRelRef) {
  if (gLock.input3D && pt3D != nullptr) {
    // The 3D work plane takes the point as its reference once it is built; the box shows it.
    gLock.local3D = *pt3D;
    RedrawCoordBox3D();
    return;
  }
  if (!setOrigin && !setRelRef) return;
  // The old mark has to go before inputRefCoord changes, because ToggleRefMark finds it by that
  // coordinate. Otherwise the old square and its snap point would remain.
  if (gLock.refMarkShown) ToggleRefMark();
  gLock.inputRefCoord = pt;
  if (setOrigin) gLock.inputOrigin = pt;
  if (setRelRef) gLock.inputRelRef = pt;
  ToggleRefMark();
  RedrawCoordBox2D();
}

char ReadCoordKey() {
  // With several keys held the first in the order x, y, distance, angle, z wins.
  for (int c = 0; c < 5; ++c) {
    if (emu::ReadKeyMap(kCoordKeyPositions[c])) return CharOfCoord(c);
  }
  return 0;
}

void CoordKeyCmd(char ch, double x, double y, double distance, double angle) {
  if (!LockableFront()) {
    tb::SysBeep(1);
    return;
  }
  // With no key held either, the character stays 0 and stands for no coordinate, which releases
  // the lock in the switch below.
  if (ch == 0) ch = ReadCoordKey();
  const int coord = CoordOfChar(ch);
  const bool edit3D = GetWinClass(CurWinKind()) == 2;
  // With control set, the x, y and z keys choose a plane in a 3D window; other keys then do
  // nothing and do not release the lock.
  if (edit3D && LoopState().control != 0) {
    if (coord == 0) Lock3DAxis(1);
    if (coord == 1) Lock3DAxis(2);
    if (coord == 4) Lock3DAxis(3);
    return;
  }
  switch (coord) {
    case 0:
      SetCoordLockValue(kLockX, x);
      break;
    case 1:
      SetCoordLockValue(kLockY, y);
      break;
    case 2:
      SetCoordLockValue(kLockDist, distance);
      break;
    case 3:
      SetCoordLockValue(kLockAngle, angle);
      break;
    case 4:
      // The 0.0 is a placeholder: CheckLock3D puts the cursor's local z in its place. In a plan
      // window the z key has no effect and keeps the current lock.
      if (edit3D && gLock.input3D) SetCoordLockValue(kLockZ, 0.0);
      break;
    default:
      SetCoordLock(kLockNone);
      break;
  }
}

void Lock3DAxis(int16_t axis) {
  if (gLock.input3D) {
    // Indexed by axis 1 to 3, each entry being the plane across that axis: x gives 2 (y-z), y
    // gives 4 (x-z) and z gives 1 (x-y). Entry 0 is unused.
    static constexpr uint8_t kState[4] = {0, 2, 4, 1};
    static constexpr uint8_t kAllow[4] = {0, 2, 4, 1};
    // A plane is taken when its own bit is set in the options. With options 3, axis 2 needs bit 4
    // and beeps, leaving the plane as it was.
    if (axis >= 1 && axis <= 3 && (gLock.lock3DOptions & kAllow[axis]) != 0) {
      gLock.lock3DState = kState[axis];
    } else {
      tb::SysBeep(1);
    }
    if ((gLock.lock3DOptions & 0x20) != 0) gLock.lock3DState |= 0x40;
  }
  gLock.coordLock = kLockNone;  // without the mark inversion
  RedrawCoordBox3D();
  ShowCoordLock(kLockNone);
}

// Decides whether a lock is possible in 3D input. For x, y, z and free snap directions it also
// overwrites the value with one taken from the cursor's local coordinates; for a snap direction it
// changes the lock state as well.
bool CheckLock3D(int16_t kind, double* value) {
  const bool keepAxis = (gLock.lock3DOptions & 0x20) != 0;
  const uint8_t state = gLock.lock3DState;
  if (keepAxis && kind != kLockSnapDir && kind != kLockDist && kind != kLockAngle) return false;
  switch (kind) {
    case kLockX:
      // The y-z plane already holds x, so a lock on x would add nothing; y and z are refused in
      // the same way by their planes.
      if ((state & 2) != 0) return false;
      *value = gLock.local3D.x;
      return true;
    case kLockY:
      if ((state & 4) != 0 || keepAxis) return false;
      *value = gLock.local3D.y;
      return true;
    case kLockZ:
      if ((state & 1) != 0 || keepAxis) return false;
      *value = gLock.local3D.z;
      return true;
    case kLockSnapDir: {
      // The direction's flag (of the chosen snap direction) picks an axis; any other flag locks the
      // angle within the locked plane.
      const uint8_t flag = gLock.dirFlag;
      uint8_t choice;
      if (flag == 1 || flag == 2) {
        if (keepAxis) return false;
        choice = flag == 1 ? 0x10 : 0x20;
      } else if (flag == 3) {
        choice = 0x40;
      } else {
        const Coord3D d = gLock.local3D;
        double a;
        // The angle is measured in the locked plane, with y-z as the fallback. In the x-y plane a
        // local point (1, 1, 0) gives 45 degrees.
        if ((state & 1) != 0) a = std::atan2(d.y, d.x);
        else if ((state & 4) != 0) a = std::atan2(d.z, d.x);
        else a = std::atan2(d.z, d.y);
        *value = a * kRadToDeg;
        choice = keepAxis ? 0x40 : 0x80;
      }
      // Just the three axis bits are cleared, so the plane stays locked and one axis choice
      // replaces another: state 0x12 with flag 2 becomes 0x22.
      gLock.lock3DState = static_cast<uint8_t>((state & ~0x70) | choice);
      return true;
    }
    // Distance and angle locks pass with their value unchanged.
    default:
      return true;
  }
}
