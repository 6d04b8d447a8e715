/*
 * Builds a listing line by line in one global buffer and sends each finished line to a text window
 * or a file. OpenListOutput must succeed first; until then the functions that fill the line do
 * nothing. The Put functions place texts at columns counted from 1, and PutListLine sends the line
 * and empties it for the next. The keep flag of the last text decides whether a following text
 * that needs its space may cut it or has to move right. Saving a window's text and fetching unit
 * or part names do not use the line.
 */
#include "listing/list_output.h"

#include <algorithm>
#include <cstring>

#include "base/cursors.h"
#include "base/file_layer.h"
#include "base/locale_settings.h"
#include "base/number_texts.h"
#include "base/string_lists.h"
#include "dialogs/error_alerts.h"
#include "library/loaded_lib.h"
#include "listing/list_cells.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "windows/put_files.h"
#include "windows/text_win_cmds.h"
#include "windows/text_win_doc.h"

namespace {

// OpenListOutput and CloseListOutput keep both buffers allocated just while gListOutOpen is true,
// which is why the line functions test that flag before they touch the line.
ListOutput gListOut;
bool gListOutOpen = false;

constexpr int16_t kListTexts511 = 511;
constexpr int16_t kTimesSepItem = 28;
constexpr int16_t kRuleItem1 = 34;
constexpr int16_t kRuleItem2 = 35;
constexpr int16_t kPartNameList = 510;
constexpr int16_t kUnitList = 513;
constexpr int16_t kFileErrList = 709;
constexpr int16_t kSaveErrItem = 7;

int32_t ListOutLen() { return static_cast<int32_t>(std::strlen(gListOut.line)); }

// Counts no further than max + 1, so a result above max tells the caller that the text is too long
// without scanning all of it.
int32_t BoundedLen(const char* text, int32_t max) {
  return text == nullptr ? 0 : static_cast<int32_t>(strnlen(text, static_cast<size_t>(max) + 1));
}

// A string list item, empty when the list or the item is missing.
void ListIndStr(char* out, int16_t listId, int16_t item) {
  if (!GetIndStr(out, listId, item)) out[0] = '\0';
}

// Appends n bytes to the line when the line then stays within its limit; false (unchanged) otherwise.
bool AppendToLine(const char* text, int32_t n) {
  const int32_t len = ListOutLen();
  if (n <= 0) return true;
  if (len + n > kListLineMax) return false;
  std::memcpy(gListOut.line + len, text, static_cast<size_t>(n));
  gListOut.line[len + n] = '\0';
  return true;
}

// Appends to dst (nil: the line) when the result stays within its limit.
bool AppendBounded(char* dst, const char* text, int32_t n) {
  if (dst == nullptr) return gListOut.line != nullptr && AppendToLine(text, n);
  const int32_t len = BoundedLen(dst, kListTextSize - 1);
  if (len + n > kListTextSize - 1) return false;
  std::memcpy(dst + len, text, static_cast<size_t>(n));
  dst[len + n] = '\0';
  return true;
}

// The mark takes the place of the last character kept, so the result is n long including the mark:
// "Concrete" cut to 5 becomes "Conc" and the mark.
void CutLineTo(int32_t n) {
  gListOut.line[n] = '\0';
  // A zero mark would end the line early: the character stays then.
  if (n > 0 && TruncMark() != '\0') gListOut.line[n - 1] = TruncMark();
}

bool ListOutImperial() { return GetWorkingUnits().lengthUnit >= 5; }

// Appends n bytes to the window's text; false when the window cannot take them (nothing changed).
bool AppendToListWin(const char* text, int32_t n) {
  if (gListOut.textWin == nullptr || text == nullptr || n <= 0) return false;
  // The window takes a zero-terminated text: n bytes of it.
  char buf[kListLineSize + 1];
  // A longer text is cut to the buffer, which has one more byte for the terminator.
  const int32_t k = std::min<int32_t>(n, kListLineSize);
  std::memcpy(buf, text, static_cast<size_t>(k));
  buf[k] = '\0';
  return AppendTextWin(gListOut.textWin, buf, false);
}

}  // namespace

ListOutput& ListOut() { return gListOut; }
char* ListLine() { return gListOutOpen ? gListOut.line : nullptr; }
char TruncMark() { return GetLocaleChars().truncMark; }
bool IsListOutputOpen() { return gListOutOpen; }

bool OpenListOutput(tb::WindowPtr textWindow, int16_t fileRef) {
  if (gListOutOpen) CloseListOutput();
  // This resets every setting, so whatever a caller sets through ListOut() has to be set after
  // opening.
  gListOut = ListOutput{};
  gListOut.line = tb::NewPtrClear(kListLineSize);
  if (gListOut.line == nullptr) return false;
  gListOut.blanks = tb::NewPtr(kListLineSize);
  if (gListOut.blanks == nullptr) {
    tb::DisposePtr(gListOut.line);
    gListOut.line = nullptr;
    return false;
  }
  std::memset(gListOut.blanks, ' ', kListLineMax);
  gListOut.blanks[kListLineMax] = '\0';
  // The index used here and the carriage return added in PutListLine both need kListLineSize to be
  // at least kListLineMax + 2.
  gListOut.blanks[kListLineMax + 1] = '\0';
  gListOut.textWin = textWindow;
  gListOut.fileRef = fileRef;
  gListOutOpen = true;
  return true;
}

void CloseListOutput() {
  if (gListOut.spillRef != 0) {
    // The file the channel made when the window was full: kept when written whole.
    ClosePutFile(gListOut.spillRef, gListOut.writeErr == 0);
    gListOut.spillRef = 0;
  }
  // Pointers obtained from ListLine are dead after this. The window and fileRef are not closed
  // here.
  if (gListOut.line != nullptr) tb::DisposePtr(gListOut.line);
  if (gListOut.blanks != nullptr) tb::DisposePtr(gListOut.blanks);
  gListOut.line = nullptr;
  gListOut.blanks = nullptr;
  gListOut.textWin = nullptr;
  gListOutOpen = false;
}

void PutListText(int16_t column, const char* text, bool keep) {
  if (!gListOutOpen) return;
  const int32_t n = BoundedLen(text, kListLineMax);
  char* line = gListOut.line;
  const int32_t len = ListOutLen();
  const int32_t col = column;
  // The test allows one character more than the text itself needs, which leaves room for a
  // separating blank that pushes the text one place right. A text that is dropped still sets keep
  // for the next one.
  if (n == 0 || col + n > kListLineMax) {
    gListOut.keep = keep;
    SpinBusyCursor();
    return;
  }
  const bool prevKeep = gListOut.keep != 0;
  const bool textBlank = text[0] == ' ';
  const bool lastBlank = len > 0 && line[len - 1] == ' ';
  int32_t p = len;
  // Column 1 or less means no fixed place: the text goes straight after what the line holds,
  // without a separator.
  if (col <= 1) {
    if (len + n > kListLineMax) {
      gListOut.keep = keep;
      SpinBusyCursor();
      return;
    }
  } else if (len < col - 1) {
    // With 4 characters in the line and column 10, 5 blanks are added and the text starts at index
    // 9.
    std::memcpy(line + len, gListOut.blanks, static_cast<size_t>(col - 1 - len));
    line[col - 1] = '\0';
  } else if (len == col - 1) {
    // The old text ends right where the new one starts, so a blank is needed unless one side
    // already has it. With keep set the new text moves one place right; otherwise the old text
    // gives up a character.
    if (len > 0 && !lastBlank && !textBlank) {
      if (prevKeep) {
        p = len;
      } else if (len > 1) {
        // One character shorter, its last character the mark: the text keeps its column.
        CutLineTo(len - 1);
        p = len - 1;
      } else {
        // A single character cannot be shortened, so the mark replaces it and the text starts at
        // column 3 instead of 2.
        if (TruncMark() != '\0') line[0] = TruncMark();
        p = 1;
      }
      line[p] = ' ';
      line[p + 1] = '\0';
    }
  } else {
    // The old text reaches past the column. If it must be kept, the new text follows it and loses
    // its alignment.
    if (prevKeep) {
      if (len > 0 && !lastBlank && !textBlank) {
        if (len + 1 + n > kListLineMax) {
          gListOut.keep = keep;
          SpinBusyCursor();
          return;
        }
        line[len] = ' ';
        line[len + 1] = '\0';
      }
      p = len;
    } else {
      // The cut leaves space for one blank before the column: "Concrete" with a text at column 6
      // is cut to 4, the blank goes to index 4 and the text starts at index 5. For columns 2 and 3
      // the text lands one place further right, so that more of the old text remains.
      const int32_t cut = col > 3 ? col - 2 : col - 1;
      CutLineTo(cut);
      line[cut] = ' ';
      line[cut + 1] = '\0';
      p = cut;
    }
  }
  AppendToLine(text, n);
  gListOut.keep = keep;
  // p is where the gap or the new text begins. The first blank of the run around it becomes the
  // column mark and the other blanks stay, so the line keeps its width while the column border can
  // still be found.
  if (line[p] == ' ') {
    int32_t q = p - 1;
    while (q >= 0 && line[q] == ' ') --q;
    line[q + 1] = gListOut.colMark[0];
  }
  SpinBusyCursor();
}

void PutListTextRight(int16_t column, const char* text, bool keep) {
  const int32_t n = BoundedLen(text, kListLineMax);
  // The text ends just left of the column: "125" at column 20 starts at 17 and ends at 19. The
  // clamp keeps the 16-bit cast from wrapping.
  PutListText(static_cast<int16_t>(std::clamp<int32_t>(column - n, INT16_MIN, INT16_MAX)), text, keep);
}

void PutListTextCentre(int16_t column, const char* text, bool keep) {
  const int32_t n = BoundedLen(text, kListLineMax);
  // Five characters at column 20 start at 18 and end at 22.
  PutListText(static_cast<int16_t>(std::clamp<int32_t>(column - n / 2, INT16_MIN, INT16_MAX)), text, keep);
}

void PutListNumber(int16_t column, const char* text, bool keep) {
  if (text == nullptr) return;
  const int32_t n = BoundedLen(text, kListLineMax);
  // Aligned on the system's decimal character, which the value texts use.
  int16_t decimal = '.';
  GetDecimalChar(&decimal);
  const char* point = static_cast<const char*>(std::memchr(text, static_cast<char>(decimal & 0xFF), static_cast<size_t>(n)));
  // The decimal character lands at column - 1, and a number without one ends just before that
  // place. At column 20, "12.50" starts at 17 with its point at 19, and "12" takes 17 and 18, so
  // the whole digits line up.
  if (point != nullptr) {
    const int32_t i = static_cast<int32_t>(point - text);
    PutListTextRight(static_cast<int16_t>(std::clamp<int32_t>(column + n - (i + 1), INT16_MIN, INT16_MAX)), text, keep);
  } else {
    PutListTextRight(static_cast<int16_t>(column - 1), text, keep);
  }
  gListOut.keep = keep;
}

void ClearListLine() {
  if (gListOutOpen) gListOut.line[0] = '\0';
}

void FillListLine(char c, int16_t n) {
  if (!gListOutOpen) return;
  const int32_t k = std::clamp<int32_t>(n, 0, kListLineMax);
  std::memset(gListOut.line, c, static_cast<size_t>(k));
  gListOut.line[k] = '\0';
  // A zero character ends the line where it stands.
}

void SetListLine(const char* text) {
  if (!gListOutOpen) return;
  // A nil text has length 0 and therefore empties the line, while a text that is too long leaves
  // the old line standing.
  const int32_t n = BoundedLen(text, kListLineMax);
  if (n > kListLineMax) return;  // too long for the line: dropped
  if (n > 0) std::memcpy(gListOut.line, text, static_cast<size_t>(n));
  gListOut.line[n] = '\0';
}

void AppendListLine(const char* text) {
  if (!gListOutOpen) return;
  AppendToLine(text, BoundedLen(text, kListLineMax + 1));
}

void AppendCellSep() {
  if (gListOutOpen) AppendToLine(gListOut.cellSep, 1);
}

void PutListIndStr(bool append, int16_t listId, int16_t index) {
  if (!gListOutOpen) return;
  char text[kListTextSize];
  ListIndStr(text, listId, index);
  if (append) AppendListLine(text);
  else SetListLine(text);
}

void AppendColMarks(char* dst, int16_t n) {
  if (dst == nullptr && !gListOutOpen) return;
  const int32_t k = std::max<int32_t>(n, 0);
  const int32_t len = dst != nullptr ? BoundedLen(dst, kListTextSize - 1) : ListOutLen();
  const int32_t limit = dst != nullptr ? kListTextSize - 1 : kListLineMax;
  if (len + k > limit) return;  // would pass the end: dropped
  char* to = dst != nullptr ? dst : gListOut.line;
  std::memset(to + len, gListOut.colMark[0], static_cast<size_t>(k));
  to[len + k] = '\0';
}

char* AppendListUnit(char* dst, const char* unit) {
  if (unit == nullptr) return dst;
  // Leading blanks give way to one column mark, so "  m" is appended as the mark and "m"; a unit
  // of blanks alone adds nothing. The tab steps in for a zero mark, which would end the text.
  const char* u = unit;
  while (*u == ' ') ++u;
  if (*u == '\0') return dst;
  const int32_t n = BoundedLen(u, kListLineMax);
  char text[kListLineSize];
  text[0] = gListOut.colMark[0] != '\0' ? gListOut.colMark[0] : '\t';
  if (n + 1 > kListLineMax) return dst;
  std::memcpy(text + 1, u, static_cast<size_t>(n));
  AppendBounded(dst, text, n + 1);
  return dst;
}

char* AppendTimesSep(char* dst) {
  char sep[kListTextSize];
  ListIndStr(sep, kListTexts511, kTimesSepItem);
  const int32_t n = BoundedLen(sep, kListTextSize - 1);
  if (n == 0) return dst;
  const char mark = gListOut.colMark[0] != '\0' ? gListOut.colMark[0] : '\t';
  // Blanks at either end become column marks, so a separator such as " x " puts its sign into a
  // column of its own.
  if (sep[0] == ' ') sep[0] = mark;
  if (sep[n - 1] == ' ') sep[n - 1] = mark;
  AppendBounded(dst, sep, n);
  return dst;
}

void PutListLine() {
  if (!gListOutOpen) return;
  char* line = gListOut.line;
  // Once the user has broken off, further lines are discarded here without asking again for as
  // long as the flag stays set.
  if (gListOut.breakFlag != 0) {
    line[0] = '\0';
    return;
  }
  if (CheckUserBreak()) {
    gListOut.breakFlag = 1;
    line[0] = '\0';
    return;
  }
  if (gListOut.toFile == 0) {
    if (gListOut.textWin == nullptr) return;  // the line is kept
    const int32_t len = ListOutLen();
    bool taken = false;
    if (ListWinHasRoom(len)) {
      // The carriage return is in the buffer just for the window and is taken off again, because
      // the same line may still go to the file below.
      line[len] = '\r';
      line[len + 1] = '\0';
      taken = AppendToListWin(line, len + 1);
      line[len] = '\0';
    }
    // A window whose text cannot grow (no memory for it) is as full as one past its limit.
    if (!taken) SpillListToFile();
  }
  // toFile is tested again instead of in an else branch, so that a line the window refused can
  // reach the file in the same call once output has switched over.
  if (gListOut.toFile != 0 && gListOut.fileOpen != 0 && gListOut.fileRef != 0) WriteLineCRLF(&gListOut.fileRef, line);
  line[0] = '\0';
  gListOut.keep = 0;
  SpinBusyCursor();
}

void PutListRule(int16_t kind, int16_t length) {
  if (!gListOutOpen) return;
  char text[kListTextSize];
  ListIndStr(text, kListTexts511, kind == 1 ? kRuleItem1 : kRuleItem2);
  // The rule replaces whatever the line held, so pending text has to be sent with PutListLine
  // first.
  FillListLine(text[0] != '\0' ? text[0] : '-', length);
  PutListLine();
}

bool ListWinHasRoom(int32_t n) {
  if (gListOut.textWin == nullptr) return false;
  return TextWinHasRoom(n, 2147483647, gListOut.textWin);
}

void AppendListWin(const char* text, int32_t n) { AppendToListWin(text, n); }

void ShowListWinText() {
  if (gListOut.textWin == nullptr) return;
  SpinBusyCursor();
  if (TextDocHandle doc = GetTextDoc(gListOut.textWin); doc != nullptr) SyncTextSlice(doc);
  ActivateTextWin(gListOut.textWin, true);
  UpdateTextWin(gListOut.textWin);
  SpinBusyCursor();
}

int16_t SaveListTextAs(tb::WindowPtr textWindow, int16_t vRefNum, int32_t dirID, const unsigned char* name,
                       int16_t fileKind) {
  if (textWindow == nullptr || name == nullptr) return tb::paramErr;
  int32_t creator = 0, type = 0;
  GetFileKindInfo(fileKind, nullptr, nullptr, &creator, &type, nullptr);
  int16_t ref = 0;
  if (!MyHOpenPutFile(vRefNum, dirID, name, creator, type, &ref) || ref == 0) return tb::ioErr;  // reported
  // SaveTextWinAsDos gets the address of ref and may set it to 0, so this copy is what the file is
  // closed with.
  const int16_t put = ref;
  int16_t err = 0;
  if (fileKind == 34 || fileKind == 37) {
    err = WriteListTextFile(GetTextHandle(textWindow), ref, fileKind);
  } else if (!SaveTextWinAsDos(textWindow, &ref)) {
    err = tb::memFullErr;
  } else if (ref == 0) {
    // The write failed: reported and closed by the window's writer; the old file stays.
    ClosePutFile(put, false);
    return tb::ioErr;
  }
  const int16_t closeErr = ClosePutFile(put, err == 0);
  // An earlier write error takes precedence over the error from closing.
  if (err == 0) err = closeErr;
  if (err != 0) ErrorAlert(kFileErrList, kSaveErrItem, err);
  return err;
}

int16_t WriteListTextFile(tb::Handle text, int16_t fileRef, int16_t fileKind) {
  if (text == nullptr) return 0;
  const int32_t size = tb::GetHandleSize(text);
  if (size <= 0) return 0;
  // The work buffer: the text's size and some room, halved while memory is short.
  int32_t got = size + 100;
  char* buf = nullptr;
  while (got >= 8 && (buf = tb::NewPtr(got)) == nullptr) got /= 2;
  if (buf == nullptr) return tb::memFullErr;
  // A character adds at most two bytes, and the buffer is flushed as soon as used reaches usable.
  // So used never passes usable + 1, which the 4 spare bytes cover.
  const int32_t usable = got - 4;
  if (usable < 2) {
    tb::DisposePtr(buf);
    return tb::memFullErr;
  }
  const char mark = '\t';
  int16_t err = 0;
  int32_t used = 0;
  bool dropBlanks = false;
  auto flush = [&]() {
    int32_t n = used;
    // A failed write sets err, which ends the loop and skips the last flush.
    if (n > 0) err = tb::FSWrite(fileRef, &n, buf);
    used = 0;
  };
  tb::HLock(text);
  const char* src = *text;
  for (int32_t i = 0; i < size && err == 0; ++i) {
    const char c = src[i];
    // Blanks after a tab are the padding that PutListText left behind a tab used as column mark.
    // For "Wall", a tab, 4 blanks and "12", kind 34 writes 5 blanks between the words and keeps
    // the alignment; other kinds write the tab alone.
    if (dropBlanks && c == ' ') continue;
    dropBlanks = false;
    if (c == mark) {
      if (fileKind == 34) {
        buf[used++] = ' ';
      } else {
        buf[used++] = c;
        dropBlanks = true;
      }
    } else {
      buf[used++] = c;
      if (c == '\r') buf[used++] = '\n';
    }
    if (used >= usable) flush();
  }
  if (err == 0) flush();
  tb::HUnlock(text);
  tb::DisposePtr(buf);
  return err;
}

void GetListUnitTexts(char* volume, char* area, char* length, char* angle, char* volume2, char* area2) {
  if (volume != nullptr) GetListUnitText(volume, 10, 3);
  if (area != nullptr) GetListUnitText(area, 9, 2);
  if (length != nullptr) GetListUnitText(length, 11, 1);
  if (angle != nullptr) GetListUnitText(angle, 4, 4);
  // The second volume and area texts share the imperial items 10 and 9 with the first ones and
  // differ in the metric items alone.
  if (volume2 != nullptr) GetListUnitText(volume2, 10, 7);
  if (area2 != nullptr) GetListUnitText(area2, 9, 6);
}

void GetListUnitText(char* out, int16_t imperialItem, int16_t metricItem) {
  if (out == nullptr) return;
  char text[kListTextSize];
  ListIndStr(text, kUnitList, ListOutImperial() ? imperialItem : metricItem);
  // At most 11 bytes are copied, so out needs room for 12.
  const size_t n = strnlen(text, 11);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

void GetLibPartListName(int32_t partIndex, int16_t kind, char* out) {
  if (out == nullptr) return;
  out[0] = '\0';
  LoadedLibPartInfo info{};
  // Part numbers start at 1. A loaded part with an empty title skips the texts by kind and ends at
  // kNoPartTitle, as does an unloaded part of a kind other than 1 or 2.
  if (partIndex >= 1 && partIndex <= CountLoadedLibParts() && GetLoadedLibPart(partIndex, &info)) {
    const size_t n = strnlen(info.title, kLibTitleMax);
    std::memcpy(out, info.title, n);
    out[n] = '\0';
  } else if (kind == 1 || kind == 2) {
    ListIndStr(out, kPartNameList, kind == 1 ? 3 : 5);
  }
  if (out[0] == '\0') std::strcpy(out, kNoPartTitle);
}
