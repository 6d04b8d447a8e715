// One fuzz target: a function that feeds a byte string to a reader through the entry point the
// program uses. The same source builds two ways:
//   - with MX_FUZZ_LIBFUZZER (the clang build of fuzz/run) the target becomes the libFuzzer entry;
//   - otherwise it registers itself by name with the replay program, which runs every corpus file of
//     the target through it in the ordinary sanitizer build of the tests.
//
//   MX_FUZZ_TARGET(resource_file) {   // data, size are the input
//     ...
//     return 0;
//   }
//
// MX_FUZZ_SEEDS(name) beside it makes the target's seed inputs with the program's own writers; the
// replay program writes them out with `fuzz_replay --seeds TARGET FOLDER` (the committed corpus
// under fuzz/corpus/TARGET/ starts from them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace mxfuzz {

using TargetFn = int (*)(const uint8_t* data, size_t size);

// Where a seed maker puts its inputs: each one a named file of the target's input form.
class SeedSink {
 public:
  virtual ~SeedSink() = default;
  virtual void Add(const std::string& name, const std::string& bytes) = 0;
};
using SeedFn = void (*)(SeedSink& out);

// Registers a target or a seed maker with the replay program.
bool RegisterTarget(const char* name, TargetFn fn);
bool RegisterSeeds(const char* name, SeedFn fn);
TargetFn FindTarget(const std::string& name);
SeedFn FindSeeds(const std::string& name);

// A scratch folder of this process, made at first use and removed at exit; files of the inputs are
// written into it.
const std::string& ScratchDir();
// Writes bytes to path (replacing it); false when that fails.
bool WriteHostFile(const std::string& path, const void* data, size_t size);
inline bool WriteHostFile(const std::string& path, const std::string& bytes) {
  return WriteHostFile(path, bytes.data(), bytes.size());
}
// The whole file (empty when it cannot be read).
std::string ReadHostFile(const std::string& path);
// The volume and folder id of the scratch folder for the File Manager.
void ScratchFolder(int16_t* vRefNum, int32_t* dirID);

// The headless screen with the Window and Dialog Managers for the length of one input: it answers
// every alert and dialog at once as a cancel (item 2), so that a reader that asks the user never
// waits and only a real hang runs into the replay's time limit.
class AnsweringScreen {
 public:
  AnsweringScreen();
  ~AnsweringScreen();
  AnsweringScreen(const AnsweringScreen&) = delete;
  AnsweringScreen& operator=(const AnsweringScreen&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// Reads the input front to back: fixed-size values first, the rest as bytes. Reading past the end
// gives zeros, so every input is usable.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), left_(size) {}
  template <typename T>
  T Take() {
    T v{};
    size_t n = sizeof(T) < left_ ? sizeof(T) : left_;
    if (n > 0) std::memcpy(&v, p_, n);
    p_ += n;
    left_ -= n;
    return v;
  }
  // The next n bytes (fewer at the end).
  std::string Bytes(size_t n) {
    if (n > left_) n = left_;
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    left_ -= n;
    return s;
  }
  std::string Rest() { return Bytes(left_); }
  size_t Left() const { return left_; }
  const uint8_t* Data() const { return p_; }

 private:
  const uint8_t* p_;
  size_t left_;
};

}  // namespace mxfuzz

#define MX_FUZZ_CAT2(a, b) a##b
#define MX_FUZZ_CAT(a, b) MX_FUZZ_CAT2(a, b)

#ifdef MX_FUZZ_LIBFUZZER
#define MX_FUZZ_TARGET(name)                                                              \
  static int MX_FUZZ_CAT(MxFuzz_, name)(const uint8_t* data, size_t size);               \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {               \
    return MX_FUZZ_CAT(MxFuzz_, name)(data, size);                                        \
  }                                                                                       \
  static int MX_FUZZ_CAT(MxFuzz_, name)([[maybe_unused]] const uint8_t* data, [[maybe_unused]] size_t size)
#define MX_FUZZ_SEEDS(name) [[maybe_unused]] static void MX_FUZZ_CAT(MxSeeds_, name)(mxfuzz::SeedSink & out)
#else
#define MX_FUZZ_TARGET(name)                                                              \
  static int MX_FUZZ_CAT(MxFuzz_, name)(const uint8_t* data, size_t size);               \
  [[maybe_unused]] static const bool MX_FUZZ_CAT(kMxFuzzRegistered_, name) =             \
      mxfuzz::RegisterTarget(#name, MX_FUZZ_CAT(MxFuzz_, name));                          \
  static int MX_FUZZ_CAT(MxFuzz_, name)([[maybe_unused]] const uint8_t* data, [[maybe_unused]] size_t size)
#define MX_FUZZ_SEEDS(name)                                                               \
  static void MX_FUZZ_CAT(MxSeeds_, name)(mxfuzz::SeedSink & out);                        \
  [[maybe_unused]] static const bool MX_FUZZ_CAT(kMxSeedsRegistered_, name) =            \
      mxfuzz::RegisterSeeds(#name, MX_FUZZ_CAT(MxSeeds_, name));                          \
  static void MX_FUZZ_CAT(MxSeeds_, name)(mxfuzz::SeedSink & out)
#endif
