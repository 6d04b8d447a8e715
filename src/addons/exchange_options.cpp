/*
 * Keeps the current DXF/DWG export, import and model options with the plan selection and picture
 * options, and runs the dialogs that edit them. The DXF and plan selection functions show a stored
 * record in the dialog's items, run the modal loop and read the items back only after OK. Their
 * click handlers capture nothing, so what they need passes through gDwg, gEditing and
 * gShownImport. The export template is an open file reference that must be freed exactly once,
 * which is why the export dialog compares its working copy with the stored record before releasing
 * one.
 */
#include "addons/exchange_options.h"

#include <cmath>
#include <cstring>

#include "base/file_layer.h"
#include "base/system_utils.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_items.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/modal_loop.h"
#include "dialogs/settings/display_opts_dlg.h"
#include "platform/toolbox/quickdraw.h"
#include "views3d/view3d_state.h"

namespace {

constexpr double kInchesPerMetre = 39.37007874015748;

DXFExportOptions gExport;
DXFImportOptions gImport;
DXFModelOptions gModel;
PlanSelOptions gPlanSel;
PictSaveOptions gPict;

// Item values are doubles; anything above 0.0001 counts as switched on.
bool On(int16_t item) { return GetDItemValue(item) > 0.0001; }

// The document's name in a static item of the small font.
void ShowDocumentName(int16_t item, int16_t document) {
  SetDItemSmallFont(item);
  char name[256] = "";
  // Without a document the name stays empty, which clears the item.
  if (document > 0) GetFileRefName(document, name);
  SetDItemText(item, name);
}

// ---- Dialog 424 ----

enum : int16_t {
  kExpBinary = 9,
  kExpLibsOnly = 10,
  kExpLayersOfPlan = 11,
  kExpLayerPerPen = 12,
  kExpLayerPerType = 13,
  kExpNoTemplate = 14,
  kExpUseTemplate = 15,
  kExpChooseTemplate = 16,
  kExpTemplateLabel = 17,
  kExpDocName = 19,
  kExpNoTemplateName = 20,
  kExpTemplateName = 21,
};

bool gDwg = false;

// Clears useTemplate along with the reference, so the record never asks for a template it no
// longer has.
void FreeTemplate(DXFExportOptions* o) {
  if (o->templateRef != 0) FreeFileRef(&o->templateRef);
  o->templateRef = 0;
  o->useTemplate = 0;
}

// Items 14 to 17 (with a template 20 and 21 too) are live only with the plan's layers.
void DimTemplateItems(const DXFExportOptions& o, bool dim) {
  for (int16_t item : {kExpNoTemplate, kExpChooseTemplate, kExpTemplateLabel}) GrayDItem(item, dim);
  // Using a template stays gray as long as none has been chosen, even with the plan's layers on.
  GrayDItem(kExpUseTemplate, dim || o.templateRef == 0);
  if (o.templateRef != 0) {
    GrayDItem(kExpNoTemplateName, dim);
    GrayDItem(kExpTemplateName, dim);
  }
}

void ShowTemplateItems(const DXFExportOptions& o) {
  // Read from the dialog and not from o, so the layer radios must be set before this is called, as
  // ShowExportItems does.
  const bool dim = On(kExpLayersOfPlan) == false;
  SetDItemValue(o.useTemplate != 0 && o.templateRef != 0 ? kExpUseTemplate : kExpNoTemplate, false, 1);
  SetDItemValue(o.useTemplate != 0 && o.templateRef != 0 ? kExpNoTemplate : kExpUseTemplate, false, 0);
  if (o.templateRef != 0) {
    HideDItem(kExpNoTemplateName, true);
    HideDItem(kExpTemplateName, true);
    SetDItemSmallFont(kExpTemplateName);
    char name[256] = "";
    GetFileRefName(o.templateRef, name);
    SetDItemText(kExpTemplateName, name);
    HideDItem(kExpTemplateName, false);
  } else {
    // Items 20 and 21 take turns: one stands for no template, the other shows the chosen file's
    // name.
    HideDItem(kExpTemplateName, true);
    HideDItem(kExpNoTemplateName, false);
  }
  DimTemplateItems(o, dim);
  // DimTemplateItems leaves item 20 alone when there is no template, so it is grayed here.
  if (o.templateRef == 0) GrayDItem(kExpNoTemplateName, true);
}

void ShowExportItems(const DXFExportOptions& o) {
  ShowExchUnit(o.unit);
  // The binary choice does not apply to DWG: the item is cleared and grayed, and OK stores 0 for
  // it.
  if (gDwg) {
    SetDItemValue(kExpBinary, false, 0);
    GrayDItem(kExpBinary, true);
  } else {
    SetDItemValue(kExpBinary, false, o.binary != 0 ? 1 : 0);
  }
  // A mode outside 1 to 3 is shown as 1, so that one of the three radios is on.
  const int16_t mode = o.layerMode >= 1 && o.layerMode <= 3 ? o.layerMode : 1;
  SetDItemValue(kExpLayersOfPlan, false, mode == 1 ? 1 : 0);
  SetDItemValue(kExpLayerPerPen, false, mode == 2 ? 1 : 0);
  SetDItemValue(kExpLayerPerType, false, mode == 3 ? 1 : 0);
  SetDItemValue(kExpLibsOnly, false, o.libsOnly != 0 ? 1 : 0);
  ShowTemplateItems(o);
}

// The working copy the dialog edits (its template reference is the record's until OK or Cancel).
DXFExportOptions gEditing;


// ---- Dialog 425 ----

enum : int16_t {
  kImpSecondOn = 9,
  kImpDrawBlocks = 10,
  kImpBlockParts = 11,
  kImpNotParams = 12,
  kImpParams = 13,
  kImpTags = 14,
  kImpValues = 15,
  kImpDocName = 20,
};

// The record dialog 425 shows (item 9 switched on takes its second choice).
DXFImportOptions gShownImport;

// Switching item 9 on frees items 14 and 15 and selects one from the shown record: 4 selects item
// 14, any other value item 15. The record does not follow clicks, so switching item 9 off and on
// again returns to its choice and not to the last one clicked.
void SecondChanged(int16_t, double, double newValue) {
  const bool on = newValue > 0.0001;
  GrayDItem(kImpTags, !on);
  GrayDItem(kImpValues, !on);
  if (on) {
    const bool tags = gShownImport.secondChoice == 4;
    SetDItemValue(tags ? kImpTags : kImpValues, false, 1);
    SetDItemValue(tags ? kImpValues : kImpTags, false, 0);
  } else {
    SetDItemValue(kImpTags, false, 0);
    SetDItemValue(kImpValues, false, 0);
  }
}

// Item 9 is available only while item 12 is on. Turning 12 off clears and grays item 9 and the two
// choices under it; turning it on just frees item 9 and leaves its value alone.
void NotParamsChanged(int16_t, double, double newValue) {
  if (newValue > 0.0001) {
    GrayDItem(kImpSecondOn, false);
  } else {
    SetDItemValue(kImpSecondOn, false, 0);
    for (int16_t item : {kImpSecondOn, kImpTags, kImpValues}) GrayDItem(item, true);
    SetDItemValue(kImpTags, false, 0);
    SetDItemValue(kImpValues, false, 0);
  }
}

void DrawBlocksChanged(int16_t, double, double newValue) {
  if (newValue > 0.0001) {
    // Drawn blocks have no parameters: their attribute definitions can only be left out or drawn.
    SetDItemValue(kImpParams, false, 0);
    SetDItemValue(kImpNotParams, false, 1);
    GrayDItem(kImpParams, true);
    // Item 12 was just forced on, so its own rule runs to free item 9.
    NotParamsChanged(kImpNotParams, 0, 1);
  } else {
    // Only makes item 13 selectable again; the choice between 12 and 13 stays as it was.
    GrayDItem(kImpParams, false);
  }
}

void ShowImportItems(const DXFImportOptions& o) {
  // Stored first, because SecondChanged below takes its choice from this copy.
  gShownImport = o;
  ShowExchUnit(o.unit);
  // 0 is blocks as parts with item 13 on, 1 is drawn blocks, 2 is parts with item 12 on; anything
  // larger is shown as 0.
  const uint8_t first = o.firstChoice <= 2 ? o.firstChoice : 0;
  SetDItemValue(kImpDrawBlocks, false, first == 1 ? 1 : 0);
  SetDItemValue(kImpBlockParts, false, first == 1 ? 0 : 1);
  SetDItemValue(kImpNotParams, false, first == 0 ? 0 : 1);
  SetDItemValue(kImpParams, false, first == 0 ? 1 : 0);
  GrayDItem(kImpParams, first == 1);
  if (first == 0) {
    SetDItemValue(kImpSecondOn, false, 0);
    for (int16_t item : {kImpSecondOn, kImpTags, kImpValues}) GrayDItem(item, true);
    SetDItemValue(kImpTags, false, 0);
    SetDItemValue(kImpValues, false, 0);
  } else {
    GrayDItem(kImpSecondOn, false);
    // 1 means item 9 is off; the other values switch it on and leave the choice between items 14
    // and 15 to SecondChanged.
    SetDItemValue(kImpSecondOn, false, o.secondChoice != 1 ? 1 : 0);
    SecondChanged(kImpSecondOn, 0, o.secondChoice != 1 ? 1 : 0);
  }
}

// ---- Dialog 426 ----

enum : int16_t { kModelChoiceOff = 9, kModelChoiceOn = 10, kModelDocName = 12 };

void ShowDXFModelOptions(const DXFModelOptions& o) {
  ShowExchUnit(o.unit);
  SetDItemValue(kModelChoiceOn, false, o.choice != 0 ? 1 : 0);
  SetDItemValue(kModelChoiceOff, false, o.choice != 0 ? 0 : 1);
}

// ---- Dialog 408 ----

enum : int16_t { kSelScope3D = 3, kSelScope4 = 4, kSelScope5 = 5, kSelOption = 6, kSelChoice2 = 8, kSelChoice3 = 9 };

}  // namespace

void ShowDXFExportOptions(const DXFExportOptions& o, bool dwg) {
  // Set before the items are shown, since it decides whether the binary item is live.
  gDwg = dwg;
  ShowExportItems(o);
}

void ShowDXFImportOptions(const DXFImportOptions& o) { ShowImportItems(o); }

void DXFImportItemChanged(int16_t item) {
  // The rules follow each click on the radios and the check box.
  if (item == kImpDrawBlocks || item == kImpBlockParts) {
    // Either radio of a pair leads here, and the rule gets the value of one fixed item, so it sees
    // the pair's state and not which one was clicked.
    DrawBlocksChanged(kImpDrawBlocks, 0, GetDItemValue(kImpDrawBlocks));
  } else if (item == kImpNotParams || item == kImpParams) {
    NotParamsChanged(kImpNotParams, 0, GetDItemValue(kImpNotParams));
  } else if (item == kImpSecondOn) {
    SecondChanged(kImpSecondOn, 0, GetDItemValue(kImpSecondOn));
  }
}

DXFExportOptions& ExchExportOptions() { return gExport; }
DXFImportOptions& ExchImportOptions() { return gImport; }
DXFModelOptions& ExchModelOptions() { return gModel; }
PlanSelOptions& ExchPlanSelOptions() { return gPlanSel; }
PictSaveOptions& ExchPictOptions() { return gPict; }

void InitExchangeOptions() {
  gPict = PictSaveOptions{};
  // A depth that is not positive is replaced by 32.
  gPict.depth = PictSaveDepth() > 0 ? PictSaveDepth() : 32;
  // Freed before the record is overwritten, or its file reference would be lost while still open.
  FreeTemplate(&gExport);
  gExport = DXFExportOptions{};
  gImport = DXFImportOptions{};
  gModel = DXFModelOptions{};
  gPlanSel = PlanSelOptions{};
}

void ShowExchUnit(const ExchUnitRec& unit) {
  SetDItemValue(unit.metric != 0 ? kExchMillimetres : kExchInches, false, 1);
  SetDItemValue(unit.metric != 0 ? kExchInches : kExchMillimetres, false, 0);
  // unitSize is in metres: 0.001 shows as 1 in millimetres, and 0.0254 as 1 in inches.
  SetDItemValue(kExchUnitValue, false, unit.unitSize * (unit.metric != 0 ? 1000.0 : kInchesPerMetre));
  SetDItemValue(kExchFirstFlag, false, unit.firstFlag != 0 ? 1 : 0);
}

void ReadExchUnit(ExchUnitRec* unit) {
  unit->metric = On(kExchMillimetres) ? 1 : 0;
  unit->firstFlag = On(kExchFirstFlag) ? 1 : 0;
  // Depends on metric having been read just above: 25 becomes 0.025 in millimetres, while 2
  // becomes 0.0508 in inches.
  const double v = GetDItemValue(kExchUnitValue) * (unit->metric != 0 ? 0.001 : 0.0254);
  // A value the field let through that is no length keeps the unit as it was.
  if (std::isfinite(v) && v > 0.0) unit->unitSize = v;
}

bool AskDXFExportOptions(int16_t document, bool dwg) {
  gDwg = dwg;
  // A template that is gone, or that was chosen for the other kind, is dropped.
  if (gExport.templateRef != 0) {
    ItemInfo info{};
    if (GetFileRefInfo(gExport.templateRef, &info) != 0 || (gExport.templateDwg != 0) != dwg) FreeTemplate(&gExport);
  }
  if (OpenDlg(kDXFExportDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  // The copy shares the stored record's template reference, so until OK a reference may be freed
  // only if it differs from the stored one.
  gEditing = gExport;
  ShowDocumentName(kExpDocName, document);
  ShowExportItems(gEditing);
  ClearPendingItems();
  ShowDlg();
  const int16_t hit = RunOptionsModal(
      [](int16_t item) {
        if (item == kExpLayersOfPlan || item == kExpLayerPerPen || item == kExpLayerPerType) {
          DimTemplateItems(gEditing, !On(kExpLayersOfPlan));
        } else if (item == kExchReset) {
          // The defaults, the template dropped with them.
          if (gEditing.templateRef != 0 && gEditing.templateRef != gExport.templateRef) FreeFileRef(&gEditing.templateRef);
          gEditing = DXFExportOptions{};
          ShowExportItems(gEditing);
        } else if (item == kExpChooseTemplate) {
          int16_t ref = 0;
          if (GetKindFileDlg(gDwg ? 61 : 60, &ref) && ref != 0) {
            // A file picked earlier in this same dialog is released before it is replaced; the
            // stored one is kept, because Cancel must leave it usable.
            if (gEditing.templateRef != 0 && gEditing.templateRef != gExport.templateRef) FreeFileRef(&gEditing.templateRef);
            gEditing.templateRef = ref;
            gEditing.useTemplate = 1;
            ShowTemplateItems(gEditing);
          }
        }
      },
      [](int16_t) {});
  if (hit == kExchOK) {
    DXFExportOptions o = gEditing;
    ReadExchUnit(&o.unit);
    o.binary = !dwg && On(kExpBinary) ? 1 : 0;
    o.layerMode = On(kExpLayersOfPlan) ? 1 : On(kExpLayerPerPen) ? 2 : 3;
    o.useTemplate = o.templateRef != 0 && On(kExpUseTemplate) ? 1 : 0;
    // Remembers which kind the template is for; the check at the next opening compares it with
    // dwg.
    if (o.useTemplate != 0) o.templateDwg = dwg ? 1 : 0;
    o.libsOnly = On(kExpLibsOnly) ? 1 : 0;
    // OK has accepted a new template or none, so the old one can go. If the reference is
    // unchanged, it lives on in o.
    if (gExport.templateRef != 0 && gExport.templateRef != o.templateRef) FreeFileRef(&gExport.templateRef);
    gExport = o;
  } else if (gEditing.templateRef != 0 && gEditing.templateRef != gExport.templateRef) {
    // After Cancel, only a template picked during this dialog is released.
    FreeFileRef(&gEditing.templateRef);
  }
  CloseDlg();
  return hit == kExchOK;
}

bool AskDXFImportOptions(int16_t document, bool) {
  if (OpenDlg(kDXFImportDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  const DXFImportOptions kept = gImport;
  ShowDocumentName(kImpDocName, document);
  ShowImportItems(gImport);
  ClearPendingItems();
  ShowDlg();
  const int16_t hit = RunOptionsModal(
      [](int16_t item) {
        if (item == kExchReset) {
          gImport = DXFImportOptions{};
          ShowImportItems(gImport);
        } else {
          DXFImportItemChanged(item);
        }
      },
      [](int16_t) {});
  // Reset overwrites gImport while the dialog is open, so the earlier record is put back here;
  // after OK the items are then read over it.
  gImport = kept;
  if (hit == kExchOK) {
    ReadExchUnit(&gImport.unit);
    // Items 11 and 12 on give 2, items 11 and 13 give 0, and item 10 gives 1 whatever the other
    // pair shows.
    gImport.firstChoice = On(kImpBlockParts) ? (On(kImpNotParams) ? 2 : 0) : 1;
    gImport.secondChoice = !On(kImpSecondOn) ? 1 : On(kImpTags) ? 4 : 2;
  }
  CloseDlg();
  return hit == kExchOK;
}

bool AskDXFModelOptions(int16_t document, bool) {
  if (OpenDlg(kDXFModelDlg, kPlaceStored) == nullptr) {
    CloseDlg();
    return false;
  }
  ShowDocumentName(kModelDocName, document);
  ShowDXFModelOptions(gModel);
  ClearPendingItems();
  ShowDlg();
  const int16_t hit = RunOptionsModal(
      [](int16_t item) {
        // Shows the defaults without touching gModel, which changes only on OK.
        if (item == kExchReset) ShowDXFModelOptions(DXFModelOptions{});
      },
      [](int16_t) {});
  if (hit == kExchOK) {
    ReadExchUnit(&gModel.unit);
    gModel.choice = On(kModelChoiceOn) ? 1 : 0;
  }
  CloseDlg();
  return hit == kExchOK;
}

// Picks the scope radio. Kinds 23 and 24 fix it; otherwise item 3 needs one of the listed
// projections and a zero flag. Projection 2 with flag 0 gives item 3, and with flag 1 item 5.
int16_t PlanSelScopeItem(int16_t kind, int16_t projection, uint8_t flag) {
  if (kind == 23) return kSelScope5;
  if (kind == 24) return kSelScope4;
  const bool axonometric = projection == 1 || projection == 2 || projection == 3 || projection == 9;
  return axonometric && flag == 0 ? kSelScope3D : kSelScope5;
}

bool AskPlanSelOptions() {
  tb::DialogPtr dlg = OpenDlg(kPlanSelDlg, kPlaceStored);
  if (dlg == nullptr) {
    CloseDlg();
    return false;
  }
  // The plan's 3D view as it stands (the copy a window record keeps may be older): its parallel
  // projection kind, and whether it is a perspective.
  const Proj3DSettings& view = View3DWin().planViewRec;
  const int16_t projection = view.projKind;
  const uint8_t flag = view.perspective;
  const int16_t scope = PlanSelScopeItem(gPlanSel.kind, projection, flag);
  for (int16_t item : {kSelScope3D, kSelScope4, kSelScope5}) {
    SetDItemValue(item, false, item == scope ? 1 : 0);
    // The scope is shown, not chosen: the other two radios are grayed, and OK does not read them
    // back.
    GrayDItem(item, item != scope);
  }
  SetDItemValue(kSelOption, false, gPlanSel.option != 0 ? 1 : 0);
  // Any stored choice other than 2 appears as 3, matching what OK writes.
  SetDItemValue(gPlanSel.choice == 2 ? kSelChoice2 : kSelChoice3, false, 1);
  SetDItemValue(gPlanSel.choice == 2 ? kSelChoice3 : kSelChoice2, false, 0);
  ClearPendingItems();
  ShowDlg();
  const int16_t hit = RunOptionsModal([](int16_t) {}, [](int16_t) {});
  if (hit == kExchOK) {
    gPlanSel.option = On(kSelOption) ? 1 : 0;
    gPlanSel.choice = On(kSelChoice2) ? 2 : 3;
  }
  CloseDlg();
  return hit == kExchOK;
}

bool AskDisplayOptions(int16_t group) {
  tb::GrafPtr port = nullptr;
  // The current port is saved and set again afterwards, so that the caller goes on drawing where
  // it was.
  tb::GetPort(&port);
  const bool ok = DoDisplayOptsDlg(true, group, true);
  if (port != nullptr) tb::SetPort(port);
  return ok;
}
