// The properties library parts of the five criteria tools (file kinds 70 walls, 71 columns, 72 slabs,
// 73 roofs, 74 fills): part files whose properties script ("PRSC") is generated from the tool's
// criteria file, written into the folders of their file kinds under the names of string list 542
// (items 6, 10, 7, 8 and 9) with the kind's extension.
#pragma once

#include <cstdint>

// Writes one properties part: the file is made under a temporary name and takes the place of an
// older file of its name only once complete. 0; kCritScriptBroken (crit_script.h) after a user break
// (no file is left); a file error (alert 709/7 shown, no file left).
int16_t WriteDefaultPropPart(int16_t fileKind, const char* title);

// Writes the five parts in order, within an interruptible section; a user break or an error ends the
// run. The number of parts written.
int16_t MakeDefaultPropParts();
