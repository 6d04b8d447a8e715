// Clipboard files: the clipboard's picture and plan data written into a file of the clipboard-viewer
// layout (signature 0xC350, a count, 89-byte entries, then the data blocks), and such files read back
// onto the clipboard or, for a preview, read for their picture alone.
//
// Written files hold three entries whose data follow one another from offset 271: the picture's
// metafile data (file id 3: an 8-byte header {mapping mode 7, width, height, 0} and the picture's
// drawing data), the whole picture (0xD005) and the plan data (0xD003). Older forms are read too:
// two entries (metafile and the first private picture form), or a second entry in the second private
// form, and attribute entries (0xC001-0xC007) behind the plan data.
//
// A file is untrusted: the signature and count are checked before anything else is read, every
// entry's data must lie inside the file and below kMaxClipEntry bytes, a picture's data offset must
// lie inside it, and a failure leaves the clipboard as it was.
#pragma once

#include <cstdint>

#include "planfile/clip_formats.h"
#include "platform/toolbox/types.h"

constexpr uint16_t kClipFileSignature = 50000;
constexpr int32_t kClipEntrySize = 89;
constexpr int32_t kClipEntryNameSize = 79;
// The first data offset of a written file: the 4-byte header and three entries.
constexpr int32_t kClipFirstData = 4 + 3 * kClipEntrySize;
// The largest data block read from a clipboard file.
constexpr uint32_t kMaxClipEntry = 64u << 20;

// The clipboard's picture and plan data into the file (opened here, written and closed): 0, -102 when
// the clipboard has no picture or no plan data, or the first error.
int16_t WriteClipFile(int16_t ref);
// Puts the file's picture, plan data and attribute blocks on an emptied clipboard: 0, -102 for a file
// that is no clipboard file or whose entries are not the expected ones, -108 when its metafile data
// is not sound, or the file's error. On any error the clipboard is untouched.
int16_t ReadClipFile(int16_t ref);
// The picture of a clipboard file for a preview (a new handle the caller disposes), nil when it has
// none. kind: 1 the first private form was read, 2 the second, 3 the picture with comments.
tb::Handle ReadClipFilePicture(int16_t ref, int16_t* kind);

// The metafile data of a picture (kinds 1 and 2): the 8-byte header and the drawing data, in a new
// pointer block. -50 for nil arguments, -102 for another kind or a data offset outside the handle,
// -41 without memory.
int16_t PictToMetaBits(tb::Handle pict, tb::Ptr* data, int32_t* length);
// The picture from what a clipboard file gave: the picture with comments as it is, else a picture
// built from the second or the first private form. -102 when none gives one.
int16_t MakeClipPicture(tb::Handle first, tb::Handle second, tb::Handle withComments, tb::Handle* pict);

// Steps of the reader and the writer.
int16_t WriteClipHeader(int16_t ref, uint16_t count);
int16_t WriteClipEntry(int16_t ref, const ClipFormatRec& format, uint32_t length, uint32_t offset);
// Reads the header: -102 for another signature, fewer than two entries, or entries that do not fit
// the file of fileSize bytes.
int16_t ReadClipHeader(int16_t ref, int32_t fileSize, uint16_t* count);
// The count entries (count x 89 bytes) in a new pointer block.
int16_t ReadClipEntries(int16_t ref, uint16_t count, tb::Ptr* entries);
// Whether an entry is of the expected format: its file id (any with anyId) and, for a registered
// format, its name.
bool CheckClipEntry(const char* entry, const ClipFormatRec& expected, bool anyId);
// The data of an entry of the expected format into a new handle (nil for an entry without data);
// -102 for another format or data outside the file or above kMaxClipEntry.
int16_t ReadClipEntry(int16_t ref, const char* entry, const ClipFormatRec& expected, bool anyId, int32_t fileSize,
                      tb::Handle* data);
