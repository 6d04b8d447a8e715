/*
 * Turns the current path options into camera records, one per requested frame or camera. The
 * options are one file-level value that the counting and the record-making functions both read, so
 * they must be set before either is called. MakePathViews sends a sun study through the sun
 * position and leaves other paths to MakePathCameras, which reads view keyframes or the computed
 * camera path. Both check the count against the path before resizing the handle, and for a camera
 * path that check also computes the frame table read afterwards.
 */
#include "addons/path_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geom/elem_ref_points.h"
#include "geom/sun_position.h"
#include "planfile/view_keyframes.h"
#include "views3d/cam_path.h"
#include "views3d/view3d_state.h"

namespace {

PathOptions gPathOptions;

constexpr double kDegRad = M_PI / 180.0;
constexpr int16_t kPerspViewNum = 8;  // the view number of a perspective camera record
constexpr int32_t kRecSize = static_cast<int32_t>(sizeof(CameraViewRec));

// The view number whose projection kind is kind (the inverse of GetProjKind); -1 when none.
int16_t ViewNumOfKind(int16_t kind) {
  for (int16_t n = 0; n <= 15; ++n)
    if (GetProjKind(n) == kind) return n;
  return -1;
}

// The handle sized for count records; false when count is not positive or it cannot grow.
int16_t SizeRecords(tb::Handle cams, int32_t count) {
  // The division keeps count * kRecSize within int32: with 240-byte records the largest count is
  // 8947848.
  if (count < 1 || count > INT32_MAX / kRecSize) return -1;
  if (cams == nullptr) return -1111;
  tb::SetHandleSize(cams, static_cast<tb::Size>(count) * kRecSize);
  // Success of the resize is judged by reading the size back.
  if (tb::GetHandleSize(cams) != static_cast<tb::Size>(count) * kRecSize) return -1111;
  std::memset(*cams, 0, static_cast<size_t>(count) * kRecSize);
  return 0;
}

// The pointer leads into the handle's block, so fetch it again after a resize of cams.
CameraViewRec* RecordAt(tb::Handle cams, int32_t i) { return reinterpret_cast<CameraViewRec*>(*cams) + i; }

// The perspective record of one computed path frame.
void PathFrameRec(const CamPathFrame& f, CameraViewRec* rec) {
  const Coord3D eye{f.x, f.y, f.z}, target{f.tx, f.ty, f.tz};
  // The viewing direction in plan, from eye to target in degrees: a target straight along +y from
  // the eye gives 90.
  const float azimuth = static_cast<float>(std::atan2(f.ty - f.y, f.tx - f.x) / kDegRad);
  MakeCameraProjRec(kPerspViewNum, 0, &eye, &target, static_cast<float>(f.rollAngle), azimuth,
                    static_cast<float>(f.viewCone), f.azimuth, f.altitude, false, rec);
}

// The computed path's frame at 1-based index, false outside the table.
bool PathFrameAt(int32_t index, CamPathFrame* out) {
  tb::Handle table = CamPathFrames();
  if (table == nullptr || *table == nullptr || index < 1) return false;
  const int32_t n = static_cast<int32_t>(tb::GetHandleSize(table) / static_cast<tb::Size>(sizeof(CamPathFrame)));
  if (index > n) return false;
  std::memcpy(out, reinterpret_cast<const CamPathFrame*>(*table) + (index - 1), sizeof *out);
  return true;
}

}  // namespace

void SetPathOptions(uint8_t pathKind, uint8_t sunStudy, int16_t startOrA, int16_t stepOrB, int16_t zone,
                    int16_t longitude, int16_t latitude) {
  gPathOptions.pathKind = pathKind;
  gPathOptions.sunStudy = sunStudy;
  gPathOptions.params[0] = startOrA;
  gPathOptions.params[1] = stepOrB;
  gPathOptions.params[2] = zone;
  gPathOptions.params[3] = longitude;
  gPathOptions.params[4] = latitude;
}

void SetScriptPathFlag(bool flag) { gPathOptions.scripted = flag ? 1 : 0; }
const PathOptions& GetPathOptions() { return gPathOptions; }
void ResetPathOptions() { gPathOptions = PathOptions{}; }

int32_t GetAnimFrameCount(bool allCameras) {
  if (gPathOptions.scripted != 0) return CountKeyFrames(allCameras);
  // The range read below comes from the computed path, so the computation has to come first.
  CalcCamPath();
  if (allCameras) {
    int32_t total = 0;
    GetAnimFrameRange(nullptr, nullptr, &total, nullptr, nullptr, nullptr);
    // Without computed frames (fewer than two cameras) there is no path.
    return total > 0 ? CountSetChainCameras() : 0;
  }
  int32_t total = 0;
  GetAnimFrameRange(nullptr, nullptr, &total, nullptr, nullptr, nullptr);
  return std::max(total, 0);
}

int32_t GetPathFrameCount(bool allCameras) {
  if (gPathOptions.sunStudy != 0) {
    const View3DWinState& s = View3DWin();
    // Both ends count: frames 3 to 7 make 5, and a reversed range makes 0.
    return std::max(0, s.lastFrame - s.firstFrame + 1);
  }
  return GetAnimFrameCount(allCameras);
}

void MakeSunViewRec(double altitude, double azimuth, CameraViewRec* rec) {
  const Proj3DSettings& view = View3DWin().planViewRec;
  const Coord3D centre = view.targetPoint;
  const double dx = view.viewPoint.x - centre.x, dy = view.viewPoint.y - centre.y, dz = view.viewPoint.z - centre.z;
  // At least 1, so the eye stays apart from the target even when the view's own eye lies on its
  // centre.
  const double distance = std::max(1.0, std::sqrt(dx * dx + dy * dy + dz * dz));
  const double a = altitude * kDegRad, z = azimuth * kDegRad;
  const Coord3D dir{std::cos(a) * std::cos(z), std::cos(a) * std::sin(z), std::sin(a)};
  const Coord3D eye{centre.x + dir.x * distance, centre.y + dir.y * distance, centre.z + dir.z * distance};
  const double cone = view.viewCone > 0 ? view.viewCone : 60.0;
  // The camera looks back along the sun's direction, hence the half turn: a sun at azimuth 90
  // gives a view towards 270. The record's sun keeps the unturned angle.
  MakeCameraProjRec(kPerspViewNum, 0, &eye, &centre, 0.0f, static_cast<float>(azimuth + 180.0),
                    static_cast<float>(cone), azimuth, altitude, false, rec);
}

void MakeSunStudyView(int32_t frame, CameraViewRec* rec) {
  // A copy, so the minute set below does not change the current sun date.
  SunPosState date = *CurSunPosState();
  // Frame 1 falls on the start minute. With start 1430 and step 15, frame 2 is minute 1445, which
  // wraps to 5; adding 1440 before the second remainder brings a negative minute into the day too,
  // -10 becoming 1430.
  const int64_t minute = int64_t{gPathOptions.params[0]} + (int64_t{frame} - 1) * gPathOptions.params[1];
  // A span past midnight stays within the day.
  date.minutes = static_cast<int16_t>(((minute % 1440) + 1440) % 1440);
  double altitude = 0, azimuth = 0;
  CalcSunPosition(&date, gPathOptions.params[2], date.northAngle, gPathOptions.params[3], gPathOptions.params[4],
                  &altitude, &azimuth);
  MakeSunViewRec(altitude, azimuth, rec);
}

int16_t MakePathViews(int32_t count, tb::Handle cams, int32_t* columns, int32_t* rows) {
  if (gPathOptions.sunStudy == 0) return MakePathCameras(gPathOptions.pathKind != 0, count, cams);
  const View3DWinState& s = View3DWin();
  if (count > std::max(0, s.lastFrame - s.firstFrame + 1)) return -1;
  if (const int16_t err = SizeRecords(cams, count); err != 0) return err;
  for (int32_t i = 0; i < count; ++i) MakeSunStudyView(s.firstFrame + i, RecordAt(cams, i));
  if (columns != nullptr) *columns = s.firstFrame;
  if (rows != nullptr) *rows = s.lastFrame;
  return 0;
}

int16_t MakePathCameras(bool allCameras, int32_t count, tb::Handle cams) {
  // Outside the scripted path this call also runs CalcCamPath, which the loop over PathFrameAt
  // below relies on.
  if (count > GetAnimFrameCount(allCameras)) return -1;
  if (const int16_t err = SizeRecords(cams, count); err != 0) return err;
  if (gPathOptions.scripted != 0) {
    for (int32_t i = 0; i < count; ++i) {
      ViewKeyframe key{};
      // A failure here returns with cams already resized and the earlier records filled, so the
      // caller should not use the handle's contents after -1.
      if (!GetKeyFrameView(i + 1, allCameras, &key, nullptr)) return -1;
      const int16_t viewNum = ViewNumOfKind(key.projKind);
      if (viewNum < 0) return -1;
      ViewAxis axes[3];
      for (int k = 0; k < 3; ++k) axes[k] = ViewAxis{key.axes[2 * k], key.axes[2 * k + 1]};
      CameraViewRec* rec = RecordAt(cams, i);
      MakeAxonProjRec(viewNum, rec, axes, key.sunAzimuth, key.sunAltitude);
    }
    return 0;
  }
  // Each camera of the set is one frame of the path, followed by the in-between frames to the next.
  const int64_t step = std::max<int64_t>(1, CamAnim().inBetween);
  for (int32_t i = 0; i < count; ++i) {
    // With a step of 5 the cameras stand at frames 1, 6, 11 and so on. The product is kept in 64
    // bits and tested before it is narrowed.
    const int64_t index = allCameras ? 1 + int64_t{i} * step : GetCamOfFrame(i + 1);
    CamPathFrame f{};
    if (index > INT32_MAX || !PathFrameAt(static_cast<int32_t>(index), &f)) return -1;
    PathFrameRec(f, RecordAt(cams, i));
  }
  return 0;
}
