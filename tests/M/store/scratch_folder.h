// A scratch folder for paged model arrays: a fresh host folder made the store's scratch folder 0 for
// the life of the object, and removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <string>

#include "base/file_layer.h"
#include "base/temp_names.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"

namespace store_test_support {

class ScratchFolder {
 public:
  // False when the folder could not be made.
  bool Make() {
    char templ[] = "/tmp/mxstoreXXXXXX";
    if (mkdtemp(templ) == nullptr) return false;
    root_ = templ;
    if (InitFileRefs() != 0 || InitScratchRefs() != 0) return false;
    int16_t vol = 0;
    int32_t dirId = 0;
    if (tb::HostPathToDirID(root_, &vol, &dirId) != tb::noErr) return false;
    if (NewDirRef(vol, dirId, &dir_) != 0) return false;
    SetScratchRef(0, dir_);
    return true;
  }
  ~ScratchFolder() {
    if (root_.empty()) return;
    SetScratchRef(0, 0);
    DisposeFileRefs();
    emu::RemoveHostTree(root_);
  }
  int16_t Ref() const { return dir_; }
  const std::string& Root() const { return root_; }

 private:
  std::string root_;
  int16_t dir_ = 0;
};

}  // namespace store_test_support
