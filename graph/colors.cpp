/* Colour values of the graph: resolution of the flag bits that name system colours, the default
 * colours of series and pie slices and their shades. */
#include "graph/graph_record.h"

namespace qw::graph {
namespace {

constexpr uint32_t kDefaultColors[14] = {0x808080, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFF00, 0xFF00FF,
                                         0x000080, 0x008000, 0x800000, 0x008080, 0x808000, 0x800080, 0xC000C0};

}  // namespace

uint32_t defaultColor(long n)
{
    return n < 0 ? 0 : kDefaultColors[n % 14];
}

uint32_t defaultShade(uint32_t color)
{
    return (color & 0xFF000000u) | ((color >> 1) & 0x7F7F7Fu);
}

uint32_t resolveColor(uint32_t value)
{
    int index;
    if (value & 0x80000000u)
        index = COLOR_BACKGROUND;
    else if (value & 0x02000000u)
        index = COLOR_WINDOWTEXT;
    else if (value & 0x10000000u)
        index = COLOR_APPWORKSPACE;
    else if (value & 0x40000000u)
        index = COLOR_WINDOW;
    else if (value & 0x04000000u)
        index = COLOR_BTNFACE;
    else if (value & 0x08000000u)
        index = static_cast<int16_t>(value & 0xFFFF);
    else
        return value;
    return (value & 0xFF000000u) | (GetSysColor(index) & 0xFFFFFFu);
}

}  // namespace qw::graph
