// Script-aware text: the script of a font, the script variables, and drawing and measuring a text
// run by run, each run in the font of its script, through a replaceable text procedure per script.
//
// A font number is of the script of its number range: 0 to 16383 (every family the Font Manager
// numbers itself) roman, then 512 numbers a script from 16384 (script 1, Japanese; 16896 script 2;
// 17408 script 3, Korean ...); negative numbers roman.
//
// Two scripts have double-byte characters whose runs are split off the roman bytes: Japanese
// (Shift-JIS: lead bytes 0x81..0x9F and 0xE0..0xFC, trail bytes 0x40..0xFC but 0x7F; the half-width
// katakana 0xA1..0xDF are single-byte characters of the script) and Korean (lead and trail bytes
// 0xA1..0xFE). A text in a font of one of them is cut into runs: the roman bytes (in the application
// font while the run lasts) and the script's own characters (in the port's font). A lead byte without
// its trail byte (at the end of the text, or before a byte that cannot follow it) is a one-byte run of
// the script of its own; a byte is never read past the text's end. In a font of any other script the
// whole text is one run.
//
// The text procedure of a script is called for every run of a text drawn in a font of that script,
// with the run's bytes, the port's font at that moment and that font's script; the port's font is put
// back afterwards. The default procedure draws the run with DrawText. A program may replace it for a
// while (SetScriptTextProc gives the one it replaces, to be put back).
#pragma once

#include <vector>

#include "platform/toolbox/intl.h"

namespace tb {

constexpr ScriptCode smJapanese = 1;
constexpr ScriptCode smKorean = 3;
constexpr ScriptCode smUninterp = 32;

// GetScriptVariable selector: the script's flags.
constexpr int16_t smScriptFlags = 32;
// Flag of smScriptFlags: the script's texts are drawn run by run through its text procedure.
constexpr int32_t smsfTextRuns = 2;

// The script of a font number (see above).
ScriptCode FontToScript(int16_t fontNumber);
// A script variable: smScriptFlags gives smsfTextRuns for the Japanese and Korean scripts; other
// selectors and scripts give 0.
int32_t GetScriptVariable(ScriptCode script, int16_t selector);

// The byte tests of the two double-byte scripts (Japanese; any other script takes the Korean rule).
bool IsScriptLeadByte(ScriptCode script, uint8_t b);
bool IsScriptTrailByte(ScriptCode script, uint8_t b);

// One run of a text: its bytes [offset, offset + length) and its script.
struct ScriptRun {
  int16_t offset;
  int16_t length;
  ScriptCode script;
};
// The runs of length bytes of text in a font of the script fontScript, in text order; none for an
// empty text.
std::vector<ScriptRun> SplitScriptRuns(const char* text, int16_t length, ScriptCode fontScript);

// The text procedure of a script: the run's bytes, the port's font for the run and its script.
using ScriptTextProcPtr = void (*)(const char* run, int16_t length, int16_t runFont, ScriptCode runScript);
// The procedure called for the runs of a script's texts (the default one unless replaced).
ScriptTextProcPtr GetScriptTextProc(ScriptCode script);
// Replaces it (null: the default one) and gives the one replaced. Scripts outside 0..32 keep theirs
// (and null is given).
ScriptTextProcPtr SetScriptTextProc(ScriptCode script, ScriptTextProcPtr proc);
// The default procedure: draws the run in the current port at its pen with DrawText.
void StdScriptText(const char* run, int16_t length, int16_t runFont, ScriptCode runScript);

// Draws length bytes of text in the current port run by run through the text procedure of the
// script of the port's font. Nothing without a port.
void DrawScriptText(const char* text, int16_t length);
// The width of length bytes of text in the current port: the sum of its runs' widths, each measured
// with TextWidth in the run's font. 0 without a port.
int16_t ScriptTextWidth(const char* text, int16_t length);

}  // namespace tb
