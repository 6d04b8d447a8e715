// The statement compiler: the dispatcher that decides by a statement's first token what it is, the
// statements that steer the flow or declare names, and the commands and settings that produce output
// or change drawing state.
#pragma once

#include <cstdint>

// Compiles the statement text that ReadStatement prepared (its tokens up to the end). 0, or -1 after
// the error was reported.
int16_t CompileStatement();
// Values separated by commas up to the end of the statement or ':'.
int16_t CompileArgs(bool stringsAllowed, int32_t minimum, int32_t maximum);
int16_t ExpectComma();
// The statement must end here (the end or ':'), else -23.
int16_t ExpectEnd();
// Resolves the jumps to constant labels against the label table (-41 for an unknown label).
int16_t ResolveJumps();
// The innermost open block's error at the script's end, or 0.
int16_t OpenBlockError();

// Commands and settings (the second group of statements), by keyword.
int16_t CompileKeywordCommand(int16_t kw);
