// Frame-series files: the signature, count and offset table after each frame, the records split by
// a Python reader and opened by PIL as bitmap files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movies/movie_rig.h"
#include "platform/emulation/dib_convert.h"
#include "render/frame_series.h"

namespace frame_series_test {

// Reads four bytes, low byte first; at + 3 must lie inside b. Each byte is made unsigned before
// its shift, or a value of 0x80 and above would spread its sign over the higher bits, and the top
// byte is widened to 32 bits so that the shift by 24 stays out of an int's sign bit. The bytes 18
// 00 00 00 give 24.
uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

class FrameSeries : public movie_rig::MovieFolder {
 protected:
  // Writes frame k of the run as GetDIBitmap makes it (frame record form); the record's size in *size.
  int16_t Frame(int16_t* ref, int16_t frame, int16_t first, int16_t last, int32_t* size) {
    // The width grows with the frame number, 9 x 6 for frame 1 and 10 x 6 for frame 2, so that a
    // reader's output tells the records apart.
    tb::Handle p = Frame(8 + frame, 6, frame);
    tb::Ptr data = nullptr, head = nullptr;
    int32_t dataSize = 0, headSize = 0;
    EXPECT_EQ(emu::GetDIBitmap(p, 8, 0, 0, &data, &dataSize, &head, &headSize, 1), 0);
    tb::DisposeHandle(p);
    // The result is held until both blocks are disposed, so they are released for a refused frame
    // too.
    const int16_t err = WriteFrameSeries(ref, frame, first, last, data, dataSize, head, headSize);
    *size = dataSize + headSize;
    tb::DisposePtr(data);
    tb::DisposePtr(head);
    return err;
  }
  using movie_rig::MovieFolder::Frame;
  int16_t Open(const std::string& name) {
    Put(name, "");
    int16_t ref = 0;
    EXPECT_EQ(PathToRef(Win(name).c_str(), false, &ref), 0);
    return ref;
  }
};

TEST_F(FrameSeries, OneFrameHasOneEntry) {
  int16_t ref = Open("one.fs");
  int32_t size = 0;
  ASSERT_EQ(Frame(&ref, 5, 5, 5, &size), 0);
  FreeFileRef(&ref);
  const std::string b = Bytes("one.fs");
  EXPECT_EQ(b.substr(0, 10), "BMSWinPlay");
  EXPECT_EQ(b[10], 1);
  EXPECT_EQ(b[11], 0);
  // Ten signature bytes, two of count and one 4-byte table entry put the first record at 16.
  EXPECT_EQ(Le32(b, 12), 16u);
  EXPECT_EQ(b.size(), 16u + static_cast<uint32_t>(size));
  EXPECT_EQ(b.substr(16, 2), "BM");
}

TEST_F(FrameSeries, AnInterruptedRunDescribesTheFramesWritten) {
  int16_t ref = Open("run.fs");
  int32_t s1 = 0, s2 = 0;
  ASSERT_EQ(Frame(&ref, 1, 1, 3, &s1), 0);
  ASSERT_EQ(Frame(&ref, 2, 1, 3, &s2), 0);
  FreeFileRef(&ref);
  const std::string b = Bytes("run.fs");
  EXPECT_EQ(b[10], 2);
  // The table has room for the whole run: 12 + 3 x 4 = 24, though only two frames are written.
  EXPECT_EQ(Le32(b, 12), 24u);
  EXPECT_EQ(Le32(b, 16), 24u + s1);
  // The third entry, where frame 3 would start, is the end of frame 2; the Python reader cuts its
  // last record there.
  EXPECT_EQ(Le32(b, 20), 24u + s1 + s2);
  EXPECT_EQ(b.size(), 24u + s1 + s2);
  const std::string python = picture_rig::PilPython();
  if (python.empty()) return;
  const std::string out = Python(python,
                                 "import io, struct, sys\nfrom PIL import Image\n"
                                 "b = open(sys.argv[1], 'rb').read()\n"
                                 "n = struct.unpack('<h', b[10:12])[0]\n"
                                 "t = [struct.unpack('<i', b[12+4*i:16+4*i])[0] for i in range(3)]\n"
                                 "for i in range(n):\n"
                                 "    im = Image.open(io.BytesIO(b[t[i]:t[i+1]])); im.load()\n"
                                 "    print(im.size[0], im.size[1], im.mode)\n",
                                 "'" + Host("run.fs") + "'");
  EXPECT_EQ(out, "9 6 P\n10 6 P\n");
}

TEST_F(FrameSeries, BadRunsAreRefusedAndAFailedFirstFrameRemovesTheFile) {
  int16_t ref = Open("bad.fs");
  int32_t size = 0;
  EXPECT_EQ(Frame(&ref, 3, 3, 2, &size), -1111);  // last below first
  // The failed call has zeroed the reference through the pointer, so nothing is freed here before
  // ref is used again.
  EXPECT_EQ(ref, 0);
  EXPECT_FALSE(std::ifstream(Host("bad.fs")).good());
  ref = Open("late.fs");
  EXPECT_EQ(Frame(&ref, 2, 1, 3, &size), -1111);  // a later frame without its run
  FreeFileRef(&ref);
  EXPECT_EQ(Bytes("late.fs"), "");
}

}  // namespace frame_series_test
