// The Excel workbook writers: BIFF2 records in a plain file; BIFF5 records in the stream "Book" of
// a compound file; BIFF8 records in the stream "Workbook", the cells and the shared strings first
// collected in two temporary streams of the same file and copied in behind the workbook's
// globals at the end. Every record is a 16-bit number, a 16-bit body length and the body,
// little-endian; rows and columns from 0, the header row (flag bit 0) being row 0.
// Relies on: the writer frame (internal.h), the platform's structured storage, the date
// arithmetic and decimal conversions of values, and OLE's thread set-up (a hook row).
#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "database/saveas/guard.h"
#include "database/saveas/hooks.h"
#include "database/saveas/internal.h"
#include "values/values.h"

namespace qw::saveas {

namespace {

// The functions that start and end OLE on the thread come from here. Without the starting one
// BIFF5 and BIFF8 workbooks cannot begin; BIFF2, a plain file, does not need it.
qw::foundation::HookTable<SAVEAS_HOOKS> g_hooks;

// Used for the compound file and for its streams. Reading is needed as well as writing, since the
// BIFF8 writer copies its temporary streams back out; the create flag replaces a file already
// there under the name.
constexpr DWORD kStorageMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;  // 0x1012
// Limits BIFF2 as well as BIFF5. With the header in row 0, the last of 65535 rows has index 65535,
// the largest a two-byte row field can hold.
constexpr long kBiff5Rows = 65535;
// The BIFF5 globals without the sheet's name: BOF 12, CODEPAGE 6, WINDOW1 22, five FONTs 120,
// nineteen XFs 380, STYLE 8, BOUNDSHEET 11, EOF 4; the sheet's BOF follows them.
constexpr size_t kBiff5GlobalsSize = 563;
constexpr long kBiff8Rows = 65536;  // refused from this count on
constexpr size_t kLabelMax = 255;
// Counted in bytes of the ANSI text, before add_string converts anything.
constexpr size_t kSharedTextMax = 32767;
// A cell format's number is its position among the XF records of the globals, from 0. Adding or
// moving an xf call in biff5_globals or biff8_globals shifts these numbers and the ones passed to
// time_xf.
constexpr unsigned short kXfPlain = 0;
constexpr unsigned short kXfText = 15;

// ---- record building


std::string raw(std::initializer_list<int> list)
{
    // Built byte by byte, so zero bytes are kept; a string made from a literal would end at the
    // first of them.
    std::string out;
    for (int b : list)
        out += static_cast<char>(b);
    return out;
}

// The length field has 16 bits, so the body must stay below 65536 bytes. An empty body gives four
// bytes: number 0x000A becomes 0A 00 00 00. The shared string table can outgrow one record and is
// therefore written by add_string instead.
std::string record(unsigned short number, const std::string& body)
{
    std::string out;
    word(out, number);
    word(out, static_cast<unsigned long>(body.size()));
    return out + body;
}

// The double's bytes are taken as they lie in memory, which on Windows is the little-endian IEEE
// form the records need.
std::string as_bytes(double value) { return std::string(reinterpret_cast<const char*>(&value), sizeof value); }

// The cell's number: numbers as they are, decimals converted; dates and times as worksheet numbers.
double decimal_number(const void* value)
{
    double d = 0.0;
    ConvDecToDouble(&d, static_cast<const PSH_DEC*>(value));
    return d;
}

// Days from 1900-01-01 plus 2, and the time of day as a fraction of a day; below 0 gives 1.0.
double sheet_number(int type, const PSH_TIME* value)
{
    PSH_TIME base;
    shdtBuildTime(&base, 1900, 1, 1, 0, 0, 0, 0);
    double days = 0.0;
    double fraction = 0.0;
    // Worksheets count 1900-01-01 as day 1 and include a 29 February 1900 that the calendar lacks,
    // hence the 2: 1900-03-01 lies 59 days after the base and becomes 61.
    if (type == QW_SAVE_DATE || type == QW_SAVE_DATETIME)
        days = static_cast<double>(shdtDiffDate(value, &base)) + 2.0;
    if (type == QW_SAVE_DATETIME || type == QW_SAVE_TIME) {
        // Midnight of the value's own day, so that the difference holds the time of day alone.
        // Microseconds are added separately.
        PSH_TIME midnight = *value;
        midnight.hour = midnight.minute = midnight.second = 0;
        const double seconds = static_cast<double>(shdtDiffTime(value, &midnight)) + value->usec * 0.000001;
        // The factor is 1/86400, one second as a part of a day: noon is 43200 seconds and gives
        // 0.5. A pure time keeps 0 days, so 06:00 is stored as 0.25.
        fraction = seconds * 0.000011574074074074073;
    }
    const double number = days + fraction;
    return number >= 0.0 ? number : 1.0;
}

bool is_time_type(int type) { return type == QW_SAVE_DATETIME || type == QW_SAVE_DATE || type == QW_SAVE_TIME; }

// The number a cell of a numeric or time type holds.
double cell_number(int type, const void* value)
{
    // The value must not be null, which the cell functions check first. Whatever is neither number
    // nor decimal is read as a PSH_TIME below, so text must not come here.
    if (type == QW_SAVE_NUMBER)
        return *static_cast<const double*>(value);
    if (type == QW_SAVE_DECIMAL)
        return decimal_number(value);
    return sheet_number(type, static_cast<const PSH_TIME*>(value));
}

// The three numbers are XF positions and differ between the formats: 16, 17, 18 in BIFF5 and 21,
// 22, 23 in BIFF8.
unsigned short time_xf(int type, unsigned short date, unsigned short datetime, unsigned short time)
{
    return type == QW_SAVE_DATE ? date : type == QW_SAVE_DATETIME ? datetime : time;
}

// ---- streams

bool write(IStream* stream, const void* data, size_t size)
{
    // A write that stores fewer bytes than asked counts as failed, and so does a missing stream.
    ULONG written = 0;
    return stream != nullptr &&
           SUCCEEDED(stream->Write(data, static_cast<ULONG>(size), &written)) && written == size;
}

bool write(IStream* stream, const std::string& bytes) { return write(stream, bytes.data(), bytes.size()); }

// A move of 0 from the current position changes nothing and merely reports where the stream
// stands; the callers use this to remember places they patch later. On failure the position is not
// handed out.
bool seek(IStream* stream, LONGLONG to, DWORD origin, ULONGLONG* at = nullptr)
{
    LARGE_INTEGER move;
    move.QuadPart = to;
    ULARGE_INTEGER now;
    if (FAILED(stream->Seek(move, origin, &now)))
        return false;
    if (at != nullptr)
        *at = now.QuadPart;
    return true;
}

// Copies from the current position of one stream to the current position of the other, so both
// must be placed beforehand. Running out of bytes early is a failure.
bool copy(IStream* from, IStream* to, ULONGLONG bytes)
{
    ULARGE_INTEGER count;
    count.QuadPart = bytes;
    ULARGE_INTEGER read, written;
    return SUCCEEDED(from->CopyTo(to, count, &read, &written)) && read.QuadPart == bytes &&
           written.QuadPart == bytes;
}

// Clears the variable it is given. Callers pass an IUnknown copy of a typed pointer, so they must
// clear the record's or writer's own member themselves.
void release(IUnknown*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// Gives back the thread's OLE reference that an open workbook holds.
void let_ole_go()
{
    if (g_hooks.rows().ole_term_thread)
        g_hooks.rows().ole_term_thread();
}

// The compound file at the name, and its first stream; null (nothing left open) when either fails.
// An open workbook holds a reference of the thread's OLE, given back when it is closed.
bool create_workbook(osSaveContext* record, const char* file_name, const wchar_t* stream_name)
{
    if (!g_hooks.rows().ole_init_thread)
        return false;
    // Comes before the first storage call. From here on, each failing path must give the reference
    // back exactly once.
    g_hooks.rows().ole_init_thread();
    // With -1 the count includes the closing zero, so an empty name gives 1 and a result of 0
    // means the conversion failed.
    const int size = MultiByteToWideChar(CP_ACP, 0, file_name != nullptr ? file_name : "", -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 1), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_ACP, 0, file_name != nullptr ? file_name : "", -1, wide.data(), size);
    if (size <= 0 || FAILED(StgCreateDocfile(wide.c_str(), kStorageMode, 0, &record->storage))) {
        // With the pointer null, close_workbook takes the workbook as not open and does not give
        // the OLE reference back a second time.
        record->storage = nullptr;
        let_ole_go();
        return false;
    }
    // When this fails, everything taken so far is undone here; the caller has only the record left
    // to end.
    if (FAILED(record->storage->CreateStream(stream_name, kStorageMode, 0, 0, &record->stream))) {
        record->storage->Release();
        record->storage = nullptr;
        let_ole_go();
        return false;
    }
    return true;
}

// Releases the workbook stream and the compound file (which completes it), gives back the OLE
// reference the open workbook held, and frees the record.
void close_workbook(osSaveContext* record)
{
    IUnknown* stream = record->stream;
    IUnknown* storage = record->storage;
    // Noted before release clears the pointer, because it decides whether there is an OLE
    // reference to give back. That happens after both interfaces are released, since they still
    // need OLE.
    const bool open = storage != nullptr;
    release(stream);
    release(storage);
    record->stream = nullptr;
    record->storage = nullptr;
    if (open)
        let_ole_go();
    // The record is gone after this call, so callers work out their result before closing.
    osSaveEnd(record);
}

// Column names and texts as a label's characters: at most 255 bytes (a one-byte count in BIFF2),
// never ending inside a double-byte character.
std::string label_text(const char* text) { return std::string(text, fitting_bytes(text, kLabelMax)); }

// The worksheet's name from the output's base name: at most 31 bytes (never ending inside a
// double-byte character), the characters a sheet name cannot hold made "_", "Sheet1" when empty.
std::string sheet_name(const char* base)
{
    constexpr size_t kSheetNameMax = 31;
    const bool dbcs = IsDBCS() != 0;
    std::string name;
    for (const char* p = base != nullptr ? base : ""; *p != '\0';) {
        // A lead byte with nothing behind it is taken as a single byte, so the loop cannot step
        // over the closing zero.
        const size_t step = (dbcs && IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != '\0') ? 2 : 1;
        // A character that would pass the limit ends the name: after 30 bytes a double-byte
        // character would make 32, so the name stays at 30.
        if (name.size() + step > kSheetNameMax)
            break;
        // Tested for single bytes only. The second byte of a double-byte character can have the
        // value of "[" or a backslash, and replacing it would destroy the character.
        if (step == 1 && std::strchr("[]:*?/\\", *p) != nullptr)
            name += '_';
        else
            name.append(p, step);
        p += step;
    }
    return name.empty() ? "Sheet1" : name;
}

// CODEPAGE, right after a BOF: the process's ANSI code page, in which the BIFF2 and BIFF5 labels
// are written (a reader without it takes them as ASCII).
std::string codepage_record()
{
    std::string body;
    word(body, GetACP());
    return record(0x0042, body);
}

// ---- BIFF2

std::string biff2_label(long row, long column, const std::string& text)
{
    // The text length goes into one byte, so callers pass the text through label_text first.
    // Instead of an XF number the cell carries three attribute bytes, all zero here.
    std::string body;
    word(body, static_cast<unsigned long>(row));
    word(body, static_cast<unsigned long>(column));
    body += raw({0, 0, 0});
    body += static_cast<char>(text.size());
    return record(0x0004, body + text);
}

osSaveContext* QWAPI Biff2Begin(FileType*, qwstg_context* context, qwstg_subpool* pool, const char* file_name,
                                long rows, long columns, unsigned long flags)
{
    return guarded<osSaveContext*>(nullptr, [&]() -> osSaveContext* {
        if (rows > kBiff5Rows)
            return nullptr;
        // The order is fixed: BOF, then the code page, then the dimensions, and after them the
        // cells. The whole head is handed to open_with as the start of the file.
        std::string head = record(0x0009, raw({0x02, 0x00, 0x10, 0x00})) + codepage_record();
        std::string dimensions;
        word(dimensions, 0);
        word(dimensions, static_cast<unsigned long>(rows));
        word(dimensions, 0);
        word(dimensions, static_cast<unsigned long>(columns));
        head += record(0x0000, dimensions);
        osSaveContext* r = open_with(context, pool, file_name, rows, columns, flags, head);
        if (r != nullptr)
            r->kind = 1;
        return r;
    });
}

int QWAPI Biff2Header(FileType*, osSaveContext* r, const char* name, long width, int type)
{
    return guarded(0, [&] {
        const char* column = name != nullptr ? name : "";
        std::string text;
        // The label takes its column number before store_slot runs, so it belongs to this column
        // whatever store_slot does to the position. Without the header flag the text stays empty.
        if ((r->flags & QW_SAVE_FLAG_HEADER_ROW) != 0)
            text = biff2_label(r->current_row, r->current_column, label_text(column));
        store_slot(r, column, std::min(width, 255L), type, true);
        return put(r, text);
    });
}

int QWAPI Biff2Cell(FileType*, osSaveContext* r, const void* value)
{
    return guarded(0, [&] {
        const int type = current_slot(r).type;
        std::string text;
        if (value == nullptr) {
            // A null value leaves its cell empty.
        } else if (type == QW_SAVE_CHAR) {
            text = biff2_label(r->current_row, r->current_column, label_text(static_cast<const char*>(value)));
        } else if (type == QW_SAVE_NUMBER || type == QW_SAVE_DECIMAL) {
            std::string body;
            word(body, static_cast<unsigned long>(r->current_row));
            word(body, static_cast<unsigned long>(r->current_column));
            body += raw({0, 0, 0});
            text = record(0x0003, body + as_bytes(cell_number(type, value)));
        } else if (is_time_type(type)) {
            // This writer puts out no XF records that could give a number the look of a date, so
            // dates and times go out as text.
            text = biff2_label(r->current_row, r->current_column,
                               label_text(text_form(r, type, value, time_separator(r)).c_str()));
        }
        // Called for empty cells too, with an empty text, so that every cell takes the same path.
        return put_cell(r, text);
    });
}

int QWAPI Biff2End(FileType*, osSaveContext* r)
{
    return guarded(0, [&] { return finish_with(r, record(0x000A, {})); });
}

// ---- the globals BIFF5 and BIFF8 share

const std::string kWindow1 =
    record(0x003D, raw({0x00, 0x00, 0x69, 0x00, 0x9F, 0x33, 0x5D, 0x1B, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
                        0x00, 0x58, 0x02}));
// Ends the workbook's globals and again the sheet, so a complete BIFF5 or BIFF8 stream holds it
// twice.
const std::string kEof = record(0x000A, {});

// A number cell: row, column, the cell format, the double.
std::string number_record(long row, long column, unsigned short xf, double value)
{
    // The body is 14 bytes: three two-byte fields and the eight-byte double. BIFF5 and BIFF8 use
    // the same layout; only the XF numbers differ.
    std::string body;
    word(body, static_cast<unsigned long>(row));
    word(body, static_cast<unsigned long>(column));
    word(body, xf);
    return record(0x0203, body + as_bytes(value));
}

// ---- BIFF5

std::string biff5_globals(const char* base_name)
{
    // Apart from the sheet's name, the length of this block must equal kBiff5GlobalsSize. Any
    // record added, dropped or resized here needs that constant changed too, or the sheet's offset
    // points to the wrong place.
    std::string out = record(0x0809, raw({0x00, 0x05, 0x05, 0x00, 0x92, 0x0C, 0xCA, 0x07}));
    out += codepage_record();
    out += kWindow1;
    // The last of the 15 bytes is the length of the font name. With the five letters the body has
    // 20 bytes, with the record header 24, and five of them give the 120 in kBiff5GlobalsSize.
    const std::string font = raw({0xC8, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 0, 0, 0, 0x05}) + "Arial";
    for (int i = 0; i < 5; ++i)
        out += record(0x0031, font);
    auto xf = [](int font_index, int format, std::initializer_list<int> middle) {
        std::string body;
        word(body, static_cast<unsigned long>(font_index));
        word(body, static_cast<unsigned long>(format));
        body += raw(middle);
        body += std::string(6, '\0');
        return record(0x00E0, body);
    };
    out += xf(0, 0, {0xF5, 0xFF, 0x20, 0x00, 0xC0, 0x20});
    for (int font_index : {1, 1, 2, 2})
        out += xf(font_index, 0, {0xF5, 0xFF, 0x20, 0xF4, 0xC0, 0x20});
    for (int i = 5; i <= 14; ++i)
        out += xf(0, 0, {0xF5, 0xFF, 0x20, 0xF4, 0xC0, 0x20});
    out += xf(0, 0, {0x01, 0x00, 0x20, 0x00, 0xC0, 0x20});
    // One format came first, then four, ten and one, so these three get the positions 16, 17 and
    // 18, in the order date, date with time, time, as Biff5Cell expects them.
    for (int format : {0x0E, 0x16, 0x15})
        out += xf(0, format, {0x01, 0x00, 0x23, 0x00, 0xC0, 0x20});
    out += record(0x0293, raw({0x00, 0x80, 0x00, 0x00}));
    const std::string name = sheet_name(base_name);
    std::string sheet;
    // The distance from the start of the stream to the sheet's BOF, which Biff5Begin appends
    // directly behind this block. For the name "Sheet1" it is 563 + 6 = 569. Since it is known
    // beforehand, nothing has to be patched later.
    dword(sheet, static_cast<unsigned long>(kBiff5GlobalsSize + name.size()));
    sheet += raw({0x00, 0x00});
    sheet += static_cast<char>(name.size());
    out += record(0x0085, sheet + name);
    out += kEof;
    return out;
}

std::string biff5_label(long row, long column, const std::string& text)
{
    std::string body;
    word(body, static_cast<unsigned long>(row));
    word(body, static_cast<unsigned long>(column));
    word(body, kXfPlain);
    // The length has two bytes here, yet the callers still cut the text to 255 bytes with
    // label_text.
    word(body, static_cast<unsigned long>(text.size()));
    return record(0x0204, body + text);
}

osSaveContext* QWAPI Biff5Begin(FileType*, qwstg_context* context, qwstg_subpool* pool, const char* file_name,
                                long rows, long columns, unsigned long flags)
{
    return guarded<osSaveContext*>(nullptr, [&]() -> osSaveContext* {
        if (rows > kBiff5Rows)
            return nullptr;
        // The flag asks for a record without a plain file, because create_workbook makes the
        // compound file itself.
        osSaveContext* r = osSaveBegin(context, pool, file_name, rows, columns, flags | QW_SAVE_FLAG_NO_FILE);
        if (r == nullptr)
            return nullptr;
        r->kind = 1;
        if (!create_workbook(r, file_name, L"Book")) {
            // Here create_workbook has already undone its own part. Once it has succeeded,
            // close_workbook is the call to use instead, and it ends the record itself; using both
            // would free the record twice.
            osSaveEnd(r);
            return nullptr;
        }
        std::string head = biff5_globals(r->base_name);
        head += record(0x0809, raw({0x00, 0x05, 0x10, 0x00, 0x92, 0x0C, 0xCA, 0x07}));
        std::string dimensions;
        word(dimensions, 0);
        // One more than the row count, which leaves room for the header in row 0 whether or not
        // one is written.
        word(dimensions, static_cast<unsigned long>(rows + 1));
        word(dimensions, 0);
        word(dimensions, static_cast<unsigned long>(columns + 1));
        word(dimensions, 0);
        head += record(0x0200, dimensions);
        if (!write(r->stream, head)) {
            close_workbook(r);
            return nullptr;
        }
        return r;
    });
}

int QWAPI Biff5Header(FileType*, osSaveContext* r, const char* name, long width, int type)
{
    return guarded(0, [&] {
        const char* column = name != nullptr ? name : "";
        std::string text;
        if ((r->flags & QW_SAVE_FLAG_HEADER_ROW) != 0)
            text = biff5_label(0, r->current_column, label_text(column));
        store_slot(r, column, width, type, true);
        // Even an empty column name gives a label of 12 bytes, so an empty text means that no
        // header row is wanted, and that counts as success.
        return text.empty() || write(r->stream, text) ? 1 : 0;
    });
}

int QWAPI Biff5Cell(FileType*, osSaveContext* r, const void* value)
{
    return guarded(0, [&] {
        const int type = current_slot(r).type;
        std::string text;
        if (value == nullptr) {
            // A null value leaves its cell empty.
        } else if (type == QW_SAVE_CHAR) {
            text = biff5_label(r->current_row, r->current_column, label_text(static_cast<const char*>(value)));
        } else if (type == QW_SAVE_NUMBER || type == QW_SAVE_DECIMAL) {
            text = number_record(r->current_row, r->current_column, kXfPlain, cell_number(type, value));
        } else if (is_time_type(type)) {
            text = number_record(r->current_row, r->current_column, time_xf(type, 16, 17, 18),
                                 cell_number(type, value));
        }
        // Null values and types without a branch above leave the text empty and still move on to
        // the next cell. After a failed write the position stays where it was.
        if (!text.empty() && !write(r->stream, text))
            return 0;
        advance(r);
        return 1;
    });
}

int QWAPI Biff5End(FileType*, osSaveContext* r)
{
    return guarded(0, [&] {
        // The result is formed before the workbook is closed, and the workbook is closed even if a
        // write failed.
        const bool ok = write(r->stream, record(0x023E, raw({0xB6, 0x06, 0, 0, 0, 0, 0, 0, 0, 0}))) &&
                        write(r->stream, kEof);
        close_workbook(r);
        return ok ? 1 : 0;
    });
}

// ---- BIFF8

constexpr unsigned short kSstRecordMax = 8228;  // a record's bytes with its header
// A new text may start in a record of at most this size. Its two-byte count, the flag byte and one
// 8-bit character then still fit: 8224 + 2 + 1 + 1 = 8228.
constexpr unsigned short kSstContinueAt = 8224;

// The BIFF8 writer's object: the table pointer, then what the shared strings and the cells need.
struct Biff8Writer {
    // Must stay the first member: the BIFF8 functions receive the object as a FileType pointer and
    // cast it.
    const FileTypeOps* ops;
    osSaveContext* record;
    IStream* data;    // "QW_StreamData": the ROW record and the cells
    IStream* strings; // "QW_StreamSST": the shared string table and its CONTINUE records
    // Rows including the header row, for the sheet's dimensions.
    long row_limit;
    long column_count;
    unsigned short sst_length; // bytes of the open SST or CONTINUE record with its header; 0: none yet
    // Also the index of the next text, since each text is added as a new entry, even when an equal
    // one is already there.
    long string_count;
    // Stays 0 until the ROW record stands in the data stream; see first_cell.
    long first_cell_written;
};

constexpr const wchar_t* kDataStream = L"QW_StreamData";
constexpr const wchar_t* kStringStream = L"QW_StreamSST";

std::string biff8_bof(int kind)
{
    return record(0x0809, raw({0x00, 0x06, kind, 0x00, 0x92, 0x0C, 0xCA, 0x07, 0xC1, 0x00, 0x00, 0x00, 0x06, 0x00,
                               0x00, 0x00}));
}

// Stops before the sheet entry, the shared strings and the EOF. Their sizes are not known until
// the last cell is in, so biff8_finish writes them.
std::string biff8_globals()
{
    std::string out = biff8_bof(0x05);
    out += kWindow1;
    // BIFF8 names carry a flag after their length: 5 characters, then 1 for 16-bit characters,
    // which is why each letter is followed by a zero.
    const std::string font = raw({0xC8, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 0, 0, 0, 0x05, 0x01}) +
                             raw({'A', 0, 'r', 0, 'i', 0, 'a', 0, 'l', 0});
    for (int i = 0; i < 4; ++i)
        out += record(0x0031, font);
    auto xf = [](int font_index, int format, std::initializer_list<int> middle) {
        std::string body;
        word(body, static_cast<unsigned long>(font_index));
        word(body, static_cast<unsigned long>(format));
        body += raw(middle);
        // Four bytes more than in BIFF5: the body has 4 + 6 + 8 + 2 = 20 bytes.
        body += std::string(8, '\0');
        body += raw({0xC0, 0x20});
        return record(0x00E0, body);
    };
    out += xf(0, 0, {0xF5, 0xFF, 0x20, 0x00, 0x00, 0x00});
    for (int font_index : {1, 1, 2, 2})
        out += xf(font_index, 0, {0xF5, 0xFF, 0x20, 0x00, 0x00, 0xF4});
    for (int i = 5; i <= 14; ++i)
        out += xf(0, 0, {0xF5, 0xFF, 0x20, 0x00, 0x00, 0xF4});
    out += xf(0, 0, {0x01, 0x00, 0x20, 0x00, 0x00, 0x00});
    // These five take the positions 16 to 20, which moves the date and time formats below to 21,
    // 22 and 23.
    for (int format : {0x2B, 0x29, 0x2C, 0x2A, 0x09})
        out += xf(1, format, {0xF5, 0xFF, 0x20, 0x00, 0x00, 0xF8});
    for (int format : {0x0E, 0x16, 0x15})
        out += xf(0, format, {0x01, 0x00, 0x23, 0x00, 0x00, 0x00});
    // Each style starts with the XF it belongs to, with the top bit set for a built-in style:
    // 0x10, 0x80 refers to XF 16. The list therefore depends on the order of the xf calls above.
    for (std::initializer_list<int> style : {std::initializer_list<int>{0x10, 0x80, 0x03, 0xFF},
                                             std::initializer_list<int>{0x11, 0x80, 0x06, 0xFF},
                                             std::initializer_list<int>{0x12, 0x80, 0x04, 0xFF},
                                             std::initializer_list<int>{0x13, 0x80, 0x07, 0xFF},
                                             std::initializer_list<int>{0x00, 0x80, 0x00, 0xFF},
                                             std::initializer_list<int>{0x14, 0x80, 0x05, 0xFF}})
        out += record(0x0293, raw(style));
    return out;
}

// Releases and removes the temporary streams, releases the workbook and frees the record.
void biff8_clean_up(Biff8Writer* w)
{
    // Also serves a Begin that failed halfway, so each pointer may be null. A stream is released
    // before its element is removed, and the storage must still be open for that; close_workbook
    // therefore comes last.
    osSaveContext* r = w->record;
    IUnknown* strings = w->strings;
    IUnknown* data = w->data;
    release(strings);
    if (r != nullptr && r->storage != nullptr)
        r->storage->DestroyElement(kStringStream);
    release(data);
    if (r != nullptr && r->storage != nullptr)
        r->storage->DestroyElement(kDataStream);
    w->strings = nullptr;
    w->data = nullptr;
    if (r != nullptr)
        close_workbook(r);
    // Makes a later Biff8End with the old record return 0 rather than work on freed memory.
    w->record = nullptr;
}

// Closes the open SST or CONTINUE record: its length field gets the record's bytes less the header.
bool close_string_record(Biff8Writer* w)
{
    // The stream must stand at the end of the open record. The length field lies two bytes into
    // the record: one that began at 0 and has 8228 bytes gets 8224 written at position 2.
    // Afterwards the stream is back at its end, ready for more text.
    ULONGLONG end = 0;
    if (!seek(w->strings, 0, STREAM_SEEK_CUR, &end))
        return false;
    std::string length;
    word(length, static_cast<unsigned long>(w->sst_length - 4));
    return seek(w->strings, static_cast<LONGLONG>(end - w->sst_length + 2), STREAM_SEEK_SET) &&
           write(w->strings, length) && seek(w->strings, static_cast<LONGLONG>(end), STREAM_SEEK_SET);
}

bool open_continue(Biff8Writer* w)
{
    // The new record starts with length 0; the next close_string_record fills it in. The 4 set
    // below is the new record's own header.
    if (!close_string_record(w) || !write(w->strings, raw({0x3C, 0x00, 0x00, 0x00})))
        return false;
    w->sst_length = 4;
    return true;
}

bool first_cell(Biff8Writer* w)
{
    // Puts a single ROW record in front of the first cell, whichever kind of cell comes first. A
    // sheet without any cells gets none.
    if (w->first_cell_written)
        return true;
    std::string body = raw({0x00, 0x00, 0x00, 0x00});
    word(body, static_cast<unsigned long>(w->column_count));
    body += raw({0xFF, 0x00, 0x00, 0x00, 0x54, 0x30, 0x00, 0x01, 0x12, 0x00});
    if (!write(w->data, record(0x0208, body)))
        return false;
    w->first_cell_written = 1;
    return true;
}

// Adds the text to the shared strings, in pieces across CONTINUE records, and its LABELSST cell.
// A text of 7-bit characters is written as 8-bit characters; one holding a byte above 0x7F is
// converted from the ANSI code page and written as UTF-16, so it reads back as the same
// characters (the pieces then split between characters).
bool add_string(Biff8Writer* w, long row, long column, const char* text, size_t length)
{
    std::wstring wide;
    if (std::any_of(text, text + length, [](char c) { return static_cast<unsigned char>(c) > 0x7F; })) {
        const int units = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
        wide.resize(static_cast<size_t>(std::max(units, 0)));
        if (units > 0)
            MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), wide.data(), units);
    }
    const bool utf16 = !wide.empty();
    // Points into wide, which must not change size until the last piece is written.
    const char* chars = utf16 ? reinterpret_cast<const char*>(wide.data()) : text;
    const size_t count_of = utf16 ? wide.size() : length;
    const size_t unit = utf16 ? 2 : 1;
    if (w->sst_length == 0) {
        // The table's header: number, length and two counts, 12 bytes. Length and counts are zero
        // for now; close_string_record fills in the length and biff8_finish replaces the counts.
        if (!write(w->strings, raw({0xFC, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})))
            return false;
        w->sst_length = 12;
    } else if (w->sst_length > kSstContinueAt && !open_continue(w)) {
        return false;
    }
    std::string count;
    // Counts characters, not bytes, and covers the whole text even if it continues in further
    // records.
    word(count, static_cast<unsigned long>(count_of));
    if (!write(w->strings, count))
        return false;
    w->sst_length = static_cast<unsigned short>(w->sst_length + 2);
    size_t rest = count_of * unit;  // bytes
    const char* at = chars;
    for (;;) {
        const bool fits = rest + w->sst_length + 1 <= kSstRecordMax;
        // Fills the record as far as whole characters allow. A first text of 10000 8-bit
        // characters starts at length 14: 8227 - 14 = 8213 bytes bring the record to 8228, and the
        // other 1787 go into a CONTINUE record.
        const size_t piece = fits ? rest : (kSstRecordMax - 1 - w->sst_length) / unit * unit;
        // Each piece begins with its own flag byte, also after a CONTINUE header, since readers
        // expect the character size to be stated again there. An empty text writes just this byte
        // and ends the loop.
        if (!write(w->strings, raw({utf16 ? 0x01 : 0x00})) || !write(w->strings, at, piece))
            return false;
        w->sst_length = static_cast<unsigned short>(w->sst_length + 1 + piece);
        at += piece;
        rest -= piece;
        if (fits)
            break;
        if (!open_continue(w))
            return false;
    }
    std::string body;
    word(body, static_cast<unsigned long>(row));
    word(body, static_cast<unsigned long>(column));
    word(body, kXfText);
    // The cell refers to the text by its index. The count goes up only after the cell is written,
    // so index and table entry stay in step.
    dword(body, static_cast<unsigned long>(w->string_count));
    if (!first_cell(w) || !write(w->data, record(0x00FD, body)))
        return false;
    ++w->string_count;
    return true;
}

osSaveContext* QWAPI Biff8Begin(FileType* writer, qwstg_context* context, qwstg_subpool* pool,
                                const char* file_name, long rows, long columns, unsigned long flags)
{
    auto* w = reinterpret_cast<Biff8Writer*>(writer);
    return guarded<osSaveContext*>(nullptr, [&]() -> osSaveContext* {
        if (rows >= kBiff8Rows)
            return nullptr;
        osSaveContext* r = osSaveBegin(context, pool, file_name, rows, columns, flags | QW_SAVE_FLAG_NO_FILE);
        if (r == nullptr)
            return nullptr;
        r->kind = 1;
        if (!create_workbook(r, file_name, L"Workbook")) {
            osSaveEnd(r);
            return nullptr;
        }
        // Set before the streams are created, because biff8_clean_up reaches the storage through
        // it.
        w->record = r;
        if (FAILED(r->storage->CreateStream(kDataStream, kStorageMode, 0, 0, &w->data)) ||
            FAILED(r->storage->CreateStream(kStringStream, kStorageMode, 0, 0, &w->strings))) {
            biff8_clean_up(w);
            return nullptr;
        }
        // The string length, string count and first-cell mark are not set here. They and the
        // stream pointers must be zero when Begin is called, so one writer object serves one
        // workbook.
        w->row_limit = rows + ((flags & QW_SAVE_FLAG_HEADER_ROW) != 0 ? 1 : 0);
        w->column_count = columns;
        if (!write(r->stream, biff8_globals())) {
            biff8_clean_up(w);
            return nullptr;
        }
        return r;
    });
}

int QWAPI Biff8Header(FileType* writer, osSaveContext* r, const char* name, long width, int type)
{
    auto* w = reinterpret_cast<Biff8Writer*>(writer);
    return guarded(0, [&] {
        const char* column = name != nullptr ? name : "";
        // Kept before store_slot is called, so that the text is placed in this column whatever
        // happens to the position.
        const long at = r->current_column;
        store_slot(r, column, width, type, true);
        if ((r->flags & QW_SAVE_FLAG_HEADER_ROW) == 0)
            return 1;
        return add_string(w, 0, at, column, fitting_bytes(column, kSharedTextMax)) ? 1 : 0;
    });
}

int QWAPI Biff8Cell(FileType* writer, osSaveContext* r, const void* value)
{
    auto* w = reinterpret_cast<Biff8Writer*>(writer);
    return guarded(0, [&] {
        const int type = current_slot(r).type;
        bool ok = true;
        if (value == nullptr) {
            // A null value leaves its cell empty.
        } else if (type == QW_SAVE_CHAR) {
            const char* text = static_cast<const char*>(value);
            ok = add_string(w, r->current_row, r->current_column, text, fitting_bytes(text, kSharedTextMax));
        } else if (type == QW_SAVE_NUMBER || type == QW_SAVE_DECIMAL || is_time_type(type)) {
            const unsigned short xf = is_time_type(type) ? time_xf(type, 21, 22, 23) : kXfPlain;
            // The ROW record has to precede the number in the data stream; text cells get the same
            // check inside add_string.
            ok = first_cell(w) &&
                 write(w->data, number_record(r->current_row, r->current_column, xf, cell_number(type, value)));
        }
        if (!ok)
            return 0;
        advance(r);
        return 1;
    });
}

bool biff8_finish(Biff8Writer* w)
{
    osSaveContext* r = w->record;
    IStream* book = r->stream;
    // A length of 0 means that no text was ever added; the workbook then has no shared string
    // table at all.
    if (w->sst_length != 0 && !close_string_record(w))
        return false;
    ULONGLONG sheet_field = 0;
    if (!seek(book, 0, STREAM_SEEK_CUR, &sheet_field))
        return false;
    // Skips the record header and so points at the first field of the sheet entry, the offset of
    // the sheet's BOF, which is written as zero for now.
    sheet_field += 4;
    const std::string name = sheet_name(r->base_name);
    std::string sheet = raw({0, 0, 0, 0, 0x00, 0x00});
    sheet += static_cast<char>(name.size());
    // States that the name's characters are 8-bit.
    sheet += '\0';
    if (!write(book, record(0x0085, sheet + name)) || !write(book, record(0x008C, raw({0x01, 0x00, 0x01, 0x00}))))
        return false;
    if (w->sst_length != 0) {
        ULONGLONG total = 0;
        std::string counts;
        // Total and distinct texts are the same number, because add_string does not look for
        // duplicates.
        dword(counts, static_cast<unsigned long>(w->string_count));
        dword(counts, static_cast<unsigned long>(w->string_count));
        // The table is copied in three steps: its 4 header bytes with the finished length, the
        // real counts in place of the 8 zero bytes, and from position 12 on everything else,
        // including the CONTINUE records.
        if (!seek(w->strings, 0, STREAM_SEEK_END, &total) || !seek(w->strings, 0, STREAM_SEEK_SET) ||
            !copy(w->strings, book, 4) || !write(book, counts) || !seek(w->strings, 12, STREAM_SEEK_SET) ||
            !copy(w->strings, book, total - 12))
            return false;
    }
    ULONGLONG sheet_at = 0;
    // The position right after the EOF is where the sheet's BOF will start. It is written back
    // into the sheet entry, and the stream must return here before the sheet itself follows.
    if (!write(book, kEof) || !seek(book, 0, STREAM_SEEK_CUR, &sheet_at))
        return false;
    std::string position;
    dword(position, static_cast<unsigned long>(sheet_at));
    if (!seek(book, static_cast<LONGLONG>(sheet_field), STREAM_SEEK_SET) || !write(book, position) ||
        !seek(book, static_cast<LONGLONG>(sheet_at), STREAM_SEEK_SET))
        return false;
    std::string dimensions;
    dword(dimensions, 0);
    // BIFF8 stores rows in four bytes where BIFF5 uses two; columns keep two. With 100 rows and a
    // header row the limit is 101.
    dword(dimensions, static_cast<unsigned long>(w->row_limit));
    word(dimensions, 0);
    word(dimensions, static_cast<unsigned long>(w->column_count));
    word(dimensions, 0);
    ULONGLONG data_size = 0;
    // The sheet is put together here: BOF, dimensions, then the whole data stream with the ROW
    // record and the cells in the order they arrived.
    if (!write(book, biff8_bof(0x10)) || !write(book, record(0x0200, dimensions)) ||
        !seek(w->data, 0, STREAM_SEEK_END, &data_size) || !seek(w->data, 0, STREAM_SEEK_SET) ||
        !copy(w->data, book, data_size))
        return false;
    return write(book, record(0x023E, raw({0xB6, 0x06, 0, 0, 0, 0, 0x40, 0x00}) + std::string(10, '\0'))) &&
           write(book, kEof);
}

int QWAPI Biff8End(FileType* writer, osSaveContext* r)
{
    auto* w = reinterpret_cast<Biff8Writer*>(writer);
    return guarded(0, [&] {
        // A record that is not the writer's current one is refused before anything is touched, and
        // so is a second call for the same workbook.
        if (w->record != r)
            return 0;
        // The temporary streams and the workbook are cleaned up whatever the outcome, after the
        // result is known, since the record is freed on the way.
        const bool ok = biff8_finish(w);
        biff8_clean_up(w);
        return ok ? 1 : 0;
    });
}

}  // namespace

const FileTypeOps kBiff2Ops{Biff2Begin, Biff2Header, Biff2Cell, Biff2End};
const FileTypeOps kBiff5Ops{Biff5Begin, Biff5Header, Biff5Cell, Biff5End};
// These functions keep their state in the writer object, so they must be given one of
// kBiff8WriterSize bytes; the BIFF2 and BIFF5 functions ignore that argument.
const FileTypeOps kBiff8Ops{Biff8Begin, Biff8Header, Biff8Cell, Biff8End};
// The struct is local to this file, so code elsewhere that makes the object can learn its size
// only from here.
const size_t kBiff8WriterSize = sizeof(Biff8Writer);

}  // namespace qw::saveas

// Has to run before the first BIFF5 or BIFF8 workbook is begun, because create_workbook refuses to
// work without the OLE start function.
void saveas_install_hooks(const SAVEAS_HOOKS& hooks) { qw::saveas::g_hooks.install(hooks); }
const SAVEAS_HOOKS& saveas_hooks() { return qw::saveas::g_hooks.rows(); }
SAVEAS_HOOKS saveas_exchange_hooks(const SAVEAS_HOOKS& hooks) { return qw::saveas::g_hooks.exchange(hooks); }
