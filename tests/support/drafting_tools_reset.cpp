/*
 * Runs the reset of each tool module in turn, and that of the 3D view's camera values, so that a
 * test does not depend on what an earlier one set.
 */
#include "support/drafting_tools_reset.h"

#include "settings/default_settings.h"
#include "tools/ang_rad_dim_tool.h"
#include "tools/fill_tool.h"
#include "tools/hotspot_tool.h"
#include "tools/lev_el_dim_tool.h"
#include "tools/lin_dim_tool.h"
#include "tools/line_services.h"
#include "tools/spline_tool.h"
#include "tools/text_tool.h"
#include "windows/view_camera_values.h"

void ResetDraftingToolValues() {
  ResetToolDefaults();
  ResetLinDimDefaults();
  ResetAngRadDimDefaults();
  ResetLevElDimDefaults();
  ResetWordToolSets();
  ResetFillDefaults();
  ResetLineToolSets();
  ResetHotToolSets();
  ResetSplineToolSets();
  ResetView3D();
}
