// The pictures of pictures, picture hyperlinks and picture buttons made from their picture names:
// a stock picture (a name ending in "!") as a private copy of the shared bitmap (or of the shared
// icon turned into one) at the size asked, any other name through the foundation's picture files
// (animated pictures among them), at the control's client size (a picture button's less 3 pixels
// each way) unless the original size is asked; an animated picture steps on timer 13 while the
// application runs; a picture with a tip text gets its tool in its window's tooltip window.
//
// Relies on the shared resources, the foundation's images and the records' class and run-time
// data (picture words 0 original size, 1 name, 5 link address, 6 tip text; picture button words 3
// original size, 4 name, 5 disabled name, 6 tip text; run-time word 0 the image).
#include "windows/windowlayer.h"

#include <string.h>

#include <string>

#include "diagnostics/ide/ide.h"
#include "foundation/foundation.h"
#include "objects/instances/local/local.h"

namespace qw::windows {

namespace {

constexpr UINT_PTR kAnimationTimer = 13;
constexpr unsigned long kImageRequestFlags = 0x04000000;
constexpr long kButtonInset = 3;
constexpr int kImageWord = 0, kLinkWord = 1;
constexpr int kPictureOwnSize = 0, kPictureName = 1, kPictureLink = 5, kPictureTip = 6;
constexpr int kButtonOwnSize = 3, kButtonName = 4, kButtonDisabledName = 5, kButtonTip = 6;
constexpr int kOleNameWord = 6;
constexpr unsigned long kApplicationDisplayField = 10, kApplicationNameField = 0;
constexpr UINT kProductNameString = 325;

unsigned short code_of(const CTLDATA* r) { return static_cast<unsigned short>(r->class_code & 0xFFFF); }
bool is_button(const CTLDATA* r) { return code_of(r) == FN_CLASS_PICTURE_BUTTON; }
bool holds_picture(const CTLDATA* r)
{
    const unsigned short code = code_of(r);
    return code == FN_CLASS_PICTURE || code == FN_CLASS_PICTURE_HYPERLINK || code == FN_CLASS_PICTURE_BUTTON;
}
long word(const CTLDATA* r, int k) { return r->class_data ? static_cast<const long*>(r->class_data)[k] : 0; }
const char* text_word(const CTLDATA* r, int k) { return reinterpret_cast<const char*>(word(r, k)); }

bool running(obthis* s) { return s && s->window_record && s->window_record->running; }

// A stock name: its last character other than blanks is "!".
bool stock_name(const char* name)
{
    size_t n = strlen(name);
    while (n > 0 && name[n - 1] == ' ')
        --n;
    return n > 0 && name[n - 1] == '!';
}

// The image of a private copy of a shared stock bitmap, at the size asked (its own with 0 by 0).
osImageRecord* stock_image(obthis* s, HWND window, const char* name, long width, long height)
{
    HBITMAP shared = FN_ResCreateBitmap(s, window, name);
    if (!shared)
        shared = FN_ResCreateBitmapFromIcon(s, window, name);
    if (!shared)
        return nullptr;
    auto copy = static_cast<HBITMAP>(CopyImage(shared, IMAGE_BITMAP, width, height, 0));
    FN_ResRelease(s, shared);
    BITMAP info = {};
    if (!copy || !GetObjectA(copy, sizeof info, &info)) {
        if (copy)
            DeleteObject(copy);
        return nullptr;
    }
    auto* image = static_cast<osImageRecord*>(qwstg_alc(s->storage, sizeof(osImageRecord), nullptr));
    auto* frames = static_cast<HBITMAP*>(qwstg_alc(s->storage, sizeof(HBITMAP), nullptr));
    auto* delays = static_cast<long*>(qwstg_alc(s->storage, sizeof(long), nullptr));
    if (!image || !frames || !delays) {
        qwstg_fee(s->storage, image);
        qwstg_fee(s->storage, frames);
        qwstg_fee(s->storage, delays);
        DeleteObject(copy);
        return nullptr;
    }
    memset(image, 0, sizeof *image);
    image->storage = s->storage;
    image->width = info.bmWidth;
    image->height = info.bmHeight;
    image->frame_count = 1;
    frames[0] = copy;
    delays[0] = 0;
    image->frames = frames;
    image->delays = delays;
    image->bitmap = copy;
    return image;
}

void set_image(CTLDATA* r, osImageRecord* image)
{
    if (r->runtime_data)
        static_cast<long*>(r->runtime_data)[kImageWord] = reinterpret_cast<long>(image);
}

}  // namespace

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

void QWAPI FN_PictureInit(obthis* s, CTLDATA* r)
{
    if (!s || !r || !holds_picture(r) || !r->runtime_data)
        return;
    FN_CtlFreePicture(s, r);
    const bool button = is_button(r);
    const char* name = button ? text_word(r, (r->style & WS_DISABLED) ? kButtonDisabledName : kButtonName)
                              : text_word(r, kPictureName);
    const bool own_size = word(r, button ? kButtonOwnSize : kPictureOwnSize) != 0;
    if (name && *name) {
        long width = r->width, height = r->height;
        if (r->hwnd) {
            RECT client = {};
            GetClientRect(r->hwnd, &client);
            width = client.right;
            height = client.bottom;
        }
        if (button) {
            width -= 2 * kButtonInset;
            height -= 2 * kButtonInset;
        }
        osImageRecord* image = nullptr;
        if (stock_name(name)) {
            std::string trimmed(name);
            trimmed.erase(trimmed.find_last_not_of(' ') + 1);
            image = stock_image(s, r->hwnd, trimmed.c_str(), own_size ? 0 : width, own_size ? 0 : height);
        }
        if (!image) {
            osImageRequest request = {};
            request.storage = s->storage;
            HDC dc = GetDC(r->hwnd);
            request.dc = dc;
            request.name = name;
            request.library_list = s->window_record ? s->window_record->liblist_copy : nullptr;
            request.flags = kImageRequestFlags | (own_size ? OS_IMAGE_OWN_SIZE : 0);
            request.width = width;
            request.height = height;
            image = osImageCreate(&request);
            ReleaseDC(r->hwnd, dc);
        }
        set_image(r, image);
        // An animated picture runs while the application does; before, it shows its first frame.
        long delay = 0;
        if (image && r->hwnd && running(s) && osAnimatedPictureReset(image) && osAnimatedPictureTimer(image, &delay))
            SetTimer(r->hwnd, kAnimationTimer, static_cast<UINT>(delay), nullptr);
    }
    if (code_of(r) == FN_CLASS_PICTURE_HYPERLINK)
        static_cast<long*>(r->runtime_data)[kLinkWord] = word(r, kPictureLink);
    const char* tip = text_word(r, button ? kButtonTip : kPictureTip);
    if (running(s) && tip && *tip)
        FN_CtlUpdateTip(r, tip);
}

// A string field of an object, or null when the field holds no text.
const char* text_field(obthis* s, OB_RTINST* object, unsigned long field)
{
    OT_DATA_NODE* node = object ? ob_get_field_data(s, object, field) : nullptr;
    if (!node || ot_node_is_null(node) || node->type != OT_TYPE_STRING || (node->flags & OT_FLAG_ARRAY))
        return nullptr;
    return static_cast<const char*>(ot_node_ptr(node));
}

// The OLE layer makes the control's object: the container is the running application (its field
// 10, else its field 0) or the product; the object is named by the class data or its class.
void ole_control_init(obthis* s, CTLDATA* r)
{
    const auto create = fn_layer_hooks().ole_control_create;
    FN_RUNTIME_REC* rec = record_of(s);
    if (!create || !rec || !r->runtime_data)
        return;
    char container[129] = {};
    if (rec->running && rec->application) {
        const char* name = text_field(s, rec->application, kApplicationDisplayField);
        if (!name || !*name)
            name = text_field(s, rec->application, kApplicationNameField);
        lstrcpynA(container, name ? name : "", sizeof container);
    } else {
        LoadStringA(rec->runtime_instance, kProductNameString, container, sizeof container);
    }
    const char* name = text_word(r, kOleNameWord);
    if ((!name || !*name) && r->object)
        name = ob_get_obinst_class_name(s, r->object);
    create(s, r, container, name ? name : "");
}

void QWAPI FN_OwnerInit(obthis* s, CTLDATA* r)
{
    if (r && (code_of(r) == FN_CLASS_OLE_CONTROL || code_of(r) == FN_CLASS_OLE_CUSTOM_CONTROL))
        ole_control_init(s, r);
    else if (r && code_of(r) == FN_CLASS_GRAPH)
        FN_GraphInit(s, r);
    else if (r && holds_picture(r))
        FN_PictureInit(s, r);
}

void QWAPI FN_OwnerInitOrSize(obthis* s, CTLDATA* r)
{
    if (!r || !holds_picture(r))
        return;
    const char* name = is_button(r) ? text_word(r, kButtonName) : text_word(r, kPictureName);
    if (name && *name) {
        FN_OwnerInit(s, r);
        return;
    }
    if (osImageRecord* image = FN_CtlPictureImage(r)) {
        image->width = r->width;
        image->height = r->height;
    }
}

void QWAPI FN_PictureAnimationStep(CTLDATA* r)
{
    if (!r || !r->hwnd || !holds_picture(r))
        return;
    KillTimer(r->hwnd, kAnimationTimer);
    osImageRecord* image = FN_CtlPictureImage(r);
    if (!image)
        return;
    osAnimatedPictureNext(image);
    const long at = is_button(r) ? kButtonInset : 0;
    osAnimatedPictureDraw(image, r->hwnd, at, at);
    long delay = 0;
    if (osAnimatedPictureTimer(image, &delay))
        SetTimer(r->hwnd, kAnimationTimer, static_cast<UINT>(delay), nullptr);
}

}  // extern "C"
