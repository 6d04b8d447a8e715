// The run's temporary resource file, which keeps the window images, made for a test in a fresh
// folder under the test output and closed and removed again when the rig goes.
#pragma once

#include <cstdint>
#include <string>

class TempResFileRig {
 public:
  TempResFileRig();
  ~TempResFileRig();
  TempResFileRig(const TempResFileRig&) = delete;
  TempResFileRig& operator=(const TempResFileRig&) = delete;

  // 0 when the file is open, else the error that stopped it.
  int16_t Error() const { return error_; }
  // The file's reference number (0 when it is not open).
  int16_t RefNum() const;

 private:
  std::string folder_;
  int16_t dirRef_ = 0;
  int16_t error_ = 0;
  bool ownsFileRefs_ = false;
};
