// The administration file: a new file's blocks, a round trip through the hold, damaged files refused
// with nothing changed, the older byte order converted, passwords never in clear in the file, and
// the hold kept from a second holder while the first lives and taken from one that is gone.
#include "shared/admin_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/code_pages.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "shared/passwords.h"
#include "support/test_output.h"

namespace admin_file_test {
namespace {

// These tests create an administration file in a temporary folder and check it twice over: through
// the calls under test, and as raw bytes on disk. The path through the hold is fixed. A read with
// kAdmHoldPermission takes it, WriteAdminFileIn prepares the new content, and CloseAdmFileIn puts
// that content in place and ends the hold; ReleaseAdminFileIn ends it without a replacement. The
// fixture supplies the folder, the file and the lock path, while the big-endian test builds its
// image by hand and the name tests need no file.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The old content is dropped first, so a case that shrinks the file to 200 bytes leaves no tail of
// the sound file behind.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Compares raw bytes, so zero bytes in the file do not end the search as they would with a C
// string.
bool Contains(const std::vector<uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// Owns five empty handles that a read fills in place. The destructor frees them even when an
// ASSERT leaves the test early. Hand over l and not a copy of this struct, since a copy would
// dispose the same handles a second time.
struct Lists {
  AdminLists l{NewHdl(0), NewHdl(0), NewHdl(0), NewHdl(0), NewHdl(0)};
  ~Lists() {
    for (tb::Handle h : {l.slots, l.ranges, l.members, l.reserves, l.log}) DisposeHdl(h);
  }
};

// SetUp gives each test its own folder, so a lock or temporary file left by one test cannot change
// the result of another.
class AdminFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique letters over the six X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/mx_admin_XXXXXX";
    folder_ = mkdtemp(tmpl);
    // Zero filling ends the texts and leaves Anna without a password. The ids 1, 5 and 7 differ
    // from the indexes 0, 1 and 2, so code that mixes up id and index fails here.
    MemberRec m[3] = {};
    m[0].memberId = 1;
    std::strcpy(m[0].name, "Admin");
    std::strcpy(m[0].password, "rootpw");  // the older form: a text
    m[1].memberId = 5;
    std::strcpy(m[1].name, "Anna");
    m[2].memberId = 7;
    std::strcpy(m[2].name, "Bo");
    // Bo gets a hashed password while the administrator keeps a plain text, so one file covers
    // both forms.
    ASSERT_TRUE(SetPassword("s3cretBo", m[2].password, m[2].pwSalt, &m[2].pwFormat));
    members_ = NewHdl(sizeof m);
    std::memcpy(*members_, m, sizeof m);
    header_.projectId = 123456;
    header_.idCounter = 5000;
    ASSERT_TRUE(CreateAdminFileIn(folder_, "Tower", members_, &header_));
    path_ = folder_ + "/" + AdminFileName("Tower");
    lock_ = folder_ + "/" + AdminLockName("Tower");
  }
  void TearDown() override {
    DisposeHdl(members_);
    std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  // Copies record i out of the list by its byte offset. The index is not checked against the
  // handle's size, so tests assert the size first where it could be wrong.
  MemberRec Member(tb::Handle list, int i) {
    MemberRec r;
    std::memcpy(&r, *list + i * sizeof r, sizeof r);
    return r;
  }
  std::string folder_;
  std::string path_;
  std::string lock_;
  tb::Handle members_ = nullptr;
  AdminFileHeader header_{};
};

TEST_F(AdminFileTest, NewFileHasFullSlotAndRangeTables) {
  const std::vector<uint8_t> bytes = ReadFile(path_);
  ASSERT_GT(bytes.size(), 256u + 6);
  // A block head is 6 bytes, a 2-byte tag and a 4-byte length, and the first one follows the
  // 256-byte header. The length at 258 is not on a 4-byte boundary, hence the memcpy.
  int16_t tag;
  int32_t len;
  std::memcpy(&tag, bytes.data() + 256, 2);
  std::memcpy(&len, bytes.data() + 258, 4);
  EXPECT_EQ(tag, 1);
  // 6464 bytes are 101 slot records of 64 bytes: the unused record 0 and slots 1 to 100. The range
  // table has the same 101 entries at 32 bytes, which gives 3232.
  EXPECT_EQ(len, 6464);
  std::memcpy(&tag, bytes.data() + 256 + 6 + 6464, 2);
  std::memcpy(&len, bytes.data() + 256 + 6 + 6464 + 2, 4);
  EXPECT_EQ(tag, 2);
  EXPECT_EQ(len, 3232);
  Lists lists;
  AdminFileHeader h{};
  ASSERT_EQ(ReadAdminFileIn(folder_, "Tower", &h, lists.l, 1, 0, "Anna", nullptr), kAdmOk);
  UserSlotRec slot;
  std::memcpy(&slot, *lists.l.slots, sizeof slot);
  EXPECT_EQ(slot.tag, 0u) << "record 0 is never used";
  // Index 100 is the last record, at byte 6400 of 6464. A table made one record short would fail
  // here.
  std::memcpy(&slot, *lists.l.slots + 100 * sizeof slot, sizeof slot);
  EXPECT_EQ(slot.tag, kUserSlotTag);
  UnIdRangeRec range;
  std::memcpy(&range, *lists.l.ranges + 1 * sizeof range, sizeof range);
  EXPECT_EQ(range.tag, kUnIdRangeTag);
  EXPECT_EQ(h.version, 8);
  // SetUp fills only projectId, so this shows that creating the file stores the same number in
  // projectId2.
  EXPECT_EQ(h.projectId2, 123456u);
  EXPECT_EQ(h.idCounter, 5000u);
  EXPECT_STREQ(h.projectName, "Tower");
}

TEST_F(AdminFileTest, RoundTripThroughTheHoldKeepsListsPlainAndNoPasswordInClear) {
  Lists lists;
  AdminFileHeader h{};
  // Taking the hold shows in three places: the lock file, the header handed back, and the mark
  // written into the file on disk.
  ASSERT_EQ(ReadAdminFileIn(folder_, "Tower", &h, lists.l, kAdmHoldPermission, 3, "Anna", nullptr), kAdmOk);
  EXPECT_TRUE(Exists(lock_));
  EXPECT_EQ(h.holdReason, 3);
  EXPECT_STREQ(h.holderName, "Anna");
  EXPECT_EQ(ReadFile(path_)[83], 3) << "the mark the other members' messages read";
  ASSERT_EQ(GetHdlSize(lists.l.members), 3 * kMemberRecSize);
  EXPECT_STREQ(Member(lists.l.members, 1).name, "Anna") << "names are plain in memory";
  // The administrator's older-form password is read as a text, and checked.
  MemberRec admin = Member(lists.l.members, 0);
  EXPECT_TRUE(VerifyPassword(admin.password, admin.pwSalt, admin.pwFormat, "rootpw"));
  // The wrong password differs only in its last letter, so a comparison that stops early would let
  // it pass. Bo's wrong one below is a true prefix of the right one, for the same reason.
  EXPECT_FALSE(VerifyPassword(admin.password, admin.pwSalt, admin.pwFormat, "rootpx"));
  MemberRec bo = Member(lists.l.members, 2);
  EXPECT_TRUE(VerifyPassword(bo.password, bo.pwSalt, bo.pwFormat, "s3cretBo"));
  EXPECT_FALSE(VerifyPassword(bo.password, bo.pwSalt, bo.pwFormat, "s3cretB"));

  // A changed header text proves that the second read sees what this write stored and not the file
  // as it was created.
  std::strcpy(h.paletteText, "changed");
  ASSERT_TRUE(WriteAdminFileIn(folder_, "Tower", h, lists.l));
  // The close has to follow the write: it moves the written temporary file over the old one, and
  // the checks below find both the temporary file and the lock gone.
  ASSERT_EQ(CloseAdmFileIn(folder_, "Tower"), 0);
  EXPECT_FALSE(Exists(lock_)) << "replacing ends the hold";
  EXPECT_FALSE(Exists(folder_ + "/" + AdminTempName("Tower")));
  const std::vector<uint8_t> bytes = ReadFile(path_);
  EXPECT_EQ(bytes[83], 0);
  EXPECT_FALSE(Contains(bytes, "rootpw")) << "no password in clear";
  EXPECT_FALSE(Contains(bytes, "Anna")) << "names are scrambled in the file";
  EXPECT_STREQ(Member(lists.l.members, 1).name, "Anna") << "the list in memory is plain after the write";

  // Fresh handles, so nothing the first read left in memory can make the second one look right.
  Lists again;
  AdminFileHeader h2{};
  ASSERT_EQ(ReadAdminFileIn(folder_, "Tower", &h2, again.l, 1, 0, "Bo", nullptr), kAdmOk);
  EXPECT_STREQ(h2.paletteText, "changed");
  admin = Member(again.l.members, 0);
  EXPECT_EQ(admin.pwFormat, kPasswordHashed) << "the older form became a hash at the write";
  EXPECT_TRUE(VerifyPassword(admin.password, admin.pwSalt, admin.pwFormat, "rootpw"));
  EXPECT_FALSE(VerifyPassword(admin.password, admin.pwSalt, admin.pwFormat, "wrong"));
  // The slot table has to survive the round trip byte for byte over its full 101 records.
  EXPECT_EQ(std::memcmp(*again.l.slots, *lists.l.slots, 6464), 0);
}

// Each damage of an otherwise sound file, refused with the handles and the file as they were.
TEST_F(AdminFileTest, DamagedFilesAreRefusedWithNothingChanged) {
  const std::vector<uint8_t> good = ReadFile(path_);
  const size_t slotsHead = 256;
  // With the heads of 6 bytes the range head lies at 256 + 6 + 6464 = 6726 and the member head at
  // 6726 + 6 + 3232 = 9964.
  const size_t rangesHead = slotsHead + 6 + 6464;
  const size_t membersHead = rangesHead + 6 + 3232;
  auto setShort = [](std::vector<uint8_t>& b, size_t at, int16_t v) { std::memcpy(b.data() + at, &v, 2); };
  auto setLong = [](std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
  struct Case {
    const char* what;
    int16_t want;
    // Only a lambda without captures converts to a plain function pointer, so the three head
    // offsets are passed as arguments.
    void (*damage)(std::vector<uint8_t>&, size_t, size_t, size_t);
  };
  (void)setShort;
  (void)setLong;
  // Each case does one kind of damage. Byte 48 is the low byte of the version, normally 8. A
  // length of -6 plus the 6-byte head would bring a walk back to the same block for ever. In the
  // line end case 0xA0 becomes 0x0A once its nibbles are exchanged, and it lands on the second
  // letter of Anna's name: one record further on, name at offset 8.
  const Case cases[] = {
      {"short header", kAdmBadHeader, [](std::vector<uint8_t>& b, size_t, size_t, size_t) { b.resize(200); }},
      {"unknown byte-order word", kAdmBadHeader, [](std::vector<uint8_t>& b, size_t, size_t, size_t) { b[0] = 1; }},
      {"version 7", kAdmBadVersion, [](std::vector<uint8_t>& b, size_t, size_t, size_t) { b[48] = 7; }},
      {"block longer than the file", kAdmBadBlock,
       [](std::vector<uint8_t>& b, size_t s, size_t, size_t) { int32_t v = 1 << 30; std::memcpy(b.data() + s + 2, &v, 4); }},
      {"negative block length", kAdmBadBlock,
       [](std::vector<uint8_t>& b, size_t s, size_t, size_t) { int32_t v = -6; std::memcpy(b.data() + s + 2, &v, 4); }},
      {"slot table of 100 records", kAdmBadBlock,
       [](std::vector<uint8_t>& b, size_t s, size_t, size_t) {
         // 6400 bytes are 100 whole records, so only the count is wrong. The 64 bytes left over
         // are made into a block of their own, a 6-byte head and a 58-byte body, which keeps the
         // range head at 6726 where the walk expects it.
         int32_t v = 6400;
         std::memcpy(b.data() + s + 2, &v, 4);
         int16_t skip = 99;  // the 64 bytes left become an unknown block's head and body
         std::memcpy(b.data() + s + 6 + 6400, &skip, 2);
         int32_t rest = 58;
         std::memcpy(b.data() + s + 6 + 6402, &rest, 4);
       }},
      {"member list not whole records", kAdmBadBlock,
       [](std::vector<uint8_t>& b, size_t, size_t, size_t m) {
         int32_t len;
         std::memcpy(&len, b.data() + m + 2, 4);
         // One byte less than three records, so the length no longer divides by the record size.
         len -= 1;
         std::memcpy(b.data() + m + 2, &len, 4);
       }},
      {"member name with a line end", kAdmBadBlock,
       [](std::vector<uint8_t>& b, size_t, size_t, size_t m) { b[m + 6 + kMemberRecSize + 8 + 1] = 0xA0; }},
      {"no end block", kAdmBadBlock, [](std::vector<uint8_t>& b, size_t, size_t, size_t) { b.resize(b.size() - 6); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    c.damage(bad, slotsHead, rangesHead, membersHead);
    WriteFile(path_, bad);
    Lists lists;
    // The marker bytes here and the name below are set before the read, so a reader that fills its
    // output before it has checked the whole file is caught.
    SetHdlSize(lists.l.members, 4);
    std::memcpy(*lists.l.members, "keep", 4);
    AdminFileHeader h{};
    std::strcpy(h.projectName, "untouched");
    // The read asks for the hold on purpose: a refusal must also leave no lock file and no mark in
    // the damaged file.
    EXPECT_EQ(ReadAdminFileIn(folder_, "Tower", &h, lists.l, kAdmHoldPermission, 3, "Anna", nullptr), c.want);
    EXPECT_STREQ(h.projectName, "untouched");
    ASSERT_EQ(GetHdlSize(lists.l.members), 4);
    EXPECT_EQ(std::memcmp(*lists.l.members, "keep", 4), 0);
    EXPECT_EQ(GetHdlSize(lists.l.slots), 0);
    EXPECT_TRUE(ReadFile(path_) == bad) << "the file is left as it was";
    EXPECT_FALSE(Exists(lock_)) << "a refused read holds nothing";
  }
}

TEST_F(AdminFileTest, DamagedReservationIsRefused) {
  Lists lists;
  AdminFileHeader h{};
  ASSERT_EQ(ReadAdminFileIn(folder_, "Tower", &h, lists.l, 1, 0, "Anna", nullptr), kAdmOk);
  ReserveRec r{};
  r.tag = kReserveTag;
  r.owner = 5;
  // The record ends where its fixed part ends, and the story list is said to start there. Three
  // stories of 4 bytes would then run 12 bytes past the record.
  r.size = kReserveRecFixed;
  r.nStories = 3;  // three stories in a record with no room for them
  r.storiesOff = kReserveRecFixed;
  SetHdlSize(lists.l.reserves, sizeof r);
  std::memcpy(*lists.l.reserves, &r, sizeof r);
  std::vector<uint8_t> image;
  // Building the image accepts the bad record, so it is the parse below that has to find it. No
  // file or hold is involved.
  ASSERT_TRUE(BuildAdminImage(h, lists.l, &image));
  Lists out;
  EXPECT_EQ(ParseAdminImage(image.data(), image.size(), &h, out.l), kAdmBadBlock);
  EXPECT_EQ(GetHdlSize(out.l.reserves), 0);
}

// A file written on the other platform: header, heads and records big-endian, times counted from
// 1904.
TEST(AdminFileOrder, OtherPlatformFileIsConverted) {
  InitFontScripts();  // the character tables, as the program builds them at start-up
  auto be16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) { b[at] = v >> 8; b[at + 1] = v & 0xFF; };
  // Writes the highest byte first: 777, which is 0x309, becomes 00 00 03 09.
  auto be32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  // The seconds from the start of 1904 to the start of 1970. A stored kFrom1904 + 1000 has to come
  // back as 1000.
  constexpr uint32_t kFrom1904 = 2082844800u;
  std::vector<uint8_t> f(256, 0);
  // Both bytes of this word are equal, so it reads the same in either byte order and can be tested
  // before the order is known.
  be16(f, 0, 0x4D4D);
  std::memcpy(f.data() + 4, "Mill", 4);
  // The project id is converted like a time, so it comes back as 1000. The counter 777 and the
  // second id 42 only have their bytes turned round.
  be32(f, 36, kFrom1904 + 1000);
  be32(f, 44, 777);
  be16(f, 48, 8);
  be16(f, 56, 3);
  be32(f, 116, 42);
  be16(f, 120, 0x4D4D);
  // Block 3: one member, its name scrambled (nibbles exchanged).
  const size_t b = f.size();
  f.resize(b + 6 + kMemberRecSize, 0);
  be16(f, b, 3);
  be32(f, b + 2, kMemberRecSize);
  be16(f, b + 6 + 4, 9);
  const char* name = "Eve";
  for (int i = 0; i < 3; ++i) {
    const auto c = static_cast<uint8_t>(name[i]);
    // Exchanging the nibbles turns 'E', 0x45, into 0x54. Doing it again gives 0x45 back, so the
    // same step scrambles and restores.
    f[b + 6 + 8 + i] = static_cast<uint8_t>((c << 4) | (c >> 4));
  }
  be32(f, b + 6 + 60, kFrom1904 + 2000);
  be32(f, b + 6 + 80, 4);
  const size_t e = f.size();
  f.resize(e + 6, 0);
  // The end block is the tag -2 with a length of zero, which the resize has already filled in.
  be16(f, e, static_cast<uint16_t>(-2));
  // Only the member handle is given. The parse has to accept null for the other lists, and an
  // image that holds no block for them.
  AdminLists lists{nullptr, nullptr, NewHdl(0), nullptr, nullptr};
  AdminFileHeader h{};
  ASSERT_EQ(ParseAdminImage(f.data(), f.size(), &h, lists), kAdmOk);
  EXPECT_STREQ(h.projectName, "Mill");
  EXPECT_EQ(h.projectId, 1000u);
  EXPECT_EQ(h.idCounter, 777u);
  EXPECT_EQ(h.backupInterval, 3);
  EXPECT_EQ(h.projectId2, 42u);
  ASSERT_EQ(GetHdlSize(lists.members), kMemberRecSize);
  MemberRec m;
  std::memcpy(&m, *lists.members, sizeof m);
  EXPECT_EQ(m.memberId, 9);
  EXPECT_STREQ(m.name, "Eve");
  EXPECT_EQ(m.signInTime, 2000u);
  EXPECT_EQ(m.sendCount, 4);
  DisposeHdl(lists.members);
}

TEST_F(AdminFileTest, LiveHolderKeepsTheHoldAndAGoneOneLosesIt) {
  // The pipe makes the parent wait until the child has the hold; without it the parent could ask
  // first and get the hold itself.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child reports by one letter and not by an ASSERT, whose failure would stay in this
    // process. It then sleeps as a living holder, and must not return into the test runner, which
    // would run the remaining tests twice.
    AdminLists none{};
    AdminFileHeader h{};
    const int16_t got = ReadAdminFileIn(folder_, "Tower", &h, none, kAdmHoldPermission, 3, "Carla", nullptr);
    const char c = got == kAdmOk ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  // With the parent's own write end closed, a child that dies early makes the read return 0
  // instead of blocking for ever.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  ASSERT_EQ(c, 'y');

  AdminLists none{};
  AdminFileHeader h{};
  AdminHold holder;
  // The refused call asks with reason 5, so the 3 found below can only come from the child's hold.
  EXPECT_EQ(ReadAdminFileIn(folder_, "Tower", &h, none, kAdmHoldPermission, 5, "Anna", &holder), kAdmHeld);
  EXPECT_EQ(holder.member, "Carla");
  EXPECT_EQ(holder.reason, 3);
  EXPECT_EQ(holder.pid, child);
  EXPECT_EQ(HeldFileMessage(holder), "Carla is sending changes. Try again in a moment.");
  EXPECT_EQ(ReadFile(path_)[83], 3) << "the holder's mark is left";

  // Only looking needs no hold.
  EXPECT_EQ(ReadAdminFileIn(folder_, "Tower", &h, none, 1, 0, "Anna", nullptr), kAdmOk);

  kill(child, SIGKILL);
  // Until it is waited for, a killed child stays in the process table and a test of its id would
  // still find it. The takeover below depends on it being really gone.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(ReadAdminFileIn(folder_, "Tower", &h, none, kAdmHoldPermission, 5, "Anna", nullptr), kAdmOk)
      << "the lock of a process gone from this machine is taken over";
  EXPECT_STREQ(h.holderName, "Anna");
  EXPECT_EQ(ReleaseAdminFileIn(folder_, "Tower"), 0);
  EXPECT_FALSE(Exists(lock_));
  EXPECT_EQ(ReadFile(path_)[83], 0);
}

TEST_F(AdminFileTest, MarkWithoutLockIsALeftOver) {
  std::vector<uint8_t> bytes = ReadFile(path_);
  bytes[83] = 4;
  // The mark is the reason in byte 83 and the holder's name from byte 84. Five bytes take the
  // closing zero along.
  std::memcpy(bytes.data() + 84, "Gone", 5);
  WriteFile(path_, bytes);
  AdminLists none{};
  AdminFileHeader h{};
  // The lock file decides who holds the file. A mark alone does not stop the read, and the new
  // holder's reason and name replace it.
  EXPECT_EQ(ReadAdminFileIn(folder_, "Tower", &h, none, kAdmHoldPermission, 2, "Anna", nullptr), kAdmOk);
  EXPECT_EQ(h.holdReason, 2);
  EXPECT_STREQ(h.holderName, "Anna");
  EXPECT_EQ(ReleaseAdminFileIn(folder_, "Tower"), 0);
}

TEST_F(AdminFileTest, LockThatIsASymbolicLinkIsNeitherFollowedNorRemoved) {
  const std::string target = folder_ + "/elsewhere";
  WriteFile(target, {'x'});
  ASSERT_EQ(symlink(target.c_str(), lock_.c_str()), 0);
  AdminLists none{};
  AdminFileHeader h{};
  EXPECT_EQ(ReadAdminFileIn(folder_, "Tower", &h, none, kAdmHoldPermission, 2, "Anna", nullptr), kAdmHeld);
  EXPECT_TRUE(ReadFile(target) == std::vector<uint8_t>{'x'});
  // lstat looks at the link itself. Exists would follow it and report on the target instead.
  struct stat st{};
  EXPECT_EQ(lstat(lock_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(AdminFileTest, FailedReplaceKeepsTheOldFileAndTheTemporaryForASecondTry) {
  Lists lists;
  AdminFileHeader h{};
  ASSERT_EQ(ReadAdminFileIn(folder_, "Tower", &h, lists.l, kAdmHoldPermission, 3, "Anna", nullptr), kAdmOk);
  ASSERT_TRUE(WriteAdminFileIn(folder_, "Tower", h, lists.l));
  // The administration file's name is taken by a folder that is not empty: the rename fails.
  const std::vector<uint8_t> old = ReadFile(path_);
  const std::string moved = folder_ + "/moved";
  // The order matters: the file is moved aside after the write, so its bytes can still be
  // compared, and only then is its name free for the folder.
  ASSERT_EQ(rename(path_.c_str(), moved.c_str()), 0);
  ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
  WriteFile(path_ + "/inside", {'i'});
  EXPECT_NE(CloseAdmFileIn(folder_, "Tower"), 0);
  EXPECT_TRUE(Exists(folder_ + "/" + AdminTempName("Tower")));
  EXPECT_TRUE(ReadFile(path_ + "/inside") == std::vector<uint8_t>{'i'});
  EXPECT_TRUE(ReadFile(moved) == old);
  // Once the name is free again, the second try puts the written file in place.
  std::remove((path_ + "/inside").c_str());
  // rmdir removes only an empty folder, so the file inside has to go first.
  ASSERT_EQ(rmdir(path_.c_str()), 0);
  // No second write is made: the temporary file kept from the failed try is enough.
  EXPECT_EQ(CloseAdmFileIn(folder_, "Tower"), 0);
  EXPECT_FALSE(Exists(folder_ + "/" + AdminTempName("Tower")));
  EXPECT_TRUE(Exists(path_));
}

TEST(AdminFileOfTheProject, WithoutASharedProjectNothingIsOpened) {
  AdminLists none{};
  AdminFileHeader h{};
  // These calls are given no folder or project name. With no project shared the read and the
  // release return the same code, and the write returns false.
  EXPECT_EQ(ReadAdminFile(&h, none, kAdmHoldPermission, 1, nullptr), -43);
  EXPECT_EQ(ReleaseAdminFile(), -43);
  EXPECT_FALSE(WriteAdminFile(h, none));
}

TEST(AdminFileNames, NamesAreOneComponentOrNothing) {
  EXPECT_FALSE(AdminFileName("Tower").empty());
  EXPECT_EQ(AdminTempName("Tower"), "Tower.TMP");
  // An empty result means that there is no usable name, so callers have to test for it before they
  // build a path.
  EXPECT_TRUE(AdminFileName("../up").empty());
  EXPECT_TRUE(AdminFileName("a/b").empty());
  EXPECT_TRUE(AdminFileName("line\nend").empty());
  EXPECT_TRUE(AdminFileName("").empty());
  // The limit of 31 characters includes the extension, so it is the project name that gets cut.
  EXPECT_LE(AdminTempName("A name far longer than thirty-one characters").size(), 31u);
}

TEST(AdminFileNames, MemberSettingsAreNamedAfterProjectAndMemberOrNotAtAll) {
  char ext[64] = {};
  // Checked first because the names expected below end in this extension.
  ASSERT_TRUE(GetFileKindExt(5, ext));
  ASSERT_STREQ(ext, ".mvs");
  struct Case {
    const char* project;
    const char* member;
    std::string want;
  };
  // With 4 characters for the extension 27 are left for the name. The long case cut at 27 ends in
  // a blank; without it "TOWER A MEMBER WITH A VERY" has 26, and 30 with the extension.
  const Case cases[] = {
      {"Tower", "Ann", "TOWER ANN.mvs"},
      {"Tower.msp", "ann", "TOWER ANN.mvs"},  // the plan's extension is not part of it
      // Cut to fit 31 characters with the extension; the blank before the cut goes too.
      {"Tower", "A member with a very long name", "TOWER A MEMBER WITH A VERY.mvs"},
      {"Tower", "../x", ""},  // no path: the settings are not written
      {"Tower", "Ann/Ben", ""},
      {"Tower", "An\x01n", ""},
      {"Tower", "", ""},
      {"a/b", "Ann", ""},
  };
  for (const Case& c : cases) {
    std::string member = c.member;
    const std::string got = MemberSettingsName(c.project, member.c_str());
    EXPECT_EQ(got, c.want) << c.project << " / " << c.member;
    EXPECT_LE(got.size(), 31u);
  }
}

}  // namespace
}  // namespace admin_file_test
