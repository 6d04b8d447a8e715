// A library part file opened in the part editor: the input is a whole part file, read into an editor
// record (its parameters, rows, descriptions and text sections) and written back with the editor's
// section writers; what the writers wrote must be a part file whose parameter data the part reader
// accepts.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "fuzz_target.h"
#include "library/editor/lib_edit_rec.h"
#include "library/editor/lib_part_open.h"
#include "library/editor/lib_sect_writers.h"
#include "library/lib_part_file.h"
#include "library/par_lists.h"
#include "platform/toolbox/files.h"

namespace {

const unsigned char kIn[] = {8, 'p', 'a', 'r', 't', '.', 'm', 'p', 'd'};
const unsigned char kOut[] = {7, 'o', 'u', 't', '.', 'm', 'p', 'd'};

// Every writer, as the temporary part file uses them.
int16_t WriteBack(int16_t vol, int32_t dir, LibEditHdl rec) {
  tb::HDelete(vol, dir, kOut);
  tb::HCreate(vol, dir, kOut, kLibEdCreator, tb::FourCC("DSYM"));
  int16_t ref = 0;
  if (tb::HOpenDF(vol, dir, kOut, tb::fsRdWrPerm, &ref) != tb::noErr) return -1;
  LibPartFileHeader header{};
  tb::Handle directory = nullptr;
  int16_t err = InitEditedPartHeader(&header, &directory, "Out", CountExtraLibSects((*rec)->sectDir), rec);
  if (err == 0) err = tb::SetEOF(ref, kLibHeaderSize + GetHdlSize(directory));
  if (err == 0) err = tb::SetFPos(ref, tb::fsFromStart, kLibHeaderSize + GetHdlSize(directory));
  if (err == 0) err = Write3DSCSect(ref, &header, directory, nullptr, nullptr);
  if (err == 0) err = Write2DSCSect(ref, &header, directory);
  if (err == 0) err = WritePRSCSect(ref, &header, directory);
  if (err == 0) err = WriteUISCSect(ref, &header, directory);
  if (err == 0) err = WritePARDSect(ref, &header, directory);
  if (err == 0) err = Write3DBNSect(ref, &header, directory, false);
  if (err == 0) err = CopyExtra3DBNSects(ref, &header, directory);
  if (err == 0) err = CopyQZLPSects(ref, &header, directory);
  if (err == 0) err = WriteLibPartDir(ref, &header, directory);
  tb::FSClose(ref);
  if (directory != nullptr) DisposeHdl(directory);
  return err;
}

}  // namespace

MX_FUZZ_TARGET(lib_edit_open) {
  mxfuzz::AnsweringScreen screen;
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/part.mpd", data, size)) return 0;
  InitFileRefs();
  InitLibWorkDir();
  if (!NewEditorRec(23, 23, 0, 0, 0, 0)) return 0;
  LibEditHdl rec = TakeBuildingEditorRec();
  MakeEditorCurrent(nullptr, rec);
  (*rec)->partFile.vRefNum = vol;
  (*rec)->partFile.parID = dir;
  std::memcpy((*rec)->partFile.name, kIn, sizeof kIn);
  if (LoadPartIntoRec(rec)) {
    // Every row's record lies whole inside the records.
    const int32_t n = GetHdlSize((*rec)->pars);
    for (const ParRow& row : (*rec)->rows) {
      if (row.parOffset >= 0 && (row.parOffset >= n || row.descr[31] != '\0')) std::abort();
    }
    if (WriteBack(vol, dir, rec) == 0) {
      int16_t ref = 0;
      if (tb::HOpenDF(vol, dir, kOut, tb::fsRdPerm, &ref) == tb::noErr) {
        tb::Handle pard = nullptr;
        if (ReadLibSectData(ref, kSectPARD, &pard, 0) == 0 && pard != nullptr) {
          if (CheckParList(*pard, GetHdlSize(pard)) != 0) std::abort();
          DisposeHdl(pard);
        }
        tb::FSClose(ref);
      }
    }
  }
  SetPendingEditor(rec, nullptr, 1);
  DisposeEditor(nullptr);
  return 0;
}
