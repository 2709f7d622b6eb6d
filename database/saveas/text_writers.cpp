// The delimited text writers: tab-separated text to a file, comma-separated text, and
// tab-separated text to the clipboard. Relies on: the writer frame (internal.h), the clipboard
// and global memory of the system.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "database/saveas/guard.h"
#include "database/saveas/internal.h"

namespace qw::saveas {

namespace {

enum class Sink { File, Clipboard };

// What tells the three writers apart.
struct Style {
    char separator;
    Sink sink;
    bool comma_quoting;  // quote what would split or shift a comma-separated row
};

constexpr Style kTab{'\t', Sink::File, false};
constexpr Style kCsv{',', Sink::File, true};
constexpr Style kClip{'\t', Sink::Clipboard, false};

constexpr unsigned long kClipboardGrowth = 4000;

// Appends to the clipboard text kept in the record, growing it by at least 4000 bytes.
int append(osSaveContext* record, const char* data, size_t count)
{
    osSaveMemory& m = record->memory;
    if (count >= m.capacity - m.used) {
        const unsigned long capacity = m.capacity + std::max<unsigned long>(static_cast<unsigned long>(count),
                                                                            kClipboardGrowth);
        auto* text = static_cast<char*>(qwstg_realc(record->context, m.text, capacity, record->pool));
        if (text == nullptr)
            return 0;
        m.text = text;
        m.capacity = capacity;
    }
    std::memcpy(m.text + m.used, data, count);
    m.used += static_cast<unsigned long>(count);
    m.text[m.used] = '\0';
    return 1;
}

int emit(osSaveContext* record, const Style& style, const char* data, size_t count)
{
    return style.sink == Sink::Clipboard ? append(record, data, count) : put(record, data, count);
}

int emit(osSaveContext* record, const Style& style, const std::string& text)
{
    return emit(record, style, text.data(), text.size());
}

std::string separator_after(const osSaveContext* record, const Style& style)
{
    return last_column(record) ? std::string("\r\n") : std::string(1, style.separator);
}

bool needs_quotes(const char* text, const Style& style)
{
    return style.comma_quoting ? holds_any(text, ",\"\r\n") : (text[0] == '"' || holds_any(text, "\t\r\n"));
}

// The length of a text, and in quotes whether it needs them (needs_quotes): one pass over it
// where every character is one byte.
template <const Style& S>
size_t measure(const char* text, bool& quotes)
{
    if (IsDBCS()) {
        quotes = needs_quotes(text, S);
        return std::strlen(text);
    }
    bool found = !S.comma_quoting && text[0] == '"';
    size_t n = 0;
    for (;; ++n) {
        const char c = text[n];
        if (S.comma_quoting && (c == ',' || c == '"'))
            found = true;
        else if (c <= '\r' && (c == '\r' || c == '\n' || (!S.comma_quoting && c == '\t')))
            found = true;
        else if (c == '\0')
            break;
    }
    quotes = found;
    return n;
}

osSaveContext* begin(const Style& style, qwstg_context* context, qwstg_subpool* pool, const char* file_name,
                     long rows, long columns, unsigned long flags)
{
    if (style.sink == Sink::Clipboard)
        return osSaveBegin(context, pool, nullptr, rows, columns, flags);
    return osSaveBegin(context, pool, file_name, rows, columns, flags);
}

int header(const Style& style, osSaveContext* record, const char* name, long width, int type)
{
    std::string text;
    if ((record->flags & QW_SAVE_FLAG_HEADER_ROW) != 0)
        text = std::string(name != nullptr ? name : "") + separator_after(record, style);
    if (style.sink == Sink::Clipboard)
        record->width_total += width;
    store_slot(record, name, width, type, false);
    return text.empty() ? 1 : emit(record, style, text);
}

// The fraction separator of the output: read at the first value of the record (which reads the
// settings), then where a value has a fraction.
char fraction_separator(const Style& style, const osSaveContext* record)
{
    return style.sink == Sink::File && !style.comma_quoting ? decimal_separator(record) : time_separator(record);
}

bool has_fraction(int type, const void* value)
{
    return (type == QW_SAVE_DATETIME || type == QW_SAVE_TIME) && static_cast<const PSH_TIME*>(value)->usec != 0;
}

// The room a rendered value takes with its fraction and the separator after it.
constexpr unsigned long kRenderedRoom = kMaskRenderSize + kFractionRoom + 2;

// The separator after the value (a line end after the last column) at out: its length.
size_t put_separator(const Style& style, bool last, char* out)
{
    if (!last) {
        out[0] = style.separator;
        return 1;
    }
    out[0] = '\r';
    out[1] = '\n';
    return 2;
}

// The value's text and its separator written together (the path of every cell of a save). A
// text that needs quotes goes out on its own first. The rest is written straight into the
// file's buffer when it has room; otherwise a text that needs no quotes is written as it stands
// (with its separator when it fits the room on the stack), and other values are rendered on the
// stack.
template <const Style& style>
int cell(osSaveContext* record, const void* value)
{
    const osSaveSlot& slot = current_slot(record);
    const bool last = last_column(record);
    char fraction = '\0';
    if ((record->current_row == 0 && record->current_column == 0) || (value != nullptr && has_fraction(slot.type, value)))
        fraction = fraction_separator(style, record);
    const bool is_text = value != nullptr && slot.type == QW_SAVE_CHAR;
    const char* text = is_text ? static_cast<const char*>(value) : nullptr;
    bool quotes = false;
    size_t size = is_text ? measure<style>(text, quotes) : 0;
    if (quotes) {
        if (!emit(record, style, double_quoted(text)))
            return 0;
        text = nullptr;
        size = 0;
    }
    const bool rendered = value != nullptr && slot.type != QW_SAVE_CHAR;
    if (style.sink == Sink::File) {
        if (auto* room = reinterpret_cast<char*>(osFileRoom(&record->file, rendered ? kRenderedRoom : size + 2))) {
            size_t length = size;
            if (rendered)
                length = render(record, slot.type, value, fraction, room);
            else if (size > 0)
                std::memcpy(room, text, size);
            osFileKeep(&record->file, static_cast<unsigned long>(length + put_separator(style, last, room + length)));
            advance(record);
            return 1;
        }
    }
    char shown[64 + kFractionRoom + 2];
    size_t length = 0;
    if (size > sizeof shown - 2) {
        if (!emit(record, style, text, size))
            return 0;
    } else if (size > 0) {
        std::memcpy(shown, text, size);
        length = size;
    } else if (rendered) {
        length = render(record, slot.type, value, fraction, shown);
    }
    length += put_separator(style, last, shown + length);
    if (!emit(record, style, shown, length))
        return 0;
    advance(record);
    return 1;
}

// Hands the text to the clipboard as CF_TEXT (an empty text empties it): 1, or 0 when the
// clipboard cannot be opened or the memory cannot be had.
int publish(const osSaveMemory& m)
{
    HGLOBAL block = nullptr;
    if (m.used > 0) {
        block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, m.used + 1);
        if (block == nullptr)
            return 0;
        void* target = GlobalLock(block);
        if (target == nullptr) {
            GlobalFree(block);
            return 0;
        }
        std::memcpy(target, m.text, m.used + 1);
        GlobalUnlock(block);
    }
    if (!shOpenClipboard(GetActiveWindow())) {
        if (block != nullptr)
            GlobalFree(block);
        return 0;
    }
    EmptyClipboard();
    int done = 1;
    if (block != nullptr && SetClipboardData(CF_TEXT, block) == nullptr) {
        GlobalFree(block);
        done = 0;
    }
    CloseClipboard();
    return done;
}

int end(const Style& style, osSaveContext* record)
{
    if (style.sink == Sink::File)
        return finish(record);
    const int done = publish(record->memory);
    if (record->memory.text != nullptr)
        qwstg_fee(record->context, record->memory.text);
    osSaveEnd(record);
    return done;
}

// One operation table per style.
template <const Style& S>
struct Ops {
    static osSaveContext* QWAPI Begin(FileType*, qwstg_context* context, qwstg_subpool* pool,
                                      const char* file_name, long rows, long columns, unsigned long flags)
    {
        return guarded<osSaveContext*>(nullptr,
                                       [&] { return begin(S, context, pool, file_name, rows, columns, flags); });
    }
    static int QWAPI Header(FileType*, osSaveContext* record, const char* name, long width, int type)
    {
        return guarded(0, [&] { return header(S, record, name, width, type); });
    }
    static int QWAPI Cell(FileType*, osSaveContext* record, const void* value)
    {
        return guarded(0, [&] { return cell<S>(record, value); });
    }
    static int QWAPI End(FileType*, osSaveContext* record)
    {
        return guarded(0, [&] { return end(S, record); });
    }
    static constexpr FileTypeOps table{Begin, Header, Cell, End};
};

}  // namespace

const FileTypeOps kTextOps = Ops<kTab>::table;
const FileTypeOps kCsvOps = Ops<kCsv>::table;
const FileTypeOps kClipboardOps = Ops<kClip>::table;

}  // namespace qw::saveas
