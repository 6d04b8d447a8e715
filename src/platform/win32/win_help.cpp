#include "platform/win32/win_help.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend/framebuffer.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/ui_look.h"
#include "platform/toolbox/window_frames.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/system_info.h"

namespace w32 {
namespace {

constexpr int16_t kPopupWidth = 300;  // the widest a popup's text runs before it wraps
constexpr int16_t kMargin = 6;
constexpr size_t kMaxPopupLines = 40;  // lines beyond are not shown

bool gHavePlace = false;
tb::Point gPlace{};
std::string gShownText;
tb::Rect gShownRect{};
bool gShowing = false;

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, -32767, 32767)); }

// The entry of one line (without its line end): its number and text; false for a comment or a
// malformed line.
bool ParseLine(const std::string& line, uint32_t* number, std::string* text) {
  if (line.empty() || line[0] == '#') return false;
  const size_t tab = line.find('\t');
  if (tab == std::string::npos || tab == 0 || tab > 10 || tab + 1 >= line.size()) return false;
  uint64_t n = 0;
  for (size_t i = 0; i < tab; ++i) {
    const char c = line[i];
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n == 0 || n > UINT32_MAX) return false;
  // "\n" breaks the line (the system's line end is CR), "\\" is one backslash; other characters
  // below the blank are not shown.
  std::string raw;
  for (size_t i = tab + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\' && i + 1 < line.size() && (line[i + 1] == 'n' || line[i + 1] == '\\')) {
      raw += line[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
      raw += c == '\t' ? ' ' : c;
    }
  }
  std::string out = tb::Utf8ToWin1252(raw, '?');
  std::replace(out.begin(), out.end(), '\n', '\r');
  if (out.find_first_not_of(" \r") == std::string::npos) return false;
  *number = static_cast<uint32_t>(n);
  *text = out;
  return true;
}

// The popup's lines: the text broken at its line ends and, between words, where a line would run
// wider than the popup (a word wider than the popup is cut to fit).
std::vector<std::string> WrapLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size() && lines.size() < kMaxPopupLines) {
    size_t end = text.find('\r', start);
    if (end == std::string::npos) end = text.size();
    const std::string para = text.substr(start, end - start);
    std::string line;
    size_t at = 0;
    while (at < para.size() && lines.size() < kMaxPopupLines) {
      size_t wordEnd = para.find(' ', at);
      if (wordEnd == std::string::npos) wordEnd = para.size();
      std::string word = para.substr(at, wordEnd - at);
      const std::string tried = line.empty() ? word : line + " " + word;
      if (tb::look::TextWidthOf(tried) <= kPopupWidth) {
        line = tried;
      } else {
        if (!line.empty()) lines.push_back(line);
        while (word.size() > 1 && tb::look::TextWidthOf(word) > kPopupWidth) word.pop_back();
        line = word;
      }
      at = wordEnd + 1;
    }
    if (lines.size() < kMaxPopupLines) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

void HidePopup() {
  if (!gShowing) return;
  gShowing = false;
  gShownText.clear();
  tb::RgnHandle r = tb::NewRgn();
  tb::RectRgn(r, &gShownRect);
  tb::PaintBehind(tb::GetWindowList(), r);
  tb::DisposeRgn(r);
  gShownRect = tb::Rect{};
}

void ShowPopup(const std::string& text, tb::Point at) {
  tb::GrafPtr save = nullptr;
  tb::GetPort(&save);
  tb::SetPort(tb::wm::ScreenPort());
  tb::look::UseSystemFont();
  tb::FontInfo fi{};
  tb::GetFontInfo(&fi);
  const int16_t lineHeight = Clamp16(fi.ascent + fi.descent + fi.leading);
  const std::vector<std::string> lines = WrapLines(text);
  int32_t width = 0;
  for (const std::string& l : lines) width = std::max<int32_t>(width, tb::look::TextWidthOf(l));
  tb::Rect r{at.v, at.h, Clamp16(at.v + 2 * kMargin + lineHeight * static_cast<int32_t>(lines.size())),
             Clamp16(at.h + width + 2 * kMargin)};
  const tb::Rect screen = tb::wm::ScreenPort()->portRect;
  if (r.right > screen.right) tb::OffsetRect(&r, Clamp16(screen.right - r.right), 0);
  if (r.bottom > screen.bottom) tb::OffsetRect(&r, 0, Clamp16(screen.bottom - r.bottom));
  if (r.left < screen.left) tb::OffsetRect(&r, Clamp16(screen.left - r.left), 0);
  if (r.top < screen.top) tb::OffsetRect(&r, 0, Clamp16(screen.top - r.top));
  tb::ClipRect(&r);
  tb::look::FillSys(r, COLOR_INFOBK);
  tb::look::FrameSys(r, COLOR_INFOTEXT);
  tb::look::ForeSys(COLOR_INFOTEXT);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int16_t top = Clamp16(r.top + kMargin + lineHeight * static_cast<int32_t>(i));
    tb::look::DrawTextAt(lines[i], Clamp16(r.left + kMargin), Clamp16(top + fi.ascent));
  }
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
  tb::ClipRect(&screen);
  tb::SetPort(save);
  gShowing = true;
  gShownText = text;
  gShownRect = r;
}

// Waits for the click or key that ends the popup and takes it: a press of the main button or a
// key, or the release of the secondary button (its press is taken too, so that the click does not
// ask for a context menu of what lies below). Releases of buttons and keys while it is up are its
// own as well (the key that asked for help is let go while the popup shows).
void WaitForDismissal() {
  constexpr tb::EventMask kMask = tb::mDownMask | tb::mUpMask | tb::keyDownMask | tb::keyUpMask | tb::autoKeyMask |
                                  (1 << tb::app1Evt) | (1 << tb::app2Evt);
  for (;;) {
    tb::EventRecord e{};
    if (!tb::WaitNextEvent(kMask, &e, 30, nullptr)) continue;
    if (e.what == tb::mouseDown || e.what == tb::keyDown || e.what == tb::autoKey || e.what == tb::app2Evt) return;
  }
}

}  // namespace

bool FindHelpText(const std::string& hostPath, uint32_t context, std::string* text) {
  if (text != nullptr) text->clear();
  std::FILE* f = std::fopen(hostPath.c_str(), "rb");
  if (f == nullptr) return false;
  bool found = false;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size >= 0 && static_cast<unsigned long>(size) <= kMaxHelpFile && std::fseek(f, 0, SEEK_SET) == 0) {
      std::string line;
      bool tooLong = false;
      auto take = [&] {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        uint32_t n = 0;
        std::string t;
        if (!tooLong && ParseLine(line, &n, &t) && n == context) {
          if (text != nullptr) *text = t;
          found = true;
        }
        line.clear();
        tooLong = false;
      };
      bool first = true;
      for (int c = std::fgetc(f); c != EOF && !found; c = std::fgetc(f)) {
        if (c == '\n') {
          // A byte-order mark before the first line is no part of it.
          if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
          first = false;
          take();
        } else if (line.size() >= kMaxHelpLine) {
          tooLong = true;  // the rest of the line is dropped and the line skipped
        } else {
          line += static_cast<char>(c);
        }
      }
      if (!found && (!line.empty() || tooLong)) {
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        take();
      }
    }
  }
  std::fclose(f);
  return found;
}

BOOL WinHelpA(HWND window, const char* helpFile, UINT command, ULONG_PTR data) {
  (void)window;
  const bool havePlace = gHavePlace;
  const tb::Point place = gPlace;
  gHavePlace = false;
  switch (command) {
    case HELP_QUIT:
      HidePopup();
      return 1;
    case HELP_CONTEXTPOPUP: {
      std::string host, text;
      if (helpFile == nullptr || gShowing || data == 0 || data > UINT32_MAX || !emu::WinPathToHost(helpFile, &host) ||
          !FindHelpText(host, static_cast<uint32_t>(data), &text) || tb::GetScreenPixMap() == nullptr) {
        return 0;
      }
      ShowPopup(text, havePlace ? place : tb::GetMousePlace());
      WaitForDismissal();
      HidePopup();
      return 1;
    }
    default: return 0;
  }
}

void SetHelpPopupPlace(tb::Point where) {
  gHavePlace = true;
  gPlace = where;
}

std::string GetShownHelpText() { return gShowing ? gShownText : std::string(); }
tb::Rect GetShownHelpRect() { return gShowing ? gShownRect : tb::Rect{}; }

}  // namespace w32
