// Library part files as other people write them: the input is a whole part file, whose header and
// directory are read with every kind of request, whose sections are read with their heads checked,
// and whose parameter list is walked; the bytes also go through the parameter-record routines.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "database/par_records.h"
#include "fuzz_target.h"
#include "library/lib_first_format.h"
#include "library/lib_part_convert.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/lib_part_swap.h"
#include "library/old_par_lists.h"
#include "library/par_lists.h"
#include "library/lib_symbols.h"
#include "library/sym2d_data.h"
#include "plandraw/symbol_data.h"
#include "platform/toolbox/files.h"

namespace {

const unsigned char kName[] = {8, 'p', 'a', 'r', 't', '.', 'm', 'p', 'o'};

// A part file made with the writer's section pattern: symbol, scripts and parameters.
std::string SeedPart(bool bigEndian) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  tb::HDelete(vol, dir, kName);
  tb::HCreate(vol, dir, kName, tb::FourCC("CVMX"), tb::FourCC("GSYM"));
  int16_t ref = 0;
  if (tb::HOpenDF(vol, dir, kName, tb::fsRdWrPerm, &ref) != tb::noErr) return {};
  LibPartFileHeader header{};
  tb::Handle directory = nullptr;
  InitLibPartHeader(&header, &directory, "Seed", 3, 0);
  tb::SetEOF(ref, 384);
  tb::SetFPos(ref, tb::fsFromStart, 384);
  tb::Handle sym = NewHdl(0);
  NewSym2DData(sym, true);
  AddSym2DLine(sym, 0, 0, 1, 1, 1, 1);
  AddLibSectFromBytes(ref, kSect2DDR, 0, *sym, GetHdlSize(sym), &header, directory);
  const char s2[] = "RECT2 0, 0, A, B\n";
  AddLibSectFromBytes(ref, kSect2DSC, 0, s2, sizeof s2 - 1, &header, directory);
  const char s3[] = "BLOCK A, B, 1\n";
  AddLibSectFromBytes(ref, kSect3DSC, 0, s3, sizeof s3 - 1, &header, directory);
  tb::Handle pard = NewParList(3, 1.0, 0.5);
  AddParToList(pard, "height", 2, 0.75, nullptr, "Height");
  AddParToList(pard, "finish", 12, 0.0, "Oak", "Finish");
  AddLibSectFromBytes(ref, kSectPARD, 0, *pard, GetHdlSize(pard), &header, directory);
  const char bin[] = "binary";
  AddLibSectFromBytes(ref, kSect3DBN, 2, bin, sizeof bin, &header, directory);
  WriteLibPartDir(ref, &header, directory);
  tb::FSClose(ref);
  DisposeHdl(sym);
  DisposeHdl(pard);
  DisposeHdl(directory);
  std::string bytes = mxfuzz::ReadHostFile(mxfuzz::ScratchDir() + "/part.mpo");
  if (!bigEndian || bytes.size() < 64) return bytes;
  // The same file in the big-endian order: header, directory entries and section heads swapped.
  LibPartFileHeader h{};
  std::memcpy(&h, bytes.data(), sizeof h);
  for (int32_t i = 0; i < h.dirSize / 16; ++i) {
    LibSectDirEntry e{};
    std::memcpy(&e, bytes.data() + 64 + 16 * i, sizeof e);
    if (e.length > 0 && static_cast<size_t>(e.offset) + 16 <= bytes.size()) {
      LibSectHeader s{};
      std::memcpy(&s, bytes.data() + e.offset, sizeof s);
      SwapLibSectHeader(&s);
      s.byteOrder = kLibMacOrder;
      std::memcpy(bytes.data() + e.offset, &s, sizeof s);
    }
    SwapLibSectDirEntry(&e);
    std::memcpy(bytes.data() + 64 + 16 * i, &e, sizeof e);
  }
  // (The name is plain ASCII, which the character translation leaves as it is.)
  SwapLibPartHeader(&h);
  h.byteOrder = kLibMacOrder;
  std::memcpy(bytes.data(), &h, sizeof h);
  return bytes;
}

// A first-format file: the old header from the writer, then a 3D script with a "PARS" statement and a
// parameter list of the version-12 form (A, B and one more).
std::string SeedFirstFormat(int16_t version, bool windowsOrder) {
  const int32_t size = FirstFormatHeaderSize(version, windowsOrder);
  const std::string script = "!NOCONTOUR\nPARS A, B, h = 0.5, n = 2,\n w = 1'-2\"\nBLOCK A, B, h\n";
  std::string pard(64 + 3 * 48, '\0');
  pard[0] = 3;
  for (int i = 0; i < 3; ++i) {
    pard[64 + 48 * i] = static_cast<char>('A' + i);
    pard[64 + 48 * i + 1] = 2;
    std::memcpy(&pard[64 + 48 * i + 4], "desc", 4);
    const double v = 0.5 * (i + 1);
    std::memcpy(&pard[64 + 48 * i + 40], &v, 8);
  }
  tb::Handle dir = NewHdlClear(32);
  LibSectDirEntry e{kSect3DSC, size, static_cast<int32_t>(script.size()), 0, 0, 0};
  std::memcpy(*dir, &e, sizeof e);
  if (version >= 5) {
    e = LibSectDirEntry{kSectPARD, size + static_cast<int32_t>(script.size()), static_cast<int32_t>(pard.size()), 0, 0, 0};
    std::memcpy(*dir + 16, &e, sizeof e);
  }
  LibPartFileHeader h{};
  h.byteOrder = windowsOrder ? kLibOwnOrder : kLibMacOrder;
  h.version = version;
  std::memcpy(h.name, "Old", 3);
  std::string bytes(static_cast<size_t>(size), '\0');
  WriteFirstFormatHeader(h, dir, size, bytes.data(), 0, 0);
  DisposeHdl(dir);
  return bytes + script + (version >= 5 ? pard : std::string());
}

}  // namespace

MX_FUZZ_TARGET(lib_part_file) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/part.mpo", data, size)) return 0;
  InitLibWorkDir();
  int16_t ref = 0;
  if (tb::HOpenDF(vol, dir, kName, tb::fsRdPerm, &ref) != tb::noErr) return 0;
  LibPartFileHeader header{};
  LibSectDirEntry all[8]{};
  ReadLibPartHeader(ref, &header, 8, all, true);
  LibSectDirEntry some[4]{};
  some[0].tag = kSectPARD;
  some[1].tag = kSect2DSC;
  some[2].tag = kSect3DBN;
  some[2].subIndex = 2;
  ReadLibPartHeader(ref, &header, 4, some, true);
  LibSectDirEntry bins[16]{};
  ReadLibSectsOfTag(ref, kSect3DBN, 16, bins, true);
  int16_t count = 0;
  int16_t ids[16];
  GetLibPart3DBinIds(ref, &count, ids);
  if (count < 0 || count > 16) std::abort();
  tb::Handle copy = nullptr;
  ReadLibSectDirCopy(ref, &header, &copy);
  if (copy != nullptr) DisposeHdl(copy);
  tb::Handle pard = nullptr;
  // The section's size is bounded before anything is allocated for it.
  if (ReadLibSectData(ref, kSectPARD, &pard, 1 << 20) == 0 && pard != nullptr) {
    if (CheckParList(*pard, GetHdlSize(pard)) == 0) {
      ParListHeader ph{};
      std::memcpy(&ph, *pard, sizeof ph);
      if (CountParRecords(*pard + kParListHeaderSize, ph.recordLength) != ph.recordCount) std::abort();
      AddParToList(pard, "fuzz", 12, 0.0, "text", "desc");
      if (CheckParList(*pard, GetHdlSize(pard)) != 0) std::abort();
    }
    DisposeHdl(pard);
  }
  // The stored symbol as a placed part's drawing reads it: every record it keeps lies in the data.
  if (tb::Handle sym = ReadLibPart2DData(nullptr, ref); sym != nullptr) {
    if (tb::Handle drawn = CopySym2DData(sym); drawn != nullptr) {
      int32_t cursor = SymbolWalkStart(), offset = 0;
      SymbolRecHead head{};
      while (NextSymbolRec(drawn, &cursor, &offset, &head)) {
        if (offset < 0 || offset + head.length > GetHdlSize(drawn)) std::abort();
      }
      DisposeHdl(drawn);
    }
    DisposeHdl(sym);
  }
  // The preview: its section's length is checked before its bytes are read.
  int16_t version = 0;
  if (tb::Handle preview = ReadLibPartPreview(ref, &version); preview != nullptr) DisposeHdl(preview);
  if (version < 0 || version > kLibFileVersion) std::abort();
  tb::FSClose(ref);
  // The same bytes as older 2D and parameter sections, to the other order and back.
  std::string old(reinterpret_cast<const char*>(data), size);
  const auto n = static_cast<int32_t>(old.size());
  for (int16_t version : {5, 7, 9, 11, 12, 13}) {
    for (uint32_t tag : {kSect2DDR, kSectPARD}) {
      ConvertOldLibSect(tag, old.data(), n, version, kLibMacOrder);
      ConvertOldLibSect(tag, old.data(), n, version, kLibOwnOrder);
    }
  }
  // The bytes as a parameter list, as elements and scripts hold them: every walker stays inside it,
  // stores keep its records whole, and a merge with itself keeps its record count.
  if (tb::Handle list = NewHdl(n); list != nullptr) {
    if (n > 0) std::memcpy(*list, old.data(), old.size());
    const int32_t count = CountPars(nullptr, list, 0);
    char text[256], name[256];
    double value = 0;
    GetParValue(list, -1, "A", text, &value);
    GetParNameByIndex(list, -1, count, name);
    int16_t type = 0;
    int32_t position = 0;
    GetParValueEx(&list, "finish", text, &value, &type, &position);
    if (position >= count) std::abort();
    tb::Handle merged = nullptr;
    MergeParLists(*list, count, n, *list, count, n, &merged);
    if (merged != nullptr) {
      if (CountPars(nullptr, merged, 0) != count) std::abort();
      bool filled = false;
      SameParLayout(*list, count, n, *merged, count, GetHdlSize(merged), &filled);
      SameParValues(std::min(n, GetHdlSize(merged)), *list, *merged);
      DisposeHdl(merged);
    }
    SetParValue(list, nullptr, 0, nullptr, 1.5, "a text longer than the record it goes into", false, nullptr);
    SetParValue(list, nullptr, count - 1, nullptr, 2.5, nullptr, false, nullptr);
    if (CountPars(nullptr, list, 0) != count) std::abort();
    tb::RGBColor colour{};
    GetLampColorPars(&colour, list);
    SetLampColorPars(list, colour);
    DisposeHdl(list);
  }
  // The bytes as symbol data of their own.
  if (tb::Handle raw = NewHdl(n); raw != nullptr) {
    if (n > 0) std::memcpy(*raw, old.data(), old.size());
    if (tb::Handle drawn = CopySym2DData(raw); drawn != nullptr) DisposeHdl(drawn);
    DisposeHdl(raw);
  }
  // The bytes as an old parameter list of every form, and as an old 3D script: whatever is accepted
  // comes out as a list that the current checks take.
  for (int16_t version : {4, 9, 11, 12, 13, 14}) {
    if (tb::Handle pars = NewHdl(n); pars != nullptr) {
      if (n > 0) std::memcpy(*pars, old.data(), old.size());
      if (ConvertParList(pars, 3, version) == 0 && version < 14 && CheckParList(*pars, GetHdlSize(pars)) != 0) {
        std::abort();
      }
      DisposeHdl(pars);
    }
  }
  const double box[4] = {0, 0, 1, 1};
  tb::Handle scripted = nullptr;
  if (ParListFromOld3DText(old.data(), n, 1, box, &scripted) == 0) {
    if (CheckParList(*scripted, GetHdlSize(scripted)) != 0) std::abort();
    DisposeHdl(scripted);
  }
  char oldHeader[kFirstFormatMaxHeader] = {};
  std::memcpy(oldHeader, old.data(), std::min<size_t>(old.size(), sizeof oldHeader));
  SwapFirstFormatHeaderV12(oldHeader, 12, true);
  Swap2DDRv11(old.data(), n, kLibMacOrder);
  Swap2DDRv11(old.data(), n, kLibOwnOrder);
  char title[32];
  if (ReadLibPartTitle(vol, dir, kName, title) == 0 && std::strlen(title) > 31) std::abort();
  // The bytes as the parameter list of a current part, to the other order and back.
  if (tb::Handle pars = NewHdl(n); pars != nullptr) {
    if (n > 0) std::memcpy(*pars, old.data(), old.size());
    if (ConvertParamSect(pars, 14, kLibMacOrder) == 0) ConvertParamSect(pars, 14, kLibOwnOrder);
    DisposeHdl(pars);
  }
  // The file as an extracted part of the other platform: a conversion that succeeds leaves a part
  // file in the own order whose directory reads back.
  uint8_t missing = 0;
  if (ConvertLibPartFile(vol, dir, kName, tb::FourCC("GSYM"), &missing, static_cast<uint16_t>(kLibOwnOrder)) == 0) {
    LibPartFileHeader converted{};
    if (tb::HOpenDF(vol, dir, kName, tb::fsRdPerm, &ref) == tb::noErr) {
      LibSectDirEntry every[8]{};
      const int16_t read = ReadLibPartHeader(ref, &converted, 8, every, true);
      tb::FSClose(ref);
      const bool foreign = size >= 2 && LibOrderSwaps(static_cast<int16_t>(data[0] | data[1] << 8));
      if (foreign && (read != 0 || converted.byteOrder != kLibOwnOrder)) {
        std::abort();
      }
    }
  }
  return 0;
}

MX_FUZZ_SEEDS(lib_part_file) {
  out.Add("seed-own-order", SeedPart(false));
  out.Add("seed-big-endian", SeedPart(true));
  out.Add("seed-short", std::string(63, 'W'));
  out.Add("seed-first-v12", SeedFirstFormat(12, true));
  out.Add("seed-first-v7-mac", SeedFirstFormat(7, false));
  out.Add("seed-first-v3", SeedFirstFormat(3, true));
  // An element's parameter records: a number, a string, an untyped record and a lamp's colour.
  tb::Handle records = nullptr;
  AppendParRecord(&records, nullptr, "A", 2, 1.0, nullptr, nullptr);
  AppendParRecord(&records, nullptr, "finish", 12, 0.0, "Oak", nullptr);
  AppendParRecord(&records, nullptr, "h", -1, 0.5, nullptr, nullptr);
  AppendParRecord(&records, nullptr, "D", 6, 0.5, nullptr, nullptr);
  if (records != nullptr) {
    out.Add("seed-par-records", std::string(*records, static_cast<size_t>(GetHdlSize(records))));
    DisposeHdl(records);
  }
}
