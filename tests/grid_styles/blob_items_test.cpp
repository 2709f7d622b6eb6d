// The OLE objects of blob cells through the recording control layer: a double-click on an empty
// cell inserts from the template file or by class, with the display name rules and the refused
// over-long path; the server's save reaches the item through the grid window's message and marks
// item and row; a foreign message pointer changes nothing; painting loads and unloads the object;
// the release deletes the temporary file; the key clause as SQL literals.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <functional>
#include <memory>
#include <string>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_styles/control_layer.h"
#include "tests/support/grid_host.h"

namespace {

std::string Syntax(const std::string& blob, const char* rows = "data(7 \"O'Brien\" 2 \"x\")\n")
{
    return std::string("release 9;\nrowframe(units=1)\ndetail(height=40)\n"
                       "table(column=(type=long name=id) column=(type=char(20) name=name) "
                       "column=(type=blob name=pic))\n"
                       "tableblob(band=detail id=3 name=tb table=\"pics\" x='10' y='5' width='50' height='30' ") +
           blob + ")\n" + rows;
}

class BlobItems : public ::testing::Test {
protected:
    void Make(const std::string& blob, const char* rows = "data(7 \"O'Brien\" 2 \"x\")\n")
    {
        MoveWindow(host_.window(), 0, 0, 640, 400, FALSE);
        grid_ = std::make_unique<qwt::GridWindow>(host_, Syntax(blob, rows).c_str(), WS_CHILD | WS_VISIBLE, 300, 120);
        g_ = grid_->instance();
        for (RF_GOB* o = g_->detail_band->first_object; o; o = o->next)
            if (o->kind == RF_KIND_TABLEBLOB)
                tb_ = o;
    }
    RF_OLE_BLOB_ITEM* Item(int32_t row) const
    {
        return reinterpret_cast<RF_OLE_BLOB_ITEM*>(g_->definition->buffers[RF_PRIMARY].rows[row]->items[3]);
    }
    std::string Expand(const char* clause, int32_t row)
    {
        static_cast<RF_GOB_TABLEBLOB*>(tb_->part)->key_clause = const_cast<char*>(clause);
        std::string out;
        ok_ = rfOleBlobExpandKeyClause(g_, nullptr, tb_, g_->definition->buffers[RF_PRIMARY].rows, row, &out);
        static_cast<RF_GOB_TABLEBLOB*>(tb_->part)->key_clause = nullptr;
        return out;
    }

    olet::ControlLayer layer_;
    qwt::GridHost host_;
    std::unique_ptr<qwt::GridWindow> grid_;
    RF_INSTANCE* g_ = nullptr;
    RF_GOB* tb_ = nullptr;
    bool ok_ = false;
};

TEST_F(BlobItems, ADoubleClickOnAnEmptyCellInsertsFromTheTemplateOrByClass)
{
    struct Case {
        std::string attributes;
        std::string insert;   // what the layer recorded, "" for no insert
        std::string display;
    };
    const std::string long_name(200, 'n');
    const std::string long_path = "c:/" + std::string(200, 'p') + ".doc";
    const Case cases[] = {
        {"template=\"c:/t.doc\" oleclass=\"Word.Document.8\" clientname=\"Pic\"", "file:c:/t.doc", "Pic"},
        {"oleclass=\"Word.Document.8\"", "class:Word.Document.8", "No Name"},
        {"oleclass=\"Word.Document.8\" clientname=\"" + long_name + "\"", "class:Word.Document.8",
         std::string(127, 'n')},
        {"template=\"" + long_path + "\"", "", ""},  // a path that does not fit is refused
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.attributes.substr(0, 60));
        layer_.calls.clear();
        Make(k.attributes);
        rfOleBlobActivate(g_, tb_, 1, 3, 0);
        olet::Control* c = layer_.Last();
        if (k.insert.empty()) {
            EXPECT_EQ(layer_.Count("Insert") + layer_.Count("InsertClass"), 0);
        } else {
            ASSERT_NE(c, nullptr);
            ASSERT_EQ(c->inserts.size(), 1u);
            EXPECT_EQ(c->inserts[0], k.insert);
            EXPECT_EQ(std::string(c->info.display_name), k.display);
            EXPECT_STREQ(c->info.container_name, "Rowframe");
            EXPECT_EQ(c->drop_target, 0);
            EXPECT_EQ(c->display_type, 1);
            EXPECT_EQ(c->contents_allowed, 2);
            EXPECT_EQ(c->link_option, 0);
            ASSERT_NE(Item(1), nullptr);
            EXPECT_EQ(c->info.context, Item(1));
            EXPECT_EQ(Item(1)->row, 1);
            EXPECT_EQ(Item(1)->column, 3);
        }
        grid_.reset();
    }
}

TEST_F(BlobItems, TheServersSaveMarksTheItemAndItsRowThroughTheGridWindow)
{
    Make("oleclass=\"Word.Document.8\"");
    rfOleBlobActivate(g_, tb_, 0, 3, 0);
    RF_OLE_BLOB_ITEM* item = Item(0);
    ASSERT_NE(item, nullptr);
    layer_.Last()->data = "SAVED-IMAGE";
    int32_t record[QWROI_NOTIFY_WORDS] = {10};
    EXPECT_EQ(rfOleBlobSiteCallback(record, item), 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, grid_->window(), RF_MSG_OLE_BLOB_CHANGED, RF_MSG_OLE_BLOB_CHANGED, PM_REMOVE));
    EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(item));
    DispatchMessageA(&m);
    EXPECT_EQ(item->flags & (RF_BLOBF_CHANGED | RF_BLOBF_IN_TEMP), RF_BLOBF_CHANGED | RF_BLOBF_IN_TEMP);
    EXPECT_EQ(rfRowHeader(g_->definition->buffers[RF_PRIMARY].rows[0])->status() & RF_ROWF_BLOB_CHANGED,
              RF_ROWF_BLOB_CHANGED);
    void* file = rfReadWholeFile(g_, item->temp_file);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(file) + 4, 11), "SAVED-IMAGE");
    qwstg_fee(g_->stg, file);

    // the site's "saved" (no. 13) sends the same message
    item->flags = 0;
    int flag = 7;
    EXPECT_EQ(layer_.Last()->site->NotifyClose(10, &flag), S_OK);
    EXPECT_EQ(item->flags & RF_BLOBF_CHANGED, RF_BLOBF_CHANGED);

    // a pointer that is no item of the grid changes nothing
    RF_OLE_BLOB_ITEM stranger{};
    stranger.grid = g_;
    SendMessageA(grid_->window(), RF_MSG_OLE_BLOB_CHANGED, 0, reinterpret_cast<LPARAM>(&stranger));
    EXPECT_EQ(stranger.flags, 0u);
    EXPECT_EQ(layer_.Count("GetBinary"), 2);

    // the release deletes the temporary file and destroys the control
    const std::string path = item->temp_file;
    rfOleBlobRelease(g_, item);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(item->control, nullptr);
    EXPECT_EQ(layer_.destroyed, 1);
}

TEST_F(BlobItems, AGridSharingTheRowsActivatesThroughTheOwner)
{
    Make("oleclass=\"Word.Document.8\" clientname=\"Owner\"");
    qwt::GridWindow sharing(host_, Syntax("oleclass=\"Word.Document.8\" clientname=\"Sharer\"", "").c_str(),
                            WS_CHILD | WS_VISIBLE, 300, 120);
    RF_INSTANCE* s = sharing.instance();
    ASSERT_EQ(rfShareDataWorker(g_, s), 0);
    RF_GOB* sharer_tb = s->definition->columns[3].object;
    ASSERT_NE(sharer_tb, tb_);
    rfOleBlobActivate(s, sharer_tb, 1, 3, 0);
    olet::Control* c = layer_.Last();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string(c->info.display_name), "Owner") << "the owner's object made the item";
    ASSERT_NE(Item(1), nullptr);
    EXPECT_EQ(Item(1)->grid, g_);
    EXPECT_EQ(c->activations, 1);
    rfShareDataOffWorker(s);
    rfOleBlobRelease(g_, Item(1)); /* its site's heap block goes before the sharing grid counts its own */
}

// A save of the object changes the cell of every grid of the family: the sharing grid's own cell
// of row 1, (10, 45)-(60, 75), is to be painted again, and nothing else of it.
TEST_F(BlobItems, TheSavedObjectsCellIsPaintedAgainInTheGridSharingTheRows)
{
    Make("oleclass=\"Word.Document.8\"");
    qwt::GridWindow sharing(host_, Syntax("oleclass=\"Word.Document.8\"", "").c_str(), WS_CHILD | WS_VISIBLE, 300,
                            120);
    RF_INSTANCE* s = sharing.instance();
    ASSERT_EQ(rfShareDataWorker(g_, s), 0);
    rfOleBlobActivate(g_, tb_, 1, 3, 0);
    RF_OLE_BLOB_ITEM* item = Item(1);
    ASSERT_NE(item, nullptr);
    ShowWindow(host_.window(), SW_SHOWNOACTIVATE);
    UpdateWindow(sharing.window());
    ValidateRect(sharing.window(), nullptr);
    layer_.Last()->data = "SAVED";
    rfOleBlobSaveToTemp(g_, item, 1);
    RECT pending{};
    EXPECT_TRUE(GetUpdateRect(sharing.window(), &pending, FALSE));
    const RECT cell{10, 45, 60, 75};
    EXPECT_TRUE(EqualRect(&pending, &cell))
        << pending.left << "," << pending.top << "," << pending.right << "," << pending.bottom;
    rfShareDataOffWorker(s);
    rfOleBlobRelease(g_, item);
}

// A row inserted above the object's row moves it to row 2; the server's save then marks the
// object's own row, not the new row that took its old place (whose update would then write no
// object, and the changed one would never be written).
TEST_F(BlobItems, TheSaveMarksTheObjectsRowAfterRowsMoved)
{
    Make("oleclass=\"Word.Document.8\"");
    rfOleBlobActivate(g_, tb_, 0, 3, 0);
    RF_OLE_BLOB_ITEM* item = Item(0);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(rfInsertRow(g_, 1), 1);
    ASSERT_EQ(Item(1), item);
    layer_.Last()->data = "SAVED-IMAGE";
    int32_t record[QWROI_NOTIFY_WORDS] = {10};
    EXPECT_EQ(rfOleBlobSiteCallback(record, item), 0);
    MSG m;
    while (PeekMessageA(&m, grid_->window(), RF_MSG_OLE_BLOB_CHANGED, RF_MSG_OLE_BLOB_CHANGED, PM_REMOVE))
        DispatchMessageA(&m);
    RF_ROW** rows = g_->definition->buffers[RF_PRIMARY].rows;
    EXPECT_EQ(rfRowHeader(rows[1])->status() & RF_ROWF_BLOB_CHANGED, RF_ROWF_BLOB_CHANGED) << "the object's row";
    EXPECT_EQ(rfRowHeader(rows[0])->status() & RF_ROWF_BLOB_CHANGED, 0) << "the new row";
    EXPECT_EQ(item->row, 1);
    rfOleBlobRelease(g_, item);
}

TEST_F(BlobItems, RenumberingFollowsTheRows)
{
    Make("oleclass=\"Word.Document.8\"");
    rfOleBlobActivate(g_, tb_, 0, 3, 0);
    RF_BUFFER& b = g_->definition->buffers[RF_PRIMARY];
    std::swap(b.rows[0], b.rows[1]);
    rfOleBlobRenumberRows(g_, 0);
    EXPECT_EQ(Item(1)->row, 1);
    EXPECT_EQ(Item(1)->buffer, RF_PRIMARY);
}

// The objects of the rows with id 7 and 5 follow their rows through the grid's own row moves:
// each step's (buffer, row) of both is worked out by hand from the rows 7, 2, 5.
TEST_F(BlobItems, ObjectsFollowTheirRowsThroughEveryRowMove)
{
    Make("oleclass=\"Word.Document.8\"", "data(7 \"a\" 2 \"b\" 5 \"c\")\n");
    rfOleBlobActivate(g_, tb_, 0, 3, 0);
    rfOleBlobActivate(g_, tb_, 2, 3, 0);
    RF_OLE_BLOB_ITEM* seven = Item(0);
    RF_OLE_BLOB_ITEM* five = Item(2);
    ASSERT_NE(seven, nullptr);
    ASSERT_NE(five, nullptr);
    struct Step {
        const char* what;
        std::function<void()> run;
        int16_t seven_buffer;
        int32_t seven_row;
        int16_t five_buffer;
        int32_t five_row;
    };
    const Step steps[] = {
        {"sort: 2 5 7", [&] { rfOpSetSort(g_, "id A"); rfOpSort(g_); }, RF_PRIMARY, 2, RF_PRIMARY, 1},
        {"filter out 5: 2 7 | 5", [&] { rfOpSetFilter(g_, "id <> 5"); rfOpFilter(g_); }, RF_PRIMARY, 1, RF_FILTER, 0},
        {"filter off: 2 5 7", [&] { rfOpSetFilter(g_, ""); rfOpFilter(g_); }, RF_PRIMARY, 2, RF_PRIMARY, 1},
        {"insert before row 1: new 2 5 7", [&] { rfInsertRow(g_, 1); }, RF_PRIMARY, 3, RF_PRIMARY, 2},
        {"delete row 1: 2 5 7", [&] { rfRowDelete(g_, 0, 0); }, RF_PRIMARY, 2, RF_PRIMARY, 1},
        {"move 5 to the delete buffer: 2 7 | 5",
         [&] { rfRowsMoveWorker(g_, 2, 2, RF_PRIMARY, g_, 1, RF_DELETE, 0); }, RF_PRIMARY, 1, RF_DELETE, 0},
        {"discard row 1: 7 | 5", [&] { rfRowsDiscardWorker(g_, 1, 1, RF_PRIMARY); }, RF_PRIMARY, 0, RF_DELETE, 0},
        {"move 5 back before 7: 5 7", [&] { rfRowsMoveWorker(g_, 1, 1, RF_DELETE, g_, 1, RF_PRIMARY, 0); },
         RF_PRIMARY, 1, RF_PRIMARY, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(seven->buffer, step.seven_buffer);
        EXPECT_EQ(seven->row, step.seven_row);
        EXPECT_EQ(five->buffer, step.five_buffer);
        EXPECT_EQ(five->row, step.five_row);
    }
    rfOleBlobRelease(g_, seven);
    rfOleBlobRelease(g_, five);
}

TEST_F(BlobItems, KeyClausesBecomeSqlLiterals)
{
    Make("oleclass=\"Word.Document.8\"", "data(7 \"O'Brien\" 2 \"x\")\n");
    rfSetItemStringWorker(g_, 2, 2, nullptr);
    struct Case {
        const char* clause;
        int32_t row;
        const char* sql;
    };
    const Case cases[] = {
        {"id = :id", 0, "id = 7"},
        {"name = :name", 0, "name = 'O''Brien'"},
        {"name = :name", 1, "name = NULL"},
        {"id = :#1 and n = :#2", 0, "id = 7 and n = 'O''Brien'"},
        {"x = :#0 and y = :#99", 0, "x =  and y = "},
        {"id = :id and t = ':x''y' and z = 'a:b'", 0, "id = 7 and t = ':x''y' and z = 'a:b'"},
        {"missing = :nosuch", 0, "missing = "},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(Expand(k.clause, k.row), k.sql) << k.clause;
        EXPECT_TRUE(ok_);
    }
    const std::string over = "id = :" + std::string(300, 'r');
    Expand(over.c_str(), 0);
    EXPECT_FALSE(ok_) << "a reference name of 300 bytes is refused";
}

} // namespace
