// The library part files as the script engine sees them: script texts and stored compiled code per
// script kind, parameter lists, modification dates and the lookup of called parts by name.
//
// The engine reaches the files through a table of entries that the library installs at start-up
// (PartFileHost); an entry left nil answers as a part that cannot be had. Script text is read line
// by line, one open script at a time.
#pragma once

#include <cstdint>

#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

struct PartFileHost {
  int16_t (*openSource)(const tb::FSSpec* source, int32_t* length, int16_t* kind, int16_t scriptKind, char* first);
  // The next line of the open source up to endChar (mode 0 or 1), also dropping the byte before it
  // (mode 2), or ended by any of CR, LF and CR LF (kAnyLineEnd, the mode the engine reads with).
  int32_t (*readLine)(char* buffer, int32_t size, uint8_t lineEndChar, int16_t mode);
  void (*closeSource)();
  int16_t (*readCode)(const tb::FSSpec* source, tb::Handle* code, int16_t scriptKind);
  int16_t (*writeCode)(const tb::FSSpec* source, tb::Handle* code, int32_t size, bool keepHandle,
                       int16_t scriptKind, int16_t* resError);
  int16_t (*removeCode)(const tb::FSSpec* source);
  int16_t (*modDate)(const tb::FSSpec* source, uint32_t* date);
  int16_t (*sourceKind)(const tb::FSSpec* source, int16_t* kind);
  // The parameter records (A and B first) of the part of the source's file name.
  int16_t (*partParams)(const tb::FSSpec* source, tb::Handle* params, int32_t* length);
  // 0 when the source is a part file whose header can be read.
  int16_t (*checkHeader)(const tb::FSSpec* source);
  // The file of a called part (asMacro) or picture by name: 0 with its place; else -1111 with the
  // status (1 a macro missing for the first time in the run, 2 a missing picture, 3 not a picture).
  int16_t (*findSource)(const char* name, tb::FSSpec* source, int16_t* status, bool asMacro);
  // A called part's place on the 2D output's call stack while it runs: true when pushed.
  bool (*pushCalled)(const tb::FSSpec* source);
  void (*popCalled)();
  // The outermost run ended: the files the host made for it (called parts held in open windows)
  // can go.
  void (*runEnded)();
  // The progress of reading and compiling: each answers -2 when the user interrupted.
  void (*progressMode)(int16_t mode);
  int16_t (*progressBegin)(int16_t mode, int16_t textIndex, int32_t steps);
  int16_t (*progressEnd)(int16_t mode);
  int16_t (*progressValue)(int16_t mode, int32_t value);
};
void SetPartFileHost(const PartFileHost& host);
// Tells the host that the outermost run ended (the engine calls it).
void EndPartFileRun();

// Source kinds by file type: 1 plain text, 2 door, 3 window, 4 lamp, 5 object, macro or room stamp,
// 6 picture, 7 a part whose kind its header tells, 8 to 12 the properties parts; 0 for others.
int16_t PartTypeOfFileType(tb::OSType type);

// The file of a part or picture by name (the host's lookup); false when there is none.
bool FindPartSource(const char* name, tb::FSSpec* source, bool asMacro = true, int16_t* status = nullptr);

// Opens the script of a script kind (a plain text source is read whole): its length, the source
// kind, and the first min(length, 255) bytes into buffer (256 bytes). 0, or -1111 when the part, its
// type or its script cannot be had.
int16_t OpenPartScript(const tb::FSSpec* source, int32_t* length, int16_t* kind, int16_t scriptKind, char* buffer);
// The next line of the open script, ended by CR, LF or CR LF whatever its other lines use: its
// length, -1010 at the end.
constexpr int16_t kAnyLineEnd = 3;
int32_t ReadPartScriptLine(char* buffer, int32_t size);
void ClosePartScript();

// Stored compiled code of a script kind: a new handle, or nil and -192 (no code stored), -1111 when
// the part or the kind is unknown.
int16_t GetPartCode(const tb::FSSpec* source, tb::Handle* code, int16_t scriptKind);
// Stores the first used bytes of code as the code of the script kind (the engine keeps its handle);
// the status is the file error of a failed store. Not negative on success, -1111 when the part is
// unknown.
int16_t PutPartCode(const tb::FSSpec* source, tb::Handle code, int32_t used, int16_t flag, int16_t scriptKind,
                    int16_t* status);
int16_t RemoveStoredCode(const tb::FSSpec* source);
int16_t GetPartModDate(const tb::FSSpec* source, uint32_t* date);
int16_t GetPartFileType(const tb::FSSpec* source, int16_t* type);
// A new handle with the part's parameter records and their length.
int16_t GetPartParams(const tb::FSSpec* source, tb::Handle* params, int32_t* length);
// Re-reads the part's header: 0 when the part can be read.
int16_t CheckPartHeader(const tb::FSSpec* source);
// A called part enters the 2D output's call stack; PopCalledPart only after a push that answered true.
bool PushCalledPart(const tb::FSSpec* source);
void PopCalledPart();

// Progress of script reading: the run's mode (a phase above 0 shows progress), and the phases.
void SetScriptProgressPhase(int16_t phase);
int16_t GetScriptProgressPhase();
void BeginScriptProgress(int16_t phase, int32_t length);
void SetScriptProgress(int16_t phase, int32_t value);
void EndScriptProgress(int16_t phase);
// Last values given (for tests and the progress window): phase length and value.
void GetScriptProgress(int32_t* length, int32_t* value);
