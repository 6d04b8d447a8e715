// The QZL script writer's text commands as the plan drawers call them on target 9: a note's text and
// a text block.
//
// The writer is not built yet: each call is noted in the stand-in log (base/standin_calls.h) under its
// name and the text handed over is kept for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/record_layouts.h"

void QZLPutNoteText(int16_t kind, const Note& note, const char* text);
void QZLPutText(const Word& word, const Coord corners[4], const char* chars, int32_t textLen);

// The texts written, in order (tests), and their reset.
const std::vector<std::string>& GetQZLTexts();
void ResetQZLTextSinks();
