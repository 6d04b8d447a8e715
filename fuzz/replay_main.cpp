// Replays corpus files through a fuzz target without libFuzzer:
//
//   fuzz_replay TARGET PATH...
//   fuzz_replay --seeds TARGET FOLDER     writes the target's seed inputs into FOLDER
//
// A PATH that is a folder stands for every file in it (sorted by name). Each file is read whole and
// given to the target once; an input that runs longer than the time limit (a hang) stops the replay
// with its name. The sanitizers of the build report memory errors and undefined behaviour. Fails
// when a target is unknown or no input was found, so an emptied corpus does not pass unnoticed.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_target.h"

namespace {

constexpr unsigned kSecondsPerInput = 60;

char gCurrent[1024];

void OnAlarm(int) {
  const char head[] = "fuzz_replay: input runs too long (hang): ";
  ssize_t ignored = write(2, head, sizeof head - 1);
  ignored = write(2, gCurrent, std::strlen(gCurrent));
  ignored = write(2, "\n", 1);
  (void)ignored;
  _exit(3);
}

std::vector<std::string> InputsOf(const std::string& path) {
  std::vector<std::string> files;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    for (const auto& e : std::filesystem::directory_iterator(path, ec)) {
      if (e.is_regular_file()) files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
  } else if (std::filesystem::is_regular_file(path, ec)) {
    files.push_back(path);
  }
  return files;
}

class FolderSink : public mxfuzz::SeedSink {
 public:
  explicit FolderSink(std::string folder) : folder_(std::move(folder)) {}
  void Add(const std::string& name, const std::string& bytes) override {
    std::string path = folder_ + "/" + name;
    if (!mxfuzz::WriteHostFile(path, bytes.data(), bytes.size())) {
      std::fprintf(stderr, "fuzz_replay: %s cannot be written\n", path.c_str());
      ok_ = false;
    }
    ++count_;
  }
  bool ok() const { return ok_; }
  size_t count() const { return count_; }

 private:
  std::string folder_;
  bool ok_ = true;
  size_t count_ = 0;
};

int WriteSeeds(const std::string& target, const std::string& folder) {
  mxfuzz::SeedFn fn = mxfuzz::FindSeeds(target);
  if (fn == nullptr) {
    std::fprintf(stderr, "fuzz_replay: no seeds for %s\n", target.c_str());
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  FolderSink sink(folder);
  fn(sink);
  std::printf("fuzz_replay %s: %zu seeds written\n", target.c_str(), sink.count());
  return sink.ok() && sink.count() > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--seeds") == 0) return WriteSeeds(argv[2], argv[3]);
  if (argc < 3) {
    std::fprintf(stderr, "usage: fuzz_replay TARGET PATH...\n");
    return 2;
  }
  mxfuzz::TargetFn fn = mxfuzz::FindTarget(argv[1]);
  if (fn == nullptr) {
    std::fprintf(stderr, "fuzz_replay: no target %s\n", argv[1]);
    return 2;
  }
  signal(SIGALRM, OnAlarm);
  size_t count = 0;
  for (int i = 2; i < argc; ++i) {
    for (const std::string& file : InputsOf(argv[i])) {
      std::ifstream in(file, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "fuzz_replay: %s cannot be read\n", file.c_str());
        return 1;
      }
      std::snprintf(gCurrent, sizeof gCurrent, "%s", file.c_str());
      alarm(kSecondsPerInput);
      // A copy of exactly the input's size, so a read past its end is caught as with libFuzzer.
      std::vector<uint8_t> data(bytes.begin(), bytes.end());
      static uint8_t none = 0;
      uint8_t* p = data.empty() ? &none : data.data();
      fn(p, data.size());
      alarm(0);
      ++count;
    }
  }
  if (count == 0) {
    std::fprintf(stderr, "fuzz_replay: no input found for %s\n", argv[1]);
    return 1;
  }
  std::printf("fuzz_replay %s: %zu inputs replayed clean\n", argv[1], count);
  return 0;
}
