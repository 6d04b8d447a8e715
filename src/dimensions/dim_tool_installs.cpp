/*
 * Gives the tools their entry points into the dimension code by storing function addresses in one
 * shared table, through which the tools then call.
 */
#include "dimensions/dim_tool_installs.h"

#include "dialogs/tool_dialogs.h"
#include "dimensions/ang_dims.h"
#include "dimensions/dim_texts.h"
#include "dimensions/labels.h"
#include "dimensions/level_dims.h"
#include "dimensions/rad_dims.h"
#include "tools/dim_tool_hooks.h"

void InstallDimToolHooks() {
  // The reference matters: the assignments go into the shared table and not into a copy.
  DimToolHooks& h = DimToolRoutines();
  h.updLevDimText = UpdLevDimText;
  h.updElDimText = UpdElDimText;
  h.updElDimGeom = UpdElDimGeom;
  h.calcAngDimFromPt = CalcAngDimFromPt;
  h.formatAngValue = FormatAngValue;
  h.placeAngDimArc = PlaceAngDimArc;
  h.placeAngDimText = PlaceAngDimText;
  h.setRadDimText = SetRadDimText;
  h.updRadDim = UpdRadDim;
  h.updLabelGeom = UpdLabelGeom;
  h.labelTextDlg = LabelTextDlg;
  h.updAngDimGeom = UpdAngDimGeom;
  h.placeLevDimNotes = PlaceLevDimNotes;
}
