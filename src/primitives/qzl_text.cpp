/*
 * Turns numbers, lengths, angles and names into script text and sends finished lines to one file.
 * Two shared settings steer it: the output reference and the metric flag, which decides the form
 * of lengths. Both have to be set before the lines that depend on them are built. The string
 * versions wrap the buffer formatters, and attribute names pass through the quoting.
 */
#include "primitives/qzl_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "attributes/attr_store.h"
#include "base/file_layer.h"
#include "base/number_texts.h"
#include "base/quoting.h"

namespace {

int16_t gQZLOut = 0;
bool gQZLMetric = true;

// The cast makes the byte compare equal to text characters where char is signed.
constexpr char kLastQuote = static_cast<char>(0xA5);

}  // namespace

void SetQZLOutput(int16_t fileRef) { gQZLOut = fileRef; }
int16_t GetQZLOutput() { return gQZLOut; }
void SetQZLMetric(bool metric) { gQZLMetric = metric; }
bool IsQZLMetric() { return gQZLMetric; }

// The unit codes below 5 are metric (codes 0 and 4 show metres as 1 does); 5 and above imperial.
void SetQZLUnitsFromPrefs() { gQZLMetric = GetWorkingUnits().lengthUnit < 5; }

void PutQZLLine(const std::string& text) {
  // Without an output a write only measures what it would write.
  if (gQZLOut == 0) return;
  const std::string line = text + "\r\n";
  WriteFileRef(gQZLOut, static_cast<int32_t>(line.size()), line.data());
}

char* FormatQZLInt(char* text, int32_t value) {
  std::snprintf(text, kQZLTextSize, "%6ld", static_cast<long>(value));
  return text;
}

char* FormatQZLReal(char* text, double value) {
  // A negative zero is written as 0.0, never as -0.0.
  if (!std::isfinite(value) || value == 0) value = 0;
  // The size without its sign picks the form, so -12.5 gets four decimals just as 12.5 does. NaN
  // and infinity have become 0 by now.
  const double m = std::fabs(value);
  const char* form = m < 10 ? "%12.6f" : m < 1000 ? "%12.4f" : "%12.2f";
  std::snprintf(text, kQZLTextSize, form, value);
  // The zeros at the end of the fraction go, one digit after the point stays.
  if (char* point = std::strchr(text, '.'); point != nullptr) {
    // 2.5 is printed as 2.500000 and cut back to 2.5; 3.000000 stops at 3.0, because the loop ends
    // two characters past the point's position.
    size_t end = std::strlen(text);
    while (end > static_cast<size_t>(point - text) + 2 && text[end - 1] == '0') --end;
    text[end] = '\0';
  }
  return text;
}

char* FormatQZLLength(char* text, double metres) {
  if (gQZLMetric) return FormatQZLReal(text, metres);
  char buf[kNumTextSize];
  FeetInchText(4, std::isfinite(metres) ? metres : 0.0, buf);
  std::snprintf(text, kQZLTextSize, "%.63s", buf);
  return text;
}

char* FormatQZLDeg(char* text, double radians) { return FormatQZLReal(text, radians * kRadToDeg); }

std::string QZLInt(int32_t value) {
  char t[kQZLTextSize];
  return FormatQZLInt(t, value);
}
std::string QZLReal(double value) {
  char t[kQZLTextSize];
  return FormatQZLReal(t, value);
}
std::string QZLLength(double metres) {
  char t[kQZLTextSize];
  return FormatQZLLength(t, metres);
}
std::string QZLDeg(double radians) {
  char t[kQZLTextSize];
  return FormatQZLDeg(t, radians);
}

std::string QuoteQZLText(const char* text, bool* blanked) {
  std::string s = text != nullptr ? text : "";
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  if (blanked != nullptr) *blanked = false;
  // A blank result means no quote character is free. Only then is the text altered: a 0xA5 left
  // inside would end the literal early.
  const char quote = PickQuoteChar(s.c_str());
  if (quote != ' ') return quote + s + quote;
  for (char& c : s)
    if (c == kLastQuote) c = ' ';
  if (blanked != nullptr) *blanked = true;
  return kLastQuote + s + kLastQuote;
}

char* QuotedAttrName(int16_t kind, int16_t index, char* text) {
  const std::string q = QZLAttrName(kind, index);
  // A name has at most 31 characters, so with its two quotes it fits the buffer uncut.
  std::snprintf(text, kQZLTextSize, "%s", q.c_str());
  return text;
}

std::string QZLAttrName(int16_t kind, int16_t index) {
  char name[32] = "";
  // A failed lookup and an empty name both end up as the default name.
  if (GetAttrName(kind, index, name) != 0 || name[0] == '\0') std::strcpy(name, "DEFAULT");
  name[31] = '\0';
  return QuoteQZLText(name);
}
