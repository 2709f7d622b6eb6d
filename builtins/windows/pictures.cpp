// Pictures and micro help: Draw (a picture control's picture painted into its parent window at a
// point), SetPicture (a picture control's image made from a blob's bytes, which are outside input:
// the foundation's picture readers check them) and SetMicroHelp (the status line of an MDI frame,
// of a sheet's frame).
// Relies on the window layer's records, owner draw and picture images, the foundation's images
// and the frame.
#include "builtins/windows/window_builtins.h"

#include "builtins/windows/called_on.h"
#include "foundation/foundation.h"

namespace qw::builtins {

namespace {

// A blob must hold more than the smallest header a picture file starts with.
constexpr unsigned long kSmallestPicture = 14;
enum { kNaturalSizeWord = 0 };  // class data of a picture: shown at the picture's own size

bool is_picture(const CTLDATA* r)
{
    return class_code_of(r) == FN_CLASS_PICTURE || class_code_of(r) == FN_CLASS_PICTURE_HYPERLINK;
}

bool natural_size(const CTLDATA* r)
{
    return r->class_data && static_cast<const long*>(r->class_data)[kNaturalSizeWord] != 0;
}

long set_picture(obthis* s, CTLDATA* r, const BlobView& blob)
{
    if (!r || !r->hwnd || !is_picture(r) || blob.size <= kSmallestPicture)
        return -1;
    RECT client;
    GetClientRect(r->hwnd, &client);
    HDC dc = GetDC(r->hwnd);
    osImageRequest request = {};
    request.storage = s->storage;
    request.dc = dc;
    request.width = client.right;
    request.height = client.bottom;
    request.flags = natural_size(r) ? 0 : OS_IMAGE_STRETCH;
    osImageRecord* image = osImageCreateMemory(&request, blob.bytes, blob.size);
    const bool placed = image && FN_CtlSetPictureImage(s, r, image);
    ReleaseDC(r->hwnd, dc);
    if (!placed) {
        osImageDestroy(image);
        return -1;
    }
    if (natural_size(r))
        SetWindowPos(r->hwnd, nullptr, 0, 0, image->width, image->height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(r->hwnd, nullptr, FALSE);
    UpdateWindow(r->hwnd);
    return 1;
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI fnDraw(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    int null_x = 0, null_y = 0;
    const long x = ot_get_intarg(s, &null_x);
    const long y = ot_get_intarg(s, &null_y);
    if (null_x || null_y)
        return return_int(s, 0, true);
    CTLDATA* r = on.record;
    HWND parent = r && r->hwnd ? GetParent(r->hwnd) : nullptr;
    if (!parent)
        return return_int(s, -1, false);
    RECT client;
    GetClientRect(r->hwnd, &client);
    const long left = pixels_x(x), top = pixels_y(y);
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(r->hwnd));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = 0;
    item.hwndItem = r->hwnd;
    item.hDC = GetDC(parent);
    item.rcItem = {left, top, left + client.right, top + client.bottom};
    FN_OwnerDraw(s, r, &item);
    ReleaseDC(parent, item.hDC);
    return return_int(s, 1, false);
}

long QWAPI fnSetPicture(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    NodeArg blob(s);
    if (blob.null())
        return return_int(s, 0, true);
    if (blob.type() != OT_TYPE_BLOB || !blob.data())
        return return_int(s, -1, false);
    return return_int(s, set_picture(s, on.record, blob_view(blob.data())), false);
}

long QWAPI fnSetMicroHelp(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    NodeArg text(s);
    if (text.null())
        return return_int(s, 0, true);
    if (!on.record || !on.record->hwnd)
        return return_int(s, -1, false);
    return return_int(s, FN_WndSetMicroHelp(on.record->hwnd, text.text()), false);
}

}  // extern "C"
