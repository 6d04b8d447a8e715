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
// skipped; mode 2 drops the character before the end character (the return of a "\r\n"), and
// kAnyLineEnd ends the line at a CR, an LF or a CR LF (endChar unused). Its length, -1010 at the end
// of the source, -1111 on a read error.
int32_t ReadSourceLine(char* buffer, int32_t size, uint8_t endChar, int16_t mode);
void CloseScriptSource();
// True when a script of the file (a plain text source, or any of the five script sections of a part
// file) holds word, letters compared without regard to case; false for an empty word or a file whose
// scripts cannot be read. Lines end at a CR, an LF or a CR LF; the part of a line beyond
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
// Status of the lookups of called parts and pictures.
constexpr int16_t kSourceMissingMacro = 1;    // a macro reported missing for the first time in the run
constexpr int16_t kSourceMissingPicture = 2;  // a picture reported missing
constexpr int16_t kSourceNotPicture = 3;      // the file found is not a picture
constexpr int16_t kSectionNone = -6000;       // no such section, or an empty one

// The file of a part a script calls (asMacro) or of a picture it names: first an open editor or
// script text window of that name (a called part only: written once a run as a temporary part file
// of the window), then the loaded part list, then the library's other files. 0 with its place;
// -1111 with the status when it is not there or not of the right type (flag is kept for the callers).
int16_t FindMacroSource(const char* name, tb::FSSpec* location, int16_t* status, bool asMacro, int16_t flag);
// Deletes the temporary part files FindMacroSource wrote for the run (at the outermost run's end).
void DeleteRunTempParts();
// A picture among the library's other files: 0; -1111 with status 2 (missing, on every lookup) or 3
// (not a picture).
int16_t FindPictureSource(const char* name, tb::FSSpec* location, int16_t* status);
// The parameter records of the called part the location names (GetLibPartParsByName): 0 with a new
// handle; 0 without one for another library file; -1 for an unknown name or unusable records.
int16_t GetMacroParList(const tb::FSSpec* location, tb::Handle* listOut, int32_t* sizeOut);
// The called part enters the call stack of the current 2D output context while its scripts run, so
// that a fragment replay inside it finds its symbol; texts and pictures are not pushed. Pop only
// after a push that answered true.
bool PushMacroSource(const tb::FSSpec* location);
void PopMacroSource();
// The sub-indices above 0 of the binary 3D sections of a part file: 0, -6000 when it has none, or
// the file's error. ids holds 16.
int16_t Get3DBinaryIds(const tb::FSSpec* location, int16_t* countOut, int16_t* idsOut);
// Offset and length of a "3DBN" or "QZLP" section of the sub-index: 0, -6000 for an absent or empty
// section, or the error. The file is closed again on every path.
int16_t Find3DBinarySection(const tb::FSSpec* location, int16_t subIndex, int32_t* offsetOut, int32_t* lengthOut);
int16_t FindQZLPSection(const tb::FSSpec* location, int16_t subIndex, int32_t* offsetOut, int32_t* lengthOut);
// Sets a file's modification date (for the files the program itself writes); 0 or the error.
int16_t SetFileModDate(const tb::FSSpec* location, uint32_t date);

// The engine's progress: a hook acts on the progress window when its first argument, or, when that
// is 0, the mode, is above 0. Each answers -2 when the user interrupted, else 0.
void SetEngineProgressMode(int16_t mode);
int16_t EngineProgressBegin(int16_t mode, int16_t textIndex, int32_t steps);
int16_t EngineProgressEnd(int16_t mode);
int16_t EngineProgressValue(int16_t mode, int32_t value);
int16_t EngineCheckBreak();

// Start-up: the script engine reads sources, code and parameters of files through these.
void InstallScriptSources();
