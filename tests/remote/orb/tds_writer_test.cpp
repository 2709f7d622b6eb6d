// Result sets on the wire: columns of each kind of sequence as the exact items written, a result
// set without columns, and the TDS writer's proxy sending through the server's "Zorvan/TDS".
#include <gtest/gtest.h>

#include <string>

#include "remote/tds_writer.h"
#include "standins/orb/orb_standin.h"

namespace {

using namespace qw::remote;
using namespace qw::remote::TabularResults;

// The second argument picks the side: 0 is what was written to the stream, 1 is what a server
// received.
std::string dump(ZorStream* s, long which)
{
    char text[4096];
    ZorTest_Dump(s, which, text, sizeof text);
    return text;
}

// Wraps an array without copying it: N is deduced and fills both counts, and the array must
// outlive the sequence.
template <class T, size_t N>
ZorSequence sequence(T (&items)[N])
{
    return {items, N, N, 0};
}

// The three words and two texts differ from one another, so fields written in the wrong order show
// up in the dump. The value-initialisation leaves the sequences empty until a case fills the ones
// it needs.
Column column(long type)
{
    Column c = {};
    c.word0 = 1;
    c.word1 = 2;
    c.word2 = 3;
    c.text0 = const_cast<char*>("id");
    c.text1 = const_cast<char*>("t");
    c.type = type;
    return c;
}

TEST(TdsRecords, EachColumnKindTravelsAsItsSequence)
{
    long integers[] = {7, -8, 9};
    unsigned char no_nulls[] = {0, 0, 0};
    unsigned char octets[] = {0xAB, 0x01};
    unsigned char one_null[] = {0, 1};
    // The null entry has to travel as an empty string, so that the number of items still matches
    // the count before them.
    char* texts[] = {const_cast<char*>("a"), nullptr};
    Timestamp stamps[] = {{53000.0, 0.25}};
    unsigned char a_null[] = {1};
    struct Case {
        Column column;
        const char* items;
    };
    // The expected dump: the column's words and texts, its type, the values with their count, then
    // the null marks with theirs. Octets are one item, so 0xAB and 0x01 give "binary 2:ab01",
    // whereas the three integers are "ulong 3" and three longs.
    Case cases[] = {
        {column(kInteger), "ulong 1; ulong 2; ulong 3; string 'id'; string 't'; long 4; ulong 3; long 7; long -8; "
                           "long 9; ulong 3; bool 0; bool 0; bool 0"},
        {column(kTinyInt), "ulong 1; ulong 2; ulong 3; string 'id'; string 't'; long -6; binary 2:ab01; ulong 2; "
                           "bool 0; bool 1"},
        {column(kVarChar), "ulong 1; ulong 2; ulong 3; string 'id'; string 't'; long 12; ulong 2; string 'a'; "
                           "string ''; ulong 0"},
        {column(kTimestamp), "ulong 1; ulong 2; ulong 3; string 'id'; string 't'; long 93; ulong 1; double 53000; "
                             "double 0.25; ulong 1; bool 1"},
        {column(0), "ulong 1; ulong 2; ulong 3; string 'id'; string 't'; long 0; ulong 0"},
    };
    cases[0].column.integers = sequence(integers);
    cases[0].column.nulls = sequence(no_nulls);
    cases[1].column.tinyints = sequence(octets);
    cases[1].column.nulls = sequence(one_null);
    // No null marks are set for this case, so its dump ends with a count of zero.
    cases[2].column.texts = sequence(texts);
    cases[3].column.timestamps = sequence(stamps);
    cases[3].column.nulls = sequence(a_null);
    cases[4].column.integers = sequence(integers);  // not its type's sequence: not written
    for (const Case& c : cases) {
        // A new stream for each case keeps its dump to one column.
        ZorStream* s = ZorTest_NewLoopbackStream(1);
        WriteColumn(s, &c.column);
        EXPECT_EQ(dump(s, 0), c.items) << "type " << c.column.type;
        s->ops->finish(s);
    }
}

TEST(TdsRecords, AResultSetWithoutColumnsIsItsWordAndZero)
{
    ZorStream* s = ZorTest_NewLoopbackStream(1);
    // The first member is written as it stands and the empty sequence as its count, which gives 5
    // and 0.
    ResultSet r = {5, {nullptr, 0, 0, 0}};
    WriteResultSetRecord(s, &r);
    EXPECT_EQ(dump(s, 0), "ulong 5; ulong 0");
    s->ops->finish(s);
}

struct TdsServer {
    // Replaced by each call, so it shows the latest request alone.
    std::string received;
    bool user_exception = false;
};

// Records the request and writes no result: on success both write operations get an empty reply.
// The exception branch sends an id and sets the status.
void serve_tds(void* context, const char* operation, ZorStream* s)
{
    auto* server = static_cast<TdsServer*>(context);
    server->received = std::string(operation) + ": " + dump(s, 1);
    if (server->user_exception) {
        s->ops->begin_user_exception(s);
        s->ops->write_string(s, "IDL:TDS/Full:1.0", 0);
        s->status = ZOR_USER_EXCEPTION;
    }
}

TEST(TdsWriter, ResultSetsGoToTheServersWriter)
{
    ZorTest_Reset();
    TdsServer server;
    ZorTest_Activate("Zorvan/TDS", TDS::kWriterId, serve_tds, &server);
    // Taken after the activation, so the counts at the end measure what the writer and its calls
    // left behind.
    const long blocks = ZorTest_Live(0);
    const long references = ZorTest_Live(2);

    // The caller owns the writer. Deleting it must also drop its reference to the server's object,
    // which the count below checks.
    TDS::Writer* writer = TDS::ObtainWriter();
    ResultSet sets[] = {{1, {nullptr, 0, 0, 0}}, {2, {nullptr, 0, 0, 0}}};
    ZorSequence list = sequence(sets);
    writer->write__ResultSets(&list);
    // The leading 2 is the number of result sets; then come the pairs 1, 0 and 2, 0, each a word
    // and a column count.
    EXPECT_EQ(server.received, "write__ResultSets: ulong 2; ulong 1; ulong 0; ulong 2; ulong 0");
    // A single result set goes without a leading count, so the same record is just 2 and 0.
    writer->write__ResultSet(&sets[1]);
    EXPECT_EQ(server.received, "write__ResultSet: ulong 2; ulong 0");

    server.user_exception = true;
    EXPECT_THROW(writer->write__ResultSet(&sets[0]), CORBA::UNKNOWN);
    char log[512];
    ZorTest_Log(log, sizeof log);
    // The log holds exactly one line, so the two successful calls wrote nothing to it.
    EXPECT_STREQ(log, "TDS::Writer::write__ResultSet -- unknown user exception 'IDL:TDS/Full:1.0'\n");
    delete writer;
    EXPECT_EQ(ZorTest_Live(0), blocks);
    EXPECT_EQ(ZorTest_Live(2), references);

    // A server without a TDS writer: the narrowing gives nothing.
    ZorTest_Activate("Zorvan/TDS", "IDL:Other:1.0", serve_tds, &server);
    // The object is found but is of another type. The reference obtained before the narrowing must
    // be dropped although the call throws, as the next line checks.
    EXPECT_THROW(TDS::ObtainWriter(), CORBA::SystemException);
    EXPECT_EQ(ZorTest_Live(2), references);
    ZorTest_Reset();
}

}  // namespace
