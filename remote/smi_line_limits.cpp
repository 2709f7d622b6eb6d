// The limits of lines read from outside: option texts clamped into their ranges, the room by
// which a body's buffer grows as its bytes arrive, and the counts a listener keeps of its lines.
#include "remote/smi_line_limits.h"

#include <cstdlib>

#include "remote/smi.h"

namespace {
constexpr unsigned long kMinBody = 4096;
constexpr unsigned long kMaxBody = 1024UL * 1024 * 1024;
constexpr unsigned long kFirstRoom = 64 * 1024;
}  // namespace

long smi_clamped_option(const char* text, long fallback, long low, long high)
{
    if (!text)
        return fallback;
    const long value = atol(text);
    return value < low ? low : value > high ? high : value;
}

long smi_max_connections(const char* text) { return smi_clamped_option(text, kSmiDefaultMaxConnections, 1, 65535); }

long smi_max_reader_threads(const char* text)
{
    return smi_clamped_option(text, kSmiDefaultMaxReaderThreads, 1, 512);
}

unsigned long smi_max_body(const char* text)
{
    if (!text)
        return kSmiDefaultMaxBody;
    const double value = atof(text);
    return value < kMinBody ? kMinBody : value > kMaxBody ? kMaxBody : static_cast<unsigned long>(value);
}

unsigned long smi_body_room(unsigned long received, unsigned long piece, unsigned long length)
{
    unsigned long room = received > kFirstRoom / 2 ? 2 * received : kFirstRoom;
    if (room < received + piece)
        room = received + piece;
    return room < length ? room : length;
}

bool SmiLineCounts::TakeReader()
{
    return listener_->GetStatistics()->AddBelow(SMI_STAT_READERS, static_cast<unsigned long>(max_readers_));
}

void SmiLineCounts::GiveReader() { listener_->GetStatistics()->Subtract(SMI_STAT_READERS); }

void SmiLineCounts::Count(int statistic)
{
    if (statistic)
        listener_->GetStatistics()->Add(statistic);
}
