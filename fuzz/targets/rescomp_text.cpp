// The resource compiler's text input: the input is one resource text file, parsed as the compiler
// parses its inputs; an error in it must end in the compiler's error report, never anywhere else.
#define MX_RESCOMP_NO_MAIN
#include "rescomp/rescomp.cpp"

#include <filesystem>

#include "fuzz_target.h"

MX_FUZZ_TARGET(rescomp_text) {
  const std::string path = mxfuzz::ScratchDir() + "/resources.txt";
  if (!mxfuzz::WriteHostFile(path, data, size)) return 0;
  try {
    for (const Resource& r : ParseFile(path)) TypeText(r.type);  // the type as error texts name it
  } catch (const rescomp::Failure&) {
  }
  return 0;
}

MX_FUZZ_SEEDS(rescomp_text) {
  // The program's own resource texts.
  std::error_code ec;
  for (const auto& folder : std::filesystem::directory_iterator(MX_SOURCE_DIR "/resources", ec)) {
    for (const auto& file : std::filesystem::directory_iterator(folder.path(), ec)) {
      if (file.path().extension() != ".txt") continue;
      out.Add("seed-" + folder.path().filename().string() + "-" + file.path().filename().string(),
              mxfuzz::ReadHostFile(file.path().string()));
    }
  }
}
