// The tree view's pictures: the picture and state picture lists (made on the first picture and
// kept in the handle table; the state list holds a placeholder at index 0, since the control
// never draws state image 0), overlays, the default pictures per level applied to existing and
// new items, and the expanding notifications that fire the populate event on an item's first
// opening and turn expanding into collapsing for a closing item.
// Relies on the control call of this folder, FN_ImageListAddPicture and the event firing of the
// window layer, the platform's image lists and the tree view messages.
#include "builtins/controls/control_builtins.h"
#include "builtins/controls/control_call.h"

#include <string.h>

#include <commctrl.h>

#include "controls/controls.h"
#include "objects/instances/local/local.h"
#include "windows/windowlayer.h"

namespace qw::builtins::controls {

namespace {

// The object's first size field and the kind data's first word of each list (width, height,
// mask colour follow).
constexpr unsigned long kPictureField = 43, kStatePictureField = 47;
constexpr unsigned kPictureWord = 3, kStatePictureWord = 7;
// A level's entry: picture, selected picture, state picture and overlay, each 1-based.
constexpr long kLevelEntryWords = 4;
constexpr UINT kStatePictureBits = 0xF000, kOverlayBits = 0x0F00;

FN_TVHANDLE_TABLE* table_of(const CTLDATA* r)
{
    return r ? static_cast<FN_TVHANDLE_TABLE*>(r->runtime_data) : nullptr;
}

void detach(const Control& c, int kind, void** slot)
{
    c.send(TVM_SETIMAGELIST, static_cast<WPARAM>(kind), 0);
    QWImageList_Destroy(static_cast<QWImageList>(*slot));
    *slot = nullptr;
}

// DeletePictures and DeleteStatePictures: the whole list of that kind goes (-1 when there is none).
long delete_list(obthis* s, int kind)
{
    Control c(s);
    FN_TVHANDLE_TABLE* t = table_of(c.record);
    void** slot = t ? (kind == TVSIL_STATE ? &t->state_pictures : &t->pictures) : nullptr;
    if (!slot || !*slot)
        return return_int(s, -1, false);
    detach(c, kind, slot);
    return return_int(s, 1, false);
}

// A picture added to a list of the table: the 1-based index FN_ImageListAddPicture answers, the
// list made and attached when it was the first.
long add_to_list(const Control& c, const std::string& name, unsigned long field, unsigned word, int kind, void** slot,
                 bool* made_now)
{
    long* words = static_cast<long*>(c.record->class_data) + word;
    QWImageList made = nullptr;
    const long index = FN_ImageListAddPicture(c.s, c.object, field, c.hwnd(), name.c_str(), &words[0], &words[1],
                                              &words[2], static_cast<QWImageList>(*slot), &made, 0);
    *made_now = made != nullptr;
    if (made) {
        *slot = made;
        c.send(TVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(made));
    }
    return index;
}

const long* level_entry(const FN_TVHANDLE_TABLE* t, long level)
{
    static const long kNone[kLevelEntryWords] = {};
    return level >= 1 && level <= t->level_count ? t->level_pictures + (level - 1) * kLevelEntryWords : kNone;
}

// An existing item given its level's pictures.
void set_level_pictures(HWND tree, HTREEITEM item, const long* entry)
{
    TVITEMA set = {};
    set.mask = TVIF_IMAGE | TVIF_STATE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    set.hItem = item;
    set.iImage = static_cast<int>(entry[0] - 1);
    set.iSelectedImage = static_cast<int>(entry[1] - 1);
    set.state = static_cast<UINT>(((entry[2] & 15) << 12) | ((entry[3] & 15) << 8));
    set.stateMask = kStatePictureBits | kOverlayBits;
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&set));
}

// Depth-first from the item, descending only above the level.
void walk_level(HWND tree, HTREEITEM first, long depth, long level, const long* entry)
{
    for (HTREEITEM item = first; item;
         item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        if (depth == level)
            set_level_pictures(tree, item, entry);
        else
            walk_level(tree,
                       reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))),
                       depth + 1, level, entry);
    }
}

}  // namespace

void tv_apply_level_pictures(HWND tree, const FN_TVHANDLE_TABLE* t, HTREEITEM parent, TVITEMA* item)
{
    if (!t || !t->level_count || !item)
        return;
    const long level = !parent || parent == TVI_ROOT ? 1 : QWTreeView_GetLevel(tree, parent) + 2;
    const long* entry = level_entry(t, level);
    if (!(item->mask & TVIF_IMAGE) || item->iImage == -1) {
        item->mask |= TVIF_IMAGE;
        item->iImage = static_cast<int>(entry[0] - 1);
    }
    if (!(item->mask & TVIF_SELECTEDIMAGE) || item->iSelectedImage == -1) {
        item->mask |= TVIF_SELECTEDIMAGE;
        item->iSelectedImage = static_cast<int>(entry[1] - 1);
    }
    const bool had_state = (item->mask & TVIF_STATE) != 0;
    if (!had_state) {
        item->mask |= TVIF_STATE;
        item->state = item->stateMask = 0;
    }
    if (!had_state || !(item->stateMask & kStatePictureBits) || (item->state & kStatePictureBits) == 0) {
        item->stateMask |= kStatePictureBits;
        item->state |= static_cast<UINT>((entry[2] & 15) << 12);
    }
    if (!had_state || !(item->stateMask & kOverlayBits) || (item->state & kOverlayBits) == 0) {
        item->stateMask |= kOverlayBits;
        item->state |= static_cast<UINT>((entry[3] & 15) << 8);
    }
}

}  // namespace qw::builtins::controls

using namespace qw::builtins;
using namespace qw::builtins::controls;

extern "C" {

long QWAPI fnTVAddPicture(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const std::string name = a.text();
    if (a.null())
        return return_int(s, 0, true);
    FN_TVHANDLE_TABLE* t = table_of(c.record);
    if (!t || !c.record->class_data)
        return return_int(s, -1, false);
    bool made = false;
    const long index = add_to_list(c, name, kPictureField, kPictureWord, TVSIL_NORMAL, &t->pictures, &made);
    if (index > 0 && !made)
        InvalidateRect(c.hwnd(), nullptr, TRUE);
    return return_int(s, index, false);
}

long QWAPI fnTVDeletePicture(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    FN_TVHANDLE_TABLE* t = table_of(c.record);
    auto list = t ? static_cast<QWImageList>(t->pictures) : nullptr;
    if (!list || index < 1 || index > QWImageList_GetImageCount(list) || !QWImageList_Remove(list, index - 1))
        return return_int(s, -1, false);
    if (QWImageList_GetImageCount(list) == 0)
        detach(c, TVSIL_NORMAL, &t->pictures);
    else
        InvalidateRect(c.hwnd(), nullptr, TRUE);
    return return_int(s, 1, false);
}

long QWAPI fnTVDeletePictures(obthis* s, unsigned long) { return delete_list(s, TVSIL_NORMAL); }

long QWAPI fnTVAddStatePicture(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const std::string name = a.text();
    if (a.null())
        return return_int(s, 0, true);
    FN_TVHANDLE_TABLE* t = table_of(c.record);
    if (!t || !c.record->class_data)
        return return_int(s, -1, false);
    bool made = false;
    long index = add_to_list(c, name, kStatePictureField, kStatePictureWord, TVSIL_STATE, &t->state_pictures, &made);
    // A new list's first copy is the placeholder at index 0.
    if (made && index > 0)
        index = add_to_list(c, name, kStatePictureField, kStatePictureWord, TVSIL_STATE, &t->state_pictures, &made);
    return return_int(s, index > 0 ? index - 1 : -1, false);
}

long QWAPI fnTVDeleteStatePicture(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long index = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    FN_TVHANDLE_TABLE* t = table_of(c.record);
    auto list = t ? static_cast<QWImageList>(t->state_pictures) : nullptr;
    if (!list || index < 1 || index >= QWImageList_GetImageCount(list) || !QWImageList_Remove(list, index))
        return return_int(s, -1, false);
    if (QWImageList_GetImageCount(list) <= 1)
        detach(c, TVSIL_STATE, &t->state_pictures);
    return return_int(s, 1, false);
}

long QWAPI fnTVDeleteStatePictures(obthis* s, unsigned long) { return delete_list(s, TVSIL_STATE); }

void QWAPI FN_TreeViewDropStatePictures(obthis*, CTLDATA* record)
{
    FN_TVHANDLE_TABLE* t = table_of(record);
    if (!t || !t->state_pictures || !record->hwnd)
        return;
    SendMessageA(record->hwnd, TVM_SETIMAGELIST, TVSIL_STATE, 0);
    QWImageList_Destroy(static_cast<QWImageList>(t->state_pictures));
    t->state_pictures = nullptr;
}

long QWAPI fnTVSetOverlayPicture(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    const long overlay = a.int_();
    const long picture = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    FN_TVHANDLE_TABLE* t = table_of(c.record);
    auto list = t ? static_cast<QWImageList>(t->pictures) : nullptr;
    return return_int(s, list && QWImageList_SetOverlayImage(list, picture - 1, overlay) ? 1 : -1, false);
}

long QWAPI fnTVSetLevelPictures(obthis* s, unsigned long)
{
    Control c(s);
    Args a(s);
    long values[1 + kLevelEntryWords];
    for (long& v : values)
        v = a.int_();
    if (a.null())
        return return_int(s, 0, true);
    FN_TVHANDLE_TABLE* t = table_of(c.record);
    const long level = values[0];
    bool negative = false;
    for (long k = 1; k <= kLevelEntryWords; ++k)
        negative = negative || values[k] < 0;
    if (!t || level < 1 || negative)
        return return_int(s, -1, false);
    if (level > t->level_count) {
        auto* grown = static_cast<long*>(qwstg_realc(
            s->storage, t->level_pictures, sizeof(long) * static_cast<size_t>(level * kLevelEntryWords), nullptr));
        if (!grown)
            return return_int(s, -1, false);
        memset(grown + t->level_count * kLevelEntryWords, 0,
               sizeof(long) * static_cast<size_t>((level - t->level_count) * kLevelEntryWords));
        t->level_pictures = grown;
        t->level_count = level;
    }
    memcpy(t->level_pictures + (level - 1) * kLevelEntryWords, values + 1, sizeof(long) * kLevelEntryWords);
    walk_level(c.hwnd(), reinterpret_cast<HTREEITEM>(c.send(TVM_GETNEXTITEM, TVGN_ROOT, 0)), 1, level,
               level_entry(t, level));
    return return_int(s, 1, false);
}

void QWAPI FN_TreeViewOnExpanding(NMTREEVIEWA* notice, unsigned short* event_id)
{
    if (!notice || !event_id)
        return;
    const UINT action = notice->action & 0xFF;
    const bool opens = action == TVE_TOGGLE ? !(notice->itemNew.state & TVIS_EXPANDED) : action != TVE_COLLAPSE;
    if (*event_id == FN_EVT_qwm_tvnitemexpanding) {
        if (!opens) {
            *event_id = FN_EVT_qwm_tvnitemcollapsing;
            return;
        }
        if (notice->itemNew.state & TVIS_EXPANDEDONCE)
            return;
        // The first opening: the script fills the children before the item opens.
        CTLDATA* r = FN_CtlFromHwnd(notice->hdr.hwndFrom);
        obthis* s = r ? r->session : nullptr;
        if (!s || !r->object)
            return;
        if (FN_RUNTIME_REC* rec = qw::windows::record_of(s); rec && rec->message_object)
            ob_set_int_field(s, rec->message_object, FN_MSG_FIELD_PROCESSED, 0);
        FN_EvtFire(s, r->object, 0, reinterpret_cast<LPARAM>(notice), FN_EVT_qwm_tvnitempopulate);
    } else if (*event_id == FN_EVT_qwm_tvnitemexpanded && !opens) {
        *event_id = FN_EVT_qwm_tvnitemcollapsed;
    }
}

}  // extern "C"
