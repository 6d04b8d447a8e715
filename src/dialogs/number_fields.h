// Number fields of dialogs and the dialog units.
//
// An edit text becomes a number field by a declaration in its item text: the label up to the last
// ':' ("I" integer, "P" non-negative integer, "F" real, anything else a text field showing the
// label), then the most characters typing may reach and letters each followed by a number: m the
// minimum, M the maximum, d the initial value; f makes a real field a length (format 2), p adds 1 and
// o adds 3 to the format. "F:12d2.5m0M1000f" is a length field of at most 12 characters between 0 and
// 1000 m, showing 2.5 m. A text without ':' is a text field of 10000 characters.
//
// Real formats: 0 a plain number; 1 and 2 a length in metres, 3 and 4 in millimetres. Metric units
// show formats 1 and 2 in the length unit, 0, 3 and 4 plain. Imperial units show formats 2 and 3 in
// the unit kind's style (decimal inches, feet-inch-fraction, inch-fraction, feet and decimal inches,
// decimal feet), 1 and 4 in points. Typed text is taken over when the user leaves the field,
// confirms the dialog or pauses; text that is no number, or no finite number, is refused with a beep
// and the stored value shown again; a number beyond a limit is replaced by the limit with a beep.
#pragma once

#include <cstdint>

struct DlgItemRec;

// Unit kinds: 1 metres, 2 centimetres, 3 millimetres, 4 kilometres, 5 decimal inches, 6 feet and
// inches with fractions, 7 inches with fractions, 8 feet and decimal inches, 9 decimal feet.
// lengthDecimals is the denominator of the inch fraction for kinds 6 and 7 (64 when 0).
void SetDlgUnits(int32_t unitKind, int32_t lengthDecimals, int32_t plainDecimals);
int32_t GetDlgUnitKind();
bool IsDlgImperial();
// The decimal separator, taken from the first byte of the international resource whenever a
// dialog's items are prepared ('.' when there is none).
void TakeDlgDecimalSep();
char GetDlgDecimalSep();

// Writes the text of a value in a format into out (256 bytes) and returns out.
char* FormatDlgNumber(char* out, int16_t format, double value);
// Reads a number in a format; the text is rewritten in place. True when it is a finite number.
bool ParseDlgNumber(char* text, double* out, int16_t format);
// Lengths in millimetres as feet-inch-fraction (unit kinds 6 and 7) and feet and decimal inches
// (unit kind 8); out holds 256 bytes.
void FormatFeetInchFraction(char* out, double mm);
void FormatFeetInchDec(char* out, double mm);
// Reads feet, inches and a fraction into millimetres; separators in the text become terminators.
// Returns where reading stopped: the start of the text when no digit was read, a number the
// notation has no place for (the 3 of 5 3"), or the end of the text when everything was read.
char* ParseFeetInch(char* text, double* out);
// From a position over digits and '.' to the separator: code 1 the foot mark, 2 '-', 3 a blank,
// 4 '/', 5 the inch mark, 0 anything else or the end. Returns the separator's position.
char* NextFeetInchToken(char* text, int16_t* separator);

// Takes over the pending entries of the current dialog (empty texts stay pending when allowed).
void CommitDItemNumbers(bool emptyAllowed);
// Rewrites every real field of the current dialog in the current units.
void ReformatRealDItems();

// Reads an edit item's declaration into its record and writes the label or the value into the
// item's text (called when the item records are prepared).
void ReadDItemDecl(int16_t item, DlgItemRec* rec);
// The text of a number field's stored value into out (256 bytes).
void FormatDItemValue(const DlgItemRec* rec, char* out);

// Back to the units before the first SetDlgUnits (tests).
void ResetDlgUnits();
