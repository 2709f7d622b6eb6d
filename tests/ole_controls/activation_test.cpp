// Activation of OLE objects and controls: the verb chosen for each kind, the in-place and UI
// activation the stand-in server runs through the control's in-place site (the calls that reach
// the host site, in order), deactivation and its refusal, frame and document activation, the
// accelerators, and what the ActiveX control stand-in is told.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ole_controls/host.h"

namespace qwt {
namespace {

using Activation = OleControlTest;

int Activate(Host& host, int kind, short verb = 0)
{
    QWROIACTIVATION a{};
    a.kind = kind;
    a.verb = verb;
    a.parent = host.site.window;
    a.rect = RECT{0, 0, 100, 100};
    return QWROI_ControlActivate(host.control, &a);
}

bool InOrder(const std::vector<std::string>& log, std::initializer_list<const char*> expected)
{
    auto at = log.begin();
    for (const char* e : expected) {
        at = std::find(at, log.end(), std::string(e));
        if (at == log.end())
            return false;
        ++at;
    }
    return true;
}

TEST_F(Activation, EachKindRunsItsVerb)
{
    struct Case {
        int kind;
        short verb;
        const char* logged;
    };
    const Case cases[] = {
        {0, 0, "DoVerb -2\n"}, {1, 0, "DoVerb -1\n"}, {2, 0, "DoVerb -3\n"}, {5, 0, "DoVerb -6\n"},
        {6, 7, "DoVerb 7\n"},  {6, -1, "DoVerb -1\n"},
    };
    for (const Case& c : cases) {
        Host host(QWS_CHART_PROGID);
        EXPECT_EQ(Activate(host, c.kind, c.verb), 0) << c.kind;
        EXPECT_NE(host.ServerLog().find(c.logged), std::string::npos) << c.kind << "\n" << host.ServerLog();
    }
}

TEST_F(Activation, ABadKindOrNoObjectIsRefusedWithoutTouchingTheObject)
{
    Host host(QWS_CHART_PROGID);
    const std::string before = host.ServerLog();
    EXPECT_EQ(Activate(host, 9), static_cast<int>(0xE859FFF7u));  // -6055
    EXPECT_EQ(Activate(host, -1), static_cast<int>(0xE859FFF7u));
    EXPECT_EQ(host.ServerLog(), before);
    EXPECT_EQ(Activate(host, 8), 0);  // in-place deactivation of an object that is not active
    Host empty;
    EXPECT_EQ(Activate(empty, 1), static_cast<int>(0xF058FFF7u));
    EXPECT_EQ(QWROI_ControlActivate(host.control, nullptr), static_cast<int>(0xF058FFF7u));
}

TEST_F(Activation, UIActivationRunsThroughTheInPlaceSiteAndBack)
{
    Host host(QWS_CHART_PROGID);
    host.site.log.clear();
    ASSERT_EQ(Activate(host, 3), 0);
    const std::string log = host.ServerLog();
    // the server placed its window where the host's scrolled rectangle says
    EXPECT_NE(log.find("DoVerb -4\nInPlace 10,20,210,120\nUIActivate\n"), std::string::npos) << log;
    EXPECT_TRUE(InOrder(host.site.log, {"OnInPlaceActivate", "OnUIActivate"}));
    IQwServerProbe* probe = host.Probe();
    HWND window = nullptr;
    probe->InPlaceWindow(&window);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), host.site.window);

    // the in-place active object takes frame activation and accelerators
    EXPECT_EQ(QWROI_ControlInPlaceWindowActivated(host.control, 1, 1), 0);
    EXPECT_EQ(QWROI_ControlInPlaceWindowActivated(host.control, 0, 0), 0);
    MSG f5{window, WM_KEYDOWN, VK_F5, 0, 0, {}};
    MSG f6{window, WM_KEYDOWN, VK_F6, 0, 0, {}};
    EXPECT_EQ(QWROI_ControlInPlaceTranslateAccel(host.control, &f5), 1);
    EXPECT_EQ(QWROI_ControlInPlaceTranslateAccel(host.control, &f6), 0);
    RECT border{0, 0, 400, 300};
    EXPECT_EQ(QWROI_ControlInPlaceResizeBorder(host.control, 1, &border), 0);
    char text[4096] = {};
    probe->Log(text, sizeof text);
    EXPECT_NE(std::string(text).find("FrameActivate 1\nDocActivate 0\nAccel 116\nAccel 117\nResizeBorder\n"
                                     "SetObjectRects 10,20,210,120\n"),
              std::string::npos)
        << text;

    host.site.log.clear();
    EXPECT_EQ(QWROI_ControlInPlaceDeactivate(host.control), 0);
    EXPECT_TRUE(InOrder(host.site.log, {"OnUIDeactivate", "OnInPlaceDeactivate", "InPlaceDeactivated"}));
    probe->InPlaceWindow(&window);
    EXPECT_EQ(window, nullptr);
    // nothing left to translate
    EXPECT_EQ(QWROI_ControlInPlaceTranslateAccel(host.control, &f5), 0);
    probe->Release();
}

TEST_F(Activation, ARefusedDeactivationIsReportedAndTheObjectStaysActive)
{
    Host host(QWS_CHART_PROGID);
    ASSERT_EQ(Activate(host, 3), 0);
    IQwServerProbe* probe = host.Probe();
    probe->RefuseDeactivation(TRUE);
    EXPECT_EQ(QWROI_ControlInPlaceDeactivate(host.control), static_cast<int>(0xEFCBFFF7u));  // -4149
    HWND window = nullptr;
    probe->InPlaceWindow(&window);
    EXPECT_NE(window, nullptr);
    probe->RefuseDeactivation(FALSE);
    EXPECT_EQ(QWROI_ControlInPlaceDeactivate(host.control), 0);
    probe->InPlaceWindow(&window);
    EXPECT_EQ(window, nullptr);
    probe->Release();
}

TEST_F(Activation, AnIconCannotBeActivatedInPlace)
{
    Host host(QWS_CHART_PROGID);
    ASSERT_EQ(QWROI_ControlSetDisplayType(host.control, 0), 0);
    ASSERT_EQ(Activate(host, 3), 0);
    EXPECT_NE(host.ServerLog().find("CanInPlaceActivate refused"), std::string::npos);
    EXPECT_FALSE(host.site.Has("OnInPlaceActivate"));
}

TEST_F(Activation, AnActiveXControlIsToldOfAmbientChangesAndItsMnemonics)
{
    Host host(QWS_CONTROL_PROGID);
    int flag = -1;
    EXPECT_EQ(QWROI_ControlGetIsOCX(host.control, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(QWROI_ControlEatsReturn(host.control, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(QWROI_ControlEatsEscape(host.control, &flag), 0);
    EXPECT_EQ(flag, 0);

    for (int attribute : {17, 26, 33, 34, 35, 99})
        EXPECT_EQ(QWROI_ControlAttributeChanged(host.control, attribute), 0);
    for (int attribute : {10, 23, 27, 5})
        EXPECT_EQ(QWROI_ControlWindowAttributeChanged(host.control, attribute), 0);
    EXPECT_EQ(QWROI_ControlFreezeEvents(host.control, 1), 0);
    EXPECT_EQ(QWROI_ControlDisplayAsDefault(host.control, 1), 0);
    MSG f2{host.site.window, WM_KEYDOWN, VK_F2, 0, 0, {}};
    MSG f3{host.site.window, WM_KEYDOWN, VK_F3, 0, 0, {}};
    EXPECT_EQ(QWROI_ControlTranslateAccelerator(host.control, &f2), 1);
    EXPECT_EQ(QWROI_ControlTranslateAccelerator(host.control, &f3), 0);
    const std::string log = host.ServerLog();
    EXPECT_NE(log.find("Ambient -701\nAmbient -703\nAmbient -703\nAmbient -704\nAmbient -708\n"
                       "Ambient -702\nAmbient -701\nAmbient -707\nFreeze 1\nAmbient -713\nMnemonic 113\n"),
              std::string::npos)
        << log;
}

TEST_F(Activation, AnActiveXControlIsActivatedForItsPropertiesAndStaysInPlaceActive)
{
    Host host(QWS_CONTROL_PROGID);
    // every activation of a control asks for its properties; the stand-in has none to show
    EXPECT_EQ(Activate(host, 1), static_cast<int>(0xEFF3FFFDu));  // -4109
    EXPECT_NE(host.ServerLog().find("DoVerb -7\n"), std::string::npos);

    IOleObject* object = host.Object<IOleObject>(IID_IOleObject);
    ASSERT_NE(object, nullptr);
    RECT r{0, 0, 50, 50};
    IOleClientSite* client = nullptr;
    object->GetClientSite(&client);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, client, -1, host.site.window, &r), S_OK);
    // a control is placed at the origin of its own window
    EXPECT_NE(host.ServerLog().find("InPlace 0,0,200,100\n"), std::string::npos) << host.ServerLog();
    EXPECT_EQ(QWROI_ControlInPlaceDeactivate(host.control), 0);  // not forced: it stays
    IQwServerProbe* probe = host.Probe();
    HWND window = nullptr;
    probe->InPlaceWindow(&window);
    EXPECT_NE(window, nullptr);
    // the window is the control's own: reflected messages reach it
    probe->Release();
    client->Release();
    object->Release();
    // clearing lets it go with a forced deactivation
    EXPECT_EQ(QWROI_ControlClear(host.control), 0);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(Activation, PointsOutsideTheInPlaceWindowButInsideTheClipAreRefused)
{
    Host host(QWS_CHART_PROGID);
    EXPECT_EQ(QWROI_ControlPointInIPWindow(host.control, 500, 500), 1);  // not in place: anywhere
    ASSERT_EQ(Activate(host, 3), 0);
    // the in-place window lies at 10,20-210,120 of the control window, which is at 10,20 of the
    // frame: 20,40-220,140 in the document window's coordinates
    EXPECT_EQ(QWROI_ControlPointInIPWindow(host.control, 30, 50), 1);
    EXPECT_EQ(QWROI_ControlPointInIPWindow(host.control, 5, 5), 0);
    EXPECT_EQ(QWROI_ControlPointInIPWindow(host.control, 390, 290), 0);
    EXPECT_EQ(QWROI_ControlPointInIPWindow(host.control, 410, 50), 1);  // outside the clip
}

} // namespace
} // namespace qwt
