// The grid event mask of grid control classes made with the library builder: a class that
// implements one grid event gets exactly that event's bit over the two base words, one that
// implements none the base words alone, one that implements all 39 every bit; the expected
// (event, word, bit) rows are written out here by hand. SetRowFocusIndicator without a grid
// window answers -1.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "builtins/windows/window_builtins.h"
#include "dlls/qwcore/wiring.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/windows/executable_session.h"

namespace {

struct Row {
    uint16_t event;
    int word;
    unsigned long bit;
};
constexpr Row kRows[] = {
    {182, 1, 0x40000000}, {183, 1, 0x20000000}, {184, 1, 0x10000000}, {185, 1, 0x08000000}, {186, 1, 0x04000000},
    {187, 1, 0x02000000}, {188, 1, 0x01000000}, {189, 1, 0x00800000}, {190, 1, 0x00400000}, {191, 1, 0x00200000},
    {192, 1, 0x00100000}, {193, 1, 0x00080000}, {194, 1, 0x00040000}, {195, 1, 0x00020000}, {196, 1, 0x00010000},
    {197, 1, 0x00008000}, {198, 1, 0x00004000}, {199, 1, 0x00002000}, {200, 1, 0x00001000}, {201, 1, 0x00000800},
    {202, 1, 0x00000400}, {203, 1, 0x00000200}, {204, 1, 0x00000100}, {206, 1, 0x00000040}, {207, 1, 0x00000020},
    {208, 1, 0x00000010}, {209, 1, 0x00000008}, {210, 1, 0x00000004}, {211, 1, 0x00000002}, {212, 1, 0x00000001},
    {213, 2, 0x80000000}, {215, 2, 0x40000000}, {216, 2, 0x20000000}, {217, 2, 0x10000000}, {220, 2, 0x02000000},
    {221, 2, 0x01000000}, {222, 2, 0x00800000}, {214, 2, 0x00400000}, {658, 2, 0x00200000},
};
constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];
constexpr unsigned long kFirstBase = 0x80000080, kSecondBase = 0x0C000000;
constexpr uint16_t kGridControlClass = 16498;
// Class ids: one per row from kFirstRowClass, then one without events and one with all of them.
constexpr uint16_t kFirstRowClass = 0x8001;
constexpr uint16_t kNoEventsClass = kFirstRowClass + kRowCount, kAllEventsClass = kNoEventsClass + 1;

class GridEventMask : public ::testing::Test {
protected:
    void SetUp() override
    {
        qw::qwcore::install_wiring();
        qwlib::Typedef t;
        t.cls("gapp", 0x8000).super(qwlib::kSysApplication);
        qwlib::Group g("gapp");
        g.glbsyms.push_back({"gapp", 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
        auto add = [&](const std::string& name, uint16_t id, const std::vector<uint16_t>& events) {
            qwlib::ClassBuilder cls = t.cls(name.c_str(), id).super(kGridControlClass);
            for (size_t k = 0; k < events.size(); ++k)
                cls.event(qwlib::system_event_name(kGridControlClass, events[k], "ue_" + std::to_string(k)), events[k]);
            g.glbsyms.push_back({name, 0xFFFF, 0, id, qwlib::kDeclClass});
        };
        std::vector<uint16_t> all;
        for (size_t k = 0; k < kRowCount; ++k) {
            add("g_row" + std::to_string(k), static_cast<uint16_t>(kFirstRowClass + k), {kRows[k].event});
            all.push_back(kRows[k].event);
        }
        add("g_none", kNoEventsClass, {});
        add("g_all", kAllEventsClass, all);
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        g.glbsyms.push_back({"application", 0xFFFF, 0, 0, qwlib::kRefClass});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        qwlib::Library lib;
        lib.add("gapp.apl", g.serialize());
        lib.add(qwlib::kObExeEntry, qwlib::ObExe("gapp.apl").serialize());
        ASSERT_TRUE(session.start(lib, "gridmask"));
        s = session.s;
    }
    void TearDown() override { session.stop(); }

    unsigned long handle(uint16_t id) const { return (static_cast<unsigned long>(id) << 16) | (session.app_class & 0xFFFF); }

    windowstest::ExecutableSession session;
    obthis* s = nullptr;
};

TEST_F(GridEventMask, EachImplementedEventAddsExactlyItsBit)
{
    for (size_t k = 0; k < kRowCount; ++k) {
        unsigned long first = 0, second = 0;
        ASSERT_EQ(FN_RowframeEventMask(s, handle(static_cast<uint16_t>(kFirstRowClass + k)), &first, &second), 1);
        EXPECT_EQ(first, kFirstBase | (kRows[k].word == 1 ? kRows[k].bit : 0)) << "event " << kRows[k].event;
        EXPECT_EQ(second, kSecondBase | (kRows[k].word == 2 ? kRows[k].bit : 0)) << "event " << kRows[k].event;
    }
}

TEST_F(GridEventMask, NoneAndAllOfTheEvents)
{
    unsigned long first = 0, second = 0;
    FN_RowframeEventMask(s, handle(kNoEventsClass), &first, &second);
    EXPECT_EQ(first, kFirstBase);
    EXPECT_EQ(second, kSecondBase);
    // Hand-summed: the first word's 31 bits beside 0x80 (a base bit) make it full; the second
    // word's nine bits and the two base bits fill its eleven high bits.
    FN_RowframeEventMask(s, handle(kAllEventsClass), &first, &second);
    EXPECT_EQ(first, 0xFFFFFFFFul) << std::hex << first;
    EXPECT_EQ(second, 0xFFE00000ul) << std::hex << second;
    // A class that cannot be found: the base words.
    FN_RowframeEventMask(s, handle(0x7FFF), &first, &second);
    EXPECT_EQ(first, kFirstBase);
    EXPECT_EQ(second, kSecondBase);
}

TEST_F(GridEventMask, NothingIsSentWithoutTheEngine)
{
    EXPECT_EQ(FN_RowframeSetEventMask(s, nullptr, nullptr), -1);
    OB_RTINST* grid = ob_create_obinst(s, handle(kAllEventsClass));
    ASSERT_NE(grid, nullptr);
    CTLDATA record = {};
    record.object = grid;
    EXPECT_EQ(FN_RowframeSetEventMask(s, &record, nullptr), -1) << "no engine is loaded";
    // SetRowFocusIndicator on a grid control without a grid window.
    ob_set_curr_rtinst_and_return(s, grid);
    OT_DATA_NODE args[] = {{1, OT_FLAGS_INLINE16, OT_TYPE_INT}};
    ot_set_arglist(s, args, nullptr);
    EXPECT_EQ(fnSetRowFocusIndicator(s, 1), 1);
    ob_unset_curr_rtinst_and_return(s);
    unsigned short group = 0;
    const OT_DATA_NODE result = ot_take_return_val(s, &group)->node;
    EXPECT_EQ(static_cast<short>(result.data & 0xFFFF), -1);
    EXPECT_FALSE(ot_node_is_null(&result));
}

}  // namespace
