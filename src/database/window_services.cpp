/*
 * Keeps the kind and reference of the window whose database is in use, forwards saving and loading
 * of the database globals to the plan database, and builds section titles. The two window setters
 * are independent: neither updates the other.
 */
#include "database/window_services.h"

#include <cstdio>
#include <cstring>

#include "database/element_tables.h"
#include "database/plan_db.h"

namespace {

int16_t gDbWinKind = 0;
WinRef gDbWinRef = nullptr;

}  // namespace

int16_t DbWinKind() { return gDbWinKind; }
void SetDbWinKind(int16_t kind) { gDbWinKind = kind; }

WinRef DbWinRef() { return gDbWinRef; }
void SetDbWinRef(WinRef window) { gDbWinRef = window; }

void StoreDbGlobals() { SavePlanDbGlobals(); }
void LoadDbGlobals() { LoadPlanDbGlobals(); }

void GetNamedWinTitle(const ElemHead* cutPlane, char* out) {
  if (out == nullptr) return;
  int16_t winId = 0;
  // Copied bytewise, so the field needs no alignment.
  if (cutPlane != nullptr) std::memcpy(&winId, reinterpret_cast<const char*>(cutPlane) + kCutPlaneWinIdOffset, 2);
  std::snprintf(out, 32, "Section %d", static_cast<int>(winId));
}
