// Document titles read from the header of a file: the input is the file (a plan, settings or text
// file), whose title is taken for each file kind that reads one.
#include <cstdlib>
#include <cstring>

#include "fuzz_target.h"
#include "planfile/doc_file_titles.h"
#include "planfile/plan_header.h"

MX_FUZZ_TARGET(doc_titles) {
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  if (!mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/title.mvp", data, size)) return 0;
  const unsigned char name[] = {9, 't', 'i', 't', 'l', 'e', '.', 'm', 'v', 'p'};
  for (int16_t kind : {7, 11, 15, 20, 28}) {
    unsigned char out[256] = {};
    const int16_t r = MakeDocTitle(kind, vol, dir, name, out);
    // A title read from a header never holds more than 31 characters; the bare name is "title".
    if (r == 0 && out[0] > 31) std::abort();
    if (r != 0 && !(out[0] == 5 && std::memcmp(out + 1, "title", 5) == 0)) std::abort();
  }
  return 0;
}

MX_FUZZ_SEEDS(doc_titles) {
  PlanFileHeader h{};
  h.byteOrder = kByteOrderWindows;
  h.version = 5000;
  h.headerRev = 1;
  std::strcpy(h.docTitle, "A plan");
  out.Add("seed-plan", std::string(reinterpret_cast<const char*>(&h), sizeof h));
  h.headerRev = 2;
  h.version = 1000;
  out.Add("seed-settings", std::string(reinterpret_cast<const char*>(&h), sizeof h));
  std::memset(h.docTitle, 'x', sizeof h.docTitle);
  out.Add("seed-unterminated", std::string(reinterpret_cast<const char*>(&h), sizeof h));
  out.Add("seed-short", std::string("WW\x01"));
}
