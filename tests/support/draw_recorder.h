// A themed draw service that records what the grid draws through it: the operation, the part of
// the visual style, the state and the rectangle of every draw, then draws as the real service does.
// It stands in for the service of a grid window's screen renderer:
//
//     qwt::RecordingDrawService* service = qwt::InstallRecordingDrawService(grid.instance());
//     rfPaintDC(grid.window(), canvas.dc(), &all);
//     EXPECT_EQ(service->Count("check"), 1u);
//
// Only a program with a manifest is themed; without a visual style the install answers null.
#ifndef QW_TESTS_SUPPORT_DRAW_RECORDER_H
#define QW_TESTS_SUPPORT_DRAW_RECORDER_H

#include <windows.h>

#include <string>
#include <vector>

#include "grid/view/paint/draw_service.h"

struct RF_INSTANCE;

namespace qwt {

struct ThemedDraw {
    std::string op; // "push", "radio", "check", "dropdown", "group", "edit"
    int part;
    int state;
    RECT rect;
};

class RecordingDrawService : public CRFCTRL_DrawService {
public:
    explicit RecordingDrawService(HWND window) : CRFCTRL_DrawService(window) {}

    HTHEME DrawPushButton(HDC dc, int state, const RECT* rect) override;
    HTHEME DrawRadioButton(HDC dc, int state, const RECT* rect) override;
    HTHEME DrawCheckBox(HDC dc, int state, const RECT* rect) override;
    HTHEME DrawDropDownButton(HDC dc, int state, const RECT* rect) override;
    HTHEME DrawGroupFrame(HDC dc, int state, const RECT* rect) override;
    HTHEME DrawEditBackground(HDC dc, int state, const RECT* rect) override;

    // The draws of one operation, in order, and their number.
    std::vector<ThemedDraw> Of(const std::string& op) const;
    size_t Count(const std::string& op) const { return Of(op).size(); }
    void Clear() { draws.clear(); }

    std::vector<ThemedDraw> draws;

private:
    void note(const char* op, int part, int state, const RECT* rect);
};

// Puts a recording service in place of the screen renderer's (which it deletes); null when the
// grid has no window or the program is not themed (the service's themes would not open).
RecordingDrawService* InstallRecordingDrawService(RF_INSTANCE* grid);

} // namespace qwt

#endif
