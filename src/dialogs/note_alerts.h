// Note alerts with texts of the string lists, and the parameter markers of alert texts.
//
// The alerts are not drawn yet: each call is recorded with the text it would show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Note alert 697 with item item of string list listId, or with text when one is given; shown even
// while the stop alerts are held back.
void NoteAlertIndPlain(int16_t listId, int16_t item, const char* text);

struct NoteAlertCall {
  int16_t listId;
  int16_t item;
  std::string message;  // the text the alert shows
};
const std::vector<NoteAlertCall>& GetNoteAlertLog();
void ClearNoteAlertLog();

// Copies text to out (at least 256 bytes), replacing the markers ^0 to ^3 by p0 to p3 (null counts
// as empty). The result is cut at 255 characters.
void SubstParamText(const char* text, const char* p0, const char* p1, const char* p2, const char* p3,
                    char* out);
