// Script sources and compiled code on the file side: a script's text read line by line from a plain
// text file or from one script section of a library part file, and the compiled code of a part's
// scripts kept in a per-user cache.
//
// Script kinds: 1 properties ("PRSC"), 2 2D ("2DSC"), 3 3D ("3DSC"), 4 user interface ("UISC"), 5 value
// lists ("VLSC"). Source kinds by file type: 1 plain text ("TEXT", "TXQZ"), 2 door, 3 window, 4 lamp,
// 5 object, macro or room stamp, 6 picture, 7 a part whose kind its header tells ("ESYM"), 8 to 12 the
// properties parts.
//
// Compiled code is never written into a library file (part files are shared and may be read-only):
// it lives under the per-user cache folder, one file per part and script kind, keyed by the part
// file's full path, its size and its modification time, so a changed part is compiled again and no
// file date is ever set back.
#pragma once

#include <cstdint>

#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

constexpr int16_t kSourceEnd = -1010;
constexpr int32_t kSourceBufferSize = 8192;

int16_t SourceKindOfType(uint32_t type);
// The source kind of a file; -1111 with kind 0 when its information cannot be read or it is no source.
int16_t GetSourceKind(const tb::FSSpec* location, int16_t* kindOut);
// The script section of a script kind in an open part file: offset and length of its text (head
// skipped); for source kind 7 the kind is refined from the header's kind code. 0 or -1111.
int16_t FindScriptSection(int16_t refNum, int16_t scriptKind, int32_t* lengthOut, int32_t* offsetOut,
                          int16_t* sourceKind);
// Opens a source for reading (one at a time): its length, its source kind and its first
// min(length, 255) bytes, terminated, into first (256 bytes). 0 or -1111.
int16_t OpenScriptSource(const tb::FSSpec* location, int32_t* lengthOut, int16_t* kindOut, int16_t scriptKind,
                         char* first);
// The next line: at most size - 1 characters stored and terminated, the rest of a longer line
// skipped; mode 2 drops the character before the end character (the return of a "\r\n"). Its length,
// -1010 at the end of the source, -1111 on a read error.
int32_t ReadSourceLine(char* buffer, int32_t size, uint8_t endChar, int16_t mode);
void CloseScriptSource();
// True when a script of the file (a plain text source, or any of the five script sections of a part
// file) holds word, letters compared without regard to case; false for an empty word or a file whose
// scripts cannot be read. Lines are read up to their line feed; the part of a line beyond
// kSourceBufferSize - 1 characters is not searched. Closes the open source.
bool SourceHasWord(const tb::FSSpec* location, const char* word);

int16_t GetFileModDate(const tb::FSSpec* location, uint32_t* dateOut);
// The compiled-code resource name and type of a script kind ("QZ2 code", QZ2c ...); false for others.
bool ScriptKindToResource(int16_t scriptKind, char* nameOut, uint32_t* typeOut);

// The cached compiled code of a script kind: a new handle, or nil when there is none for the file as
// it is now. 0, or -1111 for an unknown kind or a file whose information cannot be read.
int16_t ReadCompiledCode(const tb::FSSpec* location, tb::Handle* handleOut, int16_t scriptKind);
// Stores the first size bytes of *code as the code of the script kind. keepHandle: the caller keeps
// the handle; otherwise it is disposed and *code set to nil. 0; 1 with the file error in resError;
// -1111 for an unknown kind or file.
int16_t WriteCompiledCode(const tb::FSSpec* location, tb::Handle* code, int32_t size, bool keepHandle,
                          int16_t scriptKind, int16_t* resError);
// Drops the cached 2D, 3D and properties code of the file (user-interface and value-list code stay).
int16_t RemoveCompiledCode(const tb::FSSpec* location);

// The parameter records (A and B first) of the loaded part whose file has that name: 0 with a new
// handle; -1 when there is no such part or its parameter list cannot be used.
int16_t GetLibPartParsByName(const char* fileName, tb::Handle* handleOut, int32_t* sizeOut);
// Start-up: the script engine reads sources, code and parameters of files through these.
void InstallScriptSources();
