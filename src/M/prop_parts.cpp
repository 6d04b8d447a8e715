#include "M/prop_parts.h"

#include <cstring>
#include <string>

#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/string_lists.h"
#include "base/user_break.h"
#include "dialogs/error_alerts.h"
#include "M/model_lib_part.h"
#include "library/lib_part_file.h"
#include "platform/toolbox/files.h"
#include "windows/crit_script.h"

namespace {

constexpr int16_t kCritNames = 542;
constexpr int16_t kFileErrors = 709;
constexpr int16_t kCannotWriteItem = 7;

// The parts in the order they are written, with the item of their name in list 542.
constexpr struct {
  int16_t fileKind;
  int16_t nameItem;
} kPropParts[] = {{70, 6}, {71, 10}, {72, 7}, {73, 8}, {74, 9}};

// Header and directory, then the script as the one section.
int16_t WritePartBody(int16_t ref, int16_t fileKind, const char* title) {
  int16_t err = BeginLibPartFile(ref, FileKindToLibKind(fileKind), title);
  if (err != 0) return err;
  err = WritePropScriptSection(ref, fileKind);
  // The header and directory are released either way; a part cut short is deleted by the caller.
  const int16_t ended = EndLibPartFile(ref);
  return err != 0 ? err : ended;
}

}  // namespace

int16_t WriteDefaultPropPart(int16_t fileKind, const char* title) {
  if (title == nullptr || title[0] == '\0' || fileKind < 70 || fileKind > 74) return -50;
  char ext[16] = "";
  GetFileKindExt(fileKind, ext);
  // A name longer than a file name may be is refused, never cut.
  std::string fileName = std::string(title) + ext;
  if (fileName.size() > 31) return -37;
  char name[64];
  std::memcpy(name, fileName.c_str(), fileName.size() + 1);
  int32_t creator = 0, type = 0;
  GetFileKindInfo(fileKind, nullptr, nullptr, &creator, &type, nullptr);
  int16_t ref = 0;
  int16_t err = CreateSaveFileRef(fileKind, name, &ref);
  if (err == 0) err = OpenFileRef(ref, tb::fsRdWrPerm);
  if (err == 0) err = WritePartBody(ref, fileKind, title);
  if (ref != 0) {
    const int16_t closeErr = CloseFileRef(ref);
    if (err == 0) err = closeErr;
  }
  if (err == 0) err = FinishSaveFileRef(ref, creator, type);
  if (err == 0) {
    FreeFileRef(&ref);
    return 0;
  }
  // Nothing of a part that is not complete is left: an older file of the name stays as it was.
  if (ref != 0) DeleteFileRef(&ref);
  if (err != kCritScriptBroken && err != -2222) ErrorAlert(kFileErrors, kCannotWriteItem, err);
  return err;
}

int16_t MakeDefaultPropParts() {
  int16_t written = 0;
  BeginInterruptible(false);
  for (const auto& p : kPropParts) {
    char title[256] = "";
    GetIndStr(title, kCritNames, p.nameItem);
    if (WriteDefaultPropPart(p.fileKind, title) != 0) break;
    ++written;
  }
  EndInterruptible(false);
  return written;
}
