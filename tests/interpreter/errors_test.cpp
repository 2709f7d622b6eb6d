// Runtime errors: the message texts (qwcore's string table and the compiled table are the same
// list), the text of an error with its location, the record's number, raw errors, the exception
// class chosen by number, formatted errors, owned records, capture and halt.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "interpreter/values/native_routine.h"
#include "tests/interpreter/test_hooks.h"
#include "tests/support/class_protos.h"

using namespace qwt;

namespace {

std::string message(long id)
{
    char text[RT_ERROR_TEXT_MAX + 1];
    rt_message_text(id, text, sizeof text);
    return text;
}

TEST(ErrorTexts, MessagesByNumber)
{
    struct Case { long id; const char* text; } cases[] = {
        {20501, "Divide by zero"},
        {20518, "Function doesn't return value"},
        {20565, "Dynamic function not found. Possible causes include:\npass by value/reference mismatch"},
        {20604, "Executing HALT statement in a server component is strictly forbidden and simply throwing this "
                "runtime error."},
        {25010, "Internal Runtime Engine failure.  Contact Corvane Tech. Support. (NOOP)"},
        {25014, "Internal Runtime Engine failure.  Contact technical support (GOSUB_RETURN)"},
        {25708, "Transaction not connected"},
        {20103, "Application terminated.\n\nError: %s"},
        {20578, ""},  // no text under this id
    };
    for (const Case& c : cases)
        EXPECT_EQ(message(c.id), c.text) << c.id;
}

// Every text of the list is in qwcore.dll's string table, unchanged by the resource compiler.
TEST(ErrorTexts, QwcoreCarriesTheWholeTable)
{
    HMODULE qwcore = LoadLibraryExA("qwcore.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(qwcore, nullptr);
    struct Row { long id; const char* text; };
#define ROW(id, text) {id, text},
    const Row rows[] = {RT_MESSAGE_TABLE(ROW)};
#undef ROW
    for (const Row& r : rows) {
        char text[RT_ERROR_TEXT_MAX + 1] = "";
        LoadStringA(qwcore, static_cast<UINT>(r.id), text, sizeof text);
        EXPECT_STREQ(text, r.text) << r.id;
    }
    FreeLibrary(qwcore);
}

TEST(ErrorTexts, LocationFollowsTheMessage)
{
    TestSession s;
    struct Case { long id; RT_ERROR_LOCATION where; const char* text; } cases[] = {
        {20501, {"w_main", "u_calc", "of_calc", RT_ROUTINE_OBJECT_FUNCTION, 12},
         "Divide by zero at line 12 in function of_calc of object u_calc of w_main."},
        {20501, {"w_main", "W_MAIN", "of_calc", RT_ROUTINE_OBJECT_FUNCTION, 12},
         "Divide by zero at line 12 in function of_calc of object W_MAIN."},
        {20502, {"w_main", "cb_ok", "clicked", RT_ROUTINE_EVENT, 3},
         "Null object reference at line 3 in clicked event of object cb_ok of w_main."},
        {20503, {"f_sum", "f_sum", "f_sum", RT_ROUTINE_GLOBAL_FUNCTION, 7},
         "Array boundary exceeded at line 7 in function f_sum"},
        // Fatal errors carry no location.
        {25010, {"w_main", "u_calc", "of_calc", RT_ROUTINE_OBJECT_FUNCTION, 12},
         "Internal Runtime Engine failure.  Contact Corvane Tech. Support. (NOOP)"},
    };
    for (const Case& c : cases) {
        char text[RT_ERROR_TEXT_MAX + 1];
        rt_compose_error_text(s, c.id, message(c.id).c_str(), &c.where, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    // Long texts are cut at 999 bytes.
    const std::string long_name(1200, 'x');
    const RT_ERROR_LOCATION where = {"w", "o", long_name.c_str(), RT_ROUTINE_EVENT, 1};
    char text[RT_ERROR_TEXT_MAX + 1];
    rt_compose_error_text(s, 20501, "Divide by zero", &where, text, sizeof text);
    EXPECT_EQ(strlen(text), 999u);
}

TEST(RaisingErrors, NumbersTextsAndExceptionClasses)
{
    TestSession s;
    RaisedErrors raised;
    struct Case { long id; unsigned short number; const char* class_name; } cases[] = {
        {20501, 1, "DivideByZeroError"}, {20502, 2, "NullObjectError"}, {20569, 69, "RFRuntimeError"},
        {20503, 3, "RuntimeError"},      {25010, 11, "RuntimeError"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rt_error(s, c.id), 1);
        ASSERT_EQ(raised.records().size(), 1u);
        EXPECT_EQ(raised.records()[0].number, c.number);
        EXPECT_EQ(raised.records()[0].class_name, c.class_name);
        raised.take_number();
    }
    // Without a running routine the location names say so.
    EXPECT_EQ(rt_error(s, 20501), 1);
    EXPECT_EQ(raised.records()[0].text,
              "Divide by zero at line 0 in function <no rout> of object <no class> of <no group>.");
    raised.take_number();
    // Raw errors keep the number and the text as given; the class is chosen by that number.
    s.get()->flags |= OB_FLAG_RAW_ERRORS;
    EXPECT_EQ(rt_error(s, 20501), 1);
    EXPECT_EQ(raised.records()[0].number, 20501);
    EXPECT_EQ(raised.records()[0].text, "Divide by zero");
    EXPECT_EQ(raised.records()[0].class_name, "RuntimeError");
    raised.take_number();
    s.get()->flags &= ~OB_FLAG_RAW_ERRORS;
}

TEST(RaisingErrors, MachineCodeNamesItsNativeRoutine)
{
    TestSession s;
    RaisedErrors raised;
    unsigned long st = 0;
    const unsigned short cls =
        ob_type_declare_class(s, s.group(), "w_main", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    ASSERT_EQ(st, 0u);
    RT_NATIVE_ROUTINE native = {kTestGroupId, cls, 12, "of_go"};
    s.get()->machine_code = 1;
    s.get()->native_routine = &native;
    struct Case {
        unsigned short group_id;
        const char* text;
    } cases[] = {
        {kTestGroupId, "Divide by zero at line 12 in function of_go of object w_main of test."},
        // A group the session does not hold: no names but the routine's, the line kept.
        {77, "Divide by zero at line 12 in function of_go of object <no class> of <no group>."},
    };
    for (const Case& c : cases) {
        native.group_id = c.group_id;
        EXPECT_EQ(rt_error(s, 20501), 1);
        ASSERT_EQ(raised.records().size(), 1u);
        EXPECT_EQ(raised.records()[0].text, c.text);
        raised.take_number();
    }
    // Without the record (or outside machine code) the frame says where, as for p-code.
    s.get()->native_routine = nullptr;
    EXPECT_EQ(rt_error(s, 20501), 1);
    EXPECT_EQ(raised.records().at(0).text,
              "Divide by zero at line 0 in function <no rout> of object <no class> of <no group>.");
    raised.take_number();
    s.get()->machine_code = 0;
    s.get()->native_routine = &native;
    EXPECT_EQ(rt_error(s, 20501), 1);
    EXPECT_EQ(raised.records().at(0).text,
              "Divide by zero at line 0 in function <no rout> of object <no class> of <no group>.");
    raised.take_number();
    s.get()->native_routine = nullptr;
}

// A running routine's error names it after its class's routine list has grown under it (the
// list moves its records and headers then): the frame's copy must not lead into the old ones.
TEST(RaisingErrors, TheRunningRoutineIsNamedAfterItsRoutineListMoved)
{
    TestSession s;
    Recorder rec;  // the box of the error left unhandled when the routine ends
    RaisedErrors raised;
    unsigned long st = 0;
    const unsigned short cls =
        ob_type_declare_class(s, s.group(), "w_main", 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
    ASSERT_EQ(st, 0u);
    give_protos(s, s.group(), cls, {{"of_go", {}, OT_TYPE_LONG}});
    OB_GROUP* where = s.group();
    unsigned short id = cls;
    OB_CLASS_ENTRY* entry = ob_get_class_entry(s, &where, &id);
    ASSERT_NE(entry, nullptr);
    unsigned short routine = OB_NO_INDEX;
    const unsigned short module =
        ob_rout_declare(s, s.group(), entry, "of_go", nullptr, 0, 0, 0, 0, &routine, nullptr, 1, &st);
    ASSERT_NE(module, OB_NO_INDEX);
    const OB_ROUTINE_HEADER* const first_header = ob_fetch_routine(entry, routine, nullptr)->header;
    ASSERT_EQ(ob_open_routine_inst(s, s.group(), entry, module, nullptr, 0, 1), 1);

    // More routines of the class, declared while of_go runs, until its header lies elsewhere.
    for (int i = 0; i < 1000 && ob_fetch_routine(entry, routine, nullptr)->header == first_header; ++i)
        ob_rout_declare(s, s.group(), entry, ("of_more" + std::to_string(i)).c_str(), nullptr, 0, 0, 0, 0, nullptr,
                        nullptr, 1, &st);
    ASSERT_NE(ob_fetch_routine(entry, routine, nullptr)->header, first_header) << "the list never moved its headers";
    // The session's next small blocks, written over as their takers would, take up what the list
    // gave back.
    std::vector<void*> taken;
    for (unsigned long size = 4; size <= 64; size += 4)
        for (int k = 0; k < 4; ++k)
            if (void* block = qwstg_alc(s.get()->storage, size, nullptr)) {
                std::memset(block, 0xFF, size);
                taken.push_back(block);
            }
    EXPECT_EQ(rt_error(s, 20501), 1);
    ASSERT_EQ(raised.records().size(), 1u);
    EXPECT_EQ(raised.records()[0].text, "Divide by zero at line 0 in function of_go of object w_main of test.");
    raised.take_number();
    for (void* block : taken)
        qwstg_fee(s.get()->storage, block);
    ob_close_routine_inst(s);
    s.get()->halt = 0;
}

TEST(RaisingErrors, FormattedErrorsAndOwnedRecords)
{
    TestSession s;
    RaisedErrors raised;
    s.get()->flags |= OB_FLAG_RAW_ERRORS;  // the text alone, without the location
    EXPECT_EQ(_rt_formatted_error(s, 20519, "string", "integer"), 1);
    EXPECT_EQ(raised.records().at(0).text, "Cannot convert string in Any variable to integer");
    raised.take_number();
    s.get()->flags &= ~OB_FLAG_RAW_ERRORS;

    RT_ERROR_STRUCT* record = _rt_build_error_struct(s, 20530, "u_missing");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->number, 30);
    EXPECT_EQ(std::string(record->text).rfind("Cannot find data type u_missing at line 0", 0), 0u);
    EXPECT_STREQ(record->object, "<no class>");
    EXPECT_EQ(rt_error_using_struct(s, record, "QWXRuntimeError"), 1);
    EXPECT_EQ(raised.records().at(0).class_name, "QWXRuntimeError");
    raised.take_number();
    rt_free_error_struct(s, record);
}

TEST(RaisingErrors, CaptureAndHalt)
{
    TestSession s;
    RaisedErrors raised;
    s.get()->error_capture = 1;
    EXPECT_EQ(rt_error(s, 20501), 1);  // captured: no exception
    s.get()->error_capture = 0;
    s.get()->halt = 1;
    EXPECT_EQ(rt_error(s, 20501), 0);  // the run is stopping
    s.get()->halt = 0;
    EXPECT_EQ(raised.take_number(), 0);
}

}  // namespace
