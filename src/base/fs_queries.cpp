/*
 * Answers questions about folders and volumes by filling a File Manager parameter block, making
 * one synchronous call and copying out the wanted fields. Folder queries use PBGetCatInfoSync,
 * where the index chooses between a named item and the folder itself. Volume queries step through
 * the mounted volumes with GetVolByIndex until one matches or the call fails.
 */
#include "base/fs_queries.h"

#include <cstring>

#include "base/string_compare.h"

namespace {

constexpr int8_t kDirAttrib = 0x10;  // ioFlAttrib: the item is a folder

// A folder's own catalogue entry (index -1): its name (length-prefixed) and parent.
int16_t FolderInfo(int16_t vRefNum, int32_t dirId, tb::StringPtr name, int32_t* parentId) {
  tb::CInfoPBRec pb{};
  pb.dirInfo.ioNamePtr = name;
  pb.dirInfo.ioVRefNum = vRefNum;
  // With a negative index the call ignores the name as input and describes the folder whose id is
  // in ioDrDirID.
  pb.dirInfo.ioFDirIndex = -1;
  pb.dirInfo.ioDrDirID = dirId;
  const int16_t err = tb::PBGetCatInfoSync(&pb);
  if (err == 0 && parentId != nullptr) *parentId = pb.dirInfo.ioDrParID;
  return err;
}

// Cuts a length-prefixed string to room - 1 characters: with 64 bytes of room, a length of 70
// yields 63 characters and the zero.
void PToC(const unsigned char* p, char* out, size_t room) {
  const size_t n = p[0] < room ? p[0] : room - 1;
  std::memcpy(out, p + 1, n);
  out[n] = 0;
}

}  // namespace

int16_t GetDirID(int16_t vRefNum, int32_t parentId, tb::ConstStringPtr name, int32_t* dirId) {
  if (name == nullptr || dirId == nullptr) return tb::paramErr;
  // The call takes a writable name buffer, so it gets a copy and the caller's constant string
  // stays untouched.
  tb::Str255 buf;
  std::memcpy(buf, name, static_cast<size_t>(name[0]) + 1);
  tb::CInfoPBRec pb{};
  pb.dirInfo.ioNamePtr = buf;
  pb.dirInfo.ioVRefNum = vRefNum;
  pb.dirInfo.ioFDirIndex = 0;
  // This field works both ways: it goes in as the parent's id and comes back as the id of the item
  // found.
  pb.dirInfo.ioDrDirID = parentId;
  const int16_t err = tb::PBGetCatInfoSync(&pb);
  if (err != 0) return err;
  if ((pb.dirInfo.ioFlAttrib & kDirAttrib) == 0) return tb::dirNFErr;
  *dirId = pb.dirInfo.ioDrDirID;
  return 0;
}

int16_t GetParentDirID(int16_t vRefNum, int32_t dirId, int32_t* parentId) {
  tb::Str255 name;
  return FolderInfo(vRefNum, dirId, name, parentId);
}

int16_t GetDirName(int32_t dirId, int16_t vRefNum, char* name) {
  if (name == nullptr) return tb::paramErr;
  name[0] = 0;
  tb::Str255 buf;
  buf[0] = 0;
  const int16_t err = FolderInfo(vRefNum, dirId, buf, nullptr);
  if (err == 0) PToC(buf, name, 256);
  return err;
}

int16_t GetVolByIndex(int16_t index, tb::StringPtr nameBuf, int16_t* vRefNum, tb::HParamBlockRec* pb) {
  if (pb == nullptr) return tb::paramErr;
  // Clearing the block drops what an earlier round of a caller's loop left in it.
  std::memset(pb, 0, sizeof *pb);
  pb->volumeParam.ioNamePtr = nameBuf;
  pb->volumeParam.ioVolIndex = index;
  const int16_t err = tb::PBHGetVInfoSync(pb);
  if (err == 0 && vRefNum != nullptr) *vRefNum = pb->volumeParam.ioVRefNum;
  return err;
}

bool VolNameByRef(int16_t vRefNum, char* name) {
  if (name != nullptr) name[0] = 0;
  tb::HParamBlockRec pb;
  tb::Str255 buf;
  int16_t ref = 0;
  // The i > 0 test ends the loop should the 16-bit index wrap to a negative value. A null name
  // turns the search into a plain test for a mounted volume.
  for (int16_t i = 1; i > 0 && GetVolByIndex(i, buf, &ref, &pb) == 0; ++i) {
    if (ref != vRefNum) continue;
    if (name != nullptr) PToC(buf, name, kVolNameBytes);
    return true;
  }
  return false;
}

bool FindVolByName(int16_t* vRefNum, const char* name) {
  if (vRefNum != nullptr) *vRefNum = 0;
  if (name == nullptr) return false;
  tb::HParamBlockRec pb;
  tb::Str255 buf;
  int16_t ref = 0;
  for (int16_t i = 1; i > 0 && GetVolByIndex(i, buf, &ref, &pb) == 0; ++i) {
    char volName[256];
    PToC(buf, volName, sizeof volName);
    if (CompareStrNoCase(volName, name) != 0) continue;
    if (vRefNum != nullptr) *vRefNum = ref;
    return true;
  }
  return false;
}
