// Parts for the script tests: plain texts, pictures and library part files written into a temporary
// library folder and entered into the loaded library the way a library scan enters them, so that the
// engine reads their scripts, parameters and compiled code through the library's own file side.
//
// A part is known by its file name (text, macro and picture names as scripts give them); a part file
// type ("GSYM", "DSYM" ...) is entered as a library part of that kind, "TEXT" and pictures as other
// library files. Each change writes the file again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

// Enters a part (a part of the same name is replaced): 0 with its location, or the error.
int16_t AddScriptPart(const char* name, tb::OSType fileType, tb::FSSpec* source);
// Sets one script of a part (a text part has one script whatever the kind).
void SetScriptPartText(const tb::FSSpec* source, int16_t scriptKind, const std::string& text);
// Sets the parameter records (A and B first) of a part file.
void SetScriptPartParams(const tb::FSSpec* source, const void* params, int32_t length);
// Sets the file's modification date (seconds of the file layer's clock).
void SetScriptPartModDate(const tb::FSSpec* source, uint32_t date);
// The bytes of a library part file of the type with the scripts (kinds 1 .. 5 in order; empty ones
// left out) and the parameter records (A and B first; none given: the default parameters of its
// kind); empty on a failure.
std::string ScriptPartFileBytes(const char* title, tb::OSType fileType, const std::vector<std::string>& scripts,
                                const std::string& params = {});
// Forgets the parts, empties the loaded library and removes the folder.
void ClearScriptParts();
