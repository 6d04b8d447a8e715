/*
 * Carries out one exchange operation with the add-on registered for a kind. The entry is found and
 * loaded, an ExchAddOnCall is filled, and the entry's type and sub-kind decide between the
 * exchange table and the DXF/DWG services. Once begun, the log is ended whether or not an add-on
 * was found, and the library is freed before that.
 */
#include "addons/exchange_calls.h"

#include <cstring>

#include "addons/addon_env.h"
#include "addons/addon_manager.h"
#include "addons/dxf_exchange.h"
#include "addons/exch_addon_run.h"
#include "base/string_lists.h"
#include "murvidax_addon.h"

namespace {

constexpr int16_t kNoAddOn = -1111;
constexpr int16_t kLogExchange = 2;
constexpr int16_t kTitleItem = 3;
constexpr int16_t kDefaultTitleList = 2000, kDefaultTitleItem = 89;

// Whether the entry is an exchange add-on of sub-kind 0, which reads through the exchange table.
bool ReadsThroughTable(int16_t entry) {
  uint8_t info[kAddOnInfoKept] = {};
  if (GetAddOnType(entry) != 2 || !GetAddOnInfoBytes(entry, info)) return false;
  int16_t subKind = 0;
  // The sub-kind lies at byte 18 of the info block; memcpy reads it without relying on alignment.
  std::memcpy(&subKind, info + 18, sizeof subKind);
  return subKind == 0;
}

// The run's title: the add-on's item 3, else the program's.
void TitleOf(int16_t entry, char title[64]) {
  char text[256] = "";
  if (GetAddOnString(entry, kTitleItem, text) != 0 || text[0] == '\0') {
    text[0] = '\0';
    GetIndStr(text, kDefaultTitleList, kDefaultTitleItem);
  }
  // 63 bytes leave room for the terminator in title.
  const size_t n = CutAtCharBoundary(text, std::strlen(text), 63);
  std::memcpy(title, text, n);
  title[n] = '\0';
}

}  // namespace

int16_t CallAddOnByType(int16_t kind, int16_t document, int16_t operation) {
  if (operation < kExchSave || operation > kExchReadModel) return kNoAddOn;
  BeginAddOnLog(document, kLogExchange);
  // Only the search maps 61 to 60; loading and logging still get the kind asked for.
  const int16_t entry = FindAddOnByCode(kind == 61 ? 60 : kind);
  if (entry == 0) {
    EndAddOnLog(0, kind, operation == kExchReadModel);
    return kNoAddOn;
  }
  void* library = nullptr;
  void* getExported = nullptr;
  void* setImported = nullptr;
  int16_t result = LoadAddOn(entry, kind, document, &library, &getExported, &setImported);
  if (result == 0) {
    ExchAddOnCall call;
    std::memset(&call, 0, sizeof call);
    call.getExported = reinterpret_cast<GetExportedFuncAddrsProc>(getExported);
    call.setImported = reinterpret_cast<SetImportedFuncAddrsProc>(setImported);
    call.kind = kind;
    call.document = document;
    call.addOnFile = 0;
    call.data = GetAddOnData(entry);
    if (ReadsThroughTable(entry)) {
      // A reading add-on of its own kind: only File > Open reaches it.
      TitleOf(entry, call.title);
      if (operation == kExchOpen) {
        BeginAddOnProgress(call.title);
        result = RunExchAddOn(&call);
        EndAddOnProgress();
      } else {
        result = kNoAddOn;
      }
      // The run may have created, resized or disposed of the data, so the entry takes back what
      // the call now holds, even after an error.
      SetAddOnData(entry, static_cast<tb::Handle>(call.data));
    } else {
      switch (operation) {
        case kExchSave: result = ExportDXFDWG(&call); break;
        case kExchOpen: result = ImportDXFDWG(&call); break;
        default: result = ReadDXFDWGModel(&call); break;
      }
    }
  }
  // Also reached after a failed load, when library may still be null.
  FreeAddOnLib(&library);
  const int16_t logged = EndAddOnLog(result, kind, operation != kExchSave);
  // The log's own result counts only if the operation succeeded.
  return result != 0 ? result : logged;
}
