// The compile call: one library-part script into compiled code, with the passes, the checks that only
// the end of the script allows, and the diagnostics that locate each error in the source and send it
// to the host.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "script/host_env.h"

struct CompileErrRec {
  int16_t code;       // 0 none, -1 a location without a message, else the error
  int16_t storeResult;
  char text[256];
  int16_t scriptKind;
  QZLSource source;
  int32_t firstLine;
  int32_t lastLine;
};

// 0, or -1111 after any failure (reported to the host, kept in the error record). With keepCode the
// code stays in the writer's record (qzlwriter::GetCodeRec) for the caller.
int16_t QZLCompile(const QZLSource* source, const void* params, int32_t paramLen, bool keepCode, bool warnings,
                   bool progress, bool store, bool debug);
const CompileErrRec* GetCompileError();
void SetCompileErrKind(int16_t kind);
uint32_t GetCompileFlags();
void GetCompileMasks(uint32_t masks[3]);

// Reporters; each returns -1 (notes: 0, or -1 when the host refuses the warning).
int16_t ReportCompileError(int16_t code);
int16_t ReportCompileErrorNum(int16_t code, int32_t number);
int16_t ReportCompileErrorText(int16_t code, const char* text);
int16_t ReportCompileNote(int16_t code);
// A note given only with the warnings switch.
int16_t CompileWarnNote(int16_t code);
