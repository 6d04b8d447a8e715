#include "addons/conversion_addons.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "addons/addon_manager.h"
#include "base/file_layer.h"
#include "database/undo_log.h"
#include "dialogs/files/file_dialogs.h"
#include "library/out2d_collector.h"
#include "murvidax_addon.h"
#include "scripthost/exchange.h"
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
static_assert(offsetof(MXConvTable, GroupBegin) == offsetof(QZLConvTable, ConvGroupBegin));
static_assert(offsetof(MXConvTable, DrawingBegin) == offsetof(QZLConvTable, ConvDrawingBegin));
static_assert(offsetof(MXConvTable, setting2) == offsetof(QZLConvTable, ConvSetting2));
static_assert(sizeof(MXConvTransf) == sizeof(Transf) && offsetof(MXConvTransf, tz) == offsetof(Transf, tz));
static_assert(sizeof(MXConvPoint) == sizeof(Coord3D));

// The undo step of a change an add-on makes (the service add-ons' change).
constexpr int16_t kAddOnChangeCmd = 1050;
constexpr int16_t kCancelled = -2222;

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

}  // namespace

int16_t ConvertIntoPlan(const ExchConvFuncs& funcs, const tb::FSSpec& spec) {
  if (!Complete(funcs)) return kAddOnLoadFailed;
  gFuncs = funcs;
  const ExchangeHooks hooks{HostBegin, HostSetTable, HostConvert, HostEnd, nullptr, nullptr};
  SetExchangeHooks(&hooks);
  char name[64] = "";
  const size_t n = spec.name[0] < sizeof name ? spec.name[0] : sizeof name - 1;
  std::memcpy(name, spec.name + 1, n);
  // Element mode: what the 2D pass draws becomes drafting elements of the current story.
  int16_t r = PushOut2DContext(false, false, 0, name, 0);
  if (r == 0) {
    BegUndoStep(kAddOnChangeCmd);
    r = ConvertDrawing(&spec, false);
    EndUndoStep(kAddOnChangeCmd);
    PopOut2DContext();
    MarkDocChanged();
  }
  SetExchangeHooks(nullptr);
  gFuncs = ExchConvFuncs{};
  return r;
}

int16_t RunConversionCommand(int16_t entry, int16_t command) {
  if (command != 1 || GetAddOnType(entry) != 2 || (GetAddOnFlags(GetAddOnKindCode(entry)) & MX_EXCH_CONVERTS) == 0) {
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
    if (r == 0) r = ConvertIntoPlan(funcs, spec);
  }
  FreeAddOnLib(&lib);
  r = EndAddOnLog(r == kCancelled ? kCancelled : r, kind, true);
  return r == kCancelled ? 0 : r;
}
