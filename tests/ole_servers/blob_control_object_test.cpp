// A table blob's OLE object through qwcore's own control object (no control layer put in its
// place), with a real object of the picture server through OLE32 and our ODBC driver on a SQLite
// file: the retrieved row's object is drawn by the grid window in its cell, the server's save
// reaches the grid through the control's site and marks the item and its row, and the update
// writes the object's bytes back, which load as the changed object again.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/data/database.h"
#include "grid/view/view.h"
#include "standins/oleservers/oleservers.h"
#include "tests/database/fixture.h"
#include "tests/support/grid_host.h"
#include "tests/support/ole_control_layer.h"
#include "tests/support/render_harness.h"
#include "tests/support/ole_control_object.h"
#include "tests/support/host_temp_file.h"

namespace {

std::string SqliteFile()
{
    return qwt::HostTempFile("ole_blob_control", "db");
}

// The blob cell at (10, 5), 50 x 30, in rows 40 high.
constexpr char kSyntax[] =
    "release 9;\nrowframe(units=1)\ndetail(height=40)\n"
    "table(column=(type=long name=id dbname=\"pics.id\" key=yes update=yes) "
    "column=(type=char(20) name=name dbname=\"pics.name\" update=yes) "
    "column=(type=blob name=pic dbname=\"pics.pic\") "
    "retrieve=\"SELECT id, name FROM pics ORDER BY id\" update=\"pics\" updatewhere=0)\n"
    "tableblob(band=detail id=3 name=tb table=\"pics\" keyclause=\"id = :id\" oleclass=\"" QWS_PICTURE_PROGID "\" "
    "x=10 y=5 width=50 height=30)\n";

std::string Hex(const std::string& bytes)
{
    std::string out;
    char two[4];
    for (unsigned char b : bytes) {
        snprintf(two, sizeof two, "%02X", b);
        out += two;
    }
    return out;
}

// The compound-file image (as a blob: 32-bit length, bytes) of a new picture object of the colour.
std::string PictureImage(COLORREF colour)
{
    IOleObject* object = nullptr;
    if (FAILED(CoCreateInstance(CLSID_QwsPicture, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&object))))
        return std::string(4, '\0');
    IQwServerProbe* probe = nullptr;
    object->QueryInterface(IID_IQwServerProbe, reinterpret_cast<void**>(&probe));
    probe->SetColour(colour);
    probe->Release();
    std::string image = qwt::OleControlLayer::Image(object);
    object->Release();
    return image;
}

// The colour of the picture object a control holds (0xFFFFFFFF without one).
COLORREF ControlColour(void* control)
{
    IQwServerProbe* probe = qwt::control_object<IQwServerProbe>(control, IID_IQwServerProbe);
    COLORREF colour = 0xFFFFFFFFu;
    if (probe) {
        probe->GetColour(&colour);
        probe->Release();
    }
    return colour;
}

class BlobControlObject : public ::testing::Test {
protected:
    static void TearDownTestSuite() { DeleteFileA(("Z:" + SqliteFile()).c_str()); }
    void SetUp() override
    {
        ASSERT_EQ(QWROI_Init(), 0);
        storage_ = qwstg_begin(0);
        DBI_LogIn(storage_, "ODBC", "", "", "",
                  dbtest::connect_string_parm("DRIVER=SQLite3;Database=" + SqliteFile() + ";Timeout=2000").c_str(),
                  0, &s_);
        ASSERT_NE(s_, nullptr);
        ASSERT_EQ(s_->status, 0) << s_->message;
        DBI_Connect(s_, "", "", "", "");
        ASSERT_EQ(s_->status, 0) << s_->message;
        Step("DROP TABLE IF EXISTS pics");
        Step("CREATE TABLE pics (id integer primary key, name varchar(20), pic blob)");
        Step("INSERT INTO pics VALUES (1, 'a', X'" + Hex(PictureImage(RGB(0, 128, 255)).substr(4)) + "')");
        Step("INSERT INTO pics VALUES (2, 'b', X'" + Hex(PictureImage(RGB(0, 160, 0)).substr(4)) + "')");
    }
    void TearDown() override
    {
        if (s_) {
            Step("DROP TABLE IF EXISTS pics");
            DBI_Disconnect(s_);
        }
        qwstg_end(storage_);
        QWROI_Term();
    }
    void Step(const std::string& sql)
    {
        DBI_Step(s_, sql.c_str());
        ASSERT_EQ(s_->status, 0) << sql.substr(0, 80) << ": " << s_->message;
        DBI_Commit(s_);
    }
    // Row 1's column as the database holds it (without the length word).
    std::string Stored()
    {
        void* blob = nullptr;
        DBI_ReadBlob(s_, storage_, nullptr, "pic", "pics", " FROM pics WHERE id = 1", &blob);
        if (!blob)
            return "(none)";
        int32_t n = 0;
        memcpy(&n, blob, 4);
        std::string out(static_cast<const char*>(blob) + 4, static_cast<size_t>(n));
        DBI_FreeMem(s_, blob);
        return out;
    }

    qwstg_context* storage_ = nullptr;
    DBI_SESSION* s_ = nullptr;
};

TEST_F(BlobControlObject, TheRetrievedObjectIsDrawnInItsCellSavedByItsServerAndWrittenBack)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host, kSyntax, WS_CHILD | WS_VISIBLE, 300, 120);
    RF_INSTANCE* g = grid.instance();
    rfSetTransWorker(g, s_);
    ASSERT_EQ(rfOpRetrieve(g, 0, nullptr), 2);
    auto item = [&](int32_t row) {
        return reinterpret_cast<RF_OLE_BLOB_ITEM*>(g->definition->buffers[RF_PRIMARY].rows[row]->items[3]);
    };
    ASSERT_NE(item(0), nullptr);
    ASSERT_NE(item(0)->control, nullptr);
    ASSERT_NE(item(1), nullptr);

    // each row's object in its own cell: (10, 5)-(60, 35) and 40 lower
    const RECT all{0, 0, 300, 120};
    qwt::RenderCanvas canvas(300, 120, RGB(255, 255, 255));
    rfPaintDC(grid.window(), canvas.dc(), &all);
    EXPECT_EQ(canvas.Pixel(35, 20), RGB(0, 128, 255)) << "row 0's object" << canvas.SaveOnFailure("blob-control");
    EXPECT_EQ(canvas.Pixel(35, 60), RGB(0, 160, 0)) << "row 1's object";
    EXPECT_EQ(canvas.Pixel(5, 20), RGB(255, 255, 255)) << "left of the cell";
    EXPECT_EQ(canvas.Pixel(65, 20), RGB(255, 255, 255)) << "right of the cell";

    // the server changes its object (its view with it) and saves it: the control's site tells
    // the grid
    IUnknown* unknown = nullptr;
    ASSERT_EQ(QWROI_ControlGetIUnknown(item(0)->control, &unknown), 0);
    ASSERT_NE(unknown, nullptr);
    IQwServerProbe* probe = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IQwServerProbe, reinterpret_cast<void**>(&probe)), S_OK);
    unknown->Release();
    probe->SetColour(RGB(250, 10, 10));
    probe->RaiseViewChange();
    probe->RaiseSave();
    probe->Release();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    EXPECT_EQ(item(0)->flags & RF_BLOBF_CHANGED, RF_BLOBF_CHANGED);
    EXPECT_EQ(rfRowHeader(g->definition->buffers[RF_PRIMARY].rows[0])->status() & RF_ROWF_BLOB_CHANGED,
              RF_ROWF_BLOB_CHANGED);
    EXPECT_EQ(item(1)->flags & RF_BLOBF_CHANGED, 0) << "row 1's object is unchanged";
    rfPaintDC(grid.window(), canvas.dc(), &all);
    EXPECT_EQ(canvas.Pixel(35, 20), RGB(250, 10, 10))
        << "the changed object" << canvas.SaveOnFailure("blob-control-2");

    // the update writes the object, which loads as the changed one
    ASSERT_EQ(rfOpUpdate(g, 0, 0), 0) << s_->message;
    EXPECT_EQ(item(0)->flags & RF_BLOBF_CHANGED, 0) << "written";
    const std::string stored = Stored();
    ASSERT_GT(stored.size(), 4u);
    void* again = nullptr;
    QWROIINITINFO info{};
    ASSERT_EQ(QWROI_ControlCreate(&info, &again), 0);
    const int32_t n = static_cast<int32_t>(stored.size());
    std::string blob(reinterpret_cast<const char*>(&n), 4);
    blob += stored;
    ASSERT_EQ(QWROI_ControlSetBinary(again, blob.data()), 0);
    EXPECT_EQ(ControlColour(again), RGB(250, 10, 10));
    QWROI_ControlDestroy(again);
}

}  // namespace
