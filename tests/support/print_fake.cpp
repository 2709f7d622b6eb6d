// The print device of the presentation tests (print_fake.h).
#include "tests/support/print_fake.h"

#include <string.h>

namespace qwt {

namespace {
constexpr COLORREF kPaper = RGB(255, 255, 255);
}

HDC PrintFake::openPrinterDC(const char* device, const char*, const char*, const DEVMODEA*)
{
    calls_.push_back(std::string("open ") + (device ? device : ""));
    page_ = std::make_unique<RenderCanvas>(kPageWidth, kPageHeight, kPaper);
    return page_->dc();
}

int PrintFake::startDoc(HDC dc, const DOCINFOA* info)
{
    if (!ours(dc))
        return SP_ERROR;
    calls_.push_back(std::string("startDoc ") + (info && info->lpszDocName ? info->lpszDocName : ""));
    return 1;
}

int PrintFake::startPage(HDC dc)
{
    if (!ours(dc))
        return SP_ERROR;
    calls_.push_back("startPage");
    RECT all{0, 0, kPageWidth, kPageHeight};
    HBRUSH paper = CreateSolidBrush(kPaper);
    FillRect(dc, &all, paper);
    DeleteObject(paper);
    return 1;
}

int PrintFake::endPage(HDC dc)
{
    if (!ours(dc))
        return SP_ERROR;
    calls_.push_back("endPage");
    auto copy = std::make_unique<RenderCanvas>(kPageWidth, kPageHeight, kPaper);
    BitBlt(copy->dc(), 0, 0, kPageWidth, kPageHeight, dc, 0, 0, SRCCOPY);
    pages_.push_back(std::move(copy));
    return 1;
}

int PrintFake::endDoc(HDC dc)
{
    calls_.push_back("endDoc");
    return ours(dc) ? 1 : SP_ERROR;
}

int PrintFake::abortDoc(HDC dc)
{
    calls_.push_back("abortDoc");
    return ours(dc) ? 1 : SP_ERROR;
}

int PrintFake::escape(HDC dc, int code, int in_size, const char* in, void*)
{
    if (!ours(dc))
        return 0;
    if (code == QUERYESCSUPPORT && in_size >= static_cast<int>(sizeof(int))) {
        int asked = *reinterpret_cast<const int*>(in);
        calls_.push_back("query " + std::to_string(asked));
        return asked == DRAWPATTERNRECT ? 1 : 0;
    }
    if (code == DRAWPATTERNRECT && in && in_size == static_cast<int>(sizeof(RF_PATTERN_RECT))) {
        RF_PATTERN_RECT rule;
        memcpy(&rule, in, sizeof rule);
        rules.push_back(rule);
        calls_.push_back("rule");
        return 1;
    }
    return 0;
}

int PrintFake::deviceCaps(HDC dc, int index)
{
    if (!ours(dc))
        return GetDeviceCaps(dc, index);
    switch (index) {
    case LOGPIXELSX: case LOGPIXELSY: return kDpi;
    case HORZRES: case PHYSICALWIDTH: return kPageWidth;
    case VERTRES: case PHYSICALHEIGHT: return kPageHeight;
    case PHYSICALOFFSETX: case PHYSICALOFFSETY: return 0;
    case HORZSIZE: return kPageWidth * 254 / (kDpi * 10);
    case VERTSIZE: return kPageHeight * 254 / (kDpi * 10);
    case TECHNOLOGY: return DT_RASPRINTER;
    case BITSPIXEL: return bits_per_pixel;
    case PLANES: return 1;
    case NUMCOLORS: return colours;
    default: return GetDeviceCaps(dc, index);
    }
}

BOOL PrintFake::closeDC(HDC dc)
{
    if (!ours(dc))
        return FALSE;
    calls_.push_back("close");
    page_.reset();
    return TRUE;
}

} // namespace qwt
