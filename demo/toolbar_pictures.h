// The pictures of the orders window's toolbar buttons, as entries of the demo's library
// (toolbar_pictures.cpp); the menu items name them as their toolbar pictures.
#ifndef QW_DEMO_TOOLBAR_PICTURES_H
#define QW_DEMO_TOOLBAR_PICTURES_H

#include "tests/support/qwlib/library.h"

namespace qw::demo {

constexpr const char* kSavePicture = "tb_save.bmp";
constexpr const char* kPreviewPicture = "tb_preview.bmp";
constexpr const char* kInsertRowPicture = "tb_insert.bmp";
constexpr const char* kDeleteRowPicture = "tb_delete.bmp";
constexpr const char* kSortPicture = "tb_sort.bmp";
constexpr const char* kFilterPicture = "tb_filter.bmp";

// A 24-bit bitmap file of a pixel map: `height` rows of `width` letters, top row first.
qwlib::Bytes bitmap_file(const char* const rows[], int width, int height);
// Adds each picture to the library as an entry of its name.
void add_toolbar_pictures(qwlib::Library& lib);

}  // namespace qw::demo

#endif
