/*
 * Holds one table of callbacks that starts with do-nothing defaults and never has a null entry, so
 * callers need no test.
 */
#include "database/model_sel_hooks.h"

namespace {

void MarkNothing(int16_t) {}
bool NoHit(ElemTypeCode, int32_t, const AreaShape*, int16_t) { return false; }

constexpr ModelSelHooks kDefaults{MarkNothing, NoHit};
ModelSelHooks gHooks = kDefaults;

}  // namespace

const ModelSelHooks& GetModelSelHooks() { return gHooks; }

void SetModelSelHooks(const ModelSelHooks& hooks) {
  // Each entry falls back alone: a null here drops an earlier hook for the default.
  gHooks.markModelCandidates = hooks.markModelCandidates != nullptr ? hooks.markModelCandidates : kDefaults.markModelCandidates;
  gHooks.projElemHitsArea = hooks.projElemHitsArea != nullptr ? hooks.projElemHitsArea : kDefaults.projElemHitsArea;
}

void ResetModelSelHooks() { gHooks = kDefaults; }
