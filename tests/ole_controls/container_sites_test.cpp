// The container interfaces as the embedded object sees them: got from the client site the control
// handed the stand-in object and called the way a server calls them. Ambient and extended
// properties, border space, menu merging, the in-place lock, the window context, property
// notifications and the advise sink's guard.
#include <gtest/gtest.h>

#include <string.h>

#include "tests/ole_controls/host.h"

namespace qwt {
namespace {

using ContainerSites = OleControlTest;

HRESULT AmbientOf(IDispatch* ambient, DISPID id, VARIANT* result)
{
    // The property takes no arguments, so the parameter block is empty. The result starts as
    // VT_EMPTY, which lets a caller tell an untouched result from one that was filled in.
    DISPPARAMS none{};
    VariantInit(result);
    return ambient->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result, nullptr, nullptr);
}

TEST_F(ContainerSites, AmbientPropertiesAnswerFromTheHost)
{
    Host host(QWS_CONTROL_PROGID);
    // These answers are set before the dispatch pointer is fetched, but they are read at each
    // Invoke: the end of this test changes them and sees new results through the same pointer.
    host.site.answer_colours = true;
    host.site.fore = 0x02000000;  // the system's window text colour
    host.site.back = 0x00123456;  // a plain RGB value
    host.site.answer_alignment = true;
    host.site.alignment = 2;      // right
    IDispatch* ambient = host.SiteInterface<IDispatch>(IID_IDispatch);
    ASSERT_NE(ambient, nullptr);
    struct Case {
        DISPID id;
        HRESULT result;
        VARTYPE type;
        long value;
    };
    // The alignment changes value on the way: the host's 2 comes back as 3. The two refused ids
    // differ as well. The font leaves a VT_BOOL false in the result despite the error, while the
    // scale units leave it empty.
    const Case cases[] = {
        {DISPID_AMBIENT_USERMODE, S_OK, VT_BOOL, VARIANT_TRUE},
        {DISPID_AMBIENT_UIDEAD, S_OK, VT_BOOL, VARIANT_FALSE},
        {DISPID_AMBIENT_AUTOCLIP, S_OK, VT_BOOL, VARIANT_TRUE},
        {DISPID_AMBIENT_SHOWHATCHING, S_OK, VT_BOOL, VARIANT_FALSE},
        {DISPID_AMBIENT_FORECOLOR, S_OK, VT_I4, static_cast<long>(GetSysColor(COLOR_WINDOWTEXT) & 0xFFFFFF)},
        {DISPID_AMBIENT_BACKCOLOR, S_OK, VT_I4, 0x123456},
        {DISPID_AMBIENT_TEXTALIGN, S_OK, VT_I2, 3},
        {DISPID_AMBIENT_LOCALEID, S_OK, VT_I4, 2048},  // the dispatcher's system default locale
        {DISPID_AMBIENT_FONT, DISP_E_MEMBERNOTFOUND, VT_BOOL, VARIANT_FALSE},
        {DISPID_AMBIENT_SCALEUNITS, DISP_E_MEMBERNOTFOUND, VT_EMPTY, 0},
    };
    for (const Case& c : cases) {
        // The types in this table hold plain values and no allocated memory, so these variants
        // need no VariantClear.
        VARIANT v;
        EXPECT_EQ(AmbientOf(ambient, c.id, &v), c.result) << c.id;
        EXPECT_EQ(v.vt, c.type) << c.id;
        // Reads the union member that matches the returned type; an empty result counts as 0.
        // VARIANT_TRUE is -1, so the boolean rows compare with that and not with 1.
        const long got = v.vt == VT_BOOL ? v.boolVal : v.vt == VT_I2 ? v.iVal : v.vt == VT_I4 ? v.lVal : 0;
        EXPECT_EQ(got, c.value) << c.id;
    }
    VARIANT name;
    ASSERT_EQ(AmbientOf(ambient, DISPID_AMBIENT_DISPLAYNAME, &name), S_OK);
    // The type is asserted before bstrVal is read, because another type would leave no valid
    // string pointer there. The string belongs to the caller, hence the VariantClear.
    ASSERT_EQ(name.vt, VT_BSTR);
    EXPECT_STREQ(name.bstrVal, L"Chart 1");
    VariantClear(&name);
    // a method call and an interface id other than IID_NULL are refused
    DISPPARAMS none{};
    VARIANT v;
    VariantInit(&v);
    // The id is the one that succeeded in the table above, so here the call kind alone, and in the
    // next call the interface id alone, causes the refusal.
    EXPECT_EQ(ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, 0, DISPATCH_METHOD, &none, &v, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_IUnknown, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr,
                              nullptr),
              E_INVALIDARG);
    // an unanswered colour counts as the window colour, an unanswered alignment is not there
    host.site.answer_colours = false;
    host.site.answer_alignment = false;
    EXPECT_EQ(AmbientOf(ambient, DISPID_AMBIENT_BACKCOLOR, &v), S_OK);
    EXPECT_EQ(v.lVal, static_cast<long>(GetSysColor(COLOR_WINDOW) & 0xFFFFFF));
    EXPECT_EQ(AmbientOf(ambient, DISPID_AMBIENT_TEXTALIGN, &v), DISP_E_MEMBERNOTFOUND);
    ambient->Release();
}

TEST_F(ContainerSites, TheExtendedControlNamesItsPropertiesAndRefusesWhatCannotBeWritten)
{
    Host host(QWS_CONTROL_PROGID);
    IOleControlSite* site = host.SiteInterface<IOleControlSite>(IID_IOleControlSite);
    ASSERT_NE(site, nullptr);
    IDispatch* extended = nullptr;
    ASSERT_EQ(site->GetExtendedControl(&extended), S_OK);
    ASSERT_NE(extended, nullptr);
    struct Name {
        const wchar_t* name;
        DISPID id;
    };
    // Names are matched whatever their case, as "LEFT" and "Top" show, and several names may share
    // an id: "x" and "LEFT" both give 0x8001CC00. A new alias therefore needs no id of its own.
    const Name names[] = {
        {L"x", static_cast<DISPID>(0x8001CC00)},      {L"LEFT", static_cast<DISPID>(0x8001CC00)},
        {L"Top", static_cast<DISPID>(0x8001CC01)},    {L"hwnd", static_cast<DISPID>(0x8001CC04)},
        {L"visible", static_cast<DISPID>(0x80010007)}, {L"__eol__", static_cast<DISPID>(0x80020006)},
    };
    for (const Name& n : names) {
        // GetIDsOfNames takes non-const strings although it only reads them, hence the cast.
        LPOLESTR text = const_cast<LPOLESTR>(n.name);
        DISPID id = 0;
        EXPECT_EQ(extended->GetIDsOfNames(IID_NULL, &text, 1, 0, &id), S_OK);
        EXPECT_EQ(id, n.id);
    }
    // One unknown name fails the whole call, yet each entry is still filled in: "width" gets its
    // id and "nosuch" gets DISPID_UNKNOWN. A caller may use the ids that were found despite the
    // error.
    LPOLESTR two[2] = {const_cast<LPOLESTR>(L"width"), const_cast<LPOLESTR>(L"nosuch")};
    DISPID ids[2] = {};
    EXPECT_EQ(extended->GetIDsOfNames(IID_NULL, two, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], static_cast<DISPID>(0x8001CC02));
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);

    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = 5;
    // A property put passes its value as an argument named DISPID_PROPERTYPUT. The block is well
    // formed, with one argument and one named, so the refusal below comes from the property and
    // not from the arguments.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS one{&value, &put, 1, 1};
    EXPECT_EQ(extended->Invoke(static_cast<DISPID>(0x8001CC04), IID_NULL, 0, DISPATCH_PROPERTYPUT, &one, nullptr,
                               nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);  // hwnd is read-only
    DISPPARAMS none{};
    // A put without a value is refused for its argument count, a different error from the
    // read-only one above, so a client can tell the two apart.
    EXPECT_EQ(extended->Invoke(static_cast<DISPID>(0x8001CC00), IID_NULL, 0, DISPATCH_PROPERTYPUT, &none, nullptr,
                               nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    VARIANT result;
    VariantInit(&result);
    // This id succeeds even when there is no object to give: the type is VT_DISPATCH and the
    // pointer null. The result then holds nothing to release and can be reused for the next call.
    EXPECT_EQ(extended->Invoke(static_cast<DISPID>(0x80010008), IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result,
                               nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_DISPATCH);
    EXPECT_EQ(result.pdispVal, nullptr);
    EXPECT_EQ(extended->Invoke(static_cast<DISPID>(0x80010000), IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result,
                               nullptr, nullptr),
              S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);  // no script object: no class name
    EXPECT_STREQ(result.bstrVal, L"");
    VariantClear(&result);
    // ids outside the table are ambient properties
    EXPECT_EQ(extended->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                               nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_BOOL);
    extended->Release();
    site->Release();
}

// The same request succeeds on a running host, so design mode alone makes the difference. The
// ambient user mode then reads false on this host, which keeps both answers in agreement.
TEST_F(ContainerSites, InDesignModeThereIsNoExtendedControl)
{
    Host host(QWS_CONTROL_PROGID, 1);
    IOleControlSite* site = host.SiteInterface<IOleControlSite>(IID_IOleControlSite);
    ASSERT_NE(site, nullptr);
    // The pointer starts as a non-null dummy, so the check below proves that the failing call
    // cleared it. A caller that tests only the pointer must not find an old value.
    IDispatch* extended = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(site->GetExtendedControl(&extended), E_FAIL);
    EXPECT_EQ(extended, nullptr);
    IDispatch* ambient = host.SiteInterface<IDispatch>(IID_IDispatch);
    VARIANT v;
    EXPECT_EQ(AmbientOf(ambient, DISPID_AMBIENT_USERMODE, &v), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_FALSE);
    ambient->Release();
    site->Release();
}

TEST_F(ContainerSites, TheInPlaceLockCallsTheNotificationCallback)
{
    Host host(QWS_CONTROL_PROGID);
    // The counters are shared beyond this test, so both are reset before counting. Locking raises
    // 85 and unlocking raises 86, once each, and the callback receives the address of this host as
    // its word.
    NotifyCounts[85] = NotifyCounts[86] = 0;
    IOleControlSite* site = host.SiteInterface<IOleControlSite>(IID_IOleControlSite);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->LockInPlaceActive(TRUE), S_OK);
    EXPECT_EQ(site->LockInPlaceActive(FALSE), S_OK);
    EXPECT_EQ(NotifyCounts[85], 1);
    EXPECT_EQ(NotifyCounts[86], 1);
    EXPECT_EQ(NotifyWord, &host);
    // without a callback nothing is called
    EXPECT_EQ(QWROI_ControlSetNotify(host.control, nullptr, nullptr), 0);
    // The lock still succeeds without a callback, and counter 85 stays at 1 from the earlier call.
    EXPECT_EQ(site->LockInPlaceActive(TRUE), S_OK);
    EXPECT_EQ(NotifyCounts[85], 1);
    site->Release();
}

TEST_F(ContainerSites, BorderSpaceTheHostRefusesIsNeverSet)
{
    Host host(QWS_CHART_PROGID);
    IOleInPlaceSite* inplace = host.SiteInterface<IOleInPlaceSite>(IID_IOleInPlaceSite);
    ASSERT_NE(inplace, nullptr);
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    RECT position{}, clip{};
    OLEINPLACEFRAMEINFO info{};
    // The structure's size is filled in before the call, as OLE asks of the caller.
    info.cb = sizeof info;
    ASSERT_EQ(inplace->GetWindowContext(&frame, &document, &position, &clip, &info), S_OK);
    EXPECT_EQ(position.left, 10);
    EXPECT_EQ(position.bottom, 120);
    EXPECT_EQ(clip.right, 400);
    EXPECT_EQ(info.hwndFrame, host.site.frame);
    EXPECT_FALSE(info.fMDIApp);

    // Four different widths, so the logged "1,2,3,4" also shows that no two sides were swapped on
    // the way to the host.
    BORDERWIDTHS widths{1, 2, 3, 4};
    EXPECT_EQ(frame->RequestBorderSpace(nullptr), S_OK);
    EXPECT_EQ(frame->RequestBorderSpace(&widths), static_cast<HRESULT>(0x800401A1L));
    // Setting is refused with the same code as requesting. The log shows the host being asked
    // through CheckFrameBorder and no SetFrameBorder afterwards, and the document window behaves
    // alike.
    EXPECT_EQ(frame->SetBorderSpace(&widths), static_cast<HRESULT>(0x800401A1L));
    EXPECT_TRUE(host.site.Has("CheckFrameBorder 1,2,3,4"));
    EXPECT_FALSE(host.site.Has("SetFrameBorder 1,2,3,4"));
    EXPECT_EQ(document->SetBorderSpace(&widths), static_cast<HRESULT>(0x800401A1L));
    EXPECT_FALSE(host.site.Has("SetWindowBorder 1,2,3,4"));
    // Frame and document borders have separate switches on the host, and turning both on lets the
    // very same widths through.
    host.site.grant_frame_border = host.site.grant_window_border = true;
    EXPECT_EQ(frame->SetBorderSpace(&widths), S_OK);
    EXPECT_TRUE(host.site.Has("SetFrameBorder 1,2,3,4"));
    EXPECT_EQ(document->SetBorderSpace(&widths), S_OK);
    EXPECT_TRUE(host.site.Has("SetWindowBorder 1,2,3,4"));

    // the frame's other requests go to the host
    EXPECT_EQ(frame->EnableModeless(FALSE), S_OK);
    EXPECT_EQ(frame->ContextSensitiveHelp(TRUE), S_OK);
    // 'Q' is 81, so the log entry "TranslateAccelerator 81 7" shows that both the key and the
    // command id arrive.
    MSG message{nullptr, WM_KEYDOWN, 'Q', 0, 0, {}};
    EXPECT_EQ(frame->TranslateAccelerator(&message, 7), S_OK);
    EXPECT_TRUE(host.site.Has("EnableModeless 0"));
    EXPECT_TRUE(host.site.Has("ContextSensitiveHelp 1"));
    EXPECT_TRUE(host.site.Has("TranslateAccelerator 81 7"));
    HWND window = nullptr;
    EXPECT_EQ(frame->GetWindow(&window), S_OK);
    EXPECT_EQ(window, host.site.frame);
    EXPECT_EQ(document->GetWindow(&window), S_OK);
    EXPECT_EQ(window, host.site.frame);  // an embedded object's UI window is the document window
    EXPECT_EQ(document->ContextSensitiveHelp(TRUE), E_NOTIMPL);
    // the frame answers for IOleWindow and IUnknown as itself
    IOleInPlaceFrame* again = nullptr;
    // IOleWindow is a base of the frame interface, so the answer can be compared with the frame
    // pointer directly. The query adds a reference even though the address is the same, hence the
    // extra Release.
    EXPECT_EQ(frame->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, frame);
    again->Release();
    frame->Release();
    document->Release();
    inplace->Release();
}

TEST_F(ContainerSites, TheWindowContextFailsWhenTheHostGivesNoRectangles)
{
    Host host(QWS_CHART_PROGID);
    host.site.answer_rectangles = false;
    IOleInPlaceSite* inplace = host.SiteInterface<IOleInPlaceSite>(IID_IOleInPlaceSite);
    ASSERT_NE(inplace, nullptr);
    // Both pointers start as non-null dummies, so the null checks prove that the failed call
    // cleared them. With no frame or document handed out, only the in-place site is left to
    // release.
    IOleInPlaceFrame* frame = reinterpret_cast<IOleInPlaceFrame*>(1);
    IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(1);
    RECT position{}, clip{};
    OLEINPLACEFRAMEINFO info{};
    EXPECT_EQ(inplace->GetWindowContext(&frame, &document, &position, &clip, &info), E_FAIL);
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(document, nullptr);
    // A position change needs the host's rectangles too, so it fails under the same setting.
    EXPECT_EQ(inplace->OnPosRectChange(&position), E_FAIL);
    inplace->Release();
}

// Builds the host's menu group table as consecutive records of 140 bytes: the menu handle at
// offset 0, a label of up to 128 bytes at 8 and the group number at 136. Four bytes are enough for
// the handle because Windows keeps handles within 32 bits; bytes 4 to 7 stay zero. An entry {edit,
// 4} gets the label "group 4", which the merge test reads back as the menu's title.
std::vector<char> Groups(std::initializer_list<std::pair<HMENU, int32_t>> entries)
{
    std::vector<char> bytes;
    for (const auto& e : entries) {
        char entry[140] = {};
        memcpy(entry, &e.first, 4);
        snprintf(entry + 8, 128, "group %d", static_cast<int>(e.second));
        memcpy(entry + 136, &e.second, 4);
        bytes.insert(bytes.end(), entry, entry + 140);
    }
    return bytes;
}

TEST_F(ContainerSites, MenusMergeByGroupAndComeOutAgain)
{
    Host host(QWS_CHART_PROGID);
    HMENU file = CreatePopupMenu(), edit = CreatePopupMenu(), view = CreatePopupMenu(), window = CreatePopupMenu(),
          second_file = CreatePopupMenu();
    // The groups are out of order and number 0 appears twice on purpose. Only the first file menu
    // is taken, so five entries give four items: file, edit, view, window.
    host.site.groups = Groups({{file, 0}, {edit, 4}, {second_file, 0}, {view, 4}, {window, 2}});
    IOleInPlaceSite* inplace = host.SiteInterface<IOleInPlaceSite>(IID_IOleInPlaceSite);
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    RECT position{}, clip{};
    OLEINPLACEFRAMEINFO info{};
    ASSERT_EQ(inplace->GetWindowContext(&frame, &document, &position, &clip, &info), S_OK);

    HMENU shared = CreateMenu();
    // The nines make sure that a zero found later was written by InsertMenus. In OLE's layout the
    // container fills widths 0, 2 and 4 and the object fills 1, 3 and 5, so only the container's
    // three are checked.
    OLEMENUGROUPWIDTHS widths{{9, 9, 9, 9, 9, 9}};
    ASSERT_EQ(frame->InsertMenus(shared, &widths), S_OK);
    // one file group, both container groups, the window group (counted with the container's: no MDI)
    EXPECT_EQ(widths.width[0], 1);
    EXPECT_EQ(widths.width[2], 3);
    EXPECT_EQ(widths.width[4], 0);
    ASSERT_EQ(GetMenuItemCount(shared), 4);
    EXPECT_EQ(GetSubMenu(shared, 0), file);
    EXPECT_EQ(GetSubMenu(shared, 1), edit);
    EXPECT_EQ(GetSubMenu(shared, 2), view);
    EXPECT_EQ(GetSubMenu(shared, 3), window);
    char text[32] = {};
    GetMenuStringA(shared, 1, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "group 4");

    // the object's own pop-up stays; the host's come out
    HMENU own = CreatePopupMenu();
    AppendMenuA(shared, MF_POPUP, reinterpret_cast<UINT_PTR>(own), "Object");
    // The host's pop-ups have to be detached and not destroyed here, because the second
    // InsertMenus below puts the same handles into the menu again.
    EXPECT_EQ(frame->RemoveMenus(shared), S_OK);
    ASSERT_EQ(GetMenuItemCount(shared), 1);
    EXPECT_EQ(GetSubMenu(shared, 0), own);
    EXPECT_EQ(frame->RemoveMenus(shared), E_FAIL);  // no shared-menu record any more
    EXPECT_EQ(frame->RemoveMenus(nullptr), S_OK);

    // installing a menu on the frame and taking it back
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_STRING, 1, "Bar");
    ::SetMenu(host.site.frame, bar);
    EXPECT_EQ(frame->InsertMenus(shared, &widths), S_OK);
    // Installing the shared menu has to remember the bar it replaces, since the call with a null
    // menu brings exactly that bar back.
    EXPECT_EQ(frame->SetMenu(shared, nullptr, nullptr), S_OK);
    EXPECT_EQ(GetMenu(host.site.frame), shared);
    EXPECT_EQ(frame->SetMenu(nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(GetMenu(host.site.frame), bar);
    // The pop-ups come out before the shared menu is destroyed, because DestroyMenu also destroys
    // the submenus still attached, and the loop at the end destroys these itself. The object's own
    // pop-up is still attached and goes with the shared menu.
    EXPECT_EQ(frame->RemoveMenus(shared), S_OK);
    frame->Release();
    document->Release();
    inplace->Release();
    DestroyMenu(shared);
    for (HMENU m : {file, edit, view, window, second_file})
        DestroyMenu(m);
}

// Only one file menu is offered, so width 0 becomes 1, while the nines in widths 2 and 4 must be
// overwritten with zero. The object places its own menus by these counts, so a leftover value
// would shift them.
TEST_F(ContainerSites, WithoutAWindowGroupTheWindowWidthStaysZero)
{
    Host host(QWS_CHART_PROGID);
    host.site.mdi = 1;
    HMENU file = CreatePopupMenu();
    host.site.groups = Groups({{file, 0}});
    IOleInPlaceSite* inplace = host.SiteInterface<IOleInPlaceSite>(IID_IOleInPlaceSite);
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    RECT position{}, clip{};
    OLEINPLACEFRAMEINFO info{};
    ASSERT_EQ(inplace->GetWindowContext(&frame, &document, &position, &clip, &info), S_OK);
    EXPECT_TRUE(info.fMDIApp);
    HMENU shared = CreateMenu();
    OLEMENUGROUPWIDTHS widths{{9, 9, 9, 9, 9, 9}};
    EXPECT_EQ(frame->InsertMenus(shared, &widths), S_OK);
    EXPECT_EQ(widths.width[0], 1);
    EXPECT_EQ(widths.width[2], 0);
    EXPECT_EQ(widths.width[4], 0);
    // an MDI frame without an MDI client cannot take the menu
    EXPECT_EQ(frame->SetMenu(shared, nullptr, nullptr), E_FAIL);
    // Takes the file pop-up out again, so that destroying the shared menu does not destroy it
    // before its own DestroyMenu.
    frame->RemoveMenus(shared);
    frame->Release();
    document->Release();
    inplace->Release();
    DestroyMenu(shared);
    DestroyMenu(file);
}

TEST_F(ContainerSites, ANestedViewChangeIsIgnoredWhileTheFirstRuns)
{
    Host host(QWS_PICTURE_PROGID);
    IQwServerProbe* probe = host.Probe();
    ASSERT_NE(probe, nullptr);
    int nested = 0;
    // The host's reaction to a view change raises another one while the first is still being
    // handled. Only the first run does so, which keeps the test from recursing without end if the
    // inner change were let through.
    host.site.on_view_change = [&] {
        if (nested++ == 0)
            probe->RaiseViewChange();
    };
    probe->RaiseViewChange();
    // With the inner change ignored, both the log entry and the callback count stay at 1; had it
    // been passed on, each would be 2.
    EXPECT_EQ(host.site.Count("NotifyViewChange 7"), 1);
    EXPECT_EQ(nested, 1);
    // saves, renames and closes reach the host with their codes
    probe->RaiseSave();
    EXPECT_EQ(host.site.Count("NotifySave 8"), 1);
    // The callback refers to the probe and the counter by reference, so it is removed before the
    // probe is released and before the locals go out of scope.
    host.site.on_view_change = nullptr;
    probe->Release();
}

TEST_F(ContainerSites, InDesignModeTheAdviseSinkTellsTheHostNothing)
{
    Host host(QWS_PICTURE_PROGID, 1);
    IQwServerProbe* probe = host.Probe();
    // Entries logged while the host was being built are dropped, so what follows comes from the
    // two raised events alone.
    host.site.log.clear();
    probe->RaiseViewChange();
    probe->RaiseSave();
    EXPECT_FALSE(host.site.Has("NotifyViewChange 7"));
    EXPECT_FALSE(host.site.Has("NotifySave 8"));
    EXPECT_TRUE(host.site.Has("Invalidate"));  // the picture is still redrawn
    probe->Release();
}

// A request to edit asks permission, and S_OK grants it. With no script object to object, the
// change goes ahead, and the notice that follows it is accepted as well.
TEST_F(ContainerSites, PropertyNotificationsWithoutAScriptObjectAreAccepted)
{
    Host host(QWS_CONTROL_PROGID);
    IQwServerProbe* probe = host.Probe();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->RaisePropertyChanged(3), S_OK);
    EXPECT_EQ(probe->RaiseRequestEdit(3), S_OK);
    probe->Release();
}

TEST_F(ContainerSites, TheClientSiteGivesNoMonikerAndSavesIntoTheObjectsStorage)
{
    Host host(QWS_PICTURE_PROGID);
    IOleClientSite* client = host.SiteInterface<IOleClientSite>(IID_IOleClientSite);
    ASSERT_NE(client, nullptr);
    // Non-null dummies again show that both failing calls clear their output.
    IMoniker* moniker = reinterpret_cast<IMoniker*>(1);
    EXPECT_EQ(client->GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_OBJFULL, &moniker), E_FAIL);
    EXPECT_EQ(moniker, nullptr);
    IOleContainer* container = reinterpret_cast<IOleContainer*>(1);
    EXPECT_EQ(client->GetContainer(&container), E_FAIL);
    EXPECT_EQ(container, nullptr);
    // Saving has two visible effects: the host is told with code 11, and the server's own log
    // shows that it was asked to save.
    EXPECT_EQ(client->SaveObject(), S_OK);
    EXPECT_TRUE(host.site.Has("NotifySave 11"));
    EXPECT_NE(host.ServerLog().find("Save\n"), std::string::npos);
    // no view object of the extent asked for: no new layout
    client->Release();
    // the simple-frame site takes every message
    ISimpleFrameSite* frame = host.SiteInterface<ISimpleFrameSite>(IID_ISimpleFrameSite);
    ASSERT_NE(frame, nullptr);
    // The result starts at 7, so the zero checked below must have been written by the filter. S_OK
    // from the pre-filter lets the message go on to its normal handling, and S_FALSE from the
    // post-filter is returned without the message having been changed.
    LRESULT result = 7;
    DWORD cookie = 0;
    EXPECT_EQ(frame->PreMessageFilter(host.site.window, WM_PAINT, 0, 0, &result, &cookie), S_OK);
    EXPECT_EQ(frame->PreMessageFilter(host.site.window, WM_COMMAND, 0, 0, &result, &cookie), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(frame->PostMessageFilter(host.site.window, WM_PAINT, 0, 0, &result, 0), S_FALSE);
    frame->Release();
}

// The list is queried through the client site pointer, so it shows that an object holding any one
// interface can reach these others. Each success adds a reference, which is released at once.
TEST_F(ContainerSites, OnlyTheSitesInterfacesAreAnswered)
{
    Host host(QWS_PICTURE_PROGID);
    IOleClientSite* client = host.SiteInterface<IOleClientSite>(IID_IOleClientSite);
    ASSERT_NE(client, nullptr);
    const IID* answered[] = {&IID_IUnknown,         &IID_IAdviseSink,          &IID_IOleInPlaceFrame,
                             &IID_IOleInPlaceUIWindow, &IID_IOleInPlaceSite,     &IID_IOleControlSite,
                             &IID_IPropertyNotifySink, &IID_IDispatch,           &IID_ISimpleFrameSite};
    for (const IID* iid : answered) {
        IUnknown* out = nullptr;
        EXPECT_EQ(client->QueryInterface(*iid, reinterpret_cast<void**>(&out)), S_OK);
        if (out)
            out->Release();
    }
    // A refused interface must also clear the output, which the dummy value makes visible. Without
    // IOleDocumentSite an object has no document site to activate in and is left with ordinary
    // in-place activation.
    IUnknown* out = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(client->QueryInterface(IID_IOleDocumentSite, reinterpret_cast<void**>(&out)), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(client->QueryInterface(IID_IStorage, reinterpret_cast<void**>(&out)), E_NOINTERFACE);
    client->Release();
}

} // namespace
} // namespace qwt
