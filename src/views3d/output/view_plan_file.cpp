/*
 * Draws the current 3D view into an open file as lines, inside set-ups undone in reverse order:
 * file, cursor, draw target, fitted view, line plan file. err carries the first failure through,
 * and the drawing pass runs only while it is 0.
 */
#include "views3d/output/view_plan_file.h"

#include <algorithm>
#include <cstring>

#include "M/store/vect_out_opts.h"
#include "base/cursors.h"
#include "base/draw_modes.h"
#include "base/file_layer.h"
#include "base/user_break.h"
#include "planfile/line_plan_file.h"
#include "views3d/output/vect_out.h"
#include "views3d/view_xforms.h"

namespace {

constexpr int16_t kReadWrite = 3;
constexpr int16_t kBusyCursor = 4;
constexpr int16_t kFailed = -1111;
constexpr int16_t kCancelled = -2222;

}  // namespace

int16_t Save3DViewAsPlanFile(int16_t fileRef) {
  int16_t err = OpenFileRef(fileRef, kReadWrite);
  if (err != 0) return err;
  int16_t refNum = 0;
  err = GetFileRefRefNum(fileRef, &refNum);
  // The file's name as the plan's document name.
  char name[64] = "";
  GetFileRefName(fileRef, name);
  unsigned char pname[32] = {};
  // A Pascal string: the length goes in byte 0, and a 40-character name keeps its first 31
  // characters.
  const size_t n = std::min<size_t>(std::strlen(name), 31);
  pname[0] = static_cast<unsigned char>(n);
  std::memcpy(pname + 1, name, n);

  PushCursor(kBusyCursor);
  const uint8_t savedTarget = gDrawTarget();
  gDrawTarget() = kTargetLibPart;
  const bool pushed = PushFitView(false);
  bool failed = false;
  bool begun = false;
  if (err == 0) {
    err = BeginLinePlanFile(refNum, pname);
    begun = err != kLinePlanBusy;  // a file begun, if only to fail: it is ended
  }
  if (err == 0) failed = Output3DViewVectors(GetVectOutFlag() ? 36 : 35);
  const int16_t ended = begun ? EndLinePlanFile() : 0;
  if (pushed) PopView();
  SetMappingFromTopXform();
  gDrawTarget() = savedTarget;
  PopCursor();
  const int16_t closed = CloseFileRef(fileRef);
  // The first error wins, in the order begin, end, pass, close. The error from ending the file is
  // looked at before failed, so that it is returned as itself and not as -1111.
  if (err == 0 && ended != 0) err = ended;
  if (err == 0 && failed) err = IsInterrupted() ? kCancelled : kFailed;
  if (err == 0 && closed != 0) err = 1;
  return err;
}
