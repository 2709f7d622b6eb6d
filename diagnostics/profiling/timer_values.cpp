// Timer values as seconds: whole seconds and microseconds apart, added in decimal arithmetic.
#include "diagnostics/profiling/timer_values.h"

#include "values/values.h"

PSH_DEC* timerValueToSeconds(obthis* s, int64_t value, int64_t ticks_per_second)
{
    auto* result = static_cast<PSH_DEC*>(qwstg_alc(s->storage, sizeof(PSH_DEC), s->lvalue_pool));
    if (!result)
        return nullptr;
    // Without ticks per second (no timer) every time is the whole number 0.
    ConvUnsLongToDecimal(result, 0ul);
    if (ticks_per_second == 0)
        return result;
    const int64_t seconds = value / ticks_per_second;
    const int64_t micros = (value - seconds * ticks_per_second) * 1000000 / ticks_per_second;
    PSH_DEC whole, part, million, fraction;
    ConvUnsLongToDecimal(&whole, static_cast<unsigned long>(static_cast<uint32_t>(seconds)));
    ConvUnsLongToDecimal(&part, static_cast<unsigned long>(static_cast<uint32_t>(micros)));
    ConvUnsLongToDecimal(&million, 1000000ul);
    DivideDecimal(&fraction, &part, &million);
    AddDecimal(result, &whole, &fraction);
    return result;
}
