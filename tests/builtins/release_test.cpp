// Every conversion releases its arguments and working copies: repeated calls leave the session's
// storage as they found it once the results are freed.
#include "tests/builtins/builtin_call.h"

#include <functional>

namespace qwt {
namespace {

class Release : public BuiltinTest {
protected:
    // Frees what a returned slot owns (strings, blobs and date records; numbers held in the slot's
    // buffer own nothing).
    void free_result(const OT_RETURN_VAL& r)
    {
        const unsigned short t = r.node.type;
        const bool owned = t == OT_TYPE_STRING || t == OT_TYPE_BLOB || t == OT_TYPE_DATE || t == OT_TYPE_TIME ||
                           t == OT_TYPE_DATETIME;
        if (owned && r.node.data)
            qwstg_fee(s()->storage, reinterpret_cast<void*>(r.node.data));
    }
};

TEST_F(Release, ConversionsLeaveTheStorageAsTheyFoundIt)
{
    const std::vector<std::pair<Builtin, std::function<std::vector<OT_DATA_NODE>(Release&)>>> calls = {
        {fnInteger, [](Release& f) { return std::vector{f.string_("1,234")}; }},
        {fnDec, [](Release& f) { return std::vector{f.string_("12.5")}; }},
        {fnDec, [](Release& f) { return std::vector{f.long_(3)}; }},
        {fnDouble, [](Release& f) { return std::vector{f.blob_("12345678")}; }},
        {fnLonglong, [](Release& f) { return std::vector{f.dec_("7")}; }},
        {fnDate, [](Release& f) { return std::vector{f.blob_("2001/02/03 10:00 and more")}; }},
        {fnDate, [](Release& f) { return std::vector{f.string_("2001/02/03")}; }},
        {fnTime, [](Release& f) { return std::vector{f.time_(OT_TYPE_DATETIME, 2001, 2, 3, 4, 5, 6)}; }},
        {fnDateTime, [](Release& f) { return std::vector{f.time_(OT_TYPE_DATE, 2001, 2, 3), f.time_(OT_TYPE_TIME, 0, 0, 0, 1)}; }},
        {fnString, [](Release& f) { return std::vector{f.double_(2.5), f.string_("0.00")}; }},
        {fnString, [](Release& f) { return std::vector{f.string_("abcdef"), f.string_("@@-@@")}; }},
        {fnString, [](Release& f) { return std::vector{f.time_(OT_TYPE_DATETIME, 2001, 2, 3)}; }},
        {fnString, [](Release& f) { return std::vector{f.blob_("text")}; }},
        {fnString, [](Release& f) { return std::vector{f.dec_("1.5"), f.string_("[NOSUCH]")}; }},
        {fnBlob, [](Release& f) { return std::vector{f.string_("abc")}; }},
        {fnBlobMid, [](Release& f) { return std::vector{f.blob_("abcdef"), f.ulong_(2), f.ulong_(3)}; }},
        {fnToUnicode, [](Release& f) { return std::vector{f.string_("abc")}; }},
        {fnFromUnicode, [](Release& f) { return std::vector{f.blob_(std::string("a\0b\0", 4))}; }},
        {fnFromAnsi, [](Release& f) { return std::vector{f.blob_("ab")}; }},
        {fnClassName, [](Release& f) { return std::vector{f.string_("abc")}; }},
        {fnReverse, [](Release& f) { return std::vector{f.string_("abc")}; }},
        {fnIsAllArabic, [](Release& f) { return std::vector{f.string_("abc")}; }},
    };
    // The session's call records are made on the first call.
    for (const auto& [builtin, args] : calls)
        free_result(call(builtin, args(*this)));
    qwstg_statistics before, after;
    qwstg_stat(s()->storage, &before);
    for (int i = 0; i < 20; ++i)
        for (const auto& [builtin, args] : calls)
            free_result(call(builtin, args(*this)));
    qwstg_stat(s()->storage, &after);
    EXPECT_EQ(after.bytes_in_use, before.bytes_in_use);

    OT_DATA_NODE date = time_(OT_TYPE_DATE, 2001, 2, 3);
    char buffer[64];
    qwstg_stat(s()->storage, &before);
    for (int i = 0; i < 20; ++i)
        FN_FormatData(s(), &date, buffer, sizeof buffer);
    qwstg_stat(s()->storage, &after);
    EXPECT_EQ(after.bytes_in_use, before.bytes_in_use) << "FN_FormatData";
}

}  // namespace
}  // namespace qwt
