// The library part store as the script engine sees it: script texts and stored compiled code per script
// kind, parameter lists and modification dates of library parts, kept in memory by name.
//
// Parts on disk (library part files and text files) are read through a table of file entries that
// the library installs at start-up (PartFileHost); a source whose volume is not the store's own is
// such a file. Beside them the store keeps parts in memory for runs without a library: parts entered
// with AddStorePart and their scripts with SetStorePartScript, each known by a file spec with volume
// 1, folder 1 and the part's name. Volume 0 never names a part. Script text is read line by line, one
// open script at a time. Compiled code is kept as a copy and handed out as a fresh handle.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/types.h"
#include "platform/toolbox/files.h"

// The library's file side of the store's calls, for sources on disk; an entry left nil answers as a
// part that cannot be had.
struct PartFileHost {
  int16_t (*openSource)(const tb::FSSpec* source, int32_t* length, int16_t* kind, int16_t scriptKind, char* first);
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
  // The file of a part or other library file of that file name.
  bool (*findSource)(const char* name, tb::FSSpec* source);
};
void SetPartFileHost(const PartFileHost& host);

// Part types by file type.
int16_t PartTypeOfFileType(tb::OSType type);

// The store's own controls. A part added again replaces the old one (scripts, code and parameters
// dropped). Names hold at most 31 characters. A plain text part (type 1) has one script, set with any
// script kind.
int16_t AddStorePart(const char* name, tb::OSType fileType, tb::FSSpec* source);
void SetStorePartScript(const tb::FSSpec* source, int16_t scriptKind, const std::string& text);
void SetStorePartParams(const tb::FSSpec* source, const void* params, int32_t length);
void SetStorePartModDate(const tb::FSSpec* source, uint32_t date);
void ClearPartStore();
// The source of a part by name (compared without regard to case): a part of the store, else a file
// the library finds; false when there is none.
bool FindStorePart(const char* name, tb::FSSpec* source);

// Opens the script of a script kind (a plain text part is read whole): its length, the part type, and
// the first min(length, 255) bytes into buffer (256 bytes). 0, or -1111 when the part, its type or its
// script cannot be had.
int16_t OpenPartScript(const tb::FSSpec* source, int32_t* length, int16_t* kind, int16_t scriptKind, char* buffer);
// The next line of the open script: its length, -1010 at the end.
int32_t ReadPartScriptLine(char* buffer, int32_t size, uint8_t lineEndChar, uint8_t lineEndLen);
void ClosePartScript();

// Stored compiled code of a script kind: a new handle with a copy, or nil and -192 (no code stored),
// -1111 when the part or the kind is unknown.
int16_t GetPartCode(const tb::FSSpec* source, tb::Handle* code, int16_t scriptKind);
// Stores the first used bytes of code as the code of the script kind; the status is 0. Not negative
// on success, -1111 when the part is unknown or memory is short.
int16_t PutPartCode(const tb::FSSpec* source, tb::Handle code, int32_t used, int16_t flag, int16_t scriptKind,
                    int16_t* status);
int16_t RemoveStoredCode(const tb::FSSpec* source);
int16_t GetPartModDate(const tb::FSSpec* source, uint32_t* date);
int16_t GetPartFileType(const tb::FSSpec* source, int16_t* type);
// A new handle with a copy of the part's parameter list and its length.
int16_t GetPartParams(const tb::FSSpec* source, tb::Handle* params, int32_t* length);
// Re-reads the part's header: 0 when the part is known.
int16_t CheckPartHeader(const tb::FSSpec* source);

// Progress of script reading.
void SetScriptProgressPhase(int16_t phase);
int16_t GetScriptProgressPhase();
void BeginScriptProgress(int16_t phase, int32_t length);
void SetScriptProgress(int16_t phase, int32_t value);
void EndScriptProgress(int16_t phase);
// Last values given (for tests and the progress window): phase length and value.
void GetScriptProgress(int32_t* length, int32_t* value);
