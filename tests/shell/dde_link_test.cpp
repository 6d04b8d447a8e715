// The link server as a partner program meets it: a client on the service's socket pokes messages and
// requests their replies. The checks of each poke (the test message, the reply size's bound, the
// payload a code needs, one pending message for one conversation), the replies, the change list and
// where the socket is made.
#include "shell/dde_link.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "attributes/dialogs/settings_callbacks.h"
#include "base/number_texts.h"
#include "plandraw/lt_popup.h"
#include "platform/backend/framebuffer.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/apple_events.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/types.h"
#include "platform/win32/dde.h"
#include "support/attr_store_reset.h"

namespace dde_link_test {

namespace {

// Writes the lowest byte first by shifting, whatever the byte order of the machine: 258 becomes 2,
// 1, 0, 0.
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Each byte is widened before the shift. As a plain int, a top byte of 128 or more shifted by 24
// would not fit.
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A request to the server: 16 bytes with the type, the format and the lengths of item and data,
// then the item and the data without ending zeros.
std::vector<uint8_t> Frame(uint32_t type, uint32_t format, const std::string& item, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> f;
  Put32(&f, type);
  Put32(&f, format);
  Put32(&f, static_cast<uint32_t>(item.size()));
  Put32(&f, static_cast<uint32_t>(data.size()));
  f.insert(f.end(), item.begin(), item.end());
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

// A link message: code, reply size, payload.
std::vector<uint8_t> Message(const char* code, int32_t replySize, const std::vector<uint8_t>& payload = {}) {
  // Takes just the four letters of the code, without the string's ending zero.
  std::vector<uint8_t> m(code, code + 4);
  // A negative size goes out as its two's complement, so -4 arrives as FC FF FF FF and the server
  // can tell that it is negative.
  Put32(&m, static_cast<uint32_t>(replySize));
  m.insert(m.end(), payload.begin(), payload.end());
  return m;
}

// A path travels in a fixed field of 256 bytes filled up with zeros. One of 256 or more characters
// would fill it without an ending zero.
std::vector<uint8_t> PathPayload(const std::string& path) {
  std::vector<uint8_t> p(256, 0);
  std::memcpy(p.data(), path.data(), std::min<size_t>(path.size(), 256));
  return p;
}

// The meaning of the result depends on what was sent: 1 or 0 for a connection or a request, a DDE
// acknowledgement for a poke.
struct Answer {
  bool got = false;  // false: no answer (the connection was closed or nothing came)
  uint32_t result = 0;
  std::vector<uint8_t> data;
};

// A partner's conversation over a raw socket; the server runs in this thread, so every wait for an
// answer polls it.
class Partner {
 public:
  explicit Partner(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    // A local connection is made as soon as the listening socket queues it, so this does not wait
    // for the server, which runs in the same thread. If it fails, fd_ becomes -1 and each later
    // Send returns no answer.
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Partner() { Close(); }
  // May be called twice: a test closes early to play a partner that goes away, and the destructor
  // then finds -1.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  bool Open() const { return fd_ >= 0; }

  Answer Send(const std::vector<uint8_t>& frame) {
    Answer a;
    // Without MSG_NOSIGNAL, writing to a conversation that the server has ended would stop the
    // test program with SIGPIPE.
    if (fd_ < 0 || send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) return a;
    std::vector<uint8_t> in;
    // Five seconds bound the wait, so a server that never answers fails the test instead of
    // hanging it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      // Gives the server its turn. Without this call nothing would read the frame, and no answer
      // could come.
      w32::DdePoll();
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      uint8_t buf[4096];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      // The server closed the conversation, which the tests of oversized frames expect.
      if (n <= 0) return a;
      in.insert(in.end(), buf, buf + n);
      // An answer is the result, the length of the data and the data. It may come in pieces, so
      // reading goes on until the 8 header bytes and the announced data are there: 8 + 4 = 12
      // bytes for 'vers'.
      if (in.size() >= 8 && in.size() >= 8 + Get32(in.data() + 4)) {
        a.got = true;
        a.result = Get32(in.data());
        a.data.assign(in.begin() + 8, in.begin() + 8 + Get32(in.data() + 4));
        return a;
      }
    }
    return a;
  }
  // A connection frame carries the topic as its item and the service as its data.
  bool Connect(const std::string& topic = kLinkTopic, const std::string& service = kLinkService) {
    const Answer a = Send(Frame(w32::XTYP_CONNECT, 0, topic, std::vector<uint8_t>(service.begin(), service.end())));
    return a.got && a.result == 1;
  }
  uint32_t Poke(const std::vector<uint8_t>& message, uint32_t format = kLinkFormat, const std::string& item = kLinkItem) {
    const Answer a = Send(Frame(w32::XTYP_POKE, format, item, message));
    // All bits set means no answer came. It must differ from 0, which is DDE_FNOTPROCESSED and a
    // real answer.
    return a.got ? a.result : 0xFFFFFFFF;
  }
  Answer Request() { return Send(Frame(w32::XTYP_REQUEST, kLinkFormat, kLinkItem, {})); }

 private:
  int fd_ = -1;
};

// Each test gets a runtime folder of its own, so its socket cannot meet that of a running copy of
// the program or of another test.
class LinkServer : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mx_link_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadOld_ = old != nullptr;
    // Copied before setenv runs, since that may make the pointer from getenv invalid.
    if (hadOld_) old_ = old;
    setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
  }
  void TearDown() override {
    // The server ends while its folder still exists. The variable is put back next, and the folder
    // is removed last.
    EndLinkServer();
    tb::ClearPendingAppleEvents();
    if (hadOld_) {
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    } else {
      // A variable that was not set is removed again, as an empty one would not be the same.
      unsetenv("XDG_RUNTIME_DIR");
    }
    emu::RemoveHostTree(root_);
  }
  // Called by the tests and not by SetUp, since some of them prepare the folder before the server
  // starts.
  void Start() {
    ASSERT_EQ(InitLinkServer(), 0);
    path_ = w32::DdeBoundPath();
    // Makes sure that the socket lies in the test's own folder before a partner connects to it.
    ASSERT_EQ(path_, root_ + "/murvidax/Murvidax.link");
  }

  std::string root_, old_, path_;
  bool hadOld_ = false;
};

TEST_F(LinkServer, TheSocketIsPrivateAndOnlyTheLinkTopicConnects) {
  Start();
  struct stat folder{};
  ASSERT_EQ(stat((root_ + "/murvidax").c_str(), &folder), 0);
  // Rights for the owner alone keep other users of the machine from reaching the socket.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  Partner other(path_);
  EXPECT_FALSE(other.Connect("Other")) << "another topic is refused";
  Partner wrongService(path_);
  EXPECT_FALSE(wrongService.Connect(kLinkTopic, "Somebody"));
  Partner partner(path_);
  EXPECT_TRUE(partner.Connect());
  // Names compare without case, as the link's names do.
  Partner upper(path_);
  EXPECT_TRUE(upper.Connect("MXLINK", "MURVIDAX"));
}

TEST_F(LinkServer, TheTestMessageIsAcknowledgedAndLeavesNothingPending) {
  Start();
  Partner partner(path_);
  ASSERT_TRUE(partner.Connect());
  // The test message is the bare code with no reply size, a form that is refused for 'vers' in the
  // test of unusable pokes.
  EXPECT_EQ(partner.Poke({'T', 'E', 'S', 'T'}), w32::DDE_FACK);
  EXPECT_FALSE(partner.Request().result) << "a request after the test message gets no data";
  Partner second(path_);
  ASSERT_TRUE(second.Connect());
  // Had the test message stayed pending, this poke from another conversation would get DDE_FBUSY.
  EXPECT_EQ(second.Poke(Message("vers", 4)), w32::DDE_FACK) << "nothing pending: another partner is not busy";
}

TEST_F(LinkServer, RepliesAreWholeWhateverReplySizeWasAnnounced) {
  Start();
  Partner partner(path_);
  ASSERT_TRUE(partner.Connect());
  struct Case {
    const char* code;
    int32_t announced;
    size_t size;
    uint32_t first;
  };
  // The announced size neither cuts nor pads a reply: 'vers' gives 4 bytes for 0 and for 100, and
  // 'mxve' gives 12 although 1 was announced.
  for (const Case& c : {Case{"vers", 0, 4, 2}, Case{"vers", 100, 4, 2}, Case{"mxve", 1, 12, 5100}}) {
    ASSERT_EQ(partner.Poke(Message(c.code, c.announced)), w32::DDE_FACK) << c.code;
    const Answer a = partner.Request();
    ASSERT_EQ(a.result, 1u) << c.code << " " << c.announced;
    ASSERT_EQ(a.data.size(), c.size) << c.code << " " << c.announced;
    EXPECT_EQ(Get32(a.data.data()), c.first) << c.code;
  }
  // The message is gone after its request.
  EXPECT_EQ(partner.Request().result, 0u);
}

TEST_F(LinkServer, PokesThatCannotBeRunAreNotProcessed) {
  Start();
  Partner partner(path_);
  ASSERT_TRUE(partner.Connect());
  struct Case {
    const char* what;
    std::vector<uint8_t> message;
    uint32_t format;
    std::string item;
  };
  // Rows differ from a valid poke in one point each. 'glcd' takes three 16-bit values and 'gmcd'
  // one, and a reply size of one above kLinkMaxReplySize is too much.
  const Case cases[] = {
      {"shorter than a code", {'v', 'e', 'r'}, kLinkFormat, kLinkItem},
      {"a code without a reply size", {'v', 'e', 'r', 's', 0, 0}, kLinkFormat, kLinkItem},
      {"a reply size above the bound", Message("vers", kLinkMaxReplySize + 1), kLinkFormat, kLinkItem},
      {"a negative reply size", Message("vers", -4), kLinkFormat, kLinkItem},
      {"'glcd' with 5 of its 6 bytes", Message("glcd", 100, {1, 0, 2, 0, 3}), kLinkFormat, kLinkItem},
      {"'gmcd' with 1 of its 2 bytes", Message("gmcd", 100, {1}), kLinkFormat, kLinkItem},
      {"'dchg' without a path", Message("dchg", 0), kLinkFormat, kLinkItem},
      {"'odoc' without a path", Message("odoc", 0), kLinkFormat, kLinkItem},
      {"another format", Message("vers", 4), 1, kLinkItem},
      {"another item", Message("vers", 4), kLinkFormat, "Other"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(partner.Poke(c.message, c.format, c.item), w32::DDE_FNOTPROCESSED) << c.what;
    // A refused poke must not be kept, or this request would run it.
    EXPECT_EQ(partner.Request().result, 0u) << c.what << ": nothing is pending";
  }
  // An unknown code is taken, but its request gets no data.
  ASSERT_EQ(partner.Poke(Message("zzzz", 10)), w32::DDE_FACK);
  EXPECT_EQ(partner.Request().result, 0u);
  tb::Handle reply = tb::NewHandle(0);
  // Called directly, because over the socket an unknown code looks like any other request without
  // data.
  EXPECT_EQ(DoLinkMessage(tb::FourCC("zzzz"), nullptr, reply), kLinkUnknownCode);
  EXPECT_EQ(DoLinkMessage(tb::FourCC("vers"), nullptr, nullptr), -1) << "no reply handle";
  tb::DisposeHandle(reply);
}

TEST_F(LinkServer, OneMessageIsPendingForOneConversationAndGoesWithIt) {
  Start();
  Partner first(path_), second(path_);
  ASSERT_TRUE(first.Connect());
  ASSERT_TRUE(second.Connect());
  ASSERT_EQ(first.Poke(Message("vers", 4)), w32::DDE_FACK);
  // There is room for one waiting message. The second partner is told to try again, and the first
  // one's message is not replaced.
  EXPECT_EQ(second.Poke(Message("mxve", 12)), w32::DDE_FBUSY) << "another conversation waits";
  EXPECT_EQ(second.Request().result, 0u) << "a request of another conversation gets no data";
  const Answer a = first.Request();
  ASSERT_EQ(a.result, 1u);
  // The answer belongs to 'vers', so neither the refused poke nor the other partner's request
  // disturbed it.
  EXPECT_EQ(Get32(a.data.data()), 2u);
  // A partner that goes away with its message pending does not keep the link busy.
  ASSERT_EQ(first.Poke(Message("vers", 4)), w32::DDE_FACK);
  // Closes without fetching the reply. Were the message kept for the closed conversation, the
  // third partner would get DDE_FBUSY.
  first.Close();
  Partner third(path_);
  ASSERT_TRUE(third.Connect());
  EXPECT_EQ(third.Poke(Message("vers", 4)), w32::DDE_FACK);
}

TEST_F(LinkServer, WorkingUnitsAndTheMaterialListAreAnswered) {
  Start();
  Partner partner(path_);
  ASSERT_TRUE(partner.Connect());
  const UnitPrefs saved = GetWorkingUnits();
  UnitPrefs units = saved;
  units.lengthUnit = 6;
  units.lengthDecimals = 3;
  units.fracDenom = 16;
  units.angleKind = 1;
  units.angleDecimals = 2;
  units.dmsPrecision = 3;
  SetWorkingUnits(units);
  ASSERT_EQ(partner.Poke(Message("mxen", 0)), w32::DDE_FACK);
  Answer a = partner.Request();
  // The units belong to the whole program. They are restored before the reply is checked, so a
  // failed check there cannot leave them changed.
  SetWorkingUnits(saved);
  ASSERT_EQ(a.result, 1u);
  // Six 16-bit values: length unit and decimals, fraction denominator, angle kind and decimals,
  // and the precision of degrees, minutes and seconds.
  ASSERT_EQ(a.data.size(), 12u);
  int16_t values[6] = {};
  std::memcpy(values, a.data.data(), sizeof values);
  EXPECT_EQ(std::vector<int16_t>(values, values + 6), (std::vector<int16_t>{6, 3, 16, 1, 2, 3}));

  // Materials: the deleted one is left out, names sort upper case first; bit 0 of the flags puts
  // material 0 first.
  ResetAttrStore();
  auto add = [](const char* name) {
    MaterialRec m{};
    int16_t index = 0;
    // AddAttrWith takes the record without its common header, so both the address and the size
    // leave that part out.
    EXPECT_EQ(AddAttrWith(kAttrMaterial, name, 0, reinterpret_cast<const char*>(&m) + sizeof(AttrRecHeader),
                          sizeof m - sizeof(AttrRecHeader), &index),
              0);
    return index;
  };
  const int16_t brick = add("brick");
  const int16_t glass = add("Glass");
  // Added and deleted at once, so the table holds a deleted entry that the list must pass over.
  ASSERT_EQ(DeleteAttr(kAttrMaterial, add("Gone")), 0);
  struct Case {
    uint16_t flags;
    std::vector<int16_t> indexes;
  };
  // Capital letters come before small ones in byte order, so "Glass" precedes "brick" although it
  // was added later.
  for (const Case& c : {Case{0, {glass, brick}}, Case{1, {0, glass, brick}}}) {
    const uint8_t flagBytes[2] = {static_cast<uint8_t>(c.flags), 0};
    ASSERT_EQ(partner.Poke(Message("gmcd", 0, {flagBytes[0], flagBytes[1]})), w32::DDE_FACK);
    a = partner.Request();
    ASSERT_EQ(a.result, 1u) << c.flags;
    const size_t listSize = c.indexes.size() * sizeof(MatEntry);
    // The header has 48 bytes: total size, offset of the list, its size and the number of entries,
    // 4 bytes each, then 32 for the name shown for no material.
    ASSERT_EQ(a.data.size(), 48 + listSize) << c.flags;
    EXPECT_EQ(Get32(a.data.data()), 48 + listSize);
    EXPECT_EQ(Get32(a.data.data() + 4), 48u);
    EXPECT_EQ(Get32(a.data.data() + 8), listSize);
    EXPECT_EQ(Get32(a.data.data() + 12), c.indexes.size());
    char none[256] = {};
    MatCtrlRec noneRec{};
    // The expected name is asked of the control's own callback, so the test does not depend on its
    // wording. It is cut to 31 characters to leave room for the ending zero.
    noneRec.action = 4;
    noneRec.entry = none;
    ASSERT_EQ(Mat1CallBack(&noneRec), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data.data() + 16)), std::string(none).substr(0, 31));
    std::vector<int16_t> got;
    for (size_t i = 0; i < c.indexes.size(); ++i) {
      MatEntry e{};
      // Copied out, since an entry in the byte buffer need not be aligned for its type.
      std::memcpy(&e, a.data.data() + 48 + i * sizeof e, sizeof e);
      got.push_back(e.index);
      if (e.index == glass) { EXPECT_STREQ(e.name, "Glass"); }
    }
    EXPECT_EQ(got, c.indexes) << c.flags;
  }
  ResetAttrStore();
}

// A line type of a kind (1 solid, 2 dashed) and period (millimetres), with the dash item of a dashed
// one (a dash of half the period); its index.
int16_t AddLineType(const char* name, int16_t kind, double period) {
  // A period of 10 gives the values 0 and 5, so the dash covers the first half of each period.
  const double dash[2] = {0.0, period / 2.0};
  const int32_t items = kind == 2 ? 1 : 0;
  // The record is one block: the head, then for a dashed type one item followed by its two values.
  // A solid type is the head alone.
  std::vector<char> rec(sizeof(LineTypeRec) + items * (sizeof(LineItem) + sizeof dash), 0);
  LineTypeRec head{};
  head.head.length = static_cast<int32_t>(rec.size());
  head.defineScale = 100.0;
  head.linePeriod = period;
  head.lineType = kind;
  head.lineFlags = 1;
  head.numberOfLItems = static_cast<int16_t>(items);
  if (items > 0) {
    // The offset counts from the start of the record, so the items begin right after the head.
    head.longOffs[3] = sizeof(LineTypeRec);
    const LineItem item{0, 3, 2};
    std::memcpy(rec.data() + sizeof head, &item, sizeof item);
    std::memcpy(rec.data() + sizeof head + sizeof item, dash, sizeof dash);
  }
  std::memcpy(rec.data(), &head, sizeof head);
  int16_t index = 0;
  // The bytes of the common head are left out here too, from the address and from the length.
  EXPECT_EQ(AddAttrWith(kAttrLineType, name, 0, rec.data() + kAttrHeadSize,
                        static_cast<int32_t>(rec.size()) - kAttrHeadSize, &index),
            0)
      << name;
  return index;
}

// 'glcd': the line-type pop-up's entries (solid ones before dashed ones) and the picture of their
// samples, one row under the other in a frame 12 pixels narrower and 30 lower than asked, behind the
// 32-byte header; a size that leaves no picture gets no data.
TEST_F(LinkServer, TheLineTypeListComesWithThePictureOfItsSamples) {
  // The samples are drawn, so a screen and QuickDraw must be up before the list is asked for.
  ASSERT_TRUE(tb::StartScreen(320, 240));
  tb::InitGraf(nullptr);
  ResetAttrStore();
  // Added before the solid one, so that the solid type coming first in the reply is due to the
  // sorting.
  const int16_t dashed = AddLineType("dashed", 2, 10.0);
  const int16_t solid = AddLineType("solid", 1, 0.0);
  Start();
  Partner partner(path_);
  ASSERT_TRUE(partner.Connect());
  // Three 16-bit values, lowest byte first: width 212, height 230 and 0. The picture's frame is
  // then 212 - 12 = 200 by 230 - 30 = 200.
  ASSERT_EQ(partner.Poke(Message("glcd", 0, {212, 0, 230, 0, 0, 0})), w32::DDE_FACK);
  const Answer a = partner.Request();
  ASSERT_EQ(a.result, 1u);
  ASSERT_GE(a.data.size(), 32u);
  // The 32-byte header gives the total size, then offset and size of the entries, then offset and
  // size of the picture. The number of entries is at 24.
  const uint32_t entries = Get32(a.data.data() + 8), pictSize = Get32(a.data.data() + 16);
  EXPECT_EQ(Get32(a.data.data()), a.data.size());
  EXPECT_EQ(Get32(a.data.data() + 4), 32u);
  EXPECT_EQ(entries, 2 * sizeof(LTPopupEntry));
  EXPECT_EQ(Get32(a.data.data() + 12), 32 + entries);
  // The parts follow each other without gaps: header, entries, picture.
  ASSERT_EQ(a.data.size(), 32 + entries + pictSize);
  int16_t reported[3] = {};
  std::memcpy(reported, a.data.data() + 24, sizeof reported);
  EXPECT_EQ(reported[0], 2) << "the number of entries";
  LTPopupEntry first{}, second{};
  std::memcpy(&first, a.data.data() + 32, sizeof first);
  std::memcpy(&second, a.data.data() + 32 + sizeof first, sizeof second);
  EXPECT_EQ(first.index, solid);
  EXPECT_EQ(second.index, dashed);
  EXPECT_STREQ(second.name, "dashed");

  // The picture, drawn at its frame: each sample's row has its line, and nothing lies below the rows.
  tb::Handle pict = tb::NewHandle(static_cast<tb::Size>(pictSize));
  std::memcpy(*pict, a.data.data() + 32 + entries, pictSize);
  tb::Rect frame{};
  ASSERT_TRUE(tb::GetPictureFrame(reinterpret_cast<tb::PicHandle>(pict), &frame));
  EXPECT_EQ(frame.right - frame.left, 200);
  EXPECT_EQ(frame.bottom - frame.top, 200);
  tb::GWorldPtr world = nullptr;
  ASSERT_EQ(tb::NewGWorld(&world, 32, &frame, nullptr, nullptr, 0), tb::noErr);
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
  // Remembers the port and device that are current, so they can be set again before the drawing
  // world is disposed of.
  tb::GetGWorld(&port, &device);
  tb::SetGWorld(world, nullptr);
  // The new world's pixels are not relied on. Erased to white, any other colour in them is ink
  // from the picture.
  tb::EraseRect(&frame);
  EXPECT_TRUE(tb::DrawPictureChecked(reinterpret_cast<tb::PicHandle>(pict), &frame));
  tb::PixMapHandle pm = tb::GetGWorldPixMap(world);
  // Counts the pixels that are not white in the rows from top up to but not including bottom.
  auto inkIn = [&](int top, int bottom) {
    int n = 0;
    // The two highest bits of rowBytes are flags and not part of the length, so they are masked
    // off.
    const int32_t rowBytes = (*pm)->rowBytes & 0x3FFF;
    for (int v = top; v < bottom; ++v) {
      const auto* row = reinterpret_cast<const uint8_t*>((*pm)->baseAddr) + static_cast<size_t>(v) * rowBytes;
      // Each pixel takes 4 bytes, and the first carries no colour and is skipped.
      for (int h = 0; h < 200; ++h) n += row[4 * h + 1] != 0xFF || row[4 * h + 2] != 0xFF || row[4 * h + 3] != 0xFF;
    }
    return n;
  };
  const int solidInk = inkIn(0, first.rowHeight);
  const int dashedInk = inkIn(first.rowHeight, first.rowHeight + second.rowHeight);
  // A solid line runs along most of the 200 pixels. A dashed one has gaps, so less ink is asked of
  // it.
  EXPECT_GT(solidInk, 100);
  EXPECT_GT(dashedInk, 20);
  EXPECT_EQ(inkIn(first.rowHeight + second.rowHeight, 200), 0);
  tb::SetGWorld(port, device);
  tb::DisposeGWorld(world);
  tb::DisposeHandle(pict);

  // 12 - 12 leaves no width and 30 - 30 no height. The poke is still taken, because its payload
  // has the right length, and the failure shows at the request.
  for (const std::vector<uint8_t>& small : {std::vector<uint8_t>{12, 0, 230, 0, 0, 0},
                                            std::vector<uint8_t>{212, 0, 30, 0, 0, 0}}) {
    ASSERT_EQ(partner.Poke(Message("glcd", 0, small)), w32::DDE_FACK);
    EXPECT_EQ(partner.Request().result, 0u) << "no picture can be had";
  }
  ResetAttrStore();
  tb::StopScreen();
}

TEST_F(LinkServer, ChangedFilesOutsideTheLibraryFoldersAreRefused) {
  Start();
  Partner partner(path_);
  ASSERT_TRUE(partner.Connect());
  // An absolute path elsewhere, a relative one, and one that leaves its folder through "..".
  for (const char* path : {"/etc/passwd", "relative/part.gsm", "/tmp/../etc/shadow"}) {
    // The poke checks only that a path is there. The path itself is judged when the request runs
    // the message.
    ASSERT_EQ(partner.Poke(Message("dchg", 0, PathPayload(path))), w32::DDE_FACK) << path;
    EXPECT_EQ(partner.Request().result, 0u) << path;
  }
  // The refused paths left nothing in the change list, so there is nothing to reload either.
  EXPECT_EQ(CountLinkChanges(), 0);
  EXPECT_EQ(ReloadChangedParts(0), 0);
}

TEST_F(LinkServer, AnOpenDocumentMessageQueuesTheOpenDocumentsEvent) {
  Start();
  Partner partner(path_);
  ASSERT_TRUE(partner.Connect());
  tb::ClearPendingAppleEvents();
  // This code needs no payload, and it queues no event, as the count of 0 further down shows.
  ASSERT_EQ(partner.Poke(Message("mact", 0)), w32::DDE_FACK);
  EXPECT_EQ(partner.Request().result, 1u);
  // A relative path names no file of this program's choosing.
  ASSERT_EQ(partner.Poke(Message("odoc", 0, PathPayload("house.pln"))), w32::DDE_FACK);
  EXPECT_EQ(partner.Request().result, 0u);
  EXPECT_EQ(tb::CountPendingAppleEvents(), 0);
  ASSERT_EQ(partner.Poke(Message("odoc", 0, PathPayload(root_ + "/house.pln"))), w32::DDE_FACK);
  EXPECT_EQ(partner.Request().result, 1u);
  // The file need not exist: the message only queues the event, and house.pln was never made.
  ASSERT_EQ(tb::CountPendingAppleEvents(), 1);
  tb::AEEventClass cls = 0;
  tb::AEEventID id = 0;
  ASSERT_TRUE(tb::GetPendingAppleEvent(0, &cls, &id));
  EXPECT_EQ(id, tb::kAEOpenDocuments);
}

// Only the 16 header bytes are sent, with lengths that are too large. The server ends the
// conversation and sends no answer.
TEST_F(LinkServer, FramesBeyondTheirBoundsEndTheConversation) {
  Start();
  Partner partner(path_);
  ASSERT_TRUE(partner.Connect());
  std::vector<uint8_t> longItem;
  Put32(&longItem, w32::XTYP_POKE);
  Put32(&longItem, kLinkFormat);
  Put32(&longItem, 100000);  // an item far beyond 255 bytes
  Put32(&longItem, 0);
  EXPECT_FALSE(partner.Send(longItem).got);
  Partner big(path_);
  ASSERT_TRUE(big.Connect());
  std::vector<uint8_t> huge;
  Put32(&huge, w32::XTYP_POKE);
  Put32(&huge, kLinkFormat);
  Put32(&huge, 0);
  Put32(&huge, 0x7FFFFFFF);  // poked data of 2 GB announced
  EXPECT_FALSE(big.Send(huge).got);
  Partner unconnected(path_);
  // The first frame of a conversation must be the connection. The value is Poke's own mark for no
  // answer.
  EXPECT_EQ(unconnected.Poke(Message("vers", 4)), 0xFFFFFFFFu) << "a poke before the connection ends it";
  // The server still serves.
  Partner good(path_);
  ASSERT_TRUE(good.Connect());
  EXPECT_EQ(good.Poke(Message("vers", 4)), w32::DDE_FACK);
}

TEST_F(LinkServer, ASecondRunningCopyServesUnderANameOfItsOwn) {
  // Another program serves the name already: a live socket in the link folder.
  const std::string folder = root_ + "/murvidax";
  // Made with mode 0700, since the server does not use a folder that others can reach.
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const int other = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s/Murvidax.link", folder.c_str());
  ASSERT_EQ(bind(other, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
  // Listening is what makes this socket a live one that can be connected to.
  ASSERT_EQ(listen(other, 1), 0);
  ASSERT_EQ(InitLinkServer(), 0);
  // The process number keeps the names of several running copies apart.
  EXPECT_EQ(w32::DdeBoundPath(), folder + "/Murvidax-" + std::to_string(getpid()) + ".link");
  EndLinkServer();
  // Closing does not remove the socket's file, so the name stays behind with nobody serving it, as
  // after a program that ended without tidying up.
  close(other);
  // A socket left by a program that ended is taken over.
  ASSERT_EQ(InitLinkServer(), 0);
  EXPECT_EQ(w32::DdeBoundPath(), folder + "/Murvidax.link");
  EndLinkServer();
  EXPECT_FALSE(std::filesystem::exists(folder + "/Murvidax.link")) << "the end removes the socket";
}

TEST_F(LinkServer, AFolderOthersCanReachIsNotUsedAndTheProgramGoesOnWithoutALink) {
  const std::string folder = root_ + "/murvidax";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // The mode given to mkdir is reduced by the process's umask. chmod sets it exactly, so the
  // folder really is open to others.
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  EXPECT_EQ(InitLinkServer(), -3);
  // No socket was bound, so there is no path to report. A start that fails this way leaves the
  // folder as it was.
  EXPECT_EQ(w32::DdeBoundPath(), "");
  EXPECT_FALSE(std::filesystem::exists(folder + "/Murvidax.link"));
}

TEST_F(LinkServer, FileKindRecordsOfTheBuiltInKindsAndNoPartnerForThem) {
  Start();
  struct Case {
    int16_t kind;
    int32_t docKind;
    tb::OSType type;
  };
  // Kinds 1, 2, 3, 4 and 6 are the built-in ones. Several share a document kind, as 3 and 4 do,
  // and differ in file type.
  for (const Case& c : {Case{1, 6, tb::FourCC("DSYM")}, Case{2, 6, tb::FourCC("WSYM")}, Case{3, 4, tb::FourCC("GSYM")},
                        Case{4, 4, tb::FourCC("LSYM")}, Case{6, 2, tb::FourCC("RSYM")}}) {
    LinkFileKind rec{};
    ASSERT_TRUE(MakeLinkFileKind(c.kind, &rec)) << c.kind;
    EXPECT_EQ(rec.docKind, c.docKind) << c.kind;
    EXPECT_EQ(rec.creator, tb::FourCC("CVMX"));
    EXPECT_EQ(rec.fileType, c.type) << c.kind;
    EXPECT_EQ(rec.fileType2, rec.fileType) << c.kind;
    EXPECT_EQ(rec.partnerFile[0], 0) << "a built-in kind has no partner program";
    // A built-in kind's message finds no partner; asking it to quit is done at once.
    int32_t length = 7;
    EXPECT_EQ(SendLinkMessage(c.kind, tb::FourCC("vers"), nullptr, 0, nullptr, 0, &length, false), -2) << c.kind;
    // The length started at 7, so the 0 was written although the message was not sent.
    EXPECT_EQ(length, 0);
    EXPECT_EQ(SendLinkQuit(c.kind), 0) << c.kind;
  }
  for (int16_t kind : {0, 5, 7, 12, 13, 40}) {
    LinkFileKind rec{};
    // A value that no kind has, to show that a refused call clears the record before it returns.
    rec.docKind = 99;
    EXPECT_FALSE(MakeLinkFileKind(kind, &rec)) << kind;
    EXPECT_EQ(rec.docKind, 0) << kind;
    // The creator is filled in even when the kind is refused, so it does not tell whether the
    // record is usable. The return value does.
    EXPECT_EQ(rec.creator, tb::FourCC("CVMX")) << kind;
    int32_t length = 0;
    // -1 means there is no such kind, as against the -2 of a built-in kind, which exists but has
    // no partner.
    EXPECT_EQ(SendLinkMessage(kind, tb::FourCC("vers"), nullptr, 0, nullptr, 0, &length, true), -1) << kind;
  }
}

}  // namespace

}  // namespace dde_link_test
