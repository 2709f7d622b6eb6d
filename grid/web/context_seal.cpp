// The seal of a page's context text: a keyed hash (HMAC over SHA-256, computed through the
// system's cryptographic provider) of what the server wrote there, its first row on page and the
// changes it held, so that a post-back takes back only a record of earlier changes the server
// itself made. The key is drawn at random once per process and never leaves it; a page written by
// another process (or before a restart) carries a seal this one cannot confirm.
// Relies on the Windows cryptographic provider (advapi32).
#include "grid/web/web.h"

#include <windows.h>
#include <wincrypt.h>

#include <string.h>

namespace qw::grid::web {

namespace {

constexpr size_t kDigest = 32;
constexpr size_t kBlock = 64;
constexpr size_t kKey = 32;
// The provider's algorithm id of SHA-256 (a hash class, sub-id 12), which the headers give only to
// builds for later Windows versions than this one's.
constexpr ALG_ID kSha256 = ALG_CLASS_HASH | ALG_TYPE_ANY | 12;

class Provider {
public:
    Provider()
    {
        if (!CryptAcquireContextA(&provider_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
            provider_ = 0;
        if (provider_ && !CryptGenRandom(provider_, kKey, key_)) {
            CryptReleaseContext(provider_, 0);
            provider_ = 0;
        }
    }
    ~Provider()
    {
        SecureZeroMemory(key_, sizeof key_);
        if (provider_)
            CryptReleaseContext(provider_, 0);
    }
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    bool ready() const { return provider_ != 0; }
    const BYTE* key() const { return key_; }
    bool Random(BYTE* out, size_t size) const
    {
        return provider_ && CryptGenRandom(provider_, static_cast<DWORD>(size), out);
    }

    // SHA-256 of the two parts one after the other.
    bool Digest(const BYTE* a, size_t a_size, const BYTE* b, size_t b_size, BYTE out[kDigest]) const
    {
        HCRYPTHASH hash = 0;
        if (!CryptCreateHash(provider_, kSha256, 0, 0, &hash))
            return false;
        DWORD size = kDigest;
        const bool ok = (a_size == 0 || CryptHashData(hash, a, static_cast<DWORD>(a_size), 0)) &&
                        (b_size == 0 || CryptHashData(hash, b, static_cast<DWORD>(b_size), 0)) &&
                        CryptGetHashParam(hash, HP_HASHVAL, out, &size, 0) && size == kDigest;
        CryptDestroyHash(hash);
        return ok;
    }

private:
    HCRYPTPROV provider_ = 0;
    BYTE key_[kKey] = {};
};

const Provider& provider()
{
    static const Provider instance;
    return instance;
}

constexpr size_t kNonce = 16;
constexpr char kHex[] = "0123456789abcdef";

// The bytes that hide a text of the nonce: the keyed hashes of the nonce and a block counter, under
// a key of their own drawn from the process's key.
bool keystream(const BYTE nonce[kNonce], size_t size, std::string* out)
{
    const Provider& p = provider();
    static const char kPurpose[] = "hidden context items";
    BYTE key[kDigest];
    if (!p.ready() || !rfHmacSha256(p.key(), kKey, kPurpose, sizeof kPurpose - 1, key))
        return false;
    out->clear();
    bool ok = true;
    for (uint32_t block = 0; ok && out->size() < size; ++block) {
        BYTE input[kNonce + 4], digest[kDigest];
        memcpy(input, nonce, kNonce);
        memcpy(input + kNonce, &block, 4);
        ok = rfHmacSha256(key, sizeof key, input, sizeof input, digest);
        out->append(reinterpret_cast<const char*>(digest), kDigest);
    }
    SecureZeroMemory(key, sizeof key);
    out->resize(size);
    return ok;
}

}  // namespace

bool rfHmacSha256(const void* key, size_t key_size, const void* data, size_t size, unsigned char out[32])
{
    const Provider& p = provider();
    if (!p.ready())
        return false;
    BYTE block[kBlock] = {};
    if (key_size > kBlock) {
        if (!p.Digest(static_cast<const BYTE*>(key), key_size, nullptr, 0, block))
            return false;
    } else {
        memcpy(block, key, key_size);
    }
    BYTE inner_pad[kBlock], outer_pad[kBlock], inner[kDigest];
    for (size_t i = 0; i < kBlock; ++i) {
        inner_pad[i] = static_cast<BYTE>(block[i] ^ 0x36);
        outer_pad[i] = static_cast<BYTE>(block[i] ^ 0x5c);
    }
    const bool ok = p.Digest(inner_pad, kBlock, static_cast<const BYTE*>(data), size, inner) &&
                    p.Digest(outer_pad, kBlock, inner, kDigest, out);
    SecureZeroMemory(block, sizeof block);
    SecureZeroMemory(inner_pad, sizeof inner_pad);
    SecureZeroMemory(outer_pad, sizeof outer_pad);
    return ok;
}

std::string rfContextSeal(const std::string& content)
{
    const Provider& p = provider();
    unsigned char digest[kDigest];
    if (!p.ready() || !rfHmacSha256(p.key(), kKey, content.data(), content.size(), digest))
        return std::string();
    std::string seal;
    for (unsigned char byte : digest) {
        seal += kHex[byte >> 4];
        seal += kHex[byte & 15];
    }
    return seal;
}

bool rfContextSealMatches(const std::string& content, const std::string& seal)
{
    const std::string expected = rfContextSeal(content);
    if (expected.empty() || seal.size() != expected.size())
        return false;
    // Every byte is compared, so that the time taken says nothing about where a forgery differs.
    unsigned char differ = 0;
    for (size_t i = 0; i < seal.size(); ++i)
        differ |= static_cast<unsigned char>(seal[i] ^ expected[i]);
    return differ == 0;
}

std::string rfContextHide(const std::string& text)
{
    BYTE nonce[kNonce];
    std::string stream;
    if (!provider().Random(nonce, sizeof nonce) || !keystream(nonce, text.size(), &stream))
        return std::string();
    std::string out;
    auto hex = [&](unsigned char byte) {
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    for (BYTE byte : nonce)
        hex(byte);
    for (size_t i = 0; i < text.size(); ++i)
        hex(static_cast<unsigned char>(text[i] ^ stream[i]));
    return out;
}

bool rfContextReveal(const std::string& hidden, std::string* text)
{
    if (hidden.size() < 2 * kNonce || hidden.size() % 2)
        return false;
    std::string bytes;
    for (size_t i = 0; i < hidden.size(); i += 2) {
        const char* high = strchr(kHex, hidden[i]);
        const char* low = strchr(kHex, hidden[i + 1]);
        if (!hidden[i] || !hidden[i + 1] || !high || !low)
            return false;
        bytes += static_cast<char>((high - kHex) << 4 | (low - kHex));
    }
    std::string stream;
    if (!keystream(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size() - kNonce, &stream))
        return false;
    text->resize(stream.size());
    for (size_t i = 0; i < stream.size(); ++i)
        (*text)[i] = static_cast<char>(bytes[kNonce + i] ^ stream[i]);
    return true;
}

}  // namespace qw::grid::web
