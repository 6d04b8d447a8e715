#include "addons/editor_import.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "M/model_lib_part.h"
#include "M/store/model_arrays.h"
#include "addons/addon_manager.h"
#include "base/file_layer.h"
#include "database/par_records.h"
#include "library/editor/ed_texts.h"
#include "library/out2d_collector.h"
#include "library/sym2d_data.h"
#include "platform/toolbox/files.h"
#include "platform/emulation/te_text.h"
#include "platform/toolbox/memory.h"
#include "addons/model_reading.h"
#include "scripthost/output_levels.h"
#include "scripthost/projection_2d.h"
#include "windows/message_windows.h"

namespace editor_import {
namespace {

constexpr int16_t kReadIntoEditor = 3;
constexpr int16_t kEdImportFolderKind = 3;
constexpr int16_t kEdImportCancelled = -2222;
constexpr int16_t kLoadRead = 1;
constexpr int16_t kLoadHandle = 3;
constexpr int16_t kLoadText = 4;
constexpr int16_t kReadingKindList = 3;
// Sizes below this count as flat (no scaling along that axis).
constexpr double kFlatSize = 0.0001;
// The parameter type of lengths.
constexpr int16_t kLengthPar = 2;

// The kinds an add-on reads into the editor: the file add-ons' own codes and the drawing exchange
// kinds (DXF, DWG).
bool IsAddOnFileKind(int16_t kind) {
  if (kind == 60 || kind == 61) return true;
  const int16_t first = AddOnCodeFirst();
  return first > 0 && kind >= first && kind <= AddOnCodeLast();
}

// The kinds of the Open Library Part dialog: kind list 3 without the kinds the editor cannot take
// (tools): the part kinds, the file add-ons that read into the editor and the drawing exchange kinds
// (a DXF or DWG drawing read as the part's symbol).
std::vector<int16_t> gOpenKinds;

bool OpenPartKinds(const int16_t** kinds, int16_t* count) {
  int16_t n = 0;
  const int16_t* list = GetAddOnList(kReadingKindList, &n);
  if (list == nullptr || n <= 0) return false;
  gOpenKinds.clear();
  for (int16_t i = 0; i < n; ++i) {
    const int16_t k = list[i];
    if (IsAddOnFileKind(k) && k != 60 && k != 61) {
      const int16_t entry = FindAddOnByCode(k);
      if (entry == 0 || GetAddOnType(entry) != 1) continue;
    }
    gOpenKinds.push_back(k);
  }
  if (gOpenKinds.empty()) return false;
  *kinds = gOpenKinds.data();
  *count = static_cast<int16_t>(gOpenKinds.size());
  return true;
}

// A model the add-on built becomes the part's own: its 3D script replays the binary 3D data (the
// temporary part file's section 1) scaled from the bodies' plan size to the part's A and B, which
// take that size, so the part first shows at the size the file gave. Nothing is added to a 3D
// script that has text already.
// The script text the add-on wrote (a zero-terminated text) becomes the part's 3D script, unless the
// script has text already.
bool PlaceImportedText(LibEditHdl rec, tb::Handle text) {
  tb::Handle script = (*rec)->script3D;
  if (script == nullptr || tb::GetHandleSize(script) > 0) return true;
  const int32_t size = tb::GetHandleSize(text);
  if (size < 1 || (*text)[size - 1] != '\0') return false;
  int32_t length = 0;
  tb::Handle tew = emu::CreateTEWText(*text, -1, &length);
  if (tew == nullptr) return false;
  tb::SetHandleSize(script, length);
  const bool sized = tb::MemError() == tb::noErr;
  if (sized) std::memcpy(*script, *tew, static_cast<size_t>(length));
  tb::DisposeHandle(tew);
  return sized;
}

bool PlaceImportedModel(LibEditHdl rec) {
  if (tb::Handle text = TakeReadText()) {
    const bool placed = PlaceImportedText(rec, text);
    tb::DisposeHandle(text);
    return placed;
  }
  const int32_t n = GetBodyNum();
  if (n < 1) return true;
  double box[4] = {0, 0, 0, 0};
  for (int32_t i = 1; i <= n; ++i) {
    ModelBody* b = nullptr;
    GetBody(&b, i);
    const double v[4] = {b->box[0], b->box[1], b->box[3], b->box[4]};
    for (int k = 0; k < 4; ++k) {
      if (!std::isfinite(v[k])) return false;
      if (i == 1 || (k < 2 ? v[k] < box[k] : v[k] > box[k])) box[k] = v[k];
    }
  }
  tb::Handle script = (*rec)->script3D;
  if (script == nullptr || tb::GetHandleSize(script) > 0) return true;
  const double dx = box[2] - box[0], dy = box[3] - box[1];
  std::string text;
  char line[96];
  if (dx > kFlatSize) {
    std::snprintf(line, sizeof line, "MULX\tA/%12.6f\n", dx);
    text += line;
  }
  if (dy > kFlatSize) {
    std::snprintf(line, sizeof line, "MULY\tB/%12.6f\n", dy);
    text += line;
  }
  text += "BINARY 1,1\n";
  int32_t length = 0;
  tb::Handle tew = emu::CreateTEWText(text.c_str(), -1, &length);
  if (tew == nullptr) return false;
  tb::SetHandleSize(script, length);
  const bool sized = tb::MemError() == tb::noErr;
  if (sized) std::memcpy(*script, *tew, static_cast<size_t>(length));
  tb::DisposeHandle(tew);
  if (!sized) return false;
  tb::Handle pars = (*rec)->pars;
  if (pars != nullptr) {
    if (dx > kFlatSize) SetLetterPar(pars, tb::GetHandleSize(pars), 'A', kLengthPar, dx);
    if (dy > kFlatSize) SetLetterPar(pars, tb::GetHandleSize(pars), 'B', kLengthPar, dy);
  }
  return true;
}

int16_t ImportHook(LibEditHdl rec, const tb::FSSpec* source, int16_t kind) {
  return ImportIntoEditor(rec, source, kind);
}

}  // namespace
}  // namespace editor_import

int16_t ImportIntoEditor(LibEditHdl rec, const tb::FSSpec* source, int16_t kind) {
  using namespace editor_import;
  if (rec == nullptr || source == nullptr || (*rec)->symbolData == nullptr) return kLoadHandle;
  // An empty symbol, an emptied scratch model to build into, a context collecting the drawing.
  tb::SetHandleSize((*rec)->symbolData, 0);
  if (NewSym2DData((*rec)->symbolData, false) != 0) return kLoadHandle;
  if (SetProjection2D(3, 0, 270.0) != 0) return kLoadHandle;
  char fileName[32] = "";
  std::snprintf(fileName, sizeof fileName, "%.*s", static_cast<int>(source->name[0]),
                reinterpret_cast<const char*>(source->name + 1));
  int16_t err = PushOut2DContext(true, true, kind, fileName, kEdImportFolderKind);
  if (err != 0) {
    CloseScratchModel();
    ReselectEnvModel3D();
    return kLoadHandle;
  }
  const int16_t pushed = PushQZLOutputLevel(kQZLImportOutputMode);
  int16_t ref = 0;
  err = SpecToFileRef(source, &ref);
  // Only this read's script text is placed.
  if (tb::Handle stale = TakeReadText()) tb::DisposeHandle(stale);
  if (err == 0) {
    err = DoAddOnMenuCmd(kind, ref, kReadIntoEditor, 0);
    FreeFileRef(&ref);
  }
  if (pushed == 0) PopQZLOutputLevel();
  int16_t result = 0;
  if (err != 0) {
    result = err == kEdImportCancelled ? kLoadRead : kLoadHandle;
  } else {
    tb::Handle drawn = TakeOut2DData(false);
    if (drawn == nullptr || CloseSym2D(drawn) != 0) {
      if (drawn != nullptr) tb::DisposeHandle(drawn);
      result = kLoadHandle;
    } else {
      tb::DisposeHandle((*rec)->symbolData);
      (*rec)->symbolData = drawn;
    }
  }
  PopOut2DContext();
  BeepIfWin43();
  // The imported 3D body goes into the part's temporary file while the scratch model holds it.
  if (result == 0 && !PlaceImportedModel(rec)) result = kLoadHandle;
  if (result == 0 && !MakeTmpSymFile(rec, true)) result = kLoadText;
  CloseScratchModel();
  ReselectEnvModel3D();
  return result;
}

void InstallEditorImport() {
  LibEditHooks hooks = GetLibEditHooks();
  hooks.importIntoEditor = editor_import::ImportHook;
  hooks.isAddOnFileKind = editor_import::IsAddOnFileKind;
  hooks.openPartKinds = editor_import::OpenPartKinds;
  hooks.writeBinModel = WriteLibBin3D;
  SetLibEditHooks(hooks);
}
