// The model file and the 3D engine's tagged sections in it: each section is a 10-byte head (int16 id,
// int32 length = payload + 4, the 4-character tag) followed by its payload. A model file holds, in
// this order, "ENV5" (303: the 3D environment record and the background picture's 256-byte path),
// "PENC" (302: 99 pen colours), "CAME" (305: the camera views) and "BREP" (310: the binary model,
// bin_model.h, whose head's length is patched once it is written).
#pragma once

#include <cstdint>

#include "M/store/body_ranges.h"
#include "M/store/view3d_access.h"

constexpr int16_t kSectPenColors = 302;
constexpr int16_t kSectEnv = 303;
constexpr int16_t kSectCameras = 305;
constexpr int16_t kSectBRep = 310;
constexpr int32_t kSectHeadBytes = 10;
constexpr int32_t kEnvSectPayload = 712;  // the record (456) and the picture's path (256)
constexpr int32_t kPenColSectPayload = 596;
constexpr int32_t kCameraRecBytes = 240;

// The camera views of the current camera path, reached through hooks the program installs (the
// camera path lies above the model store). cameraFlag: one view per camera of the path, else one
// per animation frame. Without hooks there are no views.
struct ModelFileHooks {
  int32_t (*cameraViewCount)(bool cameraFlag) = nullptr;
  // n records of 240 bytes into recs; 0 or an error.
  int16_t (*cameraViewRecs)(bool cameraFlag, int32_t n, View3DRec* recs) = nullptr;
};
void SetModelFileHooks(const ModelFileHooks* hooks);

// The older environment record (380 bytes, then the 256-byte path when the payload is 636), whose
// converter lives with the old plan readers above the store: takes the payload over as the
// environment (swap: of the other byte order); 0 or an error. Filled at start-up; without it such a
// payload resets the environment.
using OldEnvRecordTaker = int16_t (*)(const uint8_t* payload, int32_t length, bool swap);
void SetOldEnvRecordTaker(OldEnvRecordTaker taker);

// The 10-byte head with length + 4. 0 or the file's error.
int16_t WriteSectHead(int16_t fileRef, int16_t id, int32_t length, const char tag[4]);
// Reads a head at the file's position; len receives the payload length (length - 4). A head of
// another id, a length below 4 or one past the end of the file: -1111; on any failure the position is
// restored and len is 0.
int16_t ReadSectHead(int16_t fileRef, int16_t id, int32_t* len);

// Section 303 "ENV5" as the plan file and the preferences write it: WriteEnvSection.
int16_t WriteEnvSect(int16_t fileRef, bool stampDate = true);
// Section 303 "ENV5" at the file's position, head and payload: the environment record (its date stamp
// renewed unless stampDate is false) and the background picture's full path. 0 or the file's error.
int16_t WriteEnvSection(int16_t fileRef, bool stampDate = true);
// Reads section 303 at the file's position: with len 0 the head first, else len is the section's
// length with its tag. A payload of 456 or 712 bytes replaces the environment (made safe to use), one
// of 380 or 636 bytes (the older record) is converted into it; any other length resets the
// environment and is skipped. With swap the record is of the other
// byte order: swapped (SwapEnv3DRec), its picture reference cleared and its path not taken. The file
// is left behind the payload. 0, or a file error / a wrong head's -1111.
int16_t ReadEnvSect(int16_t fileRef, int32_t len, bool swap);
// The payload of section 303 at the file's position, payload bytes long (its head and tag already
// read), taken as ReadEnvSect describes. 0, or a file error / -1111.
int16_t ReadEnvSection(int16_t fileRef, int32_t payload, bool swap);
// The payload of a section 303 (without its tag) as a model file or a plan file brings it: 456 or
// 712 bytes replace the environment as ReadEnvSect takes them (swap: of the other byte order, its
// path not taken), 380 or 636 bytes are the older record converted; any other payload, or a record that cannot be taken, resets the environment and
// gives -1111.
int16_t TakeEnvSectPayload(const uint8_t* payload, int32_t length, bool swap);

int16_t WritePenColSection(int16_t fileRef);
// "CAME": the count (int16) and the views; no views writes a count of 0; a count beyond 32767 views
// -1111.
int16_t WriteCameraSection(int16_t fileRef, bool cameraFlag);
// "BREP": the binary model with every texture (the model kept unless purge); the head's length patched
// after. The model goes to the file in pieces; a user break (the interrupted flag) before a piece
// stops the writing with -2222.
int16_t WriteBRepSection(int16_t fileRef, bool purge);
// The whole model file into an open file: ENV5, PENC, CAME and BREP, stopping at the first error;
// the materials' fills are bound first. 0 or the first error.
int16_t WriteModelFile(int16_t fileRef, bool cameraFlag, bool purge);
// The bytes the model file will take (64-bit sums); extra receives the size of the largest array
// plus the fixed part, the memory the writing needs beside the file.
int64_t EstimateModelFileSize(int64_t* extra, bool cameraFlag);
// The bytes the binary model's arrays and lists of these counts take; largest (may be nil) receives
// the size of the largest single array.
int64_t EstimateModelArrSize(const m3d::CountsRec& counts, int64_t* largest);
// The model file into the file of the reference: opened for writing, written and closed, with a
// progress (shown after ten seconds) and the user's break (-2222); the first error. The model file
// command checks the volume's free space first (WriteModelFileChecked, library/window_pictures.h).
int16_t WriteModelFileToRef(int16_t fileRef, bool cameraFlag);
