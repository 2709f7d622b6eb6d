// A table blob's OLE object on its way from the database and back, with real objects of the
// picture server through OLE32 and our ODBC driver on a SQLite file and, when the test run started
// one, a PostgreSQL server (its connection string in QW_TEST_PG): the retrieve reads the
// compound-file image into an item with its temporary file, the cell is painted in the object's
// colour, the server's save marks the item and its row through the advise sink, and the update
// writes the temporary file's bytes, which load as the changed object again.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/data/database.h"
#include "foundation/mbcs.h"
#include "grid/view/view.h"
#include "standins/oleservers/oleservers.h"
#include "tests/database/fixture.h"
#include "tests/support/grid_host.h"
#include "tests/support/ole_control_layer.h"
#include "tests/support/host_temp_file.h"

namespace {

std::string SqliteFile()
{
    return qwt::HostTempFile("ole_blob", "db");
}

constexpr char kSyntax[] =
    "release 9;\nrowframe(units=1)\ndetail(height=40)\n"
    "table(column=(type=long name=id dbname=\"ole_pics.id\" key=yes update=yes) "
    "column=(type=char(20) name=name dbname=\"ole_pics.name\" update=yes) "
    "column=(type=blob name=pic dbname=\"ole_pics.pic\") "
    "retrieve=\"SELECT id, name FROM ole_pics ORDER BY id\" update=\"ole_pics\" updatewhere=0)\n"
    "tableblob(band=detail id=3 name=tb table=\"ole_pics\" keyclause=\"id = :id\" oleclass=\"" QWS_PICTURE_PROGID "\" "
    "x=10 y=5 width=50 height=30)\n";

struct Target {
    const char* name;
    std::string connect;
    const char* blob_type;  // the database's binary column type
    const char* from_hex;   // the expression of a binary value from hex digits (%s)
};

std::vector<Target> Targets()
{
    std::vector<Target> list{{"SQLite", "DRIVER=SQLite3;Database=" + SqliteFile() + ";Timeout=2000", "blob", "X'%s'"}};
    if (const char* pg = getenv("QW_TEST_PG"))
        list.push_back({"PostgreSQL", pg, "bytea", "decode('%s', 'hex')"});
    return list;
}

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

class BlobRoundTrip : public ::testing::TestWithParam<Target> {
protected:
    static void TearDownTestSuite() { DeleteFileA(("Z:" + SqliteFile()).c_str()); }
    void SetUp() override
    {
        storage_ = qwstg_begin(0);
        DBI_LogIn(storage_, "ODBC", "", "", "", dbtest::connect_string_parm(GetParam().connect).c_str(), 0, &s_);
        ASSERT_NE(s_, nullptr);
        ASSERT_EQ(s_->status, 0) << s_->message;
        DBI_Connect(s_, "", "", "", "");
        ASSERT_EQ(s_->status, 0) << s_->message;
        Step("DROP TABLE IF EXISTS ole_pics");
        Step(std::string("CREATE TABLE ole_pics (id integer primary key, name varchar(20), pic ") +
             GetParam().blob_type + ")");
        std::vector<char> value(2 * 65536 + 64);
        snprintf(value.data(), value.size(), GetParam().from_hex, Hex(PictureImage(RGB(0, 128, 255)).substr(4)).c_str());
        Step(std::string("INSERT INTO ole_pics VALUES (1, 'a', ") + value.data() + ")");
    }
    void TearDown() override
    {
        grid_.reset();
        if (s_) {
            Step("DROP TABLE IF EXISTS ole_pics");
            DBI_Disconnect(s_);
        }
        qwstg_end(storage_);
    }
    void Step(const std::string& sql)
    {
        DBI_Step(s_, sql.c_str());
        ASSERT_EQ(s_->status, 0) << sql.substr(0, 80) << ": " << s_->message;
        DBI_Commit(s_);
    }
    // The image (as a blob) of a new picture object of the colour.
    static std::string PictureImage(COLORREF colour)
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
    // The column as the database holds it.
    std::string Stored()
    {
        void* blob = nullptr;
        DBI_ReadBlob(s_, storage_, nullptr, "pic", "ole_pics", " FROM ole_pics WHERE id = 1", &blob);
        if (!blob)
            return "(none)";
        int32_t n = 0;
        memcpy(&n, blob, 4);
        std::string out(static_cast<const char*>(blob) + 4, static_cast<size_t>(n));
        DBI_FreeMem(s_, blob);
        return out;
    }
    RF_OLE_BLOB_ITEM* Item() const
    {
        return reinterpret_cast<RF_OLE_BLOB_ITEM*>(g_->definition->buffers[RF_PRIMARY].rows[0]->items[3]);
    }
    // The colour the cell of row 0 is painted in.
    COLORREF Painted()
    {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 300, -120, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        HDC dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, dc);
        c.band = g_->detail_band;
        RF_GOB* o = g_->definition->columns[3].object;
        rfOleBlobPaint(g_, &c, 0, o);
        rfPaintContextEnd(&c);
        const RECT r = Item()->rect;
        const COLORREF colour = GetPixel(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return colour;
    }

    qwt::OleControlLayer layer_;
    qwstg_context* storage_ = nullptr;
    DBI_SESSION* s_ = nullptr;
    qwt::GridHost host_;
    std::unique_ptr<qwt::GridWindow> grid_;
    RF_INSTANCE* g_ = nullptr;
};

TEST_P(BlobRoundTrip, TheObjectComesFromTheDatabaseIsSavedByItsServerAndGoesBack)
{
    grid_ = std::make_unique<qwt::GridWindow>(host_, kSyntax, WS_CHILD, 300, 120);
    g_ = grid_->instance();
    rfSetTransWorker(g_, s_);
    ASSERT_EQ(rfOpRetrieve(g_, 0, nullptr), 1);
    RF_OLE_BLOB_ITEM* item = Item();
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->temp_file, nullptr);
    const char* base = strrchr(item->temp_file, '\\');
    EXPECT_EQ(strncmp(base ? base + 1 : item->temp_file, "QWRF", 4), 0) << item->temp_file;
    EXPECT_EQ(Painted(), RGB(0, 128, 255)) << "the object drawn from the database's image";

    // the server changes and saves its object: the grid marks the item and its row
    auto* control = static_cast<qwt::OleControl*>(item->control);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->object, nullptr);
    IQwServerProbe* probe = nullptr;
    ASSERT_EQ(control->object->QueryInterface(IID_IQwServerProbe, reinterpret_cast<void**>(&probe)), S_OK);
    probe->SetColour(RGB(250, 10, 10));
    probe->RaiseSave();
    probe->Release();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    EXPECT_EQ(item->flags & RF_BLOBF_CHANGED, RF_BLOBF_CHANGED);
    EXPECT_EQ(rfRowHeader(g_->definition->buffers[RF_PRIMARY].rows[0])->status() & RF_ROWF_BLOB_CHANGED,
              RF_ROWF_BLOB_CHANGED);

    // the update writes the temporary file's bytes, which load as the changed object
    ASSERT_EQ(rfOpUpdate(g_, 0, 0), 0) << (s_->message);
    HANDLE h = CreateFileA(item->temp_file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string temp(GetFileSize(h, nullptr), '\0');
    DWORD read = 0;
    ReadFile(h, &temp[0], static_cast<DWORD>(temp.size()), &read, nullptr);
    CloseHandle(h);
    const std::string stored = Stored();
    EXPECT_EQ(stored.size(), temp.size());
    EXPECT_TRUE(stored == temp) << "the column holds the temporary file's bytes";
    EXPECT_EQ(item->flags & RF_BLOBF_CHANGED, 0) << "written";

    void* again = nullptr;
    QWROIINITINFO info{};
    ASSERT_EQ(QWROI_ControlCreate(&info, &again), 0);
    const int32_t n = static_cast<int32_t>(stored.size());
    std::string blob(reinterpret_cast<const char*>(&n), 4);
    blob += stored;
    ASSERT_EQ(QWROI_ControlSetBinary(again, blob.data()), 0);
    COLORREF colour = 0;
    ASSERT_EQ(layer_.objects.back()->QueryInterface(IID_IQwServerProbe, reinterpret_cast<void**>(&probe)), S_OK);
    probe->GetColour(&colour);
    probe->Release();
    EXPECT_EQ(colour, RGB(250, 10, 10));
    QWROI_ControlDestroy(again);
}

// Key values as the database's literals: dates through the driver's date literal, numbers without
// the locale's decimal comma (which would make "IN (:v)" two values).
TEST_P(BlobRoundTrip, KeyValuesBecomeTheDriversLiterals)
{
    grid_ = std::make_unique<qwt::GridWindow>(
        host_,
        "release 9;\nrowframe(units=1)\ndetail(height=40)\n"
        "table(column=(type=number name=n) column=(type=date name=d) column=(type=datetime name=t) "
        "column=(type=time name=h) column=(type=blob name=pic))\n"
        "tableblob(band=detail id=5 name=tb table=\"ole_pics\" x=10 y=5 width=50 height=30)\n"
        "data(1.5 null null null)\n",
        WS_CHILD, 300, 120);
    g_ = grid_->instance();
    PSH_TIME t{250000, 2024 - PSH_TIME_YEAR_BASE, 2, 5, 10, 20, 30, 0};
    ASSERT_EQ(rfSetItemDateTimeWorker(g_, 1, 2, &t), 0);
    ASSERT_EQ(rfSetItemDateTimeWorker(g_, 1, 3, &t), 0);
    ASSERT_EQ(rfSetItemDateTimeWorker(g_, 1, 4, &t), 0);
    RF_GOB* tb = g_->definition->columns[5].object;
    auto* part = static_cast<RF_GOB_TABLEBLOB*>(tb->part);
    auto expand = [&](const char* clause) {
        part->key_clause = const_cast<char*>(clause);
        std::string out;
        EXPECT_TRUE(rfOleBlobExpandKeyClause(g_, s_, tb, g_->definition->buffers[RF_PRIMARY].rows, 0, &out));
        part->key_clause = nullptr;
        return out;
    };
    EXPECT_EQ(expand("d = :d"), "d = '2024-03-05'");
    EXPECT_EQ(expand("t = :t"), "t = '2024-03-05 10:20:30.250000'");
    EXPECT_EQ(expand("h = :h"), "h = '10:20:30'");

    char kept[16] = {};
    GetProfileStringA("intl", "sDecimal", "", kept, sizeof kept);
    WriteProfileStringA("intl", "sDecimal", ",");
    qwshr_intl(); /* the runtime reads the settings again, as on a settings change */
    const std::string number = expand("n IN (:n)");
    WriteProfileStringA("intl", "sDecimal", kept[0] ? kept : nullptr);
    qwshr_intl();
    EXPECT_EQ(number, "n IN (1.5)") << "the decimal point whatever the locale says";
}

INSTANTIATE_TEST_SUITE_P(Databases, BlobRoundTrip, ::testing::ValuesIn(Targets()),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

} // namespace
