/* Importing rows into a grid: the importer base with the text format's record and field splitting,
 * the text and dBase importers, the row loop that drives any importer, and the import entry that
 * picks the importer (asking for a file when no request is given). Result codes: rows imported
 * (0 or more), or RF_IMPORT_E_*. Relies on the grid's rows and text-to-item conversion
 * (grid/data). */
#ifndef QW_GRID_EXPORT_IMPORT_IMPORT_H
#define QW_GRID_EXPORT_IMPORT_IMPORT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/export/xml/xml.h"

#define RF_IMPORT_E_NO_RECORD (-1)   /* no record at or after the start row */
#define RF_IMPORT_E_EMPTY (-2)       /* no clipboard text, an empty file; from ReadValue: record ended */
#define RF_IMPORT_E_RANGE (-3)       /* inverted range, or a source or format not handled */
#define RF_IMPORT_E_INVALID (-4)     /* a field failed validation and the import stopped */
#define RF_IMPORT_E_OPEN (-5)        /* the file could not be opened */
#define RF_IMPORT_E_READ (-7)        /* unreadable, UTF-16, or a damaged dBase structure */
#define RF_IMPORT_E_EXTENSION (-8)   /* no extension, or none that an importer handles */
#define RF_IMPORT_E_VERSION (-10)    /* a dBase version not read */
#define RF_IMPORT_E_END_COLUMNS (-100) /* NextColumn: the record's columns end */

/* The importer base. Made for one import with the grid (or none), a storage and the request;
 * rfImportRows opens, reads and closes it; the creator deletes it. */
class CRF_ImportData {
public:
    CRF_ImportData(RF_INSTANCE* grid, qwstg_context* stg, qwstg_subpool* pool, const RF_IMPORT_REQUEST* request);
    virtual long NextColumn(int16_t* column);
    virtual ~CRF_ImportData();
    virtual long Open() = 0;
    virtual void Close() = 0;
    /* 0 at the next record, -1 at the end of the source, -7 on a read error. */
    virtual long NextRecord();
    /* The next field of the record: with text, a copy from the importer's storage (qwstg_fee), or
     * null at the record's end. 0 read, -2 no more fields, other negatives errors. */
    virtual long ReadValue(char** text);
    virtual long SkipColumns();
    virtual long SkipRows();

    int32_t StartRow() const { return start_row_; }
    int32_t EndRow() const { return end_row_; }
    int16_t StartColumn() const { return start_column_; }
    int16_t EndColumn() const { return end_column_; }
    int16_t GridStartColumn() const { return grid_start_column_; }
    int32_t CurrentRow() const { return current_row_; }
    void SetCurrentRow(int32_t row) { current_row_ = row; }
    RF_INSTANCE* Grid() const { return grid_; }
    long FormatCode() const { return format_; }
    int AskOnError() const { return ask_on_error_; }

    /* 1 when the grid column takes imported fields (no blob, no compute expression, not destroyed). */
    static bool importable(const RF_INSTANCE* grid, int column);

protected:
    /* From a field's start, the end of its record: the first line end outside a quoted field. */
    const char* RecordEnd(const char* p) const;

    RF_INSTANCE* grid_;
    qwstg_context* stg_;
    qwstg_subpool* pool_;
    int ask_on_error_;
    const char* source_;
    long source_kind_;
    int32_t start_row_, end_row_;
    int16_t start_column_, end_column_, grid_start_column_;
    const char* position_ = nullptr;
    char* buffer_ = nullptr;
    int32_t current_row_;
    char separator_;
    long format_;
    int16_t importable_count_;
};

/* Tab- or comma-separated text from the clipboard, a string or a file. */
class CRF_ImportDataTXT : public CRF_ImportData {
public:
    using CRF_ImportData::CRF_ImportData;
    ~CRF_ImportDataTXT() override;
    long Open() override;
    void Close() override;
};

/* The records of a dBase II or III file, every field handed on as text (a date as the WIN.INI date
 * order writes it). */
class CRF_ImportDataDBF : public CRF_ImportData {
public:
    CRF_ImportDataDBF(RF_INSTANCE* grid, qwstg_context* stg, qwstg_subpool* pool, const RF_IMPORT_REQUEST* request);
    ~CRF_ImportDataDBF() override;
    long Open() override;
    void Close() override;
    long NextRecord() override;
    long ReadValue(char** text) override;
    long SkipRows() override;

    struct Context;

private:
    Context* context() const { return reinterpret_cast<Context*>(buffer_); }
};

/* XML from the clipboard, a string or a file (format code 1024), by default or through the
 * grid's import template. Beyond the base's results: -11 the XML service or the parse of the
 * document failed, -12 finding, parsing or mapping the import template failed. */
class CRF_ImportDataXML : public CRF_ImportData {
public:
    CRF_ImportDataXML(RF_INSTANCE* grid, qwstg_context* stg, qwstg_subpool* pool, const RF_IMPORT_REQUEST* request);
    ~CRF_ImportDataXML() override;
    long NextColumn(int16_t* column) override;
    long Open() override;
    void Close() override;
    long NextRecord() override;
    long ReadValue(char** text) override;
    long SkipColumns() override;
    long SkipRows() override;

private:
    struct Mapping;
    class Trace;
    struct Value {
        int16_t column = 0;
        std::string text;
        bool row_start = false;
    };
    void trace(const std::string& line);
    long report(const char* text, qw::grid::xml::CrfXML* parsed);
    long findTemplate(std::string* xml);
    long setUpHandler(qw::grid::xml::CrfXML* document, const std::string& templ);
    void readTemplate(qw::grid::xml::CrfXML* templ);
    long mapTemplate();
    void readTemplateRows(qw::grid::xml::CrfXML* document);
    void readDefaultRows(qw::grid::xml::CrfXML* document, int16_t size);
    const Value* current() const;

    std::vector<Mapping> mapping_;
    std::vector<std::vector<Value>> rows_;
    size_t row_ = 0;   /* 1-based row of rows_ being read, 0 before the first */
    size_t value_ = 0; /* the current value of that row */
    Trace* trace_ = nullptr;
    char* clipboard_ = nullptr;
    std::string row_element_;
    int16_t row_size_ = 0;
    bool template_mode_ = false;
    bool template_found_ = false;
};

/* The clipboard's text copied into the storage: 0, RF_IMPORT_E_EMPTY without text, or
 * RF_IMPORT_E_READ when memory ran out. */
long rfImportClipboardText(qwstg_context* stg, qwstg_subpool* pool, char** out);

/* A data block: rows of typed values (RF_BLOCK_* kinds by column) for rfSetDataBlock and the
 * grid message 0x54F. */
#pragma pack(push, 1)
struct RF_DATA_BLOCK_COLUMN {
    uint8_t unused[4];
    uint8_t kind;
    uint8_t unused2;
};
#pragma pack(pop)
static_assert(sizeof(RF_DATA_BLOCK_COLUMN) == 6, "data block column descriptor");
struct RF_DATA_BLOCK {
    int32_t column_count;            /* the grid's */
    int32_t row_count;
    void* const* const* rows;        /* row_count arrays of column_count value pointers (null: null) */
    const RF_DATA_BLOCK_COLUMN* columns;
    uint32_t flags;                  /* RF_BLOCK_REPLACE, RF_BLOCK_REFRESH */
};
#define RF_BLOCK_TEXT 1     /* NUL-terminated text, converted by the column's type */
#define RF_BLOCK_DOUBLE 2   /* number columns */
#define RF_BLOCK_DATETIME 3 /* 11 bytes: usec, year as PSH_TIME, month 1 to 12, day, h, m, s */
#define RF_BLOCK_DATE 4
#define RF_BLOCK_TIME 5
#define RF_BLOCK_SHORT 6
#define RF_BLOCK_LONG 7
#define RF_BLOCK_LONG2 8
#define RF_BLOCK_REPLACE 0x80000000u
#define RF_BLOCK_REFRESH 0x40000000u

/* Loads a data block into the grid that holds the rows: 0; -11 for another column count, -10 for
 * a kind its column does not take, -12 for a date text that does not parse (nothing is loaded
 * after a failed check; rows loaded before a conversion failure stay, the failing one is dropped). The replace flag empties
 * the grid first. */
long rfSetDataBlock(const RF_DATA_BLOCK* block, RF_INSTANCE* grid);

/* Runs an import into the importer's grid: the rows imported, or a negative result code. */
long rfImportRows(CRF_ImportData* importer);
/* The single import entry: with no request the user is asked for a file (0 when cancelled, and
 * always for a grid that shows no dialogs). Picks the importer by the request's format flags, or
 * for flags exactly 4 by the file's extension (written back into the request). */
long rfImportFile(RF_INSTANCE* grid, RF_IMPORT_REQUEST* request);
/* The open-file dialog's request (in the grid's storage; its path too), or null when cancelled. */
RF_IMPORT_REQUEST* rfImportFileDialog(RF_INSTANCE* grid);

#endif
