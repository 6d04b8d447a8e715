/*
 * Checks the materials and fills a script defines, finds the place of a fill or texture among
 * their values, and stores them. In modes 0 and 2 the define functions go on only when the
 * matching check gives exactly 0; mode 2 then leads to the attribute table and mode 0 to the 3D
 * model's own list. The values stay in the caller's handle and are fetched again through DefValues
 * for each step.
 */
#include "scripthost/host_attr_defs.h"

#include "M/store/attr_bridge.h"
#include "M/store/model_materials.h"
#include "M/store/script_attr_defs.h"
#include "base/memory_blocks.h"
#include "scripthost/host_attrs.h"

namespace {

constexpr int32_t kMaxMaterialValues = 20;

// The material values when the handle holds them (a count the check refuses gives nil).
const double* MaterialValues(int32_t n, tb::Handle values) {
  // The upper bound also keeps n unchanged when the callers below narrow it to int16_t.
  return n >= 1 && n <= kMaxMaterialValues ? DefValues(n, values) : nullptr;
}

}  // namespace

int16_t CheckQZLMaterial(int32_t n, tb::Handle values) {
  const double* v = MaterialValues(n, values);
  if (v == nullptr) return -1;
  return m3d::CheckMatParams(static_cast<int16_t>(n), v);
}

int16_t HostCheckMaterialArgs(int32_t n, tb::Handle values) {
  const double* v = MaterialValues(n, values);
  return v != nullptr ? m3d::MatFillParamIndex(static_cast<int16_t>(n), v) : -1;
}

int16_t HostGetMaterialTextureArg(int32_t n, tb::Handle values) {
  const double* v = MaterialValues(n, values);
  return v != nullptr ? m3d::MatTexParamIndex(static_cast<int16_t>(n), v) : -1;
}

int16_t HostDefineMaterial(int16_t mode, const char* name, int32_t n, tb::Handle values, const char* textureName,
                           int32_t textureCount, tb::Handle textureValues) {
  if (mode == 1) {
    const int16_t c = CheckQZLMaterial(n, values);
    return c < 0 ? c : 1;
  }
  if (mode != 0 && mode != 2) return 1;
  // Past this point the count and the handle are known to be usable, so the second MaterialValues
  // call below cannot give null.
  if (CheckQZLMaterial(n, values) != 0) return 0;
  // A texture is four values; any other count is none.
  const double* texture = textureCount == 4 ? DefValues(textureCount, textureValues) : nullptr;
  m3d::MatDef def{};
  if (m3d::MatDefFromParams(name, static_cast<int16_t>(n), MaterialValues(n, values), textureName,
                            static_cast<int16_t>(texture != nullptr ? 4 : 0), texture, &def) != 0) {
    return 0;
  }
  if (mode == 2) return m3d::AddMatAttr(&def);
  const int16_t index = m3d::FindOrAddUMat(0, def);
  return index > 0 ? index : 0;
}

int16_t CheckQZLFill(int32_t n, tb::Handle values) {
  // Fewer than 11 values give -1 before the handle is looked at.
  const double* v = n >= 11 ? DefValues(n, values) : nullptr;
  if (v == nullptr) return -1;
  return m3d::CheckFillParams(n, v);
}

int16_t HostDefineFill(int16_t mode, const char* name, int32_t n, tb::Handle values) {
  if (mode == 1) {
    const int16_t c = CheckQZLFill(n, values);
    return c < 0 ? c : 1;
  }
  if (mode != 0 && mode != 2) return 1;
  if (CheckQZLFill(n, values) != 0) return 0;
  tb::Ptr fill = nullptr;
  if (m3d::FillDefFromParams(name, n, DefValues(n, values), &fill) < 0 || fill == nullptr) return 0;
  const int16_t index = mode == 2 ? m3d::AddFillAttr(fill) : m3d::FindOrAddUFIL(0, fill);
  // The block from FillDefFromParams is owned here and released whichever list took the fill, so
  // no path may return between the build and this line.
  DisposeBlock(fill);
  return index > 0 ? index : 0;
}
