// Window images: pictures kept as purgeable "Window image" resources of the temporary resource file,
// their ids, and the images of 3D and picture windows (saved, replaced, released, cleared, closed).
#include "windows/window_images.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "M/store/vect_out_opts.h"
#include "M/store/view3d_access.h"
#include "base/file_layer.h"
#include "base/temp_names.h"
#include "library/window_pictures.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/run_folder.h"
#include "render/picture_files.h"
#include "shell/editor_hooks.h"
#include "views3d/output/view_fills.h"
#include "windows/window_activate.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "support/image_store.h"
#include "support/test_output.h"
#include "windows/window_close.h"
#include "windows/windows_fixture.h"
#include "windows/zoom_display.h"

namespace window_images_test {

namespace {

// Checks how window images are stored, loaded, replaced and deleted, first by resource id and then
// through windows of kinds 27, 30 and 31. A picture made by MakePicture is handed over, which
// gives up ownership, and what comes back is compared with a copy of its bytes taken beforehand.
// The fixture gives each test its own temporary resource file, and counting the pictures in it
// shows a leftover or a lost image. LoadWinImageRes returns its image locked, and
// RestoreWinImageState undoes that. The last test follows a stored image out to a picture file on
// disk.
constexpr tb::ResType kPict = tb::FourCC("PICT");

// A bitmap picture of the size, filled with one grey level.
tb::PicHandle MakePicture(int16_t width, int16_t height, uint16_t grey = 0x8000) {
  tb::GWorldPtr world = nullptr;
  // A Rect is ordered top, left, bottom, right, so height comes before width: MakePicture(80, 90)
  // has the bounds {0, 0, 90, 80}.
  const tb::Rect bounds{0, 0, height, width};
  if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != tb::noErr) return nullptr;
  tb::CGrafPtr savePort;
  tb::GDHandle saveDevice;
  // PaintRect draws into the current port, so the offscreen world is made current for the fill,
  // and the caller's port and device come back afterwards.
  tb::GetGWorld(&savePort, &saveDevice);
  tb::SetGWorld(world, nullptr);
  const tb::RGBColor c{grey, grey, grey};
  tb::RGBForeColor(&c);
  tb::PaintRect(&bounds);
  tb::SetGWorld(savePort, saveDevice);
  // The pixel map belongs to the world, so the picture has to be made before the world is disposed
  // of. The result is not a resource yet, which AddWinImageRes requires.
  tb::Handle h = emu::PixMapToDIBPict(tb::GetGWorldPixMap(world), &bounds, emu::kDIBPictValue, 0);
  tb::DisposeGWorld(world);
  return reinterpret_cast<tb::PicHandle>(h);
}

// Copies the block, so the text stays usable after the handle is given away, purged or deleted.
// The handle must not be purged when this is called, since its master pointer is read directly.
std::string Bytes(tb::Handle h) { return std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))); }

class WindowImages : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    rig_ = std::make_unique<TempResFileRig>();
    ASSERT_EQ(rig_->Error(), 0);
    // The Resource Manager takes reference number 0 for the system file, so ImagesInFile would
    // count the pictures of the wrong file.
    ASSERT_NE(rig_->RefNum(), 0);
  }
  // The base teardown runs while the temporary file is still open, so whatever it does with window
  // images still finds their file.
  void TearDown() override {
    WindowsFixture::TearDown();
    rig_.reset();
  }
  // How many pictures the temporary resource file holds.
  int16_t ImagesInFile() const {
    // Count1Resources looks at the current file alone, so the temporary file is made current for
    // the count. The previous one is put back because tests check that the current file does not
    // change.
    const int16_t saved = tb::CurResFile();
    tb::UseResFile(rig_->RefNum());
    const int16_t n = tb::Count1Resources(kPict);
    tb::UseResFile(saved);
    return n;
  }
  // Only the kind varies between the windows made here. The 10 by 10 picture rectangle does not
  // give the window an image: GetWinImage still returns null until SaveWinImage is called.
  tb::WindowPtr NewImageWin(WinKind kind) {
    const tb::Rect frame{100, 100, 400, 500};
    const tb::Rect pictRect{0, 0, 10, 10};
    return CreateWin(&frame, "i", "i", tb::zoomDocProc, nullptr, kind, 0, &pictRect, 0, nullptr);
  }
  // Held by pointer so that a test can close the temporary file halfway, or open it again after
  // another resource file.
  std::unique_ptr<TempResFileRig> rig_;
};

TEST_F(WindowImages, AnImageIsAPurgeableNamedPictureOfTheTemporaryFile) {
  const int16_t current = tb::CurResFile();
  tb::PicHandle pic = MakePicture(7, 5);
  ASSERT_NE(pic, nullptr);
  // The bytes are copied before the add, because AddWinImageRes takes the handle over and the
  // image may be purged later.
  const std::string bytes = Bytes(reinterpret_cast<tb::Handle>(pic));

  const int16_t id = AddWinImageRes(pic);
  EXPECT_GT(id, 128);
  EXPECT_EQ(tb::CurResFile(), current) << "the previous resource file is current again";
  EXPECT_EQ(ImagesInFile(), 1);

  tb::PicHandle loaded = LoadWinImageRes(id);
  ASSERT_NE(loaded, nullptr);
  auto h = reinterpret_cast<tb::Handle>(loaded);
  EXPECT_EQ(tb::CurResFile(), current);
  EXPECT_EQ(Bytes(h), bytes);
  // Resource lookups can reach other open files, so the home file shows that the image really came
  // from the temporary one.
  EXPECT_EQ(tb::HomeResFile(h), rig_->RefNum());
  EXPECT_TRUE(tb::HGetState(h) & tb::kHandleLockedBit) << "loaded images are locked";
  int16_t gotId = 0;
  tb::ResType type = 0;
  tb::Str255 name;
  tb::GetResInfo(h, &gotId, &type, name);
  EXPECT_EQ(gotId, id);
  EXPECT_EQ(type, kPict);
  // The name is a Pascal string: name[0] holds the length, here 12, and the characters start at
  // name + 1.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Window image");
  EXPECT_TRUE(tb::GetResAttrs(h) & tb::resPurgeable);
  RestoreWinImageState(h);
  EXPECT_FALSE(tb::HGetState(h) & tb::kHandleLockedBit) << "the state before the load comes back";

  DeleteWinImageRes(id);
  EXPECT_EQ(ImagesInFile(), 0);
  EXPECT_EQ(LoadWinImageRes(id), nullptr);
  EXPECT_EQ(tb::CurResFile(), current);
}

TEST_F(WindowImages, APurgedImageIsReadBackFromTheFile) {
  tb::PicHandle pic = MakePicture(9, 4);
  const std::string bytes = Bytes(reinterpret_cast<tb::Handle>(pic));
  const int16_t id = AddWinImageRes(pic);
  ASSERT_NE(id, 0);
  tb::Handle h = reinterpret_cast<tb::Handle>(LoadWinImageRes(id));
  ASSERT_NE(h, nullptr);
  // The image has to be unlocked first, since the Memory Manager does not purge a locked block.
  RestoreWinImageState(h);
  // Memory ran short: the unlocked purgeable image was purged.
  tb::EmptyHandle(h);
  ASSERT_EQ(*h, nullptr);
  tb::Handle again = reinterpret_cast<tb::Handle>(LoadWinImageRes(id));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Bytes(again), bytes);
}

TEST_F(WindowImages, IdsAvoidLowIdsAndPicturesOfOtherOpenFiles) {
  // Another resource file, opened before the temporary one, holds pictures 129 and 130.
  rig_.reset();
  const std::string root = TestOutputPath("window-images-other");
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(root, &vol, &dir), tb::noErr);
  tb::Str255 fileName;
  tb::CopyCStringToPascal("other.rsrc", fileName);
  ASSERT_EQ(tb::HCreateDataResFile(vol, dir, fileName), tb::noErr);
  // Opening a resource file makes it current, and AddResource writes to the current file. The two
  // pictures therefore land in the other file, and the earlier file is then made current again.
  const int16_t saved = tb::CurResFile();
  const int16_t other = tb::HOpenDataResFile(vol, dir, fileName, tb::fsRdWrPerm);
  ASSERT_GT(other, 0);
  for (int16_t id : {129, 130}) {
    tb::AddResource(reinterpret_cast<tb::Handle>(MakePicture(2, 2)), kPict, id, nullptr);
    ASSERT_EQ(tb::ResError(), tb::noErr);
  }
  tb::UseResFile(saved);
  rig_ = std::make_unique<TempResFileRig>();
  ASSERT_EQ(rig_->Error(), 0);

  const int16_t a = AddWinImageRes(MakePicture(3, 3));
  const int16_t b = AddWinImageRes(MakePicture(4, 4));
  // Image ids start above 128. With 129 and 130 taken in the other file, the first free ones are
  // 131 and 132, so an id names one picture among the open files.
  EXPECT_EQ(a, 131);
  EXPECT_EQ(b, 132);
  DeleteWinImageRes(a);
  // Id 132 is still in use here, so getting 131 shows that the search fills the first gap instead
  // of counting on from the last id. The file then holds 131 and 132.
  EXPECT_EQ(AddWinImageRes(MakePicture(5, 5)), 131) << "a deleted image's id is free again";
  EXPECT_EQ(ImagesInFile(), 2);
  tb::CloseResFile(other);
  std::filesystem::remove_all(root);
}

TEST_F(WindowImages, FailedAddsLeaveNothingBehind) {
  // A picture that is a resource already cannot be added again: no second entry is made, and the
  // image it belongs to stays in the file (read back when loaded again).
  const int16_t first = AddWinImageRes(MakePicture(3, 3));
  ASSERT_NE(first, 0);
  tb::Handle resource = reinterpret_cast<tb::Handle>(LoadWinImageRes(first));
  const std::string bytes = Bytes(resource);
  EXPECT_EQ(AddWinImageRes(reinterpret_cast<tb::PicHandle>(resource)), 0);
  EXPECT_EQ(ImagesInFile(), 1);
  // The image is loaded again by id because the handle passed to the refused add can no longer be
  // relied on.
  tb::Handle again = reinterpret_cast<tb::Handle>(LoadWinImageRes(first));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Bytes(again), bytes);
  // Id 0 means that no image was stored, and a null picture gives it too.
  EXPECT_EQ(AddWinImageRes(nullptr), 0);

  // Without the temporary file nothing is stored and the picture is disposed of.
  rig_.reset();
  tb::Handle h = reinterpret_cast<tb::Handle>(MakePicture(3, 3));
  EXPECT_EQ(AddWinImageRes(reinterpret_cast<tb::PicHandle>(h)), 0);
  // AddWinImageRes owns the picture even when it fails, so a caller must not dispose of it a
  // second time.
  EXPECT_FALSE(tb::IsValidHandle(h));
  EXPECT_EQ(LoadWinImageRes(0), nullptr);
  EXPECT_EQ(LoadWinImageRes(first), nullptr);
  DeleteWinImageRes(first);  // nothing to remove
}

TEST_F(WindowImages, SavingReplacesTheWindowsOneImage) {
  // Each kind goes through the same life: no image, a first image, a replacement, removal by a
  // null picture, then a new image that is released.
  for (WinKind kind : {30, 31, 27}) {
    SCOPED_TRACE(kind);
    tb::WindowPtr w = NewImageWin(kind);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(Is3DOrPictWin(w));
    EXPECT_EQ(GetWinImage(w), nullptr);

    tb::PicHandle first = MakePicture(60, 40);
    const std::string firstBytes = Bytes(reinterpret_cast<tb::Handle>(first));
    SaveWinImage(w, first);
    EXPECT_TRUE(Is3DOrPictWin(w));
    tb::Handle image = GetWinImage(w);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Bytes(image), firstBytes);
    int16_t id = 0;
    tb::ResType type = 0;
    tb::Str255 name;
    tb::GetResInfo(image, &id, &type, name);
    // An image window uses templateId for the resource id of its image, and 0 there means it has
    // none.
    EXPECT_EQ(GetWinRec(w)->templateId, id) << "the window record keeps the image's id";
    RestoreWinImageState(image);
    EXPECT_EQ(ImagesInFile(), 1);

    const tb::Rect view{0, 0, 200, 300};
    SaveWinImage(w, MakePicture(80, 90), &view);
    EXPECT_EQ(ImagesInFile(), 1) << "the old image went first";
    // Kinds 30 and 31 have a picture rectangle and a view rectangle to compare; for kind 27 only
    // the stored image is checked. The 80 by 90 picture gives {0, 0, 90, 80}, while the view comes
    // back just as it was passed.
    if (kind != 27) {
      tb::Rect v{}, p{};
      GetPictWinRects(w, &v, &p);
      EXPECT_EQ(p, (tb::Rect{0, 0, 90, 80})) << "the picture rectangle is the stored image's";
      EXPECT_EQ(v, view);
    }

    // A null picture deletes the stored image and sets the id back to 0, without storing a new
    // one.
    SaveWinImage(w, nullptr);
    EXPECT_FALSE(Is3DOrPictWin(w));
    EXPECT_EQ(GetWinRec(w)->templateId, 0);
    EXPECT_EQ(ImagesInFile(), 0);

    // The window has no image at this point, so a new one is saved to give ReleaseWinImage
    // something to delete.
    SaveWinImage(w, MakePicture(8, 8));
    ReleaseWinImage(w);
    EXPECT_FALSE(Is3DOrPictWin(w)) << "a released image leaves no image";
    EXPECT_EQ(GetWinImage(w), nullptr);
    EXPECT_EQ(ImagesInFile(), 0);
    DisposeWin(w);
  }
}

TEST_F(WindowImages, OtherWindowsKeepNoImage) {
  tb::Handle h = reinterpret_cast<tb::Handle>(MakePicture(8, 8));
  // SaveWinImage takes the picture over even for a window that cannot keep one, so callers need no
  // separate cleanup for such windows.
  SaveWinImage(plan_, reinterpret_cast<tb::PicHandle>(h));
  EXPECT_FALSE(tb::IsValidHandle(h)) << "the picture handed over is disposed of";
  EXPECT_EQ(ImagesInFile(), 0);
  EXPECT_FALSE(Is3DOrPictWin(plan_));
  EXPECT_EQ(GetWinImage(plan_), nullptr);
  EXPECT_FALSE(Is3DOrPictWin(nullptr));
  ReleaseWinImage(plan_);
  EXPECT_EQ(GetWinRec(plan_)->templateId, 0);
}

TEST_F(WindowImages, ClearingGivesAnEmptyPictureArea) {
  tb::WindowPtr w = NewImageWin(31);
  ASSERT_NE(w, nullptr);
  tb::ShowWindow(w);
  SaveWinImage(w, MakePicture(300, 200));
  ClearWinImage(w);
  EXPECT_FALSE(Is3DOrPictWin(w));
  EXPECT_EQ(ImagesInFile(), 0);
  tb::Rect v{}, p{};
  GetPictWinRects(w, &v, &p);
  // The 300 by 200 picture is gone and its rectangle falls back to 128 by 128. The view must start
  // at the origin and cover at least that area, while its exact size is left open.
  EXPECT_EQ(p, (tb::Rect{0, 0, 128, 128}));
  EXPECT_EQ(v.top, 0);
  EXPECT_EQ(v.left, 0);
  EXPECT_GE(v.bottom, 128);
  EXPECT_GE(v.right, 128);
  DisposeWin(w);
}

TEST_F(WindowImages, ClosingAWindowDeletesItsImage) {
  tb::WindowPtr w = NewImageWin(30);
  ASSERT_NE(w, nullptr);
  SaveWinImage(w, MakePicture(20, 20));
  ASSERT_EQ(ImagesInFile(), 1);
  // Closing has to delete the resource along with the window, as nothing else would still know the
  // image's id.
  EXPECT_TRUE(CloseOneWin(w, false));
  EXPECT_EQ(ImagesInFile(), 0);
}

// A 3D window drawn with the pixel-image method saves its stored image as it is: the picture file
// holds the same bytes as the image handed to the picture writer, and no picture is made for it.
TEST_F(WindowImages, ThePixelImage3DWindowSavesItsStoredImageByteForByte) {
  InstallPictFileWriters();
  // The hooks and the 3D method are shared by the whole program, so the old values are kept and
  // put back at the end.
  const EditorHooks hooks = GetEditorHooks();
  EditorHooks withView = hooks;
  withView.view3DPicture = Get3DWindowPictureToSave;
  SetEditorHooks(withView);
  const int16_t method = GetView3DMethod();
  SetView3DMethod(12);
  // mkdtemp replaces the X characters in place, so the template has to be a writable array.
  char templ[] = "/tmp/mxstoredXXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string folder = templ;
  int16_t vol = 0;
  int32_t dir = 0;
  int16_t dirRef = 0;
  ASSERT_EQ(tb::HostPathToDirID(folder, &vol, &dir), tb::noErr);
  ASSERT_EQ(NewDirRef(vol, dir, &dirRef), 0);
  // Creates the file, runs the writer on its reference and returns the first error, or 0. The
  // writer is skipped when the file cannot be created, and the reference is freed either way.
  const auto write = [dirRef](const char* name, const std::function<int16_t(int16_t)>& writer) {
    char n[32];
    std::snprintf(n, sizeof n, "%s", name);
    int16_t ref = 0;
    int16_t err = CreateFileRef(dirRef, n, tb::FourCC("BMPf"), tb::FourCC("MVDX"), &ref);
    if (err == 0) err = writer(ref);
    FreeFileRef(&ref);
    return err;
  };
  // Reads the file in binary mode so that no byte is translated. A file that cannot be opened
  // gives an empty string.
  const auto contents = [&folder](const char* name) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };

  tb::WindowPtr w = NewImageWin(27);
  ASSERT_NE(w, nullptr);
  // SaveWindowPicture is given no window, so the 3D window has to be the active one before the
  // picture is saved.
  ActivateWin(w, false);
  tb::PicHandle image = MakePicture(37, 23, 0x3000);
  ASSERT_NE(image, nullptr);
  SaveWinImage(w, image);
  tb::Handle stored = GetWinImage(w);
  ASSERT_NE(stored, nullptr);
  const std::string storedBytes = Bytes(stored);
  // Starts as true so that the check below passes only if the call itself writes false.
  bool made = true;
  tb::Handle chosen = Get3DWindowPictureToSave(w, &made);
  EXPECT_FALSE(made) << "the stored image is taken, not drawn anew";
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(Bytes(chosen), storedBytes);
  RestoreWinImageState(chosen);
  EXPECT_EQ(write("direct.bmp", [stored](int16_t ref) { return WritePictFile(ref, '2', nullptr, stored); }), 0);
  EXPECT_EQ(write("saved.bmp", [](int16_t ref) { return SaveWindowPicture(ref, '2'); }), 0);
  const std::string direct = contents("direct.bmp");
  // A BMP file begins with a 14-byte file header and a 40-byte info header, so more than 54 bytes
  // means that pixels follow. Without this check two empty files would compare as equal.
  ASSERT_GT(direct.size(), 54u);
  // Compared inside EXPECT_TRUE so that a failure does not print the binary contents.
  EXPECT_TRUE(contents("saved.bmp") == direct) << "the saved picture differs from the stored image";

  // The folder reference is released before the folder itself is removed.
  FreeDirRef(dirRef);
  emu::RemoveHostTree(folder);
  SetView3DMethod(method);
  SetEditorHooks(hooks);
}

}  // namespace

}  // namespace window_images_test
