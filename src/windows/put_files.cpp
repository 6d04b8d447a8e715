#include "windows/put_files.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/file_layer.h"
#include "dialogs/error_alerts.h"

namespace {

// The file error alert: "The file cannot be written." and the error's text.
constexpr int16_t kFileErrorList = 709;
constexpr int16_t kCannotWriteItem = 3;

// A name the folder can hold as it is: 1 to 31 bytes, no folder separator, not "." or "..".
bool IsPlainName(const unsigned char* name) {
  if (name[0] < 1 || name[0] > 31) return false;
  for (int i = 1; i <= name[0]; ++i)
    if (name[i] == '/' || name[i] == ':' || name[i] == 0) return false;
  return !(name[1] == '.' && (name[0] == 1 || (name[0] == 2 && name[2] == '.')));
}

struct PutFile {
  int16_t refNum;
  tb::FSSpec temp;       // where the file is written
  tb::Str63 finalName;   // the name it takes when kept
};

std::vector<PutFile> gOpen;

}  // namespace

bool FreeTempName(int16_t vRefNum, int32_t dirID, unsigned char* pname) {
  for (int i = 1; i < 1000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "~mxtext%d.tmp", i);
    pname[0] = static_cast<unsigned char>(std::strlen(name));
    std::memcpy(pname + 1, name, pname[0]);
    tb::HParamBlockRec pb{};
    pb.fileParam.ioNamePtr = pname;
    pb.fileParam.ioVRefNum = vRefNum;
    pb.fileParam.ioDirID = dirID;
    if (tb::PBHGetFInfoSync(&pb) == tb::fnfErr) return true;
  }
  return false;
}

bool MyHOpenPutFile(int16_t vRefNum, int32_t dirID, const unsigned char* name, int32_t creator, int32_t type,
                    int16_t* refNum) {
  if (refNum != nullptr) *refNum = 0;
  int16_t err = tb::noErr;
  if (refNum == nullptr || name == nullptr) {
    err = tb::paramErr;
  } else if (!IsPlainName(name)) {
    err = tb::bdNamErr;  // a name the folder cannot hold is refused, never cut
  }
  PutFile put{};
  if (err == tb::noErr) {
    put.temp.vRefNum = vRefNum;
    put.temp.parID = dirID;
    std::memcpy(put.finalName, name, name[0] + 1u);
    if (!FreeTempName(vRefNum, dirID, put.temp.name)) err = tb::dupFNErr;
  }
  if (err == tb::noErr) err = ReplaceFile(&put.temp, &put.refNum, type, creator);
  if (err != tb::noErr) {
    if (put.refNum != 0) tb::FSClose(put.refNum);
    if (put.temp.name[0] != 0) tb::FSpDelete(&put.temp);
    ErrorAlert(kFileErrorList, kCannotWriteItem, err);
    return false;
  }
  gOpen.push_back(put);
  *refNum = put.refNum;
  return true;
}

int16_t ClosePutFile(int16_t refNum, bool keep) {
  auto it = gOpen.begin();
  while (it != gOpen.end() && it->refNum != refNum) ++it;
  if (refNum == 0 || it == gOpen.end()) return tb::paramErr;
  const PutFile put = *it;
  gOpen.erase(it);
  int16_t err = tb::noErr;
  if (keep) {
    err = FinishReplaceFile(&put.temp, put.refNum, put.finalName);
    if (err == tb::noErr) return tb::noErr;
  } else {
    tb::FSClose(put.refNum);  // a failed close of a file that goes anyway changes nothing
  }
  tb::FSpDelete(&put.temp);
  return err;
}

int32_t OpenPutFileCount() { return static_cast<int32_t>(gOpen.size()); }
