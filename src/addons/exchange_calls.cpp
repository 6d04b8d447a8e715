#include "addons/exchange_calls.h"

#include <cstring>

#include "addons/addon_manager.h"
#include "addons/dxf_exchange.h"
#include "murvidax_addon.h"

namespace {

constexpr int16_t kNoAddOn = -1111;
constexpr int16_t kLogExchange = 2;

}  // namespace

int16_t CallAddOnByType(int16_t kind, int16_t document, int16_t operation) {
  if (operation < kExchSave || operation > kExchReadModel) return kNoAddOn;
  BeginAddOnLog(document, kLogExchange);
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
    switch (operation) {
      case kExchSave: result = ExportDXFDWG(&call); break;
      case kExchOpen: result = ImportDXFDWG(&call); break;
      default: result = ReadDXFDWGModel(&call); break;
    }
  }
  FreeAddOnLib(&library);
  const int16_t logged = EndAddOnLog(result, kind, operation != kExchSave);
  return result != 0 ? result : logged;
}
