// Messages of a script run: every problem is a message id, negative for errors (they stop the run and
// are recorded for the library part editor) and positive for warnings (the run goes on). The texts
// come from the host's message lists; a text may carry one printf placeholder for a number or a name,
// and is only ever used as a format after it was checked against that one value.
//
// Ids 0 and -1 (already reported) send no error; ids 0 and 1000 (silent) send no warning.
#pragma once

#include <cstdint>

constexpr int16_t kMsgSilent = 1000;

// Fetches the text of an id (256 bytes); a negative id is also recorded as the run's last error.
void GetQZLMessage(int16_t id, char* text);
// PutError with the script position; -1 (0 and -1 returned unchanged, nothing sent).
int16_t ReportQZLError(int16_t id);
int16_t ReportQZLErrorNum(int16_t id, int32_t number);
int16_t ReportQZLErrorStr(int16_t id, const char* text);
// PutWarning with the script position; -1 when the host refuses, else 0.
int16_t ReportQZLWarning(int16_t id);
int16_t ReportQZLWarningStr(int16_t id, const char* text);
// Resolves the backslash escapes of text into buffer; warning 22 when one is unknown. 0.
int16_t UnescapeOrWarn(const char* text, char* buffer, int16_t mode, int16_t font);
