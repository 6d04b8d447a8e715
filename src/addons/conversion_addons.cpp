#include "addons/conversion_addons.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "addons/addon_manager.h"
#include "base/file_layer.h"
#include "database/undo_log.h"
#include "dialogs/files/file_dialogs.h"
#include "library/drawing_import.h"
#include "library/loaded_lib.h"
#include "library/out2d_collector.h"
#include "library/par_lists.h"
#include "murvidax_addon.h"
#include "scripthost/exchange.h"
#include "scripthost/output_levels.h"
#include "scripthost/part_receivers.h"
#include "windows/window_updates.h"

namespace {

// The table the add-on reads is the host's own: both layouts must agree slot for slot.
static_assert(sizeof(MXConvTable) == sizeof(QZLConvTable));
static_assert(offsetof(MXConvTable, DrawingInfo) == offsetof(QZLConvTable, ConvDrawingInfo));
static_assert(offsetof(MXConvTable, PartEnd) == offsetof(QZLConvTable, ConvPartEnd));
static_assert(offsetof(MXConvTable, word20) == offsetof(QZLConvTable, word20));
static_assert(offsetof(MXConvTable, Line) == offsetof(QZLConvTable, ConvLine));
static_assert(offsetof(MXConvTable, Arc) == offsetof(QZLConvTable, ConvArc));
static_assert(offsetof(MXConvTable, Text) == offsetof(QZLConvTable, ConvText));
static_assert(offsetof(MXConvTable, Mesh) == offsetof(QZLConvTable, ConvMesh));
static_assert(offsetof(MXConvTable, Prism) == offsetof(QZLConvTable, ConvPrism));
static_assert(offsetof(MXConvTable, GroupBegin) == offsetof(QZLConvTable, ConvGroupBegin));
static_assert(offsetof(MXConvTable, DrawingBegin) == offsetof(QZLConvTable, ConvDrawingBegin));
static_assert(offsetof(MXConvTable, setting2) == offsetof(QZLConvTable, ConvSetting2));
static_assert(sizeof(MXConvTransf) == sizeof(Transf) && offsetof(MXConvTransf, tz) == offsetof(Transf, tz));
static_assert(sizeof(MXConvPoint) == sizeof(Coord3D));

// The undo step of a change an add-on makes (the service add-ons' change).
constexpr int16_t kAddOnChangeCmd = 1050;
constexpr int16_t kConvCancelled = -2222;

// The add-on's entries for the conversion under way.
ExchConvFuncs gFuncs{};

int16_t HostBegin(const tb::FSSpec* spec, bool second, uint32_t setting1, uint32_t setting2) {
  std::string path;
  if (spec == nullptr || spec->name[0] == 0 ||
      tb::DirIDToHostPath(spec->vRefNum, spec->parID, spec->name, &path) != tb::noErr) {
    return -43;
  }
  return gFuncs.ExchBegin(path.c_str(), second ? 1 : 0, setting1, setting2);
}

int16_t HostSetTable(const QZLConvTable* table) {
  return gFuncs.ExchSetTable(reinterpret_cast<const MXConvTable*>(table));
}

int16_t HostConvert(const char* message) { return gFuncs.ExchConvert(message != nullptr ? message : ""); }

int16_t HostEnd() { return gFuncs.ExchEnd(); }

bool Complete(const ExchConvFuncs& f) {
  return f.ExchBegin != nullptr && f.ExchSetTable != nullptr && f.ExchConvert != nullptr && f.ExchEnd != nullptr;
}

// ---- The part output of the conversion into parts: the drawing import's part services ----

bool gFolderCancelled = false;

// The library folder the parts go into, chosen by the user; the numbered subfolders are the import's.
int16_t PartOutputBegin() {
  const int16_t r = ChooseImportLibFolder();
  if (r == -1) gFolderCancelled = true;
  return r;
}

int16_t PartOutputEnd() { return EndImportParts(); }
int16_t PartBegin() { return BeginImportPart(); }
int16_t PartSave(const char* name) { return SaveImportPart(name); }

// A placed block: an object of the part of that name (none made when there is no such part), sized by
// the part's A and B times the scales; a negative x scale mirrors it. The parameter values of the
// placement are not taken over.
int16_t PartPlace(int16_t pen1, int16_t, const char* name, Coord3D origin, double angle, double sx, double sy, int32_t,
                  tb::Handle) {
  if (name == nullptr) return 0;
  const int32_t part = FindLibPartByName(name, 3, false);
  if (part <= 0) return 0;
  char parName[256] = "";
  int16_t type = 0;
  double a = 0.0, b = 0.0;
  GetLibPartParByIndex(part, 1, parName, &type, &a, nullptr, nullptr);
  GetLibPartParByIndex(part, 2, parName, &type, &b, nullptr, nullptr);
  return PlaceImportObject(pen1 > 0 ? pen1 : 1, 1, name, origin.x, origin.y, angle, origin.z, a * sx, b * sy, 0,
                           nullptr);
}

int16_t PartLayer(const char* name, int32_t flags) {
  return GetImportLayer(name, static_cast<int16_t>(flags & 3));
}

int16_t PartLineType(const char* name, int32_t count, const double* values, double scale) {
  return GetImportLineType(name, count, values, scale);
}

int16_t PartSolidFill() { return GetImportSolidFill(); }
int16_t PartClearAttrs() { return ClearImportAttrs(); }

// The add-on's four entries for one conversion run: the exchange hooks lead to them while it lasts;
// the hooks the program filled at start (a part's 3D, the settings) stay, and everything comes back
// afterwards.
class AddOnEntries {
 public:
  explicit AddOnEntries(const ExchConvFuncs& funcs) : before_(GetExchangeHooks()) {
    gFuncs = funcs;
    ExchangeHooks hooks = before_;
    hooks.ExchBegin = HostBegin;
    hooks.ExchSetTable = HostSetTable;
    hooks.ExchConvert = HostConvert;
    hooks.ExchEnd = HostEnd;
    SetExchangeHooks(&hooks);
  }
  ~AddOnEntries() {
    SetExchangeHooks(&before_);
    gFuncs = ExchConvFuncs{};
  }
  AddOnEntries(const AddOnEntries&) = delete;
  AddOnEntries& operator=(const AddOnEntries&) = delete;

 private:
  const ExchangeHooks before_;
};

// The drawing's file name, as the drafting elements' context is named.
std::string DrawingName(const tb::FSSpec& spec) {
  return std::string(reinterpret_cast<const char*>(spec.name + 1), std::min<size_t>(spec.name[0], 63));
}

}  // namespace

int16_t ConvertIntoParts(const ExchConvFuncs& funcs, const tb::FSSpec& spec) {
  if (!Complete(funcs)) return kAddOnLoadFailed;
  gFolderCancelled = false;
  const AddOnEntries entries(funcs);
  PartReceivers receivers = GetPartReceivers();
  receivers.BeginPartOutput = PartOutputBegin;
  receivers.EndPartOutput = PartOutputEnd;
  receivers.BeginOutputPart = PartBegin;
  receivers.SaveOutputPart = PartSave;
  receivers.PlaceOutputPart = PartPlace;
  receivers.FindOrAddOutputLayer = PartLayer;
  receivers.FindOrAddOutputLineType = PartLineType;
  receivers.GetOutputSolidFill = PartSolidFill;
  receivers.ClearOutputAttrs = PartClearAttrs;
  const PartReceivers before = SetPartReceivers(&receivers);
  const std::string name = DrawingName(spec);
  // The blocks are collected into parts; what lies outside them becomes drafting elements of the
  // current story, in one undo step.
  int16_t r = PushQZLOutputLevel(kQZLImportOutputMode);
  if (r == 0) {
    r = PushOut2DContext(false, false, 0, name.c_str(), 0);
    if (r == 0) {
      r = BeginDrawingImport();
      if (r == 0) {
        BegUndoStep(kAddOnChangeCmd);
        r = ConvertDrawingToParts(&spec, true);
        EndUndoStep(kAddOnChangeCmd);
        MarkDocChanged();
      }
      EndDrawingImport();
      if (Out2DDepth() > 0) PopOut2DContext();
    }
    PopQZLOutputLevel();
  }
  SetPartReceivers(&before);
  return gFolderCancelled ? kConvCancelled : r;
}

int16_t ConvertIntoPlan(const ExchConvFuncs& funcs, const tb::FSSpec& spec) {
  if (!Complete(funcs)) return kAddOnLoadFailed;
  const AddOnEntries entries(funcs);
  const std::string name = DrawingName(spec);
  // Element mode: what the 2D pass draws becomes drafting elements of the current story.
  int16_t r = PushOut2DContext(false, false, 0, name.c_str(), 0);
  if (r == 0) {
    BegUndoStep(kAddOnChangeCmd);
    r = ConvertDrawing(&spec, false);
    EndUndoStep(kAddOnChangeCmd);
    PopOut2DContext();
    MarkDocChanged();
  }
  return r;
}

int16_t RunConversionCommand(int16_t entry, int16_t command) {
  if ((command != 1 && command != 2) || GetAddOnType(entry) != 2 || (GetAddOnFlags(GetAddOnKindCode(entry)) & MX_EXCH_CONVERTS) == 0) {
    return -1111;
  }
  const int16_t kind = GetAddOnKindCode(entry);
  int16_t fileRef = 0;
  if (!GetKindFileDlg(kind, &fileRef) || fileRef == 0) return 0;
  tb::FSSpec spec{};
  FileRefToSpec(fileRef, &spec);
  FreeFileRef(&fileRef);
  BeginAddOnLog(0, 1);
  void* lib = nullptr;
  void* getExp = nullptr;
  void* setImp = nullptr;
  int16_t r = LoadAddOn(entry, kind, 0, &lib, &getExp, &setImp);
  if (r == 0) {
    ExchConvFuncs funcs{};
    r = reinterpret_cast<int16_t (*)(void*)>(getExp)(&funcs);
    if (r == 0) r = reinterpret_cast<int16_t (*)(const void*)>(setImp)(nullptr);
    if (r == 0) r = command == 1 ? ConvertIntoPlan(funcs, spec) : ConvertIntoParts(funcs, spec);
  }
  FreeAddOnLib(&lib);
  r = EndAddOnLog(r == kConvCancelled ? kConvCancelled : r, kind, true);
  return r == kConvCancelled ? 0 : r;
}
