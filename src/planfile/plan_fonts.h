// What the system services ask of the plan-file layer about the plan being read: the script of a plan
// font.
//
// The plan's font map is built by the plan reader from the font table (plan_services.h); a plan font
// the map does not know takes the system script.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// Reads the font table section (461, or the older 269) of the plan file open as refNum at its current
// mark: the section head (int16 id, int32 length), then int32 n, int32 size of the names block, (461)
// int32 size of the faces block, n int16 font ids, (461) n character-set bytes, the names block and
// (461) the faces block. Numbers are in the file's order, swapped when the other-order flag is set.
// Gives the count, a handle of the n font ids and a handle of the n zero-terminated names one after
// another; 0 on success, -1 for a damaged section (nothing is handed out), or the read error.
int16_t ReadPlanFontList(int16_t refNum, int32_t* count, tb::Handle* fontIds, tb::Handle* names);
// The same, and for section 461 a handle of the n character-set bytes and a handle of the n
// zero-terminated face names (both null for section 269, or when the faces block does not hold n
// names).
int16_t ReadPlanFontTable(int16_t refNum, int32_t* count, tb::Handle* fontIds, tb::Handle* names,
                          tb::Handle* charsets, tb::Handle* faces);

// The script of a font of the plan's own font table (the local font it maps to), stored in *script and
// returned; the system script when the map does not know it.
int16_t GetPlanFontScript(int16_t fontId, int16_t* script);

