/*
 * Moves a part's contents between its file, plain text and the editor's rows. Script sections of a
 * part file are joined into one text under headings from a string list, and parameter descriptions
 * are written to and read from a list file in marked blocks. Export and import depend on the same
 * start mark, file name and row order, so a change to one side must be made to the other. A part's
 * data can also be put in a temporary part file, which then becomes the record's file.
 */
#include "library/editor/ed_texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "M/store/model_arrays.h"
#include "base/file_layer.h"
#include "base/string_lists.h"
#include "dialogs/error_alerts.h"
#include "library/editor/ed_save.h"
#include "library/editor/lib_part_open.h"
#include "library/editor/lib_sect_writers.h"
#include "library/lib_part_file.h"
#include "platform/toolbox/memory.h"

namespace ed_texts {
namespace {

constexpr int16_t kQZLTextList = 534;
constexpr int16_t kBatchTextList = 2520;
constexpr int16_t kQZLTextKind = 28;
constexpr int32_t kListLineMax = 254;
constexpr char kBlockStart[] = "######";
constexpr char kBlockEnd[] = "###End###";
constexpr char kNotFound[] = "  <-- Not found in parameter list.";

// The counter of the temporary part files' numbers.
long gTmpSymCounter = 0;

// A missing item gives an empty string, so a text built from it goes on without that heading.
std::string ListItem(int16_t list, int16_t index) {
  char buf[256] = "";
  if (!GetIndStr(buf, list, index)) return {};
  return buf;
}

// FSWrite takes the wanted count in n and returns the written count there, so a short write
// without an error is still reported as ioErr. A ref of 0 or an empty string counts as success.
int16_t WriteListBytes(int16_t ref, const std::string& s) {
  if (ref == 0 || s.empty()) return 0;
  int32_t n = static_cast<int32_t>(s.size());
  const tb::OSErr err = tb::FSWrite(ref, &n, s.data());
  if (err != tb::noErr) return err;
  return n == static_cast<int32_t>(s.size()) ? 0 : tb::ioErr;
}

std::string FileNameOf(const LibEditRec* r) {
  // The name is a Pascal string: its length is in byte 0 and the characters start at byte 1.
  return std::string(reinterpret_cast<const char*>(r->partFile.name + 1), r->partFile.name[0]);
}

// The rows after the separator that hold a parameter, in row order.
std::vector<int16_t> OwnParRows(const LibEditRec* r) {
  std::vector<int16_t> rows;
  // With sepRow 4 the walk starts at row 5, and with -1 at row 0. Lower values are raised to 0 so
  // the index can't be negative.
  for (int16_t i = static_cast<int16_t>(std::max<int16_t>(r->sepRow + 1, 0)); i < kEdRowCount; ++i) {
    if (r->rows[i].parOffset >= 0) rows.push_back(i);
  }
  return rows;
}

}  // namespace
}  // namespace ed_texts

// Fills in %s itself, so a format from a string list can't make printf read arguments that aren't
// there. "%s (%s)" with Door and Part gives "Door (Part)". If the format holds another code or the
// wrong number of %s, the names are joined by blanks: "Door Part".
void FormatNames(char* out, size_t room, const char* format, const char* const* args, int count) {
  if (out == nullptr || room == 0) return;
  std::string result;
  bool sound = format != nullptr;
  int used = 0;
  for (const char* p = format; sound && *p != '\0'; ++p) {
    if (*p != '%') {
      result += *p;
      continue;
    }
    if (p[1] == '%') {
      result += '%';
      ++p;
    } else if (p[1] == 's' && used < count) {
      result += args[used] != nullptr ? args[used] : "";
      ++used;
      ++p;
    } else {
      sound = false;
    }
  }
  if (!sound || used != count) {
    result.clear();
    for (int i = 0; i < count; ++i) {
      if (i > 0) result += ' ';
      result += args[i] != nullptr ? args[i] : "";
    }
  }
  // Text that is too long is cut so that the closing zero still fits in room.
  const size_t n = std::min(result.size(), room - 1);
  std::memcpy(out, result.data(), n);
  out[n] = '\0';
}

// Appends text if it is given, else the bytes of second. The closing zero of text is not copied,
// so the handle's size is the text's length, and having nothing to append is no error.
int16_t AppendToHdl(tb::Handle handle, const char* text, tb::Handle second) {
  if (handle == nullptr) return -1;
  const char* from = text;
  int32_t n = 0;
  if (text != nullptr) {
    n = static_cast<int32_t>(std::strlen(text));
  } else if (second != nullptr) {
    n = tb::GetHandleSize(second);
  }
  if (n <= 0) return 0;
  const int32_t had = tb::GetHandleSize(handle);
  tb::SetHandleSize(handle, had + n);
  if (tb::MemError() != tb::noErr || tb::GetHandleSize(handle) != had + n) return kLibPartNoMemory;
  // second is dereferenced only now, because resizing the first handle may move blocks in memory.
  std::memcpy(*handle + had, from != nullptr ? from : *second, static_cast<size_t>(n));
  return 0;
}

// Builds the text in a handle of its own and passes it to the caller only on success; on an error
// it is disposed of and textOut stays null. title is both read and written: a title passed in is
// used for the head line before it is replaced.
int16_t PartToQZLText(int16_t fileKind, const tb::FSSpec* spec, char* name, char* title, tb::Handle* textOut) {
  using namespace ed_texts;
  if (textOut == nullptr) return -1;
  *textOut = nullptr;
  if (spec == nullptr) return -1;
  tb::Handle text = tb::NewHandle(0);
  if (text == nullptr) return kLibPartNoMemory;
  char kindName[32] = "";
  GetFileKindInfo(fileKind, kindName, nullptr, nullptr, nullptr, nullptr);
  const std::string partTitle = title != nullptr && title[0] != '\0' ? title
                                : std::string(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
  char line[256] = "";
  const std::string headFormat = ListItem(kQZLTextList, 1);
  const char* args[] = {partTitle.c_str(), kindName};
  FormatNames(line, sizeof line, headFormat.c_str(), args, 2);
  int16_t err = AppendToHdl(text, line, nullptr);
  if (err == 0) err = AppendToHdl(text, "\r", nullptr);
  struct Piece {
    uint32_t tag;
    int16_t itemBefore;
  };
  // The order here is the order in the text. The first piece has no heading item because the head
  // line stands directly above it.
  const Piece pieces[] = {{kSect3DSC, 0}, {kSect2DSC, 2}, {kSectPRSC, 3}, {kSectUISC, 4}, {kSectVLSC, 5}};
  for (const Piece& p : pieces) {
    if (err != 0) break;
    if (p.itemBefore > 0) {
      err = AppendToHdl(text, ListItem(kQZLTextList, p.itemBefore).c_str(), nullptr);
      if (err == 0) err = AppendToHdl(text, "\r", nullptr);
    }
    tb::Handle sect = nullptr;
    if (err == 0) err = ReadPartSect(0, spec, p.tag, 0, &sect, nullptr);
    // A section read as null without an error adds nothing, but its heading is already written, so
    // the text keeps the same outline.
    if (err == 0 && sect != nullptr) {
      err = AppendToHdl(text, nullptr, sect);
      const int32_t n = tb::GetHandleSize(sect);
      // Makes the next heading start on a line of its own when the section doesn't end with a
      // return.
      if (err == 0 && n > 0 && (*sect)[n - 1] != '\r') err = AppendToHdl(text, "\r", nullptr);
    }
    if (sect != nullptr) tb::DisposeHandle(sect);
  }
  if (err == 0) {
    err = AppendToHdl(text, ListItem(kQZLTextList, 6).c_str(), nullptr);
    if (err == 0) err = AppendToHdl(text, "\r", nullptr);
  }
  if (err != 0) {
    tb::DisposeHandle(text);
    return err;
  }
  // Name and title of the text: the part's name up to its first dot, with the text kind's extension.
  char ext[16] = "";
  GetFileKindExt(kQZLTextKind, ext);
  auto withExt = [&](const std::string& base) {
    std::string b = base.substr(0, base.find('.'));
    const std::string e = ext[0] != '\0' ? std::string(".") + (ext[0] == '.' ? ext + 1 : ext) : std::string();
    // The result must fit in 31 characters plus a zero, and the base gives way, not the extension.
    // With an extension of 4 characters including its dot, a base of 30 is cut to 27.
    if (b.size() + e.size() > 31) b.resize(31 - std::min<size_t>(e.size(), 31));
    return b + e;
  };
  const std::string fileName(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
  // name and title must each have room for 32 bytes when they are passed.
  if (name != nullptr) std::snprintf(name, 32, "%s", withExt(fileName).c_str());
  if (title != nullptr) std::snprintf(title, 32, "%s", withExt(partTitle).c_str());
  *textOut = text;
  return 0;
}

void WriteBatchText(int16_t listRef, const char* docTitle, const char* fileName, tb::Handle text) {
  using namespace ed_texts;
  if (docTitle == nullptr || fileName == nullptr) return;
  char line[256] = "";
  // List item 10 takes both names and item 9 takes one, so equal names are not printed twice.
  if (std::strcmp(docTitle, fileName) != 0) {
    const char* args[] = {docTitle, fileName};
    FormatNames(line, sizeof line, ListItem(kBatchTextList, 10).c_str(), args, 2);
  } else {
    const char* args[] = {docTitle};
    FormatNames(line, sizeof line, ListItem(kBatchTextList, 9).c_str(), args, 1);
  }
  std::string out = std::string(line) + "\r\n";
  // The text is copied by its handle size, as it has no closing zero, and the handle still belongs
  // to the caller.
  if (text != nullptr) out.append(*text, static_cast<size_t>(tb::GetHandleSize(text)));
  out += "\r\n" + ListItem(kBatchTextList, 11) + "\r\n";
  WriteListBytes(listRef, out);
}

// Writes a start mark joined to the file name, one description per line, then the end mark. Lines
// have no row numbers, so ImportParDescs matches them by order alone.
void ExportParDescs(LibEditHdl rec, int16_t listRef) {
  using namespace ed_texts;
  if (rec == nullptr) return;
  const LibEditRec* r = *rec;
  std::string block = std::string(kBlockStart) + FileNameOf(r) + "\r\n";
  // A description may fill its field without a closing zero, so its length is limited to
  // kEdDescrMax.
  for (int16_t row : OwnParRows(r)) block += std::string(r->rows[row].descr, strnlen(r->rows[row].descr, kEdDescrMax)) + "\r\n";
  block += std::string(kBlockEnd) + "\r\n";
  WriteListBytes(listRef, block);
}

// Turns line ends into zeros, with a return and line feed pair counting as one end. "a", return,
// line feed, "b" becomes a, 0, b, 0. Empty lines survive as empty strings, which keeps the later
// lines on their rows.
tb::Handle MakeListText(const char* bytes, int32_t size) {
  if (bytes == nullptr || size < 0 || size > kEdListFileMax) return nullptr;
  std::vector<char> out;
  out.reserve(static_cast<size_t>(size) + 1);
  for (int32_t i = 0; i < size; ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      out.push_back('\0');
      if (i + 1 < size && bytes[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out.push_back('\0');
    } else {
      out.push_back(c);
    }
  }
  // Closes a last line that has no line end. Empty input becomes a single zero, which is one empty
  // line.
  if (out.empty() || out.back() != '\0') out.push_back('\0');
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(out.size()));
  if (h == nullptr) return nullptr;
  std::memcpy(*h, out.data(), out.size());
  return h;
}

void ImportParDescs(LibEditHdl rec, tb::Handle list) {
  using namespace ed_texts;
  if (rec == nullptr || list == nullptr) return;
  const int32_t size = tb::GetHandleSize(list);
  const std::string wanted = std::string(kBlockStart) + FileNameOf(*rec);
  // The lines, each a zero-terminated string inside the block (a last one without its zero ends
  // at the block's end).
  int32_t at = 0;
  // Reads the next line and moves at past its zero; false means the block is used up. The search
  // for the block and the reading of its rows share at, so reading goes on right below the start
  // mark.
  auto nextLine = [&](std::string* line) {
    if (at >= size) return false;
    const char* start = *list + at;
    const void* zero = std::memchr(start, '\0', static_cast<size_t>(size - at));
    const int32_t len = zero != nullptr ? static_cast<int32_t>(static_cast<const char*>(zero) - start) : size - at;
    // A long line is cut to kListLineMax, but at still moves by the full length, so the rest isn't
    // taken for another line.
    line->assign(start, static_cast<size_t>(std::min(len, kListLineMax)));
    at += len + 1;
    return true;
  };
  std::string line;
  bool found = false;
  while (!found && nextLine(&line)) found = line == wanted;
  if (!found) {
    PutReportWinLine((wanted + kNotFound).c_str());
    return;
  }
  LibEditRec* r = *rec;
  for (int16_t row : OwnParRows(r)) {
    // If the list has fewer lines than the part has rows, the remaining rows keep their
    // descriptions.
    if (!nextLine(&line)) break;
    // Another start mark ends the block too, so a block without its end mark can't take in lines
    // of the next part.
    if (line == kBlockEnd || line.rfind(kBlockStart, 0) == 0) break;
    std::snprintf(r->rows[row].descr, sizeof r->rows[row].descr, "%.*s", static_cast<int>(kEdDescrMax), line.c_str());
  }
}

// Returns true with no file made when a generated part has no binary data to keep. Otherwise the
// record is pointed at the new file only after it has been written and closed without an error.
bool MakeTmpSymFile(LibEditHdl rec, bool fromModel) {
  using namespace ed_texts;
  if (rec == nullptr) return false;
  bool append = false;
  // A generated part whose 3D came as text keeps no binary data; bodies a reading built do.
  if (fromModel && IsGeneratedPart(rec, &append) && !append && GetBodyNum() == 0) return true;
  tb::FSSpec target{};
  if (tb::FindFolder(0, tb::kTemporaryFolderType, true, &target.vRefNum, &target.parID) != tb::noErr) return false;
  char name[32] = "";
  std::snprintf(name, sizeof name, "TmpSym-%ld", ++gTmpSymCounter);
  target.name[0] = static_cast<unsigned char>(std::strlen(name));
  std::memcpy(target.name + 1, name, target.name[0]);
  // Removes a file of the same name left in the folder, which would make HCreate fail. The result
  // is ignored because usually there is none.
  tb::HDelete(target.vRefNum, target.parID, target.name);
  if (tb::HCreate(target.vRefNum, target.parID, target.name, (*rec)->creator, (*rec)->fileType) != tb::noErr) return false;
  int16_t ref = 0;
  if (tb::HOpenDF(target.vRefNum, target.parID, target.name, tb::fsRdWrPerm, &ref) != tb::noErr) {
    tb::HDelete(target.vRefNum, target.parID, target.name);
    return false;
  }
  int16_t err = 0;
  LibPartFileHeader header{};
  tb::Handle dir = nullptr;
  if (fromModel) {
    // The header named like the file, the binary 3D data after the directory, the directory.
    EdCurrentGuard keep;
    err = InitEditedPartHeader(&header, &dir, name, 0, rec);
    if (err == 0) {
      // Zeros reserve the room for header and directory, so the section lands behind them. The
      // real ones are written last, when the section's offset and length are known.
      std::vector<char> zeros(static_cast<size_t>(kLibHeaderSize + tb::GetHandleSize(dir)), 0);
      int32_t n = static_cast<int32_t>(zeros.size());
      err = tb::FSWrite(ref, &n, zeros.data());
    }
    const LibEditHooks& hooks = GetLibEditHooks();
    LibSectDirEntry entry{};
    if (err == 0) err = BeginLibSect(ref, &entry.offset, &entry.length);
    int32_t start = 0, end = 0;
    tb::GetFPos(ref, &start);
    // Without a hook to write the model there would be no 3D data, so this counts as a failure and
    // the file is deleted below.
    if (err == 0) err = hooks.writeBinModel != nullptr ? hooks.writeBinModel(ref) : kEdNoText;
    tb::GetFPos(ref, &end);
    entry.tag = kSect3DBN;
    entry.subIndex = 1;
    // The length is the distance between the two file positions: from 500 to 1700 it is 1200
    // bytes.
    if (err == 0) err = EndLibSect(ref, &entry, end - start, &header, dir, -1);
    if (err == 0) err = WriteLibPartDir(ref, &header, dir);
  } else {
    const tb::FSSpec source = (*rec)->partFile;
    // A record without a source file name fails as file not found.
    err = source.name[0] != 0 ? CopyLibSect(0, &source, 0, 0, ref, nullptr, false) : tb::fnfErr;
  }
  const tb::OSErr closed = tb::FSClose(ref);
  // A failed close may mean that data did not reach the disk, so it counts as a failure unless an
  // earlier error is already held.
  if (err == 0 && closed != tb::noErr) err = closed;
  tb::FlushVol(nullptr, target.vRefNum);
  if (err != 0) {
    if (dir != nullptr) tb::DisposeHandle(dir);
    tb::HDelete(target.vRefNum, target.parID, target.name);
    return false;
  }
  LibEditRec* r = *rec;
  if (fromModel) {
    // The old directory is released and the record becomes the owner of the new one, so dir must
    // not be disposed of here.
    if (r->sectDir != nullptr) tb::DisposeHandle(r->sectDir);
    r->sectDir = dir;
    r->fileHeader = header;
  }
  r->partFile = target;
  return true;
}

namespace ed_texts {
namespace {

// Passes no name or title, so the head line uses the file's own name and just the text handle
// comes back.
bool PartTextHook(const tb::FSSpec* spec, tb::Handle* textOut) {
  if (spec == nullptr) return false;
  char name[32];
  PStrToCName31(name, spec->name);
  const int16_t kind = GuessFileKind(name, 0, spec);
  return PartToQZLText(kind, spec, nullptr, nullptr, textOut) == 0;
}

}  // namespace
}  // namespace ed_texts

void InstallEdTexts() {
  // The whole table is fetched, one entry changed and the table set again, so hooks installed by
  // others remain.
  LibEditHooks hooks = GetLibEditHooks();
  hooks.partToQZLText = ed_texts::PartTextHook;
  SetLibEditHooks(hooks);
}
