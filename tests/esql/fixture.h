// A script session with the runtime's wiring, transaction objects of the test's own (instances
// with the transaction's fields), description areas of the system class (from the runtime's own
// type group), the recording driver, the runtime errors raised, and the message box answered for
// the fixture's whole life.
#ifndef QW_TESTS_ESQL_FIXTURE_H
#define QW_TESTS_ESQL_FIXTURE_H

#include <gtest/gtest.h>

#include <ctype.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "database/esql/esql.h"
#include "dlls/qwcore/wiring.h"
#include "objects/groups/groups.h"
#include "objects/instances/local/local.h"
#include "standins/db/recording_driver.h"
#include "tests/database/fixture.h"
#include "tests/support/pcode_asm.h"
#include "tests/support/test_instance.h"

namespace esqltest {

/* The recording driver's test entries (tests/database). */
using Recorder = dbtest::Recorder;

/* A statement descriptor to be laid out in the group's constant pool. Host variables of the text
 * are written ":name"; their position pairs are found in the text. */
struct Sql {
    Sql(std::string statement = "") : text(std::move(statement)) {}
    std::string text;
    std::vector<uint16_t> flags;  // per host variable (1: an indicator follows, 2: release)
    std::string name;             // cursor or procedure
    bool dynamic = false;         // the transaction operand is a staging area
    uint16_t direction = 0;
    uint16_t columns = 0;
    uint32_t scope = 0;
    std::shared_ptr<Sql> proper;  // SELECT: the statement proper
};

/* The position pairs of the ":name" host variables of a text (outside quotes). */
inline std::vector<std::pair<uint16_t, uint16_t>> positions_of(const std::string& text)
{
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
    char open = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (open) {
            if (c == open)
                open = 0;
        } else if (c == '\'' || c == '"') {
            open = c;
        } else if (c == ':' && i + 1 < text.size() && (isalnum(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '_')) {
            size_t end = i + 1;
            while (end < text.size() && (isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                ++end;
            pairs.push_back({static_cast<uint16_t>(i), static_cast<uint16_t>(end)});
            i = end - 1;
        }
    }
    return pairs;
}

/* An object with the given number of fields: strings null except where the test sets them. */
struct Object : qwt::TestInstance {
    explicit Object(size_t fields) : qwt::TestInstance(nullptr, fields) {}
};

class EsqlTest : public ::testing::Test {
protected:
    static int QWAPI answer_box(const char*, const char*, unsigned int) { return IDOK; }
    static OB_RTINST* record_error(obthis*, RT_ERROR_STRUCT* record, const char*)
    {
        raised().push_back(record->number);
        return nullptr;
    }
    static std::vector<long>& raised()
    {
        static std::vector<long> numbers;
        return numbers;
    }

    EsqlTest() : previous_box_(osSetMessageBoxHook(answer_box))
    {
        static const bool wired = (qw::qwcore::install_wiring(), true);
        (void)wired;
        RT_HOOKS h = rt_hooks();
        h.create_error_exception = record_error;
        saved_hooks_ = rt_exchange_hooks(h);
        raised().clear();
    }
    ~EsqlTest() override
    {
        rtdb_disconnect_all(s);
        s.get()->transaction_pool = nullptr;
        if (tst.module)
            tst.reset();
        // Each destroy that ends at call depth 0 may collect: the others stay held until theirs.
        for (const auto& held : system_objects_)
            ob_destroy_obinst(s, static_cast<OB_RTINST*>(*held));
        system_objects_.clear();
        objects_.clear();
        rt_exchange_hooks(saved_hooks_);
        osSetMessageBoxHook(previous_box_);
    }
    void SetUp() override
    {
        ASSERT_TRUE(tst.load()) << "qwTST90.dll beside the test";
        tst.reset();
    }

    /* A transaction object: dbms, DBParm and the log-in values set, autocommit as given. */
    OB_RTINST* transaction(const char* dbms = "TST", const char* dbparm = "", long autocommit = 0)
    {
        Object* t = object(16);
        for (unsigned long f : {RTDB_TR_CODE, RTDB_TR_ROWS, RTDB_TR_NATIVE})
            t->fields[f] = OT_DATA_NODE{0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
        t->fields[RTDB_TR_AUTOCOMMIT] = OT_DATA_NODE{static_cast<unsigned long>(autocommit), OT_FLAGS_INLINE16, OT_TYPE_BOOL};
        set_text(t, RTDB_TR_DBMS, dbms);
        set_text(t, RTDB_TR_DBPARM, dbparm);
        set_text(t, RTDB_TR_LOGIN_A, "server");
        set_text(t, RTDB_TR_LOGIN_B, "logid");
        set_text(t, RTDB_TR_LOGIN_C, "logpass");
        return t;
    }
    Object* object(size_t fields)
    {
        objects_.push_back(std::make_unique<Object>(fields));
        for (auto& f : objects_.back()->fields)
            f = OT_DATA_NODE{0, OT_FLAGS_NULL_APART, OT_TYPE_STRING};
        return objects_.back().get();
    }
    /* A staging area (field 3 holds an object). */
    Object* staging()
    {
        Object* sa = object(4);
        sa->fields[RTDB_SA_MARKERS] = OT_DATA_NODE{0, OT_FLAGS_INLINE16, OT_TYPE_INT};
        sa->fields[RTDB_SA_TRANSACTION] = OT_DATA_NODE{0, kNullObjectFlags, kSomeClass};
        return sa;
    }
    /* An object of a system class, made from the runtime's own type group (opened from the built
     * runtime by full path: "qwcore.dll" names the test itself). */
    OB_RTINST* system_object(unsigned short code)
    {
        if (!system_group_open_) {
            char module[MAX_PATH];
            EXPECT_NE(GetFullPathNameA("qwcore.dll", MAX_PATH, module, nullptr), 0u);
            EXPECT_EQ(ob_open_typedef_group(s, module, "_typedef.grp", 0), 1);
            system_group_open_ = true;
        }
        OB_RTINST* o = nullptr;
        EXPECT_EQ(ob_instantiate_system_object(s, code, &o), 0);
        if (o) {
            // A collection (any call or destroy that ends at call depth 0) takes an instance
            // nothing refers to: the fixture's slot refers to it until the fixture goes.
            system_objects_.push_back(std::make_unique<void*>(o));
            o->addReference(system_objects_.back().get(), 0, "esql_fixture", __LINE__);
        }
        return o;
    }
    /* A description area of the system class: its counts in 1 and 15, its types and values in the
     * array fields the class declares. */
    OB_RTINST* area() { return system_object(kDescriptionArea); }
    static constexpr unsigned short kDescriptionArea = 16502, kTransactionClass = 16501;
    /* The parameter-type codes an area's type array holds, item by item. */
    std::vector<long> array_codes(OB_RTINST* da, unsigned long field)
    {
        std::vector<long> codes;
        unsigned long count = 0;
        OB_NARRAY* a = ob_get_array_field(s, da, field, &count);
        for (unsigned long i = 1; a && i <= count; ++i)
            codes.push_back(static_cast<short>(ob_array_index(s, a, i, nullptr)->data & 0xFFFF));
        return codes;
    }
    static constexpr unsigned short kNullObjectFlags = 0x0D01, kSomeClass = 0x4001;
    void set_text(OB_RTINST* o, unsigned long field, const char* text)
    {
        ob_set_ptr_field(s, o, field, qwstg_strdup(s.get()->storage, text, nullptr));
    }
    std::string text(OB_RTINST* o, unsigned long field)
    {
        const char* t = static_cast<const char*>(ob_get_ptr_field(s, o, field));
        return t ? t : "(null)";
    }
    long code(OB_RTINST* t) { return ob_get_long_field(s, t, RTDB_TR_CODE); }
    long native(OB_RTINST* t) { return ob_get_long_field(s, t, RTDB_TR_NATIVE); }
    long rows(OB_RTINST* t) { return ob_get_long_field(s, t, RTDB_TR_ROWS); }
    std::string err(OB_RTINST* t) { return text(t, RTDB_TR_TEXT); }

    /* The decimal address of an object, as a long constant of a listing. */
    static std::string ref_text(const void* p) { return std::to_string(reinterpret_cast<unsigned long>(p)) + "L"; }
    /* Runs an SQL instruction listing in a routine that returns 1. */
    qwt::RunResult sql(const std::string& listing)
    {
        return qwt::run(s, listing + "\n SM_PUSH_CONST_INT 1\n SM_RETURN 1 0");
    }
    /* One transaction statement (SM_DBSTART, SM_DBSTOP, SM_DBCOMMIT, SM_DBROLLBACK) on t. */
    qwt::RunResult statement(const char* opcode, OB_RTINST* t)
    {
        return sql("SM_PUSH_CONST_REF " + ref_text(t) + "\n " + opcode);
    }

    /* Lays a descriptor (and its statement proper) out in the group's pool: its reference. */
    unsigned long add(const Sql& d)
    {
        std::vector<unsigned char> bytes(2 * kRecord, 0);
        auto put32 = [&](size_t at, uint32_t v) { memcpy(&bytes[at], &v, 4); };
        auto put16 = [&](size_t at, uint16_t v) { memcpy(&bytes[at], &v, 2); };
        struct Fixup {
            size_t at, local;
        };
        std::vector<Fixup> fixups;
        auto append = [&](const void* data, size_t size) {
            const size_t local = bytes.size();
            bytes.insert(bytes.end(), static_cast<const unsigned char*>(data),
                         static_cast<const unsigned char*>(data) + size);
            return local;
        };
        auto record = [&](const Sql& r, size_t at) {
            const auto pairs = positions_of(r.text);
            std::vector<uint16_t> words;
            for (auto& p : pairs) {
                words.push_back(p.first);
                words.push_back(p.second);
            }
            if (!words.empty())
                fixups.push_back({at + 16, append(words.data(), words.size() * 2)});
            std::vector<uint16_t> flags = r.flags;
            if (!flags.empty())
                fixups.push_back({at + 4, append(flags.data(), flags.size() * 2)});
            fixups.push_back({at + 24, append(r.text.c_str(), r.text.size() + 1)});
            if (!r.name.empty())
                fixups.push_back({at + 12, append(r.name.c_str(), r.name.size() + 1)});
            put32(at + 28, r.dynamic ? 0x0000FFFFu : 0);
            put16(at + 36, r.direction);
            put16(at + 44, r.columns);
            put32(at + 48, r.scope);
        };
        record(d, 0);
        if (d.proper) {
            record(*d.proper, kRecord);
            fixups.push_back({8, kRecord});
        }
        const unsigned long reference = ob_set_const(s, s.group(), bytes.data(), OB_MAP_DB_STATEMENT, 1,
                                                     static_cast<unsigned long>(bytes.size()));
        EXPECT_NE(reference, OB_CONPOOL_REFUSED);
        auto* base = static_cast<unsigned char*>(ob_get_const(s, s.group(), reference));
        const uint32_t origin = static_cast<uint32_t>(reference);
        for (const Fixup& f : fixups) {
            const uint32_t v = origin + static_cast<uint32_t>(f.local);
            memcpy(base + f.at, &v, 4);
        }
        return reference;
    }
    /* Host-variable values. */
    OT_DATA_NODE str(const char* text)
    {
        return {reinterpret_cast<unsigned long>(qwstg_strdup(s.get()->storage, text, s.get()->lvalue_pool)),
                OT_FLAGS_APART, OT_TYPE_STRING};
    }
    static OT_DATA_NODE lng(long v) { return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
    static OT_DATA_NODE integer(long v, unsigned short type = OT_TYPE_INT)
    {
        return {static_cast<unsigned long>(v) & 0xFFFF, OT_FLAGS_INLINE16, type};
    }
    static OT_DATA_NODE null_of(unsigned short type) { return {0, OT_FLAGS_NULL_APART, type}; }
    template <class T>
    OT_DATA_NODE apart(const T& value, unsigned short type)
    {
        void* p = qwstg_alc(s.get()->storage, sizeof(T), s.get()->lvalue_pool);
        memcpy(p, &value, sizeof(T));
        // A decimal keeps its places (the "no places" modifier).
        const unsigned short modifier = type == OT_TYPE_DEC ? OT_DEC_NO_PLACES << OT_MODIFIER_SHIFT : 0;
        return {reinterpret_cast<unsigned long>(p), static_cast<unsigned short>(OT_FLAGS_APART | modifier), type};
    }
    /* An output variable: its node, and the reference the statement writes through. */
    struct Out {
        OT_DATA_NODE value;
        OT_DATA_NODE ref;
    };
    Out* out(unsigned short type, OT_DATA_NODE initial = {})
    {
        outs_.push_back(std::make_unique<Out>());
        Out* o = outs_.back().get();
        o->value = initial.flags ? initial : OT_DATA_NODE{0, OT_FLAGS_NULL_APART, type};
        o->value.type = type;
        OT_REFPAK* pack = ot_build_simple_refpak(s, &o->value, OB_NO_GROUP);
        o->ref = {reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, type};
        return o;
    }
    std::string out_text(const Out* o)
    {
        return ot_node_is_null(&o->value) ? "(null)" : static_cast<const char*>(ot_node_ptr(&o->value));
    }

    /* A built-in called on an object with its arguments: its result. */
    OT_RETURN_VAL call_builtin(long(QWAPI* builtin)(obthis*, unsigned long), OB_RTINST* object,
                               std::vector<OT_DATA_NODE> args)
    {
        ob_set_curr_rtinst_and_return(s, object);
        ot_set_arglist(s, args.empty() ? nullptr : args.data(), nullptr);
        EXPECT_EQ(builtin(s, static_cast<unsigned long>(args.size())), 1);
        ob_unset_curr_rtinst_and_return(s);
        unsigned short group = 0;
        OT_RETURN_VAL* r = ot_take_return_val(s, &group);
        return r ? *r : OT_RETURN_VAL{};
    }

    /* The record a cursor or procedure value points at. */
    void* record(unsigned long reference) { return ob_get_const(s, s.group(), reference); }

    static constexpr size_t kRecord = 56;
    OS_MESSAGEBOX_HOOK previous_box_;
    RT_HOOKS saved_hooks_ = {};
    qwt::TestSession s;
    Recorder tst;
    std::vector<std::unique_ptr<Object>> objects_;
    std::vector<std::unique_ptr<void*>> system_objects_;  // the slots that hold them
    bool system_group_open_ = false;
    std::vector<std::unique_ptr<Out>> outs_;
};

}  // namespace esqltest

#endif
