// Decimal arithmetic and text conversion beside the platform's own decimal routines of oleaut32,
// over the same values: multiply (MultiplyDecimal / VarDecMul), add (AddDecimal / VarDecAdd) and
// text (ConvDecimalToAscii / VarBstrFromDec, which also makes the BSTR a caller has to free).
// Each iteration runs over a fixed set of operands, short and long, positive and negative.
#include "benchmarks/support/pairs.h"

#include <windows.h>
#include <oleauto.h>

#include <vector>

#include "values/decimal.h"

namespace {

const char* const kOperands[] = {
    "12345.6789", "-98.765", "0.5", "1000000", "3.14159265358979323846", "-0.000123",
    "79228162514.264337593", "-42", "123456789012345.678901", "7.25",
};
constexpr int kCount = sizeof kOperands / sizeof kOperands[0];

struct Operands {
    std::vector<PSH_DEC> ours;
    std::vector<DECIMAL> platform;
};

const Operands& TheOperands() {
    static const Operands operands = [] {
        Operands o;
        for (const char* text : kOperands) {
            PSH_DEC d{};
            ConvAsciiToDecimal(&d, text);
            o.ours.push_back(d);
            wchar_t wide[64];
            MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 64);
            DECIMAL p{};
            VarDecFromStr(wide, MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT), 0, &p);
            o.platform.push_back(p);
        }
        return o;
    }();
    return operands;
}

template <class Op>
void Pairs(benchmark::State& state, const std::vector<PSH_DEC>& v, Op op) {
    PSH_DEC r;
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i)
            for (int j = 0; j < kCount; ++j) {
                op(&r, &v[i], &v[j]);
                benchmark::DoNotOptimize(r);
            }
    }
    state.SetItemsProcessed(state.iterations() * kCount * kCount);
}

template <class Op>
void PlatformPairs(benchmark::State& state, const std::vector<DECIMAL>& v, Op op) {
    DECIMAL r;
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i)
            for (int j = 0; j < kCount; ++j) {
                op(const_cast<DECIMAL*>(&v[i]), const_cast<DECIMAL*>(&v[j]), &r);
                benchmark::DoNotOptimize(r);
            }
    }
    state.SetItemsProcessed(state.iterations() * kCount * kCount);
}

void Multiply(benchmark::State& state) { Pairs(state, TheOperands().ours, MultiplyDecimal); }
void PlatformMultiply(benchmark::State& state) { PlatformPairs(state, TheOperands().platform, VarDecMul); }
void Add(benchmark::State& state) { Pairs(state, TheOperands().ours, AddDecimal); }
void PlatformAdd(benchmark::State& state) { PlatformPairs(state, TheOperands().platform, VarDecAdd); }

void ToText(benchmark::State& state) {
    const Operands& o = TheOperands();
    char buffer[64];
    for (auto _ : state) {
        for (const PSH_DEC& d : o.ours) {
            ConvDecimalToAscii(buffer, &d);
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void PlatformToText(benchmark::State& state) {
    const Operands& o = TheOperands();
    for (auto _ : state) {
        for (const DECIMAL& d : o.platform) {
            BSTR text = nullptr;
            VarBstrFromDec(const_cast<DECIMAL*>(&d), MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT),
                           0, &text);
            benchmark::DoNotOptimize(text);
            SysFreeString(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

}  // namespace

QW_BENCHMARK_PAIR(MultiplyDecimal, Multiply, PlatformMultiply, "oleaut32 VarDecMul over the same operands");
QW_BENCHMARK_PAIR(AddDecimal, Add, PlatformAdd, "oleaut32 VarDecAdd over the same operands");
QW_BENCHMARK_PAIR(ConvDecimalToAscii, ToText, PlatformToText, "oleaut32 VarBstrFromDec and SysFreeString");
