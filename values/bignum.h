// Fixed-width unsigned integers for the decimal code: wide enough for the exact intermediate
// results of decimal arithmetic (an 80-bit magnitude times 10^56 is below 2^267), with the few
// operations that arithmetic, rounding and text conversion need. Internal to values/; relies on
// nothing but <stdint.h>. No operation allocates or throws.
#ifndef QW_VALUES_BIGNUM_H
#define QW_VALUES_BIGNUM_H

#include <stdint.h>

namespace qwv {

class BigUnsigned {
public:
    static constexpr int kWords = 10;  // 320 bits
    static constexpr int kBits = kWords * 32;

    BigUnsigned() = default;
    explicit BigUnsigned(uint64_t v)
    {
        w_[0] = static_cast<uint32_t>(v);
        w_[1] = static_cast<uint32_t>(v >> 32);
    }

    uint32_t word(int i) const { return w_[i]; }
    void set_word(int i, uint32_t v) { w_[i] = v; }

    bool is_zero() const
    {
        for (uint32_t x : w_)
            if (x != 0)
                return false;
        return true;
    }

    // The count of words up to the highest one that is not zero: the loops below stop there.
    int used() const
    {
        int n = kWords;
        while (n > 0 && w_[n - 1] == 0)
            --n;
        return n;
    }

    int bit_length() const
    {
        for (int i = kWords - 1; i >= 0; --i)
            if (w_[i] != 0)
                return i * 32 + 32 - __builtin_clz(w_[i]);
        return 0;
    }

    bool fits_bits(int bits) const { return bit_length() <= bits; }

    uint64_t low64() const { return w_[0] | (static_cast<uint64_t>(w_[1]) << 32); }

    int compare(const BigUnsigned& o) const
    {
        for (int i = kWords - 1; i >= 0; --i)
            if (w_[i] != o.w_[i])
                return w_[i] < o.w_[i] ? -1 : 1;
        return 0;
    }

    // this += o; answers the carry out of the top word.
    uint32_t add(const BigUnsigned& o)
    {
        uint64_t carry = 0;
        for (int i = 0; i < kWords; ++i) {
            uint64_t s = static_cast<uint64_t>(w_[i]) + o.w_[i] + carry;
            w_[i] = static_cast<uint32_t>(s);
            carry = s >> 32;
        }
        return static_cast<uint32_t>(carry);
    }

    uint32_t add_small(uint32_t v)
    {
        uint64_t carry = v;
        for (int i = 0; i < kWords && carry != 0; ++i) {
            uint64_t s = static_cast<uint64_t>(w_[i]) + carry;
            w_[i] = static_cast<uint32_t>(s);
            carry = s >> 32;
        }
        return static_cast<uint32_t>(carry);
    }

    // this -= o, for this >= o.
    void subtract(const BigUnsigned& o)
    {
        int64_t borrow = 0;
        for (int i = 0; i < kWords; ++i) {
            int64_t d = static_cast<int64_t>(w_[i]) - o.w_[i] - borrow;
            borrow = d < 0;
            w_[i] = static_cast<uint32_t>(d);
        }
    }

    // this *= m; answers the overflow word.
    uint32_t multiply_small(uint32_t m)
    {
        int n = used();
        uint64_t carry = 0;
        for (int i = 0; i < n; ++i) {
            uint64_t p = static_cast<uint64_t>(w_[i]) * m + carry;
            w_[i] = static_cast<uint32_t>(p);
            carry = p >> 32;
        }
        if (carry != 0 && n < kWords) {
            w_[n] = static_cast<uint32_t>(carry);
            carry = 0;
        }
        return static_cast<uint32_t>(carry);
    }

    // this = a * b; answers false when the product does not fit.
    bool set_product(const BigUnsigned& a, const BigUnsigned& b)
    {
        // Only the words the operands use: a product of na and nb words needs at least
        // na + nb - 1 of them and at most na + nb.
        int na = a.used(), nb = b.used();
        if (na + nb - 1 > kWords)
            return false;
        uint32_t r[kWords * 2] = {};
        for (int i = 0; i < na; ++i) {
            if (a.w_[i] == 0)
                continue;
            uint64_t carry = 0;
            for (int j = 0; j < nb; ++j) {
                uint64_t t = static_cast<uint64_t>(a.w_[i]) * b.w_[j] + r[i + j] + carry;
                r[i + j] = static_cast<uint32_t>(t);
                carry = t >> 32;
            }
            r[i + nb] = static_cast<uint32_t>(carry);
        }
        for (int i = kWords; i < na + nb; ++i)
            if (r[i] != 0)
                return false;
        for (int i = 0; i < kWords; ++i)
            w_[i] = r[i];
        return true;
    }

    // this /= d; answers the remainder (d != 0).
    uint32_t divide_small(uint32_t d)
    {
        uint32_t rem = 0;
        for (int i = used() - 1; i >= 0; --i)
            w_[i] = divide_word(rem, w_[i], d, rem);
        return rem;
    }

    // this *= 10^k; answers false on overflow.
    bool multiply_pow10(int k)
    {
        while (k > 0) {
            int step = k > 9 ? 9 : k;
            if (multiply_small(kPow10Small[step]) != 0)
                return false;
            k -= step;
        }
        return true;
    }

    // quotient = this / d, remainder = this % d, by shift and subtract (d != 0).
    void divide(const BigUnsigned& d, BigUnsigned& quotient, BigUnsigned& remainder) const
    {
        quotient = BigUnsigned();
        remainder = BigUnsigned();
        if (d.fits_bits(32)) {
            quotient = *this;
            remainder = BigUnsigned(quotient.divide_small(d.w_[0]));
            return;
        }
        for (int bit = bit_length() - 1; bit >= 0; --bit) {
            remainder.shift_left_one();
            remainder.w_[0] |= (w_[bit / 32] >> (bit % 32)) & 1u;
            if (remainder.compare(d) >= 0) {
                remainder.subtract(d);
                quotient.w_[bit / 32] |= 1u << (bit % 32);
            }
        }
    }

    static constexpr uint32_t kPow10Small[10] = {1,      10,      100,      1000,      10000,
                                                 100000, 1000000, 10000000, 100000000, 1000000000};

private:
    // (hi:lo) / d for hi < d, so that the quotient fits one word: on x86 one divide instruction
    // instead of the C library's 64-bit division.
    static uint32_t divide_word(uint32_t hi, uint32_t lo, uint32_t d, uint32_t& rem)
    {
#if defined(__i386__) || defined(__x86_64__)
        uint32_t q, r;
        __asm__("divl %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d));
        rem = r;
        return q;
#else
        uint64_t cur = (static_cast<uint64_t>(hi) << 32) | lo;
        rem = static_cast<uint32_t>(cur % d);
        return static_cast<uint32_t>(cur / d);
#endif
    }

    void shift_left_one()
    {
        for (int i = kWords - 1; i > 0; --i)
            w_[i] = (w_[i] << 1) | (w_[i - 1] >> 31);
        w_[0] <<= 1;
    }

    uint32_t w_[kWords] = {};
};

inline BigUnsigned pow10_big(int k)
{
    BigUnsigned v(1);
    v.multiply_pow10(k);
    return v;
}

}  // namespace qwv

#endif
