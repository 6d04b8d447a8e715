/*
 * Builds old-format library part files in memory and writes them to disk as test input. A
 * parameter-list builder lays out the bytes of one section, FirstFormatFileBytes puts a header and
 * a section directory before the sections, and WriteOldPartFile stores the result under the file
 * kind's creator and type. The two WriteTest functions run that chain for one object each, at
 * versions 12 and 8. The path functions only name folders and write nothing.
 */
#include "support/test_old_library.h"

#include <cstdlib>
#include <cstring>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "library/lib_first_format.h"
#include "library/lib_part_file.h"
#include "platform/toolbox/files.h"
#include "support/old_sym2d_builder.h"

namespace {

// Copies the value in the host's byte order, first growing the string with zero bytes if it ends
// too soon.
template <typename T>
void Put(std::string* s, size_t at, T v) {
  if (s->size() < at + sizeof v) s->resize(at + sizeof v, '\0');
  std::memcpy(s->data() + at, &v, sizeof v);
}

// Cuts the text to room - 1 bytes, leaving space for the length byte or the closing zero. Unlike
// Put it does not grow the string, and the C form writes no terminator, so the caller must have
// sized and zeroed the field.
void PutDesc(std::string* s, size_t at, const char* desc, size_t room, bool pascal) {
  const size_t n = std::min(std::strlen(desc != nullptr ? desc : ""), room - 1);
  if (pascal) {
    (*s)[at] = static_cast<char>(n);
    std::memcpy(s->data() + at + 1, desc, n);
  } else if (n > 0) {
    std::memcpy(s->data() + at, desc, n);
  }
}

}  // namespace

// The chosen order goes into the header size and header only; section bytes are appended
// unchanged.
std::string FirstFormatFileBytes(int16_t version, bool windowsOrder, const char* name, const OldPartSections& s) {
  const int32_t headerSize = FirstFormatHeaderSize(version, windowsOrder);
  const struct {
    uint32_t tag;
    const std::string* data;
  } sects[] = {{kSect2DDR, &s.sym2D},  {kSect3DSC, &s.script3D}, {kSectPROP, &s.props},
               {kSectPARD, &s.params}, {kSect3DBN, &s.bin3D},    {kSect2DSC, &s.script2D}};
  std::string body;
  tb::Handle dir = NewHdlClear(16 * 6);
  int32_t k = 0;
  for (const auto& sect : sects) {
    // An empty section gets no directory entry, so the used entries stay contiguous and the rest
    // stay zero.
    if (sect.data->empty()) continue;
    LibSectDirEntry e{};
    e.tag = sect.tag;
    // Offsets count from the start of the file. With a 14-byte 3D script first and 208 bytes of
    // parameters next, a 2D script starts at headerSize + 222.
    e.offset = headerSize + static_cast<int32_t>(body.size());
    e.length = static_cast<int32_t>(sect.data->size());
    e.subIndex = sect.tag == kSect3DBN ? 1 : 0;
    std::memcpy(*dir + 16 * k++, &e, sizeof e);
    body += *sect.data;
  }
  LibPartFileHeader header{};
  header.byteOrder = windowsOrder ? kLibOwnOrder : kLibMacOrder;
  header.version = version;
  std::strncpy(header.name, name, sizeof header.name - 1);
  std::string bytes(static_cast<size_t>(headerSize), '\0');
  WriteFirstFormatHeader(header, dir, headerSize, bytes.data(), 0, 0);
  DisposeHdl(dir);
  return bytes + body;
}

int16_t WriteOldPartFile(int16_t vRefNum, int32_t dirId, const char* fileName, int16_t fileKind,
                         const std::string& bytes) {
  // The length byte and buffer limit the file name to 63 bytes.
  unsigned char pname[64];
  pname[0] = static_cast<unsigned char>(std::strlen(fileName));
  std::memcpy(pname + 1, fileName, pname[0]);
  int32_t creator = 0, type = 0;
  GetFileKindInfo(fileKind, nullptr, nullptr, &creator, &type, nullptr);
  // The result is ignored because the file may not exist yet; an old file left in place would make
  // HCreate fail.
  tb::HDelete(vRefNum, dirId, pname);
  int16_t err = tb::HCreate(vRefNum, dirId, pname, static_cast<tb::OSType>(creator), static_cast<tb::OSType>(type));
  int16_t ref = 0;
  if (err == 0) err = tb::HOpenDF(vRefNum, dirId, pname, tb::fsRdWrPerm, &ref);
  if (err != 0) return err;
  int32_t n = static_cast<int32_t>(bytes.size());
  err = tb::FSWrite(ref, &n, bytes.data());
  // Closes even after a failed write, whose error then takes precedence.
  const int16_t closeErr = tb::FSClose(ref);
  return err != 0 ? err : closeErr;
}

// A and B live in the 24-byte head as floats, B first, not as records. Each record is 38 bytes
// with a Pascal description of up to 31 characters; the second record starts at 62 and its value
// at 96.
std::string OldParListBelow10(double a, double b, uint8_t flag, const std::vector<OldPar>& pars) {
  std::string s(24 + 38 * pars.size(), '\0');
  Put<int16_t>(&s, 0, static_cast<int16_t>(pars.size()));
  s[2] = static_cast<char>(flag);
  Put<float>(&s, 8, static_cast<float>(b));
  Put<float>(&s, 12, static_cast<float>(a));
  for (size_t i = 0; i < pars.size(); ++i) {
    const size_t at = 24 + 38 * i;
    s[at] = pars[i].letter;
    s[at + 1] = static_cast<char>(pars[i].type);
    PutDesc(&s, at + 2, pars[i].desc, 32, true);
    Put<float>(&s, at + 34, static_cast<float>(pars[i].value));
  }
  return s;
}

// The head grows to 32 bytes and records to 44, with a zero-terminated description at 4 and the
// float value at 36; the bytes not written stay zero.
std::string OldParList10(double a, double b, uint8_t flag1, uint8_t flag2, const std::vector<OldPar>& pars) {
  std::string s(32 + 44 * pars.size(), '\0');
  Put<int16_t>(&s, 0, static_cast<int16_t>(pars.size()));
  s[2] = static_cast<char>(flag1);
  s[3] = static_cast<char>(flag2);
  Put<float>(&s, 8, static_cast<float>(b));
  Put<float>(&s, 12, static_cast<float>(a));
  for (size_t i = 0; i < pars.size(); ++i) {
    const size_t at = 32 + 44 * i;
    s[at] = pars[i].letter;
    s[at + 1] = static_cast<char>(pars[i].type);
    PutDesc(&s, at + 4, pars[i].desc, 32, false);
    Put<float>(&s, at + 36, static_cast<float>(pars[i].value));
  }
  return s;
}

// Takes no separate A and B: they must be passed as ordinary records. Values are doubles, so for
// three parameters the list is 64 + 3 * 48 = 208 bytes and the third value sits at 200.
std::string OldParList12(uint8_t flag1, uint8_t flag2, uint8_t flag26, int32_t kept, const std::vector<OldPar>& pars) {
  std::string s(64 + 48 * pars.size(), '\0');
  Put<int16_t>(&s, 0, static_cast<int16_t>(pars.size()));
  s[2] = static_cast<char>(flag1);
  s[3] = static_cast<char>(flag2);
  s[26] = static_cast<char>(flag26);
  Put<int32_t>(&s, 28, kept);
  for (size_t i = 0; i < pars.size(); ++i) {
    const size_t at = 64 + 48 * i;
    s[at] = pars[i].letter;
    s[at + 1] = static_cast<char>(pars[i].type);
    PutDesc(&s, at + 4, pars[i].desc, 36, false);
    Put<double>(&s, at + 40, pars[i].value);
  }
  return s;
}

int16_t WriteTestOldLibrary(int16_t vRefNum, int32_t dirId) {
  OldPartSections s;
  s.params = OldParList12(1, 0, 1, 0, {{'A', 2, 2.0, ""}, {'B', 2, 1.0, ""}, {'C', 2, 0.75, "Height"}});
  s.script2D = "LINE2 0, 0, A, B\nLINE2 0, B, A, 0\n";
  s.script3D = "BLOCK A, B, C\n";
  return WriteOldPartFile(vRefNum, dirId, "Old Table.mpo", 22, FirstFormatFileBytes(12, true, "Old Table", s));
}

std::string TestOldLibraryPath() {
  const char* data = std::getenv("MX_TEST_DATA");
  return std::string(data != nullptr ? data : "tests/data") + "/library_old";
}

// Has a stored symbol but no 2D script, so the directory lists no 2D script section. The 18 by 18
// size goes in the list's head, leaving C as the single record.
int16_t WriteTestOld2DLibrary(int16_t vRefNum, int32_t dirId) {
  OldPartSections s;
  s.sym2D = oldsym2d::ArrayData(8, 9.0f);
  s.params = OldParListBelow10(18.0, 18.0, 0, {{'C', 2, 0.5, "Height"}});
  s.script3D = "BLOCK A, B, C\n";
  return WriteOldPartFile(vRefNum, dirId, "Old Symbol.mpo", 22, FirstFormatFileBytes(8, true, "Old Symbol", s));
}

// Without MX_TEST_DATA the path is relative to the working directory.
std::string TestOld2DLibraryPath() {
  const char* data = std::getenv("MX_TEST_DATA");
  return std::string(data != nullptr ? data : "tests/data") + "/library_old2d";
}
