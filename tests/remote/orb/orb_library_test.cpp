// The ORB client library as qwcore binds it: the process's entry table (static for this program,
// whose first caller is a calling-side one, and by name), the completion codes raised as CORBA
// exceptions, our stand-in's typed streams and in-process servants, and the session manager's
// stubs driven end to end against a servant that plays the server.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "remote/session_manager_stubs.h"
#include "standins/orb/orb_standin.h"

namespace {

using namespace qw::remote;

// The process's first marshaller is a calling-side one: the table binds statically for good.
class FirstCallerIsCallingSide : public ::testing::Environment {
public:
    // GoogleTest sets environments up before it runs any test, so this call with 0 comes before
    // the tests' own calls with 1, whatever test order or filter is chosen.
    void SetUp() override
    {
        ZOR_ORB_TABLE* table = nullptr;
        ASSERT_EQ(GetOrbTable(&table, 0), 0);
    }
};
// Initialising this constant registers the environment before main starts the tests. GoogleTest
// takes ownership of the object and deletes it, so nothing here may.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new FirstCallerIsCallingSide);

// Side 0 shows what was written to the stream, side 1 what has arrived to be read: the arguments
// inside a servant, the reply in a client after invoke.
std::string dump(ZorStream* s, long which)
{
    char text[2048];
    ZorTest_Dump(s, which, text, sizeof text);
    return text;
}

// Field numbers count from 1, so field 28 is slot 27 of the table seen as an array of pointers.
// This holds only while each field before the one asked for takes exactly one pointer's width.
void** field(ZOR_ORB_TABLE* t, int number) { return reinterpret_cast<void**>(t) + (number - 1); }

// GetProcAddress answers null for a name the module does not export. The cast makes the result
// comparable with a raw slot from field().
void* address(HMODULE module, const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); }

TEST(OrbEntryTable, ALaterServingSideCallerKeepsTheStaticBinding)
{
    ZOR_ORB_TABLE* table = nullptr;
    ASSERT_EQ(GetOrbTable(&table, 1), 0);
    ZOR_ORB_TABLE* again = nullptr;
    ASSERT_EQ(GetOrbTable(&again, 0), 0);
    EXPECT_EQ(table, again);
    EXPECT_EQ(table->by_name, 0);
    EXPECT_EQ(table->library, nullptr);
    // The comparison works both ways: fields 3, 23, 33 and 35 to 37 must be null and the others
    // from 3 to 40 must be filled. A change to the table's layout or to its set of filled entries
    // has to be repeated here.
    for (int number = 3; number <= 40; ++number) {
        const bool unfilled = number == 3 || number == 23 || number == 33 || (number >= 35 && number <= 37);
        EXPECT_EQ(*field(table, number) == nullptr, unfilled) << "field " << number;
    }
    EXPECT_EQ(table->ResultSetRead, &ZorResultSet_fromStream);
    EXPECT_EQ(table->ResultSetWrite, &ZorResultSet_toStream);
    // The static entries reach the library.
    long code = -1;
    // The code starts at -1, so the 0 checked next proves that the call reached the library and
    // wrote it.
    EXPECT_NE(table->new_ZorORB(&code, nullptr, nullptr), nullptr);
    EXPECT_EQ(code, 0);
}

TEST(OrbEntryTable, BindingByNameLooksEveryEntryUpAndAMissingLibraryThrowsMinusOne)
{
    ZOR_ORB_TABLE table{};
    // A local table is filled, which leaves the shared one from GetOrbTable with its static
    // binding for the other tests.
    orb_table_fill(&table, 1, "libzorc.dll");
    EXPECT_EQ(table.by_name, 1);
    ASSERT_NE(table.library, nullptr);
    // These samples pair a field number with an export name. Inserting or moving a field would
    // shift the later numbers and break the pairs.
    EXPECT_EQ(*field(&table, 28), address(table.library, "new_ZorORB"));
    EXPECT_EQ(*field(&table, 12), address(table.library, "fp_ZorMemory_traceOff"));
    EXPECT_EQ(*field(&table, 39), address(table.library, "ZorStream_getReplyAsync"));
    // Two entries are not lookups even in this mode: one stays null, the other is the function
    // this program links itself.
    EXPECT_EQ(table.new_ZorStreamAsync, nullptr);
    EXPECT_EQ(table.CallWithValues, &CallWithValues);
    // The module is released only after the last comparison, since address() needs the handle and
    // the looked-up entries point into the library.
    FreeLibrary(table.library);

    ZOR_ORB_TABLE missing{};
    // The failure is a plain int, not a CORBA exception, so a handler for CORBA::SystemException
    // would miss it.
    try {
        orb_table_fill(&missing, 1, "no_such_libzorc.dll");
        ADD_FAILURE() << "no exception";
    } catch (int value) {
        EXPECT_EQ(value, -1);
    }
}

// Subtraction depends on the order of its operands: 9 and 4 give 5, but exchanged arguments would
// give -5 and be noticed.
long subtract(void* a, void* b) { return static_cast<long>(reinterpret_cast<INT_PTR>(a) - reinterpret_cast<INT_PTR>(b)); }

TEST(OrbEntryTable, CallWithValuesAnswersTheFunctionsResult)
{
    EXPECT_EQ(CallWithValues(subtract, reinterpret_cast<void*>(9), reinterpret_cast<void*>(4), nullptr), 5);
}

TEST(CorbaExceptions, ACompletionCodeRaisesItsSystemException)
{
    struct Case {
        long code;
        const char* name;
        // Differs from the code passed in where that code has no exception of its own: 1, 31 and
        // -7 are all raised as UNKNOWN, which reports 30.
        long raised_code;
    };
    const Case cases[] = {
        {2, "CORBA::BAD_CONTEXT", 2},  {4, "CORBA::BAD_PARAM", 4},       {18, "CORBA::MARSHAL", 18},
        {20, "CORBA::NO_MEMORY", 20},  {29, "CORBA::TRANSIENT", 29},     {1, "CORBA::UNKNOWN", 30},
        {30, "CORBA::UNKNOWN", 30},    {31, "CORBA::UNKNOWN", 30},       {-7, "CORBA::UNKNOWN", 30},
    };
    for (const Case& c : cases) {
        try {
            CORBA::raise_code(c.code);
            ADD_FAILURE() << "code " << c.code << " raised nothing";
        } catch (const CORBA::SystemException& e) {
            EXPECT_STREQ(e.name(), c.name) << c.code;
            EXPECT_EQ(e.code(), c.raised_code) << c.code;
            EXPECT_EQ(e.minor(), 0);
            EXPECT_EQ(e.completed(), 1);
            // The name lookup has to follow the same fallback as the raise, so -7 is also named
            // CORBA::UNKNOWN.
            EXPECT_STREQ(CORBA::system_exception_name(c.code), c.name);
        }
    }
    // Zero means success, so callers can pass each completion code through without testing it
    // first.
    EXPECT_NO_THROW(CORBA::raise_code(0));
    EXPECT_THROW(CORBA::raise_code(25), CORBA::OBJECT_NOT_EXIST);
}

// ---- the stand-in's streams

TEST(OrbStandIn, AStreamCarriesEachKindAndAReadOfAnotherKindIsAMarshalFailure)
{
    // The live count is compared with this starting value instead of zero, so blocks held from
    // elsewhere in the process do not disturb the check.
    const long blocks = ZorTest_Live(0);
    ZorStream* s = ZorTest_NewLoopbackStream(1);
    const ZorStreamOps* o = s->ops;
    // The value needs more than 32 bits, so a truncated write or read would show. In the same way
    // 4000000000 would turn negative if it were handled as a signed long.
    const long long big = -5000000000LL;
    const double half = 0.5;
    o->write_short(s, -2);
    o->write_ulong(s, 4000000000UL);
    o->write_longlong(s, &big);
    o->write_double(s, &half);
    o->write_string(s, "abc", 0);
    o->write_binary(s, "\x01\x02", 2);
    // Any nonzero value is carried as 1, which is why the dump below shows "bool 1" for this 7.
    o->write_boolean(s, 7);
    EXPECT_EQ(dump(s, 0), "short -2; ulong 4000000000; longlong -5000000000; double 0.5; string 'abc'; "
                          "binary 2:0102; bool 1");
    EXPECT_EQ(o->read_short(s), -2);
    EXPECT_EQ(o->read_ulong(s), 4000000000UL);
    EXPECT_EQ(o->read_longlong(s), big);
    EXPECT_EQ(o->read_double(s), 0.5);
    char* text = nullptr;
    // Starts at a wrong value so that the 3 checked below must have been stored by read_string.
    unsigned long length = 9;
    o->read_string(s, &text, &length);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(ZorMemory_size(text), 4u);  // the text and its NUL, in library memory
    // The text read belongs to the caller. Without this call the live count at the end would be
    // one block too high.
    ZorMemory__free(text, 1);
    EXPECT_EQ(s->status, 0);
    // The mismatched read yields 0 and sets the status. From then on reads fail too: the boolean
    // was written as 1 but is read as 0.
    EXPECT_EQ(o->read_long(s), 0);  // a binary comes next
    EXPECT_EQ(s->status, ZOR_MARSHAL);
    EXPECT_EQ(o->read_boolean(s), 0);  // and the stream stays failed
    o->finish(s);
    EXPECT_EQ(ZorTest_Live(0), blocks);
}

const long kNoPermission = 23;  // CORBA NO_PERMISSION

// Keeps only the latest request, because each call overwrites the text. A nonzero status makes the
// next calls fail with that code.
struct EchoServant {
    std::string seen;
    long status = 0;
};

// Records the request before reading it, then closes the arguments and writes twice the value: an
// argument of 21 is seen as "twice: long 21" and answered with 42.
void echo(void* context, const char* operation, ZorStream* s)
{
    auto* servant = static_cast<EchoServant*>(context);
    servant->seen = operation + std::string(": ") + dump(s, 1);
    const long v = s->ops->read_long(s);
    s->ops->end_arguments(s);
    s->ops->write_long(s, v * 2);
    s->status = servant->status;
}

TEST(OrbStandIn, InvokingRunsTheServantOfTheTargetAndCarriesItsReply)
{
    ZorTest_Reset();
    EchoServant servant;
    // The servant is registered by address and handed to echo as its context, so it must stay
    // alive until the name is deactivated.
    ZorTest_Activate("echo", "IDL:test/Echo:1.0", echo, &servant);
    long code = -1;
    ZorORB* orb = new_ZorORB(&code, nullptr, nullptr);
    ZorObjectRef* target = ZorORB_string_to_object(&code, orb, "echo");
    ASSERT_NE(target, nullptr);

    ZorStream* s = new_ZorStream(&code, target, 0, "twice");
    s->ops->write_long(s, 21);
    s->ops->invoke(s);
    EXPECT_EQ(servant.seen, "twice: long 21");
    // The marker comes from the servant's end_arguments, which goes into the reply ahead of the
    // result. The read_long below passes over it to reach 42.
    EXPECT_EQ(dump(s, 1), "end-arguments; long 42");
    EXPECT_EQ(s->ops->read_long(s), 42);
    EXPECT_EQ(s->no_reply_body, 0);
    s->ops->finish(s);

    // A oneway request runs the servant but brings no reply back.
    s = new_ZorStream(&code, target, 1, "twice");
    s->ops->write_long(s, 1);
    s->ops->invoke(s);
    EXPECT_EQ(s->no_reply_body, 1);
    EXPECT_EQ(dump(s, 1), "");
    s->ops->finish(s);

    // A system exception of the servant is the reply's status.
    servant.status = kNoPermission;
    s = new_ZorStream(&code, target, 0, "twice");
    s->ops->write_long(s, 1);
    s->ops->invoke(s);
    EXPECT_EQ(s->status, kNoPermission);
    s->ops->finish(s);

    // A reference of another type is no error: narrow answers null and the code stays 0.
    EXPECT_EQ(ZorObjectRef_isa(&code, target, "IDL:test/Echo:1.0"), 1);
    EXPECT_EQ(ZorObjectRef_narrow(&code, target, "IDL:test/Other:1.0"), nullptr);
    EXPECT_EQ(code, 0);

    // The reference outlives its servant. A stream can still be made on it, and the missing target
    // shows only as the status after invoke.
    ZorTest_Deactivate("echo");
    s = new_ZorStream(&code, target, 0, "twice");
    s->ops->invoke(s);
    EXPECT_EQ(s->status, ZOR_OBJECT_NOT_EXIST);
    s->ops->finish(s);
    delete_ZorObjectRef(target);
}

}  // namespace
