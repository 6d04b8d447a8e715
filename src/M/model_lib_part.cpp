#include "M/model_lib_part.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "M/store/bin_model.h"
#include "M/store/body_build.h"
#include "M/store/model_extents.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "M/store/view_arrays.h"
#include "base/date_texts.h"
#include "base/fail_code.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "base/string_lists.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "platform/toolbox/files.h"
#include "windows/crit_script.h"

namespace {

constexpr int16_t kQZLCommentList = 10005;
constexpr int16_t kPlacementList = 10006;
constexpr double kFlat = 0.00001;
// The status message shown when the binary model cannot be written.
constexpr int16_t kBinModelNotWritten = 48;

LibPartFileHeader gHeader{};
tb::Handle gDirectory = nullptr;
bool gBegun = false;
// The section a caller writes between BeginLibPartStream and EndLibPartStream.
struct StreamSect {
  bool open = false;
  LibSectDirEntry entry{};
};
StreamSect gStream;

int16_t RefNumOf(int16_t fileRef, int16_t* refNum) { return GetFileRefRefNum(fileRef, refNum); }

void Forget() {
  if (gDirectory != nullptr) DisposeHdl(gDirectory);
  gDirectory = nullptr;
  gHeader = LibPartFileHeader{};
  gBegun = false;
  gStream = StreamSect{};
}

}  // namespace

int16_t BeginLibPartFile(int16_t fileRef, int16_t kind, const char* name) {
  Forget();
  int16_t refNum = 0;
  int16_t err = RefNumOf(fileRef, &refNum);
  if (err != 0) return err;
  if (InitLibPartHeader(&gHeader, &gDirectory, name, kind, 0) != 0 || gDirectory == nullptr) {
    Forget();
    return kFail;
  }
  const int32_t first = kLibHeaderSize + kLibNewDirEntries * kLibDirEntrySize;
  err = tb::SetEOF(refNum, first);
  if (err == 0) err = tb::SetFPos(refNum, tb::fsFromStart, first);
  if (err != 0) {
    Forget();
    return err;
  }
  gBegun = true;
  return 0;
}

std::string BuildBin3DScript(const char* fileName, int16_t kind, const double box[6], bool binary,
                             const double* offset) {
  std::string text;
  char item[256];
  for (int16_t i = 9; i <= 13; ++i) {
    if (!GetIndStr(item, kQZLCommentList, i)) item[0] = '\0';
    std::string line = item;
    if (i == 10 && fileName != nullptr) line += fileName;
    if (i == 11) {
      char date[64] = "";
      GetTodayStr(date);
      line += date;
    }
    // The header is comments whatever the list holds: a name or a date alone on a line would be a
    // statement the script runs into.
    if (!line.empty() && line[0] != '!') line = "! " + line;
    text += line + "\r\n";
  }
  const double dx = box[3] - box[0], dy = box[4] - box[1];
  char value[64];
  if (dx > kFlat && GetStrfText(item, kPlacementList, 1)) {
    std::snprintf(value, sizeof value, "%f", dx);
    text += std::string(item) + value + "\r\n";
  }
  if (dy > kFlat && GetStrfText(item, kPlacementList, 2)) {
    std::snprintf(value, sizeof value, "%f", dy);
    text += std::string(item) + value + "\r\n";
  }
  if (kind == 1 || kind == 2) {
    text += "ROTX -90\r\n";
  } else if (GetStrfText(item, kPlacementList, 18)) {
    // The list's item is followed by a value where the plan's scripts scale; here the scale alone.
    std::string line = item;
    if (!line.empty() && line.back() == '/') line.pop_back();
    text += line + "\r\n\r\n";
  }
  if (offset != nullptr && (offset[0] != 0.0 || offset[1] != 0.0 || offset[2] != 0.0)) {
    char add[400];
    std::snprintf(add, sizeof add, "ADD %f, %f, %f\r\n", offset[0], offset[1], offset[2]);
    text += add;
  }
  if (binary && GetStrfText(item, kPlacementList, 5)) text += std::string(item) + "\r\n";
  return text;
}

int16_t Write3DSections(int16_t fileRef, int16_t kind, const double* offset) {
  if (!gBegun || gDirectory == nullptr) return kFail;
  int16_t refNum = 0;
  int16_t err = RefNumOf(fileRef, &refNum);
  if (err != 0) return err;
  LimitsFromAllBodies();
  double box[6];
  m3d::GetModelLimits(box);
  char name[32] = "";
  GetFileRefName(fileRef, name);
  const std::string script = BuildBin3DScript(name, kind, box, true, offset);
  err = AddLibSectFromBytes(refNum, kSect3DSC, 0, script.data(), static_cast<int32_t>(script.size()), &gHeader,
                            gDirectory);
  if (err != 0) return err;
  m3d::BindUMatFills();
  std::vector<unsigned char> bytes;
  err = WriteBinModel(&bytes, false);
  if (err != 0) return err;
  return AddLibSectFromBytes(refNum, kSect3DBN, 1, bytes.data(), static_cast<int32_t>(bytes.size()), &gHeader,
                             gDirectory);
}

int16_t WriteLibBin3D(int16_t refNum) {
  m3d::BindUMatFills();
  // The part carries its textures' pixels: those not read yet are read from their pictures first. A
  // picture that cannot be read leaves every texture without pixels (a block of 0 bytes, which the
  // placing reads from the picture again) rather than the part without its 3D data.
  m3d::LoadTexturePixels(false, false);
  std::vector<unsigned char> bytes;
  int16_t err = WriteBinModel(&bytes, false);
  if (err == 0) {
    int32_t n = static_cast<int32_t>(bytes.size());
    err = tb::FSWrite(refNum, &n, bytes.data());
    if (err == 0 && n != static_cast<int32_t>(bytes.size())) err = tb::ioErr;
  }
  if (err != 0) ReportMsgInd(kBinModelNotWritten);
  return err;
}

namespace {

// The sections of SaveModelAsLibPart written into the part's file; the model is left as it is.
int16_t WriteConvertedPart3D(const char* name, tb::Handle text) {
  tb::FSSpec spec{};
  if (name == nullptr || FindLibPartSpec(name, &spec) <= 0) return 0;
  const bool binary = text == nullptr;
  // The bodies of a conversion have no view data yet: their box is that of their vertices.
  double box[6];
  m3d::CalcVertexBox(box);
  std::string script = BuildBin3DScript(name, 3, box, binary);
  if (!binary) {
    const int32_t size = GetHdlSize(text);
    if (size < 0 || *text == nullptr) return kFail;
    script.append(*text, strnlen(*text, static_cast<size_t>(size)));
  }
  int16_t ref = 0, refNum = 0;
  int16_t err = SpecToFileRef(&spec, &ref);
  if (err != 0) return err;
  err = OpenFileRef(ref, tb::fsRdWrPerm);
  if (err != 0) {
    FreeFileRef(&ref);
    return err;
  }
  LibPartFileHeader header{};
  tb::Handle directory = nullptr;
  int32_t oldEnd = 0;
  err = GetFileRefRefNum(ref, &refNum);
  if (err == 0) err = ReadLibSectDirCopy(refNum, &header, &directory);
  if (err == 0 && directory == nullptr) err = kFail;
  if (err == 0) err = tb::GetEOF(refNum, &oldEnd);
  if (err == 0) err = tb::SetFPos(refNum, tb::fsFromStart, oldEnd);
  if (err == 0) {
    err = AddLibSectFromBytes(refNum, kSect3DSC, 0, script.data(), static_cast<int32_t>(script.size()), &header,
                              directory);
  }
  if (binary) {
    if (err == 0) {
      m3d::BindUMatFills();
      // A picture that cannot be read leaves the textures without pixels, not the part without 3D.
      m3d::LoadTexturePixels(false, false);
      std::vector<unsigned char> bytes;
      err = WriteBinModel(&bytes, false);
      if (err == 0) {
        err = AddLibSectFromBytes(refNum, kSect3DBN, 1, bytes.data(), static_cast<int32_t>(bytes.size()), &header,
                                  directory);
      }
    }
  }
  if (err == 0) err = WriteLibPartDir(refNum, &header, directory);
  // A part that could not take its sections stays as it was: what was appended goes again.
  if (err != 0 && oldEnd > 0) tb::SetEOF(refNum, oldEnd);
  if (directory != nullptr) DisposeHdl(directory);
  const int16_t closed = CloseFileRef(ref);
  FreeFileRef(&ref);
  return err != 0 ? err : closed;
}

}  // namespace

int16_t SaveModelAsLibPart(const char* name, tb::Handle text) {
  const int16_t err = WriteConvertedPart3D(name, text);
  // The bodies were built for this part, whether it took them or not: the next part of the
  // conversion starts from an empty model rather than with them.
  if (text == nullptr) {
    ResetModelAfterError();
    m3d::AbandonModelPass(false);
  }
  return err;
}

int16_t AddLibPartSection(int16_t fileRef, uint32_t tag, uint8_t subIndex, const void* data, int32_t size) {
  if (!gBegun || gDirectory == nullptr || data == nullptr || size < 0) return kFail;
  int16_t refNum = 0;
  const int16_t err = RefNumOf(fileRef, &refNum);
  if (err != 0) return err;
  return AddLibSectFromBytes(refNum, tag, subIndex, data, size, &gHeader, gDirectory);
}

int16_t WritePreviewSection(int16_t fileRef, uint8_t subIndex, const void* data, int32_t size) {
  return AddLibPartSection(fileRef, kSectQZLP, subIndex, data, size);
}

int16_t BeginLibPartStream(int16_t fileRef, uint32_t tag, uint8_t subIndex) {
  if (!gBegun || gDirectory == nullptr || gStream.open) return kFail;
  int16_t refNum = 0;
  int16_t err = RefNumOf(fileRef, &refNum);
  if (err != 0) return err;
  gStream = StreamSect{};
  gStream.entry.tag = tag;
  gStream.entry.subIndex = subIndex;
  err = BeginLibSect(refNum, &gStream.entry.offset, &gStream.entry.length);
  if (err != 0) return err;
  gStream.open = true;
  return 0;
}

int16_t EndLibPartStream(int16_t fileRef) {
  if (!gBegun || gDirectory == nullptr || !gStream.open) return kFail;
  gStream.open = false;
  // What the caller wrote through the file layer's buffer reaches the file first.
  int16_t err = FlushFileRef(fileRef);
  int16_t refNum = 0;
  if (err == 0) err = RefNumOf(fileRef, &refNum);
  int32_t at = 0;
  if (err == 0) err = tb::GetFPos(refNum, &at);
  if (err != 0) return err;
  const int32_t length = at - gStream.entry.offset;
  if (length <= kLibSectHeadSize) {
    // Nothing was written: the head goes again, the next section starts where it began.
    return tb::SetFPos(refNum, tb::fsFromStart, gStream.entry.offset);
  }
  gStream.entry.length = length;
  if (!AddLibSectDir(gStream.entry, &gHeader, gDirectory)) return kFail;
  return PutLibSectHead(refNum, gStream.entry, kLibFileVersion);
}

int16_t WritePropScriptSection(int16_t fileRef, int16_t fileKind) {
  int16_t err = BeginLibPartStream(fileRef, kSectPRSC, 0);
  if (err != 0) return err;
  err = WriteCritScript(fileRef, fileKind);
  const int16_t ended = EndLibPartStream(fileRef);
  return err != 0 ? err : ended;
}

int16_t EndLibPartFile(int16_t fileRef) {
  if (!gBegun || gDirectory == nullptr) return kFail;
  int16_t refNum = 0;
  int16_t err = RefNumOf(fileRef, &refNum);
  int32_t at = 0;
  if (err == 0) err = tb::GetFPos(refNum, &at);
  if (err == 0) err = WriteLibPartDir(refNum, &gHeader, gDirectory);
  if (err == 0) err = tb::SetFPos(refNum, tb::fsFromStart, at);
  Forget();
  return err;
}

std::string BuildSymbol2DScript(double a, double b) {
  const auto factor = [](const char* letter, double size) {
    if (!(size > kFlat) || !std::isfinite(size)) return std::string("1");
    char text[64];
    std::snprintf(text, sizeof text, "%s/%f", letter, size);
    return std::string(text);
  };
  return "MUL2 " + factor("A", a) + ", " + factor("B", b) + "\r\nFRAGMENT2 ALL, 1\r\n";
}
