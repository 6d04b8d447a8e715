/*
 * Finds an add-on of kind list 7 by its code, loads its library and hands the two resolved entry
 * points to the renderer as a link. The loaded library sits in one file-level pointer, so one run
 * exists at a time: starting ends the previous run first, and a failed load or start frees the
 * library again. The two install functions register adapters that turn the add-on manager's
 * untyped pointers into the same kind of link, and the slot filler for the rendering table.
 */
#include "addons/movie_addons.h"

#include "addons/addon_manager.h"
#include "addons/model_interface.h"
#include "render/render_addon.h"

namespace {

constexpr int16_t kMovieKindList = 7;
constexpr int16_t kNoMovieAddOn = -1111;

void* gMovieLibrary = nullptr;

bool InMovieList(int16_t kind) {
  int16_t count = 0;
  const int16_t* codes = GetAddOnList(kMovieKindList, &count);
  for (int16_t i = 0; codes != nullptr && i < count; ++i) {
    if (codes[i] == kind) return true;
  }
  return false;
}

}  // namespace

bool HasMovieAddOns() {
  int16_t count = 0;
  return GetAddOnList(kMovieKindList, &count) != nullptr && count > 0;
}

int16_t BeginMovieAddOn(int16_t kind, bool* directionFlag) {
  // Without this, loading would overwrite gMovieLibrary while it still refers to the previous
  // library.
  EndMovieAddOn();
  if (directionFlag != nullptr) *directionFlag = false;
  // A code outside list 7 gives entry 0 without a lookup, so an add-on of another sort is not
  // started here.
  const int16_t entry = InMovieList(kind) ? FindAddOnByCode(kind) : 0;
  if (entry == 0) return kNoMovieAddOn;
  void* getExported = nullptr;
  void* setImported = nullptr;
  int16_t result = LoadAddOn(entry, kind, 0, &gMovieLibrary, &getExported, &setImported);
  if (result == 0) {
    RenderAddOnLink link{};
    link.getExported = reinterpret_cast<int16_t (*)(void*)>(getExported);
    link.setImported = reinterpret_cast<int16_t (*)(const void*)>(setImported);
    link.user = 0;
    result = StartMovieAddOn(link);
  }
  if (result != 0) {
    // The stop comes before the free because the link's two pointers lead into the library.
    StopMovieAddOn(result);
    FreeAddOnLib(&gMovieLibrary);
    return result;
  }
  if (directionFlag != nullptr) *directionFlag = (GetAddOnFlags(kind) & 4) != 0;
  return 0;
}

void EndMovieAddOn() {
  if (MovieAddOnStarted()) StopMovieAddOn(0);
  FreeAddOnLib(&gMovieLibrary);
}

void InstallPictureAddOnEngine() {
  // Static, because SetRenderAddOnHooks is given the table's address.
  static const RenderAddOnHooks kHooks{
      nullptr, nullptr,
      [](void* getExported, void* setImported, bool direct, int32_t value, int16_t) -> int16_t {
        const RenderAddOnLink link{reinterpret_cast<int16_t (*)(void*)>(getExported),
                                   reinterpret_cast<int16_t (*)(const void*)>(setImported), value};
        return AddOnRenderPicture(link, direct);
      },
      nullptr,
      [](void* getExported, void* setImported, int32_t value, int16_t* width, int16_t* height, int16_t,
         int16_t unit) -> int16_t {
        const RenderAddOnLink link{reinterpret_cast<int16_t (*)(void*)>(getExported),
                                   reinterpret_cast<int16_t (*)(const void*)>(setImported), value};
        return RenderPanoramaWithAddOn(link, width, height, unit);
      }};
  SetRenderAddOnHooks(&kHooks);
}

void InstallRenderTableSlots() { SetRenderTableSlots(FillRenderInterfaceSlots); }
