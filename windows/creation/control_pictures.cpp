// The initial pictures of new controls (see control_pictures.h), and the picture of a tab page's
// tab.
//
// Relies on FN_ImageListAddPicture of the shared resources, the colour encoding and the platform's
// image lists and list, tree and tab messages.
#include "windows/creation/control_pictures.h"

#include <commctrl.h>

#include "controls/controls.h"

namespace qw::windows {

namespace {

constexpr const char* kNotFound = "NotFound!";

// The names of a kind data word: a list ending at a null pointer.
char** names_of(const CTLDATA* r, unsigned word)
{
    return r->class_data ? reinterpret_cast<char**>(static_cast<const long*>(r->class_data)[word]) : nullptr;
}

// One picture added to the list (made when there is none yet: *list then holds it), "NotFound!"
// in the place of a name that loads as nothing. The 1-based index, or -1.
long add_named(obthis* s, OB_RTINST* object, unsigned long first_field, HWND window, const char* name, long* width,
               long* height, long* mask, QWImageList* list, long small)
{
    QWImageList made = nullptr;
    long index = FN_ImageListAddPicture(s, object, first_field, window, name, width, height, mask, *list, &made, small);
    if (index < 0 && !made)
        index = FN_ImageListAddPicture(s, object, first_field, window, kNotFound, width, height, mask, *list, &made,
                                       small);
    if (made)
        *list = made;
    return index;
}

// Every name of the list added in turn; the list handed back (null when none was made).
QWImageList add_all(obthis* s, CTLDATA* r, unsigned long first_field, char** names, long* width, long* height,
                    long* mask, QWImageList list, long small)
{
    for (long k = 0; names && names[k]; ++k)
        add_named(s, r->object, first_field, r->hwnd, names[k], width, height, mask, &list, small);
    return list;
}

}  // namespace

void init_picture_list(obthis* s, CTLDATA* r, unsigned long first_field, UINT get_height, UINT set_height)
{
    auto* words = static_cast<long*>(r->class_data);
    auto* run = static_cast<long*>(r->runtime_data);
    if (!words || !run)
        return;
    run[FN_PL_PICTURE_WIDTH] = words[4];
    run[FN_PL_PICTURE_HEIGHT] = words[5];
    auto list = reinterpret_cast<QWImageList>(run[FN_PL_IMAGES]);
    list = add_all(s, r, first_field, names_of(r, 3), &run[FN_PL_PICTURE_WIDTH], &run[FN_PL_PICTURE_HEIGHT], &words[6],
                   list, 0);
    run[FN_PL_IMAGES] = reinterpret_cast<long>(list);
    if (list && SendMessageA(r->hwnd, get_height, 0, 0) < run[FN_PL_PICTURE_HEIGHT])
        SendMessageA(r->hwnd, set_height, 0, run[FN_PL_PICTURE_HEIGHT]);
}

void init_list_view_pictures(obthis* s, CTLDATA* r)
{
    // Per list: its kind, the object's first size field, the kind data's names and first size
    // word, and the small-icon flag.
    struct Row {
        int kind;
        unsigned long first_field;
        unsigned names, first_word;
        long small;
    };
    static constexpr Row kRows[] = {
        {LVSIL_NORMAL, 52, 4, 5, 0}, {LVSIL_SMALL, 56, 8, 9, 1}, {LVSIL_STATE, 60, 12, 13, 0}};
    auto* words = static_cast<long*>(r->class_data);
    if (!words)
        return;
    for (const Row& row : kRows) {
        char** names = names_of(r, row.names);
        if (!names || !*names)
            continue;
        auto list = reinterpret_cast<QWImageList>(SendMessageA(r->hwnd, LVM_GETIMAGELIST, row.kind, 0));
        long* size = &words[row.first_word];
        // A new list goes onto the control at once, so the next names add to it.
        for (long k = 0; names[k]; ++k) {
            QWImageList before = list;
            add_named(s, r->object, row.first_field, r->hwnd, names[k], &size[0], &size[1], &size[2], &list, row.small);
            if (list != before)
                SendMessageA(r->hwnd, LVM_SETIMAGELIST, row.kind, reinterpret_cast<LPARAM>(list));
        }
    }
}

void init_tree_view_pictures(obthis* s, CTLDATA* r)
{
    auto* words = static_cast<long*>(r->class_data);
    auto* run = static_cast<long*>(r->runtime_data);
    if (!words || !run)
        return;
    if (char** names = names_of(r, 2); names && *names) {
        auto list = reinterpret_cast<QWImageList>(run[FN_TV_PICTURES]);
        list = add_all(s, r, 43, names, &words[3], &words[4], &words[5], list, 0);
        if (list && reinterpret_cast<QWImageList>(run[FN_TV_PICTURES]) != list) {
            run[FN_TV_PICTURES] = reinterpret_cast<long>(list);
            SendMessageA(r->hwnd, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(list));
        }
    }
    char** states = names_of(r, 6);
    if (!states || !*states)
        return;
    // The state list starts empty: an existing one (the check boxes' list the control made, which
    // its destruction leaves to its owner) is emptied and kept with the record. The control never
    // draws state image 0, so the first state picture also stands at index 0.
    auto list = reinterpret_cast<QWImageList>(run[FN_TV_STATE_PICTURES]);
    if (!list)
        list = reinterpret_cast<QWImageList>(SendMessageA(r->hwnd, TVM_GETIMAGELIST, TVSIL_STATE, 0));
    if (list)
        QWImageList_Remove(list, -1);
    add_named(s, r->object, 47, r->hwnd, states[0], &words[7], &words[8], &words[9], &list, 0);
    list = add_all(s, r, 47, states, &words[7], &words[8], &words[9], list, 0);
    run[FN_TV_STATE_PICTURES] = reinterpret_cast<long>(list);
    if (list && reinterpret_cast<QWImageList>(SendMessageA(r->hwnd, TVM_GETIMAGELIST, TVSIL_STATE, 0)) != list)
        SendMessageA(r->hwnd, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(list));
}

}  // namespace qw::windows

using namespace qw::windows;

extern "C" long QWAPI FN_TabSetPagePicture(obthis* s, CTLDATA* page, QWTCITEM* item)
{
    const long* words = page ? static_cast<const long*>(page->class_data) : nullptr;
    const char* name = words ? reinterpret_cast<const char*>(words[FN_PAGE_PICTURE_NAME]) : nullptr;
    HWND tab = page && page->hwnd ? GetParent(page->hwnd) : nullptr;
    if (!s || !item || !name || !*name || !tab)
        return 0;
    auto list = reinterpret_cast<QWImageList>(SendMessageA(tab, TCM_GETIMAGELIST, 0, 0));
    int x = 0, y = 0;
    if (list)
        QWImageList_GetIconSize(list, &x, &y);
    long width = x, height = y, mask = words[FN_PAGE_PICTURE_MASK];
    QWImageList before = list;
    const long index = add_named(s, nullptr, 0, tab, name, &width, &height, &mask, &list, 0);
    if (list && list != before)
        SendMessageA(tab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    if (index < 1)
        return 0;
    item->mask |= TCIF_IMAGE;
    item->iImage = static_cast<int>(index - 1);
    return 1;
}
