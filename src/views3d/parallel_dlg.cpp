/*
 * Runs the modal dialog that edits a parallel projection: three axes (a length and an angle each),
 * the view angle and the sun's direction. The axes live twice in the shared AxonoPreview() state,
 * as number pairs in axes and as vectors in vec, and whoever changes one form brings the other up
 * to date before the fields and the preview follow. Angles go a longer way: a field's change
 * procedure only records the requested angle, and DrawCompass makes it current, turning the axes
 * by the difference. Dialog-wide values sit in gPar, which is reset at each opening, so only one
 * such dialog can run at a time. The caller's settings are written only when the dialog ends
 * without a cancel.
 */
#include "views3d/parallel_dlg.h"

#include <cmath>
#include <cstring>

#include "base/number_texts.h"
#include "base/platform_helpers.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "geom/sun_position.h"
#include "planfile/view_keyframes.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/patterns.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/resources.h"
#include "views3d/axono_preview.h"
#include "views3d/sun_position_dlg.h"
#include "views3d/view_key_list_dlg.h"
#include "windows/image_worlds.h"

namespace {

constexpr int16_t kParallelDlg = 30300;
constexpr int16_t kPopupRef = 30305;
constexpr int16_t kHiddenPattern = 30300;
constexpr int16_t kFacePict = 6113, kCameraPict = 6114, kSunPict = 6115, kFirstHousePict = 7000;
enum : int16_t {
  kParOK = 1,
  kParCancel = 2,
  kParPreview = 3,
  kParViewAngle = 4,
  kParSunAz = 5,
  kParSunAlt = 6,
  kParKind = 13,
  kParKeyframes = 21,
  kParSun = 22,
  kParPersp = 23,
  kParCompass = 24,
};
constexpr int16_t kPerspKey = tb::kDragKeyCode;  // held: an axis end keeps its line
// One tolerance serves lengths, degrees and, where axes are turned, radians; there 0.0001 is about
// 0.0057 degrees.
constexpr double kParEps = 0.0001;
constexpr double kParDegPerRad = 57.29577951308232;
// The inner circle of the compass, 125/152 of its radius, squared.
constexpr double kInnerRatio2 = 0.6762898199445985;
// A squared distance in pixels: a press 3 across and 4 down from an axis end gives 9 + 16 = 25 and
// still grabs it.
constexpr double kHandleReach2 = 25;
constexpr double kMaxAxisLen = 2;
// Ticks are sixtieths of a second, so this is half a second.
constexpr uint32_t kQuickTicks = 30;

// The dialog's state beside AxonoPreview(). popup is the current item of the kind menu, where 1
// stands for axes that follow no standard kind; the pictures and compassWorld are owned here and
// released when the dialog ends.
struct ParallelState {
  tb::DialogPtr dialog = nullptr;
  int16_t popup = 1;
  // viewAngle is the angle the axes now agree with, viewReq the one asked for. Their difference is
  // the turn DrawCompass still has to make, so setting only one of them moves the axes at the next
  // drawing.
  double viewAngle = 0, viewReq = 0;
  double sunAz = 0, sunAzReq = 0, sunAlt = 0;
  tb::Rect compassRect{};
  tb::Point compassCentre{};
  double radius = 45;
  tb::GWorldPtr compassWorld = nullptr;
  tb::PicHandle face = nullptr, camera = nullptr, sun = nullptr, house = nullptr;
  int16_t houseId = 0;
};
ParallelState gPar;

bool KeyDown(int16_t code) {
  tb::KeyMap keys{};
  tb::GetKey(keys);
  // The key map holds one bit a key: code 58 is bit 2 of byte 7 (58 >> 3 = 7, 58 & 7 = 2).
  return (keys[code >> 3] & (1u << (code & 7))) != 0;
}

// Where the button went down in the dialog (the mouse now when the dialog has no record of it).
tb::Point PressPoint() {
  if (const DlgInfo* info = CurrDlgInfo(); info != nullptr) return info->clickWhere;
  tb::Point m{};
  tb::GetMouse(&m);
  return m;
}

void SetPopup(int16_t item) {
  gPar.popup = item;
  SetDItemValue(kParKind, false, item);
}

// The fields show the angle with the opposite sign to the block: a stored -30 appears as 30.
// AxisChanged turns the sign back when a field is edited.
void ShowAxisFields() {
  const AxonoPreviewState& s = AxonoPreview();
  for (int k = 0; k < 3; ++k) {
    SetDItemValue(kAxisLenItem[k], false, RoundToLenDecimals(s.axes[2 * k]));
    SetDItemValue(kAxisAngleItem[k], false, RoundToLenDecimals(-s.axes[2 * k + 1]));
  }
}

// The axis block from the vectors (lengths, angles in degrees).
void BlockFromVectors() {
  AxonoPreviewState& s = AxonoPreview();
  for (int k = 0; k < 3; ++k) {
    s.axes[2 * k] = std::hypot(s.vec[k][0], s.vec[k][1]);
    s.axes[2 * k + 1] = std::atan2(s.vec[k][1], s.vec[k][0]) * kParDegPerRad;
  }
}

// Names the standard kind that the axes happen to form at the current view angle; without a match
// the menu goes to item 1.
void MatchPopup() {
  const int16_t kind = MatchAxonoKind(AxonoPreview().axes, gPar.viewAngle);
  SetPopup(kind != 0 ? KindToPopup(kind) : 1);
}

tb::PicHandle LoadPicture(int16_t id) { return tb::GetPicture(id); }

// The pointer is cleared after the release, so a second call does nothing and the drawing code
// sees that there is no picture.
void DropPicture(tb::PicHandle* pic) {
  if (*pic != nullptr) tb::ReleaseResource(reinterpret_cast<tb::Handle>(*pic));
  *pic = nullptr;
}

int16_t DialogDepth() { return gPar.dialog != nullptr ? WindowScreenDepth(gPar.dialog) : 32; }

// Follows the requested azimuth, not the drawn one, because it runs just before the compass is
// redrawn. The picture is loaded again only when its number changes, or when the last load gave
// nothing.
void UpdateHousePicture() {
  const int16_t id = HousePictureId(gPar.sunAzReq, DialogDepth());
  if (id == gPar.houseId && gPar.house != nullptr) return;
  DropPicture(&gPar.house);
  gPar.house = LoadPicture(id);
  gPar.houseId = id;
}

// The picture's frame moved so that its middle lies on the point.
tb::Rect FrameOf(tb::PicHandle pic, tb::Point centre) {
  tb::Rect f = (**pic).picFrame;
  const int16_t w = static_cast<int16_t>(f.right - f.left), h = static_cast<int16_t>(f.bottom - f.top);
  // Only the copied frame moves, not the picture's own. A frame from 10 to 50 centred on 100 is
  // shifted by 100 - 20 - 10 = 70 and lies from 80 to 120.
  emu::MOffsetRect(&f, static_cast<int16_t>(centre.h - w / 2 - f.left), static_cast<int16_t>(centre.v - h / 2 - f.top));
  return f;
}

// The point at distance d from c in the direction a (degrees, counter-clockwise, v upwards).
tb::Point Towards(tb::Point c, double d, double a) {
  const double r = a / kParDegPerRad;
  // A Point lists v before h, and v grows downwards, hence the minus: distance 45 at 90 degrees
  // lands 45 pixels straight above c.
  return tb::Point{static_cast<int16_t>(std::lround(c.v - d * std::sin(r))),
                   static_cast<int16_t>(std::lround(c.h + d * std::cos(r)))};
}

void DrawMark(tb::PicHandle pic, tb::Point at, bool sunMark) {
  if (pic != nullptr) {
    const tb::Rect r = FrameOf(pic, at);
    tb::DrawPicture(pic, &r);
    return;
  }
  // Without the program's picture a plain mark: a disc for the sun, a box for the camera.
  const tb::Rect r{static_cast<int16_t>(at.v - 5), static_cast<int16_t>(at.h - 5), static_cast<int16_t>(at.v + 5),
                   static_cast<int16_t>(at.h + 5)};
  if (sunMark) tb::PaintOval(&r);
  else tb::PaintRect(&r);
}

// Turns every axis about the vertical by t degrees (through the screen rows).
void TurnVectors(double t) {
  // Works on the projection as two rows, r0 with the horizontal and r1 with the negated vertical
  // components of the three axes. Mixing the first two entries of each row turns the model's
  // ground plane under an unchanged projection, so the third axis keeps its place while the other
  // two may change length. At 90 degrees the first axis takes the old second one, and the second
  // becomes the old first one reversed.
  AxonoPreviewState& s = AxonoPreview();
  const double rad = t / kParDegPerRad;
  if (std::fabs(rad) < kParEps) return;
  double r0[3], r1[3];
  for (int k = 0; k < 3; ++k) {
    r0[k] = s.vec[k][0];
    r1[k] = -s.vec[k][1];
  }
  const double c = std::cos(rad), sn = std::sin(rad);
  for (double* row : {r0, r1}) {
    const double a = row[0], b = row[1];
    row[0] = a * c + b * sn;
    row[1] = b * c - a * sn;
  }
  for (int k = 0; k < 3; ++k) {
    s.axes[2 * k] = std::hypot(r0[k], r1[k]);
    // The minus undoes the negation made when the rows were filled, so the block's angles keep the
    // sign BlockFromVectors gives them.
    s.axes[2 * k + 1] = std::atan2(-r1[k], r0[k]) * kParDegPerRad;
  }
  AxisVectorsFromBlock();
}

// Shared by the three axis procedures. Of the axis's two numbers the edited one comes from
// newValue and its partner from its field, so the partner is taken as rounded for display.
void AxisChanged(int axis, int16_t item, double oldValue, double newValue) {
  if (std::fabs(newValue - oldValue) < kParEps) return;
  AxonoPreviewState& s = AxonoPreview();
  const double len = item == kAxisLenItem[axis] ? newValue : GetDItemValue(kAxisLenItem[axis]);
  const double ang = item == kAxisAngleItem[axis] ? newValue : GetDItemValue(kAxisAngleItem[axis]);
  s.axes[2 * axis] = len;
  s.axes[2 * axis + 1] = -ang;
  AxisVectorsFromBlock();
  MatchPopup();
  ValidateAxes(gPar.dialog);
}

void RedrawCompass() {
  if (gPar.dialog != nullptr) DrawCompass(gPar.dialog, kParCompass);
}

// A press in the preview: an axis end dragged, or an axis turned towards the mouse.
void TrackPreview(tb::DialogPtr dialog) {
  // The first sample inside the frame decides what the whole drag does: near an axis end that end
  // is moved, elsewhere the nearest axis is turned and keeps its length.
  AxonoPreviewState& s = AxonoPreview();
  int chosen = -1;
  bool grabbed = false;
  // A place no real sample has, so that the first one is not skipped as unmoved.
  tb::Point last{-32768, -32768};
  // The first sample is where the button went down; the mouse may have moved on since.
  tb::Point m = PressPoint();
  bool first = true;
  do {
    if (!first) tb::GetMouse(&m);
    first = false;
    const bool keep = KeyDown(kPerspKey);
    // In this loop continue goes on to the StillDown test, so leaving the frame only pauses the
    // drag; coming back resumes it with the same axis.
    if (!tb::PtInRect(m, &s.rect)) continue;
    // The axes are about to leave their standard kind; the matching after the release may name one
    // again.
    if (gPar.popup != 1) SetPopup(1);
    double d2[3];
    for (int k = 0; k < 3; ++k) {
      const double dh = m.h - s.handles[k].h, dv = m.v - s.handles[k].v;
      d2[k] = dh * dh + dv * dv;
    }
    if (chosen < 0) {
      for (int k = 0; k < 3 && chosen < 0; ++k) {
        if (d2[k] <= kHandleReach2) {
          chosen = k;
          grabbed = true;
        }
      }
      // No end within reach: the nearest one is chosen for turning, and on equal distances the
      // axis with the lower index wins.
      if (chosen < 0) chosen = d2[0] <= d2[1] && d2[0] <= d2[2] ? 0 : (d2[1] <= d2[2] ? 1 : 2);
    }
    if (m.h == last.h && m.v == last.v) continue;
    last = m;
    double x = 0, y = 0;
    PointToAxis(m, &x, &y);
    double* v = s.vec[chosen];
    if (grabbed) {
      double len = std::hypot(x, y);
      if (keep) {
        // Along the axis's own line: the side the mouse is on.
        const double oldLen = std::hypot(v[0], v[1]);
        double ux = oldLen > 0 ? v[0] / oldLen : 1, uy = oldLen > 0 ? v[1] / oldLen : 0;
        // The length is the mouse's full distance, not its projection on the line. With the axis
        // at (1, 0) and the mouse at (-0.6, 0.8) the distance is 1 and the product -0.6, so the
        // axis flips to (-1, 0).
        if (ux * x + uy * y < 0) {
          ux = -ux;
          uy = -uy;
        }
        if (len > kMaxAxisLen) len = kMaxAxisLen;
        v[0] = ux * len;
        v[1] = uy * len;
      } else {
        // Beyond the longest length the direction is kept and the vector shortened: (3, 4) has
        // length 5 and becomes (1.2, 1.6), length 2.
        if (len > kMaxAxisLen) {
          x *= kMaxAxisLen / len;
          y *= kMaxAxisLen / len;
        }
        v[0] = x;
        v[1] = y;
      }
    } else {
      // Turning would leave the axis's line, so with the key held nothing changes.
      if (keep) continue;
      const double len = std::hypot(v[0], v[1]), dist = std::hypot(x, y);
      // A mouse exactly on the origin gives no direction, and dividing by dist would spoil the
      // vector.
      if (dist <= 0) continue;
      v[0] = x / dist * len;
      v[1] = y / dist * len;
    }
    // The block has to be current before the fields are filled from it and the axes validated.
    BlockFromVectors();
    SetDItemValue(kAxisLenItem[chosen], false, RoundToLenDecimals(s.axes[2 * chosen]));
    SetDItemValue(kAxisAngleItem[chosen], false, RoundToLenDecimals(-s.axes[2 * chosen + 1]));
    ValidateAxes(dialog);
  } while (tb::StillDown());
  const int16_t kind = MatchAxonoKind(s.axes, gPar.viewAngle);
  if (kind != 0) SetPopup(KindToPopup(kind));
  ValidateAxes(dialog);
}

// A press in the compass: the inner circle sets the view angle, the outer ring the sun.
void TrackCompass(tb::DialogPtr dialog) {
  // The press point alone decides between view angle and sun; a drag that crosses the circle goes
  // on with the same value.
  tb::Point m = PressPoint();
  const double dh = m.h - gPar.compassCentre.h, dv = m.v - gPar.compassCentre.v;
  // With a radius of 45 the limit is 2025 x 0.6763, about 1369, which is a circle of 37 pixels.
  const bool view = dh * dh + dv * dv < gPar.radius * gPar.radius * kInnerRatio2;
  const int16_t item = view ? kParViewAngle : kParSunAz;
  tb::Rect r{};
  GetDItemRect(dialog, kParCompass, &r);
  const uint32_t start = tb::TickCount();
  int32_t samples = 0;
  double value = GetDItemValue(item);
  bool first = true;
  do {
    if (!first) tb::GetMouse(&m);
    first = false;
    if (!tb::PtInRect(m, &r)) continue;
    ++samples;
    // The row difference is negated to make angles run counter-clockwise. Ten pixels right of the
    // centre and ten below give -45, which becomes 315 after rounding to steps of 5 degrees.
    double a = std::atan2(-(m.v - gPar.compassCentre.v), m.h - gPar.compassCentre.h) * kParDegPerRad;
    a = std::round(a / 5) * 5;
    if (a < 0) a += 360;
    if (std::fabs(a - value) >= kParEps) {
      value = a;
      SetDItemValue(item, true, a);
    }
  } while (tb::StillDown());
  // A short click, or one with at most a single sample inside the compass, snaps to eighths of a
  // circle: 70 goes to 90, and 340 rounds to 360, which is written as 0.
  if (samples <= 1 || tb::TickCount() - start < kQuickTicks) {
    double a = std::round(value / 45) * 45;
    if (a >= 360) a = 0;
    if (std::fabs(a - value) >= kParEps) SetDItemValue(item, true, a);
  }
  // Only the view angle takes part in the matching, so a sun press skips it; a menu already on a
  // standard kind is left there.
  if (view && gPar.popup == 1) {
    const int16_t kind = MatchAxonoKind(AxonoPreview().axes, gPar.viewAngle);
    if (kind != 0) SetPopup(KindToPopup(kind));
  }
}

// The key list dialog works directly on the shared list and on s.axes, so both are copied
// beforehand. Accepting drops the list's copy, cancelling puts both back; without a copy of the
// list the dialog is not opened at all.
void KeyframesPressed(tb::DialogPtr dialog) {
  AxonoPreviewState& s = AxonoPreview();
  ViewKeyListCopy copy{};
  if (!SaveViewKeyList(&copy)) return;
  double savedAxes[8];
  std::memcpy(savedAxes, s.axes, sizeof savedAxes);
  int16_t kind = PopupToKind(gPar.popup);
  double angle = gPar.viewAngle, az = gPar.sunAz, alt = GetDItemValue(kParSunAlt);
  const bool ok = ViewKeyListDlg(&kind, &angle, &az, &alt, s.axes);
  tb::SetPort(dialog);
  if (ok) {
    DropViewKeyListCopy(&copy);
    SetPopup(KindToPopup(kind));
    AxisVectorsFromBlock();
    ShowAxisFields();
    SetDItemValue(kParSunAlt, false, alt);
    gPar.sunAlt = alt;
    if (std::fabs(az - gPar.sunAz) >= kParEps) SetDItemValue(kParSunAz, true, az);
    // Both angles are set together because the axes that came back already belong to this angle.
    // Setting viewReq alone would make DrawCompass turn them a second time.
    gPar.viewAngle = gPar.viewReq = angle;
    SetDItemValue(kParViewAngle, false, angle);
    ValidateAxes(dialog);
    RedrawCompass();
  } else {
    RestoreViewKeyList(&copy);
    std::memcpy(s.axes, savedAxes, sizeof savedAxes);
    AxisVectorsFromBlock();
  }
}

// Starts from the requested azimuth and the altitude now in its field. A negative azimuth is
// brought into the positive circle before it is stored, for example -30 to 330.
void SunPressed(tb::DialogPtr dialog) {
  double az = gPar.sunAzReq, alt = GetDItemValue(kParSunAlt);
  const bool ok = SunPositionDlg(CurSunPosState(), &az, &alt);
  tb::SetPort(dialog);
  if (!ok) return;
  if (az < 0) az += 360;
  SetDItemValue(kParSunAlt, false, alt);
  gPar.sunAlt = alt;
  SetDItemValue(kParSunAz, true, az);
}

// An offscreen image with the bounds of r, so that the same rectangle serves as source and
// destination when it is copied to the dialog. Depth 0 leaves the depth to QuickDraw; if that
// image cannot be had, a one-bit one is tried. The result may be null, and DrawCompass then draws
// straight into the dialog.
tb::GWorldPtr NewPreviewWorld(const tb::Rect& r) {
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 0, &r, nullptr, nullptr, 0) != 0 || world == nullptr) {
    world = nullptr;
    if (tb::NewGWorld(&world, 1, &r, nullptr, nullptr, tb::noNewDevice) != 0) world = nullptr;
  }
  if (world != nullptr) {
    tb::CGrafPtr port = nullptr;
    tb::GDHandle device = nullptr;
    tb::GetGWorld(&port, &device);
    // A new image's pixels are not defined, so it is erased once before use, with the caller's
    // port and device put back afterwards.
    tb::SetGWorld(world, nullptr);
    tb::ClipRect(&world->portRect);
    tb::EraseRect(&world->portRect);
    tb::SetGWorld(port, device);
  }
  return world;
}

void DisposeWorld(tb::GWorldPtr* world) {
  if (*world != nullptr) tb::DisposeGWorld(*world);
  *world = nullptr;
}

}  // namespace

// Not fully reversible: kinds 1 and 2 share item 7, which PopupToKind turns into 1, and kinds
// without an item of their own land on item 1, which becomes 15.
int16_t KindToPopup(int16_t kind) {
  switch (kind) {
    case 3: return 2;
    case 6: return 3;
    case 4: return 4;
    case 5: return 5;
    case 7: return 6;
    case 1: case 2: return 7;
    case 9: return 8;
    case 12: return 9;
    case 10: return 10;
    case 11: return 11;
    case 13: return 12;
    default: return 1;
  }
}

int16_t PopupToKind(int16_t item) {
  // Indexed by the item itself; entry 0 only fills the place, since items start at 1.
  static const int16_t kKinds[13] = {15, 15, 3, 6, 4, 5, 7, 1, 9, 12, 10, 11, 13};
  return item >= 1 && item <= 12 ? kKinds[item] : 15;
}

// One picture for each 10 degrees: azimuth 280 gives 370, reduced to 10, and so picture 7001.
// Rounding comes before the reduction, so 269.6 becomes 360 and then 0 instead of giving a 37th
// picture. Screens of less than 4 bits use a second set of 36, from 7036.
int16_t HousePictureId(double sunAzimuth, int16_t depth) {
  double a = std::fmod(std::round(sunAzimuth + 90.0), 360.0);
  if (a < 0) a += 360;
  int16_t id = static_cast<int16_t>(kFirstHousePict + static_cast<int16_t>(a) / 10);
  if (depth < 4) id = static_cast<int16_t>(id + 36);
  return id;
}

// Records the request only; the redraw at the end makes it current and turns the axes for a new
// view angle.
void SunAzOrViewAngleChanged(int16_t item, double, double newValue) {
  if (item == kParSunAz) {
    gPar.sunAzReq = newValue;
    UpdateHousePicture();
  } else {
    gPar.viewReq = newValue;
  }
  RedrawCompass();
}

void SunAltChanged(int16_t, double, double newValue) { gPar.sunAlt = newValue; }

void XAxisChanged(int16_t item, double oldValue, double newValue) { AxisChanged(0, item, oldValue, newValue); }

// The menu leaves its standard kind first; AxisChanged then matches the edited axes and may choose
// a standard item again.
void YAxisChanged(int16_t item, double oldValue, double newValue) {
  if (gPar.popup != 1) SetPopup(1);
  AxisChanged(1, item, oldValue, newValue);
}

void ZAxisChanged(int16_t item, double oldValue, double newValue) {
  if (gPar.popup != 1) SetPopup(1);
  AxisChanged(2, item, oldValue, newValue);
}

// Leaves the menu's item alone: the model turns under the same projection. Turns too small to show
// are dropped, which spares the axes needless rounding.
void TurnAxes(tb::DialogPtr dialog, double t) {
  if (std::fabs(t / kParDegPerRad) < kParEps) return;
  TurnVectors(t);
  ShowAxisFields();
  ValidateAxes(dialog);
}

// More than a drawing routine: it first applies the requested angles, so each redraw of the item
// also completes a pending change. The picture is built offscreen when there is an image for it
// and then copied in one step.
void DrawCompass(tb::DialogPtr dialog, int16_t item) {
  if (dialog == nullptr) return;
  const double change = gPar.viewReq - gPar.viewAngle;
  // A step of a full circle, such as 0 to 360, is no turn. Going from 30 to 75 turns the axes by
  // -45.
  if (std::fabs(change) > kParEps && std::fabs(std::fabs(change) - 360.0) > kParEps) TurnAxes(dialog, -change);
  gPar.viewAngle = gPar.viewReq;
  gPar.sunAz = gPar.sunAzReq;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  const tb::Rect& r = gPar.compassRect;
  tb::PixMapHandle pixels = nullptr;
  if (gPar.compassWorld != nullptr) {
    tb::SetGWorld(gPar.compassWorld, nullptr);
    pixels = tb::GetGWorldPixMap(gPar.compassWorld);
    // The pixels stay locked until CopyBits has read them, because *pixels is used directly there.
    tb::LockPixels(pixels);
    tb::ClipRect(&r);
    tb::EraseRect(&r);
  } else {
    tb::SetPort(dialog);
    tb::ClipRect(&r);
    tb::EraseRect(&r);
  }
  tb::PenNormal();
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  const tb::Point c = gPar.compassCentre;
  double width = 2 * gPar.radius;
  if (gPar.face != nullptr) {
    const tb::Rect f = FrameOf(gPar.face, c);
    tb::DrawPicture(gPar.face, &f);
    // The marks follow the picture's real width: at 90 pixels the sun sits on the rim, 45 from the
    // centre, and the camera 30 from it.
    width = f.right - f.left;
  } else {
    const int16_t rr = static_cast<int16_t>(gPar.radius);
    const tb::Rect f{static_cast<int16_t>(c.v - rr), static_cast<int16_t>(c.h - rr), static_cast<int16_t>(c.v + rr),
                     static_cast<int16_t>(c.h + rr)};
    tb::FrameOval(&f);
    const int16_t ri = static_cast<int16_t>(gPar.radius * 125 / 152);
    const tb::Rect inner{static_cast<int16_t>(c.v - ri), static_cast<int16_t>(c.h - ri), static_cast<int16_t>(c.v + ri),
                         static_cast<int16_t>(c.h + ri)};
    tb::FrameOval(&inner);
  }
  if (gPar.house != nullptr) {
    const tb::Rect h = FrameOf(gPar.house, c);
    tb::DrawPicture(gPar.house, &h);
  }
  DrawMark(gPar.sun, Towards(c, width / 2, gPar.sunAz), true);
  tb::Point cam = Towards(c, width / 3, gPar.viewAngle);
  ++cam.v;
  DrawMark(gPar.camera, cam, false);
  tb::SetPort(dialog);
  if (gPar.compassWorld != nullptr) {
    tb::ClipRect(&dialog->portRect);
    tb::CopyBits(reinterpret_cast<const tb::BitMap*>(*pixels), tb::GetPortBitMapForCopyBits(dialog), &r, &r, tb::srcCopy,
                 nullptr);
    tb::UnlockPixels(pixels);
  }
  // Drawing without the offscreen image narrowed the dialog's clip to the compass; it is opened
  // again for the frame and for the other items.
  tb::ClipRect(&dialog->portRect);
  DrawSunkenFrame(&r, true);
  (void)item;
  tb::SetGWorld(savedPort, savedDevice);
}

// Returns 1 for OK, 0 when the perspective button ended the dialog, and 2 for a cancel, null
// settings or a dialog that did not open; with 2 the settings are unchanged.
uint8_t ParallelSettingsDlg(Proj3DSettings* settings) {
  if (settings == nullptr) return 2;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGDevice(tb::GetMainDevice());
  gPar = ParallelState{};
  AxonoPreviewState& s = AxonoPreview();
  // Kind 8 is handled as 15 here, so accepting the dialog does not write 8 back.
  const int16_t kind = settings->projKind == 8 ? int16_t{15} : settings->projKind;
  gPar.viewAngle = settings->viewAngle;
  gPar.sunAz = ReduceAngle360(settings->sunAzimuth);
  gPar.sunAlt = settings->sunAltitude;
  // Six doubles, a length and an angle for each axis in turn; the two entries after them are
  // cleared.
  std::memcpy(s.axes, AxisValues(*settings), 6 * sizeof(double));
  s.axes[6] = s.axes[7] = 0;
  InitHouseModel();
  tb::DialogPtr dialog = OpenDlg(kParallelDlg, kPlaceStored);
  if (dialog == nullptr) {
    CloseDlg();
    tb::SetGWorld(savedPort, savedDevice);
    return 2;
  }
  gPar.dialog = dialog;
  tb::SetPort(dialog);
  HideDItem(25, true);
  HideDItem(26, true);
  SetDItemRef(kParKind, kPopupRef);
  SetPopup(KindToPopup(kind));
  GetDItemRect(dialog, kParPreview, &s.rect);
  tb::InsetRect(&s.rect, GetEdgeWidth(), GetEdgeHeight());
  if (tb::PatHandle pat = tb::GetPattern(kHiddenPattern); pat != nullptr) s.hidden = **pat;
  else s.hidden = tb::qd.ltGray;
  for (int16_t i : {4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19, 20}) SetDItemSmallFont(i);
  SetDItemStdFont(17);
  ShowAxisFields();
  SetDItemProc(kParViewAngle, SunAzOrViewAngleChanged);
  SetDItemProc(kParSunAz, SunAzOrViewAngleChanged);
  SetDItemProc(kParSunAlt, SunAltChanged);
  SetDItemProc(kAxisAngleItem[0], XAxisChanged);
  SetDItemProc(kAxisLenItem[0], XAxisChanged);
  SetDItemProc(kAxisAngleItem[1], YAxisChanged);
  SetDItemProc(kAxisLenItem[1], YAxisChanged);
  SetDItemProc(kAxisAngleItem[2], ZAxisChanged);
  SetDItemProc(kAxisLenItem[2], ZAxisChanged);
  if (gPar.sunAz < 0) gPar.sunAz += 360;
  if (gPar.viewAngle < 0) gPar.viewAngle += 360;
  // The requests start equal to the current angles, after both were made non-negative. Otherwise
  // the first drawing of the compass would turn the axes just loaded.
  gPar.sunAzReq = gPar.sunAz;
  gPar.viewReq = gPar.viewAngle;
  SetDItemValue(kParSunAz, false, gPar.sunAz);
  SetDItemValue(kParViewAngle, false, gPar.viewAngle);
  SetDItemValue(kParSunAlt, false, gPar.sunAlt);
  gPar.face = LoadPicture(kFacePict);
  gPar.camera = LoadPicture(kCameraPict);
  gPar.sun = LoadPicture(kSunPict);
  // The radius comes from the face picture when there is one, so that presses are judged against
  // the circle actually drawn.
  if (gPar.face != nullptr) gPar.radius = ((**gPar.face).picFrame.right - (**gPar.face).picFrame.left) / 2.0;
  s.centre = tb::Point{static_cast<int16_t>((s.rect.top + s.rect.bottom) / 2),
                       static_cast<int16_t>((s.rect.left + s.rect.right) / 2)};
  s.unit = 0.2 * (s.rect.right - s.rect.left);
  for (tb::Point& h : s.handles) h = tb::Point{0, 0};
  AxisVectorsFromBlock();
  s.world = NewPreviewWorld(s.rect);
  GetDItemRect(dialog, kParCompass, &gPar.compassRect);
  tb::InsetRect(&gPar.compassRect, GetEdgeWidth(), GetEdgeHeight());
  gPar.compassWorld = NewPreviewWorld(gPar.compassRect);
  // Axes stored without a standard kind may still form one, which is then shown in the menu.
  if (gPar.popup == 1) {
    if (const int16_t match = MatchAxonoKind(s.axes, gPar.viewAngle); match != 0) SetPopup(KindToPopup(match));
  }
  UpdateHousePicture();
  SetDItemDrawProc(kParPreview, DrawAxesPreview);
  SetDItemDrawProc(kParCompass, DrawCompass);
  // Has to be set before ShowDlg, since the compass drawing and the hit test both measure from
  // this point.
  gPar.compassCentre = tb::Point{static_cast<int16_t>((gPar.compassRect.top + gPar.compassRect.bottom) / 2),
                                 static_cast<int16_t>((gPar.compassRect.left + gPar.compassRect.right) / 2)};
  ClearPendingItems();
  ValidateAxes(dialog);
  ShowDlg();
  // Asked again once the dialog is on screen: a depth that calls for the other picture set, or a
  // failed first load, leads to a new load, otherwise nothing happens.
  UpdateHousePicture();
  int16_t item = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &item);
    tb::SetPort(dialog);
    switch (item) {
      case kParKind: {
        const int16_t value = static_cast<int16_t>(GetDItemLong(kParKind));
        if (value == gPar.popup) break;
        gPar.popup = value;
        // Item 1 keeps the axes as they are; the other items replace them with the standard axes
        // for the current view angle.
        if (value == 1) break;
        double axes[6];
        if (!StdAxonoAxes(PopupToKind(value), axes, gPar.viewAngle)) {
          SetPopup(1);
          break;
        }
        std::memcpy(s.axes, axes, sizeof axes);
        ShowAxisFields();
        AxisVectorsFromBlock();
        ValidateAxes(dialog);
        break;
      }
      case kParPreview: TrackPreview(dialog); break;
      case kParCompass: TrackCompass(dialog); break;
      case kParKeyframes: KeyframesPressed(dialog); break;
      case kParSun: SunPressed(dialog); break;
      default: break;
    }
  } while (item != kParOK && item != kParCancel && item != kParPersp);
  // The perspective button keeps the edits just as OK does and differs only in the flag and the
  // answer.
  if (item != kParCancel) {
    gPar.sunAlt = GetDItemValue(kParSunAlt);
    settings->projKind = PopupToKind(gPar.popup);
    settings->viewAngle = gPar.viewAngle;
    settings->sunAzimuth = gPar.sunAz;
    settings->sunAltitude = gPar.sunAlt;
    settings->perspective = item == kParPersp ? 1 : 0;
    // Writes all three axes through the address of the first length, so the six doubles must lie
    // one after another in the settings, in the block's order.
    std::memcpy(&settings->xAxisLen, s.axes, 6 * sizeof(double));
  }
  DisposeWorld(&s.world);
  DisposeWorld(&gPar.compassWorld);
  CloseDlg();
  tb::SetGWorld(savedPort, savedDevice);
  // Released only after the dialog is closed, because drawing the compass uses these pictures.
  for (tb::PicHandle* pic : {&gPar.face, &gPar.camera, &gPar.sun, &gPar.house}) DropPicture(pic);
  gPar.dialog = nullptr;
  return item == kParOK ? 1 : item == kParPersp ? 0 : 2;
}
