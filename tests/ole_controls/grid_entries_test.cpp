// The control object's entries for a grid's OLE objects, called with a session frame as the grid's
// dot notation hands it on: the methods by name (any case) with their argument rules, and the
// four properties the control answers.
#include <gtest/gtest.h>

#include <string.h>

#include "ole/ole.h"
#include "standins/oleservers/oleservers.h"
#include "tests/builtins/builtin_call.h"
#include "tests/ole_controls/recording_site.h"

namespace {

void* g_control = nullptr;
const char* g_property = nullptr;

long QWAPI Invoke(obthis* s, unsigned long) { return QWROI_ControlInvokeQWMethod(g_control, s); }
long QWAPI Property(obthis* s, unsigned long) { return QWROI_ControlGetPropertyForRF(g_control, s, g_property); }

class GridEntries : public qwt::BuiltinTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QWROI_Init(), 0);
        QWROIINITINFO info{};
        info.site = &site;
        ASSERT_EQ(QWROI_ControlCreate(&info, &g_control), 0);
        QWROIINSERTCLASS record{};
        strcpy(record.prog_id, QWS_CHART_PROGID);
        ASSERT_EQ(QWROI_ControlInsertClass(g_control, &record), 0);
    }
    void TearDown() override
    {
        QWROI_ControlDestroy(g_control);
        g_control = nullptr;
        QWROI_Term();
    }
    std::string ServerLog()
    {
        IUnknown* unknown = nullptr;
        QWROI_ControlGetIUnknown(g_control, &unknown);
        IQwServerProbe* probe = nullptr;
        unknown->QueryInterface(IID_IQwServerProbe, reinterpret_cast<void**>(&probe));
        unknown->Release();
        char text[2048] = {};
        probe->Log(text, sizeof text);
        probe->Release();
        return text;
    }
    qwt::RecordingSite site;
};

TEST_F(GridEntries, MethodsRunByNameAndRefuseArgumentsTheyDoNotTake)
{
    long answer = -1;
    // Activate without arguments runs the primary verb in the control's window
    qwt::BuiltinTest::call(Invoke, {string_("ACTIVATE"), ulong_(0)}, &answer);
    EXPECT_EQ(answer, 1);
    EXPECT_NE(ServerLog().find("DoVerb 0\n"), std::string::npos) << ServerLog();
    // Copy takes no arguments: with a count it answers 0 and copies nothing
    qwt::BuiltinTest::call(Invoke, {string_("copy"), ulong_(1), null_of(OT_TYPE_ANY)}, &answer);
    EXPECT_EQ(answer, 0);
    // DoVerb needs an argument
    qwt::BuiltinTest::call(Invoke, {string_("DoVerb"), ulong_(0)}, &answer);
    EXPECT_EQ(answer, 0);
    // an unknown name does nothing and answers 0 as its value
    const OT_RETURN_VAL r = qwt::BuiltinTest::call(Invoke, {string_("Nosuch"), ulong_(0)}, &answer);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(as_int(r), 0);
    const OT_RETURN_VAL links = qwt::BuiltinTest::call(Invoke, {string_("UpdateLinksDialog"), ulong_(0)}, &answer);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(as_int(links), 0);  // an embedded object has no links
}

TEST_F(GridEntries, TheControlAnswersItsFourProperties)
{
    long answer = -1;
    g_property = "classlongname";
    OT_RETURN_VAL r = qwt::BuiltinTest::call(Property, {}, &answer);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(text(r), QWS_CHART_TYPE);
    g_property = "ObjectData";
    r = qwt::BuiltinTest::call(Property, {}, &answer);
    EXPECT_EQ(answer, 1);
    const std::string bytes = blob(r);
    ASSERT_GT(bytes.size(), 512u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xD0\xCF\x11\xE0", 4));
    g_property = "LinkItem";
    r = qwt::BuiltinTest::call(Property, {}, &answer);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(text(r), "");  // embedded: no link
    g_property = "Width";
    qwt::BuiltinTest::call(Property, {}, &answer);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(QWROI_ControlGetPropertyForRF(nullptr, s(), "LinkItem"), 0);
}

} // namespace
