/*
 * Shows numbered series of pictures from a separate resource file, one page at a time, in dialog
 * windows. Opening the file reads a table of series into memory; the viewer functions look a
 * series up there, so the file must be opened first. Each viewer window carries a small record
 * with its first picture, current page and last page, and drawing, clicks and closing all start
 * from that record. Pictures are loaded for a single drawing and released right after it. Closing
 * a viewer writes its place back into the series list, where the next opening finds it.
 */
#include "windows/pic_viewer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/memory_blocks.h"
#include "base/string_lists.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "windows/window_activate.h"
#include "windows/window_create.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

constexpr WinKind kViewerKind = 57;
constexpr int16_t kViewerDialog = 811;
constexpr int16_t kPageTextItem = 1;
constexpr int16_t kNextItem = 2;
constexpr int16_t kPrevItem = 3;
constexpr int16_t kPictItem = 4;
constexpr int16_t kFormatItem = 5;
// An entry holds the id at byte 0, the first picture id at 2, the window rectangle at 4 to 11 and
// the title from 12, with numbers stored high byte first.
constexpr size_t kEntrySize = 44;
constexpr int16_t kSeriesTableId = 128;
// A Pascal string: the leading byte 11 is the length of the name and must change with it.
const unsigned char kGuidesFileName[] = "\x0bguides.rsrc";

int16_t gFileRef = -1;
// Besides the table's values this holds the last window places, which last until the file is
// closed.
std::vector<PicSeries> gSeries;

int16_t BE16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

// The entries of the table up to its end entry; a fault ends the reading there.
void ReadSeriesTable(tb::Handle table) {
  gSeries.clear();
  if (table == nullptr || *table == nullptr) return;
  const int32_t size = tb::GetHandleSize(table);
  if (size <= 0) return;
  const auto* b = reinterpret_cast<const uint8_t*>(*table);
  // An incomplete entry at the end is ignored: 100 bytes give two entries, and the remaining 12
  // are not read.
  for (size_t at = 0; at + kEntrySize <= static_cast<size_t>(size); at += kEntrySize) {
    PicSeries s;
    s.id = BE16(b + at);
    if (s.id <= 0) return;
    s.firstPict = BE16(b + at + 2);
    s.rect = tb::Rect{BE16(b + at + 4), BE16(b + at + 6), BE16(b + at + 8), BE16(b + at + 10)};
    if (s.firstPict <= 0 || s.rect.bottom <= s.rect.top || s.rect.right <= s.rect.left) return;
    std::memcpy(s.title, b + at + 12, sizeof s.title);
    s.title[sizeof s.title - 1] = '\0';
    gSeries.push_back(s);
  }
}

// Runs fn with the guides' file current, the current file restored afterwards.
template <typename Fn>
auto InGuidesFile(Fn fn) {
  // The file must be open here. Callers check gFileRef first, and fn has to return a value because
  // the result is kept across the restore.
  const int16_t saved = tb::CurResFile();
  tb::UseResFile(gFileRef);
  auto result = fn();
  tb::UseResFile(saved);
  return result;
}

// Checks kind, data handle and size, so callers can pass a window of another kind and simply get
// nil.
PicViewerRec* RecOf(tb::WindowPtr window) {
  if (window == nullptr || GetWinKind(window) != kViewerKind) return nullptr;
  tb::Handle h = GetWinData(window);
  if (h == nullptr || *h == nullptr || tb::GetHandleSize(h) < static_cast<int32_t>(sizeof(PicViewerRec))) return nullptr;
  return reinterpret_cast<PicViewerRec*>(*h);
}

tb::Rect ItemRect(tb::WindowPtr window, int16_t item, int16_t* type = nullptr, tb::Handle* handle = nullptr) {
  int16_t t = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(window, item, &t, &h, &r);
  if (type != nullptr) *type = t;
  if (handle != nullptr) *handle = h;
  return r;
}

void HiliteItem(tb::WindowPtr window, int16_t item, bool on) {
  int16_t type = 0;
  tb::Handle h = nullptr;
  ItemRect(window, item, &type, &h);
  // Only control items have a highlight.
  if ((type & 0x7F & tb::ctrlItem) == 0 || h == nullptr) return;
  // Highlight 0 makes the control active, 255 dims it and stops it from responding to clicks.
  tb::HiliteControl(reinterpret_cast<tb::ControlHandle>(h), on ? 0 : 255);
}

void DrawPage(tb::WindowPtr window, PicViewerRec* rec) {
  tb::SetPort(window);
  tb::Rect area = ItemRect(window, kPictItem);
  tb::Rect erase = area;
  // The negative inset widens the erased area by 2 pixels on each side of the picture item.
  tb::InsetRect(&erase, -2, -2);
  tb::EraseRect(&erase);
  if (tb::PicHandle pict = GetPicViewerPict(*rec)) {
    const tb::Rect frame = (*pict)->picFrame;
    const int32_t w = static_cast<int32_t>(frame.right) - frame.left;
    const int32_t h = static_cast<int32_t>(frame.bottom) - frame.top;
    const int32_t aw = static_cast<int32_t>(area.right) - area.left;
    const int32_t ah = static_cast<int32_t>(area.bottom) - area.top;
    tb::Rect at = area;
    // A picture that fits is drawn at its size in the middle; a larger (or a damaged, frameless)
    // one fills the area.
    if (w > 0 && h > 0 && w <= aw && h <= ah) {
      // The spare space is halved: a picture 120 wide in an area 200 wide starts 40 from the left
      // edge.
      at.left = static_cast<int16_t>(area.left + (aw - w) / 2);
      at.top = static_cast<int16_t>(area.top + (ah - h) / 2);
      at.right = static_cast<int16_t>(at.left + w);
      at.bottom = static_cast<int16_t>(at.top + h);
    }
    tb::DrawPictureChecked(pict, &at);
    ReleasePicViewerPict(pict);
  }
  SetPicViewerPageText(window, *rec);
}

}  // namespace

bool OpenPicSeriesFile() {
  // A second call keeps the list as it is, including places remembered from closed viewers.
  if (gFileRef > 0) return true;
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  if (tb::HostPathToDirID(tb::GetProgramResourcePath(), &vRefNum, &dirID) != tb::noErr) return false;
  const int16_t saved = tb::CurResFile();
  const int16_t ref = tb::HOpenDataResFile(vRefNum, dirID, kGuidesFileName, tb::fsRdPerm);
  tb::UseResFile(saved);
  if (ref <= 0) return false;
  gFileRef = ref;
  InGuidesFile([] {
    // A missing table is no failure: the list stays empty and the file still counts as open.
    tb::Handle table = tb::Get1Resource(tb::FourCC("PSER"), kSeriesTableId);
    ReadSeriesTable(table);
    if (table != nullptr) tb::ReleaseResource(table);
    return 0;
  });
  return true;
}

void ClosePicSeriesFile() {
  if (gFileRef > 0) {
    const int16_t saved = tb::CurResFile();
    tb::CloseResFile(gFileRef);
    // The saved file is made current again only if it is not the one just closed.
    if (saved != gFileRef) tb::UseResFile(saved);
  }
  gFileRef = -1;
  gSeries.clear();
}

bool PicSeriesFileOpen() { return gFileRef > 0; }

int16_t FindPicSeries(int16_t seriesId) {
  for (size_t i = 0; i < gSeries.size(); ++i) {
    if (gSeries[i].id == seriesId) return static_cast<int16_t>(i);
  }
  return -1;
}

bool GetPicSeries(int16_t index, PicSeries* out) {
  if (index < 0 || static_cast<size_t>(index) >= gSeries.size()) return false;
  *out = gSeries[static_cast<size_t>(index)];
  return true;
}

// Counts consecutive picture ids up to the first gap: with 1000, 1001, 1002 and 1004 present,
// starting at 1000 gives 3.
int16_t CountSeriesPicts(int16_t firstPict) {
  if (gFileRef <= 0 || firstPict <= 0) return 0;
  return InGuidesFile([firstPict] {
    int16_t n = 0;
    // With loading off, the lookup only tests whether a picture exists and does not read its data.
    // It must be on again before returning, or later resource calls would get empty handles.
    tb::SetResLoad(false);
    while (static_cast<int32_t>(firstPict) + n <= INT16_MAX) {
      tb::Handle h = tb::Get1Resource(tb::FourCC("PICT"), static_cast<int16_t>(firstPict + n));
      if (h == nullptr) break;
      ++n;
    }
    tb::SetResLoad(true);
    return n;
  });
}

// The record keeps no series id, so windows are matched by first picture; two series starting at
// the same picture share one viewer.
tb::WindowPtr FindPicViewer(int16_t seriesId) {
  const int16_t index = FindPicSeries(seriesId);
  if (index < 0) return nullptr;
  const int16_t first = gSeries[static_cast<size_t>(index)].firstPict;
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    const PicViewerRec* rec = RecOf(w);
    if (rec != nullptr && rec->firstPict == first) return w;
  }
  return nullptr;
}

PicViewerRec* GetPicViewerRec(tb::WindowPtr window) { return RecOf(window); }

void OpenPicViewer(int16_t seriesId) {
  const int16_t index = FindPicSeries(seriesId);
  if (index < 0) return;
  if (tb::WindowPtr open = FindPicViewer(seriesId)) {
    ActivateWin(open, false);
    return;
  }
  const PicSeries series = gSeries[static_cast<size_t>(index)];
  const int16_t count = CountSeriesPicts(series.firstPict);
  if (count <= 0) {
    tb::SysBeep(1);
    return;
  }
  tb::WindowPtr w = OpenTemplateWin(kViewerDialog, nullptr, series.title, kViewerKind, 0, &series.rect, 0, nullptr);
  if (w == nullptr) return;
  tb::Handle h = NewHdlClear(static_cast<int32_t>(sizeof(PicViewerRec)));
  if (h == nullptr) {
    DisposeWin(w);
    return;
  }
  // Pages count from 0, so a series of 3 pictures gets last page 2.
  new (*h) PicViewerRec{series.firstPict, 0, static_cast<int16_t>(count - 1)};
  SetWinData(w, h);
  // The hidden item only supplies the pattern for the page text.
  tb::HideDialogItem(w, kFormatItem);
  SetPicViewerPageText(w, *reinterpret_cast<PicViewerRec*>(*h));
  tb::ShowWindow(w);
  ActivateWin(w, false);
}

// The picture comes back locked, and the caller must hand it to ReleasePicViewerPict. Nil means a
// closed file, a page out of range, or a picture that is missing or too small for its header.
tb::PicHandle GetPicViewerPict(const PicViewerRec& rec) {
  if (gFileRef <= 0 || rec.page < 0 || rec.page > rec.lastPage) return nullptr;
  const int32_t id = static_cast<int32_t>(rec.firstPict) + rec.page;
  if (id > INT16_MAX) return nullptr;
  tb::Handle h = InGuidesFile([id] { return tb::Get1Resource(tb::FourCC("PICT"), static_cast<int16_t>(id)); });
  if (h == nullptr) return nullptr;
  if (*h == nullptr || tb::GetHandleSize(h) < static_cast<int32_t>(sizeof(tb::Picture))) {
    tb::ReleaseResource(h);
    return nullptr;
  }
  tb::HLock(h);
  return reinterpret_cast<tb::PicHandle>(h);
}

void ReleasePicViewerPict(tb::PicHandle pict) {
  if (pict == nullptr) return;
  auto h = reinterpret_cast<tb::Handle>(pict);
  tb::HUnlock(h);
  tb::ReleaseResource(h);
}

void DrawPicViewer(tb::WindowPtr window) {
  PicViewerRec* rec = RecOf(window);
  if (rec == nullptr) return;
  tb::SetPort(window);
  // The buttons are set before the dialog draws, so they appear in the state that fits the page.
  UpdPicViewerButtons(window);
  tb::DrawDialog(window);
  DrawPage(window, rec);
}

void DrawPicViewerPage(tb::WindowPtr window) {
  if (PicViewerRec* rec = RecOf(window)) DrawPage(window, rec);
}

// Page 0 with last page 2 puts "1" and "3" into the pattern.
void SetPicViewerPageText(tb::WindowPtr window, const PicViewerRec& rec) {
  tb::Handle format = nullptr;
  tb::Handle text = nullptr;
  ItemRect(window, kFormatItem, nullptr, &format);
  ItemRect(window, kPageTextItem, nullptr, &text);
  if (format == nullptr || text == nullptr) return;
  char pattern[256];
  tb::getdialogitemtext(format, pattern);
  const std::string page = std::to_string(rec.page + 1);
  const std::string pages = std::to_string(rec.lastPage + 1);
  char out[256];
  SubstParamText(pattern, page.c_str(), pages.c_str(), nullptr, nullptr, out);
  tb::setdialogitemtext(text, out);
}

void UpdPicViewerButtons(tb::WindowPtr window) {
  const PicViewerRec* rec = RecOf(window);
  if (rec == nullptr) return;
  HiliteItem(window, kPrevItem, rec->page > 0);
  HiliteItem(window, kNextItem, rec->page < rec->lastPage);
}

void PicViewerClick(tb::WindowPtr window, const tb::EventRecord& event) {
  PicViewerRec* rec = RecOf(window);
  if (rec == nullptr || window != tb::FrontWindow()) return;
  tb::SetPort(window);
  tb::DialogPtr dialog = nullptr;
  int16_t item = 0;
  if (!tb::DialogSelect(&event, &dialog, &item) || dialog != window) return;
  // The page limits are tested again here, so the record never leaves 0 to lastPage whatever the
  // button state.
  if (item == kNextItem && rec->page < rec->lastPage) {
    ++rec->page;
  } else if (item == kPrevItem && rec->page > 0) {
    --rec->page;
  } else {
    return;
  }
  UpdPicViewerButtons(window);
  DrawPage(window, rec);
}

void PicViewerKey(tb::WindowPtr window, uint8_t) {
  if (RecOf(window) != nullptr) tb::SetPort(window);
}

void ClosePicViewer(tb::WindowPtr window) {
  const PicViewerRec* rec = RecOf(window);
  if (rec != nullptr) {
    for (PicSeries& s : gSeries) {
      // OpenPicViewer passes this rectangle to the new window, so the series reopens where it was
      // left.
      if (s.firstPict == rec->firstPict) GetWinGlobalRect(window, &s.rect);
    }
  }
  tb::Handle h = GetWinData(window);
  // The window lets go of the record before it is disposed, so a later RecOf finds nil and not a
  // freed handle. The window itself is not disposed here.
  SetWinData(window, nullptr);
  if (h != nullptr) DisposeHdl(h);
}
