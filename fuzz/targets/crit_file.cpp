// Listing criteria files: the input is a criteria file in the library folder under the walls'
// default name, read as the criteria window reads it; every entry a listing could ask for is looked
// up, parsed and turned into a listing record, and one entry is stored anew (the text grows and
// shrinks around the others).
#include <cstring>

#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/memory_blocks.h"
#include "fuzz_target.h"
#include "platform/toolbox/resources.h"
#include "windows/crit_text.h"

namespace {

void WalkKeys(CritEditRec* rec) {
  const bool esc = rec->escForm != 0;
  static constexpr int32_t kKeys[][2] = {{0, 0}, {1, 1}, {1, 5}, {11, 5}, {3, -2}, {99, 255}, {0, 7}, {7, 0}};
  for (const auto& k : kKeys) {
    char key[32];
    const int32_t at = FindCritEntry(k[0], k[1], rec->text, esc, key);
    if (at < 0) continue;
    ListItem item{};
    if (ReadCritEntryForListing(rec->text, at, esc, &item)) DisposeListItem(&item);
  }
  ListComponent c{};
  std::memcpy(c.name, "Brick", 6);
  c.propCode = 1;
  std::memcpy(c.quantity, "1.5", 4);
  std::memcpy(c.unit, "m3", 3);
  tb::Handle body = MakeCritBody("Fuzz\r", 5, &c, 1, esc);
  if (body != nullptr) {
    StoreCritBody(rec, 1, 1, body);
    ConvertPastedOps(4, body, esc);
    DisposeHdl(body);
  }
  if (rec->entryPos >= 0) DeleteCritEntry(rec->text, rec->entryPos, esc);
}

}  // namespace

MX_FUZZ_TARGET(crit_file) {
  tb::SkipProgramResFiles();
  if (InitFileRefs() != 0) return 0;
  int16_t vol = 0;
  int32_t dir = 0;
  mxfuzz::ScratchFolder(&vol, &dir);
  mxfuzz::WriteHostFile(mxfuzz::ScratchDir() + "/crit", data, size);
  CritEditRec rec;
  const unsigned char name[] = "\x04" "crit";
  if (ReadCritFile(&rec, 3, vol, dir, name, nullptr) == 0 && rec.fileKnown != 0) WalkKeys(&rec);
  if (rec.text != nullptr) DisposeHdl(rec.text);
  ForgetCritFiles();
  DisposeFileRefs();
  return 0;
}

MX_FUZZ_SEEDS(crit_file) {
  const std::string esc(1, '\x1b');
  out.Add("seed-plain", "11,5\r{\rFacade [old]\r(Brick # 12.5 m3 ,\r Stud 4 )\r}\r1,1\r{\r}\r0,0\r{\rAll\r}\r");
  out.Add("seed-esc", esc + "\r3,-2" + esc + "\r" + esc + "{" + esc + "\rCore (a), b" + esc + "(Mortar" + esc + "&" +
                          esc + "-0.25" + esc + "m3" + esc + "," + esc + "\r" + esc + " " + esc + "|" + esc + "2" + esc +
                          "m2" + esc + ")" + esc + "\r" + esc + "}" + esc + "\r");
  out.Add("seed-cut", "1,1\r{\r(Brick # 12");
}
