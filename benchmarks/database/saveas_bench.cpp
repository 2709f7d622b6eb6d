// The tab-separated save-as writer (CreateFileType(2): begin, five headers, a cell per value, end)
// beside a plain buffered writer that renders the same values with the same formatters, compiled
// masks, fraction and quoting rules into a 64 KB buffer written out with WriteFile. The rows (text
// of up to 20 characters, one in a hundred holding a tab; a double; a decimal of 2 places; a date;
// a datetime with microseconds) are made before the clock starts. After its runs the reference
// writes the writer's file once more, outside the clock, and compares the two files byte for byte
// (a faster wrong writer cannot pass, whichever side the interleaved runs start with). Each side
// runs five times: the table's medians, on a loaded machine, move far less than one run.
#include "benchmarks/support/pairs.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "database/saveas/saveas.h"
#include "values/formats.h"
#include "values/values.h"

namespace {

struct Row {
    std::string text;
    double number;
    PSH_DEC decimal;
    PSH_TIME date;
    PSH_TIME stamp;
};

const std::vector<Row>& rows(size_t count)
{
    static std::vector<Row> made;
    while (made.size() < count) {
        const size_t i = made.size();
        Row r;
        r.text = "item " + std::to_string(i % 100000) + std::string(i % 11, 'x');
        if (i % 100 == 7)
            r.text += "\tmore";
        r.text.resize(std::min<size_t>(r.text.size(), 20));
        r.number = static_cast<double>(i) * 1.25 - 500.0;
        char digits[32];
        std::snprintf(digits, sizeof digits, "%ld.%02ld", static_cast<long>(i % 100000), static_cast<long>(i % 100));
        ConvAsciiToDecimal(&r.decimal, digits);
        shdtBuildTime(&r.date, 1990 + static_cast<int>(i % 30), 1 + static_cast<int>(i % 12),
                      1 + static_cast<int>(i % 28), 0, 0, 0, 0);
        shdtBuildTime(&r.stamp, 2000 + static_cast<int>(i % 20), 1 + static_cast<int>(i % 12),
                      1 + static_cast<int>(i % 28), static_cast<int>(i % 24), static_cast<int>(i % 60),
                      static_cast<int>((i / 60) % 60), 1 + static_cast<long>((i * 7919) % 999999));
        made.push_back(std::move(r));
    }
    return made;
}

std::string temp_file(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + "qw_saveas_bench_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

std::string read(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kWriterFile = temp_file("writer.txt");
const std::string kPlainFile = temp_file("plain.txt");

// The rows through the save-as writer into the file; false when the file could not be created.
bool write_with_saveas(qwstg_context* context, const std::string& file, const std::vector<Row>& data, size_t count)
{
    FileType* writer = CreateFileType(QW_SAVE_TEXT);
    osSaveContext* record = writer->ops->begin(writer, context, nullptr, file.c_str(), static_cast<long>(count), 5, 0);
    if (record == nullptr) {
        QwHeap_free(writer);
        return false;
    }
    writer->ops->header(writer, record, "name", 20, QW_SAVE_CHAR);
    writer->ops->header(writer, record, "amount", 8, QW_SAVE_NUMBER);
    writer->ops->header(writer, record, "price", 2, QW_SAVE_DECIMAL);
    writer->ops->header(writer, record, "day", 8, QW_SAVE_DATE);
    writer->ops->header(writer, record, "at", 8, QW_SAVE_DATETIME);
    for (size_t i = 0; i < count; ++i) {
        const Row& r = data[i];
        writer->ops->cell(writer, record, r.text.c_str());
        writer->ops->cell(writer, record, &r.number);
        writer->ops->cell(writer, record, &r.decimal);
        writer->ops->cell(writer, record, &r.date);
        writer->ops->cell(writer, record, &r.stamp);
    }
    writer->ops->end(writer, record);
    QwHeap_free(writer);
    return true;
}

void SaveAsText(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<Row>& data = rows(count);
    qwstg_context* context = qwstg_begin(0);
    for (auto _ : state) {
        if (!write_with_saveas(context, kWriterFile, data, count)) {
            state.SkipWithError("the writer's file could not be created");
            break;
        }
    }
    qwstg_end(context);
    DeleteFileA(kWriterFile.c_str());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}

// The plain writer: the same forms, appended to a 64 KB buffer that goes out with WriteFile.
class Buffered {
public:
    explicit Buffered(const std::string& file)
        : file_(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~Buffered()
    {
        flush();
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
    }
    bool ok() const { return file_ != INVALID_HANDLE_VALUE; }
    void add(const char* text, size_t n)
    {
        if (used_ + n > sizeof buffer_)
            flush();
        std::memcpy(buffer_ + used_, text, n);
        used_ += n;
    }
    void add(const char* text) { add(text, std::strlen(text)); }
    void add(char c) { add(&c, 1); }

private:
    void flush()
    {
        DWORD written = 0;
        if (used_ > 0 && ok())
            WriteFile(file_, buffer_, static_cast<DWORD>(used_), &written, nullptr);
        used_ = 0;
    }
    HANDLE file_;
    char buffer_[64 * 1024];
    size_t used_ = 0;
};

void fraction(Buffered& out, const PSH_TIME& t, char separator)
{
    if (t.usec == 0)
        return;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%6.6ld", static_cast<long>(t.usec));
    size_t n = std::strlen(digits);
    while (n > 0 && digits[n - 1] == '0')
        --n;
    out.add(separator);
    out.add(digits, n);
}

void PlainBuffered(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const std::vector<Row>& data = rows(count);
    unsigned char masks[4][QW_SAVE_MASK_SIZE];
    shformatCmplNumericMask(masks[0], "[GENERAL]", QW_SAVE_MASK_COMPILED);
    shformatCmplDateTimeMask(masks[1], "[SHORTDATE]", QW_SAVE_MASK_COMPILED);
    shformatCmplDateTimeMask(masks[3], "[SHORTDATE] [TIME]", QW_SAVE_MASK_COMPILED);
    QWSHR_INTL intl;
    qwshr_get_intl(&intl);
    const char separator = intl.sDecimal[0] != '\0' ? intl.sDecimal[0] : '.';
    char text[30];
    for (auto _ : state) {
        Buffered out(kPlainFile);
        if (!out.ok()) {
            state.SkipWithError("the plain file could not be created");
            break;
        }
        for (size_t i = 0; i < count; ++i) {
            const Row& r = data[i];
            const char* t = r.text.c_str();
            if (t[0] == '"' || std::strpbrk(t, "\t\r\n") != nullptr) {
                out.add('"');
                for (const char* p = t; *p != '\0'; ++p) {
                    if (*p == '"')
                        out.add('"');
                    out.add(*p);
                }
                out.add('"');
            } else {
                out.add(t, r.text.size());
            }
            out.add('\t');
            shformatDouble(text, sizeof text, masks[0], r.number, 0);
            out.add(text);
            out.add('\t');
            shformatDecimal(text, sizeof text, masks[0], &r.decimal, 0);
            out.add(text);
            out.add('\t');
            shformatDateTime(text, sizeof text, masks[1], &r.date, 0);
            out.add(text);
            out.add('\t');
            shformatDateTime(text, sizeof text, masks[3], &r.stamp, 0);
            out.add(text);
            fraction(out, r.stamp, separator);
            out.add("\r\n", 2);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
    // The check, outside the clock and whatever ran before: the writer's file made here, from the
    // same rows, must hold the plain file's bytes.
    const std::string check_file = temp_file("check.txt");
    qwstg_context* context = qwstg_begin(0);
    if (!state.error_occurred()) {
        if (!write_with_saveas(context, check_file, data, count))
            state.SkipWithError("the writer's file could not be created");
        else if (read(check_file) != read(kPlainFile))
            state.SkipWithError("the writer's file differs from the plain writer's");
    }
    qwstg_end(context);
    DeleteFileA(check_file.c_str());
    DeleteFileA(kPlainFile.c_str());
}

}  // namespace

QW_BENCHMARK_PAIR(SaveAsText, SaveAsText, PlainBuffered,
                  "a plain 64 KB buffered writer rendering the same values with the same formatters")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
