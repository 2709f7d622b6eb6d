// Drives a writer the way the grid engine does (begin, header per column, cell per value, end)
// over a small table of typed values, and answers the bytes of the file it wrote.
#ifndef QW_TESTS_DATABASE_SAVEAS_FIXTURE_H
#define QW_TESTS_DATABASE_SAVEAS_FIXTURE_H

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/saveas/saveas.h"
#include "foundation/heap.h"
#include "tests/values_formats/formats_fixture.h"
#include "values/datetime.h"
#include "values/decimal.h"
#include "tests/support/file_bytes.h"

namespace saveas_test {

// The meaning of width depends on the type: for QW_SAVE_DECIMAL the dBASE III test passes 2 and
// expects a field 17 wide with 2 decimals.
struct Column {
    std::string name;
    long width;
    int type;
};

// One value as a writer receives it; kind 0 is a null value.
struct Value {
    int kind = 0;
    std::string text;
    double number = 0;
    PSH_TIME time{};
    PSH_DEC decimal{};
    // The pointer aims into this Value, so the Value must outlive the writer's cell call. It
    // carries no type, which the writer gets from the column's header call. Kind 0 takes the
    // default branch, and the null pointer is how a missing value reaches the writer.
    const void* pointer() const
    {
        switch (kind) {
        case QW_SAVE_CHAR:
            return text.c_str();
        case QW_SAVE_NUMBER:
            return &number;
        case QW_SAVE_DECIMAL:
            return &decimal;
        case QW_SAVE_DATETIME:
            return &time;
        default:
            return nullptr;
        }
    }
};

inline Value Null() { return {}; }
inline Value Text(const std::string& t)
{
    Value v;
    v.kind = QW_SAVE_CHAR;
    v.text = t;
    return v;
}
inline Value Number(double d)
{
    Value v;
    v.kind = QW_SAVE_NUMBER;
    v.number = d;
    return v;
}
inline Value Decimal(const char* digits)
{
    Value v;
    v.kind = QW_SAVE_DECIMAL;
    ConvAsciiToDecimal(&v.decimal, digits);
    return v;
}
// Date, time and datetime columns share this one kind; whether the day, the clock or both are
// written follows from the column's type.
inline Value Time(int year, int month, int day, int hour, int minute, int second, long usec)
{
    Value v;
    v.kind = QW_SAVE_DATETIME;
    shdtBuildTime(&v.time, year, month, day, hour, minute, second, usec);
    return v;
}

// Bytes written out by hand: a list of byte values, runs of zeros and blanks, a double's 8 bytes.
inline std::string bytes(std::initializer_list<int> list)
{
    std::string out;
    for (int b : list)
        out += static_cast<char>(b);
    return out;
}
inline std::string zeros(size_t n) { return std::string(n, '\0'); }
inline std::string blanks(size_t n) { return std::string(n, ' '); }
// The bytes keep their order in memory, as the expected files hold them: 2.5 gives 00 00 00 00 00
// 00 04 40.
inline std::string double_bytes(double d)
{
    std::string out(sizeof d, '\0');
    std::memcpy(out.data(), &d, sizeof d);
    return out;
}

// What one run answered and wrote.
struct Outcome {
    bool begun = false;
    // It starts at 1 because save() stops calling header after the first 0. It also stays 1 when
    // begin refuses the table, so a test of refusal must look at begun.
    int headers = 1;  // 1 when every header answered 1
    int cells = 1;
    int ended = 0;
    std::string bytes;
};

class SaveAs : public formats_test::Formats {
protected:
    void SetUp() override
    {
        Formats::SetUp();
        context_ = qwstg_begin(0);
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The process id in the name keeps test processes running side by side out of each other's
        // files.
        folder_ = std::string(temp) + "qw_saveas_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder_.c_str(), nullptr);
    }
    void TearDown() override
    {
        qwstg_end(context_);
        Formats::TearDown();
    }

    std::string path(const std::string& file) const { return folder_ + "\\" + file; }

    static std::string read(const std::string& file) { return qwt::file_bytes(file); }

    Outcome save(unsigned code, const std::string& file, unsigned long flags, const std::vector<Column>& columns,
                 const std::vector<std::vector<Value>>& rows)
    {
        Outcome run;
        FileType* writer = CreateFileType(code);
        EXPECT_NE(writer, nullptr);
        if (writer == nullptr)
            return run;
        const std::string full = path(file);
        // The folder is not emptied between tests, so an older file of this name must go first, or
        // a refused run would read back its bytes.
        DeleteFileA(full.c_str());
        osSaveContext* record = writer->ops->begin(writer, context_, nullptr, full.c_str(),
                                                   static_cast<long>(rows.size()),
                                                   static_cast<long>(columns.size()), flags);
        run.begun = record != nullptr;
        // Once begin has given a record, end is called whatever the headers and cells answered. A
        // refused header does not hold back the cells, whose own flag still stands at 1.
        if (record != nullptr) {
            for (const Column& c : columns)
                if (run.headers)
                    run.headers = writer->ops->header(writer, record, c.name.c_str(), c.width, c.type);
            for (const auto& row : rows)
                for (const Value& v : row)
                    if (run.cells)
                        run.cells = writer->ops->cell(writer, record, v.pointer());
            run.ended = writer->ops->end(writer, record);
        }
        QwHeap_free(writer);
        // Read after end, when the writer has finished the file.
        run.bytes = read(full);
        return run;
    }

    qwstg_context* context_ = nullptr;
    std::string folder_;
};

}  // namespace saveas_test

#endif
