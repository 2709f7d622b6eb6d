// The routine tables qwcore.dll hands out through its registration exports, against the numbers
// the system fixes: row 0, the class entries and their codes, each class's rows, stubs, named rows
// and bodies, the runs and stored orders of the grid classes; then the row descriptors against the
// description as the library builder reads it, and the binding of every row (each stub's entry an
// export of its library, each named function an export of qwcore.dll or a placeholder).
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "sysclasses/sysclasses.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/sysclasses/dll_session.h"

namespace {

using Registration = void(QWAPI*)(obthis*, unsigned long, const VTABLE_INFO**);

struct Module {
    const VTABLE_INFO* info = nullptr;
    const SC_ROW_DESCRIPTOR* rows = nullptr;  // row 1 on
    unsigned long count = 0;
};

Module module_of(obthis* s, Registration registration, long id)
{
    Module m;
    registration(s, 7, &m.info);
    m.rows = sc_module_descriptors(id, &m.count);
    return m;
}

class Tables : public ::testing::Test {
protected:
    sctest::DllSession session{1};
};

// Per class of the system type group: its rows, stubs, named rows and bodies.
struct Summary {
    unsigned short code;
    unsigned rows, stubs, named, bodies;
};
const Summary kSummary[] = {
    {16480, 17, 0, 17, 0},   {16486, 2, 0, 2, 0},     {16487, 2, 0, 2, 0},     {16488, 10, 0, 10, 0},
    {16491, 7, 0, 7, 0},     {16492, 2, 0, 2, 0},     {16498, 357, 347, 10, 0}, {16499, 224, 218, 4, 2},
    {16500, 68, 0, 68, 0},   {16501, 4, 2, 2, 0},     {16502, 6, 0, 6, 0},     {16507, 23, 0, 23, 0},
    {16508, 25, 0, 23, 2},   {16509, 17, 0, 15, 2},   {16510, 21, 0, 19, 2},   {16511, 10, 0, 8, 2},
    {16515, 2, 0, 2, 0},     {16516, 199, 192, 7, 0}, {16517, 2, 0, 2, 0},     {16521, 7, 6, 0, 1},
    {16522, 2, 0, 1, 1},     {16523, 24, 0, 24, 0},   {16524, 5, 0, 5, 0},     {16525, 338, 338, 0, 0},
    {16527, 3, 0, 3, 0},     {16529, 1, 0, 1, 0},     {16531, 19, 0, 19, 0},   {16532, 5, 0, 5, 0},
    {16534, 42, 0, 42, 0},   {16535, 1, 0, 1, 0},     {16536, 5, 0, 5, 0},     {16538, 19, 0, 19, 0},
    {16540, 12, 0, 12, 0},   {16541, 29, 0, 29, 0},   {16547, 119, 117, 2, 0}, {16549, 14, 0, 14, 0},
    {16551, 21, 0, 21, 0},   {16553, 32, 0, 32, 0},   {16554, 3, 0, 3, 0},     {16556, 1, 0, 1, 0},
    {16557, 7, 0, 7, 0},     {16565, 2, 0, 1, 1},     {16566, 25, 0, 25, 0},   {16567, 8, 0, 8, 0},
    {16568, 18, 0, 18, 0},   {16569, 417, 0, 417, 0}, {16571, 12, 0, 12, 0},   {16573, 21, 0, 19, 2},
    {16574, 4, 0, 4, 0},     {16575, 3, 0, 3, 0},     {16576, 9, 0, 9, 0},     {16577, 15, 0, 15, 0},
    {16579, 12, 0, 12, 0},   {16580, 13, 0, 12, 1},   {16581, 2, 0, 2, 0},     {16582, 8, 0, 8, 0},
    {16583, 3, 0, 3, 0},     {16584, 2, 0, 2, 0},     {16585, 6, 0, 6, 0},     {16586, 3, 0, 3, 0},
    {16587, 3, 0, 3, 0},     {16588, 3, 0, 3, 0},     {16589, 10, 0, 9, 1},    {16591, 10, 0, 9, 1},
    {16606, 12, 0, 12, 0},   {16607, 2, 0, 2, 0},     {16608, 2, 0, 2, 0},     {16610, 5, 0, 5, 0},
    {16611, 7, 0, 7, 0},     {16614, 3, 0, 2, 1},     {16615, 6, 0, 5, 1},     {16616, 10, 0, 9, 1},
    {16617, 20, 0, 18, 2},   {16618, 5, 0, 3, 2},     {16619, 5, 0, 3, 2},     {16620, 2, 0, 1, 1},
    {16621, 4, 0, 0, 4},     {16623, 8, 0, 6, 2},     {16625, 6, 0, 4, 2},     {16626, 8, 0, 6, 2},
    {16627, 3, 0, 3, 0},     {16628, 16, 0, 14, 2},   {16629, 2, 0, 0, 2},     {16631, 2, 0, 1, 1},
};

// The routine indices of a class's rows in stored order.
std::vector<unsigned> routines(const VTABLE_INFO& info, const VTABLE_INFO_CLASS& c)
{
    std::vector<unsigned> out;
    for (unsigned long r = c.first; r < c.end; ++r) {
        VTABLE_INFO_ENTRY row;
        memcpy(&row, &info.rows[r], sizeof row);
        out.push_back(row.routine);
    }
    return out;
}

std::vector<unsigned> run(unsigned first, unsigned last)
{
    std::vector<unsigned> out;
    for (unsigned i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}

std::vector<unsigned> operator+(std::vector<unsigned> a, const std::vector<unsigned>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Tables, TheSystemTypeGroupsModule)
{
    const Module m = module_of(session, getVtableInfo__typedef, qw::sysclasses::SC_MODULE_TYPEDEF);
    ASSERT_NE(m.info, nullptr);
    VTABLE_INFO_ENTRY row0;
    memcpy(&row0, &m.info->rows[0], sizeof row0);
    EXPECT_EQ(row0.routine, 0);
    EXPECT_EQ(row0.implementation, nullptr);

    // 177 entries from 0x4060 to 0x411D without the 13 enumeration codes, each run after the
    // previous one from row 1.
    const std::set<unsigned> gaps = {0x40B0, 0x40B1, 0x40B2, 0x40B3, 0x40C2, 0x40D8, 0x40D9,
                                     0x40DA, 0x40DB, 0x40DC, 0x40DD, 0x411B, 0x411C};
    std::map<unsigned, const VTABLE_INFO_CLASS*> by_code;
    unsigned long next = 1, index = 0, empty = 0, highest = 0;
    for (unsigned code = 0x4060; code <= 0x411D; ++code) {
        if (gaps.count(code))
            continue;
        const VTABLE_INFO_CLASS& c = m.info->classes[index++];
        ASSERT_EQ(c.class_code, code);
        EXPECT_EQ(c.first, next) << code;
        EXPECT_EQ(c.end, c.first + c.count) << code;
        EXPECT_EQ(c.reserved, 0u);
        next = c.end;
        empty += c.count == 0;
        by_code[code] = &c;
        for (unsigned r : routines(*m.info, c))
            highest = std::max<unsigned long>(highest, r);
    }
    EXPECT_EQ(index, 177u);
    EXPECT_EQ(empty, 93u);
    EXPECT_EQ(next, 2445u);
    EXPECT_EQ(highest, 440u);

    // The kinds of every class's rows, from the descriptors in the same order.
    ASSERT_EQ(m.count, 2444u);
    std::map<unsigned, Summary> counted;
    for (unsigned long i = 0; i < m.count; ++i) {
        Summary& s = counted[m.rows[i].class_code];
        ++s.rows;
        s.stubs += m.rows[i].kind == 'S';
        s.named += m.rows[i].kind == 'N' || m.rows[i].kind == 'P';
        s.bodies += m.rows[i].kind == 'B';
    }
    ASSERT_EQ(counted.size(), std::size(kSummary));
    for (const Summary& want : kSummary) {
        SCOPED_TRACE(want.code);
        const Summary& got = counted[want.code];
        EXPECT_EQ(got.rows, want.rows);
        EXPECT_EQ(got.stubs, want.stubs);
        EXPECT_EQ(got.named, want.named);
        EXPECT_EQ(got.bodies, want.bodies);
        EXPECT_EQ(by_code[want.code]->count, want.rows);
    }

    // The runs the grid classes fix, in stored order.
    const VTABLE_INFO_CLASS& grid = m.info->classes[18];
    EXPECT_EQ(grid.class_code, 0x4072);
    EXPECT_EQ(grid.count, 357u);
    EXPECT_EQ(grid.first, 41u);
    EXPECT_EQ(grid.end, 398u);
    EXPECT_EQ(routines(*m.info, grid), run(84, 440));
    const VTABLE_INFO_CLASS& graph = *by_code[16525];
    EXPECT_EQ(graph.first, 1037u);
    EXPECT_EQ(graph.end, 1375u);
    EXPECT_EQ(routines(*m.info, graph), run(62, 399));
    EXPECT_EQ(routines(*m.info, *by_code[16499]), run(21, 22) + run(36, 255) + run(0, 1));
    EXPECT_EQ(routines(*m.info, *by_code[16501]), run(21, 24));
    EXPECT_EQ(routines(*m.info, *by_code[16516]), run(19, 217));
    EXPECT_EQ(routines(*m.info, *by_code[16521]), run(26, 26) + run(21, 25) + run(1, 1));
    EXPECT_EQ(routines(*m.info, *by_code[16522]), run(21, 21) + run(1, 1));
    EXPECT_EQ(routines(*m.info, *by_code[16547]), run(50, 101) + run(124, 190));
    EXPECT_EQ(routines(*m.info, *by_code[16569]), run(0, 416));
}

TEST_F(Tables, TheSmallGroupsModules)
{
    struct Case {
        Registration registration;
        long id;
        unsigned short code;
        std::vector<unsigned> routines;
    } cases[] = {{getVtableInfo___qw_default_application, qw::sysclasses::SC_MODULE_DEFAULT_APPLICATION, 0x8007, {0, 1}},
                 {getVtableInfo_plugincontextkeyword, qw::sysclasses::SC_MODULE_CONTEXT_KEYWORDS, 0x8001, {22}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Module m = module_of(session, c.registration, c.id);
        ASSERT_NE(m.info, nullptr);
        const VTABLE_INFO_CLASS& entry = m.info->classes[0];
        EXPECT_EQ(entry.class_code, c.code);
        EXPECT_EQ(entry.first, 1u);
        EXPECT_EQ(entry.count, c.routines.size());
        EXPECT_EQ(routines(*m.info, entry), c.routines);
        for (unsigned long i = 0; i < m.count; ++i)
            EXPECT_EQ(m.rows[i].kind, 'B');
    }
}

// The descriptors follow the description row by row, and every row is bound to something that
// is there: a stub's entry in its library, a named function in qwcore.dll or on the placeholders.
TEST_F(Tables, RowsFollowTheDescriptionAndAreBound)
{
    const std::vector<qwlib::NativeModule> modules = qwlib::native_modules();
    HMODULE core = GetModuleHandleA("qwcore.dll");
    HMODULE grid = LoadLibraryA("qwrfeng.dll");
    HMODULE rtc = LoadLibraryA("qwrtc90.dll");
    ASSERT_TRUE(core && grid && rtc);
    std::set<void*> stubs;
    for (long id = 0; id < qw::sysclasses::SC_MODULE_COUNT; ++id) {
        SCOPED_TRACE(modules[id].symbol);
        unsigned long count = 0;
        const SC_ROW_DESCRIPTOR* rows = sc_module_descriptors(id, &count);
        Module m;
        if (id == qw::sysclasses::SC_MODULE_TYPEDEF)
            m = module_of(session, getVtableInfo__typedef, id);
        unsigned long i = 0;
        for (const qwlib::NativeClass& c : modules[id].classes)
            for (const qwlib::NativeRow& r : c.rows) {
                ASSERT_LT(i, count);
                const SC_ROW_DESCRIPTOR& d = rows[i];
                EXPECT_EQ(d.class_code, c.code);
                EXPECT_EQ(d.routine, r.vtable);
                EXPECT_EQ(std::string(d.name), r.entry);
                EXPECT_EQ(std::string(d.library), r.lib);
                const bool exported = r.entry.size() && GetProcAddress(core, r.entry.c_str()) != nullptr;
                switch (r.kind) {
                case 'S': {
                    EXPECT_EQ(d.kind, 'S');
                    EXPECT_NE(GetProcAddress(r.lib == "qwrtc90.dll" ? rtc : grid, r.entry.c_str()), nullptr) << r.entry;
                    if (m.info) {
                        VTABLE_INFO_ENTRY row;
                        memcpy(&row, &m.info->rows[i + 1], sizeof row);
                        EXPECT_TRUE(stubs.insert(reinterpret_cast<void*>(row.implementation)).second) << r.entry;
                    }
                    break;
                }
                case 'N':
                    EXPECT_EQ(d.kind, exported ? 'N' : 'P') << r.entry;
                    break;
                default:
                    EXPECT_EQ(d.kind, 'B');
                    EXPECT_EQ(exported, !modules[id].name.empty()) << r.entry;
                }
                ++i;
            }
        EXPECT_EQ(i, count);
    }
    EXPECT_EQ(stubs.size(), 1220u);
    // The global functions' routine 381 has a row, and it is the placeholder's.
    unsigned long count = 0;
    const SC_ROW_DESCRIPTOR* rows = sc_module_descriptors(qw::sysclasses::SC_MODULE_TYPEDEF, &count);
    bool found = false;
    for (unsigned long i = 0; i < count; ++i)
        if (rows[i].class_code == 16569 && rows[i].routine == 381)
            found = rows[i].kind == 'P';
    EXPECT_TRUE(found);
    FreeLibrary(rtc);
    FreeLibrary(grid);
}

}  // namespace
