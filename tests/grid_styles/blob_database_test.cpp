// The blob of a table blob's column through our ODBC driver on a SQLite file, with the recording
// control layer in place of the control object: the retrieve reads each row's blob by the key
// clause into an item with its temporary file; the object saved by its server is written back by
// the update; a row the table does not hold fails with message 32 and the "UPDATEBLOB " text; a
// missing temporary file writes an empty blob; a new row gets its object after its insert; the
// grid window draws each row's object in its own cell.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/database/fixture.h"
#include "tests/grid_retrieve/fixture.h"
#include "tests/grid_styles/control_layer.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"
#include "tests/support/host_temp_file.h"

namespace {

std::string sqliteFile()
{
    return qwt::HostTempFile("grid_blob", "db");
}

constexpr char kSyntax[] =
    "release 9;\ndetail(height=40)\n"
    "table(column=(type=long name=id dbname=\"pics.id\" key=yes update=yes) "
    "column=(type=char(20) name=name dbname=\"pics.name\" update=yes) "
    "column=(type=blob name=pic dbname=\"pics.pic\") "
    "retrieve=\"SELECT id, name FROM pics ORDER BY id\" update=\"pics\" updatewhere=0)\n"
    "tableblob(band=detail id=3 name=tb table=\"pics\" keyclause=\"id = :id\" oleclass=\"Word.Document.8\" "
    "x=10 y=5 width=50 height=30)\n";

class BlobDatabase : public ::testing::Test {
protected:
    static void TearDownTestSuite() { DeleteFileA(("Z:" + sqliteFile()).c_str()); }
    void SetUp() override
    {
        storage_ = qwstg_begin(0);
        DBI_LogIn(storage_, "ODBC", "", "", "", Parm().c_str(), 0, &s_);
        ASSERT_NE(s_, nullptr);
        ASSERT_EQ(s_->status, 0) << s_->message;
        DBI_Connect(s_, "", "", "", "");
        ASSERT_EQ(s_->status, 0) << s_->message;
        Step("DROP TABLE IF EXISTS pics");
        Step("CREATE TABLE pics (id integer primary key, name varchar(20), pic blob)");
        Step("INSERT INTO pics VALUES (1, 'a', X'494D4147452D31')"); // "IMAGE-1"
        Step("INSERT INTO pics VALUES (2, 'b', NULL)");
    }
    void TearDown() override
    {
        host_.reset();
        if (s_) {
            Step("DROP TABLE IF EXISTS pics");
            DBI_Disconnect(s_);
        }
        qwstg_end(storage_);
    }
    std::string Parm() const
    {
        return dbtest::connect_string_parm("DRIVER=SQLite3;Database=" + sqliteFile() + ";Timeout=2000");
    }
    void Step(const std::string& sql)
    {
        DBI_Step(s_, sql.c_str());
        ASSERT_EQ(s_->status, 0) << sql << ": " << s_->message;
        DBI_Commit(s_);
    }
    RF_INSTANCE* Grid()
    {
        host_ = std::make_unique<grtest::GridHost>(kSyntax);
        RF_INSTANCE* g = host_->grid;
        rfSetTransWorker(g, s_);
        EXPECT_EQ(rfOpRetrieve(g, 0, nullptr), 2);
        return g;
    }
    RF_OLE_BLOB_ITEM* Item(RF_INSTANCE* g, int32_t row) const
    {
        return reinterpret_cast<RF_OLE_BLOB_ITEM*>(g->definition->buffers[RF_PRIMARY].rows[row]->items[3]);
    }
    // The column as the database holds it, in hex, through the test's session.
    std::string Hex(int id)
    {
        void* blob = nullptr;
        const std::string from = " FROM pics WHERE id = " + std::to_string(id);
        DBI_ReadBlob(s_, storage_, nullptr, "pic", "pics", from.c_str(), &blob);
        if (!blob)
            return "(none)";
        int32_t n = 0;
        memcpy(&n, blob, 4);
        std::string out;
        char hex[4];
        for (int32_t i = 0; i < n; ++i) {
            snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char*>(blob)[4 + i]);
            out += hex;
        }
        DBI_FreeMem(s_, blob);
        return out;
    }

    olet::ControlLayer layer_;
    qwstg_context* storage_ = nullptr;
    DBI_SESSION* s_ = nullptr;
    std::unique_ptr<grtest::GridHost> host_;
};

TEST_F(BlobDatabase, TheRetrieveReadsTheBlobAndTheUpdateWritesTheSavedObject)
{
    RF_INSTANCE* g = Grid();
    RF_OLE_BLOB_ITEM* item = Item(g, 0);
    ASSERT_NE(item, nullptr) << "row 1's blob made an item";
    EXPECT_EQ(Item(g, 1), nullptr) << "a null blob makes none";
    ASSERT_NE(item->control, nullptr);
    EXPECT_EQ(static_cast<olet::Control*>(item->control)->data, "IMAGE-1");
    EXPECT_EQ(item->flags & (RF_BLOBF_KEPT | RF_BLOBF_IN_TEMP), RF_BLOBF_KEPT | RF_BLOBF_IN_TEMP);
    ASSERT_NE(item->temp_file, nullptr);
    const char* base = strrchr(item->temp_file, '\\');
    EXPECT_EQ(strncmp(base ? base + 1 : item->temp_file, "QWRF", 4), 0) << item->temp_file;

    // the server saves: the item and its row are marked; the row's name changes too
    static_cast<olet::Control*>(item->control)->data = "CHANGED";
    rfOleBlobSaveToTemp(g, item, 1);
    ASSERT_EQ(rfSetItemStringWorker(g, 1, 2, "a2"), 0);
    ASSERT_EQ(rfOpUpdate(g, 0, 0), 0) << (host_->boxes.empty() ? "" : host_->boxes.back());
    EXPECT_EQ(Hex(1), "4348414E474544");

    // a row whose only change is its object
    static_cast<olet::Control*>(item->control)->data = "AGAIN";
    rfOleBlobSaveToTemp(g, item, 1);
    ASSERT_EQ(rfOpUpdate(g, 0, 0), 0) << (host_->boxes.empty() ? "" : host_->boxes.back());
    EXPECT_EQ(Hex(1), "414741494E");

    // once written, the object is no change any more: a later update leaves the column alone
    EXPECT_EQ(item->flags & RF_BLOBF_CHANGED, 0);
    EXPECT_EQ(rfRowHeader(g->definition->buffers[RF_PRIMARY].rows[0])->status() & RF_ROWF_BLOB_CHANGED, 0);
    Step("UPDATE pics SET pic = X'4F55545349444500' WHERE id = 1"); // "OUTSIDE\0"
    ASSERT_EQ(rfSetItemStringWorker(g, 1, 2, "a3"), 0);
    ASSERT_EQ(rfOpUpdate(g, 0, 0), 0) << (host_->boxes.empty() ? "" : host_->boxes.back());
    EXPECT_EQ(Hex(1), "4F55545349444500");

    // with the reset flag off the marks stay, and the next update writes the object again
    static_cast<olet::Control*>(item->control)->data = "KEPT";
    rfOleBlobSaveToTemp(g, item, 1);
    ASSERT_EQ(rfOpUpdate(g, 0, 1), 0);
    EXPECT_EQ(item->flags & RF_BLOBF_CHANGED, RF_BLOBF_CHANGED);
    Step("UPDATE pics SET pic = NULL WHERE id = 1");
    ASSERT_EQ(rfOpUpdate(g, 0, 0), 0);
    EXPECT_EQ(Hex(1), "4B455054");

    // a missing temporary file writes an empty blob
    item->flags |= RF_BLOBF_CHANGED;
    DeleteFileA(item->temp_file);
    char* builder = nullptr;
    long capacity = 0, length = 0;
    DBI_SESSION* session = s_;
    EXPECT_EQ(rfOleBlobUpdateRow(g, session, g->definition->buffers[RF_PRIMARY].rows, 0, 0, &builder, &capacity,
                                 &length),
              1);
    EXPECT_EQ(Hex(1), "");
}

TEST_F(BlobDatabase, ARowTheTableDoesNotHoldFailsWithTheBlobMessage)
{
    RF_INSTANCE* g = Grid();
    RF_OLE_BLOB_ITEM* item = Item(g, 0);
    ASSERT_NE(item, nullptr);
    item->flags |= RF_BLOBF_CHANGED;
    Step("DELETE FROM pics WHERE id = 1");
    DBI_SESSION* session = s_;
    char* builder = nullptr;
    long capacity = 0, length = 0;
    EXPECT_EQ(rfOleBlobUpdateRow(g, session, g->definition->buffers[RF_PRIMARY].rows, 0, 0, &builder, &capacity,
                                 &length),
              0);
    EXPECT_STREQ(session->message, "Write of blob failed.  Ensure row is inserted before blob is written.");
    EXPECT_EQ(session->status, -4);
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(std::string(builder).substr(0, 11), "UPDATEBLOB ");
    EXPECT_NE(std::string(builder).find(" FROM pics WHERE id = 1"), std::string::npos) << builder;
    qwstg_fee(g->stg, builder);
}

// A new row whose cell gets an object of the column's class: the update inserts the row, then
// writes the object's bytes into it by the key clause; the retrieved rows keep theirs.
TEST_F(BlobDatabase, AnInsertedRowsObjectIsWrittenAfterTheRowIsInserted)
{
    RF_INSTANCE* g = Grid();
    const long row = rfInsertRow(g, 0);
    ASSERT_EQ(row, 3);
    const long id = 3;
    ASSERT_EQ(rfSetItemLongWorker(g, row, 1, &id), 0);
    ASSERT_EQ(rfSetItemStringWorker(g, row, 2, "c"), 0);
    rfOleBlobInsert(g, g->definition->columns[3].object, row - 1, 3);
    RF_OLE_BLOB_ITEM* item = Item(g, row - 1);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->control, nullptr);
    auto* control = static_cast<olet::Control*>(item->control);
    ASSERT_EQ(control->inserts, std::vector<std::string>{"class:Word.Document.8"});
    control->data = "NEW-3";
    rfOleBlobSaveToTemp(g, item, 1);
    ASSERT_EQ(rfOpUpdate(g, 0, 0), 0) << (host_->boxes.empty() ? "" : host_->boxes.back());
    EXPECT_EQ(Hex(3), "4E45572D33") << "the new row holds its object";
    EXPECT_EQ(Hex(1), "494D4147452D31");
    EXPECT_EQ(Hex(2), "(none)") << "row 2's blob stays null";
    EXPECT_EQ(item->flags & RF_BLOBF_CHANGED, 0) << "written";
}

// The grid window paints each retrieved row's object in its own cell: the table blob at (10, 5),
// 50 x 30, in rows 40 high gives (10, 5)-(60, 35) for row 0 and (10, 45)-(60, 75) for row 1, each
// object loaded with its own row's bytes.
TEST_F(BlobDatabase, EachRetrievedRowsObjectIsDrawnInItsOwnCell)
{
    Step("UPDATE pics SET pic = X'494D4147452D32' WHERE id = 2");  // "IMAGE-2"
    std::string syntax(kSyntax);
    syntax.replace(syntax.find("detail("), 0, "rowframe(units=1)\n");
    qwt::GridHost host;
    qwt::GridWindow grid(host, syntax.c_str(), WS_CHILD | WS_VISIBLE, 300, 120);
    RF_INSTANCE* g = grid.instance();
    rfSetTransWorker(g, s_);
    ASSERT_EQ(rfOpRetrieve(g, 0, nullptr), 2);
    qwt::RenderCanvas canvas(300, 120, RGB(255, 255, 255));
    RECT all{0, 0, 300, 120};
    rfPaintDC(grid.window(), canvas.dc(), &all);
    const char* bytes[] = {"IMAGE-1", "IMAGE-2"};
    for (int32_t row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        RF_OLE_BLOB_ITEM* item = Item(g, row);
        ASSERT_NE(item, nullptr);
        auto* control = static_cast<olet::Control*>(item->control);
        ASSERT_NE(control, nullptr);
        EXPECT_GE(control->shows, 1);
        const RECT expected{10, 5 + 40 * row, 60, 35 + 40 * row};
        EXPECT_TRUE(EqualRect(&control->shown, &expected))
            << control->shown.left << "," << control->shown.top << "," << control->shown.right << ","
            << control->shown.bottom;
        EXPECT_EQ(control->data, bytes[row]);
    }
}

} // namespace
