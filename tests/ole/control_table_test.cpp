// The control entries dispatch through one table: the built-in rows refuse a pointer that names no
// control and clear what they would answer; a control layer put in place receives the calls
// with their arguments, and the previous rows come back when it is taken away.
#include <gtest/gtest.h>

#include <string.h>

#include "ole/ole.h"

namespace {

void* g_control = nullptr;
int g_x = 0, g_y = 0;

int QWAPI Point(void* control, int x, int y)
{
    g_control = control;
    g_x = x;
    g_y = y;
    return 77;
}
int QWAPI Make(QWROIINITINFO* info, void** out)
{
    *out = info->context;
    return 0;
}

TEST(ControlTable, BuiltinRowsRefuseAPointerThatIsNoControlAndClearTheirAnswers)
{
    QWROIINITINFO info{};
    int flag = 5;
    EXPECT_EQ(QWROI_ControlHasBinary(&info, &flag), QWROI_NO_CONTROL);
    EXPECT_EQ(flag, 0);
    flag = 5;
    EXPECT_NE(QWROI_ControlGetIsOCX(&info, &flag), 0);
    EXPECT_EQ(flag, 0);
    IDataObject* data = reinterpret_cast<IDataObject*>(1);
    EXPECT_NE(QWROI_ControlsysGetOleIDataObject(&info, &data), 0);
    EXPECT_EQ(data, nullptr);
    QWROIBINARY binary{reinterpret_cast<void*>(1), 9, nullptr};
    EXPECT_EQ(QWROI_ControlGetBinary(&info, &binary), QWROI_NO_CONTROL);
    EXPECT_EQ(binary.data, nullptr);
    EXPECT_EQ(binary.size, 0u);
    EXPECT_EQ(QWROI_ControlDestroy(&info), QWROI_PACK(QWROI_NO_CONTROL, QWROI_FAILED));
    EXPECT_EQ(QWROI_ControlPointInIPWindow(&info, 1, 2), 0);
    EXPECT_EQ(QWROI_ControlSetDisplayName(&info, "x"), QWROI_NO_CONTROL);
    void* made = reinterpret_cast<void*>(1);
    EXPECT_NE(QWROI_ControlCreate(nullptr, &made), 0);
    EXPECT_EQ(made, nullptr);
}

TEST(ControlTable, AnExchangedLayerGetsTheCallsUntilThePreviousRowsComeBack)
{
    QWROI_CONTROL_TABLE layer{};
    layer.PointInIPWindow = Point;
    layer.Create = Make;
    QWROI_CONTROL_TABLE previous{};
    QWROI_ControlExchangeTable(&layer, &previous);

    int token = 0;
    EXPECT_EQ(QWROI_ControlPointInIPWindow(&token, 12, -3), 77);
    EXPECT_EQ(g_control, &token);
    EXPECT_EQ(g_x, 12);
    EXPECT_EQ(g_y, -3);
    QWROIINITINFO info{};
    info.context = &token;
    void* made = nullptr;
    EXPECT_EQ(QWROI_ControlCreate(&info, &made), 0);
    EXPECT_EQ(made, &token);
    // a row the layer leaves out answers "no control"
    EXPECT_EQ(QWROI_ControlClear(&token), QWROI_NO_CONTROL);

    QWROI_CONTROL_TABLE mine{};
    QWROI_ControlExchangeTable(&previous, &mine);
    EXPECT_EQ(mine.PointInIPWindow, &Point);
    EXPECT_EQ(QWROI_ControlPointInIPWindow(&token, 12, -3), 0);  // the built-in row: no control
}

TEST(ControlTable, SiteInterfaceHasItsIdentifier)
{
    const GUID expected = {0x296AC320, 0x8D30, 0x11D1, {0xAC, 0x8C, 0x00, 0x60, 0x08, 0x8B, 0xB1, 0xAB}};
    EXPECT_TRUE(IsEqualIID(IID_IROIControlSite, expected));
}

} // namespace
