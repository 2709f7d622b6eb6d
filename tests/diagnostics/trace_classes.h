/* Fixture of the tests of the trace script classes: the information-query fixture's group "app"
 * (app, n_user with routines of every signature shape, u_grid, n_child) over the runtime's own
 * system type group, trace files made by hand that name it, and calls of the classes' routines as
 * the interpreter makes them. */
#ifndef QW_TESTS_DIAGNOSTICS_TRACE_CLASSES_H
#define QW_TESTS_DIAGNOSTICS_TRACE_CLASSES_H

#include "tests/ide/fixture.h"

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "diagnostics/trace/trace_format.h"
#include "interpreter/interpreter.h"
#include "tests/diagnostics/trace_bytes.h"
#include "values/values.h"
#include "tests/support/routine_call.h"

namespace traceclasses {

using Routine = qwt::NativeRoutine;
using tracetest::Bytes;

// The trace group ids the files use for the system type group and for "app".
constexpr unsigned short kTypedefGroup = 0, kAppGroup = 3;

class TraceClassTest : public idetest::QueryTest {
protected:
    void customise(qwlib::Typedef& t) override
    {
        qwlib::ClassBuilder b(t, slot_of(t, kUser));
        b.function("of_compute", qwlib::T_LONG)
            .arg("al_value", qwlib::T_LONG)
            .arg("as_text", qwlib::T_STRING, 2)
            .code("SM_RETURN 0 0")
            .function("of_none", 0)
            .code("SM_RETURN 0 0")
            .function("of_read", qwlib::T_STRING)
            .arg("as_only", qwlib::T_STRING, 6)
            .code("SM_RETURN 0 0")
            .event("ue_go", qwlib::kNoEvent)
            .code("SM_RETURN 0 0")
            // progress answers: go on, and skip the activity just read
            .function("of_go_on", qwlib::T_BOOL)
            .arg("al_now", qwlib::T_LONG)
            .arg("al_total", qwlib::T_LONG)
            .code("SM_PUSH_CONST_BOOL 1\n SM_RETURN 1 0")
            // a routine of two lines, for traced runs
            .function("of_steps", qwlib::T_BOOL)
            .arg("al_now", qwlib::T_LONG)
            .arg("al_total", qwlib::T_LONG)
            .code(".line 5\n SM_PUSH_CONST_BOOL 1\n .line 6\n SM_RETURN 1 0")
            .function("of_skip", qwlib::T_BOOL)
            .arg("al_now", qwlib::T_LONG)
            .arg("al_total", qwlib::T_LONG)
            .code("SM_PUSH_CONST_BOOL 0\n SM_RETURN 1 0");
    }
    void SetUp() override
    {
        QueryTest::SetUp();
        file = folder + "run.trc";
        for (unsigned short vt = 0; vt < 400; ++vt) {
            unsigned long count = 0, access = 0, obsolete = 0, is_event = 0, inherited = 0;
            unsigned short event_id = 0;
            const char *name = nullptr, *ret = nullptr, *dll = nullptr;
            OB_PROTOARG_INFO* args = ob_get_proto_info(s(), handle(kUser), vt, &count, &name, &ret, &access, &dll,
                                                       &obsolete, &event_id, &is_event, &inherited);
            if (name && !inherited)
                vtables[name] = vt;
            if (args)
                ob_free_memory(s(), args);
        }
    }
    static size_t slot_of(qwlib::Typedef& t, unsigned short id)
    {
        for (size_t i = 0; i < t.slots.size(); ++i)
            if (t.slots[i].class_id == id && t.slots[i].present)
                return i;
        return 0;
    }

    // A closed file: the records given, then a group table naming the system type group and
    // "app.apl", and a library table naming the group's library (or the libraries given).
    std::string closed_file(const Bytes& records, uint32_t activities, uint64_t ticks_per_second = 1000,
                            uint64_t skew = 0, uint32_t timer = OB_TIMER_CLOCK,
                            std::vector<std::string> libraries = {})
    {
        if (libraries.empty())
            libraries.push_back(path);
        const uint32_t group_table = 168 + static_cast<uint32_t>(records.b.size());
        Bytes t;
        t.u16(kTypedefGroup).u32(1).text("_typedef.grp");
        t.u16(kAppGroup).u32(2).text("app.apl");
        const uint32_t library_table = group_table + static_cast<uint32_t>(t.b.size());
        for (const std::string& l : libraries)
            t.text(l);
        Bytes h;
        h.field("QWTRACE").field("INTEL 01 193").field("payroll");
        h.u32(0).u32(group_table).u32(library_table).u32(static_cast<uint32_t>(libraries.size())).u32(2).u32(5);
        h.u64(ticks_per_second).u64(skew).u32(timer).u32(activities);
        for (int i = 0; i < 6; ++i)
            h.u32(0);
        return h.b + records.b + t.b;
    }
    void write(const std::string& bytes, const std::string& name = "")
    {
        std::ofstream f(name.empty() ? file : name, std::ios::binary | std::ios::trunc);
        f << bytes;
    }
    // The class word of a class of "app" in the files.
    static uint32_t app_class(unsigned short class_id)
    {
        return (static_cast<uint32_t>(class_id) << 16) | kAppGroup;
    }

    // A new instance of a system class by its name.
    OB_RTINST* make(const char* class_name)
    {
        OT_DATA_NODE made = {};
        EXPECT_EQ(ob_create_object_using(s(), &made, nullptr, class_name), 0) << class_name;
        return ot_node_is_null(&made) ? nullptr : static_cast<OB_RTINST*>(ot_node_ptr(&made));
    }
    // Calls a routine as the interpreter does, on the object, with the arguments.
    OT_RETURN_VAL call(Routine routine, OB_RTINST* on, std::vector<OT_DATA_NODE> args = {})
    {
        return qwt::call_routine(s(), routine, on, std::move(args));
    }
    static bool is_null(const OT_RETURN_VAL& r) { return (r.node.flags & OT_FLAG_NULL) != 0; }
    static long result(const OT_RETURN_VAL& r)
    {
        EXPECT_EQ(r.node.type, OB_TRACE_RESULT_TYPE);
        return is_null(r) ? -1 : static_cast<long>(r.node.data);
    }
    static std::string text(const OT_RETURN_VAL& r)
    {
        EXPECT_EQ(r.node.type, OT_TYPE_STRING);
        const char* p = reinterpret_cast<const char*>(r.node.data);
        return p && !is_null(r) ? p : "<null>";
    }
    static OB_RTINST* object(const OT_RETURN_VAL& r)
    {
        return is_null(r) ? nullptr : reinterpret_cast<OB_RTINST*>(r.node.data);
    }
    static std::string decimal_text(const PSH_DEC* d)
    {
        char buffer[64] = "";
        if (d)
            ConvDecimalToAscii(buffer, d);
        return d ? buffer : "<null>";
    }
    static std::string seconds(const OT_RETURN_VAL& r)
    {
        EXPECT_EQ(r.node.type, OT_TYPE_DEC);
        return is_null(r) ? "<null>" : decimal_text(reinterpret_cast<const PSH_DEC*>(r.node.data));
    }
    static OT_DATA_NODE text_arg(const char* t)
    {
        return {reinterpret_cast<unsigned long>(t), OT_FLAGS_APART, OT_TYPE_STRING};
    }
    static OT_DATA_NODE null_text_arg()
    {
        return {0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL), OT_TYPE_STRING};
    }
    // Fields of an activity object.
    std::string text_field(OB_RTINST* o, unsigned long i)
    {
        OT_DATA_NODE* n = ob_get_field_data(s(), o, i);
        const char* p = n && !ot_node_is_null(n) ? static_cast<const char*>(ot_get_valptr(s(), n)) : nullptr;
        return p ? p : "<null>";
    }
    std::string seconds_field(OB_RTINST* o, unsigned long i)
    {
        OT_DATA_NODE* n = ob_get_field_data(s(), o, i);
        return n && !ot_node_is_null(n) ? decimal_text(static_cast<const PSH_DEC*>(ot_get_valptr(s(), n)))
                                        : "<null>";
    }
    std::string class_of(OB_RTINST* o)
    {
        const char* n = o ? ob_get_obinst_class_name(s(), o) : nullptr;
        return n ? n : "<none>";
    }

    // The objects a list routine assigns to its by-reference array argument (after it the extra
    // arguments), and the routine's trace result.
    std::vector<OB_RTINST*> list(Routine routine, OB_RTINST* on, long* answer = nullptr,
                                 std::vector<OT_DATA_NODE> extra = {})
    {
        OT_DATA_NODE variable = {0, static_cast<unsigned short>(OT_FLAGS_ARRAY | OT_FLAG_NULL), OT_TYPE_ANY};
        OT_REFPAK* pack = ot_build_simple_refpak(s(), &variable, OB_NO_GROUP);
        std::vector<OT_DATA_NODE> args = {{reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, OT_TYPE_ANY}};
        args.insert(args.end(), extra.begin(), extra.end());
        const long r = result(call(routine, on, args));
        if (answer)
            *answer = r;
        std::vector<OB_RTINST*> out;
        auto* array = ot_node_is_null(&variable) ? nullptr : static_cast<OB_NARRAY*>(ot_node_ptr(&variable));
        for (unsigned long i = 0; array && i < ob_narray_item_count(array); ++i) {
            auto* item = static_cast<OT_DATA_NODE*>(ob_narray_item(s(), array, i, false));
            out.push_back(item && !ot_node_is_null(item) ? static_cast<OB_RTINST*>(ot_node_ptr(item)) : nullptr);
        }
        qwstg_fee(s()->storage, pack);
        return out;
    }
    static OT_DATA_NODE int_arg(long v)
    {
        return {static_cast<unsigned long>(v) & 0xFFFF, OT_FLAGS_INLINE16, OT_TYPE_INT};
    }
    static OT_DATA_NODE long_arg(long v)
    {
        return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG};
    }
    static double real(const OT_RETURN_VAL& r)
    {
        EXPECT_EQ(r.node.type, OT_TYPE_DOUBLE);
        double d = 0;
        std::memcpy(&d, r.buffer, sizeof d);
        return d;
    }

    std::string file;
    std::map<std::string, unsigned short> vtables;
};

}  // namespace traceclasses

#endif
