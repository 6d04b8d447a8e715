/*
 * Finds a TrueType face, selects it at a size where one pixel equals one font unit, and feeds
 * glyph outlines to the core's hooks. The order is FindTTFont or FindTTFace, SelectTTFont, then
 * widths and outlines, then ReleaseTTFont, with the same port current for the widths and outlines
 * as for the selection. The search leaves its result in file-level variables that the selection
 * reads, so a new search replaces the face for the next selection. The remaining functions are
 * small helpers for ports, fonts, cursor, keys and directories.
 */
#include "base/glyph_outlines.h"

#include <cstring>

#include "base/core_hooks.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/port_context.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "platform/win32/gdi_dc.h"
#include "platform/win32/gdi_fonts.h"
#include "base/app_key_codes.h"

namespace {

// Outlines of this size or more are not walked.
constexpr int32_t kMaxOutlineBytes = 0x80000;
constexpr int kPerfectScore = 7;

// The best face so far, filled by the enumeration callback and read by SelectTTFont and
// GetTTFaceName.
w32::LOGFONTA gChosen{};
int gBestScore = 0;
// The wanted properties reach the callback through these variables; its LPARAM is unused.
uint8_t gWantCharset = 0;
int32_t gWantWeight = w32::FW_NORMAL;
bool gWantItalic = false;
uint32_t gEmSize = 0;
w32::HFONT gFont = nullptr;
// The font that SelectTTFont displaced, kept together with its context so that ReleaseTTFont can
// put it back where it came from, even if another port is current by then.
w32::HGDIOBJ gPrevFont = nullptr;
w32::HDC gFontDC = nullptr;
w32::HDC gLineDC = nullptr;
bool gBlackOutput = false;

int TTFontEnumProc(const w32::LOGFONTA* lf, const w32::NEWTEXTMETRICA* tm, w32::DWORD fontType, w32::LPARAM) {
  if ((fontType & w32::TRUETYPE_FONTTYPE) == 0 || lf->lfCharSet != gWantCharset) return 1;
  // Weight gives 3 or 1 and a matching slant adds 4, so the score is 1, 3, 5 or 7. Bit 2 is then
  // set exactly when the weight matched and bit 4 exactly when the slant did, which FindTTFace
  // relies on.
  int score = lf->lfWeight == gWantWeight ? 3 : 1;
  if ((lf->lfItalic != 0) == gWantItalic) score += 4;
  // Only a strictly better score replaces the choice, so the first of several equal faces wins.
  if (score > gBestScore) {
    gBestScore = score;
    gChosen.lfWeight = lf->lfWeight;
    gChosen.lfItalic = lf->lfItalic;
    gChosen.lfCharSet = lf->lfCharSet;
    std::memcpy(gChosen.lfFaceName, lf->lfFaceName, sizeof gChosen.lfFaceName);
    gChosen.lfFaceName[w32::LF_FACESIZE - 1] = '\0';
    gEmSize = tm->ntmSizeEM;
  }
  // Returning 0 ends the enumeration, since nothing can beat a perfect score.
  return score == kPerfectScore ? 0 : 1;
}

w32::HDC CurrentPortDC() {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  return emu::GetPortHDC(port);
}

// A 16.16 outline coordinate as a whole font unit: the integer part plus the fraction scaled by
// 65537 / 2^32, truncated.
int16_t FixToInt(const w32::FIXED& f) {
  // The largest fraction, 65535, scales to just under 1, so it never carries into the next
  // integer. Truncation is toward zero: value 1 with fraction 32768 gives 1, and value -2 with the
  // same fraction gives -1.
  const double v = f.value + f.fract * (65537.0 / 4294967296.0);
  return static_cast<int16_t>(static_cast<int32_t>(v));
}

struct IntPt {
  int16_t x, y;
};

IntPt ToPt(const w32::POINTFX& p) { return IntPt{FixToInt(p.x), FixToInt(p.y)}; }

// Walks a native outline buffer; false when a count or size leads outside it.
bool WalkOutline(const uint8_t* buf, int32_t size) {
  int32_t pos = 0;
  while (pos < size) {
    if (size - pos < static_cast<int32_t>(sizeof(w32::TTPOLYGONHEADER))) return false;
    w32::TTPOLYGONHEADER head;
    std::memcpy(&head, buf + pos, sizeof head);
    // The size covers the header and all curve records of one contour. The lower bound also
    // guarantees that each round moves pos forward.
    if (head.cb < sizeof head || head.cb > static_cast<uint32_t>(size - pos)) return false;
    const int32_t end = pos + static_cast<int32_t>(head.cb);
    const IntPt start = ToPt(head.pfxStart);
    GetCoreHooks().outlineMoveTo(start.x, start.y);
    int32_t at = pos + static_cast<int32_t>(sizeof head);
    while (at < end) {
      if (end - at < 4) return false;
      w32::WORD type, count;
      std::memcpy(&type, buf + at, 2);
      std::memcpy(&count, buf + at + 2, 2);
      at += 4;
      // Each point takes 8 bytes, and all of them must lie inside this contour before any is read.
      if (static_cast<int64_t>(count) * 8 > end - at) return false;
      auto point = [&](int i) {
        w32::POINTFX p;
        std::memcpy(&p, buf + at + 8 * i, sizeof p);
        return ToPt(p);
      };
      if (type == w32::TT_PRIM_LINE) {
        for (int i = 0; i < count; ++i) {
          const IntPt p = point(i);
          GetCoreHooks().outlineLineTo(p.x, p.y);
        }
      } else if (type == w32::TT_PRIM_QSPLINE) {
        // Control points with their end points: the last pair ends on the record's last point,
        // the others on the midpoint between a control point and the next.
        for (int i = 0; i + 1 < count; ++i) {
          const IntPt c = point(i), next = point(i + 1);
          if (i + 2 == count) {
            GetCoreHooks().outlineQSpline(c.x, c.y, next.x, next.y);
          } else {
            GetCoreHooks().outlineQSpline(c.x, c.y, static_cast<int16_t>((c.x + next.x) / 2), static_cast<int16_t>((c.y + next.y) / 2));
          }
        }
      } else {
        return false;
      }
      at += 8 * count;
    }
    // The hooks are called while the buffer is still being checked, so contours before a damaged
    // one have already been handed out when false is returned.
    GetCoreHooks().outlineClose();
    pos = end;
  }
  return true;
}

}  // namespace

int16_t FindTTFace(const char* faceName, uint8_t charset, int16_t style, int16_t* remaining) {
  gChosen = w32::LOGFONTA{};
  gBestScore = 0;
  gEmSize = 0;
  gWantCharset = charset;
  gWantWeight = (style & kTTStyleBold) ? w32::FW_BOLD : w32::FW_NORMAL;
  gWantItalic = (style & kTTStyleItalic) != 0;
  const char* name = faceName != nullptr ? faceName : "";
  w32::HDC dc = CurrentPortDC();
  w32::LOGFONTA want{};
  want.lfCharSet = w32::DEFAULT_CHARSET;
  want.lfPitchAndFamily = w32::DEFAULT_PITCH;
  std::strncpy(want.lfFaceName, name, w32::LF_FACESIZE - 1);
  // A perfect match also makes this call return 0, so the second search runs then too; it cannot
  // change the choice, because no score exceeds 7.
  if (w32::EnumFontFamiliesExA(dc, &want, TTFontEnumProc, 0, 0) == 0) {
    w32::EnumFontFamiliesA(dc, name, TTFontEnumProc, 0);
  }
  // Fallbacks for when no TrueType face of the wanted character set turned up under the name:
  // first Arial, then whatever the system lists.
  if (gBestScore == 0) w32::EnumFontsA(dc, "Arial", TTFontEnumProc, 0);
  if (gBestScore == 0) w32::EnumFontsA(dc, nullptr, TTFontEnumProc, 0);
  if (remaining != nullptr) {
    int16_t rest = style;
    if (gBestScore > 0) {
      // Tests the score's bits: 5 means the slant matched but the weight did not, so italic is
      // cleared and a requested bold remains for the caller to imitate. With no face at all, the
      // whole style remains.
      if (gBestScore & 2) rest = static_cast<int16_t>(rest & ~kTTStyleBold);
      if (gBestScore & 4) rest = static_cast<int16_t>(rest & ~kTTStyleItalic);
    }
    *remaining = rest;
  }
  return static_cast<int16_t>(gBestScore);
}

int16_t FindTTFont(int16_t fontNum, int16_t style, int16_t* remaining) {
  // A bitmap font has no outlines: another family's face found by the name search would not be it.
  if (tb::IsBitmapFont(fontNum)) {
    if (remaining != nullptr) *remaining = style;
    return 0;
  }
  uint8_t charset = w32::ANSI_CHARSET;
  char face[256] = {};
  if (!GetCoreHooks().getFontLogInfo(fontNum, &charset, face)) {
    face[0] = '\0';
    charset = w32::ANSI_CHARSET;
  }
  face[w32::LF_FACESIZE - 1] = '\0';
  return FindTTFace(face, charset, style, remaining) > 0 ? fontNum : 0;
}

const char* GetTTFaceName() { return gChosen.lfFaceName; }

bool SelectTTFont(int32_t* emSize) {
  w32::LOGFONTA lf = gChosen;
  // A negative height asks for the em height and not the cell height. For an em size of 2048 the
  // font is made at -2048, and outline coordinates come out in font units.
  lf.lfHeight = -static_cast<int32_t>(gEmSize);
  lf.lfOutPrecision = w32::OUT_TT_ONLY_PRECIS;
  lf.lfClipPrecision = w32::CLIP_TT_ALWAYS;
  if (emSize != nullptr) *emSize = static_cast<int32_t>(gEmSize);
  // An earlier font must go before the variables are overwritten, or its handle and the context's
  // original font would be lost.
  if (gFont != nullptr) ReleaseTTFont();
  gFont = w32::CreateFontIndirectA(&lf);
  gFontDC = CurrentPortDC();
  gPrevFont = w32::SelectObject(gFontDC, gFont);
  return gPrevFont == nullptr;
}

void ReleaseTTFont() {
  if (gFontDC != nullptr && gPrevFont != nullptr) {
    // GDI objects should be out of the context before they are deleted, so the previous font is
    // selected back first.
    w32::HGDIOBJ displaced = w32::SelectObject(gFontDC, gPrevFont);
    if (displaced != nullptr) w32::DeleteObject(displaced);
    if (displaced != gFont && gFont != nullptr) w32::DeleteObject(gFont);
  } else if (gFont != nullptr) {
    w32::DeleteObject(gFont);
  }
  // Clearing all three makes a second call do nothing.
  gFont = nullptr;
  gPrevFont = nullptr;
  gFontDC = nullptr;
}

int32_t TTCharWidth(uint16_t ch) {
  w32::ABC abc{};
  if (!w32::GetCharABCWidthsA(CurrentPortDC(), ch, ch, &abc)) return 0;
  // A and C may be negative where a glyph overhangs, while B is unsigned; the cast keeps the sum
  // signed. A = -20, B = 1000 and C = 30 give 1010.
  return abc.abcA + static_cast<int32_t>(abc.abcB) + abc.abcC;
}

int16_t TTGlyphOutline(uint16_t ch) {
  static const w32::MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  w32::HDC dc = CurrentPortDC();
  w32::GLYPHMETRICS gm{};
  // With no buffer the call only reports the size needed; the second call below fetches the data.
  // FIXED stores the fraction first, so {0, 1} in the matrix is 1.0.
  const auto size = static_cast<int32_t>(w32::GetGlyphOutlineA(dc, ch, w32::GGO_NATIVE, &gm, 0, nullptr, &kIdentity));
  if (size <= 0 || size >= kMaxOutlineBytes) {
    GetCoreHooks().outlineDone();
    // Limits the size to the 16-bit result: 600000 becomes 32767, and an error of -1 stays -1. A
    // glyph without contours, such as a space, gives 0.
    return static_cast<int16_t>(size > 32767 ? 32767 : (size < -32767 ? -32767 : size));
  }
  tb::Ptr buf = tb::NewPtr(size);
  if (buf == nullptr) return -1;
  const auto got = static_cast<int32_t>(w32::GetGlyphOutlineA(dc, ch, w32::GGO_NATIVE, &gm, static_cast<w32::DWORD>(size), buf, &kIdentity));
  if (got != size) {
    tb::DisposePtr(buf);
    return -2;
  }
  const bool whole = WalkOutline(reinterpret_cast<const uint8_t*>(buf), size);
  // Called after a damaged outline as well, so the hooks learn that the glyph has ended.
  GetCoreHooks().outlineDone();
  tb::DisposePtr(buf);
  return whole ? 0 : -2;
}

bool ShortToBool(int16_t value) { return value != 0; }
void InhibitCursorOn() { emu::InhibitCursor(1); }
void InhibitCursorOff() { emu::InhibitCursor(0); }
int16_t GetListFontSize() { return emu::FontSizeNumET_9; }

void SetListFont(int16_t font) {
  tb::TextFont(font);
  tb::TextSize(emu::FontSizeNumET_9);
}

void SetSmallFont(int16_t font) {
  tb::TextFont(font);
  tb::TextSize(emu::FontSize_9);
}

void SetLargeFont(int16_t font) {
  tb::TextFont(font);
  tb::TextSize(emu::FontSize_12);
}

void FindKeyMapBits(int16_t bits[7]) {
  auto find = [](int code, int after) {
    for (int i = after; i < 128; ++i) {
      if (emu::vKeyTable[i] == code) return i;
    }
    return -1;
  };
  const int16_t* codes = AppKeyCodes();
  int pos[7];
  for (int k = 0; k < kAppKeyCodeCount; ++k) {
    const int i = find(codes[k], 0);
    pos[k] = i < 0 ? 0 : i;
  }
  const int first46 = find(46, 0);
  // The second search starts just past the first hit; otherwise it would find the same key again.
  const int second46 = first46 < 0 ? -1 : find(46, first46 + 1);
  pos[5] = first46 < 0 ? 0 : first46;
  pos[6] = second46 < 0 ? 0 : second46;
  // Key-map bit numbers count from the top bit of each byte.
  for (int k = 0; k < 7; ++k) bits[k] = static_cast<int16_t>(8 * (pos[k] / 8) + 7 - pos[k] % 8);
}

void SetBlackOutput(bool on) { gBlackOutput = on; }
// The emulation layer is asked only while the program's own switch is on.
bool NeedAllBlack() { return gBlackOutput && emu::NeedAllColorsToBlack(); }

bool InsertDir(const char* path, int16_t* vRefNum, int32_t* dirID) {
  return emu::InsertDirectory(path, vRefNum, nullptr, dirID) != 0;
}

bool GetDir(int16_t vRefNum, int32_t dirID, char* path) { return emu::GetDirectory(vRefNum, dirID, path) != 0; }

void GetBlackPenDC(w32::HDC* hdc) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  w32::HDC dc = emu::GetPortHDC2(port);
  // A stock pen is never deleted, and it stays selected in the context after the return.
  w32::SelectObject(dc, w32::GetStockObject(w32::BLACK_PEN));
  if (hdc != nullptr) *hdc = dc;
}

w32::HDC GetPortDC() { return CurrentPortDC(); }

w32::HDC SetLineDC(w32::HDC hdc) {
  // Null leaves the remembered context as it was.
  if (hdc == nullptr) return nullptr;
  gLineDC = hdc;
  return CurrentPortDC();
}

void DCMoveTo(int16_t x, int16_t y) { w32::MoveToEx(gLineDC, x, y, nullptr); }
void DCLineTo(int16_t x, int16_t y) { w32::LineTo(gLineDC, x, y); }
void LineDCDone() {}
void LineDCNop() {}

void ResetGlyphOutlines() {
  // The font is released first, while its handle and context are still known. The wanted
  // properties need no reset, since each search sets them anew.
  if (gFont != nullptr) ReleaseTTFont();
  gChosen = w32::LOGFONTA{};
  gBestScore = 0;
  gEmSize = 0;
  gLineDC = nullptr;
  gBlackOutput = false;
}
