// Painting a grid page by page beside a plain GDI loop that draws the same texts and check boxes
// into the same DC: 10,000 rows of (long, char(20), number, date, char(1)) in data(...) made with a
// fixed seed, a header of five headings and a detail band 20 pixels high of five transparent text
// expressions and a check-box column (Y on, N off, scaled to the font's line height, so drawn by
// hand: a framed box and, for Y, the Wingdings check mark of a grid made on Windows 4 or later),
// in a window of 800 x 600 painted into a 32-bpp memory DC. Grid side, per iteration: for every
// page vscroll_y := page x detail area height, rfUpdateRowPositions and rfPaintDC of the client
// rectangle (the double buffer included). Plain side: for every page PatBlt of the background,
// DrawTextA of the texts the grid drew on that page, at its rectangles and with its flags and font,
// recorded once in an untimed pass through a counting renderer, and for every row shown the box
// (Rectangle at the cell's corner, the line height square) with the mark of a Y drawn by DrawTextA
// in a Wingdings font made once (so the plain side is the bare GDI cost). Each run checks that the
// last page shows row 10,000 and that the untimed pass drew five headings per page and five texts
// and a check box per row shown, the part of a row at the window's foot included.
#include "benchmarks/support/pairs.h"

#include <stdio.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dlls/qwrfeng/wiring.h"
#include "foundation/foundation.h"
#include "grid/view/paint/paint.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"

namespace {

constexpr int kRows = 10000;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTextsPerLine = 5;

int QWAPI answerBox(const char*, const char*, unsigned int) { return IDOK; }

/* Two rows in three are checked. */
bool CheckedRow(int r) { return r % 3 != 0; }

std::string Syntax()
{
    std::string s =
        "release 9;\nrowframe(units=1 color=\"16777215\")\nheader(height=24)\ndetail(height=20)\n"
        "table(column=(type=long name=id) column=(type=char(20) name=name) column=(type=number name=amount) "
        "column=(type=date name=day) column=(type=char(1) name=done))\n";
    const char* headings[] = {"Id", "Name", "Amount", "Day", "Twice"};
    const char* cells[] = {"string(id)", "name", "string(amount, '#,##0.00')", "string(day, 'yyyy-mm-dd')",
                           "string(id * 2)"};
    for (int i = 0; i < kTextsPerLine; ++i) {
        const std::string x = std::to_string(8 + 150 * i);
        s += std::string("text(band=header text=\"") + headings[i] + "\" x=\"" + x +
             "\" y=\"4\" width=\"145\" height=\"16\" font.face=\"Arial\" font.height=\"-12\" color=\"0\" "
             "background.mode=\"1\" background.color=\"0\")\n";
        s += std::string("text(band=detail text=\"~t") + cells[i] + "\" x=\"" + x +
             "\" y=\"2\" width=\"145\" height=\"16\" font.face=\"Arial\" font.height=\"-12\" color=\"0\" "
             "background.mode=\"1\" background.color=\"0\")\n";
    }
    s += "column(band=detail id=5 name=done x=\"760\" y=\"2\" width=\"16\" height=\"16\" font.face=\"Arial\" "
         "font.height=\"-12\" color=\"0\" background.mode=\"1\" background.color=\"0\" checkbox.on=\"Y\" "
         "checkbox.off=\"N\" checkbox.scale=yes)\n";
    std::mt19937 random(20261228);
    s += "data(";
    for (int r = 0; r < kRows; ++r) {
        std::string name(1 + random() % 19, 'a');
        for (char& c : name)
            c = static_cast<char>('a' + random() % 26);
        char row[128];
        snprintf(row, sizeof row, "%d \"%s\" %u.%02u 20%02u-%02u-%02u \"%s\" ", r + 1, name.c_str(),
                 static_cast<unsigned>(random() % 100000), static_cast<unsigned>(random() % 100),
                 static_cast<unsigned>(random() % 30), static_cast<unsigned>(1 + random() % 12),
                 static_cast<unsigned>(1 + random() % 28), CheckedRow(r) ? "Y" : "N");
        s += row;
    }
    s += ")\n";
    return s;
}

/* A screen renderer that keeps every text the grid drew, with the page it was drawn on. */
class Recorder : public rf_render_to_screen {
public:
    struct Text {
        int page;
        std::string text;
        RECT rect;
        UINT flags;
    };
    explicit Recorder(RF_INSTANCE* grid) : rf_render_to_screen(grid) {}
    int32_t drawText(HDC dc, const char* text, int length, RECT* rect, UINT format) override
    {
        texts.push_back({page, length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length)), *rect,
                         format});
        return rf_render_to_screen::drawText(dc, text, length, rect, format);
    }
    int page = 0;
    std::vector<Text> texts;
};

/* A check box the grid drew: its page, the cell it stands in and whether it holds the mark. */
struct CheckBox {
    int page;
    RECT cell;
    bool on;
};

struct Scene {
    HWND host = nullptr;
    HWND window = nullptr;
    RF_INSTANCE* grid = nullptr;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HFONT font = nullptr;
    HFONT mark_font = nullptr;
    int box_size = 0;
    int pages = 0;
    int32_t page_height = 0;
    std::vector<Recorder::Text> texts;
    std::vector<CheckBox> boxes;
    bool checked = false;
};

void ShowPage(Scene& s, int page)
{
    s.grid->vscroll_y = page * s.page_height;
    rfUpdateRowPositions(s.grid);
}

Scene& TheScene()
{
    static Scene s = [] {
        Scene scene;
        osSetMessageBoxHook(answerBox);
        qw::qwrfeng::install_wiring();
        rfEngineInit(GetModuleHandleA(nullptr));
        const std::string syntax = Syntax();
        char error[RF_COMPILE_ERROR_SIZE] = {};
        scene.grid = rfCompile(syntax.c_str(), error, nullptr, 0);
        if (!scene.grid) {
            fprintf(stderr, "the benchmark grid does not compile: %s\n", error);
            return scene;
        }
        scene.host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
        scene.window = rfCreateWindowEx(0, "qwrf90", "", WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight, scene.host,
                                        reinterpret_cast<HMENU>(1), nullptr, scene.grid);
        HDC screen = GetDC(nullptr);
        scene.dc = CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        scene.bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        SelectObject(scene.dc, scene.bitmap);
        ReleaseDC(nullptr, screen);
        scene.page_height = scene.grid->detail_area_height;
        const int32_t rows_height = kRows * 20;
        scene.pages = scene.page_height > 0 ? (rows_height + scene.page_height - 1) / scene.page_height : 0;

        /* the untimed pass: every text with its page, through the recorder */
        Recorder recorder(scene.grid);
        void* saved = scene.grid->renderer;
        scene.grid->renderer = &recorder;
        const RECT client{0, 0, kWidth, kHeight};
        RF_GOB* check_column = nullptr;
        for (RF_GOB* o = scene.grid->detail_band->first_object; o; o = o->next)
            if (o->kind == RF_KIND_COLUMN)
                check_column = o;
        long expected = 0;
        bool boxes_placed = check_column != nullptr;
        for (int p = 0; p < scene.pages; ++p) {
            recorder.page = p;
            ShowPage(scene, p);
            /* the headings and every row that shows in the window below the 24-pixel header, the
               part of a row at the window's foot among them: rows are 20 pixels high from the top
               of the first page */
            const int32_t top = p * scene.page_height;
            const int32_t first = top / 20;
            const int32_t last = std::min(kRows - 1, (top + kHeight - 24 - 1) / 20);
            expected += kTextsPerLine * (1 + last - first + 1);
            rfPaintDC(scene.window, scene.dc, &client);
            for (int32_t row = first; check_column && row <= last; ++row) {
                RECT cell{};
                boxes_placed = boxes_placed && rfItemRect(scene.grid, &cell, row, check_column, 0);
                scene.boxes.push_back({p, cell, CheckedRow(row)});
            }
        }
        scene.grid->renderer = saved;
        scene.texts = recorder.texts;
        /* the marks came from the symbol font, drawn by hand: its entry in the grid's font cache */
        bool symbol_marks = false;
        for (auto* e = static_cast<RF_FONT_ENTRY*>(scene.grid->font_cache); e; e = e->next)
            symbol_marks = symbol_marks || (lstrcmpA(e->logfont.lfFaceName, "Wingdings") == 0 && e->refs > 0);
        scene.checked = static_cast<long>(scene.texts.size()) == expected && boxes_placed && symbol_marks &&
                        scene.grid->definition->last_visible_row == kRows - 1;
        if (!scene.checked)
            fprintf(stderr,
                    "the grid drew %zu texts where %ld were expected; last row shown %d; check boxes %s, %s\n",
                    scene.texts.size(), expected, scene.grid->definition->last_visible_row + 1,
                    boxes_placed ? "placed" : "not placed", symbol_marks ? "symbol marks" : "no symbol marks");
        if (auto* entry = static_cast<RF_FONT_ENTRY*>(scene.grid->detail_band->first_object->font->entry))
            scene.font = CreateFontIndirectA(&entry->logfont);
        /* the box is as high as a line of the column's font (both columns are 12-pixel Arial); the
           mark is that high in Wingdings, as a grid of Windows 4 or later draws it */
        HGDIOBJ before = SelectObject(scene.dc, scene.font);
        TEXTMETRICA metrics{};
        GetTextMetricsA(scene.dc, &metrics);
        SelectObject(scene.dc, before);
        scene.box_size = metrics.tmHeight + metrics.tmExternalLeading;
        LOGFONTA mark{};
        mark.lfHeight = scene.box_size;
        mark.lfWeight = FW_BOLD;
        mark.lfCharSet = SYMBOL_CHARSET;
        mark.lfQuality = PROOF_QUALITY;
        mark.lfPitchAndFamily = VARIABLE_PITCH;
        lstrcpyA(mark.lfFaceName, "Wingdings");
        scene.mark_font = CreateFontIndirectA(&mark);
        return scene;
    }();
    return s;
}

void PaintGrid(benchmark::State& state)
{
    Scene& s = TheScene();
    if (!s.checked) {
        state.SkipWithError("the grid did not draw what the plain loop draws");
        return;
    }
    const RECT client{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        for (int p = 0; p < s.pages; ++p) {
            ShowPage(s, p);
            rfPaintDC(s.window, s.dc, &client);
        }
        GdiFlush();
    }
    if (s.grid->definition->last_visible_row != kRows - 1)
        state.SkipWithError("the last page does not show the last row");
}

void PaintPlain(benchmark::State& state)
{
    Scene& s = TheScene();
    if (!s.checked) {
        state.SkipWithError("the grid did not draw what the plain loop draws");
        return;
    }
    HGDIOBJ old = SelectObject(s.dc, s.font);
    SetBkMode(s.dc, TRANSPARENT);
    SetTextColor(s.dc, RGB(0, 0, 0));
    HBRUSH paper = CreateSolidBrush(RGB(255, 255, 255));
    HPEN frame = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old_brush = SelectObject(s.dc, paper);
    HGDIOBJ old_pen = SelectObject(s.dc, frame);
    const int n = s.box_size;
    for (auto _ : state) {
        size_t i = 0, k = 0;
        for (int p = 0; p < s.pages; ++p) {
            PatBlt(s.dc, 0, 0, kWidth, kHeight, PATCOPY);
            for (; i < s.texts.size() && s.texts[i].page == p; ++i) {
                RECT r = s.texts[i].rect;
                DrawTextA(s.dc, s.texts[i].text.c_str(), -1, &r, s.texts[i].flags);
            }
            for (; k < s.boxes.size() && s.boxes[k].page == p; ++k) {
                const RECT& c = s.boxes[k].cell;
                Rectangle(s.dc, c.left, c.top, c.left + n, c.top + n);
                if (s.boxes[k].on) {
                    SelectObject(s.dc, s.mark_font);
                    RECT box{c.left, c.top, c.left + n, c.top + n};
                    DrawTextA(s.dc, "\xFC", 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                    SelectObject(s.dc, s.font);
                }
            }
        }
        GdiFlush();
    }
    SelectObject(s.dc, old_pen);
    SelectObject(s.dc, old_brush);
    SelectObject(s.dc, old);
    DeleteObject(frame);
    DeleteObject(paper);
}

} // namespace

QW_BENCHMARK_PAIR(rfPaintDC, PaintGrid, PaintPlain,
                  "PatBlt and DrawTextA of the same texts, rectangles, flags and font, and Rectangle and DrawTextA of "
                  "the same check boxes and marks, into the same DC")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
