/* Inside remote/: ZorResultSet, the platform's result-set interface over the application server's
 * tabular-result record (TabularResults::ResultSet in ORB memory), its reading from a request
 * stream and its filling from any other result set; and the mapping between the interface's value
 * types and the SQL type codes of the columns. */
#ifndef QW_REMOTE_TABULAR_RESULTS_H
#define QW_REMOTE_TABULAR_RESULTS_H

#include <windows.h>

#include "remote/tds_writer.h"
#include "sessions/extensions/result_sets.h"

namespace qw::remote {

/* The application server's result-set id: a ZorResultSet answers it with itself. */
inline constexpr GUID kZorResultSetId = {0xC4B7EF3A, 0x3D0C, 0x11D2, {0xBF, 0x5D, 0x00, 0xC0, 0x4F, 0x79, 0x47, 0xC2}};

/* The column's SQL type for a value type (flag 0x80: unsigned integers); strings of width 256
 * and more are long texts. 0 for a type without column. */
long sqlTypeForValueType(long value_type, long width, unsigned long* flags);
/* The value type of a column's SQL type and flags; 0 for an unknown type. */
long valueTypeForSqlType(long sql_type, unsigned long flags);

/* Rows and columns count from 1; an index out of range answers E_INVALIDARG. Slot 12 of the
 * interface (Reserved12) is fillFrom. */
class ZorResultSet final : public ext::QwResultSet {
public:
    /* A new empty result set without references; raises CORBA::NO_MEMORY. */
    static ZorResultSet* Make();

    HRESULT __stdcall QueryInterface(REFIID id, void** out) override;
    ULONG __stdcall AddRef() override;
    ULONG __stdcall Release() override;
    HRESULT __stdcall GetRowCount(long* count) override;
    HRESULT __stdcall GetColumnCount(long* count) override;
    HRESULT __stdcall GetColumnMetaData(long column, StringValue** name, long* second, long* type, long* width,
                                        long* third) override;
    HRESULT __stdcall GetItemString(long row, long column, StringValue** value) override;
    HRESULT __stdcall GetItemDateTime(long row, long column, DateTimeValue** value) override;
    HRESULT __stdcall GetItemDate(long row, long column, DateTimeValue** value) override;
    HRESULT __stdcall GetItemTime(long row, long column, DateTimeValue** value) override;
    HRESULT __stdcall GetItemNumber(long row, long column, double* value, long* is_null) override;
    HRESULT __stdcall GetItemDecimal(long row, long column, DecimalValue** value) override;
    HRESULT __stdcall Reserved12(void* source) override;
    HRESULT __stdcall Reserved13() override;

    /* Replaces the record by one read from the stream; a non-zero status stops the reading (what
     * was read stays). Raises CORBA::NO_MEMORY. */
    void readFrom(ZorStream* stream);
    /* Replaces the record by a conversion of the source: the result of the last step. */
    HRESULT fillFrom(ext::QwResultSet* source);
    const TabularResults::ResultSet* record() const { return record_; }

private:
    explicit ZorResultSet(TabularResults::ResultSet* record);
    ~ZorResultSet();
    TabularResults::Column* column(long index) const;
    bool in_rows(long row) const;
    HRESULT time_item(long row, long column, long sql_type, DateTimeValue** value);

    volatile long references_ = 0;
    TabularResults::ResultSet* record_;
};

}  // namespace qw::remote

#endif
