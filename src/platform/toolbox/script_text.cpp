// Script-aware text: run splitting and the per-script text procedures.
#include "platform/toolbox/script_text.h"

#include <array>

#include "platform/toolbox/fonts.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"

namespace tb {
namespace {

constexpr int32_t kFirstScriptFont = 16384;
constexpr int32_t kFontsPerScript = 512;

std::array<ScriptTextProcPtr, smUninterp + 1> gScriptTextProcs{};

bool HasTextRuns(ScriptCode script) { return script == smJapanese || script == smKorean; }

// Single-byte characters that belong to the script rather than to roman: the half-width katakana.
bool IsScriptSingle(ScriptCode script, uint8_t b) { return script == smJapanese && b >= 0xA1 && b <= 0xDF; }

// Runs in the making: a byte joins the last run when it is of the same script, unless either is a
// lone lead byte, which stays a run of its own.
struct RunBuilder {
  std::vector<ScriptRun> runs;
  bool lastAlone = false;
  void Add(int16_t at, int16_t n, ScriptCode script, bool alone) {
    if (!alone && !lastAlone && !runs.empty() && runs.back().script == script) {
      runs.back().length = static_cast<int16_t>(runs.back().length + n);
    } else {
      runs.push_back({at, n, script});
    }
    lastAlone = alone;
  }
};

// The port's font for a run: its own for the script's characters, the application font for roman
// bytes in a font of another script.
int16_t RunFont(int16_t portFont, ScriptCode fontScript, ScriptCode runScript) {
  return runScript == fontScript ? portFont : applFont;
}

}  // namespace

bool IsScriptLeadByte(ScriptCode script, uint8_t b) {
  if (script == smJapanese) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  return b >= 0xA1 && b <= 0xFE;
}

bool IsScriptTrailByte(ScriptCode script, uint8_t b) {
  if (script == smJapanese) return b >= 0x40 && b <= 0xFC && b != 0x7F;
  return b >= 0xA1 && b <= 0xFE;
}

ScriptCode FontToScript(int16_t fontNumber) {
  if (fontNumber < kFirstScriptFont) return smRoman;
  return static_cast<ScriptCode>((fontNumber - kFirstScriptFont) / kFontsPerScript + 1);
}

int32_t GetScriptVariable(ScriptCode script, int16_t selector) {
  if (selector == smScriptFlags && HasTextRuns(script)) return smsfTextRuns;
  return 0;
}

std::vector<ScriptRun> SplitScriptRuns(const char* text, int16_t length, ScriptCode fontScript) {
  RunBuilder b;
  if (text == nullptr || length <= 0) return b.runs;
  if (!HasTextRuns(fontScript)) {
    b.runs.push_back({0, length, fontScript});
    return b.runs;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  for (int16_t i = 0; i < length;) {
    const uint8_t c = bytes[i];
    if (IsScriptLeadByte(fontScript, c)) {
      if (i + 1 < length && IsScriptTrailByte(fontScript, bytes[i + 1])) {
        b.Add(i, 2, fontScript, false);
        i = static_cast<int16_t>(i + 2);
      } else {
        b.Add(i, 1, fontScript, true);
        ++i;
      }
      continue;
    }
    b.Add(i, 1, IsScriptSingle(fontScript, c) ? fontScript : smRoman, false);
    ++i;
  }
  return b.runs;
}

ScriptTextProcPtr GetScriptTextProc(ScriptCode script) {
  if (script < 0 || script > smUninterp) return StdScriptText;
  const ScriptTextProcPtr p = gScriptTextProcs[static_cast<size_t>(script)];
  return p != nullptr ? p : StdScriptText;
}

ScriptTextProcPtr SetScriptTextProc(ScriptCode script, ScriptTextProcPtr proc) {
  if (script < 0 || script > smUninterp) return nullptr;
  const ScriptTextProcPtr old = GetScriptTextProc(script);
  gScriptTextProcs[static_cast<size_t>(script)] = proc == StdScriptText ? nullptr : proc;
  return old;
}

void StdScriptText(const char* run, int16_t length, int16_t, ScriptCode) { DrawText(run, 0, length); }

void DrawScriptText(const char* text, int16_t length) {
  GrafPtr port = qd.thePort;
  if (port == nullptr || text == nullptr || length <= 0) return;
  const int16_t portFont = port->txFont;
  const ScriptCode fontScript = FontToScript(portFont);
  const ScriptTextProcPtr proc = GetScriptTextProc(fontScript);
  for (const ScriptRun& r : SplitScriptRuns(text, length, fontScript)) {
    const int16_t font = RunFont(portFont, fontScript, r.script);
    port->txFont = font;
    proc(text + r.offset, r.length, font, FontToScript(font));
    // The procedure may have changed ports; the text's port keeps its own font between runs.
    port->txFont = portFont;
  }
}

int16_t ScriptTextWidth(const char* text, int16_t length) {
  GrafPtr port = qd.thePort;
  if (port == nullptr || text == nullptr || length <= 0) return 0;
  const int16_t portFont = port->txFont;
  const ScriptCode fontScript = FontToScript(portFont);
  int32_t width = 0;
  for (const ScriptRun& r : SplitScriptRuns(text, length, fontScript)) {
    port->txFont = RunFont(portFont, fontScript, r.script);
    width += TextWidth(text, r.offset, r.length);
  }
  port->txFont = portFont;
  return static_cast<int16_t>(width > 32767 ? 32767 : width);
}

}  // namespace tb
