// The list view's three picture lists (large, small and state pictures): made on the first
// picture and attached to the control, pictures removed by their 1-based index, a list emptied of
// its last picture detached and destroyed; and the overlay pictures of the large and small lists.
// Relies on the control call of this folder, FN_ImageListAddPicture of the window layer, the
// platform's image lists and the list view's image list messages.
#include "builtins/controls/control_call.h"
#include "builtins/controls/listview_texts.h"

#include "controls/controls.h"

namespace qw::builtins::controls {

namespace {

// One row per picture list: the control's list kind, the first of the object's three size fields
// (width, height, mask colour), the kind data's three words, and the small-icon flag.
struct PictureList {
    int kind;
    unsigned long first_field;
    unsigned first_word;
    long small;
};
constexpr PictureList kLarge = {LVSIL_NORMAL, 52, 5, 0};
constexpr PictureList kSmall = {LVSIL_SMALL, 56, 9, 1};
constexpr PictureList kState = {LVSIL_STATE, 60, 13, 0};

QWImageList list_of(const Control& c, const PictureList& p)
{
    return reinterpret_cast<QWImageList>(c.send(LVM_GETIMAGELIST, static_cast<WPARAM>(p.kind)));
}

void detach(const Control& c, const PictureList& p, QWImageList list)
{
    c.send(LVM_SETIMAGELIST, static_cast<WPARAM>(p.kind), 0);
    QWImageList_Destroy(list);
}

long add_picture(obthis* s, const PictureList& p)
{
    Control c(s);
    Args a(s);
    const std::string name = a.text();
    if (a.null())
        return return_int(s, 0, true);
    if (!c.record || !c.record->class_data)
        return return_int(s, -1, false);
    long* words = static_cast<long*>(c.record->class_data) + p.first_word;
    QWImageList made = nullptr;
    const long index = FN_ImageListAddPicture(s, c.object, p.first_field, c.hwnd(), name.c_str(), &words[0], &words[1],
                                              &words[2], list_of(c, p), &made, p.small);
    if (made)
        c.send(LVM_SETIMAGELIST, static_cast<WPARAM>(p.kind), reinterpret_cast<LPARAM>(made));
    else if (index > 0 && p.kind != LVSIL_STATE)
        InvalidateRect(c.hwnd(), nullptr, TRUE);
    return return_int(s, index, false);
}

long delete_picture(obthis* s, const PictureList& p)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    QWImageList list = c.record ? list_of(c, p) : nullptr;
    if (!list || index < 1 || index > QWImageList_GetImageCount(list) || !QWImageList_Remove(list, index - 1))
        return return_int(s, -1, false);
    if (QWImageList_GetImageCount(list) == 0)
        detach(c, p, list);
    else if (p.kind != LVSIL_STATE)
        InvalidateRect(c.hwnd(), nullptr, TRUE);
    return return_int(s, 1, false);
}

long delete_pictures(obthis* s, const PictureList& p)
{
    Control c(s);
    QWImageList list = c.record ? list_of(c, p) : nullptr;
    if (!list)
        return return_int(s, -1, false);
    detach(c, p, list);
    return return_int(s, 1, false);
}

}  // namespace

}  // namespace qw::builtins::controls

using namespace qw::builtins;
using namespace qw::builtins::controls;

extern "C" {

long QWAPI fnLVAddLargePicture(obthis* s, unsigned long) { return add_picture(s, kLarge); }
long QWAPI fnLVDeleteLargePicture(obthis* s, unsigned long) { return delete_picture(s, kLarge); }
long QWAPI fnLVDeleteLargePictures(obthis* s, unsigned long) { return delete_pictures(s, kLarge); }
long QWAPI fnLVAddSmallPicture(obthis* s, unsigned long) { return add_picture(s, kSmall); }
long QWAPI fnLVDeleteSmallPicture(obthis* s, unsigned long) { return delete_picture(s, kSmall); }
long QWAPI fnLVDeleteSmallPictures(obthis* s, unsigned long) { return delete_pictures(s, kSmall); }
long QWAPI fnLVAddStatePicture(obthis* s, unsigned long) { return add_picture(s, kState); }
long QWAPI fnLVDeleteStatePicture(obthis* s, unsigned long) { return delete_picture(s, kState); }
long QWAPI fnLVDeleteStatePictures(obthis* s, unsigned long) { return delete_pictures(s, kState); }

long QWAPI fnLVSetOverlayPicture(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long overlay = a.int_();
    const long picture = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    bool taken = false;
    for (const PictureList* p : {&kLarge, &kSmall})
        if (QWImageList list = c.record ? list_of(c, *p) : nullptr)
            taken = QWImageList_SetOverlayImage(list, picture - 1, overlay) || taken;
    return return_int(s, taken ? 1 : -1, false);
}

}  // extern "C"
