/*
 * Keeps a plan's links between its views and drawing files, and writes those files again on
 * demand. A link is spread over three handles under one index: a fixed record, an alias block and
 * a layer block, so additions, removals and reading must keep all three in step. UpdateLink brings
 * the linked story or section into context; WriteLinkedDrawing then finds the file, puts the
 * link's settings in, writes and puts the plan's settings back. The same list goes through the
 * plan file as one section, can be parked and brought back, and is edited by LinkedViewsDlg, where
 * row r is link r.
 */
#include "addons/linked_views.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <limits>
#include <string>
#include <vector>

#include "addons/pq_capture.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/cursors.h"
#include "base/layer_states.h"
#include "base/file_layer.h"
#include "base/string_lists.h"
#include "database/db_temp_files.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/plan_stream.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "database/window_services.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/error_alerts.h"
#include "dialogs/files/folder_dialogs.h"
#include "edit/db_updates.h"
#include "platform/emulation/file_aliases.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "settings/work_prefs.h"
#include "windows/cut_plane_windows.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kSectLinks = 469;
constexpr int32_t kEntrySize = static_cast<int32_t>(sizeof(LinkedViewRec));
constexpr int16_t kDrawingKind = 32;
constexpr int16_t kLinkListDef = 61;
constexpr int16_t kPlanKind = 20;
constexpr int16_t kSectionKind = 22;

// count is the number of links. entries holds that many records of kEntrySize bytes; aliases and
// layers each hold that many blocks, a block being a 4-byte length that counts itself and then its
// data. Copying a LinkList copies only the pointers, so one of the two copies must be reset at
// once.
struct LinkList {
  int32_t count = 0;
  tb::Handle entries = nullptr;
  tb::Handle aliases = nullptr;
  tb::Handle layers = nullptr;
};

LinkList gLinks;
// The list set aside by ParkLinkedViews. gHaveParked is kept apart from it because an empty list
// can be parked too.
LinkList gParked;
bool gHaveParked = false;
uint8_t gPQAllLayers = 1;

tb::Handle EmptyHandle() { return tb::NewHandle(0); }

// Leaves an empty list with null handles, so calling it again finds nothing to dispose.
void DisposeList(LinkList* l) {
  for (tb::Handle* h : {&l->entries, &l->aliases, &l->layers}) {
    if (*h != nullptr) tb::DisposeHandle(*h);
    *h = nullptr;
  }
  l->count = 0;
}

// Makes only the handles that are still null. After a failure those already made stay in gLinks,
// empty, for the next try.
bool EnsureHandles() {
  for (tb::Handle* h : {&gLinks.entries, &gLinks.aliases, &gLinks.layers}) {
    if (*h == nullptr) *h = EmptyHandle();
    if (*h == nullptr) return false;
  }
  return true;
}

// A null handle counts as an empty one, which is the state of a list without links.
int32_t Size(tb::Handle h) { return h != nullptr ? tb::GetHandleSize(h) : 0; }

// The layer block: slot 0 the current layer combination's name, then every live layer's name and
// shown flag.
std::vector<uint8_t> MakeLayerBlock() {
  int16_t count = 0, max = 0;
  if (GetAttrCount(kAttrLayer, &count) != 0 || GetAttrMaxInd(kAttrLayer, &max) != 0) count = 0;
  // The size is fixed here from the number of live layers: slot 0 and one slot for each. If the
  // counts can't be read, the block is slot 0 alone and the loop below does not run.
  std::vector<uint8_t> block(static_cast<size_t>(kLinkLayerSlot) * (1 + std::max<int16_t>(count, 0)), 0);
  const int16_t comb = CurLayerComb();
  char name[32] = {};
  // 31 bytes at most, so the zero already in the slot's last name byte ends the name.
  if (comb > 0 && GetAttrName(kAttrLayerComb, comb, name) == 0) std::memcpy(block.data(), name, 31);
  size_t slot = 1;
  // Layer indices can have gaps, so i runs to the highest index while slot advances only for a
  // live record: layers 1 and 3 fill slots 1 and 2. The second condition keeps the writing inside
  // the block.
  for (int16_t i = 1; i <= max && slot <= static_cast<size_t>(count); ++i) {
    const char* rec = GetAttrRec(kAttrLayer, i);
    if (rec == nullptr) continue;
    AttrRecHeader head;
    std::memcpy(&head, rec, sizeof head);
    uint8_t* at = block.data() + kLinkLayerSlot * slot;
    std::memcpy(at, head.name, 31);
    const int32_t shown = (head.flags & kLayerHidden) == 0 ? 1 : 0;
    std::memcpy(at + 32, &shown, 4);
    ++slot;
  }
  return block;
}

// Replaces the link's layer block, or appends it when index is the next one after the last block.
int16_t StoreLinkLayers(int32_t index) {
  const std::vector<uint8_t> block = MakeLayerBlock();
  return PutLinkBlock(gLinks.layers, index, block.data(), static_cast<int32_t>(block.size()));
}

// Gives a copy, not a pointer: a handle's data can move when a handle is resized, and callers go
// on to store new blocks.
bool BlockData(tb::Handle blocks, int32_t index, std::vector<uint8_t>* out) {
  int32_t at = 0, length = 0;
  if (!FindLinkBlock(blocks, index, &at, &length)) return false;
  out->assign(*blocks + at, *blocks + at + length);
  return true;
}

// Does no range check: the entries handle must already reach past this index.
void PutEntry(int32_t index, const LinkedViewRec& rec) {
  std::memcpy(*gLinks.entries + static_cast<size_t>(index) * kEntrySize, &rec, sizeof rec);
}

void SetPlanChanged() {
  if (tb::WindowPtr plan = FindWin(kPlanKind); plan != nullptr) SetWinChanged(plan, true);
}

constexpr uint8_t kMemberCopy = 'C';
uint8_t NotShared() { return 0; }
bool NoLeader() { return false; }
// Outside a shared project nothing is logged.
void NoLinkLog(int16_t, const char*) {}
constexpr LinkShareHooks kShareDefaults = {NotShared, NoLeader, NoLinkLog};
// All three members are non-null, here and after SetLinkShareHooks, so they are called without a
// test.
LinkShareHooks gShare = kShareDefaults;

uint8_t LinkShareMode() { return gShare.shareMode(); }
void LogLinkEvent(int16_t item, const char* text) { gShare.logEvent(item, text); }

// With mode 0 everyone may edit; in a member's copy only the leader may; in every other mode
// nobody may.
bool MayEditLinks() { return LinkShareMode() == 0 || (LinkShareMode() == kMemberCopy && gShare.isLeader()); }

// The fallback is used when the string is missing from the list and also when it is there but
// empty.
std::string Text1030(int16_t item, const char* fallback) {
  char buf[256] = "";
  if (!GetIndStr(buf, kLinkTexts, item) || buf[0] == '\0') return fallback;
  return buf;
}

// The story of the floor plan with the key (compared as int16), kNoStory when none.
int16_t StoryOfKey(int32_t key) {
  const StoryInfo& info = PlanStoryInfo();
  for (int16_t s = info.first; s <= info.last; ++s) {
    StoryEntry e{};
    if (GetStoryEntry(info, s, &e) && e.key == static_cast<int16_t>(key)) return s;
  }
  return kNoStory;
}

// The folder has no trailing slash, except for the root: "/plans/a" gives "/plans", while "/a" and
// a bare "a" both give "/".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

std::string LinkFileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link writes where its target is missing or is a Pagemonde drawing; a link at the target, or
// any other file, is refused (the plan naming it may come from another member).
int16_t CheckLinkTarget(const std::string& path) {
  struct stat st {};
  // lstat, not stat, so that a symbolic link is seen as itself and not as the file it points to.
  if (::lstat(path.c_str(), &st) != 0) return 0;
  if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode)) return tb::permErr;
  // O_NOFOLLOW repeats the link test at the moment of opening, since the path can change after
  // lstat.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return tb::permErr;
  uint8_t head[2] = {};
  const ssize_t got = ::read(fd, head, 2);
  ::close(fd);
  // An empty regular file passes as well: it has no contents that the save could destroy.
  if (got == 0 && st.st_size == 0) return 0;
  return got == 2 && head[0] == 1 && head[1] == 51 ? 0 : tb::permErr;
}

// The section window number of the plan's live cut plane with the unique id, 0 when none.
int16_t SectionNumberOf(int32_t unId) {
  const int32_t n = GetElemCount(kCutPlaneType, nullptr, true);
  for (int32_t i = 1; i <= n; ++i) {
    const ElemHead* h = GetPlanCutPlaneRec(i, true);
    // Unique ids are compared only on records with a state above 0; the others do not count as
    // live.
    if (h == nullptr || h->state <= 0 || h->unId != unId) continue;
    CutPlane cp;
    std::memcpy(&cp, h, sizeof cp);
    return cp.winId;
  }
  return 0;
}

// The saved state of a link's view, put back after its drawing was written.
struct LinkViewState {
  bool layersSaved = false;
  uint8_t disp16 = 0;
  uint8_t disp17 = 0;
  uint8_t allLayers = 0;
  int32_t scale = 0;
  double factor = 0;
  bool scaleChanged = false;  // the link's scale was put in: labels and dimensions were placed for it
  int32_t fixKey = 0;
};

// Sets which layers are shown, as the link recorded them. A layer combination named in slot 0 that
// still exists decides, with its present contents; only without it are the recorded layers used.
// Both ways leave a layer that is not mentioned as it is.
void ApplyLinkLayers(const std::vector<uint8_t>& block) {
  if (block.size() < static_cast<size_t>(kLinkLayerSlot)) return;
  char combName[32] = {};
  std::memcpy(combName, block.data(), 31);
  int16_t comb = 0;
  tb::Ptr copy = nullptr;
  const auto setShown = [](int16_t layer, bool hidden) {
    char* rec = GetAttrRec(kAttrLayer, layer);
    if (rec == nullptr) return;
    AttrRecHeader head;
    std::memcpy(&head, rec, sizeof head);
    head.flags = static_cast<uint16_t>(hidden ? (head.flags | kLayerHidden) : (head.flags & ~kLayerHidden));
    // The new flags go into the record before the checksum is taken over it; the head is then
    // stored a second time to bring the checksum in.
    std::memcpy(rec, &head, sizeof head);
    head.checkSum = CalcAttrChecksum(rec);
    std::memcpy(rec, &head, sizeof head);
  };
  if (combName[0] != '\0' && FindAttrByName(kAttrLayerComb, combName, &comb) == 0 &&
      GetAttr(kAttrLayerComb, comb, &copy) == 0 && copy != nullptr) {
    LayerCombRec rec;
    std::memcpy(&rec, copy, sizeof rec);
    // The count in the record is limited to what its length can hold, 56 bytes of head and 8 an
    // entry: a length of 80 allows 3 entries, even if lNumb says 5.
    const int32_t entries = std::min<int32_t>(rec.lNumb, (rec.head.length - 56) / 8);
    for (int32_t e = 0; e < entries; ++e) {
      LayerCombEntry entry;
      std::memcpy(&entry, copy + 56 + 8 * e, sizeof entry);
      setShown(entry.lInd, (entry.lFlags & kLayerHidden) != 0);
    }
    // GetAttr handed out a copy, which has to be disposed of before leaving.
    tb::DisposePtr(copy);
    return;
  }
  // Starts behind slot 0, and the condition drops an incomplete slot at the end.
  for (size_t at = kLinkLayerSlot; at + kLinkLayerSlot <= block.size(); at += kLinkLayerSlot) {
    char name[32] = {};
    std::memcpy(name, block.data() + at, 31);
    int32_t shown = 0;
    std::memcpy(&shown, block.data() + at + 32, 4);
    int16_t layer = 0;
    // Layers are found by name, because their indices may have changed since the link was stored.
    // One that no longer exists is skipped, and a recorded value other than 1 hides the layer.
    if (name[0] != '\0' && FindAttrByName(kAttrLayer, name, &layer) == 0) setShown(layer, shown != 1);
  }
}

// The key FixLabelLinks takes for a link: its story's key, or the section's number (the database in
// use is the section's while its drawing is written).
int32_t LabelFixKey(const LinkedViewRec& rec) {
  if (rec.viewKind == kSectionKind) return SectionNumberOf(rec.viewKey);
  // A story key that falls into the range of section keys becomes 0, so that FixLabelLinks cannot
  // take it for a section.
  return rec.viewKey >= kFirstSectionKey ? 0 : rec.viewKey;
}

// Puts the link's layers, display options and scale in place of the plan's and returns what was
// there. Each value is saved before it is overwritten, and RestoreLinkViewState must follow on
// every path, since these are the settings that the plan itself works with.
LinkViewState ApplyLinkViewState(int32_t index, const LinkedViewRec& rec) {
  LinkViewState s;
  s.layersSaved = SaveAttrBlock(kAttrLayer) == 0;
  std::vector<uint8_t> block;
  // The layers are changed only when their attributes were saved; otherwise they could not be put
  // back.
  if (s.layersSaved && BlockData(gLinks.layers, index, &block)) ApplyLinkLayers(block);
  s.disp16 = DispOpt16();
  s.disp17 = DispOpt17();
  s.allLayers = gPQAllLayers;
  s.scale = CurDrawScale().denom;
  s.factor = CurDrawScale().factor;
  // The bytes come from the plan file: a value the dialog cannot show is taken as its nearest one.
  DispOpt16() = rec.dispA <= 1 ? 1 : 0;
  // 0 means not recorded and becomes 3, and larger values are cut to 3: a byte of 7 gives 3.
  DispOpt17() = rec.dispB == 0 ? 3 : std::min<uint8_t>(rec.dispB, 3);
  gPQAllLayers = rec.allLayers != 0 ? 1 : 0;
  // A recorded scale of 0 or less, or one equal to the plan's, leaves the scale alone and spares
  // moving the labels twice.
  if (rec.scale > 0 && rec.scale != s.scale) {
    // Labels and dimensions are placed for the scale the drawing is written at.
    // Both forms of the scale: what is placed by the scale reads its double form.
    CurDrawScale().denom = rec.scale;
    // The factor is the denominator divided by 1000: a scale of 1:50 gives 0.05.
    CurDrawScale().factor = rec.scale * 0.001;
    // Kept in the state, so that the restoring call addresses the same view as this one.
    s.fixKey = LabelFixKey(rec);
    s.scaleChanged = true;
    FixLabelLinks(0, s.scale, s.fixKey);
  }
  return s;
}

void RestoreLinkViewState(const LinkViewState& s) {
  if (s.layersSaved) RestoreAttrBlock();
  DispOpt16() = s.disp16;
  DispOpt17() = s.disp17;
  gPQAllLayers = s.allLayers;
  // Read before it is overwritten: FixLabelLinks below needs the link's scale as the previous one
  // to place the labels back.
  const int32_t linkScale = CurDrawScale().denom;
  CurDrawScale().denom = s.scale;
  CurDrawScale().factor = s.factor;
  // And placed back for the plan's own scale.
  if (s.scaleChanged) FixLabelLinks(0, linkScale, s.fixKey);
}

// Writes the drawing of link index to the file its alias names (through the safe save).
// retargeted: the link was just pointed into a chosen folder, where its file is written whether or not
// one is there (a search for the file would find the drawing of the same name at its old place).
int16_t WriteLinkedDrawing(int32_t index, const LinkedViewRec& rec, int16_t viewKind, bool retargeted) {
  std::vector<uint8_t> alias;
  if (!BlockData(gLinks.aliases, index, &alias)) return emu::kAliasBadRecord;
  std::string path;
  bool changed = false;
  int16_t err = 0;
  if (retargeted) {
    emu::AliasInfo info;
    // GetAliasInfo gives the recorded path without looking for a file, so the chosen folder is
    // used even when nothing is there yet.
    if (!emu::GetAliasInfo(alias.data(), static_cast<int32_t>(alias.size()), &info)) return emu::kAliasBadRecord;
    path = info.path;
  } else {
    err = emu::MatchAlias(alias.data(), static_cast<int32_t>(alias.size()), &path, &changed);
    // A file that is not found does not end the update: the work goes on with the path that
    // MatchAlias gave, so a deleted drawing is written anew.
    if (err != 0 && err != emu::kAliasNotFound) return err;
  }
  err = CheckLinkTarget(path);
  if (err != 0) return err;
  int16_t volume = 0;
  int32_t folder = 0;
  if (tb::HostPathToDirID(FolderOf(path), &volume, &folder) != tb::noErr) return tb::dirNFErr;
  int16_t savedVol = 0;
  int32_t savedDir = 0;
  // CreateSaveFileRef is given only a name, so the save folder of this file kind is pointed at the
  // target for the time of the save. No statement from here to the second SetDirRefLoc may return,
  // or the user's folder for drawings would be lost.
  GetDirRefLoc(kDrawingKind, &savedVol, &savedDir);
  SetDirRefLoc(kDrawingKind, volume, folder);
  std::string name = LinkFileNameOf(path);
  char cname[64] = "";
  std::snprintf(cname, sizeof cname, "%s", name.c_str());
  int16_t ref = 0;
  // The limit is 31 characters. A longer name is refused, not cut, since a cut name would be
  // another file.
  err = name.size() > 31 ? tb::bdNamErr : CreateSaveFileRef(kDrawingKind, cname, &ref);
  if (err == 0) {
    const LinkViewState state = ApplyLinkViewState(index, rec);
    err = WritePQDrawingOfView(ref, viewKind);
    // Comes straight after the writing and before its result is looked at, so the plan has its own
    // settings back after a failure too.
    RestoreLinkViewState(state);
    // A break by the user counts as an error, which keeps an incomplete drawing from being
    // finished as the target file.
    if (err == 0 && PollUserBreak()) err = -128;
    if (err == 0) {
      int32_t creator = 0, type = 0;
      GetFileKindInfo(kDrawingKind, nullptr, nullptr, &creator, &type, nullptr);
      err = FinishSaveFileRef(ref, creator, type);
      if (err == 0) FreeFileRef(&ref);
    }
    // Reached with a live reference when writing, the break test or the finishing failed: the
    // reference is deleted along with what was written.
    if (err != 0 && ref != 0) DeleteFileRef(&ref);
    // Two codes pass without an alert: -128, set above for the user's break, and -2222.
    if (err != 0 && err != -2222 && err != -128) ErrorAlert(709, 7, err);
  }
  SetDirRefLoc(kDrawingKind, savedVol, savedDir);
  if (err != 0) return err;
  bool differs = false;
  // Done after the save, when the file exists in its new form. If the alias then differs, the new
  // one is stored and the plan marked as changed, so that it is kept with the plan.
  const std::vector<uint8_t> fresh = emu::UpdateAlias(alias.data(), static_cast<int32_t>(alias.size()), path, &differs);
  if (differs && !fresh.empty()) {
    err = PutLinkBlock(gLinks.aliases, index, fresh.data(), static_cast<int32_t>(fresh.size()));
    if (err == 0) SetPlanChanged();
  }
  return err;
}

}  // namespace

// A null member stands for the default, so a caller can replace one hook and leave the others.
// Passing a record of nulls goes back to working unshared.
void SetLinkShareHooks(const LinkShareHooks& hooks) {
  gShare.shareMode = hooks.shareMode != nullptr ? hooks.shareMode : kShareDefaults.shareMode;
  gShare.isLeader = hooks.isLeader != nullptr ? hooks.isLeader : kShareDefaults.isLeader;
  gShare.logEvent = hooks.logEvent != nullptr ? hooks.logEvent : kShareDefaults.logEvent;
}

uint8_t& PQAllLayers() { return gPQAllLayers; }
// This and the next are references into the plan's display settings: assigning through them
// changes the plan's own settings, which is why the drawing of a link saves and restores them.
uint8_t& DispOpt16() { return PlanDisplaySettings().selFeedback; }
uint8_t& DispOpt17() { return PlanDisplaySettings().roomDisplay; }

// Walks from the first block, as blocks have no index table. at is the position of the data behind
// the length field, and length counts the data alone. With stored lengths 10 and 7, index 1 gives
// at 14 and length 3.
bool FindLinkBlock(tb::Handle blocks, int32_t index, int32_t* at, int32_t* length) {
  if (blocks == nullptr || index < 0) return false;
  const int32_t size = tb::GetHandleSize(blocks);
  int32_t pos = 0;
  for (int32_t i = 0;; ++i) {
    if (pos > size - 4) return false;
    int32_t len = 0;
    std::memcpy(&len, *blocks + pos, 4);
    // A length below 4 would keep the walk in place or send it backwards, and one beyond the rest
    // would lead out of the handle; both end the search.
    if (len < 4 || len > size - pos) return false;
    if (i == index) {
      *at = pos + 4;
      *length = len - 4;
      return true;
    }
    pos += len;
  }
}

namespace {

// The number of whole blocks and the end of the last one.
int32_t CountBlocks(tb::Handle blocks, int32_t* end) {
  const int32_t size = Size(blocks);
  int32_t pos = 0, n = 0;
  while (pos <= size - 4) {
    int32_t len = 0;
    std::memcpy(&len, *blocks + pos, 4);
    // Stops at the first block that does not fit. end then falls short of the size, and by that
    // the callers tell damaged data from a whole list.
    if (len < 4 || len > size - pos) break;
    pos += len;
    ++n;
  }
  *end = pos;
  return n;
}

}  // namespace

// Replaces block index, or appends it when index equals the number of blocks; other indices give
// paramErr. data must not point into blocks, whose memory can move when it is resized.
int16_t PutLinkBlock(tb::Handle blocks, int32_t index, const void* data, int32_t size) {
  if (blocks == nullptr || size < 0 || size > std::numeric_limits<int32_t>::max() - 4) return tb::paramErr;
  const int32_t total = Size(blocks);
  int32_t at = 0, length = 0;
  if (FindLinkBlock(blocks, index, &at, &length)) {
    const int32_t start = at - 4, oldLen = length + 4, newLen = size + 4;
    const int64_t newTotal = int64_t{total} - oldLen + newLen;
    if (newTotal > std::numeric_limits<int32_t>::max()) return tb::memFullErr;
    // The blocks behind the replaced one are copied out first, because a smaller size would cut
    // off their end before they could be moved up.
    std::vector<char> rest(*blocks + start + oldLen, *blocks + total);
    tb::SetHandleSize(blocks, static_cast<int32_t>(newTotal));
    // Up to here no byte has been changed, so a failed resize leaves the old blocks readable.
    if (tb::MemError() != tb::noErr) return tb::memFullErr;
    std::memcpy(*blocks + start, &newLen, 4);
    if (size > 0) std::memcpy(*blocks + start + 4, data, static_cast<size_t>(size));
    if (!rest.empty()) std::memcpy(*blocks + start + newLen, rest.data(), rest.size());
    return 0;
  }
  // Appended only right behind the last block, and never behind bytes that are no block.
  int32_t end = 0;
  if (CountBlocks(blocks, &end) != index || end != total) return tb::paramErr;
  const int64_t newTotal = int64_t{end} + 4 + size;
  if (newTotal > std::numeric_limits<int32_t>::max()) return tb::memFullErr;
  tb::SetHandleSize(blocks, static_cast<int32_t>(newTotal));
  if (tb::MemError() != tb::noErr) return tb::memFullErr;
  const int32_t len = size + 4;
  std::memcpy(*blocks + end, &len, 4);
  if (size > 0) std::memcpy(*blocks + end + 4, data, static_cast<size_t>(size));
  return 0;
}

// The blocks behind it move up, so each of their indices falls by one. An index without a block
// changes nothing.
void DeleteLinkBlock(tb::Handle blocks, int32_t index) {
  int32_t at = 0, length = 0;
  if (!FindLinkBlock(blocks, index, &at, &length)) return;
  const int32_t total = Size(blocks);
  const int32_t start = at - 4, len = length + 4;
  std::memmove(*blocks + start, *blocks + start + len, static_cast<size_t>(total - start - len));
  tb::SetHandleSize(blocks, total - len);
}

// The handles are made when the first link comes (a save or a plan's section), so that an empty list
// holds no memory.
void InitLinkedViews() {
  DisposeList(&gLinks);
  gPQAllLayers = 1;
}

void ClearLinkedViews() { DisposeList(&gLinks); }

int32_t LinkedViewCount() { return gLinks.count; }

bool GetLinkedView(int32_t index, LinkedViewRec* rec) {
  // Checked against the count and against the real size of the handle, so a false return is the
  // normal way to learn that an index is out of range.
  if (index < 0 || index >= gLinks.count || gLinks.entries == nullptr ||
      int64_t{index + 1} * kEntrySize > Size(gLinks.entries)) {
    return false;
  }
  std::memcpy(rec, *gLinks.entries + static_cast<size_t>(index) * kEntrySize, sizeof *rec);
  return true;
}

// Takes link index out of all three handles; the links behind it move down by one, so callers
// removing several go backwards or search again. A block that is not there is passed over, which
// lets AddLinkedView use this to undo a link that was only half stored.
void RemoveLinkedView(int32_t index) {
  if (index < 0 || index >= gLinks.count) return;
  DeleteLinkBlock(gLinks.aliases, index);
  DeleteLinkBlock(gLinks.layers, index);
  const int32_t total = Size(gLinks.entries);
  const int32_t at = index * kEntrySize;
  if (at + kEntrySize <= total) {
    std::memmove(*gLinks.entries + at, *gLinks.entries + at + kEntrySize, static_cast<size_t>(total - at - kEntrySize));
    tb::SetHandleSize(gLinks.entries, total - kEntrySize);
  }
  --gLinks.count;
}

// Describes the view in the current window. A floor plan is identified by its story's key and a
// section by the unique id of its cut plane, not by its window number. Returns false for other
// window kinds, or when the story or cut plane is not found.
bool MakeLinkedViewRec(LinkedViewRec* rec, int16_t winKind) {
  if (rec == nullptr) return false;
  *rec = LinkedViewRec{};
  if (winKind == kPlanKind) {
    StoryEntry e{};
    const StoryInfo& info = PlanStoryInfo();
    if (!GetStoryEntry(info, info.current, &e)) return false;
    rec->viewKind = kPlanKind;
    rec->viewKey = e.key;
  } else if (winKind == kSectionKind) {
    const int16_t number = CurStoryInfo().current;
    tb::Handle numbers = nullptr, unIds = nullptr;
    CollectCutPlanes(&numbers, &unIds, true, 0);
    bool found = false;
    if (numbers != nullptr && unIds != nullptr) {
      // Two parallel arrays, 2 bytes a number and 4 bytes an id. The shorter one sets the limit,
      // and a number of 0 ends the list early.
      const int32_t n = std::min(Size(numbers) / 2, Size(unIds) / 4);
      for (int32_t i = 0; i < n && !found; ++i) {
        int16_t num = 0;
        std::memcpy(&num, *numbers + 2 * i, 2);
        if (num == 0) break;
        if (num == number) {
          std::memcpy(&rec->viewKey, *unIds + 4 * i, 4);
          found = true;
        }
      }
    }
    if (numbers != nullptr) tb::DisposeHandle(numbers);
    if (unIds != nullptr) tb::DisposeHandle(unIds);
    if (!found) return false;
    rec->viewKind = kSectionKind;
  } else {
    return false;
  }
  rec->scale = CurDrawScale().denom;
  // Stored as 1 or 2, so that 0 is left for "not recorded", which the readers of the record take
  // as 1.
  rec->dispA = DispOpt16() != 0 ? 1 : 2;
  rec->dispB = DispOpt17();
  rec->allLayers = gPQAllLayers;
  return true;
}

// text needs room for 256 bytes. False means that the view no longer exists; LinkedViewsDlg drops
// a link on that answer.
bool GetLinkedViewName(const LinkedViewRec& rec, char* text) {
  text[0] = '\0';
  if (rec.viewKind == kPlanKind) {
    const int16_t story = StoryOfKey(rec.viewKey);
    if (story == kNoStory) return false;
    StoryEntry e{};
    GetStoryEntry(PlanStoryInfo(), story, &e);
    e.name[sizeof e.name - 1] = '\0';
    if (e.name[0] != '\0') {
      std::snprintf(text, 256, "%s", e.name);
    } else {
      // A story without a name is shown by its display number followed by a text from the string
      // list.
      char suffix[256] = "";
      GetIndStr(suffix, 504, 3);
      std::snprintf(text, 256, "%d%s", StoryDispNum(story), suffix);
    }
    return true;
  }
  if (rec.viewKind == kSectionKind) {
    bool found = false;
    const int32_t n = GetElemCount(kCutPlaneType, nullptr, true);
    for (int32_t i = 1; i <= n; ++i) {
      const ElemHead* h = GetPlanCutPlaneRec(i, true);
      if (h == nullptr || h->state <= 0 || h->unId != rec.viewKey) continue;
      char title[256] = "";
      GetNamedWinTitle(h, title);
      std::snprintf(text, 256, "%s", title);
      found = true;
    }
    return found;
  }
  return false;
}

void GetLinkedViewTexts(const LinkedViewRec& rec, char* scale, char* textA, char* textB) {
  std::snprintf(scale, 64, "1:%d", rec.scale);
  // Values that were not recorded are shown as the ones ApplyLinkViewState would use for them: 0
  // becomes item 1 of the first menu and item 3 of the second.
  const int16_t a = rec.dispA == 0 ? 1 : rec.dispA, b = rec.dispB == 0 ? 3 : rec.dispB;
  const auto menuText = [](int16_t menu, int16_t item, char* out) {
    out[0] = '\0';
    tb::MenuHandle m = tb::GetMenu(menu);
    if (m == nullptr) return;
    unsigned char p[256] = {};
    tb::GetMenuItemText(m, item, p);
    // The menu text is a Pascal string: byte 0 is the length and the characters start at byte 1,
    // at most 255 of them.
    std::memcpy(out, p + 1, p[0]);
    out[p[0]] = '\0';
  };
  menuText(1013, a, textA);
  menuText(1014, b, textB);
}

// text needs room for 257 bytes; it is empty when the link has no readable alias.
void GetLinkAliasPath(int32_t index, char* text) {
  text[0] = '\0';
  std::vector<uint8_t> alias;
  std::string path;
  if (!BlockData(gLinks.aliases, index, &alias) ||
      !emu::GetAliasPath(alias.data(), static_cast<int32_t>(alias.size()), &path)) {
    return;
  }
  std::snprintf(text, 257, "%s", path.c_str());
}

void GetLinkLayerComb(int32_t index, char* name) {
  name[0] = '\0';
  std::vector<uint8_t> block;
  if (!BlockData(gLinks.layers, index, &block) || block.size() < 32) return;
  char comb[32] = {};
  std::memcpy(comb, block.data(), 31);
  int16_t found = 0;
  // The name is given only while a combination of that name exists. After it is deleted or renamed
  // the result is empty, just as ApplyLinkLayers then falls back on the single layers.
  if (comb[0] != '\0' && FindAttrByName(kAttrLayerComb, comb, &found) == 0) std::memcpy(name, comb, 32);
}

// Links the view in the current window to the file just saved at hostPath. An existing link of the
// same view and file is refreshed in place; otherwise a new one is added at the end. It reports
// nothing: without the right to edit, without memory or in another kind of window the list simply
// stays as it was.
void AddLinkedView(const char* hostPath) {
  if (hostPath == nullptr || !MayEditLinks() || !EnsureHandles()) return;
  LinkedViewRec rec{};
  if (!MakeLinkedViewRec(&rec, CurWinKind())) return;
  const std::string path = hostPath;
  // The same view saved into the same file refreshes its link.
  for (int32_t i = 0; i < gLinks.count; ++i) {
    LinkedViewRec old{};
    if (!GetLinkedView(i, &old) || old.viewKind != rec.viewKind || old.viewKey != rec.viewKey) continue;
    std::vector<uint8_t> alias;
    std::string target;
    if (!BlockData(gLinks.aliases, i, &alias)) continue;
    // A drawing written again through the safe save is a new file at the recorded place: the link's
    // recorded path names it. Only a link whose file was not written there is searched for (a search
    // by the old file's number could find an unrelated file that took that number since).
    emu::AliasInfo info;
    if (emu::GetAliasInfo(alias.data(), static_cast<int32_t>(alias.size()), &info) && info.path == path) {
      target = path;
    } else {
      const int16_t err = emu::MatchAlias(alias.data(), static_cast<int32_t>(alias.size()), &target, nullptr);
      // Not found still gives a path to compare; with other errors there is none, and the next
      // link is tried.
      if (err != 0 && err != emu::kAliasNotFound) continue;
    }
    // The folder must match exactly, the file name without regard to case: "/p/Plan" and "/p/plan"
    // are one link.
    if (FolderOf(target) != FolderOf(path) || strcasecmp(LinkFileNameOf(target).c_str(), LinkFileNameOf(path).c_str()) != 0) continue;
    StoreLinkLayers(i);
    PutEntry(i, rec);
    SetPlanChanged();
    return;
  }
  const int32_t index = gLinks.count;
  tb::SetHandleSize(gLinks.entries, (index + 1) * kEntrySize);
  if (tb::MemError() != tb::noErr) return;
  PutEntry(index, rec);
  // The count rises before the two blocks are stored, because RemoveLinkedView works only on an
  // index below it, and it has to undo the entry if either block fails.
  ++gLinks.count;
  const std::vector<uint8_t> alias = emu::NewAlias(path);
  int16_t err = alias.empty() ? tb::paramErr
                              : PutLinkBlock(gLinks.aliases, index, alias.data(), static_cast<int32_t>(alias.size()));
  if (err == 0) err = StoreLinkLayers(index);
  if (err != 0) {
    RemoveLinkedView(index);
    return;
  }
  SetPlanChanged();
  if (LinkShareMode() != 0) {
    char text[260];
    GetLinkAliasPath(index, text);
    LogLinkEvent(11, text);
  }
}

namespace {

// Writes one link again. The context of the plan window is entered first and left on every path
// after that, so the user's current window comes back whatever the result.
int16_t UpdateLink(int32_t index, bool retargeted) {
  LinkedViewRec rec{};
  if (!GetLinkedView(index, &rec)) return tb::paramErr;
  int16_t result = 0;
  if (rec.viewKind == kPlanKind) {
    if (EnterPlanWinContext() != 0) return 0;
    const int16_t story = StoryOfKey(rec.viewKey);
    if (story != kNoStory) {
      StoryInfo& info = PlanStoryInfo();
      const int16_t saved = info.current;
      // The drawing takes the current story, so the linked one is made current for the write alone
      // and the old one is put back even if it fails.
      info.current = story;
      result = WriteLinkedDrawing(index, rec, kPlanKind, retargeted);
      PlanStoryInfo().current = saved;
    }
    LeavePlanWinContext();
    return result;
  }
  if (rec.viewKind == kSectionKind) {
    if (EnterPlanWinContext() != 0) return 0;
    tb::WindowPtr plan = reinterpret_cast<tb::WindowPtr>(CurWin());
    const int16_t number = SectionNumberOf(rec.viewKey);
    if (number == 0 || plan == nullptr) {
      LeavePlanWinContext();
      return 0;
    }
    // The unique id is tried first, as it names the section itself; the window number is the
    // second way to find it.
    tb::WindowPtr win = FindWinByRef(kSectionKind, rec.viewKey);
    if (win == nullptr) win = FindWinById(kSectionKind, number);
    // The plan's state is stored before another context is loaded over it; it is loaded again
    // below, so that LeavePlanWinContext finds the context it expects.
    StoreWinContext(plan);
    if (win != nullptr) {
      // An open section is written from its window, which is the current window for the run: drawn
      // through the plan window in front, every element of the section's database would be left out
      // by the plan's story filter.
      LoadWinContext(win, true);
      const tb::GrafPtr front = CurWin();
      SetCurWin(reinterpret_cast<tb::GrafPtr>(win));
      result = WriteLinkedDrawing(index, rec, kSectionKind, retargeted);
      SetCurWin(front);
      StoreWinContext(win);
    } else {
      // A closed one from its working file, read into a database of its own and drawn through the
      // plan's window; a section without that file (never drawn) is not written.
      NewPlanDb(nullptr, kSectionKind, number);
      result = ReadDbTempFile(number, 1);
      if (result == 0) result = WriteLinkedDrawing(index, rec, kSectionKind, retargeted);
      DisposePlanDb(kSectionKind);
    }
    LoadWinContext(plan, true);
    LeavePlanWinContext();
    return result;
  }
  return 0;
}

}  // namespace

int16_t UpdateLinkedView(int32_t index) { return UpdateLink(index, false); }

void FixLabelLinks(int16_t recalcAll, int32_t previousScale, int32_t key) {
  // Only a key in the section range, and small enough for 16 bits, is passed on as a story; a
  // floor plan's key becomes 0.
  const int16_t story = key >= kFirstSectionKey && key <= INT16_MAX ? static_cast<int16_t>(key) : 0;
  UpdScaleLabelsDims(recalcAll != 0, previousScale, story);
}

// Changes only the recorded place: the alias keeps its file name and gets the new folder, and no
// file is written. UpdateLink must follow with retargeted set, so that the old file is not
// searched for.
int16_t RelinkToFolder(int32_t index, int16_t volume, int32_t folderId) {
  std::vector<uint8_t> alias, fresh;
  if (!BlockData(gLinks.aliases, index, &alias)) return tb::paramErr;
  std::string folder;
  if (tb::DirIDToHostPath(volume, folderId, nullptr, &folder) != tb::noErr) return tb::dirNFErr;
  const int16_t err = emu::RetargetAlias(alias.data(), static_cast<int32_t>(alias.size()), folder, &fresh);
  if (err != 0) return err;
  return PutLinkBlock(gLinks.aliases, index, fresh.data(), static_cast<int32_t>(fresh.size()));
}

// Follows a renumbering of the stories in which the story with key oldKeys[k] now has key k + 1.
// With oldKeys 5, 3 a link to key 3 gets key 2. Sections are identified by unique id and stay as
// they are.
void RekeyStoryLinks(const int16_t* oldKeys, int32_t count) {
  if (oldKeys == nullptr || count <= 0) return;
  for (int32_t i = 0; i < gLinks.count; ++i) {
    LinkedViewRec rec{};
    if (!GetLinkedView(i, &rec) || rec.viewKind != kPlanKind) continue;
    for (int32_t k = 0; k < count; ++k) {
      if (oldKeys[k] == static_cast<int16_t>(rec.viewKey)) {
        rec.viewKey = k + 1;
        PutEntry(i, rec);
        // Needed for correctness, not only speed: with oldKeys 3, 1 a link to key 3 becomes 1, and
        // going on would match the 1 and turn it into 2.
        break;
      }
    }
  }
}

// Reads the section's body: three sizes of 4 bytes, then the entries, the alias blocks and the
// layer blocks. Contents that do not fit together are skipped and leave an empty list with the
// stream at the section's end, so the plan can still be read; only failed reading, skipping or
// memory gives an error.
int16_t ReadLinkViewSect(int32_t length) {
  ClearLinkedViews();
  int32_t left = 0;
  if (length < 0 || PlanBytesLeft(PlanRefNum(), &left) != 0 || length > left) return -1;
  if (SwapOnRead() || length < 12) return StreamSkip(length);
  int32_t sizes[3] = {};
  for (int32_t& s : sizes) {
    const int16_t err = StreamReadLong(PlanRefNum(), &s);
    if (err != 0) return err;
  }
  const int64_t sum = int64_t{sizes[0]} + sizes[1] + sizes[2];
  // The three parts must fill the section exactly and the entries must be whole records. The 12
  // bytes of the sizes have been read by now, so only the rest is skipped.
  if (sizes[0] < 0 || sizes[1] < 0 || sizes[2] < 0 || sizes[0] % kEntrySize != 0 || sum + 12 != length) {
    return StreamSkip(length - 12);
  }
  if (!EnsureHandles()) {
    ClearLinkedViews();
    return tb::memFullErr;
  }
  tb::Handle parts[3] = {gLinks.entries, gLinks.aliases, gLinks.layers};
  for (int k = 0; k < 3; ++k) {
    tb::SetHandleSize(parts[k], sizes[k]);
    if (tb::MemError() != tb::noErr) {
      ClearLinkedViews();
      return tb::memFullErr;
    }
    int32_t n = sizes[k];
    const int16_t err = n > 0 ? StreamRead(PlanRefNum(), &n, *parts[k]) : 0;
    if (err != 0 || n != sizes[k]) {
      ClearLinkedViews();
      return err != 0 ? err : tb::eofErr;
    }
  }
  const int32_t count = sizes[0] / kEntrySize;
  // Exactly count blocks of length at least 4 in each block handle; anything else is no list.
  for (tb::Handle h : {gLinks.aliases, gLinks.layers}) {
    int32_t end = 0;
    // The data has been read completely at this point, so returning 0 leaves the stream where the
    // next section begins.
    if (CountBlocks(h, &end) != count || end != Size(h)) {
      ClearLinkedViews();
      return 0;
    }
  }
  // Set only after every check, so until then the list counts as empty.
  gLinks.count = count;
  return 0;
}

// Writes no section for an empty list. The head is 18 bytes: the id in 2, the length in 4 and the
// three sizes in 12. The length counts the sizes and the data but not itself or the id, which is
// the sum ReadLinkViewSect checks.
int16_t WriteLinkViewSect() {
  if (gLinks.count == 0) return 0;
  const int32_t sizes[3] = {Size(gLinks.entries), Size(gLinks.aliases), Size(gLinks.layers)};
  const int64_t total = int64_t{12} + sizes[0] + sizes[1] + sizes[2];
  if (total > std::numeric_limits<int32_t>::max()) return tb::memFullErr;
  uint8_t head[18];
  const int16_t id = kSectLinks;
  const auto len = static_cast<int32_t>(total);
  std::memcpy(head, &id, 2);
  std::memcpy(head + 2, &len, 4);
  std::memcpy(head + 6, sizes, 12);
  int32_t n = sizeof head;
  int16_t err = StreamWrite(PlanRefNum(), &n, head);
  for (tb::Handle h : {gLinks.entries, gLinks.aliases, gLinks.layers}) {
    n = Size(h);
    // After an error the rest is passed over, and the first error is the one returned.
    if (err == 0 && n > 0) err = StreamWrite(PlanRefNum(), &n, *h);
  }
  return err;
}

// Moves the handles to gParked without copying their data. gLinks is then reset, so that clearing
// it cannot dispose of the parked ones. A list parked earlier is lost.
void ParkLinkedViews() {
  DisposeList(&gParked);
  gParked = gLinks;
  gLinks = LinkList{};
  gHaveParked = true;
}

void UnparkLinkedViews() {
  if (!gHaveParked) return;
  // The links collected in the meantime give way to the parked ones. The early return above
  // matters: without a parked list this would empty the current one.
  DisposeList(&gLinks);
  gLinks = gParked;
  gParked = LinkList{};
  gHaveParked = false;
}

void DropParkedLinkedViews() {
  DisposeList(&gParked);
  gHaveParked = false;
}

// ---- The dialog ----

namespace {

enum : int16_t {
  kLvList = 5, kLvRemove = 6, kLvUpdate = 7, kLvUpdateInto = 8,
  kLvName = 10, kLvPath = 12, kLvComb = 14, kLvScale = 16, kLvColName = 18, kLvColStatus = 19,
  kLvTextA = 21, kLvTextB = 23,
};

// Column positions relative to the list's left edge; LinkedViewsDlg sets them from two dialog
// items before the list is made.
int16_t gColName = 4, gColStatus = 200;

// Cells hold "name<tab>status": the name at the name column, the status at the status column.
void LinkListDef(int16_t msg, tb::Boolean, tb::Rect* r, tb::Cell, int16_t offset, int16_t len, tb::ListHandle lh) {
  if (lh == nullptr || *lh == nullptr || r == nullptr) return;
  if (msg == tb::lHiliteMsg) {
    tb::InvertRect(r);
    return;
  }
  if (msg != tb::lDrawMsg) return;
  tb::EraseRect(r);
  const tb::ListRec& l = **lh;
  const int32_t size = l.cells != nullptr && *l.cells != nullptr ? tb::GetHandleSize(reinterpret_cast<tb::Handle>(l.cells)) : 0;
  // A cell's text lies in the one data block shared by all cells, so its range is checked before
  // it is read.
  if (offset < 0 || len <= 0 || offset + len > size) return;
  const std::string cell(*l.cells + offset, static_cast<size_t>(len));
  const size_t tab = cell.find('\t');
  // Without a tab the position is npos and the whole cell is the name, as for a row that has not
  // been updated yet.
  const std::string name = cell.substr(0, tab);
  const std::string status = tab == std::string::npos ? "" : cell.substr(tab + 1);
  const int16_t base = static_cast<int16_t>(r->bottom - 3);
  tb::MoveTo(static_cast<int16_t>(r->left + gColName), base);
  tb::DrawText(name.data(), 0, static_cast<int16_t>(std::min<size_t>(name.size(), 255)));
  tb::MoveTo(static_cast<int16_t>(r->left + gColStatus), base);
  tb::DrawText(status.data(), 0, static_cast<int16_t>(std::min<size_t>(status.size(), 255)));
}

void SetCell(tb::ListHandle list, int32_t row, const std::string& text) {
  tb::LSetCell(text.data(), static_cast<int16_t>(std::min<size_t>(text.size(), 255)),
               tb::Cell{static_cast<int16_t>(row), 0}, list);
}

// Drops the status behind the tab, so that a second update replaces the old status and does not
// add to it.
std::string CellName(tb::ListHandle list, int32_t row) {
  char buf[256] = {};
  int16_t len = 255;
  tb::LGetCell(buf, &len, tb::Cell{static_cast<int16_t>(row), 0}, list);
  std::string s(buf, static_cast<size_t>(std::max<int16_t>(len, 0)));
  const size_t tab = s.find('\t');
  return tab == std::string::npos ? s : s.substr(0, tab);
}

// Returns -1 when no row is selected, which ShowLinkInfo takes as "all links".
int32_t FirstSelected(tb::ListHandle list) {
  tb::Cell c{0, 0};
  return tb::LGetSelect(tb::kTrue, &c, list) ? c.v : -1;
}

// Fills the fields for one link and names the buttons to match. Row -1 means no selection: the
// buttons then speak of all links, as RunUpdate treats an empty selection, and Remove is dimmed.
void ShowLinkInfo(int32_t row) {
  if (row < 0) {
    SetDlgCtlTitle(GetCurrDlg(), kLvUpdate, Text1030(3, "Update All").c_str());
    SetDlgCtlTitle(GetCurrDlg(), kLvUpdateInto, Text1030(5, "Update All Into...").c_str());
    GrayDItem(kLvRemove, true);
    for (int16_t item : {kLvName, kLvPath, kLvComb, kLvScale, kLvTextA, kLvTextB}) SetDItemText(item, "");
    return;
  }
  SetDlgCtlTitle(GetCurrDlg(), kLvUpdate, Text1030(2, "Update").c_str());
  SetDlgCtlTitle(GetCurrDlg(), kLvUpdateInto, Text1030(4, "Update Into...").c_str());
  GrayDItem(kLvRemove, !MayEditLinks());
  LinkedViewRec rec{};
  if (!GetLinkedView(row, &rec)) return;
  char name[256] = "", path[260] = "", comb[32] = "", scale[64] = "", a[256] = "", b[256] = "";
  GetLinkedViewName(rec, name);
  GetLinkAliasPath(row, path);
  GetLinkLayerComb(row, comb);
  GetLinkedViewTexts(rec, scale, a, b);
  SetDItemText(kLvName, name);
  SetDItemText(kLvPath, path);
  SetDItemText(kLvComb, comb[0] != '\0' ? comb : Text1030(1, "(none)").c_str());
  SetDItemText(kLvScale, scale);
  SetDItemText(kLvTextA, a);
  SetDItemText(kLvTextB, b);
}

// Turns the result of an update into the text of the status column; codes without a text of their
// own share the last one.
std::string StatusText(int16_t err) {
  switch (err) {
    case 0: return Text1030(7, "Updated");
    case -128: return Text1030(8, "Stopped");
    case -120: return Text1030(9, "Folder missing");
    case -35: case -5016: case -53: return Text1030(10, "Disk missing");
    default: return Text1030(11, "Not written");
  }
}

// Updates the selected links, or all of them when none is selected. With intoFolder the user first
// picks a folder, and each link is pointed there before it is written; cancelling that choice
// changes nothing.
void RunUpdate(tb::ListHandle list, bool intoFolder) {
  int16_t volume = 0;
  int32_t folder = 0;
  if (intoFolder) {
    uint8_t cancelled = 1;
    ChooseFolderDlg(Text1030(6, "Choose the folder for the drawings:").c_str(), &volume, &folder, &cancelled);
    if (cancelled != 0) return;
  }
  std::vector<int32_t> chosen;
  for (tb::Cell c{0, 0}; tb::LGetSelect(tb::kTrue, &c, list); ++c.v) {
    chosen.push_back(c.v);
    // The selection is remembered and cleared because the loop below uses it to mark the link
    // being written; it is put back at the end.
    tb::LSetSelect(tb::kFalse, c, list);
  }
  for (int32_t i = 0; i < gLinks.count; ++i) {
    if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), i) == chosen.end()) continue;
    const tb::Cell cell{static_cast<int16_t>(i), 0};
    tb::LSetSelect(tb::kTrue, cell, list);
    tb::LAutoScroll(list);
    int16_t err = 0;
    if (intoFolder) err = RelinkToFolder(i, volume, folder);
    ShowLinkInfo(i);
    // After a failed change of folder nothing is written, since the alias still names the old
    // place.
    if (err == 0) err = UpdateLink(i, intoFolder);
    tb::LSetSelect(tb::kFalse, cell, list);
    SetCell(list, i, CellName(list, i) + "\t" + StatusText(err));
    // The first failure, a user's break included, ends the run; the rows after it keep the status
    // they had.
    if (err != 0) break;
  }
  for (int32_t row : chosen) tb::LSetSelect(tb::kTrue, tb::Cell{static_cast<int16_t>(row), 0}, list);
  ShowLinkInfo(FirstSelected(list));
  SetArrowCursor();
  if (LinkShareMode() != 0) LogLinkEvent(13, "");
}

}  // namespace

void LinkedViewsDlg() {
  if (EnterPlanWinContext() != 0) return;
  tb::DialogPtr dlg = OpenDlg(kLinkViewsDialog, kPlaceStored);
  if (dlg == nullptr) {
    // Called even though no dialog came up, so that each OpenDlg has its CloseDlg.
    CloseDlg();
    LeavePlanWinContext();
    return;
  }
  for (int16_t item = 9; item <= 16; ++item) SetDItemSmallFont(item);
  for (int16_t item = 20; item <= 23; ++item) SetDItemSmallFont(item);
  const tb::Rect listRect = DItemRectOf(dlg, kLvList);
  gColName = static_cast<int16_t>(std::max(0, DItemRectOf(dlg, kLvColName).left - listRect.left));
  gColStatus = static_cast<int16_t>(std::max(0, DItemRectOf(dlg, kLvColStatus).left - listRect.left));
  tb::RegisterListDef(kLinkListDef, LinkListDef);
  tb::ListHandle list = nullptr;
  NewDItemList(kLvList, 0, kLinkListDef, 16, false, true, false, &list);
  // Links whose view is gone are dropped; the others fill the list, row r showing link r.
  for (int32_t i = gLinks.count - 1; i >= 0; --i) {
    LinkedViewRec rec{};
    char name[256] = "";
    if (!GetLinkedView(i, &rec) || !GetLinkedViewName(rec, name)) {
      RemoveLinkedView(i);
      SetPlanChanged();
      continue;
    }
    // The links are walked from the last to the first and each is put in at row 0, so link 0 ends
    // up on top. Going backwards also means that removing a link does not shift those still to be
    // looked at.
    tb::LAddRow(1, 0, list);
    SetCell(list, 0, name);
  }
  ShowLinkInfo(-1);
  ShowDlg();
  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == 1) break;
    switch (hit) {
      case kLvList: ShowLinkInfo(FirstSelected(list)); break;
      case kLvRemove: {
        if (!MayEditLinks()) break;
        // The selection is searched again after each removal because the rows below have moved up.
        // Link and row go together, which keeps row r on link r.
        for (int32_t row = FirstSelected(list); row >= 0; row = FirstSelected(list)) {
          if (LinkShareMode() != 0) {
            char path[260];
            // The path is fetched before the removal, which deletes the alias it is read from.
            GetLinkAliasPath(row, path);
            LogLinkEvent(12, path);
          }
          RemoveLinkedView(row);
          tb::LDelRow(1, static_cast<int16_t>(row), list);
          SetPlanChanged();
        }
        ShowLinkInfo(-1);
        break;
      }
      case kLvUpdate: RunUpdate(list, false); break;
      case kLvUpdateInto: RunUpdate(list, true); break;
      default: break;
    }
  }
  CloseDlg();
  LeavePlanWinContext();
}
