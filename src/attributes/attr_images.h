// The attribute store's part of a whole-database image (database/model_images): copies of every kind,
// exchanged with the live store when the image is swapped in.
#pragma once

// Fills the image hooks of the database with the attribute store's part.
void InstallAttrImageHooks();
