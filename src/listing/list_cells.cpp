/*
 * Turns listed quantities into text, builds spreadsheet rows cell by cell in one shared line
 * buffer and sends them to the output file. PutListCell fills the buffer from ListLine and
 * EndListLine hands it on through WriteLineCRLF and WriteListBytes, so a row needs cell 0 first,
 * rising cell numbers next and EndListLine last. The record from ListOut ties these steps
 * together: it holds the current cell, the user break, the file reference and the first write
 * error, after which WriteListBytes writes nothing more. SpillListToFile uses the same record to
 * move a listing from its full window to a file.
 */
#include "listing/list_cells.h"

#include <algorithm>
#include <cstring>

#include "base/cursors.h"
#include "base/file_layer.h"
#include "base/number_texts.h"
#include "dialogs/alerts.h"
#include "dialogs/error_alerts.h"
#include "dialogs/files/file_dialogs.h"
#include "listing/list_output.h"
#include "platform/toolbox/files.h"
#include "windows/doc_titles.h"
#include "windows/put_files.h"
#include "windows/text_win_cmds.h"

namespace {

constexpr int16_t kListAlertList = 708;
constexpr int16_t kWriteErrItem = 12;
constexpr int16_t kWindowFullItem = 24;
constexpr int16_t kListTextKind = 34;
constexpr int16_t kSpillTitle = 3;

// Length unit codes from 5 up count as imperial; areas, volumes and lengths all branch on this one
// test.
bool ListCellsImperial() { return GetWorkingUnits().lengthUnit >= 5; }

}  // namespace

char* RealToStrCur(char* out, double value) { return RealToStr(GetWorkingUnits().lengthDecimals, out, value); }

char* ListAreaStr(char* buf, double area) {
  return RealToStrCur(buf, ListCellsImperial() ? area * kListSqFeetPerSqMetre : area);
}

char* ListVolumeStr(char* buf, double volume) {
  return RealToStrCur(buf, ListCellsImperial() ? volume * kListCuFeetPerCuMetre : volume);
}

char* ListLengthStr(const char* unitText, char* buf, double length) {
  if (ListCellsImperial()) return ImperialLenToStr(true, nullptr, length, buf, nullptr);
  RealToStrCur(buf, length);
  if (unitText != nullptr && unitText[0] != '\0') AppendListUnit(buf, unitText);
  return buf;
}

char* CopyListStr(const char* src, char* dst) {
  if (dst == nullptr) return dst;
  const size_t n = src != nullptr ? strnlen(src, kListTextSize - 1) : 0;
  std::memmove(dst, src, n);
  dst[n] = '\0';
  return dst;
}

// Also works in place, as memmove allows overlap. For "  ab " n is 5, from stops at 2 and n drops
// to 4, so two characters move; a text of blanks ends with from equal to n and becomes empty.
char* TrimBlanks(const char* src, char* dst) {
  if (dst == nullptr) return dst;
  if (src == nullptr) {
    dst[0] = '\0';
    return dst;
  }
  size_t n = strnlen(src, kListTextSize - 1);
  size_t from = 0;
  while (from < n && src[from] == ' ') ++from;
  while (n > from && src[n - 1] == ' ') --n;
  std::memmove(dst, src + from, n - from);
  dst[n - from] = '\0';
  return dst;
}

// Entry 125 is 12 wide: from *pos 10 the centre is 16 and *pos becomes 22. The decimals digit
// falls away in the division.
int16_t NextColumnPos(int16_t entry, int16_t* pos) {
  const int32_t w = entry / 10;
  const int32_t at = *pos;
  *pos = static_cast<int16_t>(std::clamp<int32_t>(at + w, INT16_MIN, INT16_MAX));
  return static_cast<int16_t>(std::clamp<int32_t>(at + w / 2, INT16_MIN, INT16_MAX));
}

void PutListCell(const char* text, int16_t cell) {
  char* line = ListLine();
  if (line == nullptr) return;
  ListOutput& out = ListOut();
  const char sep = out.cellSep[0] != '\0' ? out.cellSep[0] : '\t';
  int32_t len = static_cast<int32_t>(std::strlen(line));
  if (cell <= 0) {
    len = 0;
    line[0] = '\0';
    out.curCell = 0;
    out.cellsFull = false;
  } else {
    if (out.cellsFull) return;
    // From curCell 1 to cell 3 two separators are due. A cell at or before curCell gets none, and
    // its text joins directly onto what the line holds.
    const int32_t seps = std::max<int32_t>(cell - out.curCell, 0);
    out.curCell = std::max(out.curCell, cell);
    if (len + seps + 1 > kListLineMax) {
      // Not even the separators and one character fit: the rest of the row stays empty.
      out.cellsFull = true;
      return;
    }
    std::memset(line + len, sep, static_cast<size_t>(seps));
    len += seps;
    line[len] = '\0';
  }
  if (text == nullptr) return;
  for (int32_t i = 0; text[i] != '\0'; ++i) {
    if (len >= kListLineMax) {
      // The cell passes the line's end: cut, ending in the mark.
      if (TruncMark() != '\0') line[kListLineMax - 1] = TruncMark();
      out.cellsFull = true;
      break;
    }
    const char c = text[i];
    // A tab, CR or LF would split the spreadsheet row.
    line[len++] = c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
  }
  line[len] = '\0';
}

void EndListLine() {
  char* line = ListLine();
  if (line == nullptr) return;
  ListOutput& out = ListOut();
  // Once a break is recorded, later rows are dropped here without asking again.
  if (out.breakFlag != 0) {
    line[0] = '\0';
    return;
  }
  if (CheckUserBreak()) {
    out.breakFlag = 1;
    line[0] = '\0';
    return;
  }
  if (out.noWrite == 0 && out.fileRef != 0) WriteLineCRLF(&out.fileRef, line);
  line[0] = '\0';
  out.curCell = 0;
  out.cellsFull = false;
  SpinBusyCursor();
}

void WriteLineCRLF(int16_t* fileRef, const char* line) {
  if (line == nullptr) return;
  // Written after the line rather than into its buffer, which may be full.
  WriteListBytes(fileRef, line, static_cast<int32_t>(strnlen(line, kListLineSize)));
  // After a failed first write *fileRef is 0, so this call does nothing and no second alert
  // appears.
  WriteListBytes(fileRef, "\r\n", 2);
}

void WriteListBytes(int16_t* fileRef, const void* data, int32_t count) {
  if (fileRef == nullptr || *fileRef == 0 || count <= 0 || data == nullptr) return;
  ListOutput& out = ListOut();
  if (out.writeErr != 0) return;
  int32_t n = count;
  const tb::OSErr err = tb::FSWrite(*fileRef, &n, data);
  if (err == tb::noErr) return;
  // One alert; the file stays open for its owner, who discards what was written.
  out.writeErr = err;
  *fileRef = 0;
  if (&out.fileRef != fileRef) out.fileRef = 0;
  ErrorAlert(kListAlertList, kWriteErrItem, err);
}

void SpillListToFile() {
  ListOutput& out = ListOut();
  StopAlertInd(kListAlertList, kWindowFullItem, nullptr, 0, true);
  out.toFile = 1;
  // Set before the steps that can fail: each early return below leaves the listing stopped, and
  // only the last line clears it.
  out.stopped = 1;
  char fileName[32] = "";
  char title[32] = "";
  if (out.textWin != nullptr) GetWinFileName(out.textWin, fileName, title);
  unsigned char name[64] = {};
  const size_t n = strnlen(fileName, 31);
  name[0] = static_cast<unsigned char>(n);
  std::memcpy(name + 1, fileName, n);
  if (!PutFileDlg(kListTextKind, name, kSpillTitle)) return;  // refused: the listing stays stopped
  int32_t creator = 0, type = 0;
  GetFileKindInfo(kListTextKind, nullptr, nullptr, &creator, &type, nullptr);
  int16_t vol = 0;
  int32_t dirID = 0;
  GetDirRefLoc(kListTextKind, &vol, &dirID);
  int16_t ref = 0;
  if (!MyHOpenPutFile(vol, dirID, name, creator, type, &ref) || ref == 0) return;
  out.spillRef = ref;
  if (out.textWin != nullptr) {
    int16_t wref = ref;
    // The save gets a copy of the reference, so spillRef still identifies the file when a failure
    // sets wref to 0.
    SaveTextWinAsDos(out.textWin, &wref);
    if (wref == 0) {
      // The window's text could not be written (reported): the file goes, the listing stays stopped.
      out.writeErr = tb::ioErr;
      return;
    }
  }
  out.fileRef = ref;
  out.fileOpen = 1;
  out.stopped = 0;
}
