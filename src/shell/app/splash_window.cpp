#include "shell/app/splash_window.h"

#include <cstring>
#include <string>

#include "base/platform_helpers.h"
#include "base/string_lists.h"
#include "base/text_measure.h"
#include "plandraw/draw_procs.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/textedit.h"
#include "platform/win32/host_windows.h"
#include "shell/run_state.h"

namespace {

constexpr int16_t kStartPictId = 2001;
constexpr int16_t kEditionPictId = 2003;
constexpr int16_t kBandDataId = 132;
constexpr int16_t kCreditsDataId = 133;
constexpr int16_t kCreditsAddId = 2003;
constexpr int16_t kStoryTexts = 504;
constexpr int16_t kEditionTitleItem = 34;
constexpr int16_t kBandOffset = 282;
constexpr int16_t kEditionOffset = 392;
constexpr int16_t kPressWait = 80;
constexpr int16_t kCreditsPause = 300;
// The keys that end the credits besides the mouse button (the emulation's key map positions).
constexpr int16_t kStopKeyA = 61;
constexpr int16_t kStopKeyB = 55;
constexpr int16_t kWhiteColor = 30;
constexpr int16_t kBlackColor = 33;
constexpr uint16_t kCreditsGrey = 0xE0E0;
constexpr int16_t kNoBoxProc = 2;
// The longest credits text a text edit record holds.
constexpr tb::Size kMaxCreditsText = 32000;

const tb::Rect kCreditsArea{117, 13, 281, 392};

// The splash window while it is open.
tb::WindowPtr gSplash = nullptr;

tb::ResType DataType() { return tb::FourCC("DATA"); }

// Makes the program's resource file current; the previous one is given back by the destructor.
class ProgramResources {
 public:
  ProgramResources() : saved_(tb::CurResFile()) {
    if (ProgramResFile() > 0) tb::UseResFile(ProgramResFile());
  }
  ~ProgramResources() { tb::UseResFile(saved_); }
  ProgramResources(const ProgramResources&) = delete;
  ProgramResources& operator=(const ProgramResources&) = delete;

 private:
  int16_t saved_;
};

bool StopKeyDown() { return emu::ReadKeyMap(kStopKeyA) || emu::ReadKeyMap(kStopKeyB); }

// A press that came after the box's first wait had run out: it ends the credits as soon as they
// begin.
bool gPressPending = false;

// The mouse button is down or was pressed since the last look (at: the tick of the press). The
// clicks and keys that come while the about box waits are taken here (they are meant for it, and
// are flushed afterwards anyway), and the mouse is read, so that nothing of the user's input is left
// to be handled later.
bool ButtonPressed(uint32_t* at) {
  *at = tb::TickCount();
  bool pressed = tb::Button() != tb::kFalse;
  // The splash window's own activation: it is the front window only for this wait.
  tb::TakeQueuedEvent(tb::activMask, [](const tb::EventRecord& e) {
    return gSplash != nullptr && e.message == reinterpret_cast<uintptr_t>(gSplash);
  }, nullptr);
  tb::EventRecord e{};
  while (tb::GetNextEvent(tb::mDownMask | tb::mUpMask | tb::keyDownMask | tb::keyUpMask | tb::autoKeyMask, &e)) {
    if (e.what == tb::mouseDown && (!pressed || e.when < *at)) {
      pressed = true;
      *at = e.when;
    }
  }
  tb::Point where{};
  tb::GetMouse(&where);
  return pressed;
}

bool CreditsStopped() {
  uint32_t at = 0;
  const bool pressed = ButtonPressed(&at) || gPressPending;
  gPressPending = false;
  return pressed || StopKeyDown();
}

// Draws a picture whose frame is moved by (dh, dv) from where it lies.
void DrawPictureMoved(tb::PicHandle pict, int16_t dh, int16_t dv) {
  tb::Rect frame = (*pict)->picFrame;
  tb::OffsetRect(&frame, dh, dv);
  tb::DrawPicture(pict, &frame);
}

// The start-up picture with its band below, as one bitmap picture of the frame moved to the origin:
// drawn into an off-screen world and taken from there, so that the window can draw it again.
tb::Handle ComposeSplashPicture(tb::PicHandle start, const tb::Rect& frame) {
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 32, &frame, nullptr, nullptr, 0) != tb::noErr || world == nullptr) return nullptr;
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(world, nullptr);
  tb::DrawPicture(start, &frame);
  if (tb::Handle band = tb::GetResource(DataType(), kBandDataId)) {
    tb::HNoPurge(band);
    const tb::Size size = tb::GetHandleSize(band);
    InvertBytes(band, size);
    // Only a whole picture is drawn: the data is taken as a picture after it was turned back.
    if (size >= static_cast<tb::Size>(sizeof(tb::Picture)) && emu::IsDIBPictValid(band)) {
      tb::Rect bandFrame = (*reinterpret_cast<tb::PicHandle>(band))->picFrame;
      tb::OffsetRect(&bandFrame, 0, kBandOffset);
      tb::DrawPicture(reinterpret_cast<tb::PicHandle>(band), &bandFrame);
    }
    // Back as it is stored, so that the resource stays right if it is read again.
    InvertBytes(band, size);
    tb::ReleaseResource(band);
  }
  tb::SetGWorld(savedPort, savedDevice);
  tb::Handle pict = emu::PixMapToDIBPict(tb::GetGWorldPixMap(world), &frame, 0, 0);
  tb::DisposeGWorld(world);
  return pict;
}

// The credits text: 'DATA' 133 turned back, with the text of 'STR ' 2003 appended; empty when the
// data is missing.
std::string CreditsText() {
  std::string text;
  {
    ProgramResources res;
    tb::Handle data = tb::GetResource(DataType(), kCreditsDataId);
    if (data != nullptr) {
      const tb::Size size = tb::GetHandleSize(data);
      InvertBytes(data, size);
      text.assign(*data, static_cast<size_t>(size > 0 ? size : 0));
      InvertBytes(data, size);
      tb::ReleaseResource(data);
    }
    if (tb::Handle add = tb::GetResource(tb::FourCC("STR "), kCreditsAddId)) {
      const tb::Size size = tb::GetHandleSize(add);
      const auto* bytes = reinterpret_cast<const unsigned char*>(*add);
      // A Pascal string: its length byte is checked against the resource's size.
      if (size > 0 && bytes[0] > 0 && bytes[0] < size) text.append(reinterpret_cast<const char*>(bytes + 1), bytes[0]);
      tb::ReleaseResource(add);
    }
  }
  if (text.size() > static_cast<size_t>(kMaxCreditsText)) text.resize(kMaxCreditsText);
  return text;
}

}  // namespace

void InvertBytes(tb::Handle data, tb::Size length) {
  if (data == nullptr || *data == nullptr || length <= 0) return;
  const tb::Size n = std::min(length, tb::GetHandleSize(data));
  auto* bytes = reinterpret_cast<unsigned char*>(*data);
  for (tb::Size i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(255 - bytes[i]);
}

CreditsStep NextCreditsStep(int32_t offset, int32_t textHeight, int16_t rectHeight) {
  CreditsStep step{offset + 1, -1};
  if (step.offset >= textHeight) {
    // The whole text went past the top: it comes in again from below the rectangle.
    step.scroll = -1 + step.offset + rectHeight;
    step.offset = -rectHeight;
  }
  return step;
}

void OpenSplashWindow(tb::WindowPtr* splash, bool credits) {
  if (splash != nullptr) *splash = nullptr;
  ProgramResources res;
  tb::PicHandle start = tb::GetPicture(kStartPictId);
  if (start == nullptr) {
    tb::SysBeep(1);
    return;
  }
  tb::HNoPurge(reinterpret_cast<tb::Handle>(start));
  tb::Rect bounds = (*start)->picFrame;
  CenterRectOnScreen(&bounds);
  const unsigned char noTitle[1] = {0};
  tb::WindowPtr window =
      tb::NewCWindow(nullptr, &bounds, noTitle, tb::kFalse, kNoBoxProc, tb::kFrontmost, tb::kFalse, 0);
  if (window == nullptr) {
    tb::ReleaseResource(reinterpret_cast<tb::Handle>(start));
    tb::SysBeep(1);
    return;
  }
  tb::SetPort(window);
  tb::Rect frame = (*start)->picFrame;
  tb::OffsetRect(&frame, static_cast<int16_t>(-frame.left), static_cast<int16_t>(-frame.top));
  tb::Handle pict = ComposeSplashPicture(start, frame);
  tb::ReleaseResource(reinterpret_cast<tb::Handle>(start));
  if (pict == nullptr) {
    tb::DisposeWindow(window);
    tb::SysBeep(1);
    return;
  }
  // The window draws its picture itself whenever it is uncovered.
  tb::SetWindowPic(window, pict);
  tb::ShowWindow(window);
  tb::SetPort(window);
  const tb::Rect portRect = window->portRect;
  tb::DrawPicture(reinterpret_cast<tb::PicHandle>(pict), &portRect);
  tb::ValidRect(&portRect);
  if (splash != nullptr) *splash = window;
  gSplash = window;
  if (!credits) return;

  DrawSplashEdition(false);
  DrawVersionText(438, 132);
  const uint32_t begin = tb::TickCount();
  gPressPending = false;
  while (tb::TickCount() - begin < static_cast<uint32_t>(kPressWait)) {
    uint32_t at = 0;
    if (!ButtonPressed(&at)) continue;
    if (at - begin < static_cast<uint32_t>(kPressWait)) return;
    gPressPending = true;
    break;
  }
  const tb::RGBColor grey{kCreditsGrey, kCreditsGrey, kCreditsGrey};
  tb::RGBBackColor(&grey);
  tb::ForeColor(kBlackColor);
  tb::Rect area = kCreditsArea;
  const int16_t inset = HasNewShell() ? 2 : 1;
  tb::InsetRect(&area, inset, inset);
  DrawSunkenFrame(&area, true);
  FillRectWhite(&area);
  tb::InsetRect(&area, 2, 2);
  tb::ClipRect(&area);
  area.left = static_cast<int16_t>(area.left + 10);
  RunCredits(&area);
}

void DrawSplashEdition(bool extendTitle) {
  ProgramResources res;
  tb::PicHandle edition = tb::GetPicture(kEditionPictId);
  if (extendTitle) {
    char title[257] = {};
    w32::HWND frame = w32::GetFrameWindow();
    if (frame != nullptr && w32::GetWindowTextA(frame, title, 256) > 0 && title[0] != '\0') {
      char add[256] = {};
      if (GetIndStr(add, kStoryTexts, kEditionTitleItem) && add[0] != '\0') {
        const std::string longer = std::string(title) + add;
        w32::SetWindowTextA(frame, longer.c_str());
      }
    }
  }
  if (edition != nullptr) {
    tb::HLock(reinterpret_cast<tb::Handle>(edition));
    DrawPictureMoved(edition, kEditionOffset, 0);
    tb::HUnlock(reinterpret_cast<tb::Handle>(edition));
    tb::ReleaseResource(reinterpret_cast<tb::Handle>(edition));
  }
}

void DrawVersionText(int16_t h, int16_t v) {
  char version[256] = {};
  GetVersionText(version);
  const size_t len = strnlen(version, sizeof version - 1);
  if (len == 0) return;
  SetAppFont12();
  tb::ForeColor(kWhiteColor);
  const auto count = static_cast<int16_t>(len);
  const int16_t width = tb::TextWidth(version, 0, count);
  tb::MoveTo(static_cast<int16_t>(h - width / 2), v);
  tb::DrawText(version, 0, count);
  tb::ForeColor(kBlackColor);
}

void RunCredits(const tb::Rect* rect) {
  if (rect == nullptr) return;
  const bool fract = SetFractFonts(false);
  const std::string text = CreditsText();
  tb::TextFont(GetListFontNum(2));
  tb::TextSize(12);
  tb::TEHandle te = tb::TENew(rect, rect);
  if (te == nullptr) {
    if (fract) SetFractFonts(true);
    return;
  }
  tb::TESetAlignment(0, te);
  tb::TESetText(text.data(), static_cast<int32_t>(text.size()), te);
  tb::TEUpdate(rect, te);
  bool stopped = false;
  uint32_t begin = tb::TickCount();
  while (tb::TickCount() - begin < static_cast<uint32_t>(kCreditsPause)) {
    if (CreditsStopped()) {
      stopped = true;
      break;
    }
  }
  const int16_t rectHeight = static_cast<int16_t>(rect->bottom - rect->top);
  int32_t offset = 0;
  uint32_t last = tb::TickCount();
  while (!stopped) {
    if (CreditsStopped()) break;
    if (tb::TickCount() == last) continue;
    last = tb::TickCount();
    const int32_t textHeight = static_cast<int32_t>((*te)->lineHeight) * (*te)->nLines;
    const CreditsStep step = NextCreditsStep(offset, textHeight, rectHeight);
    tb::TEScroll(0, static_cast<int16_t>(std::max(-32768, std::min(32767, step.scroll))), te);
    offset = step.offset;
  }
  tb::TEDispose(te);
  if (fract) SetFractFonts(true);
}

void CloseSplashWindow(tb::WindowPtr window) {
  if (window == nullptr) return;
  if (window == gSplash) gSplash = nullptr;
  tb::Handle pict = tb::GetWindowPic(window);
  tb::SetWindowPic(window, nullptr);
  tb::DisposeWindow(window);
  if (pict != nullptr) tb::DisposeHandle(pict);
}
