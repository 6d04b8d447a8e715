// The factory settings texts: the program's settings get their factory values from three text
// resources of the program's own resource file ('MXP0', 'MXP1', 'MXP2'; id 128 the metric set, 129
// the imperial set), and the same three texts, rendered from the live settings, are what the
// preferences file stores.
//
// A settings text is a run of value texts, each ending in a zero byte, back to back; the n-th value
// belongs to the n-th entry of that text's roster. Each roster is one table (ParamRoster): the
// parser, the renderer and the labels of the texts' templates ('TMPL' 900 to 902) all come from it,
// so a setting is added in one place. The rosters hold the settings the program has now and grow
// with their subsystems.
//
// The converters share one parameter state: the text handle, its length, the value counter and an
// error flag that every converter tests first and sets on the first bad value.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// How a value is read and written.
enum class ParamKind : uint8_t {
  kInt8,       // integers: "%ld" read, "%d" written; the limits of the field's width hold
  kInt16,
  kInt32,
  kSwitch,     // a byte: any number but 0 is true; written "1" or "0"
  kLength,     // metres: "%lf" or feet and inches; imperial set: the imperial length text
  kSize,       // millimetres: "%lf", "Pt" texts in points; imperial set: "%g Pt"
  kText,       // a C string of at most limit - 1 bytes
  kSwitchRow,  // limit switches, one character each
  kFont,       // a font number, written as the font's name
};

// Entry flags.
constexpr uint8_t kParamPlain = 1;  // a length written plainly even in the imperial set

struct ParamRosterEntry {
  const char* label;  // the template's label
  ParamKind kind;
  uint16_t offset;    // of the setting in the text's working record
  int16_t limit;      // text bytes with the zero, or switches in a row; 0 for the others
  uint8_t flags;
};

// The roster of text 0, 1 or 2, and its length; nil for another number.
const ParamRosterEntry* ParamRoster(int16_t which, int32_t* count);

// The three text settings of the program (dimension, text and label fonts): font numbers and sizes
// in millimetres. Their fonts are renumbered by name when the preferences are read.
constexpr int16_t kTextFontSettings = 3;
constexpr int16_t kLabelTextSetting = 2;  // the one labels take
int16_t GetTextFontSetting(int16_t index);
void SetTextFontSetting(int16_t index, int16_t font);
double GetTextSizeSetting(int16_t index);
void SetTextSizeSetting(int16_t index, double size);
// The program's three rows of option switches (80, 32 and 32 switches).
constexpr int16_t kSwitchRowLengths[3] = {80, 32, 32};
bool GetProgramSwitch(int16_t row, int16_t index);
void SetProgramSwitch(int16_t row, int16_t index, bool on);

// ---- The parameter state ------------------------------------------------------------------------

// The text the parsers read and the renderers write (not owned: the caller keeps and frees it), and
// its length in bytes (-1 after a renderer ran out of memory).
void SetParamHandle(tb::Handle text, int32_t length);
tb::Handle GetParamHandle();
int32_t GetParamLength();
bool ParamError();
void SetParamError();
void ClearParamError();
int32_t ParamValueCount();
// Preferences mode: values read and written plainly, and an unknown font name gives font 0.
void SetParamPrefsMode(bool on);
bool ParamPrefsMode();
// The set rendered (128 metric, 129 imperial); the imperial set writes imperial lengths and points.
void SetParamResId(int16_t id);

// ---- Parsing and rendering -----------------------------------------------------------------------

// The next value text at *pos: nil and nothing taken while the error flag is set; the error flag set
// when *pos is at or behind the text's end or the value has no zero before it; else the counter grows
// and *pos moves behind the zero.
const char* NextParamValue(int32_t* pos);
// The converters do nothing while the error flag is set and set it on a bad value.
int32_t ParseParamLong(const char* text);
bool ParseParamSwitch(const char* text);
double ParseParamLength(const char* text);
void ParseParamText(char* dest, const char* text, int16_t limit);
void ParseSwitchRow(uint8_t* row, int16_t count, const char* text);
int16_t ParseParamFont(const char* text);
// Appends the value with its zero at *pos, growing the handle by 1024 bytes when needed, and counts
// it; on a memory failure the text length becomes -1 and the error flag is set.
void AppendParamValue(int32_t* pos, const char* text);

// Parse the parameter text into the settings of text 0, 1 or 2 (the error flag reports failure, the
// counter the values taken).
void ParseParamRes0();
void ParseParamRes1();
void ParseParamRes2();
// Render the settings into the parameter handle, counting the values.
void RenderParamRes0();
void RenderParamRes1();
void RenderParamRes2();
// Parse or render text which (0 to 2).
void ParseParamRes(int16_t which);
void RenderParamRes(int16_t which);

// Reads 'MXP0' to 'MXP2' of the id (128 or 129) from the program's resource file and parses them; a
// missing resource or a bad value is fatal (ParamResError).
void LoadDefaultParamRes(int16_t kindSet);
// Alert 820 with the resource type and the value number (0: the resource is missing), then the
// program ends with exit status 3.
void ParamResError(tb::ResType type, int32_t number);

// The template of text which ('TMPL' layout: a length-prefixed label and the field type 'CSTR' for
// each value), from its roster; nil when memory is short.
tb::Handle BuildParamTemplate(int16_t which);

// The factory values before any text was read (also for tests).
void ResetFactorySettings();
