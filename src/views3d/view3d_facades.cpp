#include "views3d/view3d_facades.h"

#include "scripthost/entry_facades.h"
#include "views3d/view3d_projection.h"
#include "windows/view3d_state.h"
#include "M/store/view3d_access.h"

namespace {

int16_t gOutWidth = 0;
int16_t gOutHeight = 0;

void SetImageRect(tb::Point topLeft, tb::Point botRight) {
  SetView3DImageRect(topLeft.v, topLeft.h, botRight.v, botRight.h);
}

void SetOutputImageSize(int16_t width, int16_t height) {
  gOutWidth = width;
  gOutHeight = height;
}

// The eleven values: eye x, y, z, target x, y, z, view direction (degrees), the two perspective
// values; the last two are not used by the engine's projection record.
void SetProjection(int16_t kind, const double values[11]) {
  View3DProjection p{};
  p.code = kind;
  for (int k = 0; k < 3; ++k) {
    p.eye[k] = values[k];
    p.target[k] = values[3 + k];
  }
  p.direction = values[6];
  p.persp[0] = values[7];
  p.persp[1] = values[8];
  SetView3DProjection(p);
}

}  // namespace

void GetOutputImageSize(int16_t* width, int16_t* height) {
  *width = gOutWidth;
  *height = gOutHeight;
}

void InstallView3DFacades() {
  static const View3DFacadeHooks hooks{SetImageRect, GetView3DImageSize, SetOutputImageSize, SetProjection,
                                       nullptr};
  SetView3DFacadeHooks(&hooks);
}
