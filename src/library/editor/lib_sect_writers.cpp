/*
 * Writes the current editor's part out as a library part file, section by section. Each section
 * writer starts with BeginLibSect, puts its data at the end of the file and closes with
 * EndLibSect, which either enters the section in the new directory or cuts it off again when
 * nothing was written. Scripts and parameters come from the editor record, while scripts it does
 * not hold and binary sections are copied from the part's source file. WriteTempLibPart runs the
 * whole sequence: room for header and directory first, the sections next, the finished directory
 * last. The writers find their record through the current editor, so the right editor must be
 * current before any of them is called.
 */
#include "library/editor/lib_sect_writers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "base/file_layer.h"
#include "base/number_parsing.h"
#include "base/number_texts.h"
#include "base/string_compare.h"
#include "base/string_lists.h"
#include "database/par_records.h"
#include "library/editor/ed_runs.h"
#include "library/editor/edit_par_list.h"
#include "library/lib_lookup.h"
#include "library/lib_part_data.h"
#include "platform/emulation/te_text.h"
#include "platform/toolbox/memory.h"
#include "windows/doc_titles.h"
#include "windows/text_win_doc.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

// The pointer leads into a relocatable block and can go stale when memory is allocated, which is
// why the writers fetch it again after such calls instead of keeping it.
LibEditRec* WriterRec() {
  LibEditHdl h = CurEdRec();
  return h != nullptr ? *h : nullptr;
}

// These part kinds get neither a 3D script nor a 3D binary section; kind 7 lies between them but
// does have both.
bool HasNoSolid(int16_t kind) { return kind == 6 || (kind >= 8 && kind <= 12); }

// A size of zero or less counts as success with nothing written, so callers need not test for
// empty blocks. A short write that reports no error is turned into ioErr.
int16_t WriteSectBytes(int16_t refNum, const void* data, int32_t size) {
  if (size <= 0) return 0;
  int32_t n = size;
  const tb::OSErr err = tb::FSWrite(refNum, &n, data);
  if (err != tb::noErr) return err;
  return n == size ? 0 : tb::ioErr;
}

// The source file of the current editor, when it has one.
bool WriterSourceSpec(tb::FSSpec* out) {
  LibEditRec* r = WriterRec();
  // File names are Pascal strings, so a zero length byte means that the part has no file yet.
  if (r == nullptr || r->partFile.name[0] == 0) return false;
  *out = r->partFile;
  return true;
}

// Looks in the directory kept in the record, not in the file itself. An entry without data counts
// as missing, and entryOut is left alone unless the answer is true.
bool WriterSourceHas(uint32_t tag, uint8_t subIndex, LibSectDirEntry* entryOut) {
  LibEditRec* r = WriterRec();
  if (r == nullptr || r->sectDir == nullptr) return false;
  LibSectDirEntry e{};
  if (!FindLibSect(tag, subIndex, r->sectDir, &e) || e.length <= 0) return false;
  if (entryOut != nullptr) *entryOut = e;
  return true;
}

// Copies a section of the source under a sub-index of its own into the new file.
int16_t CopySourceSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory, uint32_t tag,
                       uint8_t fromSub, uint8_t toSub, uint8_t flags) {
  // A part without a source file has nothing to copy, which is success and leaves the new file as
  // it was.
  tb::FSSpec src{};
  if (!WriterSourceSpec(&src)) return 0;
  LibSectDirEntry entry{};
  int32_t len = 0;
  int16_t err = BeginLibSect(refNum, &entry.offset, &entry.length);
  if (err != 0) return err;
  entry.tag = tag;
  entry.subIndex = toSub;
  entry.flags = flags;
  int32_t copied = 0;
  // Source reference 0 makes CopyLibSect open the source file and close it again itself.
  err = CopyLibSect(0, &src, tag, fromSub, refNum, &copied, true);
  if (err != 0) copied = 0;
  len = copied;
  // Called after a failed copy too: the length is 0 then, so the section just begun is taken off
  // the file. The copy's error wins over the one from here.
  const int16_t end = EndLibSect(refNum, &entry, len, header, directory, -1);
  return err != 0 ? err : end;
}

// Takes pending edits of a script window into its text.
void TakeWinEdits(int16_t slot) {
  LibEditRec* r = WriterRec();
  if (r == nullptr) return;
  tb::WindowPtr w = r->subWins[slot];
  // The window list is asked first, so a pointer to a window that is no longer listed is not
  // passed on to the text calls.
  if (w != nullptr && GetWinListIndex(w) >= 0 && IsTextWin(w)) StoreTextWinSlice(w);
}

// A nil text and an empty one differ. Nil means the editor holds no text for this script, so the
// source file's section is copied unchanged; an empty handle means the script has no content, and
// no section is written even if the source has one. The script's flags come from the record in
// either case.
int16_t WriteTextSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory, uint32_t tag, int16_t slot,
                      tb::Handle LibEditRec::*text, int16_t flagIndex) {
  TakeWinEdits(slot);
  // Fetched only after the pending edits are stored, so that the text handle read below is the
  // updated one.
  LibEditRec* r = WriterRec();
  if (r == nullptr) return -1;
  const uint8_t flags = r->scriptFlags[flagIndex];
  tb::Handle h = r->*text;
  if (h == nullptr) return WriterSourceHas(tag, 0, nullptr) ? CopySourceSect(refNum, header, directory, tag, 0, 0, flags) : 0;
  if (tb::GetHandleSize(h) <= 0) return 0;
  LibSectDirEntry entry{};
  int16_t err = BeginLibSect(refNum, &entry.offset, &entry.length);
  if (err != 0) return err;
  entry.tag = tag;
  entry.flags = flags;
  int32_t len = 0;
  err = WriteTextHdlAsDos(refNum, h, &len);
  if (err != 0) len = 0;
  const int16_t end = EndLibSect(refNum, &entry, len, header, directory, -1);
  return err != 0 ? err : end;
}

// Values are stored in single precision, and copied bytewise because the target is a plain byte
// buffer.
void PutParFloat(uint8_t* at, double v) {
  const float f = static_cast<float>(v);
  std::memcpy(at, &f, 4);
}

}  // namespace

// Makes the header and directory of the new file; the caller disposes of the directory.
int16_t InitEditedPartHeader(LibPartFileHeader* header, tb::Handle* directory, const char* name, int32_t extraCount,
                             LibEditHdl rec) {
  if (rec == nullptr) return -1;
  const int16_t err = InitLibPartHeader(header, directory, name, (*rec)->partKind, extraCount);
  if (err != 0) return err;
  // A part with another creator keeps the kind code and owner creator of the header it was loaded
  // with, in place of those InitLibPartHeader derives from the part kind.
  if ((*rec)->creator != kLibEdCreator) {
    header->kindCode = (*rec)->fileHeader.kindCode;
    header->ownerCreator = (*rec)->fileHeader.ownerCreator;
  }
  return 0;
}

// Closes a section begun with BeginLibSect. It must be the last thing in the file, because an
// empty or failed one is removed by cutting the file at its start, and that returns 0: an absent
// section is no error.
int16_t EndLibSect(int16_t refNum, LibSectDirEntry* entry, int32_t written, LibPartFileHeader* header,
                   tb::Handle directory, int16_t headVersion) {
  if (entry == nullptr) return -1;
  if (written <= 0) {
    tb::SetEOF(refNum, entry->offset);
    tb::SetFPos(refNum, tb::fsFromStart, entry->offset);
    return 0;
  }
  // The length already holds what BeginLibSect put there, so the data is added to it, not
  // assigned.
  entry->length += written;
  if (!AddLibSectDir(*entry, header, directory)) return -1;
  return PutLibSectHead(refNum, *entry, headVersion);
}

// Copies one section, or the whole file for tag 0, to the current position of dstRef. A source
// reference passed in stays open; one opened here is closed here. On failure the target is cut
// back to where it stood and *lengthOut stays 0.
int16_t CopyLibSect(int16_t srcRef, const tb::FSSpec* source, uint32_t tag, uint8_t subIndex, int16_t dstRef,
                    int32_t* lengthOut, bool checkHead) {
  if (lengthOut != nullptr) *lengthOut = 0;
  int32_t start = 0;
  tb::OSErr err = tb::GetFPos(dstRef, &start);
  if (err != tb::noErr) return err;
  int16_t ref = srcRef;
  if (ref == 0) {
    if (source == nullptr) return tb::paramErr;
    err = tb::HOpenDF(source->vRefNum, source->parID, source->name, tb::fsRdPerm, &ref);
    if (err != tb::noErr) return err;
  }
  int16_t result = 0;
  int32_t offset = 0, length = 0;
  if (tag == 0) {
    result = tb::GetEOF(ref, &length);
  } else {
    LibSectDirEntry req{};
    req.tag = tag;
    req.subIndex = subIndex;
    LibPartFileHeader header{};
    result = ReadLibPartHeader(ref, &header, 1, &req, checkHead);
    if (result == 0) {
      offset = req.offset;
      length = req.length;
      // Without the head check the entry still spans the section's own head in files that have
      // heads, so it is stepped over here and only the data is copied.
      if (!checkHead && header.version >= kLibHeadsVersion && length >= kLibSectHeadSize) {
        offset += kLibSectHeadSize;
        length -= kLibSectHeadSize;
      }
      int32_t eof = 0;
      tb::GetEOF(ref, &eof);
      // Compared by subtraction because offset + length could overflow. With a file of 1000 bytes
      // and offset 900, a length of 150 exceeds the 100 left and is refused; offset > eof is
      // tested first, so the difference is not negative.
      if (length < 0 || offset < 0 || offset > eof || length > eof - offset) result = kLibPartBadFrame;
    }
  }
  if (result == 0 && length > 0) result = CopyForkBytes(ref, dstRef, offset, start, length);
  if (srcRef == 0) tb::FSClose(ref);
  if (result != 0) {
    tb::SetEOF(dstRef, start);
    tb::SetFPos(dstRef, tb::fsFromStart, start);
    return result;
  }
  if (lengthOut != nullptr) *lengthOut = length > 0 ? length : 0;
  return 0;
}

// Writes a converted copy of the text and reports the converted length, which can differ from the
// handle's size. A nil or too large text gives kEdNoText before anything is written.
int16_t WriteTextHdlAsDos(int16_t refNum, tb::Handle text, int32_t* lengthOut) {
  if (lengthOut != nullptr) *lengthOut = 0;
  if (text == nullptr) return kEdNoText;
  const int32_t size = tb::GetHandleSize(text);
  if (size > kEdMaxTextSize) return kEdNoText;
  for (int32_t i = 0; i < size; ++i) {
    // This changes the caller's text itself, not a copy: zero bytes become spaces in the editor
    // too.
    if ((*text)[i] == '\0') (*text)[i] = ' ';
  }
  int32_t n = 0;
  tb::Handle dos = emu::CreateDOSText(*text, size, &n);
  if (dos == nullptr) return kLibPartNoMemory;
  const int16_t err = WriteSectBytes(refNum, *dos, n);
  tb::DisposeHandle(dos);
  if (err == 0 && lengthOut != nullptr) *lengthOut = n;
  return err;
}

// With binary 3D saving on, the 3D view open and both out arguments given, the script is swapped
// for a short generated one that calls the binary body. The old text then goes to the caller
// through oldTextOut, and convertedOut tells that the swap took place. With nil outs the script is
// written as it stands.
int16_t Write3DSCSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory, tb::Handle* oldTextOut,
                      bool* convertedOut) {
  LibEditRec* r = WriterRec();
  if (r == nullptr) return -1;
  if (HasNoSolid(r->partKind)) return 0;
  if (SaveAsBinary3D() && r->subWins[kEdSub3DView] != nullptr && oldTextOut != nullptr && convertedOut != nullptr) {
    *oldTextOut = r->script3D;
    tb::Handle fresh = tb::NewHandle(0);
    if (fresh == nullptr) return kLibPartNoMemory;
    // Write3DScaleText appends to the record's script, so the empty handle has to be in place
    // before it runs.
    WriterRec()->script3D = fresh;
    Write3DScaleText(true, refNum, 0, 0);
    // The generated script can refer to V_SCALE, so the parameter is added now, ahead of
    // WritePARDSect writing the records.
    AddVScalePar();
    *convertedOut = true;
  }
  return WriteTextSect(refNum, header, directory, kSect3DSC, kEdSub3DScript, &LibEditRec::script3D, kEdFlag3D);
}

int16_t Write2DSCSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory) {
  return WriteTextSect(refNum, header, directory, kSect2DSC, kEdSub2DScript, &LibEditRec::script2D, kEdFlag2D);
}

int16_t WritePRSCSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory) {
  return WriteTextSect(refNum, header, directory, kSectPRSC, kEdSubPropScript, &LibEditRec::scriptProp, kEdFlagProp);
}

int16_t WriteUISCSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory) {
  return WriteTextSect(refNum, header, directory, kSectUISC, kEdSubUIScript, &LibEditRec::scriptUI, kEdFlagUI);
}

// Splits the five nominal sizes into numbers and leftover texts. A text that reads as a number
// goes to values and leaves an empty string in the block; one that does not read leaves 0 in
// values and is kept as text, so the block holds five strings in order.
void ParseNominalTexts(const char* texts, float values[5], tb::Handle* blockOut) {
  if (blockOut != nullptr) *blockOut = nullptr;
  std::vector<char> block;
  for (int i = 0; i < kEdNominalTexts; ++i) {
    char t[kEdNominalTextSize];
    std::memcpy(t, texts + i * kEdNominalTextSize, sizeof t);
    t[kEdNominalTextSize - 1] = '\0';
    values[i] = 0;
    if (t[0] == '\0') {
      block.push_back('\0');
      continue;
    }
    double v = 0;
    const bool reads = GetWorkingUnits().lengthUnit < 5 ? StrToNum(t, &v, true, true) : StrToLength(t, &v);
    if (reads) {
      values[i] = static_cast<float>(v);
      block.push_back('\0');
    } else {
      block.insert(block.end(), t, t + std::strlen(t) + 1);
    }
  }
  // Five bytes are five empty strings, so there is no text to keep and no block is made.
  if (block.size() <= 5 || blockOut == nullptr) return;
  // Padded to a multiple of 8. If only the third text fails to read and is "abc", the block is 1 +
  // 1 + 4 + 1 + 1 = 8 bytes and stays so; "abcd" gives 9 and grows to 16.
  block.resize((block.size() + 7) / 8 * 8, '\0');
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(block.size()));
  if (h == nullptr) return;
  std::memcpy(*h, block.data(), block.size());
  *blockOut = h;
}

// Writes a 96-byte head, the parameter records, their descriptions and the unread nominal texts,
// in that order. It also tidies the live editor: records without a name are removed from the
// record block and their rows cleared. *writtenOut is set only when all blocks were written.
int16_t WriteParData(int16_t refNum, int32_t* writtenOut) {
  if (writtenOut != nullptr) *writtenOut = 0;
  LibEditRec* r = WriterRec();
  if (r == nullptr || r->pars == nullptr) return -1;
  float nominal[5] = {};
  tb::Handle valueTexts = nullptr;
  if ((r->partKind == 1 || r->partKind == 2) && r->nominalTexts != nullptr &&
      tb::GetHandleSize(r->nominalTexts) >= kEdNominalTexts * kEdNominalTextSize) {
    // Copied out of the handle first, since parsing allocates memory and the block could move
    // meanwhile.
    std::vector<char> texts(*r->nominalTexts, *r->nominalTexts + kEdNominalTexts * kEdNominalTextSize);
    ParseNominalTexts(texts.data(), nominal, &valueTexts);
  }
  r = WriterRec();
  // The records, nameless ones removed; the descriptions gathered as they go.
  std::vector<char> descs;
  bool anyUser = false;
  int16_t count = 0;
  int32_t size = tb::GetHandleSize(r->pars);
  const int32_t sizeBefore = size;
  int32_t off = 0;
  while (off < size) {
    const int32_t len = ParRecordLength(*r->pars, size, off);
    // A record whose length cannot be told ends the walk, and recordLength then stops just before
    // it.
    if (len < 1) break;
    if (ParRecordName(*r->pars + off)[0] == '\0') {
      const int16_t row = FindParRow(off);
      if (row >= 0) ClearParRow(row);
      // The later rows' offsets must follow the bytes moved down. With records at 0, 40 and 80 and
      // the one at 40 nameless, the record at 80 moves to 40; off stays at 40, so it is looked at
      // next.
      ShiftParOffsets(off, -len);
      std::memmove(*r->pars + off, *r->pars + off + len, static_cast<size_t>(size - off - len));
      size -= len;
      continue;
    }
    const int16_t row = FindParRow(off);
    // Records without a row, or with a row before sepRow, get an empty description. The entry is
    // still needed, because descriptions are matched to records by position alone.
    if (row < 0 || row < r->sepRow) {
      descs.push_back('\0');
    } else {
      anyUser = true;
      const char* d = r->rows[row].descr;
      descs.insert(descs.end(), d, d + strnlen(d, kEdDescrMax));
      descs.push_back('\0');
    }
    ++count;
    off += len;
  }
  const int32_t recordLength = off;
  if (size != sizeBefore) tb::SetHandleSize(r->pars, size);
  r = WriterRec();
  // When no record lies at or after sepRow, the list would be empty strings only and is dropped
  // altogether.
  if (!anyUser) descs.clear();
  if (!descs.empty()) descs.resize((descs.size() + 7) / 8 * 8, '\0');
  const int32_t descLength = static_cast<int32_t>(descs.size());
  const int32_t valueLength = valueTexts != nullptr ? tb::GetHandleSize(valueTexts) : 0;
  uint8_t head[96] = {};
  const int16_t order = kLibOwnOrder;
  std::memcpy(head, &order, 2);
  head[2] = static_cast<uint8_t>(kLibFileVersion);
  head[3] = EdOptByte(r);
  const int16_t optBits = EdOptBits(r);
  std::memcpy(head + 4, &optBits, 2);
  // Nominal values 1 to 4 go to offsets 8, 12, 16 and 20; value 0 is stored apart from them, at
  // 28.
  for (int i = 1; i <= 4; ++i) PutParFloat(head + 4 + i * 4, nominal[i]);
  const int32_t layers = EdSymLayers(r);
  std::memcpy(head + 24, &layers, 4);
  PutParFloat(head + 28, nominal[0]);
  std::memcpy(head + 34, &count, 2);
  std::memcpy(head + 36, &recordLength, 4);
  std::memcpy(head + 40, &descLength, 4);
  // Offsets count from the start of the head and are 0 for an absent block. With 200 bytes of
  // records and 16 of descriptions, the descriptions start at 296 and the value texts at 312.
  const int32_t descOffset = descLength > 0 ? 96 + recordLength : 0;
  std::memcpy(head + 44, &descOffset, 4);
  std::memcpy(head + 48, &valueLength, 4);
  const int32_t valueOffset = valueLength > 0 ? 96 + recordLength + descLength : 0;
  std::memcpy(head + 52, &valueOffset, 4);
  int16_t err = WriteSectBytes(refNum, head, 96);
  if (err == 0) {
    // The block must not move while the file call reads from its bare pointer.
    tb::HLock(r->pars);
    err = WriteSectBytes(refNum, *r->pars, recordLength);
    tb::HUnlock(WriterRec()->pars);
  }
  if (err == 0) err = WriteSectBytes(refNum, descs.data(), descLength);
  if (err == 0 && valueTexts != nullptr) err = WriteSectBytes(refNum, *valueTexts, valueLength);
  if (valueTexts != nullptr) tb::DisposeHandle(valueTexts);
  if (err == 0 && writtenOut != nullptr) *writtenOut = 96 + recordLength + descLength + valueLength;
  return err;
}

// Unlike the other writers here, it hands EndLibSect the file version for the section head instead
// of -1.
int16_t WritePARDSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory) {
  LibSectDirEntry entry{};
  int16_t err = BeginLibSect(refNum, &entry.offset, &entry.length);
  if (err != 0) return err;
  entry.tag = kSectPARD;
  int32_t len = 0;
  err = WriteParData(refNum, &len);
  if (err != 0) len = 0;
  const int16_t end = EndLibSect(refNum, &entry, len, header, directory, kLibFileVersion);
  return err != 0 ? err : end;
}

// The main 3D body may lie under sub-index 0 or 1; 0 is tried first, and *subIndexOut changes only
// when one is found.
bool FindMain3DBN(uint8_t* subIndexOut) {
  for (uint8_t sub : {uint8_t{0}, uint8_t{1}}) {
    if (WriterSourceHas(kSect3DBN, sub, nullptr)) {
      if (subIndexOut != nullptr) *subIndexOut = sub;
      return true;
    }
  }
  return false;
}

// Writes the main 3D body, either made from the model by the installed hook or copied from the
// source. It ends up under sub-index 1 both ways, even if the source had it under 0. Without a
// model and without a source body nothing is written.
int16_t Write3DBNSect(int16_t refNum, LibPartFileHeader* header, tb::Handle directory, bool fromModel) {
  LibEditRec* r = WriterRec();
  if (r == nullptr) return -1;
  if (HasNoSolid(r->partKind)) return 0;
  uint8_t sub = 0;
  const bool found = FindMain3DBN(&sub);
  if (!fromModel && !found) return 0;
  if (!fromModel) return CopySourceSect(refNum, header, directory, kSect3DBN, sub, 1, 0);
  LibSectDirEntry entry{};
  int16_t err = BeginLibSect(refNum, &entry.offset, &entry.length);
  if (err != 0) return err;
  entry.tag = kSect3DBN;
  entry.subIndex = 1;
  int32_t start = 0, end = 0;
  tb::GetFPos(refNum, &start);
  const LibEditHooks& hooks = GetLibEditHooks();
  // A missing hook counts as a failure, and every failure of this step is reported as 1.
  err = hooks.writeBinModel != nullptr ? hooks.writeBinModel(refNum) : kEdNoText;
  if (err != 0) err = 1;
  tb::GetFPos(refNum, &end);
  // The hook returns only an error code, so the data length is taken from the file position before
  // and after it.
  const int16_t done = EndLibSect(refNum, &entry, err == 0 ? end - start : 0, header, directory, -1);
  return err != 0 ? err : done;
}

namespace {

// Walks the source's directory, not the new one, and copies each section of the tag with data and
// a sub-index of at least minSub, keeping sub-index and flags. The first error ends the walk.
int16_t CopyAllOfTag(int16_t refNum, LibPartFileHeader* header, tb::Handle directory, uint32_t tag, int32_t minSub) {
  LibEditRec* r = WriterRec();
  if (r == nullptr || r->sectDir == nullptr) return 0;
  const int32_t n = tb::GetHandleSize(r->sectDir) / kLibDirEntrySize;
  for (int32_t i = 0; i < n; ++i) {
    LibSectDirEntry e{};
    // The record is fetched anew in each round, as the copy before may have moved it.
    std::memcpy(&e, *WriterRec()->sectDir + i * kLibDirEntrySize, sizeof e);
    if (e.tag != tag || e.length <= 0 || e.subIndex < minSub) continue;
    const int16_t err = CopySourceSect(refNum, header, directory, tag, e.subIndex, e.subIndex, e.flags);
    if (err != 0) return err;
  }
  return 0;
}

}  // namespace

int16_t CopyExtra3DBNSects(int16_t refNum, LibPartFileHeader* header, tb::Handle directory) {
  // Sub-indexes 0 and 1 belong to the main body, which Write3DBNSect writes; starting at 2 keeps
  // it from being written twice.
  return CopyAllOfTag(refNum, header, directory, kSect3DBN, 2);
}

int16_t CopyQZLPSects(int16_t refNum, LibPartFileHeader* header, tb::Handle directory) {
  return CopyAllOfTag(refNum, header, directory, kSectQZLP, 0);
}

// Converts the text to TextEdit form and adds it to the 3D script. It reports no failure: without
// a script or enough memory the script stays as it was.
void Append3DText(const char* text) {
  LibEditRec* r = WriterRec();
  if (r == nullptr || r->script3D == nullptr || text == nullptr) return;
  int32_t n = 0;
  tb::Handle tew = emu::CreateTEWText(text, -1, &n);
  if (tew == nullptr) return;
  tb::Handle h = WriterRec()->script3D;
  const int32_t had = tb::GetHandleSize(h);
  tb::SetHandleSize(h, had + n);
  if (tb::MemError() == tb::noErr) std::memcpy(*h + had, *tew, static_cast<size_t>(n));
  tb::DisposeHandle(tew);
}

// Appends the script lines that stretch the binary body to the part's A and B. A body 0.9 wide
// gives MULX A/0.900000, so with A at 1.8 it is doubled. The size comes from x and y, for doors
// and windows with useAB from the parameters when either is near zero, and after that from the
// symbol's extent.
void Write3DScaleText(bool useAB, int16_t refNum, double x, double y) {
  (void)refNum;  // names the file in a generated part's text
  LibEditRec* r = WriterRec();
  if (r == nullptr || r->script3D == nullptr) return;
  const bool doorOrWindow = r->partKind == 1 || r->partKind == 2;
  if (doorOrWindow && useAB && (std::abs(x) < 0.0001 || std::abs(y) < 0.0001) && r->pars != nullptr) {
    x = GetLetterPar(r->pars, tb::GetHandleSize(r->pars), 'A', 2);
    y = GetLetterPar(r->pars, tb::GetHandleSize(r->pars), 'B', 2);
  }
  // The sizes become divisors in the script, so one still near zero is replaced by the extent, or
  // by 1 where that is near zero too.
  if (std::abs(x) < 0.0001 || std::abs(y) < 0.0001) {
    double w = 0, d = 0;
    const LibEditHooks& hooks = GetLibEditHooks();
    if (hooks.symbolExtent == nullptr || !hooks.symbolExtent(CurEdWin(), &w, &d)) w = d = 0;
    x = std::abs(w) < 0.0001 ? 1.0 : w;
    y = std::abs(d) < 0.0001 ? 1.0 : d;
  }
  r = WriterRec();
  const int32_t had = tb::GetHandleSize(r->script3D);
  // The stored script ends its lines with a carriage return; if the last line is open, a break
  // goes first so that MULX starts a line of its own.
  const bool needBreak = had > 0 && (*r->script3D)[had - 1] != '\r';
  char line[128];
  std::snprintf(line, sizeof line, needBreak ? "\n%s%12.6f\n" : "%s%12.6f\n", "MULX\tA/", x);
  Append3DText(line);
  std::snprintf(line, sizeof line, "%s%12.6f\n", "MULY\tB/", y);
  Append3DText(line);
  // Doors and windows are turned by -90 degrees about X; other kinds are scaled in height by
  // V_SCALE instead.
  Append3DText(doorOrWindow ? "ROTX -90\n" : "MULZ\tV_SCALE\r\n");
  Append3DText("BINARY 1,1\n");
}

// The string is cut to kEdDescrMax before blanks are trimmed, so out needs kEdDescrMax + 1 bytes.
// It is empty when the list has no such string.
void GetShortIndStr(int16_t listId, int16_t index, char* out) {
  char buf[256] = "";
  out[0] = '\0';
  if (!GetIndStr(buf, listId, index)) return;
  buf[kEdDescrMax] = '\0';
  const char* s = buf;
  while (*s == ' ' || *s == '\t') ++s;
  size_t n = std::strlen(s);
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
  std::memcpy(out, s, n);
  out[n] = '\0';
}

// Only part kinds 3, 4 and 7 get the parameter; its value of 1.0 leaves the height unchanged.
void AddVScalePar() {
  LibEditRec* r = WriterRec();
  if (r == nullptr || (r->partKind != 3 && r->partKind != 4 && r->partKind != 7)) return;
  char descr[32] = "";
  GetShortIndStr(2050, 26, descr);
  AddParRow(4, "V_SCALE", 1.0, descr);
}

// Accepts names of 1 to 31 bytes, which fit the 32-byte buffers, without path separators and other
// than "." and "..", so the file stays within the temporary folder.
bool IsSafeTempName(const char* name) {
  if (name == nullptr) return false;
  const size_t n = strnlen(name, 64);
  if (n == 0 || n > 31) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (size_t i = 0; i < n; ++i) {
    if (name[i] == '/' || name[i] == ':' || name[i] == '\\') return false;
  }
  return true;
}

// Compares volume, folder and name, the name without case, so "Chair" and "CHAIR" in one folder
// count as the same file.
bool IsOpenEditorsFile(const tb::FSSpec& spec) {
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    if (GetWinKind(w) != kEditorWinKind) continue;
    LibEditHdl rec = GetEditorRec(w);
    if (rec == nullptr) continue;
    const tb::FSSpec& f = (*rec)->partFile;
    if (f.name[0] == 0 || f.vRefNum != spec.vRefNum || f.parID != spec.parID) continue;
    char a[32], b[32];
    PStrToCName31(a, f.name);
    PStrToCName31(b, spec.name);
    if (EqualStrNoCase(a, b)) return true;
  }
  return false;
}

// out takes 32 bytes. If "Chair" is taken, "Chair~1" is tried, then "Chair~2" and so on up to
// "~99"; after that the answer is false.
bool TempRunFileName(const char* windowName, const std::function<bool(const char*)>& taken, char* out) {
  out[0] = '\0';
  if (!IsSafeTempName(windowName)) return false;
  std::snprintf(out, 32, "%s", windowName);
  // A name an open editor works on (its part lies in the temporary folder, like a part opened as
  // another kind) is never written over: the window's name with a number after it instead.
  for (int n = 1; taken(out); ++n) {
    if (n > 99) return false;
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "~%d", n);
    // The window's name is shortened so that the suffix fits into 31 bytes: a 31-byte name keeps
    // 29 before "~1" and 28 before "~10".
    const size_t keep = std::min(std::strlen(windowName), 31 - std::strlen(suffix));
    std::snprintf(out, 32, "%.*s%s", static_cast<int>(keep), windowName, suffix);
  }
  return true;
}

// Writes the current editor's part, unsaved edits included, to a file in the temporary folder.
// *spec is set only on success, and a file that could not be completed is deleted. *emptyOut tells
// whether the new directory lacks 2D script, 3D script and 3D body.
bool WriteTempLibPart(tb::FSSpec* spec, bool* emptyOut) {
  if (emptyOut != nullptr) *emptyOut = false;
  LibEditHdl rec = CurEdRec();
  tb::WindowPtr win = CurEdWin();
  if (rec == nullptr || win == nullptr || spec == nullptr) return false;
  char fileName[32] = "", title[32] = "";
  GetWinFileName(win, fileName, title);
  tb::FSSpec target{};
  if (tb::FindFolder(0, tb::kTemporaryFolderType, true, &target.vRefNum, &target.parID) != tb::noErr) return false;
  char runName[32] = "";
  const auto taken = [&target](const char* name) {
    tb::FSSpec probe = target;
    probe.name[0] = static_cast<unsigned char>(std::strlen(name));
    std::memcpy(probe.name + 1, name, probe.name[0]);
    return IsOpenEditorsFile(probe);
  };
  if (!TempRunFileName(fileName, taken, runName)) return false;
  target.name[0] = static_cast<unsigned char>(std::strlen(runName));
  std::memcpy(target.name + 1, runName, target.name[0]);
  // Removes the file of an earlier run; the result is ignored because there often is none.
  tb::HDelete(target.vRefNum, target.parID, target.name);
  if (tb::HCreate(target.vRefNum, target.parID, target.name, (*rec)->creator, (*rec)->fileType) != tb::noErr) return false;
  int16_t ref = 0;
  if (tb::HOpenDF(target.vRefNum, target.parID, target.name, tb::fsRdWrPerm, &ref) != tb::noErr) return false;
  // The previous lock state is restored at the end instead of simply unlocking, in case the record
  // was already locked by a caller.
  const int8_t lockState = tb::HGetState(reinterpret_cast<tb::Handle>(rec));
  tb::HLock(reinterpret_cast<tb::Handle>(rec));
  LibPartFileHeader header{};
  tb::Handle dir = nullptr;
  // The directory is made with the count of extra sections in the source, before its size is used
  // to reserve room in the file.
  int16_t err = InitEditedPartHeader(&header, &dir, title[0] != '\0' ? title : fileName,
                                     CountExtraLibSects((*rec)->sectDir), rec);
  if (err == 0) err = tb::SetEOF(ref, 0);
  if (err == 0) {
    // The room of the header and the directory, written over at the end; the sections follow.
    std::vector<uint8_t> zeros(static_cast<size_t>(kLibHeaderSize + tb::GetHandleSize(dir)), 0);
    err = tb::SetFPos(ref, tb::fsFromStart, 0);
    if (err == 0) err = WriteSectBytes(ref, zeros.data(), static_cast<int32_t>(zeros.size()));
  }
  // Nil outs rule out the binary conversion, so a test run does not replace the editor's own
  // script.
  if (err == 0) err = Write3DSCSect(ref, &header, dir, nullptr, nullptr);
  if (err == 0) err = Write2DSCSect(ref, &header, dir);
  if (err == 0) err = WritePRSCSect(ref, &header, dir);
  if (err == 0) err = WriteUISCSect(ref, &header, dir);
  if (err == 0) err = WritePARDSect(ref, &header, dir);
  if (err == 0) err = Write3DBNSect(ref, &header, dir, false);
  if (err == 0) err = CopyExtra3DBNSects(ref, &header, dir);
  if (err == 0) err = CopyQZLPSects(ref, &header, dir);
  // Goes last, since the directory is complete only after every section has been entered.
  if (err == 0) err = WriteLibPartDir(ref, &header, dir);
  tb::HSetState(reinterpret_cast<tb::Handle>(rec), lockState);
  const tb::OSErr closeErr = tb::FSClose(ref);
  if (err == 0 && closeErr != tb::noErr) err = closeErr;
  tb::FlushVol(nullptr, target.vRefNum);
  if (emptyOut != nullptr && dir != nullptr) {
    LibSectDirEntry e{};
    *emptyOut = !FindLibSect(kSect2DSC, 0, dir, &e) && !FindLibSect(kSect3DSC, 0, dir, &e) &&
                !FindLibSect(kSect3DBN, 255, dir, &e);
  }
  if (dir != nullptr) tb::DisposeHandle(dir);
  if (err != 0) {
    tb::HDelete(target.vRefNum, target.parID, target.name);
    return false;
  }
  *spec = target;
  return true;
}

// The writers work on the current editor, so the given one is made current first, with the guard
// held until the file is written.
bool EditorTempPart(tb::WindowPtr editor, tb::FSSpec* spec) {
  LibEditHdl rec = GetEditorRec(editor);
  if (rec == nullptr) return false;
  EdCurrentGuard keep;
  MakeEditorCurrent(editor, rec);
  return WriteTempLibPart(spec, nullptr);
}

// Hands out a copy of a script from the open window of that part, which the caller must dispose
// of. A window without such text still gives true with an empty handle; false means no window, no
// editor record or no memory.
bool OpenWinScriptText(const char* fileName, int16_t scriptKind, tb::Handle* textOut, uint32_t* typeOut) {
  if (textOut != nullptr) *textOut = nullptr;
  if (typeOut != nullptr) *typeOut = 0;
  tb::WindowPtr window = OpenWinOfPartName(fileName);
  if (window == nullptr) return false;
  tb::Handle text = nullptr;
  uint32_t type = 0;
  if (GetWinKind(window) == kEditorWinKind) {
    LibEditHdl rec = GetEditorRec(window);
    if (rec == nullptr) return false;
    EdCurrentGuard keep;
    MakeEditorCurrent(window, rec);
    static constexpr int16_t kTextWinOfKind[] = {45, 47, 45, 46, 48, 51};
    // Script kinds 1 to 5 index the table directly; its first entry only fills index 0, and any
    // other kind falls back to 45.
    const int16_t textKind = scriptKind >= 1 && scriptKind <= 5 ? kTextWinOfKind[scriptKind] : 45;
    text = CopyEdScriptText(textKind);
    type = (*rec)->fileType;
  } else {
    tb::Handle all = GetTextHandle(window);
    if (all != nullptr) {
      text = all;
      // HandToHand replaces the handle with a copy, so the window keeps its own text whatever the
      // caller does with this one.
      if (tb::HandToHand(&text) != tb::noErr) text = nullptr;
    }
    type = tb::FourCC("TEXT");
  }
  if (text == nullptr) text = tb::NewHandle(0);
  if (text == nullptr) return false;
  if (textOut != nullptr) *textOut = text;
  else tb::DisposeHandle(text);
  if (typeOut != nullptr) *typeOut = type;
  return true;
}
