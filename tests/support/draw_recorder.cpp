// The recording themed draw service (draw_recorder.h).
#include "tests/support/draw_recorder.h"

#include "grid/model/records.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"

namespace qwt {

// Logs themed draws and then passes them on to the real service, so the grid's output stays the
// same while a test inspects the calls. Each override notes its operation before drawing, so a
// draw that fails is still counted; a null rectangle is logged as all zeros. The installer swaps
// such a service into a grid's screen renderer, and the test reads the log through the pointer it
// gets back.
void RecordingDrawService::note(const char* op, int part, int state, const RECT* rect)
{
    draws.push_back(ThemedDraw{op, part, state, rect ? *rect : RECT{}});
}

// The base class is named explicitly because a plain call would be virtual and recurse into this
// override.
HTHEME RecordingDrawService::DrawPushButton(HDC dc, int state, const RECT* rect)
{
    note("push", RF_PART_PUSH_BUTTON, state, rect);
    return CRFCTRL_DrawService::DrawPushButton(dc, state, rect);
}

HTHEME RecordingDrawService::DrawRadioButton(HDC dc, int state, const RECT* rect)
{
    note("radio", RF_PART_RADIO_BUTTON, state, rect);
    return CRFCTRL_DrawService::DrawRadioButton(dc, state, rect);
}

HTHEME RecordingDrawService::DrawCheckBox(HDC dc, int state, const RECT* rect)
{
    note("check", RF_PART_CHECK_BOX, state, rect);
    return CRFCTRL_DrawService::DrawCheckBox(dc, state, rect);
}

HTHEME RecordingDrawService::DrawDropDownButton(HDC dc, int state, const RECT* rect)
{
    note("dropdown", RF_PART_DROP_DOWN_BUTTON, state, rect);
    return CRFCTRL_DrawService::DrawDropDownButton(dc, state, rect);
}

HTHEME RecordingDrawService::DrawGroupFrame(HDC dc, int state, const RECT* rect)
{
    note("group", RF_PART_GROUP_BOX, state, rect);
    return CRFCTRL_DrawService::DrawGroupFrame(dc, state, rect);
}

HTHEME RecordingDrawService::DrawEditBackground(HDC dc, int state, const RECT* rect)
{
    note("edit", RF_PART_EDIT_TEXT, state, rect);
    return CRFCTRL_DrawService::DrawEditBackground(dc, state, rect);
}

std::vector<ThemedDraw> RecordingDrawService::Of(const std::string& op) const
{
    std::vector<ThemedDraw> out;
    for (const ThemedDraw& d : draws)
        if (d.op == op)
            out.push_back(d);
    return out;
}

RecordingDrawService* InstallRecordingDrawService(RF_INSTANCE* grid)
{
    if (!grid || !grid->hwnd || !grid->screen_renderer || !rfThemeActive())
        return nullptr;
    auto* service = new RecordingDrawService(grid->hwnd);
    // Nothing else holds the new service yet, so it is deleted here and the grid keeps the one it
    // had.
    if (!service->complete()) {
        delete service;
        return nullptr;
    }
    // The cast is unchecked: screen_renderer must really point to an rf_rendering_engine.
    static_cast<rf_rendering_engine*>(grid->screen_renderer)->adoptDrawService(service);
    return service;
}

} // namespace qwt
