// The option records of the drawing exchange and of the saves that the add-on manager runs, their
// defaults, and the small dialogs that confirm them before a file is written or read: the DXF/DWG
// save (dialog 424), the two readings (425 into a plan, 426 as a model), the plan-selection save
// (408) and the display-options step of a save group.
//
// The records live for the whole run; InitExchangeOptions gives them their defaults at start-up and
// with every new plan. Cancel leaves every record as it was.
#pragma once

#include <cstdint>

// The drawing unit of a dialog: the unit size is the model length of one drawing unit in metres; the
// dialog shows it in millimetres or inches.
struct ExchUnitRec {
  uint8_t firstFlag = 1;  // item 8: the save takes the pens' colours as the nearest colours of the file
  uint8_t metric = 1;     // 1 the unit is edited in millimetres, 0 in inches
  double unitSize = 1.0;
};

// Dialog 424: the DXF/DWG save.
struct DXFExportOptions {
  ExchUnitRec unit;
  uint8_t binary = 0;        // binary DXF (never for DWG)
  uint8_t layerMode = 1;     // 1 the plan's layers, 2 one layer per pen, 3 one layer per element type
  uint8_t useTemplate = 0;
  uint8_t templateDwg = 0;   // the kind the template was chosen for: 1 DWG, 0 DXF
  uint8_t libsOnly = 0;      // only library-part elements become blocks
  int16_t templateRef = 0;   // file reference of the template drawing, 0 none
};

// Dialog 425: a drawing read into a plan. First choice: 1 the inserted blocks are drawn as their
// entities (one group per insert); 0 they become library parts with their attribute definitions as
// parameters; 2 library parts whose attribute definitions are not parameters. Second choice (with
// first choice 2): 1 such attribute definitions are left out, 2 drawn as texts of their default
// value, 4 drawn as texts of their tag.
struct DXFImportOptions {
  ExchUnitRec unit;
  uint8_t firstChoice = 0;
  uint8_t secondChoice = 1;
};

// Dialog 426: a drawing read as a model.
struct DXFModelOptions {
  ExchUnitRec unit;
  uint8_t choice = 1;
};

// Dialog 408: a selection saved as a library part.
struct PlanSelOptions {
  int16_t kind = 22;    // 22, 23 or 24, set by the save dialog of the file kinds
  uint8_t option = 0;
  int16_t choice = 3;   // 2 or 3
};

// The picture saves' defaults.
struct PictSaveOptions {
  int16_t depth = 32;
  uint8_t flag1 = 0;
  uint8_t flag2 = 0;
  int16_t resolution = 100;
};

// Item numbers shared by dialogs 424 to 426.
enum : int16_t {
  kExchOK = 1,
  kExchCancel = 2,
  kExchReset = 3,
  kExchUnitValue = 5,
  kExchMillimetres = 6,
  kExchInches = 7,
  kExchFirstFlag = 8,
};
constexpr int16_t kDXFExportDlg = 424, kDXFImportDlg = 425, kDXFModelDlg = 426, kPlanSelDlg = 408;

DXFExportOptions& ExchExportOptions();
DXFImportOptions& ExchImportOptions();
DXFModelOptions& ExchModelOptions();
PlanSelOptions& ExchPlanSelOptions();
PictSaveOptions& ExchPictOptions();

// Every record to its defaults: picture, export (its template reference freed), import, model and
// plan-selection options.
void InitExchangeOptions();

// The dialogs: true when confirmed (the record then holds what the user chose), false for Cancel
// (nothing changed). document is the file being written or read (its name is shown), 0 none.
bool AskDXFExportOptions(int16_t document, bool dwg);
bool AskDXFImportOptions(int16_t document, bool dwg);
bool AskDXFModelOptions(int16_t document, bool dwg);
// The scope item of dialog 408 follows the kind and, for kind 22, projection kind of the plan's 3D
// view (1, 2, 3 or 9 with its flag clear: item 3, else 5); the other scope items are dimmed.
bool AskPlanSelOptions();
// The scope item of dialog 408 for a kind and a 3D view's projection kind and flag byte.
int16_t PlanSelScopeItem(int16_t kind, int16_t projection, uint8_t flag);
// The display-options dialog of a save group (1 vector files, 2 Pagemonde drawings, 3 pictures, 4 a
// kind that writes nothing); the current port and dialog come back after it.
bool AskDisplayOptions(int16_t group);

// What dialogs 424 and 425 show of a record (the dialog open), and the rules of dialog 425 after a
// click on one of its items 9 to 13.
void ShowDXFExportOptions(const DXFExportOptions& o, bool dwg);
void ShowDXFImportOptions(const DXFImportOptions& o);
void DXFImportItemChanged(int16_t item);

// The unit fields of the dialog that is open (items 5 to 8).
void ShowExchUnit(const ExchUnitRec& unit);
void ReadExchUnit(ExchUnitRec* unit);
