/*
 * Keeps one frame of nominal sizes and offsets for library parts, taken from the model's vertices
 * or set by the caller, and writes the opening comment lines of a text file. Computing or setting
 * replaces the whole stored frame. Reading copies its sizes and offsets but derives the angles
 * from the current 3D view at that moment, so angles given to SetPartFrame are not handed out.
 */
#include "M/part_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/date_texts.h"
#include "base/file_layer.h"
#include "base/string_lists.h"
#include "M/store/env_record.h"
#include "M/store/model_arrays.h"
#include "M/store/model_extents.h"
#include "M/store/model_store.h"

namespace {

constexpr int16_t kQZLCommentList = 10005;
constexpr int16_t kDocNameList = 10007;

PartFrame gPartFrame{};

// fmod keeps the sign of its argument, so -90 stays -90 and needs the full turn added to become
// 270; 450 becomes 90.
double To360(double degrees) {
  double a = std::fmod(degrees, 360.0);
  if (a < 0) a += 360.0;
  return a;
}

int16_t PutFrameLine(int16_t ref, const std::string& line) {
  const std::string text = line + "\r\n";
  return WriteFileRef(ref, static_cast<int32_t>(text.size()), text.data());
}

}  // namespace

void ComputePartFrame() {
  // The box of the bodies' vertices: the model's own coordinates, which its binary data keep (the
  // model limits are the processed bodies' view boxes, in the view's coordinates).
  double box[6] = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  const int32_t verts = GetVertNum();
  for (int32_t b = 1, nb = GetBodyNum(); b <= nb; ++b) {
    ModelBody* body = nullptr;
    if (GetBody(&body, b) == nullptr) continue;
    const int32_t first = std::max<int32_t>(body->vertFirst, 1), last = std::min(body->vertLast, verts);
    for (int32_t v = first; v <= last; ++v) {
      ModelVert* p = nullptr;
      // A single infinite coordinate would otherwise stretch the box, and with it the sizes, to
      // infinity.
      if (GetVert(&p, v) == nullptr || !std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z)) continue;
      const double c[3] = {p->x, p->y, p->z};
      for (int k = 0; k < 3; ++k) {
        box[k] = std::min(box[k], c[k]);
        box[k + 3] = std::max(box[k + 3], c[k]);
      }
    }
  }
  // The box starts inside out and is still so when no vertex was counted.
  if (!(box[0] <= box[3])) {
    // No vertex: the limits the model has.
    LimitsFromAllBodies();
    m3d::GetModelLimits(box);
  }
  PartFrame f{};
  const bool straddlesXY = box[3] >= 0 && box[0] <= 0 && box[4] >= 0 && box[1] <= 0;
  // x and y are moved together: a box of x -2..3 and y 5..9 gets the offsets 2 and -5, though x
  // alone straddles 0.
  if (!straddlesXY) {
    f.offX = -box[0];
    f.offY = -box[1];
  }
  if (!(box[5] >= 0 && box[2] <= 0)) f.offZ = -box[2];
  f.a = box[3] - box[0];
  f.b = box[4] - box[1];
  f.height = box[5] - box[2];
  // The negated tests catch NaN as well; a box of 6 by 0 becomes 1 by 1.
  if (!(f.a >= 0.00001) || !(f.b >= 0.00001)) f.a = f.b = 1.0;
  if (!(f.height >= 0.00001)) f.height = 1.0;
  gPartFrame = f;
}

void SetPartFrame(const PartFrame& frame) { gPartFrame = frame; }

void GetPartFrame(bool parallel, PartFrame* frame) {
  PartFrame f{};
  f.a = gPartFrame.a;
  f.b = gPartFrame.b;
  f.offX = gPartFrame.offX;
  f.offY = gPartFrame.offY;
  if (!parallel) {
    f.height = gPartFrame.height;
    f.modelHeight = gPartFrame.modelHeight;
    f.offZ = gPartFrame.offZ;
    const View3DState* view = CurView3DState();
    if (view != nullptr) {
      const double angle = view->viewAngle;
      double turn = 0;
      // With a view angle of 300, kind 1 gives 270 - 300 = -30, which To360 turns into 330.
      switch (view->proj.kind) {
        case 1: turn = 270.0 - angle; f.angleY = 270.0; break;
        case 3: turn = 270.0 - angle; break;
        case 4: turn = 270.0 - angle; f.angleX = 270.0; break;
        case 11: turn = 90.0 - angle; f.angleY = 180.0; break;
        default: break;
      }
      f.angleZ = To360(turn);
    }
  }
  *frame = f;
}

int16_t WriteQZLTextHeader(int16_t fileRef, const char* docName, const char* source, const char* text,
                           PartFrame* frame) {
  char item[256];
  GetStrfText(item, kDocNameList, 1);
  std::string first = item;
  first += docName != nullptr ? docName : "";
  int16_t err = PutFrameLine(fileRef, first);
  // After the first failed line the remaining ones are skipped, so the error returned is that of
  // the first failure.
  const auto comment = [&](int16_t n, const char* tail) {
    if (err != 0) return;
    GetIndStr(item, kQZLCommentList, n);
    err = PutFrameLine(fileRef, std::string(item) + (tail != nullptr ? tail : ""));
  };
  char today[256];
  GetTodayStr(today);
  comment(2, nullptr);
  comment(2, nullptr);
  comment(3, source);
  comment(4, today);
  comment(5, text);
  comment(6, nullptr);
  comment(7, nullptr);
  if (err == 0) err = PutFrameLine(fileRef, "");
  if (frame != nullptr) GetPartFrame(false, frame);
  return err;
}
