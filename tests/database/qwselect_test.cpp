// The structured select descriptor to SQL against the recording driver, which answers 0 to every
// vendor request and delimits nothing: the plain forms.
#include "database/sql/sql.h"
#include "tests/database/fixture.h"

using dbtest::DbiTest;

namespace {

// Each test runs a descriptor text through DBI_QWToSQL, or DBI_QWToArgs for retrieval arguments,
// and compares the exact result. The session comes from login() after the base set-up and is
// disconnected before the base tear-down. Tests that go through convert() read the SQL from its
// return value and the outcome from s->status, which convert() sets back to 0 before each
// conversion.
class QwSelectTest : public DbiTest {
protected:
    void SetUp() override
    {
        DbiTest::SetUp();
        s = login();
    }
    void TearDown() override
    {
        DBI_Disconnect(s);
        DbiTest::TearDown();
    }
    std::string convert(const char* text)
    {
        char* sql = nullptr;
        s->status = 0;
        DBI_QWToSQL(text, storage, nullptr, s, &sql);
        // The text is copied before the storage block is released. A null result becomes "(null)",
        // because a std::string cannot be built from a null pointer and the comparison should then
        // fail with readable output.
        std::string out = sql ? sql : "(null)";
        qwstg_fee(storage, sql);
        return out;
    }
    static std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }
    DBI_SESSION* s = nullptr;
};

TEST_F(QwSelectTest, WorkedExampleConvertsToItsExactText)
{
    const char* descriptor =
        "QWSELECT( VERSION(400) TABLE(NAME=\"employee\") COLUMN(NAME=\"employee.emp_id\")\r\n"
        "  COLUMN(NAME=\"employee.emp_name\") WHERE(EXP1=\"employee.dept_id\" OP=\"=\" EXP2=\":dept\"))\r\n"
        "  ORDER(NAME=\"employee.emp_id\" ASC=yes)";
    // The runs of blanks are part of the contract, including the two at each end. ":dept" has to
    // come out unquoted, so that it stays a host variable in the SQL.
    const std::string expected = blanks(2) + "SELECT" + blanks(2) + "employee.emp_id" + blanks(1) + "," + blanks(11) +
                                 "employee.emp_name" + blanks(5) + "FROM" + blanks(1) + "employee" + blanks(6) +
                                 "WHERE" + blanks(1) + "(" + blanks(1) + "employee.dept_id" + blanks(1) + "=" +
                                 blanks(1) + ":dept" + blanks(1) + ")" + blanks(2) + "ORDER" + blanks(1) + "BY" +
                                 blanks(1) + "employee.emp_id" + blanks(10) + "ASC" + blanks(2);
    EXPECT_EQ(convert(descriptor), expected);
    EXPECT_EQ(s->status, 0);
}

TEST_F(QwSelectTest, PlainSqlAndBrokenDescriptorsComeBackAsCopies)
{
    // All eight texts must come back unchanged, so only the status tells plain SQL (0) from a
    // descriptor that could not be converted (140).
    struct Case {
        const char* text;
        long status;
    } cases[] = {
        {"SELECT a FROM t", 0},
        {"select a from t", 0},
        {"  select a from t", 140},  // blanks first: taken for a descriptor
        {"QWSELECT( TABLE(NAME=\"t\") COLUMN(NAME=\"a\")", 140},
        {"QWSELECT( TABLE(ALIAS=\"x\") )", 140},
        {"QWSELECT( BOGUS(NAME=\"t\") )", 140},
        {"QWSELECT( TABLE(NAME=t) )", 140},
        {"QWSELECT( TABLE(NAME=\"t\" HOLDLOCK=maybe) )", 140},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convert(c.text), c.text);
        EXPECT_EQ(s->status, c.status) << c.text;
        if (c.status == 140) {
            EXPECT_STREQ(s->message, "Internal error occurred during conversion.");
        }
    }
}

TEST_F(QwSelectTest, InnerJoinOpensTheWhereClauseAndLaterConditionsAreGrouped)
{
    // The join condition comes first, followed by "and" and one outer pair of parentheses around
    // both WHERE entries. LOGIC="or" is written after its own condition, the list "1,2" gets
    // parentheses because of "in", and ASC=no becomes DESC.
    const std::string sql = convert(
        "QWSELECT( TABLE(NAME=\"a\") TABLE(NAME=\"b\") COLUMN(NAME=\"a.x\") JOIN(LEFT=\"a.x\" OP=\"=\" RIGHT=\"b.y\")"
        " WHERE(EXP1=\"a.z\" OP=\">\" EXP2=\"1\" LOGIC=\"or\") WHERE(EXP1=\"a.w\" OP=\"in\" EXP2=\"1,2\")"
        " GROUP(ALL=yes) GROUP(NAME=\"a.x\")) ORDER(NAME=\"a.x\" ASC=no)");
    ASSERT_EQ(s->status, 0) << sql;
    EXPECT_EQ(sql, blanks(2) + "SELECT" + blanks(2) + "a.x" + blanks(5) + "FROM a ," + blanks(11) + "b" + blanks(6) +
                       "WHERE ( a.x = b.y ) and" + blanks(10) + "( ( a.z > 1 ) or" + blanks(10) + "( a.w in ( 1,2 ) )" +
                       blanks(1) + ")" + blanks(1) + "GROUP BY ALL" + blanks(11) + "a.x" + blanks(2) + "ORDER BY a.x" +
                       blanks(10) + "DESC" + blanks(2));
}

TEST_F(QwSelectTest, RetrievalArguments)
{
    // The text is a writable array, not a literal, because DBI_QWToArgs can shorten its input in
    // place, as the marked text below shows.
    char descriptor[] = "QWSELECT( TABLE(NAME=\"t\") ) ARG(NAME=\"dept\" TYPE=number) ARG(NAME=\"since\" TYPE=date)";
    void* result = nullptr;
    DBI_QWToArgs(descriptor, storage, nullptr, &result);
    ASSERT_NE(result, nullptr);
    // The result is a packed block: two 16-bit numbers, low byte first, then entries of 42 bytes
    // with the name at offset 0 and the type byte at offset 41. The second entry therefore starts
    // at 4 + 42 = 46 and has its type at 87.
    auto* bytes = static_cast<unsigned char*>(result);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 6);  // room for six
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 2);
    EXPECT_STREQ(reinterpret_cast<char*>(bytes + 4), "dept");
    EXPECT_EQ(bytes[4 + 41], 1);
    EXPECT_STREQ(reinterpret_cast<char*>(bytes + 4 + 42), "since");
    EXPECT_EQ(bytes[4 + 42 + 41], 7);
    qwstg_fee(storage, result);

    char plain[] = "select a from t where b = :x";
    DBI_QWToArgs(plain, storage, nullptr, &result);
    // A ":x" in plain SQL declares no argument. The variable still held the released block before
    // the call, so null also shows that the call writes its output when there is nothing to
    // return.
    EXPECT_EQ(result, nullptr);
    // An octal escape ends after three digits, so the A of ARG stays a letter of its own. Written
    // as a hexadecimal escape, the A would be read as one more digit.
    char marked[] = "select a from t\001ARG(NAME=\"x\" TYPE=stringlist)";
    DBI_QWToArgs(marked, storage, nullptr, &result);
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(marked, "select a from t");  // cut at the mark
    EXPECT_EQ(static_cast<unsigned char*>(result)[4 + 41], 4);
    qwstg_fee(storage, result);
    // An unknown TYPE gives no block at all, not one with the entry left out.
    char malformed[] = "QWSELECT( ) ARG(NAME=\"x\" TYPE=blob)";
    DBI_QWToArgs(malformed, storage, nullptr, &result);
    EXPECT_EQ(result, nullptr);
}

}  // namespace
