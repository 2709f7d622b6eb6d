// The pictures of picture list boxes and drop-down picture list boxes: an image list of the
// control's own (the second kind data: the list, the picture width and height; the kind data's
// word 6: the mask colour), pictures added and removed with 1-based indexes, and items whose
// data value is their picture index. One table row per family gives its picture fields and
// messages.
// Relies on the control call of this folder, FN_ImageListAddPicture of the window layer and the
// platform's image lists.
#include "builtins/controls/control_builtins.h"
#include "builtins/controls/control_call.h"

#include "controls/controls.h"

namespace qw::builtins::controls {

namespace {

struct PictureFamily {
    unsigned long first_field;  // the picture width field; height and mask colour follow
    UINT add, insert, set_data, get_height, set_height;
    bool list_box;
};
constexpr PictureFamily kListBox = {38, LB_ADDSTRING, LB_INSERTSTRING, LB_SETITEMDATA, LB_GETITEMHEIGHT,
                                    LB_SETITEMHEIGHT, true};
constexpr PictureFamily kDropDown = {40, CB_ADDSTRING, CB_INSERTSTRING, CB_SETITEMDATA, CB_GETITEMHEIGHT,
                                     CB_SETITEMHEIGHT, false};

// The second kind data's words and the kind data's mask colour.
enum { kListWord = 0, kWidthWord = 1, kHeightWord = 2 };
constexpr unsigned kMaskColourWord = 6;

QWImageList list_of(const Control& c)
{
    const long* word = c.runtime_word(kListWord);
    return word ? reinterpret_cast<QWImageList>(*word) : nullptr;
}

void drop_list(const Control& c)
{
    long* word = c.runtime_word(kListWord);
    if (word && *word) {
        QWImageList_Destroy(reinterpret_cast<QWImageList>(*word));
        *word = 0;
    }
}

long add_picture(obthis* s, const PictureFamily& f)
{
    Control c(s);
    Args a(s);
    const std::string name = a.text();
    if (a.null())
        return return_int(s, 0, true);
    long* words = c.runtime_word(0);
    if (!words || !c.record->class_data)
        return return_int(s, -1, false);
    long* mask = static_cast<long*>(c.record->class_data) + kMaskColourWord;
    QWImageList made = nullptr;
    const long index = FN_ImageListAddPicture(s, c.object, f.first_field, c.hwnd(), name.c_str(), &words[kWidthWord],
                                              &words[kHeightWord], mask, list_of(c), &made, 0);
    if (made)
        words[kListWord] = reinterpret_cast<long>(made);
    if (index < 0)
        return return_int(s, -1, false);
    if (c.send(f.get_height) < words[kHeightWord])
        c.send(f.set_height, 0, words[kHeightWord]);
    if (index == 1)
        InvalidateRect(c.hwnd(), nullptr, TRUE);
    return return_int(s, index, false);
}

long delete_picture(obthis* s)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    QWImageList list = list_of(c);
    if (!list || index < 1 || index > QWImageList_GetImageCount(list) || !QWImageList_Remove(list, index - 1))
        return return_int(s, -1, false);
    if (QWImageList_GetImageCount(list) == 0)
        drop_list(c);
    InvalidateRect(c.hwnd(), nullptr, TRUE);
    return return_int(s, 1, false);
}

long delete_pictures(obthis* s)
{
    Control c(s);
    QWImageList list = list_of(c);
    if (!list || !QWImageList_Remove(list, -1))
        return return_int(s, -1, false);
    drop_list(c);
    InvalidateRect(c.hwnd(), nullptr, TRUE);
    return return_int(s, 1, false);
}

// AddItem and InsertItem: the text added (or inserted at index - 1, except in a sorted list box)
// and the picture index stored unless the control answered an error (-1) or no space (-2).
long add_item(obthis* s, const PictureFamily& f, bool insert)
{
    Control c(s);
    Args a(s);
    const std::string item = a.text();
    const long picture = a.int_();
    const long index = insert ? a.int_() : 0;
    if (a.null())
        return return_int(s, 0, true);
    if (!c.record)
        return return_int(s, -1, false);
    const LPARAM text = reinterpret_cast<LPARAM>(item.c_str());
    const bool at_index = insert && !(f.list_box && (c.style() & LBS_SORT));
    const LRESULT made = at_index ? c.send(f.insert, static_cast<WPARAM>(index - 1), text) : c.send(f.add, 0, text);
    if (made == LB_ERR || made == LB_ERRSPACE)
        return return_int(s, -1, false);
    c.send(f.set_data, static_cast<WPARAM>(made), picture);
    return return_int(s, static_cast<long>(made) + 1, false);
}

}  // namespace

}  // namespace qw::builtins::controls

using namespace qw::builtins::controls;

extern "C" {

long QWAPI fnPLBAddPicture(obthis* s, unsigned long) { return add_picture(s, kListBox); }
long QWAPI fnPLBDeletePicture(obthis* s, unsigned long) { return delete_picture(s); }
long QWAPI fnPLBDeletePictures(obthis* s, unsigned long) { return delete_pictures(s); }
long QWAPI fnPLBAddItem(obthis* s, unsigned long) { return add_item(s, kListBox, false); }
long QWAPI fnPLBInsertItem(obthis* s, unsigned long) { return add_item(s, kListBox, true); }

long QWAPI fnPDDAddPicture(obthis* s, unsigned long) { return add_picture(s, kDropDown); }
long QWAPI fnPDDDeletePicture(obthis* s, unsigned long) { return delete_picture(s); }
long QWAPI fnPDDDeletePictures(obthis* s, unsigned long) { return delete_pictures(s); }
long QWAPI fnPDDAddItem(obthis* s, unsigned long) { return add_item(s, kDropDown, false); }
long QWAPI fnPDDInsertItem(obthis* s, unsigned long) { return add_item(s, kDropDown, true); }

}  // extern "C"
