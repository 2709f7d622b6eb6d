// The rows of an OLE object sent to its server, through a draw with the recording control layer
// handing out a server object of the test: the chart server's text with its empty first line,
// grouping with an aggregate, quoting by root, the RTF table's head and cell boundaries, values
// that cannot break out of their cell, the worksheet's automation puts and extent mark, and a
// failing step answered -8 with the object drawn as it is.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_styles/control_layer.h"
#include "tests/support/grid_host.h"

namespace {

constexpr char kHead[] =
    "release 9;\nrowframe(units=1)\ndetail(height=40)\ntable(column=(type=long name=a) column=(type=char(20) name=b))\n";

const CLSID kSheetClass = {0x00020820, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const CLSID kOtherClass = {0x12345678, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44}};

// A server object of the test: what it receives is kept for the test to read.
class Server : public IDataObject, public IOleObject, public IDispatch {
public:
    std::wstring user_type = L"Microsoft Graph Chart";
    CLSID cls = kOtherClass;
    HRESULT set_data_answer = S_OK;
    std::vector<std::pair<CLIPFORMAT, std::string>> received;
    std::vector<std::string> puts;  // "Cells(r,c)=v" and "Value=v"
    int updates = 0;
    LONG refs = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject))
            *out = static_cast<IDataObject*>(this);
        else if (IsEqualIID(iid, IID_IOleObject))
            *out = static_cast<IOleObject*>(this);
        else if (IsEqualIID(iid, IID_IDispatch))
            *out = static_cast<IDispatch*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        ++refs;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    // IDataObject
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL) override
    {
        if (FAILED(set_data_answer))
            return set_data_answer;
        const char* text = static_cast<const char*>(GlobalLock(medium->hGlobal));
        received.emplace_back(format->cfFormat, text ? text : "");
        GlobalUnlock(medium->hGlobal);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override
    {
        ++updates;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* out) override
    {
        *out = cls;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR* out) override
    {
        const size_t bytes = (user_type.size() + 1) * sizeof(wchar_t);
        *out = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        memcpy(*out, user_type.c_str(), bytes);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }
    // IDispatch: ActiveSheet (itself), Cells (put, or get answering a range: itself), Value (put)
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID lcid, DISPID* ids) override
    {
        lcids.push_back(lcid);
        const std::wstring n = names[0];
        ids[0] = n == L"ActiveSheet" ? 1 : n == L"Cells" ? 2 : n == L"Value" ? 3 : DISPID_UNKNOWN;
        return ids[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO*,
                                     UINT*) override
    {
        if (id == 1 || (id == 2 && !(flags & DISPATCH_PROPERTYPUT))) {
            if (id == 2)
                cells_got.push_back(std::to_string(p->rgvarg[1].lVal) + "," + std::to_string(p->rgvarg[0].lVal));
            result->vt = VT_DISPATCH;
            result->pdispVal = static_cast<IDispatch*>(this);
            ++refs;
            return S_OK;
        }
        VARIANT text;
        VariantInit(&text);
        if (FAILED(VariantChangeType(&text, &p->rgvarg[0], 0, VT_BSTR)))
            return DISP_E_TYPEMISMATCH;
        char value[128] = {};
        WideCharToMultiByte(CP_ACP, 0, text.bstrVal, -1, value, sizeof value, nullptr, nullptr);
        VariantClear(&text);
        if (id == 2)
            puts.push_back("Cells(" + std::to_string(p->rgvarg[2].lVal) + "," + std::to_string(p->rgvarg[1].lVal) +
                           ")=" + value);
        else
            puts.push_back(std::string("Value=") + value);
        return S_OK;
    }
    std::vector<LCID> lcids;
    std::vector<std::string> cells_got;
};

class DataTransfer : public ::testing::Test {
protected:
    void Make(const std::string& ole, const char* rows = "data(1 \"x\" 2 \"y\" 3 \"z\")\n")
    {
        MoveWindow(host_.window(), 0, 0, 640, 400, FALSE);
        const std::string syntax = std::string(kHead) +
                                   "ole(band=detail name=o x='10' y='5' width='50' height='30' range=-2 " + ole +
                                   ")\n" + rows;
        grid_ = std::make_unique<qwt::GridWindow>(host_, syntax.c_str(), WS_CHILD | WS_VISIBLE, 300, 120);
        g_ = grid_->instance();
        for (RF_GOB* o = g_->detail_band->first_object; o; o = o->next)
            if (o->kind == RF_KIND_OLE)
                object_ = o;
        auto* part = static_cast<RF_GOB_OLE*>(object_->part);
        auto* block = static_cast<char*>(qwstg_alc(g_->stg, 5, g_->stg_pool));
        const int32_t n = 1;
        memcpy(block, &n, 4);
        block[4] = 'D';
        part->data = block;
        layer_.data_object = &server_;
    }
    // The rows of the primary buffer sent as one range (as a draw of range 0 after a mark).
    int16_t SendAll()
    {
        RF_BUFFER& b = g_->definition->buffers[RF_PRIMARY];
        std::vector<RF_ROW*> copy(b.rows, b.rows + b.count);
        olet::Control control;
        server_.AddRef();
        RF_BUFFER saved = b;
        b.rows = copy.data();
        const int16_t answer = rfOleSendData(g_, &control, object_, copy.data(), static_cast<int32_t>(copy.size()),
                                             &server_);
        b = saved;
        return answer;
    }
    std::string Text() const { return server_.received.empty() ? "" : server_.received.back().second; }

    olet::ControlLayer layer_;
    Server server_;
    qwt::GridHost host_;
    std::unique_ptr<qwt::GridWindow> grid_;
    RF_INSTANCE* g_ = nullptr;
    RF_GOB* object_ = nullptr;
};

TEST_F(DataTransfer, TheChartServerGetsTextWithAnEmptyFirstLineAndQuotedStrings)
{
    Make("target=\"b,a\"");
    EXPECT_EQ(SendAll(), 0);
    ASSERT_EQ(server_.received.size(), 1u);
    EXPECT_EQ(server_.received[0].first, CF_TEXT);
    EXPECT_EQ(Text(), "\r\n\"x\"\t1\r\n\"y\"\t2\r\n\"z\"\t3\r\n") << "a number target is bare";
    EXPECT_EQ(server_.updates, 1);
    EXPECT_EQ(server_.refs, 1) << "the data object and the object are released";
}

TEST_F(DataTransfer, GroupingOnlyWithAnAggregate)
{
    // rows z, x, x: sorted by b and grouped, the sum over the group, a from the group's first row
    // (2 or 3: the sort keeps no order among equal rows)
    Make("groupby=\"b\" target=\"b,sum(a for object),a\"", "data(1 \"z\" 2 \"x\" 3 \"x\")\n");
    server_.user_type = L"Stand-in Picture";
    EXPECT_EQ(SendAll(), 0);
    EXPECT_TRUE(Text() == "\"x\"\t5\t2\r\n\"z\"\t1\t1\r\n" || Text() == "\"x\"\t5\t3\r\n\"z\"\t1\t1\r\n") << Text();
    grid_.reset();

    // without an aggregate neither sorted nor grouped
    server_.received.clear();
    Make("groupby=\"b\" target=\"b,a\"", "data(1 \"z\" 2 \"x\" 3 \"x\")\n");
    server_.user_type = L"Stand-in Picture";
    EXPECT_EQ(SendAll(), 0);
    EXPECT_EQ(Text(), "\"z\"\t1\r\n\"x\"\t2\r\n\"x\"\t3\r\n");
}

TEST_F(DataTransfer, ValuesStayInTheirCells)
{
    Make("target=\"b\"", "data(1 \"O'Neil\" 2 \"x\")\n");
    rfSetItemStringWorker(g_, 2, 2, "a\tb\r\nc");
    server_.user_type = L"Stand-in Picture";
    EXPECT_EQ(SendAll(), 0);
    EXPECT_EQ(Text(), "\"O'Neil\"\r\n\"a b  c\"\r\n");

    server_.user_type = L"Microsoft Word Document";
    rfSetItemStringWorker(g_, 2, 2, "{a}\\b\xE9");
    EXPECT_EQ(SendAll(), 0);
    EXPECT_EQ(server_.received.back().first, RegisterClipboardFormatA("Rich Text Format"));
    EXPECT_NE(Text().find("\\{a\\}\\\\b\\'e9\\cell "), std::string::npos) << Text();
}

TEST_F(DataTransfer, TheRtfTableHasItsHeadAndCellBoundaries)
{
    // 23 targets: the boundaries 1157 + 1500 k, the 23rd at 34157 (computed in 32 bits)
    std::string targets;
    for (int k = 0; k < 23; ++k)
        targets += k ? ",a" : "a";
    Make("target=\"" + targets + "\"", "data(1 \"x\")\n");
    server_.user_type = L"Microsoft Word Document";
    EXPECT_EQ(SendAll(), 0);
    const std::string rtf = Text();
    EXPECT_EQ(rtf.substr(0, 21), "{\\rtf1\\ansi \\deff4\\de");
    EXPECT_EQ(rtf.substr(1274, 25), "\\trowd \\trgaph108\\trleft-");
    EXPECT_NE(rtf.find(" \\cellx5657 \\cellx7157 "), std::string::npos) << "the fifth boundary is 7157";
    EXPECT_NE(rtf.find(" \\cellx34157 \\pard\\plain \\intbl \\f4\\fs20 "), std::string::npos);
    EXPECT_EQ(rtf.substr(rtf.size() - 13), " \\pard \\par }");
    EXPECT_EQ(layer_.Count("SaveSameStorage"), 1) << "the control saves a document after RTF";
}

TEST_F(DataTransfer, WorksheetsThroughAutomation)
{
    Make("target=\"b,a\"", "data(1 \"x\" 2 \"y\")\n");
    server_.user_type = L"Microsoft Excel Worksheet";
    server_.cls = kSheetClass;
    EXPECT_EQ(SendAll(), 0);
    EXPECT_TRUE(server_.received.empty()) << "nothing through the data object";
    EXPECT_EQ(server_.puts, (std::vector<std::string>{"Cells(2,2)=137", "Cells(1,1)=x", "Cells(1,2)=1",
                                                      "Cells(2,1)=y", "Cells(2,2)=2"}));
    for (LCID l : server_.lcids)
        EXPECT_EQ(l, 2048u);

    // a worksheet of another class: the extent marked with 99, then the text
    server_.puts.clear();
    server_.cls = kOtherClass;
    EXPECT_EQ(SendAll(), 0);
    EXPECT_EQ(server_.cells_got, (std::vector<std::string>{"2,2"}));
    EXPECT_EQ(server_.puts, (std::vector<std::string>{"Value=99"}));
    EXPECT_EQ(Text(), "\"x\"\t1\r\n\"y\"\t2\r\n");
}

TEST_F(DataTransfer, AFailingStepAnswersMinusEightAndTheDrawGoesOn)
{
    Make("target=\"b,a\"");
    server_.set_data_answer = E_FAIL;
    EXPECT_EQ(SendAll(), -8);
    EXPECT_EQ(server_.refs, 1);
    // through a draw: the row goes out, fails, and the object is still shown
    HDC dc = CreateCompatibleDC(nullptr);
    RF_PAINT_CONTEXT c;
    rfPaintContextInit(&c, dc);
    c.band = g_->detail_band;
    g_->eval_row = 1;
    rfDrawObjectOfKind(g_, &c, object_);
    rfPaintContextEnd(&c);
    DeleteDC(dc);
    EXPECT_EQ(layer_.Count("sysGetOleIDataObject"), 1);
    EXPECT_EQ(layer_.Count("Show"), 1);
    EXPECT_EQ(g_->definition->buffers[RF_PRIMARY].count, 3) << "the primary rows are back";
    EXPECT_EQ(server_.refs, 1);
}

} // namespace
