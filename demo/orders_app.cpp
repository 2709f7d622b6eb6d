// The orders application object and its group. Its create routine makes the Message object and
// the transaction object tr_orders; its open event connects tr_orders, makes and seeds the tables
// when they are missing, and opens the main window:
//
//     tr_orders.dbms = "ODBC"; tr_orders.dbparm = <the embedded SQLite file>
//     connect using tr_orders
//     if tr_orders.sqlcode <> 0: MessageBox(title, <why>); message.longparam = 1; halt
//     for each table: execute immediate "SELECT count(*) FROM <table>"; missing = tr_orders.sqlcode; rollback
//     for each missing table: its CREATE and INSERT statements, each checked (exit code 2 with the
//     database's text, as a read-only file without tables answers); commit
//     Open(w_orders)
#include "demo/orders_app.h"

#include "demo/listing.h"
#include "demo/orders_database.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/qwlib/vtable.h"

namespace qw::demo {

namespace {

constexpr const char* kNoConnection = "The orders database could not be opened:\r\n";
constexpr const char* kNoTables = "The orders database could not be set up:\r\n";

std::string transaction() { return global(kTransactionRef); }

// if tr_orders.sqlcode <> 0 goto <label>
std::string unless_done(const std::string& label)
{
    return transaction() + field("sqlcode", kTransactionSqlCode) + push_long(0) + op("SM_NE_LONG") + " SM_JUMPTRUE " +
           label + "\n";
}

// The open event's arguments and locals: the line being read, the probes' answers for the tables
// (kFirstMissing on, one a table), then the reading of a DBParm's quotes (kFirstReading on, in
// the order of Reading).
enum : unsigned { kCommandLine, kLine, kFirstMissing };
// The local that holds the probe's answer for table k (0: the table is there).
unsigned missing(size_t k) { return kFirstMissing + static_cast<unsigned>(k); }
std::string line() { return op("SM_PUSH_LOCAL_VAR", kLine); }
// line = <value>
std::string set_line(const std::string& value) { return op("SM_PUSH_LOCAL_VAR_LV", kLine) + value + op("SM_ASSIGN_STRING", 0); }
unsigned first_reading() { return kFirstMissing + static_cast<unsigned>(table_setups().size()); }
enum Reading : unsigned { kRead, kAt, kLength, kCharacter, kHalfSlashes, kOddSlash, kQuoted, kReadingCount };
struct ReadingLocal {
    const char* name;
    uint16_t type;
};
constexpr ReadingLocal kReadingLocals[kReadingCount] = {
    {"dbparm_read", qwlib::T_STRING},  {"at", qwlib::T_LONG},
    {"length", qwlib::T_LONG},         {"character", qwlib::T_STRING},
    {"half_slashes", qwlib::T_STRING}, {"odd_slash", qwlib::T_LONG},
    {"quoted", qwlib::T_LONG},
};
unsigned reading(Reading r) { return first_reading() + r; }
std::string get(Reading r) { return op("SM_PUSH_LOCAL_VAR", reading(r)); }
std::string set_text(Reading r, const std::string& value)
{
    return op("SM_PUSH_LOCAL_VAR_LV", reading(r)) + value + op("SM_ASSIGN_STRING", 0);
}
std::string set_long(Reading r, const std::string& value)
{
    return op("SM_PUSH_LOCAL_VAR_LV", reading(r)) + value + op("SM_ASSIGN_LONG", 0);
}
// <local> = <local> + <text pushed by value>; `temporary` when that text is a function's result.
std::string append(Reading r, const std::string& value, bool temporary = false)
{
    return set_text(r, get(r) + value + op("SM_CAT_STRING") + op(temporary ? "SM_POP_FREE" : "SM_POP_POP"));
}
std::string when_long(Reading r, long value, const std::string& label)
{
    return get(r) + push_long(value) + op("SM_EQ_LONG") + " SM_JUMPTRUE " + label + "\n";
}

// dbparm_read = the text of the line read as Windows programs read their arguments: a double
// quote begins or ends a quoted part and is dropped; inside a quoted part two double quotes stand
// for one; backslashes stand for themselves but before a double quote, where each pair stands for
// one backslash and an odd one makes the quote a plain character. Blanks are kept as they are.
std::string read_quotes()
{
    const std::string next = set_long(kAt, get(kAt) + push_long(1) + op("SM_ADD_LONG")) +
                             " SM_JUMP unquote_loop\n";
    // the slashes kept before a plain character or at the end: both halves, and the odd one
    const std::string slashes = append(kRead, get(kHalfSlashes)) + append(kRead, get(kHalfSlashes)) +
                                when_long(kOddSlash, 0, "unquote_even_SLASHES") + append(kRead, push_text("\\")) +
                                "unquote_even_SLASHES:\n" + set_text(kHalfSlashes, push_text("")) +
                                set_long(kOddSlash, push_long(0));
    const auto slashes_at = [&](const std::string& where) {
        std::string text = slashes;
        for (size_t at = text.find("SLASHES"); at != std::string::npos; at = text.find("SLASHES", at))
            text.replace(at, 7, where);
        return text;
    };
    return set_text(kRead, push_text("")) + set_text(kHalfSlashes, push_text("")) +
           set_long(kOddSlash, push_long(0)) + set_long(kQuoted, push_long(0)) + set_long(kAt, push_long(1)) +
           set_long(kLength, line() + call_system(kRowLen, 1)) + "unquote_loop:\n" + get(kAt) + get(kLength) +
           op("SM_GT_LONG") + " SM_JUMPTRUE unquote_done\n" +
           set_text(kCharacter, line() + get(kAt) + push_long(1) + call_system(kRowMid, 3)) + get(kCharacter) +
           push_text("\\") + " SM_EQ_STRING 0 0\n SM_JUMPTRUE unquote_slash\n" + get(kCharacter) +
           push_text("\"") + " SM_EQ_STRING 0 0\n SM_JUMPTRUE unquote_quote\n" +
           // a plain character after the slashes before it
           slashes_at("plain") + append(kRead, get(kCharacter)) + next +
           // a backslash: the second of a pair adds one to the half
           "unquote_slash:\n" + when_long(kOddSlash, 1, "unquote_pair") + set_long(kOddSlash, push_long(1)) +
           next + "unquote_pair:\n" + append(kHalfSlashes, push_text("\\")) + set_long(kOddSlash, push_long(0)) +
           next +
           // a double quote: half the slashes before it, then a plain quote after an odd slash, one
           // of two inside a quoted part, or the beginning or end of a quoted part
           "unquote_quote:\n" + append(kRead, get(kHalfSlashes)) + set_text(kHalfSlashes, push_text("")) +
           when_long(kOddSlash, 0, "unquote_bare") + set_long(kOddSlash, push_long(0)) +
           append(kRead, push_text("\"")) + next + "unquote_bare:\n" + when_long(kQuoted, 0, "unquote_toggle") +
           line() + get(kAt) + push_long(1) + op("SM_ADD_LONG") + push_long(1) + call_system(kRowMid, 3) +
           push_text("\"") + " SM_EQ_STRING 0 1\n SM_JUMPFALSE unquote_toggle\n" + append(kRead, push_text("\"")) +
           set_long(kAt, get(kAt) + push_long(1) + op("SM_ADD_LONG")) + next + "unquote_toggle:\n" +
           set_long(kQuoted, push_long(1) + get(kQuoted) + op("SM_SUB_LONG")) + next + "unquote_done:\n" +
           slashes_at("end");
}

// line = why + tr_orders.sqlerrtext; <undo>; MessageBox(title, line); message.longparam = code; halt
// (the database's text kept before `undo`, a rollback, clears it)
std::string fail(const std::string& why, long code, const std::string& undo = "")
{
    return set_line(push_text(why) + transaction() + field("sqlerrtext", kTransactionErrorText) + op("SM_CAT_STRING") +
                    op("SM_POP_POP")) +
           undo + push_text(kTitle) + line() + call_system(kRowMessageBox, 2) + op("SM_POP") + global(kMessageRef) +
           field_lv("longparam", kMessageLongParam, 1) + push_long(code) + op("SM_ASSIGN_LONG", 2) + op("SM_HALT", 0) +
           " SM_RETURN 0 0\n";
}

std::string execute(const std::string& sql) { return push_text(sql) + transaction() + op("SM_DBEXECUTEIMMED"); }

// tr_orders.dbparm from the command line: empty, the file orders.db beside the executable; "--db <DBParm>", that
// DBParm (the rest of the command line after its "--db ", its quotes read as Windows programs read their
// arguments': a DBParm with blanks comes in double quotes); otherwise the folder that holds orders.db
// (as it is: a folder given in quotes is no folder, and the database is reported as not opened).
std::string dbparm_from_command_line()
{
    const std::string dbparm = global(kTransactionRef) + field_lv("dbparm", kTransactionDbParm, 1);
    return set_line(op("SM_PUSH_LOCAL_VAR", kCommandLine) + call_system(kRowTrim, 1)) + line() + push_text("") +
           " SM_EQ_STRING 0 0\n SM_JUMPTRUE default_file\n" + line() + push_long(5) + call_system(kRowLeft, 2) +
           push_text("--db ") + " SM_EQ_STRING 0 0\n SM_JUMPTRUE given_dbparm\n" +
           set_line(push_text(sqlite_dbparm_head()) + line() + op("SM_CAT_STRING") + op("SM_POP_POP")) + dbparm +
           line() + push_text(sqlite_dbparm_tail(kDefaultDatabaseFile)) + op("SM_CAT_STRING") + op("SM_POP_POP") +
           op("SM_ASSIGN_STRING", 2) + " SM_JUMP connect\n" + "given_dbparm:\n" +
           set_line(op("SM_PUSH_LOCAL_VAR", kCommandLine) + op("SM_PUSH_LOCAL_VAR", kCommandLine) +
                    push_text("--db ") + call_system(kRowPos, 2) + push_long(5) + op("SM_ADD_LONG") +
                    call_system(kRowMidFrom, 2) + call_system(kRowTrim, 1)) +
           read_quotes() + dbparm + get(kRead) + op("SM_ASSIGN_STRING", 2) + " SM_JUMP connect\n" +
           // beside the executable: the application's library is the executable, by its full path
           "default_file:\n" + set_line(call_system(kRowGetLibraryList, 0)) +
           set_line(line() + line() + push_text("\\") + call_system(kRowLastPos, 2) + call_system(kRowLeft, 2)) +
           set_line(push_text(sqlite_dbparm_head()) + line() + op("SM_CAT_STRING") + op("SM_POP_POP")) + dbparm +
           line() + push_text(std::string(kDefaultDatabaseFile) + "'") + op("SM_CAT_STRING") + op("SM_POP_POP") +
           op("SM_ASSIGN_STRING", 2) + "connect:\n";
}

std::string open_event()
{
    const std::vector<TableSetup> tables = table_setups();
    std::string code = assign_global_text(kTransactionRef, "dbms", kTransactionDbms, push_text("ODBC")) +
                       dbparm_from_command_line() + transaction() + op("SM_DBSTART") + unless_done("no_connection");
    // Which tables are missing, each found by its query (rolled back after it, as a server that
    // refused a statement wants before the next).
    for (size_t k = 0; k < tables.size(); ++k)
        code += execute(tables[k].probe) + op("SM_PUSH_LOCAL_VAR_LV", missing(k)) + transaction() +
                field("sqlcode", kTransactionSqlCode) + op("SM_ASSIGN_LONG", 0) + transaction() + op("SM_DBROLLBACK");
    for (size_t k = 0; k < tables.size(); ++k) {
        const std::string there = "table_there_" + std::to_string(k);
        code += op("SM_PUSH_LOCAL_VAR", missing(k)) + push_long(0) + op("SM_EQ_LONG") + " SM_JUMPTRUE " + there + "\n";
        for (const std::string& sql : tables[k].statements)
            code += execute(sql) + unless_done("no_tables");
        code += there + ":\n";
    }
    code += transaction() + op("SM_DBCOMMIT") + unless_done("no_tables") + " SM_JUMP ready\n";
    code += "no_connection:\n" + fail(kNoConnection, kExitNoConnection);
    code += "no_tables:\n" + fail(kNoTables, kExitNoTables, transaction() + op("SM_DBROLLBACK"));
    code += "ready:\n" + global_rp(kWindowRef) + call_system(kRowOpen, 1) + op("SM_POP") + " SM_RETURN 0 0";
    return code;
}

}  // namespace

void add_application(qwlib::Typedef& t)
{
    auto app = t.cls(kApplication, kAppClass);
    app.super(qwlib::kSysApplication)
        .event("create", qwlib::kNoEvent)
        .code(create_global(kMessageRef, "message") + create_global(kTransactionRef, "transaction") + " SM_RETURN 0 0")
        .vtable(0)
        .event("open", qwlib::kNoEvent)
        .arg("commandline", qwlib::T_STRING)
        .code(open_event())
        .local("line", qwlib::T_STRING);
    for (size_t k = 0; k < table_setups().size(); ++k)
        app.local("missing_" + std::to_string(k), qwlib::T_LONG);
    for (const ReadingLocal& r : kReadingLocals)
        app.local(r.name, r.type);
    app.event("close", qwlib::kNoEvent).code(transaction() + op("SM_DBSTOP") + " SM_RETURN 0 0");
    t.indirect("message", kMessageClass, kSymMessageClassRef);
    t.indirect("transaction", kTransactionClass, kSymTransactionClassRef);
}

qwlib::Group orders_group(const std::string& syntax)
{
    qwlib::Typedef t;
    qwlib::Group g(kApplication);
    const struct {
        const char* name;
        uint16_t data, kind;
    } symbols[] = {
        {kApplication, kAppClass, qwlib::kDeclClass},
        {"application", 0, qwlib::kRefClass},
        {"message", 0, qwlib::kRefClass},
        {"transaction", 0, qwlib::kRefClass},
        {"w_orders", kWindowClass, qwlib::kDeclClass},
        {"dw_orders", kGridClass, qwlib::kDeclClass},
        {"st_status", kStatusClass, qwlib::kDeclClass},
        {"mdi_orders", kClientClass, qwlib::kDeclClass},
        {"w_orders", kWindowVar, qwlib::kDeclVariable},
        {"tr_orders", kTransactionVar, qwlib::kDeclVariable},
        {"message", kMessageVar, qwlib::kDeclVariable},
        {"w_orders", 0, qwlib::kRefVariable},
        {"tr_orders", 0, qwlib::kRefVariable},
        {"message", 0, qwlib::kRefVariable},
    };
    static_assert(sizeof symbols / sizeof symbols[0] == kSymFirstMenu, "the symbols in their order");
    for (const auto& sym : symbols)
        g.glbsyms.push_back({sym.name, 0xFFFF, 0, sym.data, sym.kind});
    add_application(t);
    add_window(t, g, syntax);
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    set_window_defaults(t);

    qwlib::SymBlock shared;
    qwlib::add_global_object(shared, "w_orders", kWindowClass, kSymWindowRef);
    qwlib::add_global_object(shared, "tr_orders", kTransactionClass, kSymTransactionRef);
    qwlib::add_global_object(shared, "message", kMessageClass, kSymMessageRef);
    g.tail = qwlib::tables(shared, t);
    return g;
}

}  // namespace qw::demo
