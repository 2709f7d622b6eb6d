// The OLE control object's verbs, in-place activation, sizing and drawing: the verb of an
// activation record, in-place and UI deactivation, the rectangles the host gives, the object's
// extent kept in step with the control's rectangle, and the object drawn into a device context
// (printers and metafiles directly, the screen from a cached picture).
#include "ole/control.h"

namespace qw::ole {
namespace {

// Kind 8 runs no verb but deactivates, and it is also the highest kind Activate accepts.
constexpr int kLastActivationKind = 8;
// Of the failures Activate can get from a verb, this is the one it answers by binding the link
// again. The others end the activation with an error code.
constexpr HRESULT kLinkClassChanged = static_cast<HRESULT>(0x80040008L);
constexpr HRESULT kVerbNotAvailable = static_cast<HRESULT>(0x80040180L);
constexpr HRESULT kCannotDoVerbNow = static_cast<HRESULT>(0x80040068L);
constexpr int kHimetricPerInch = 2540;
// A link whose source keeps changing class is bound again at most this often in one activation.
constexpr int kMaxBindRounds = 4;

// Turns a C++ exception thrown during a call into the object into E_UNEXPECTED. Callers then need
// only their FAILED test, and cleanup after the call still runs, such as clearing drawing_now.
template <class F>
HRESULT Guarded(F f)
{
    try {
        return f();
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Restores the earlier cursor from the destructor, so the scope may be left by any path.
class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }

private:
    HCURSOR previous_;
};

// A rectangle in 0.1 mm into device pixels (a screen context in MM_LOMETRIC).
void LometricToPixels(RECT* r)
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return;
    // LPtoDP converts by the context's current mapping mode, so the mode is set first and put back
    // before the context is released. In MM_LOMETRIC y grows upwards, so a positive y comes out as
    // a negative pixel value.
    const int previous = SetMapMode(screen, MM_LOMETRIC);
    POINT corners[2] = {{r->left, r->top}, {r->right, r->bottom}};
    LPtoDP(screen, corners, 2);
    SetMapMode(screen, previous);
    ReleaseDC(nullptr, screen);
    *r = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Pixels and HIMETRIC through a device context's resolution (null: the screen's).
struct Resolution {
    // These values stay in force when no device context can be had, which also keeps the MulDiv
    // divisors from being zero.
    int x = 96, y = 96;
    explicit Resolution(HWND window)
    {
        HDC dc = GetDC(window);
        if (dc) {
            x = GetDeviceCaps(dc, LOGPIXELSX);
            y = GetDeviceCaps(dc, LOGPIXELSY);
            ReleaseDC(window, dc);
        }
    }
    // MulDiv rounds to the nearest unit. At 96 pixels per inch, 1270 HIMETRIC gives 48 pixels, and
    // 1 pixel gives 26 HIMETRIC, which converts back to 1 pixel.
    LONG ToPixelsX(LONG h) const { return MulDiv(h, x, kHimetricPerInch); }
    LONG ToPixelsY(LONG h) const { return MulDiv(h, y, kHimetricPerInch); }
    LONG ToHimetricX(LONG p) const { return MulDiv(p, kHimetricPerInch, x); }
    LONG ToHimetricY(LONG p) const { return MulDiv(p, kHimetricPerInch, y); }
};

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// True only when all four edges are zero, which marks a rectangle not filled in yet. One at
// 10,10,10,10 has no area but does not count as empty.
bool EmptyRect(const RECT& r) { return !r.left && !r.top && !r.right && !r.bottom; }

} // namespace

/* ---- verbs */

long Control::Activate(QWROIACTIVATION* record)
{
    if (!record || !object)
        return kCtlNull;
    if (record->kind < 0 || record->kind > kLastActivationKind)
        return kCtlBadActivation;
    // Must come before the table lookup, because kVerbs has entries for kinds 0 to 7 only.
    if (record->kind == kLastActivationKind)
        return InPlaceDeactivate(0);
    // Indexed by record->kind, so kind 3 gives OLEIVERB_UIACTIVATE. The 0 at index 6 is a filler,
    // since kind 6 takes its verb from the record.
    static constexpr LONG kVerbs[] = {OLEIVERB_OPEN,    OLEIVERB_SHOW, OLEIVERB_HIDE, OLEIVERB_UIACTIVATE,
                                      OLEIVERB_PRIMARY, OLEIVERB_DISCARDUNDOSTATE, 0, OLEIVERB_PRIMARY};
    LONG verb = record->kind == 6 ? static_cast<LONG>(record->verb) : kVerbs[record->kind];
    // For a control, whatever kind was asked for (8 has already returned) becomes the properties
    // verb.
    if (is_ocx)
        verb = OLEIVERB_PROPERTIES;
    // Converts the caller's record in place. A caller that uses the record again must first refill
    // the rectangle in 0.1 mm, or pixels would be converted a second time.
    LometricToPixels(&record->rect);
    // Passing false leaves an object that had to be started running, ready for the verb below. The
    // result is not used, so a size problem does not stop the verb.
    SizeCheck(false);
    HRESULT hr = E_FAIL;
    for (int round = 0; round <= kMaxBindRounds; ++round) {
        hr = Guarded([&] {
            return object->DoVerb(verb, record->message, &client_site, -1, record->parent, &record->rect);
        });
        // A control may fail the properties verb and still publish property pages, so the standard
        // frame is tried before the failure is sorted into an error code.
        if (FAILED(hr) && is_ocx && verb == OLEIVERB_PROPERTIES && SUCCEEDED(ShowPropertyFrame()))
            hr = S_OK;
        if (SUCCEEDED(hr))
            break;
        if (hr == E_NOTIMPL)
            return kCtlVerbNotImplemented;
        if (hr == kCannotDoVerbNow)
            return kCtlVerbLinkClass;
        if (hr == kVerbNotAvailable)
            return kCtlVerbNotAvailable;
        if (hr != kLinkClassChanged)
            return kCtlVerbOther;
        // The link's source changed class: bind it anyway and run the verb again.
        if (!link && (FAILED(object->QueryInterface(IID_IOleLink, reinterpret_cast<void**>(&link))) || !link)) {
            // Keeps the member null after a failed query, so a later activation asks again. A
            // pointer that was obtained stays in link for later rounds.
            link = nullptr;
            return kCtlVerbOther;
        }
        IBindCtx* bind = nullptr;
        if (FAILED(CreateBindCtx(0, &bind)) || !bind)
            return kCtlBindContext;
        // The flag lets the bind go ahead although the source's class differs from the one the
        // link recorded. The loop then repeats the verb.
        const HRESULT bound = link->BindToSource(OLELINKBIND_EVENIFCLASSDIFF, bind);
        bind->Release();
        if (FAILED(bound))
            return kCtlBindFailed;
    }
    // Reached with a failure only when the rounds ran out, each having ended in a class change and
    // a successful bind.
    if (FAILED(hr))
        return kCtlVerbOther;
    // The lock keeps the object running while it is active in place. running_locked makes sure it
    // is taken once, and InPlaceDeactivate gives it back. The table does not hold this verb, so it
    // can only come from a kind 6 record.
    if (verb == OLEIVERB_INPLACEACTIVATE && !running_locked) {
        OleLockRunning(object, TRUE, FALSE);
        running_locked = 1;
    }
    // The property dialog may have changed the control's state, so the host is told there is
    // something to save.
    if (verb == OLEIVERB_PROPERTIES)
        Ask(&IROIControlSite::NotifySave, static_cast<int>(kNotifySave));
    return 0;
}

// Runs a raw verb number without Activate's table, rebinding or detailed error codes. The object
// gets only the size of object_rect, moved to the origin: 20,30,120,80 is passed as 0,0,100,50.
long Control::DoVerb(int verb)
{
    if (!object)
        return kCtlVerbFailed;
    HWND window = nullptr;
    Ask(&IROIControlSite::Window, &window);
    RECT r{0, 0, object_rect.right - object_rect.left, object_rect.bottom - object_rect.top};
    const HRESULT hr = Guarded([&] { return object->DoVerb(verb, nullptr, &client_site, 0, window, &r); });
    return SUCCEEDED(hr) ? 0 : kCtlVerbFailed;
}

HRESULT Control::ShowPropertyFrame()
{
    if (!object)
        return E_FAIL;
    ISpecifyPropertyPages* pages = nullptr;
    if (FAILED(object->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&pages))) || !pages)
        return E_FAIL;
    CAUUID ids{};
    HRESULT hr = pages->GetPages(&ids);
    // Only the page identifiers are needed from here on, so the interface is released before the
    // result is tested.
    pages->Release();
    if (FAILED(hr))
        return hr;
    HWND owner = nullptr;
    Ask(&IROIControlSite::Window, &owner);
    if (!owner)
        owner = GetActiveWindow();
    const LCID locale = dispatcher ? dispatcher->locale : LOCALE_USER_DEFAULT;
    IUnknown* objects[1] = {object};
    hr = OleCreatePropertyFrame(owner, 0, 0, L"OLE Control", 1, objects, ids.cElems, ids.pElems, locale, 0, nullptr);
    // GetPages allocates the array and leaves it to the caller to free, whether or not the frame
    // could be shown.
    CoTaskMemFree(ids.pElems);
    return hr;
}

/* ---- in-place activation */

long Control::UIDeactivate()
{
    if (inplace_active && inplace_object)
        inplace_object->UIDeactivate();
    return 0;
}

// Ends UI activation first and then in-place activation. Without force, a control only loses its
// UI and keeps its in-place object. Having nothing active counts as success.
long Control::InPlaceDeactivate(int force)
{
    if (display_type == kDisplayDocument && document_view) {
        if (inplace_object) {
            inplace_object->InPlaceDeactivate();
            IOleInPlaceObject* held = inplace_object;
            // The member is cleared before the release, so code called back during Release no
            // longer finds the old pointer.
            inplace_object = nullptr;
            held->Release();
        }
        if (object)
            Guarded([&] { return object->Close(OLECLOSE_SAVEIFDIRTY); });
    }
    if (!inplace_object)
        return 0;
    UIDeactivate();
    if (!force && is_ocx)
        return 0;
    // The object can call back into its site while it deactivates. The flag makes a nested call
    // return instead of deactivating twice.
    if (deactivating_now)
        return 0;
    deactivating_now = 1;
    // Tested again because UIDeactivate above calls into the object, and callbacks may have
    // cleared the member. If it is gone, nothing is left to deactivate and the answer is 0.
    if (!inplace_object || FAILED(inplace_object->InPlaceDeactivate())) {
        deactivating_now = 0;
        return inplace_object ? kCtlCannotDeactivate : 0;
    }
    if (inplace_object) {
        IOleInPlaceObject* held = inplace_object;
        inplace_object = nullptr;
        held->Release();
    }
    // Undoes the lock taken in Activate. The last TRUE lets the object close if this was the last
    // thing keeping it running. A failed deactivation returns earlier and keeps the lock.
    if (running_locked && object) {
        OleLockRunning(object, FALSE, TRUE);
        running_locked = 0;
    }
    deactivating_now = 0;
    return 0;
}

long Control::InPlaceWindowActivated(int frame, int activate)
{
    if (active_object) {
        if (frame)
            active_object->OnFrameWindowActivate(activate ? TRUE : FALSE);
        else
            active_object->OnDocWindowActivate(activate ? TRUE : FALSE);
    }
    return 0;
}

long Control::InPlaceResizeBorder(int frame, RECT* rect)
{
    if (!active_object || !rect)
        return 0;
    int mdi = 0;
    Ask(&IROIControlSite::IsMDI, &mdi);
    // The third argument says whether the frame's border is meant. Outside MDI it is always TRUE;
    // under MDI the caller's frame flag decides.
    active_object->ResizeBorder(rect, &ui_window_site, mdi ? (frame ? TRUE : FALSE) : TRUE);
    RECT position{};
    // After the border change the object is placed again at the host's scrolled position, with the
    // border rectangle as its clip.
    if (Ask(&IROIControlSite::ScrolledRectangle, &position).handled)
        InPlaceSetObjectRects(&position, rect);
    return 0;
}

long Control::InPlaceSetObjectRects(RECT* position, RECT* clip)
{
    if (inplace_active && inplace_object && position && clip)
        inplace_object->SetObjectRects(position, clip);
    return 0;
}

long Control::InPlaceTranslateAccel(MSG* message)
{
    // Only S_OK means the object consumed the message. On 0 the caller still has to process it.
    return active_object && message && active_object->TranslateAccelerator(message) == S_OK ? 1 : 0;
}

long Control::GetInPlaceWindow(HWND* out)
{
    *out = nullptr;
    if (!inplace_active || !inplace_object)
        return kCtlNotInPlace;
    return SUCCEEDED(inplace_object->GetWindow(out)) ? 0 : kCtlNotInPlace;
}

// Takes the point in client coordinates of the host's document window. Answers 1 without a hit
// test if there is no in-place window or the point lies outside the clip. It answers 0 only for a
// point outside the window that is within the clip, or when the host gives no clip.
long Control::PointInIPWindow(int x, int y)
{
    HWND window = nullptr;
    if (!inplace_object || FAILED(inplace_object->GetWindow(&window)) || !window)
        return 1;
    RECT r{};
    GetWindowRect(window, &r);
    HWND doc = DocWindowOfHost();
    // GetWindowRect reports screen coordinates, so both corners are mapped into the document
    // window before they are compared with the point.
    MapWindowPoints(nullptr, doc, reinterpret_cast<POINT*>(&r), 2);
    const POINT p{x, y};
    RECT clip{};
    if (!Ask(&IROIControlSite::ClippingRectangle, &clip).handled ||
        (p.x >= clip.left && p.x <= clip.right && p.y >= clip.top && p.y <= clip.bottom))
        return PtInRect(&r, p) ? 1 : 0;
    return 1;
}

/* ---- rectangles and extents */

long Control::Rectangles(RECT* position, RECT* clip)
{
    // The two error codes tell the caller which rectangle the host did not supply.
    if (!Ask(&IROIControlSite::ScrolledRectangle, position).handled)
        return kCtlSiteScrolled;
    if (!Ask(&IROIControlSite::ClippingRectangle, clip).handled)
        return kCtlSiteClipping;
    if (is_ocx) {
        int use_doc = 0;
        const SiteAnswer a = Ask(&IROIControlSite::UseDocumentWindow, &use_doc);
        if (!a.handled || use_doc != 1) {
            // Unless the host wants document window coordinates, a control's rectangles keep only
            // their size. Each is moved by its own corner, so 20,30,120,80 becomes 0,0,100,50.
            OffsetRect(position, -position->left, -position->top);
            OffsetRect(clip, -clip->left, -clip->top);
        }
    }
    return 0;
}

// Goes from the object's extent to the rectangles, the opposite direction to ApplyExtent. It has
// an effect only in design mode while the control is not being destroyed, or in size mode 1.
long Control::PositionFromExtent()
{
    if (!object)
        return 0;
    if (!((design_mode && status != kStatusDestroying) || size_mode == 1))
        return 0;
    SIZEL extent{};
    object->GetExtent(Aspect(), &extent);
    // A control without a usable extent gets a default for just the missing dimension, and the
    // result is written back so the object and natural_rect agree.
    if (is_ocx && design_mode && (extent.cx <= 0 || extent.cy <= 0)) {
        if (extent.cx <= 0)
            extent.cx = kDefaultExtentX;
        if (extent.cy <= 0)
            extent.cy = kDefaultExtentY;
        object->SetExtent(DVASPECT_CONTENT, &extent);
    }
    RECT position{}, clip{};
    if (long r = Rectangles(&position, &clip); r != 0)
        return r;
    const Resolution res(DocWindowOfHost());
    // At 96 pixels per inch, an extent of 2540 by 1270 at position 20,30 gives 20,30,116,78.
    natural_rect = RECT{position.left, position.top, position.left + res.ToPixelsX(extent.cx),
                        position.top + res.ToPixelsY(extent.cy)};
    if (size_mode == 1) {
        // In size mode 1 the host's rectangle wins and natural_rect is only remembered, for Show
        // to draw from. Otherwise the object takes its natural size and the host is told.
        object_rect = position;
    } else {
        object_rect = natural_rect;
        Ask(&IROIControlSite::NaturalRectChanged, &natural_rect);
    }
    return 0;
}

// Compares the host's rectangle with the control's and applies a difference through ApplyExtent. A
// result of 0 covers both no change and a size applied as asked; kCtlOtherExtent means the control
// chose another size.
long Control::SizeCheck(bool close_after)
{
    if (!is_ocx && !ui_active)
        return 0;
    RECT position{}, clip{};
    if (long r = Rectangles(&position, &clip); r != 0)
        return r;
    bool changed = false;
    HWND window = nullptr;
    // A control's window is compared by size alone, because GetWindowRect is in screen coordinates
    // and the host's rectangle is not. Without a window, a move counts as a change too.
    if (is_ocx && inplace_object && SUCCEEDED(inplace_object->GetWindow(&window)) && window) {
        RECT w{};
        GetWindowRect(window, &w);
        changed = (w.right - w.left) != (position.right - position.left) ||
                  (w.bottom - w.top) != (position.bottom - position.top);
    } else {
        changed = !SameRect(position, object_rect);
    }
    // The first rectangle from the host is taken over without setting an extent, unless
    // extent_changed says one is pending.
    if (EmptyRect(object_rect) && !extent_changed) {
        object_rect = position;
        return 0;
    }
    if (!changed)
        return 0;
    extent_changed = 0;
    // Must be set before the call, since ApplyExtent computes the new extent from object_rect.
    object_rect = position;
    return ApplyExtent(close_after);
}

long Control::ApplyExtent(bool close_after)
{
    if (display_type == kDisplayIcon || !object)
        return 0;
    setting_extent = 1;
    bool started = false;
    // The object is run before its extent is set. started records that this call did it, so an
    // object that was already running is never closed below.
    if (!OleIsRunning(object)) {
        WaitCursor wait;
        started = SUCCEEDED(OleRun(object));
    }
    const Resolution res(DocWindowOfHost());
    // At 96 pixels per inch, 100 by 50 pixels becomes 2646 by 1323 HIMETRIC.
    SIZEL size{res.ToHimetricX(object_rect.right - object_rect.left),
               res.ToHimetricY(object_rect.bottom - object_rect.top)};
    const DWORD aspect = Aspect();
    object->SetExtent(aspect, &size);
    inplace_site.OnPosRectChange(&object_rect);
    long result = 0;
    if (is_ocx) {
        SIZEL back{};
        // A control may refuse or adjust the size, so it is read back. On a difference the
        // control's own extent is taken over, and kCtlOtherExtent lets Show announce a view
        // change.
        object->GetExtent(aspect, &back);
        if (back.cx == size.cx && back.cy == size.cy) {
            object->Update();
        } else {
            PositionFromExtent();
            result = kCtlOtherExtent;
        }
    } else {
        object->Update();
    }
    applied_rect = object_rect;
    if (started && close_after)
        Guarded([&] { return object->Close(OLECLOSE_SAVEIFDIRTY); });
    setting_extent = 0;
    return result;
}

/* ---- drawing */

long Control::Show(const QWROI_DRAW_RECORD* record)
{
    // Nothing is drawn while the object is UI active. drawing_now turns away nested calls, which
    // the calls into the object and the sink below could cause.
    if (!record || ui_active || drawing_now)
        return 0;
    if (!object)
        return 0;
    drawing_now = 1;
    const RECT target = record->rect;
    const int technology = GetDeviceCaps(record->dc, TECHNOLOGY);
    const DWORD aspect = Aspect();
    // Drawing straight into these devices lets the object render for their resolution instead of
    // stretching a screen bitmap.
    if (technology == DT_RASPRINTER || technology == DT_METAFILE) {
        IUnknown* what = link_kind != kLinkEmbedded && link ? static_cast<IUnknown*>(link) : object;
        Guarded([&] { return OleDraw(what, aspect, record->dc, &target); });
        drawing_now = 0;
        return 0;
    }
    RECT picture_rect = target;
    // In this mode the picture is made at the natural size from the origin, so a natural_rect of
    // 20,30,116,78 gives 0,0,96,48. An unset natural_rect is first worked out from the extent.
    if (size_mode == 1 && !is_ocx) {
        if (EmptyRect(natural_rect))
            PositionFromExtent();
        picture_rect = RECT{0, 0, natural_rect.right - natural_rect.left, natural_rect.bottom - natural_rect.top};
    }
    if (!view && !view2)
        GetViewObject();
    IViewObject* v = view2 ? view2 : view;
    if (!v) {
        drawing_now = 0;
        return 0;
    }
    bool size_failed = false;
    if (is_ocx) {
        const long r = SizeCheck(false);
        if (r == 0) {
            ComputeDrawAspect();
        } else if (r == kCtlOtherExtent) {
            // The flag is dropped around the notification so that a Show it leads to is not turned
            // away, then raised again for the rest of this drawing.
            drawing_now = 0;
            advise_sink.OnViewChange(aspect, 0);
            drawing_now = 1;
        } else {
            size_failed = true;
        }
    }
    // In design mode the cached picture serves controls and other objects alike, unless sizing
    // failed. At run time it serves only objects that are not controls; a control is asked to
    // update itself instead.
    const bool cached = design_mode ? !size_failed : !is_ocx;
    if (!design_mode && is_ocx)
        object->Update();
    if (cached) {
        const int width = picture_rect.right - picture_rect.left, height = picture_rect.bottom - picture_rect.top;
        // The picture is kept between calls and thrown away only when it is marked stale or its
        // size no longer fits.
        if (picture && (picture_stale || picture_width != width || picture_height != height)) {
            DeleteObject(picture);
            picture = nullptr;
        }
        // Cleared before the object draws, so a mark set during the drawing survives and the next
        // Show renders again.
        picture_stale = 0;
        HDC memory = CreateCompatibleDC(record->dc);
        HBRUSH brush = nullptr;
        if (memory && !picture && width > 0 && height > 0) {
            HWND active = GetActiveWindow();
            HDC window_dc = active ? GetWindowDC(active) : nullptr;
            brush = CreateSolidBrush(GetBkColor(window_dc ? window_dc : record->dc));
            if (window_dc)
                ReleaseDC(active, window_dc);
            // Made compatible with the target context, because a fresh memory context holds a
            // monochrome bitmap and would yield a monochrome picture.
            picture = CreateCompatibleBitmap(record->dc, width, height);
            if (picture) {
                picture_width = width;
                picture_height = height;
                HGDIOBJ old_bitmap = SelectObject(memory, picture);
                HGDIOBJ old_brush = SelectObject(memory, brush);
                ::Rectangle(memory, 0, 0, width + 10, height + 10);
                RECTL bounds{0, 0, width, height};
                Guarded([&] {
                    return v->Draw(aspect, -1, nullptr, nullptr, nullptr, memory, &bounds, nullptr, nullptr, 0);
                });
                // The old objects go back in before cleanup, since GDI objects must not be deleted
                // while selected, and the picture is selected again for the copy.
                SelectObject(memory, old_brush);
                SelectObject(memory, old_bitmap);
            }
        }
        if (memory && picture) {
            HGDIOBJ old_bitmap = SelectObject(memory, picture);
            // The first row and column hold the fill's pen, not the object.
            BitBlt(record->dc, picture_rect.left, picture_rect.top, picture_width, picture_height, memory, 1, 1, SRCCOPY);
            SelectObject(memory, old_bitmap);
        }
        if (memory)
            DeleteDC(memory);
        if (brush)
            DeleteObject(brush);
    }
    drawing_now = 0;
    return 0;
}

/* ---- the window context the in-place site hands out */

HRESULT Control::WindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** window, RECT* position, RECT* clip,
                               OLEINPLACEFRAMEINFO* info)
{
    // Cleared first so that a failing return leaves the caller no stray interface pointers.
    if (frame)
        *frame = nullptr;
    if (window)
        *window = nullptr;
    RECT pos{}, clipping{};
    int use_doc = 0;
    const bool doc = Ask(&IROIControlSite::UseDocumentWindow, &use_doc).handled && use_doc == 1;
    if (!Ask(&IROIControlSite::ScrolledRectangle, &pos).handled || !Ask(&IROIControlSite::ClippingRectangle, &clipping).handled)
        return E_FAIL;
    if (is_ocx && !doc) {
        OffsetRect(&pos, -pos.left, -pos.top);
        OffsetRect(&clipping, -clipping.left, -clipping.top);
    }
    int mdi = 0;
    HWND frame_window = nullptr;
    HACCEL accelerators = nullptr;
    int count = 0;
    // All questions to the host come before the AddRef calls below, so a failure here leaves no
    // reference behind.
    if (!Ask(&IROIControlSite::IsMDI, &mdi).handled || !Ask(&IROIControlSite::FrameWindow, &frame_window).handled ||
        !Ask(&IROIControlSite::InPlaceAccelerators, &accelerators, &count).handled)
        return E_FAIL;
    if (frame) {
        *frame = &frame_site;
        // The site is a member of the control, so the caller receives a counted reference and must
        // release it.
        frame_site.AddRef();
    }
    if (window) {
        *window = &ui_window_site;
        ui_window_site.AddRef();
    }
    if (position)
        *position = pos;
    if (clip)
        *clip = clipping;
    // The structure's cb field is left as the caller set it.
    if (info) {
        info->fMDIApp = mdi ? TRUE : FALSE;
        info->hwndFrame = frame_window;
        info->haccel = accelerators;
        info->cAccelEntries = static_cast<UINT>(count);
    }
    return S_OK;
}

} // namespace qw::ole
