/*
 * Brings the script engine up and down: StartQZLEngine makes the run block, the interpreter state,
 * the host record and the keyword tables in that order, and StopQZLEngine undoes a full or partial
 * start.
 */
#include "script/engine.h"

#include "script/builtins.h"
#include "script/code_fusion.h"
#include "script/eval_expr.h"
#include "script/interp_state.h"
#include "script/run_block.h"
#include "script/tokens.h"

namespace {

bool gStarted = false;

}  // namespace

int16_t StartQZLEngine(GetStrfTextProc stringFetch) {
  if (gStarted) StopQZLEngine(1);
  if (NewRunBlock() != 0) return -1;
  ResetRandom(1);
  if (NewQZLState() != 0) {
    StopQZLEngine(0);
    return -1;
  }
  QZLHostEnv env;
  ClearHostEnv(&env);
  env.ScriptKind = kScript3D;
  env.CheckMode = 1;
  env.callbacks.GetStrfText = stringFetch;
  // The host record must be in place before the keyword tables are built, since their texts come
  // through its GetStrfText slot.
  SetRunEnv(0, &env);
  GetRunBlock()->pen = 1;
  GetQZLState()->callDepth = -1;
  if (BuildKeywordTable() != 0 || BuildEvalKeywords() != 0) {
    StopQZLEngine(1);
    return -1;
  }
  gStarted = true;
  return 0;
}

void StopQZLEngine(int16_t freeKeywords) {
  if (freeKeywords > 0) {
    FreeKeywordTable();
    FreeEvalKeywords();
  }
  DisposeQZLState();
  DisposeRunBlock();
  qzlfuse::ClearFusedCodeCache();
  gStarted = false;
}

bool IsQZLEngineStarted() { return gStarted; }
