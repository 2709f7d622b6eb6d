// Real OLE objects of the stand-in servers through the platform's OLE32: the registration the
// fixture made, the control layer's compound-file images, drawing, template files and advise
// sink, and the grid driving them: an OLE object loaded from its stored image, fed with its row
// and drawn, and the data transfer's three forms (text, automation, RTF) reaching the servers.
#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "standins/oleservers/oleservers.h"
#include "tests/support/grid_host.h"
#include "tests/support/ole_control_layer.h"

namespace {

std::wstring Wide(const char* text)
{
    // The length of -1 makes the call convert up to and including the terminating null, so the
    // returned string is built from a terminated buffer.
    wchar_t out[128];
    MultiByteToWideChar(CP_ACP, 0, text, -1, out, 128);
    return out;
}

std::string Narrow(const wchar_t* text)
{
    char out[256];
    WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return out;
}

// An owning COM pointer: whatever sits in p is released once at the end of the scope. It takes
// over a reference and adds none of its own, so a raw pointer assigned to p must carry a reference
// to give away. Don't copy a Ref, because the implicit copy would release the same reference a
// second time.
template <class T>
struct Ref {
    T* p = nullptr;
    ~Ref()
    {
        if (p)
            p->Release();
    }
    T* operator->() const { return p; }
    // For calls that return an interface through a void**. The old value of p is overwritten
    // without a release, so pass a Ref that is still empty.
    void** out() { return reinterpret_cast<void**>(&p); }
};

// The text the server object has logged, one call per line, which the tests search for sequences
// of calls. A null object or one without the probe interface gives "(no probe)", so a search in it
// fails as an ordinary expectation instead of crashing.
std::string LogOf(IUnknown* object)
{
    Ref<IQwServerProbe> probe;
    if (!object || FAILED(object->QueryInterface(IID_IQwServerProbe, probe.out())))
        return "(no probe)";
    char text[8192] = {};
    probe->Log(text, sizeof text);
    return text;
}

// A 32-bit DIB selected into a memory DC, for reading back what was drawn.
class Canvas {
public:
    Canvas(int width, int height)
    {
        BITMAPINFO info{};
        // The negative height makes the bitmap top-down, so y grows downwards in memory as it does
        // in the DC.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, width, height};
        // The white ground is what the tests compare undrawn pixels with: a pixel still RGB(255,
        // 255, 255) was not painted over in another colour.
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas()
    {
        // The old bitmap goes back first, since GDI does not delete a bitmap that is still
        // selected into a DC.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
};

class Servers : public ::testing::Test {
protected:
    // An empty control, with no object in it yet. The two names set here come back in the server's
    // log as "SetHostNames Rowframe|cell" once an object is loaded. Without a callback the control
    // has nobody to tell about view changes and saves.
    void* NewControl(QWROI_NOTIFY_CALLBACK callback = nullptr, void* context = nullptr)
    {
        QWROIINITINFO info{};
        strcpy(info.display_name, "cell");
        strcpy(info.container_name, "Rowframe");
        info.callback = callback;
        info.context = context;
        void* control = nullptr;
        EXPECT_EQ(QWROI_ControlCreate(&info, &control), 0);
        return control;
    }
    // A control with a new object of the class in it. The object is then the latest one the layer
    // holds, which is how Probe() reaches it.
    void* NewObject(const char* prog_id)
    {
        void* control = NewControl();
        QWROIINSERTCLASS r{};
        strcpy(r.prog_id, prog_id);
        EXPECT_EQ(QWROI_ControlInsertClass(control, &r), 0) << prog_id;
        return control;
    }
    // Goes to the layer's last object, so call it before another object is made. The tests put the
    // result into a Ref, which releases it.
    IQwServerProbe* Probe()
    {
        return layer_.LastObject<IQwServerProbe>(IID_IQwServerProbe);
    }

    // As a member of the base fixture it is constructed before the grid members of GridObjects and
    // destroyed after them, so it is still there while a grid is torn down.
    qwt::OleControlLayer layer_;
};

TEST_F(Servers, TheFourClassesAreRegisteredByProgIdInTheTestPrefix)
{
    const struct {
        const char* prog_id;
        const CLSID* clsid;
        const char* user_type;
    } cases[] = {
        {QWS_PICTURE_PROGID, &CLSID_QwsPicture, QWS_PICTURE_TYPE},
        {QWS_CHART_PROGID, &CLSID_QwsChart, "Microsoft Graph Chart"},
        {QWS_SHEET_PROGID, &CLSID_QwsSheet, "Microsoft Excel Worksheet"},
        {QWS_DOCUMENT_PROGID, &CLSID_QwsDocument, "Microsoft Word Document"},
    };
    for (const auto& c : cases) {
        CLSID found{};
        // The registration is checked in both directions, from ProgID to CLSID and back, because
        // the two lookups read different registry entries.
        ASSERT_EQ(CLSIDFromProgID(Wide(c.prog_id).c_str(), &found), S_OK) << c.prog_id;
        EXPECT_TRUE(IsEqualCLSID(found, *c.clsid)) << c.prog_id;
        LPOLESTR prog = nullptr;
        ASSERT_EQ(ProgIDFromCLSID(*c.clsid, &prog), S_OK) << c.prog_id;
        EXPECT_EQ(Narrow(prog), c.prog_id);
        // The caller owns strings returned by ProgIDFromCLSID and GetUserType and frees them with
        // the task allocator.
        CoTaskMemFree(prog);

        Ref<IOleObject> object;
        ASSERT_EQ(CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, object.out()), S_OK);
        LPOLESTR type = nullptr;
        ASSERT_EQ(object->GetUserType(USERCLASSTYPE_FULL, &type), S_OK);
        EXPECT_EQ(Narrow(type), c.user_type);
        CoTaskMemFree(type);
        Ref<IUnknown> runnable;
        // A failed QueryInterface leaves the pointer null, so this Ref has nothing to release.
        EXPECT_EQ(object->QueryInterface(IID_IRunnableObject, runnable.out()), E_NOINTERFACE);
        EXPECT_TRUE(OleIsRunning(object.p)) << "an object without IRunnableObject counts as running";
    }
}

TEST_F(Servers, AnObjectSavedToAnImageLoadsAndDrawsAgain)
{
    void* first = NewObject(QWS_PICTURE_PROGID);
    {
        // The block ends the probe's reference before the image is taken; the control keeps the
        // object alive by itself.
        Ref<IQwServerProbe> probe;
        probe.p = Probe();
        ASSERT_NE(probe.p, nullptr);
        probe->SetColour(RGB(10, 200, 30));
    }
    QWROIBINARY binary{};
    ASSERT_EQ(QWROI_ControlGetBinary(first, &binary), 0);
    // The header of a compound file alone takes 512 bytes, so a real image must be larger.
    ASSERT_GT(binary.size, 512u) << "a compound file";
    // A blob is a four-byte length followed by that many bytes: an image of 1536 bytes becomes a
    // blob of 1540. The bytes are copied here because the control's memory is given back two lines
    // further on.
    std::string blob(reinterpret_cast<const char*>(&binary.size), 4);
    blob.append(static_cast<const char*>(binary.data), binary.size);
    EXPECT_EQ(QWROI_ControlFreeBinary(first, &binary), 0);
    EXPECT_EQ(binary.memory, nullptr);

    void* second = NewControl();
    int has = -1;
    EXPECT_EQ(QWROI_ControlHasBinary(second, &has), 0);
    EXPECT_EQ(has, 0);
    ASSERT_EQ(QWROI_ControlSetBinary(second, blob.data()), 0);
    EXPECT_EQ(QWROI_ControlHasBinary(second, &has), 0);
    EXPECT_EQ(has, 1);
    EXPECT_NE(LogOf(layer_.objects.back()).find("Load\n"), std::string::npos);
    EXPECT_NE(LogOf(layer_.objects.back()).find("SetHostNames Rowframe|cell\n"), std::string::npos);

    Canvas canvas(40, 40);
    // The rectangle runs from (5,5) to (25,25), so the pixel at (10,10) lies inside it and the one
    // at (30,30) outside.
    QWROI_DRAW_RECORD draw{canvas.dc(), {5, 5, 25, 25}, nullptr, nullptr};
    ASSERT_EQ(QWROI_ControlShow(second, &draw), 0);
    EXPECT_EQ(canvas.At(10, 10), RGB(10, 200, 30)) << "drawn with the colour of its stream";
    EXPECT_EQ(canvas.At(30, 30), RGB(255, 255, 255)) << "and only inside the rectangle";

    EXPECT_EQ(QWROI_ControlClear(second), 0);
    EXPECT_EQ(QWROI_ControlHasBinary(second, &has), 0);
    EXPECT_EQ(has, 0);
    // The length alone is a complete blob when it is zero, as no bytes follow it. The call
    // succeeds, yet the control still reports no object.
    const int32_t empty = 0;
    EXPECT_EQ(QWROI_ControlSetBinary(second, &empty), 0) << "an empty blob loads nothing";
    EXPECT_EQ(QWROI_ControlHasBinary(second, &has), 0);
    EXPECT_EQ(has, 0);
    // A well-formed blob with bad contents: the length 8 matches the eight characters of "not a
    // cf", so the failure comes from the bytes and not from a wrong length.
    const char garbage[] = "\x08\x00\x00\x00not a cf";
    EXPECT_NE(QWROI_ControlSetBinary(second, garbage), 0) << "bytes that are no compound file";
    EXPECT_EQ(QWROI_ControlDestroy(first), 0);
    EXPECT_EQ(QWROI_ControlDestroy(second), 0);
    EXPECT_EQ(QWROI_ControlDestroy(second), QWROI_NO_CONTROL);
}

TEST_F(Servers, ATemplateFileGivesAnObjectOfItsClass)
{
    char folder[MAX_PATH], name[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    // With 0 as its number the call picks a free name and also creates the file, which is why the
    // storage below is opened with STGM_CREATE to replace it.
    GetTempFileNameA(folder, "QWT", 0, name);
    {
        // The block closes the file before the control opens it, since the storage is held with
        // exclusive sharing. The stream is declared later and so is released before its storage.
        Ref<IStorage> file;
        ASSERT_EQ(StgCreateDocfile(Wide(name).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                   reinterpret_cast<IStorage**>(file.out())),
                  S_OK);
        // The class written into the storage decides which server the control creates; the file's
        // name and extension say nothing about it.
        ASSERT_EQ(WriteClassStg(file.p, CLSID_QwsPicture), S_OK);
        Ref<IStream> stream;
        ASSERT_EQ(file->CreateStream(L"Contents", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                     reinterpret_cast<IStream**>(stream.out())),
                  S_OK);
        // The server's stream is the plain COLORREF: RGB(1, 2, 3) is 0x00030201, stored as the
        // bytes 01 02 03 00.
        const COLORREF colour = RGB(1, 2, 3);
        ULONG written = 0;
        stream->Write(&colour, sizeof colour, &written);
        file->Commit(STGC_DEFAULT);
    }
    void* control = NewControl();
    QWROIINSERT r{};
    strcpy(r.file_name, name);
    ASSERT_EQ(QWROI_ControlInsert(control, &r), 0);
    Ref<IQwServerProbe> probe;
    probe.p = Probe();
    ASSERT_NE(probe.p, nullptr);
    COLORREF colour = 0;
    probe->GetColour(&colour);
    EXPECT_EQ(colour, RGB(1, 2, 3));
    EXPECT_EQ(layer_.Arguments("Insert"), name);

    DeleteFileA(name);
    // The same record is used again, so the one difference from the successful insert is that the
    // file is gone.
    EXPECT_NE(QWROI_ControlInsert(control, &r), 0) << "a missing file makes no object";
    QWROI_ControlDestroy(control);
}

// Shared by the whole file because RecordCode ignores its context argument; a test that uses it
// has to clear it first.
std::vector<int> g_codes;
// The notification code is the first integer of the record. The tests see 0 for a view change and
// 10 for a save.
int QWAPI RecordCode(int32_t* record, void*)
{
    g_codes.push_back(record[0]);
    return 0;
}

TEST_F(Servers, TheSinkTellsTheCallbackOfViewChangesAndSaves)
{
    g_codes.clear();
    void* control = NewControl(RecordCode);
    QWROIINSERTCLASS r{};
    strcpy(r.prog_id, QWS_CHART_PROGID);
    ASSERT_EQ(QWROI_ControlInsertClass(control, &r), 0);
    // This reference outlives the control. It lets the test raise a save after the control is
    // destroyed and see that the sink was disconnected.
    Ref<IQwServerProbe> probe;
    probe.p = Probe();
    ASSERT_NE(probe.p, nullptr);
    probe->RaiseViewChange();
    probe->RaiseSave();
    EXPECT_EQ(g_codes, (std::vector<int>{0, 10}));

    QWROIACTIVATION open{};
    // Kind 0 reaches the server as verb -2, which is OLEIVERB_OPEN, whereas kind 6 passes on the
    // number in the verb field, here 3.
    open.kind = 0;
    EXPECT_EQ(QWROI_ControlActivate(control, &open), 0);
    open.kind = 6;
    open.verb = 3;
    EXPECT_EQ(QWROI_ControlActivate(control, &open), 0);
    EXPECT_EQ(QWROI_ControlSetDisplayName(control, "renamed"), 0);
    const std::string log = LogOf(layer_.objects.back());
    // The three entries are searched for as one string, so they must follow each other directly
    // and in this order. Renaming changes the display name and keeps the container name.
    EXPECT_NE(log.find("DoVerb -2\nDoVerb 3\nSetHostNames Rowframe|renamed\n"), std::string::npos) << log;
    QWROI_ControlDestroy(control);
    probe->RaiseSave();
    EXPECT_EQ(g_codes.size(), 2u) << "a destroyed control hears nothing";
}

// The grid's side: an OLE object of the grid loaded from its stored image, fed and drawn.
constexpr char kHead[] =
    "release 9;\nrowframe(units=1)\ndetail(height=40)\ntable(column=(type=long name=a) column=(type=char(20) name=b))\n";

// Call Make first: Draw and Send work on the grid and the OLE object it sets up.
class GridObjects : public Servers {
protected:
    void Make(const char* prog_id, const std::string& ole, COLORREF colour = RGB(200, 0, 0))
    {
        // The grid gets two rows, (1, "x") and (2, "y"), in the columns a and b. The caller's text
        // adds the attributes under test, such as range and target.
        const std::string syntax = std::string(kHead) +
                                   "ole(band=detail name=o x='10' y='5' width='50' height='30' " + ole +
                                   ")\ndata(1 \"x\" 2 \"y\")\n";
        grid_ = std::make_unique<qwt::GridWindow>(host_, syntax.c_str(), WS_CHILD | WS_VISIBLE, 300, 120);
        g_ = grid_->instance();
        for (RF_GOB* o = g_->detail_band->first_object; o; o = o->next)
            if (o->kind == RF_KIND_OLE)
                object_ = o;
        ASSERT_NE(object_, nullptr);
        // the stored data: the image of a server object of that class
        CLSID cls{};
        ASSERT_EQ(CLSIDFromProgID(Wide(prog_id).c_str(), &cls), S_OK);
        Ref<IOleObject> made;
        // The object is created directly and not through a control, which keeps it out of the
        // layer's records: a test can then count just the controls and objects that the drawing
        // makes.
        ASSERT_EQ(CoCreateInstance(cls, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, made.out()), S_OK);
        Ref<IQwServerProbe> probe;
        ASSERT_EQ(made->QueryInterface(IID_IQwServerProbe, probe.out()), S_OK);
        probe->SetColour(colour);
        const std::string image = qwt::OleControlLayer::Image(made.p);
        // The image starts with its four-byte length, so anything up to 4 bytes would hold no
        // object.
        ASSERT_GT(image.size(), 4u);
        // The block comes from the grid's own storage, because the object's data must outlast the
        // local string.
        auto* block = static_cast<char*>(qwstg_alc(g_->stg, image.size(), g_->stg_pool));
        memcpy(block, image.data(), image.size());
        static_cast<RF_GOB_OLE*>(object_->part)->data = block;
    }
    // Draws the object for a row (0-based) into the canvas.
    void Draw(Canvas& canvas, int32_t row)
    {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, canvas.dc());
        c.band = g_->detail_band;
        // Selects the row whose values the object is fed with; row 1 is the second one, (2, "y").
        g_->eval_row = row;
        rfDrawObjectOfKind(g_, &c, object_);
        rfPaintContextEnd(&c);
    }
    // The rows of the primary buffer sent to a new object of the class, as the draw of a marked
    // range sends them; the object's log.
    std::string Send(const CLSID& cls, std::string* data = nullptr, UINT* format = nullptr)
    {
        Ref<IDataObject> server;
        EXPECT_EQ(CoCreateInstance(cls, nullptr, CLSCTX_INPROC_SERVER, IID_IDataObject, server.out()), S_OK);
        if (!server.p)
            return "";
        RF_BUFFER& b = g_->definition->buffers[RF_PRIMARY];
        // Copies the row pointers, not the rows, so the transfer gets an array of its own.
        std::vector<RF_ROW*> copy(b.rows, b.rows + b.count);
        void* control = NewControl();
        server->AddRef(); /* the transfer releases the data object */
        EXPECT_EQ(rfOleSendData(g_, control, object_, copy.data(), static_cast<int32_t>(copy.size()), server.p), 0);
        // The control goes before the results are read; the server stays alive through the Ref
        // above.
        QWROI_ControlDestroy(control);
        Ref<IQwServerProbe> probe;
        server->QueryInterface(IID_IQwServerProbe, probe.out());
        char text[8192] = {};
        ULONG size = 0;
        // Stays 0 when the server has received nothing through its data object, which the
        // worksheet case relies on.
        UINT f = 0;
        probe->LastData(&f, text, sizeof text, &size);
        if (data)
            *data = text;
        if (format)
            *format = f;
        return LogOf(server.p);
    }

    qwt::GridHost host_;
    // Declared after host_, so the window is destroyed before the host it was made with. g_ and
    // object_ point into this grid and own nothing.
    std::unique_ptr<qwt::GridWindow> grid_;
    RF_INSTANCE* g_ = nullptr;
    RF_GOB* object_ = nullptr;
};

TEST_F(GridObjects, AnObjectOfEveryRowIsLoadedFedWithItsRowAndDrawn)
{
    // The target names b before a, so the second row arrives as "y" and then 2, the reverse of the
    // column order in the table.
    Make(QWS_CHART_PROGID, "range=-2 target=\"b,a\"", RGB(0, 0, 160));
    Canvas canvas(300, 120);
    Draw(canvas, 1);
    EXPECT_EQ(layer_.Count("Create"), 1);
    EXPECT_EQ(layer_.Count("Destroy"), 1) << "a control of its own for the row's draw";
    ASSERT_EQ(layer_.objects.size(), 1u);
    const std::string log = LogOf(layer_.objects.back());
    EXPECT_NE(log.find("Load\n"), std::string::npos) << log;
    // The 1 is the clipboard format CF_TEXT. The data must come first and the update directly
    // after it, so that the picture is made from the new row.
    EXPECT_NE(log.find("SetData 1\nUpdate\n"), std::string::npos) << log;
    Ref<IQwServerProbe> probe;
    ASSERT_EQ(layer_.objects.back()->QueryInterface(IID_IQwServerProbe, probe.out()), S_OK);
    char text[256] = {};
    UINT format = 0;
    ULONG size = 0;
    probe->LastData(&format, text, sizeof text, &size);
    EXPECT_EQ(format, CF_TEXT);
    EXPECT_STREQ(text, "\r\n\"y\"\t2\r\n") << "the chart's empty first line, then the row";

    // drawn at the entry's rectangle, with the stored colour
    const std::string at = layer_.Arguments("Show");
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(sscanf(at.c_str(), "%d,%d,%d,%d", &left, &top, &right, &bottom), 4) << at;
    // The rectangle must be wider and higher than 2 pixels for its centre to lie clear of the
    // edges; 10,5,60,35 would be sampled at (35,20).
    ASSERT_GT(right - left, 2);
    ASSERT_GT(bottom - top, 2);
    EXPECT_EQ(canvas.At((left + right) / 2, (top + bottom) / 2), RGB(0, 0, 160));
}

TEST_F(GridObjects, EachFormOfTheDataReachesItsServer)
{
    Make(QWS_CHART_PROGID, "range=0 target=\"b,a\"");
    std::string data;
    UINT format = 0;
    // the worksheet class: automation puts through its own dispatch, nothing through the data object
    std::string log = Send(CLSID_QwsSheet, &data, &format);
    // The cells are filled row by row as (row, column), with b in column 1 and a in column 2.
    // Cells(2,2) is put twice and ends as 2, the value of the second row.
    EXPECT_NE(log.find("Put Cells(2,2)=137\nPut Cells(1,1)=x\nPut Cells(1,2)=1\nPut Cells(2,1)=y\nPut Cells(2,2)=2\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(format, 0u);
    // the document: an RTF table, then the update
    log = Send(CLSID_QwsDocument, &data, &format);
    // Rich text has no fixed format number. Registering the same name again returns the same
    // number, so the test can ask for it here.
    EXPECT_EQ(format, RegisterClipboardFormatA("Rich Text Format"));
    EXPECT_EQ(data.substr(0, 11), "{\\rtf1\\ansi");
    EXPECT_NE(data.find("x\\cell "), std::string::npos) << data;
    EXPECT_NE(log.find("Update\n"), std::string::npos) << log;
    // the chart: text with an empty first line
    Send(CLSID_QwsChart, &data, &format);
    EXPECT_EQ(format, CF_TEXT);
    // With range=0 both rows go out in one transfer, with text in quotes, a tab between the values
    // and a line end after each row.
    EXPECT_EQ(data, "\r\n\"x\"\t1\r\n\"y\"\t2\r\n");
}

} // namespace
