// The pipeline syntax text: what the reader makes of each block, its refusals, the writer's text
// and the round trip, and the lifecycle refusals of a running record.
#include <string.h>

#include <string>

#include "tests/pipeline/fixture.h"

namespace {

using pipetest::PipelineTest;

// Feeds pipeline texts to the reader through one record and checks what comes back. After a parse
// the status, error side, option, commit, errors, tables and blobs are read straight from that
// record, so each check sees only the latest text. The writer test changes the parsed tables,
// turns the record back into text and parses that text again. The last tests use the record
// without parsing: closing and cancelling it, and asking for default texts and binds by type code.
// The strings below are well-formed blocks that most tests build on.
const std::string kSource =
    "SOURCE(name=\"src\",COLUMN(type=long,name=\"id\",dbtype=\"integer\",key=yes,nulls_allowed=no)\r\n"
    " COLUMN(type=char,name=\"v\",dbtype=\"char(10)\",nulls_allowed=yes))\r\n";
const std::string kRetrieve = "RETRIEVE(statement=\"SELECT id, v FROM src\")\r\n";
const std::string kDestination =
    "DESTINATION(name=\"dst\",COLUMN(type=long,name=\"id\",dbtype=\"integer\",key=yes,nulls_allowed=no)\r\n"
    " COLUMN(type=char,name=\"v\",dbtype=\"char(10)\",nulls_allowed=yes))\r\n";

// Puts the given block in front of a SOURCE, RETRIEVE and DESTINATION that parse, so a refusal
// comes from the PIPELINE block alone. A BLOB block can be appended to the result.
std::string with_pipeline(const std::string& pipeline)
{
    return pipeline + "\r\n" + kSource + kRetrieve + kDestination;
}

class SyntaxTest : public PipelineTest {
protected:
    // Answers the status left in the record, not the return value of the call. The tables and
    // error fields of the same record can be checked right afterwards.
    long parse(const std::string& text)
    {
        DP_TextToBlocks(record, text.c_str(), 0);
        return record->status;
    }
    // The record's text can be null, and a std::string must not be built from a null pointer, so
    // null becomes an empty string.
    std::string error_text() const { return record->error_text ? record->error_text : ""; }
};

// The types create, replace, refresh, append and update read as options 0 to 4. Attribute names
// and type values match in either case, and blanks around "=" are skipped.
TEST_F(SyntaxTest, PipelineBlockSetsOptionCommitAndErrors)
{
    // A null source_connect means the case does not check it. An omitted commit or errors reads as
    // 100. A commit with too many digits also falls back to 100, "25 rows" reads as 25, and an
    // empty "errors=" gives 0, not the default.
    struct Case {
        const char* pipeline;
        int option, commit;
        unsigned errors;
        const char* source_connect;
    } cases[] = {
        {"PIPELINE( type = append , commit=0, errors = 5 )", 3, 0, 5, nullptr},
        {"PIPELINE(type=update)", 4, 100, 100, nullptr},
        {"PIPELINE(TYPE=Refresh,Source_Connect=src db,commit=-1)", 2, -1, 100, "src db"},
        {"PIPELINE(type=replace,commit=1234567890123456789012345678901234567890)", 1, 100, 100, nullptr},
        {"PIPELINE(type=create,commit=25 rows,errors=)", 0, 25, 0, nullptr},
        {"PIPELINE(source_connect=a~,b,type=create)", 0, 100, 100, "a,b"},
    };
    // The cases share one record, so they also show that values are reset: the first leaves commit
    // 0 and errors 5, and the second, which names neither, must read 100 and 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pipeline);
        ASSERT_EQ(parse(with_pipeline(c.pipeline)), 0) << error_text();
        EXPECT_EQ(record->option, c.option);
        EXPECT_EQ(record->commit, c.commit);
        EXPECT_EQ(record->errors, c.errors);
        // An unquoted value ends at a comma unless a tilde precedes it, so "a~,b" reads as "a,b".
        // A blank inside the value is kept, as in "src db".
        if (c.source_connect) {
            EXPECT_STREQ(record->source_connect, c.source_connect);
        }
    }
}

// Every refusal here gives the same status, side and message, so only the trace tells which text
// failed.
TEST_F(SyntaxTest, MalformedTextsAnswerMinusOneWithMessage201)
{
    // These three blocks parse in the test above, so a case that uses them whole fails because of
    // what stands before or after them.
    const std::string good_tail = std::string(kSource) + kRetrieve + kDestination;
    // Among the less obvious refusals: a blank before an argument's type, an argument without a
    // type, "Datetime array" (the reader's keyword is "Datatime array"), a key attribute on a
    // blob's column, and an empty text.
    const std::string cases[] = {
        "pipeline(type=create)\r\n" + good_tail,  // block keywords are case-sensitive
        "PIPELINE(type=move)\r\n" + good_tail,
        "PIPELINE(kind=create)\r\n" + good_tail,
        "PIPELINE(type=create)\r\n" + std::string(kSource) + kDestination,  // no RETRIEVE
        "PIPELINE(type=create)\r\nSOURCE(name=\"s\")\r\n" + kRetrieve + kDestination,  // no column
        "PIPELINE(type=create)\r\nSOURCE(name=\"s\",COLUMN(type=char,name=\"v\",dbtype=\"\"))\r\n" + kRetrieve +
            kDestination,
        "PIPELINE(type=create)\r\nSOURCE(name=\"s\",COLUMN(type=char,name=\"\",dbtype=\"char(1)\"))\r\n" + kRetrieve +
            kDestination,
        "PIPELINE(type=create)\r\nSOURCE(name=\"s\",COLUMN(type=text,name=\"v\",dbtype=\"char(1)\"))\r\n" + kRetrieve +
            kDestination,
        // a "," after a sub-block
        "PIPELINE(type=create)\r\nSOURCE(name=\"s\",COLUMN(type=char,name=\"v\",dbtype=\"char(1)\"),)\r\n" + kRetrieve +
            kDestination,
        "PIPELINE(type=create)\r\n" + std::string(kSource) + "RETRIEVE(statement=\"x\",arguments((a, Number)))" +
            kDestination,
        "PIPELINE(type=create)\r\n" + std::string(kSource) + "RETRIEVE(statement=\"x\",arguments((a,Datetime array)))" +
            kDestination,
        "PIPELINE(type=create)\r\n" + std::string(kSource) + "RETRIEVE(statement=\"x\",arguments((a)))" + kDestination,
        "PIPELINE(type=create)\r\n" + std::string(kSource) + "RETRIEVE(statement=\"unterminated",
        "PIPELINE(type=create)\r\n" + good_tail + "BLOB(source_table=\"s\",keylist=\"id\",SOURCE_COLUMN=x)",
        "PIPELINE(type=create)\r\n" + good_tail +
            "BLOB(source_table=\"s\",keylist=\"id\",SOURCE_COLUMN(type=blob,name=\"b\",dbtype=\"blob\",key=yes))",
        "",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse(text), DP_ERR_SYNTAX);
        EXPECT_EQ(record->error_side, 'P');
        EXPECT_EQ(error_text(), "Could not open pipeline ''.");
    }
}

TEST_F(SyntaxTest, ValuesQuotesTildesAndColumnAttributes)
{
    // Inside quotes ~" stands for a quote mark, and a bare comma is plain text. Outside quotes the
    // comma needs the tilde, as in x~,y.
    const std::string text =
        "PIPELINE(type=create,keyname=\"k_x\")\r\n"
        "SOURCE(name=\"a,b\",COLUMN(type=int,name=\"say ~\"hi~\"\",dbtype=\"decimal(12,2)\",nulls_allowed=yes)\r\n"
        " COLUMN(type=string,name=x~,y,dbtype=\"text\",nulls_allowed=no,initial_value=\"exclude\"))\r\n"
        "RETRIEVE(statement=\"SELECT a FROM t WHERE b = ~\"q~\"\",arguments((a,Number),(b,Datatime array)))\r\n"
        "DESTINATION(COLUMN(type=int,name=\"n\",dbtype=\"integer\",nulls_allowed=no,initial_value=\"exclude\")\r\n"
        " COLUMN(type=char,name=\"m\",dbtype=\"char(4)\",nulls_allowed=no,initial_value=\"Exclude\")\r\n"
        " COLUMN(type=char,name=\"o\",dbtype=\"char(4)\",nulls_allowed=yes,initial_value=\"exclude\"))\r\n";
    ASSERT_EQ(parse(text), 0) << error_text();
    const DPtable* s = record->source_table;
    EXPECT_STREQ(s->written_name, "a,b");
    // The keyname is written in the PIPELINE block but is kept on the source table.
    EXPECT_STREQ(s->key_name, "k_x");
    ASSERT_EQ(s->column_count, 2);
    EXPECT_STREQ(s->columns[0].column_name, "say \"hi\"");
    EXPECT_EQ(s->columns[0].type, 6);  // "int" reads as 6
    // The bind type is separate from the column type: this column has type 6 and bind type 22.
    EXPECT_EQ(s->columns[0].bind_type, 22);
    EXPECT_EQ(s->columns[0].length, 12);
    EXPECT_EQ(s->columns[0].scale, 2);
    // The width is the length plus one: 12 gives 13 here, 32766 gives 32767 for the text column,
    // and char(4) gives 5 in the destination.
    EXPECT_EQ(s->columns[0].width, 13);
    EXPECT_EQ(s->columns[0].has_scale, 1);
    EXPECT_STREQ(s->columns[1].column_name, "x,y");
    EXPECT_EQ(s->columns[1].width, 32767);  // a string without a length
    EXPECT_EQ(s->columns[1].length, 32766);
    // Exclusion needs both the exact word "exclude" as initial value and nulls_allowed=no.
    EXPECT_EQ(s->columns[1].exclude, 1);
    EXPECT_STREQ(s->statement, "SELECT a FROM t WHERE b = \"q\"");
    ASSERT_NE(s->arguments, nullptr);
    ASSERT_EQ(s->arguments->count, 2);
    EXPECT_STREQ(s->arguments->args[0].name, "a");
    EXPECT_EQ(s->arguments->args[0].type, DP_ARG_NUMBER);
    EXPECT_STREQ(s->arguments->args[1].name, "b");
    EXPECT_EQ(s->arguments->args[1].type, DP_ARG_DATETIME_ARRAY);
    const DPtable* d = record->destination_table;
    EXPECT_STREQ(d->written_name, "a,b");  // a DESTINATION without a name takes the SOURCE's
    EXPECT_EQ(d->columns[0].exclude, 1);
    // An excluded column gets no default bind. "Exclude" in the next column is an ordinary default
    // text and is bound as such.
    EXPECT_EQ(d->columns[0].default_bind, nullptr);
    EXPECT_EQ(d->columns[1].exclude, 0);  // "Exclude" is not the word
    ASSERT_NE(d->columns[1].default_bind, nullptr);
    EXPECT_STREQ(static_cast<char*>(d->columns[1].default_bind), "Exclude");
    EXPECT_EQ(d->columns[2].exclude, 0);  // a column that allows nulls is never excluded
    EXPECT_EQ(d->columns[1].width, 5);
}

// One column over the limit of 678, all in the SOURCE block. The status differs from that of a
// syntax error, and the message carries both numbers.
TEST_F(SyntaxTest, SixHundredSeventyNineColumnsAnswerMinusTwo)
{
    std::string columns;
    for (int i = 0; i < 679; ++i)
        columns += "COLUMN(type=char,name=\"c" + std::to_string(i) + "\",dbtype=\"char(1)\")";
    const std::string text = "PIPELINE(type=create)SOURCE(name=\"s\"," + columns + ")" + kRetrieve + kDestination;
    EXPECT_EQ(parse(text), DP_ERR_TOO_MANY_COLUMNS);
    EXPECT_EQ(record->error_side, 'P');
    EXPECT_EQ(error_text(), "679 columns exceeds the maximum limit of 678 columns.");
}

TEST_F(SyntaxTest, BlobBlocks)
{
    const std::string text = with_pipeline("PIPELINE(type=replace)") +
                             "BLOB(source_table=\"pics\",keylist=\"id/v\",SOURCE_COLUMN(type=blob,name=\"img\",dbtype=\"blob\")\r\n"
                             " DESTINATION_COLUMN(type=blob,name=\"img2\",dbtype=\"bytea\"))\r\n";
    ASSERT_EQ(parse(text), 0) << error_text();
    ASSERT_NE(record->blobs, nullptr);
    ASSERT_EQ(record->blobs->count, 1);
    auto* b = static_cast<DPBlob*>(record->blobs->first->data);
    EXPECT_STREQ(b->source_table, "pics");
    EXPECT_STREQ(b->key_list, "id/v");
    EXPECT_STREQ(b->source_column.column_name, "img");
    EXPECT_STREQ(b->destination_column.db_type, "bytea");
    // The block gives no nulls_allowed for this column, and leaving it out reads as nulls allowed.
    EXPECT_EQ(b->destination_column.nulls, DP_NULLS_YES);
    // The text has no attribute for this flag or the next; the reader sets both to 1 here.
    EXPECT_EQ(b->transfer, 1);
    EXPECT_EQ(b->created_table, 1);
}

TEST_F(SyntaxTest, WriterTextAndRoundTrip)
{
    // The escapes cover each kind of value: s~(1~) is s(1) unquoted, and in the statement ~"~~~"
    // is a quote, a tilde and a quote.
    const std::string text =
        "PIPELINE(source_connect=s~(1~),destination_connect=d,type=create,commit=0,errors=5,keyname=\"dst_x\","
        "attributes=yes)\r\n"
        "SOURCE(name=\"a/b\",COLUMN(type=int,name=\"a.id\",dbtype=\"integer\",key=yes,nulls_allowed=no)\r\n"
        " COLUMN(type=char,name=\"b.v\",dbtype=\"char(10)\",nulls_allowed=yes,default_value=\"x~\"y\"))\r\n"
        "RETRIEVE(statement=\"SELECT a.id, b.v FROM a, b WHERE b.v <> ~\"~~~\"\",arguments((n,Number),(s,String array)))\r\n"
        "DESTINATION(name=\"dst\",COLUMN(type=int,name=\"id\",dbtype=\"integer\",key=yes,nulls_allowed=no,"
        "initial_value=\"0\")\r\n"
        " COLUMN(type=char,name=\"v\",dbtype=\"char(10)\",nulls_allowed=yes))\r\n";
    ASSERT_EQ(parse(text), 0) << error_text();
    // As tools write it: the names split (qualifiers of the source columns), the destination's
    // type matched without its length, and code 11 written as "int".
    DPtable* s = record->source_table;
    DPtable* d = record->destination_table;
    // Splits "a.id" into qualifier "a" and name "id". The writer must join them again to give the
    // same text.
    PDP_Adjustnames(record, nullptr, s);
    PDP_Adjustnames(record, nullptr, d);
    EXPECT_STREQ(s->columns[0].qualifier, "a");
    EXPECT_STREQ(s->columns[0].name, "id");
    // Codes 11 and 6 share the keyword "int", so this 11 comes back as 6 after the second parse.
    s->columns[0].type = 11;
    // Index 4 is the "(" of "char(10)". The writer still has to give char(10), so the 10 must come
    // from somewhere other than this text.
    d->columns[1].db_type[4] = 0;  // "char"
    // The text is allocated from the storage, and the caller has to free it.
    char* written = DP_BlocksToText(record);
    ASSERT_NE(written, nullptr);
    EXPECT_STREQ(written,
                 "PIPELINE(source_connect=s~(1~),destination_connect=d,type=create,commit=0,errors=5,keyname=\"dst_x\","
                 "attributes=yes)\r\n"
                 "SOURCE(name=\"a/b\",COLUMN(type=int,name=\"a.id\",dbtype=\"integer\",key=yes,nulls_allowed=no)\r\n"
                 " COLUMN(type=char,name=\"b.v\",dbtype=\"char(10)\",nulls_allowed=yes,default_value=\"x~\"y\"))\r\n"
                 "RETRIEVE(statement=\"SELECT a.id, b.v FROM a, b WHERE b.v <> ~\"~~~\"\",arguments((n,Number),(s,String "
                 "array)))\r\n"
                 "DESTINATION(name=\"dst\",COLUMN(type=int,name=\"id\",dbtype=\"integer\",key=yes,nulls_allowed=no,"
                 "initial_value=\"0\")\r\n"
                 " COLUMN(type=char,name=\"v\",dbtype=\"char(10)\",nulls_allowed=yes))\r\n");
    // Read back: the same descriptions (the source names now qualified, the length back on the type).
    const std::string again = written;
    // The string above holds its own copy, so the buffer can go before the text is parsed again.
    qwstg_fee(storage, written);
    // From here on the tables are fetched from the record again, since s and d were taken from the
    // first parse.
    ASSERT_EQ(parse(again), 0) << error_text();
    EXPECT_STREQ(record->source_table->columns[0].column_name, "a.id");
    EXPECT_EQ(record->source_table->columns[0].type, 6);
    EXPECT_STREQ(record->source_table->columns[1].default_value, "x\"y");
    EXPECT_STREQ(record->source_table->statement, "SELECT a.id, b.v FROM a, b WHERE b.v <> \"~\"");
    EXPECT_STREQ(record->destination_table->columns[1].db_type, "char(10)");
    EXPECT_EQ(record->destination_table->columns[1].length, 10);
    EXPECT_EQ(record->commit, 0);
    EXPECT_EQ(record->errors, 5u);
    EXPECT_EQ(record->copy_attributes, 1);
    EXPECT_STREQ(record->source_connect, "s(1)");
}

// A column type without a keyword makes the whole write fail: the answer is null, with the reason
// in the record's status, and there is no text to free.
TEST_F(SyntaxTest, WriterRefusesWhatItCannotWrite)
{
    ASSERT_EQ(parse(with_pipeline("PIPELINE(type=create)")), 0);
    record->destination_table->columns[0].type = 22;  // no keyword
    EXPECT_EQ(DP_BlocksToText(record), nullptr);
    EXPECT_EQ(record->status, DP_ERR_SYNTAX);
}

TEST_F(SyntaxTest, CloseWhileRunningIsRefusedAndCancelClearsRunning)
{
    // Set by hand, so the refusal is tested without a transfer being started.
    record->running = 1;
    EXPECT_EQ(DP_RTClosePipe(record), DP_ERR_CLOSE_RUNNING);
    EXPECT_EQ(record->status_record->result, DP_ERR_CLOSE_RUNNING);
    // Cancelling clears the running flag, and that is what lets the second close succeed.
    EXPECT_EQ(DP_RTCancelPipe(record), 0);
    EXPECT_EQ(record->running, 0);
    // Drops earlier notices, so the check below sees only what the successful close sends.
    notices.clear();
    EXPECT_EQ(DP_RTClosePipe(record), 0);
    ASSERT_EQ(kinds(), std::vector<int>{DP_NOTIFY_CLOSE});
    // The record is closed, so the member is cleared to keep it from being used again.
    record = nullptr;
}

TEST_F(SyntaxTest, DefaultTextsAndBinds)
{
    // Character types default to "spaces", numeric ones to "0", and dates and datetimes to
    // "today". Each text is a new allocation that the loop frees.
    struct Case {
        long type;
        const char* text;
    } texts[] = {{1, "spaces"}, {14, "spaces"}, {3, "0"}, {22, "0"}, {17, "0"}, {7, "today"}, {9, "today"}, {15, "spaces"}};
    for (const Case& c : texts) {
        char* t = DP_SetDefaultText(record, c.type);
        EXPECT_STREQ(t, c.text) << c.type;
        qwstg_fee(storage, t);
    }
    // Both "none" and a null text mean no default, so no bind is made.
    EXPECT_EQ(DP_SetDefaultBind(record, 1, "none"), nullptr);
    EXPECT_EQ(DP_SetDefaultBind(record, 1, nullptr), nullptr);
    // The word "spaces" becomes a single blank. The binds below are stored by type: a 32-bit
    // integer for 22, a double for 3, a PSH_TIME for 7.
    EXPECT_STREQ(static_cast<char*>(DP_SetDefaultBind(record, 1, "spaces")), " ");
    EXPECT_EQ(*static_cast<int32_t*>(DP_SetDefaultBind(record, 22, "42")), 42);
    EXPECT_DOUBLE_EQ(*static_cast<double*>(DP_SetDefaultBind(record, 3, "2.5")), 2.5);
    auto* date = static_cast<PSH_TIME*>(DP_SetDefaultBind(record, 7, "2024-02-29"));
    ASSERT_NE(date, nullptr);
    // Years count from 1900 and months from 0, so 2024-02-29 is stored as 124, 1 and 29.
    EXPECT_EQ(date->year, 124);
    EXPECT_EQ(date->month, 1);
    EXPECT_EQ(date->day, 29);
    EXPECT_EQ(DP_SetDefaultBind(record, 7, "not a date"), nullptr);
}

}  // namespace
