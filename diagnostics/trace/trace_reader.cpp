// The trace file reader and its activity objects.
#include "diagnostics/trace/trace_reader.h"

#include <cstdarg>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kDescriptionSize = 1024;
char g_description[kDescriptionSize];

bool get_u16(FILE* f, uint16_t& v) { return fread(&v, sizeof v, 1, f) == 1; }
bool get_u32(FILE* f, uint32_t& v) { return fread(&v, sizeof v, 1, f) == 1; }

// A text of the file, its length believed only as far as the file reaches.
bool get_text(FILE* f, std::string& text)
{
    uint32_t length = 0;
    if (!get_u32(f, length))
        return false;
    text.clear();
    char chunk[512];
    while (length > 0) {
        const size_t want = length < sizeof chunk ? length : sizeof chunk;
        const size_t got = fread(chunk, 1, want, f);
        text.append(chunk, got);
        if (got != want)
            return false;
        length -= static_cast<uint32_t>(got);
    }
    return true;
}

bool field_equals(const char (&field)[OB_TRACE_TEXT_FIELD], const char* text)
{
    return strnlen(field, sizeof field) == strlen(text) && strncmp(field, text, sizeof field) == 0;
}

void append(size_t& used, const char* format, ...)
{
    if (used >= kDescriptionSize - 1)
        return;
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(g_description + used, kDescriptionSize - used, format, args);
    va_end(args);
    if (n > 0)
        used = used + static_cast<size_t>(n) < kDescriptionSize - 1 ? used + n : kDescriptionSize - 1;
}

}  // namespace

char* TraceActivityNode::start_description(const TraceActivityNode& a, size_t& used)
{
    used = 0;
    append(used, "%s %s %016llX", ob_trace_kind_name(a.kind), ob_trace_sub_kind_name(a.sub_kind),
           static_cast<unsigned long long>(a.time));
    return g_description;
}

const char* TraceActivityNode::description() const
{
    size_t used;
    return start_description(*this, used);
}

const char* TraceRoutine::description() const
{
    size_t used;
    start_description(*this, used);
    append(used, " %d %04X %d %08lX", group_id, class_id, routine_id, static_cast<unsigned long>(object_id));
    return g_description;
}

const char* TraceLine::description() const
{
    size_t used;
    start_description(*this, used);
    append(used, " %lu", static_cast<unsigned long>(line));
    return g_description;
}

const char* TraceESQL::description() const
{
    size_t used;
    start_description(*this, used);
    append(used, " %lu", static_cast<unsigned long>(statement));
    return g_description;
}

const char* TraceObject::description() const
{
    size_t used;
    start_description(*this, used);
    append(used, " %d %04X %08lX %s", group_id, class_id, static_cast<unsigned long>(object_id),
           creation ? "Create" : "Destroy");
    return g_description;
}

const char* TraceMessage::description() const
{
    size_t used;
    start_description(*this, used);
    append(used, " %lu %s", static_cast<unsigned long>(number), message.c_str());
    return g_description;
}

const char* TraceBeginEnd::description() const
{
    size_t used;
    start_description(*this, used);
    if (sub_kind == OB_ACT_ENTRY)
        append(used, " %s", label.c_str());
    return g_description;
}

TraceFile::~TraceFile()
{
    Close();
    delete group_map_;
}

bool TraceFile::BuildGroupMap(obthis* caller)
{
    delete group_map_;
    group_map_ = TraceGroupMap::build(caller, *this);
    return group_map_ != nullptr;
}

bool TraceFile::read_header()
{
    return fseek(file_, 0, SEEK_SET) == 0 && fread(&header_, sizeof header_, 1, file_) == 1;
}

OB_TRACE_RESULT TraceFile::Open(const char* file_name)
{
    if (!file_name)
        return OB_TRACE_OPEN_ERROR;
    if (file_)
        return OB_TRACE_ALREADY_OPEN;
    file_ = fopen(file_name, "rb");
    if (!file_)
        return OB_TRACE_OPEN_ERROR;
    if (!read_header() || !field_equals(header_.magic, OB_TRACE_MAGIC) ||
        !field_equals(header_.version, OB_TRACE_VERSION) || header_.group_count == 0) {
        fclose(file_);
        file_ = nullptr;
        header_ = {};
        return OB_TRACE_INVALID_FILE;
    }
    name_ = file_name;
    return OB_TRACE_OK;
}

OB_TRACE_RESULT TraceFile::Close()
{
    if (!file_)
        return OB_TRACE_NOT_OPEN;
    fclose(file_);
    file_ = nullptr;
    return OB_TRACE_OK;
}

OB_TRACE_RESULT TraceFile::Reset()
{
    if (!file_)
        return OB_TRACE_NOT_OPEN;
    return read_header() ? OB_TRACE_OK : OB_TRACE_READ_ERROR;
}

TraceActivityNode* TraceFile::NextActivity()
{
    if (!file_ || ftell(file_) >= static_cast<long>(header_.group_table_offset))
        return nullptr;
    const int kind = fgetc(file_);
    // Pcode records have no reader: they end the activities as any byte that is no kind does.
    if (kind == EOF || kind < OB_ACT_ROUTINE || kind > OB_TRACE_MAX_KIND || kind == OB_ACT_PCODE)
        return nullptr;
    const int sub_kind = fgetc(file_);
    uint64_t time = 0;
    if (sub_kind == EOF || (header_.timer_kind != OB_TIMER_NONE && fread(&time, sizeof time, 1, file_) != 1))
        return nullptr;
    const unsigned k = static_cast<unsigned>(kind), sk = static_cast<unsigned>(sub_kind);
    uint32_t w[3] = {};
    switch (kind) {
    case OB_ACT_ROUTINE: {
        if (!get_u32(file_, w[0]) || !get_u32(file_, w[1]) || !get_u32(file_, w[2]))
            return nullptr;
        auto a = std::make_unique<TraceRoutine>(time, k, sk);
        a->group_id = static_cast<uint16_t>(w[0]);
        a->class_id = static_cast<uint16_t>(w[0] >> 16);
        a->routine_id = static_cast<uint16_t>(w[1]);
        a->object_id = w[2];
        return a.release();
    }
    case OB_ACT_LINE: {
        auto a = std::make_unique<TraceLine>(time, k, sk);
        return get_u32(file_, a->line) ? a.release() : nullptr;
    }
    case OB_ACT_ESQL: {
        auto a = std::make_unique<TraceESQL>(time, k, sk);
        return get_u32(file_, a->statement) ? a.release() : nullptr;
    }
    case OB_ACT_OBJECT_CREATE:
    case OB_ACT_OBJECT_DESTROY: {
        if (!get_u32(file_, w[0]) || !get_u32(file_, w[1]))
            return nullptr;
        auto a = std::make_unique<TraceObject>(time, k, sk);
        a->group_id = static_cast<uint16_t>(w[0]);
        a->class_id = static_cast<uint16_t>(w[0] >> 16);
        a->object_id = w[1];
        a->creation = kind == OB_ACT_OBJECT_CREATE;
        return a.release();
    }
    case OB_ACT_USER:
    case OB_ACT_ERROR: {
        auto a = std::make_unique<TraceMessage>(time, k, sk);
        return get_u32(file_, a->number) && get_text(file_, a->message) ? a.release() : nullptr;
    }
    case OB_ACT_BEGIN: {
        auto a = std::make_unique<TraceBeginEnd>(time, k, sk);
        return sk != OB_ACT_ENTRY || get_text(file_, a->label) ? a.release() : nullptr;
    }
    default:
        return new TraceGarbageCollect(time, k, sk);
    }
}

bool TraceFile::FirstGroup(TraceGroupItem& item)
{
    if (!file_ || fseek(file_, static_cast<long>(header_.group_table_offset), SEEK_SET) != 0)
        return false;
    group_position_ = 0;
    return NextGroup(item);
}

bool TraceFile::NextGroup(TraceGroupItem& item)
{
    if (!file_ || group_position_ >= header_.group_count)
        return false;
    if (!get_u16(file_, item.group_id) || !get_u32(file_, item.time) || !get_text(file_, item.name))
        return false;
    ++group_position_;
    return true;
}

bool TraceFile::FirstLibrary(std::string& name)
{
    if (!file_ || fseek(file_, static_cast<long>(header_.library_table_offset), SEEK_SET) != 0)
        return false;
    library_position_ = 0;
    return NextLibrary(name);
}

bool TraceFile::NextLibrary(std::string& name)
{
    if (!file_ || library_position_ >= header_.library_count || !get_text(file_, name))
        return false;
    ++library_position_;
    return true;
}
