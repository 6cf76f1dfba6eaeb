#include "crypto/CipherLibrary.h"

#include <string>

#include "system/SharedLibrary.h"

namespace crvx {

namespace {

// The file names (sonames) of the libraries the build was made against, from CMake.
constexpr char kCrypto[] = CRVX_LIBCRYPTO_SONAME;
constexpr char kNettle[] = CRVX_LIBNETTLE_SONAME;

struct Loaded {
    CipherLibrary lib{};
    bool ok = false;
    std::string why;
};

Loaded Load()
{
    Loaded l;
    LibraryBinder crypto("the cipher library", kCrypto), nettle("the cipher library", kNettle);
    if (!crypto.Open() || !nettle.Open()) {
        l.why = crypto.Why().empty() ? nettle.Why() : crypto.Why();
        return l;
    }
    CipherLibrary& c = l.lib;
    l.ok = crypto.Bind("EVP_CIPHER_fetch", c.CipherFetch) && crypto.Bind("EVP_CIPHER_CTX_new", c.CipherCtxNew) &&
           crypto.Bind("EVP_CIPHER_CTX_free", c.CipherCtxFree) &&
           crypto.Bind("EVP_CIPHER_CTX_set_padding", c.CipherCtxSetPadding) &&
           crypto.Bind("EVP_EncryptInit_ex2", c.EncryptInit) && crypto.Bind("EVP_EncryptUpdate", c.EncryptUpdate) &&
           crypto.Bind("EVP_MAC_fetch", c.MacFetch) && crypto.Bind("EVP_MAC_CTX_new", c.MacCtxNew) &&
           crypto.Bind("EVP_MAC_CTX_free", c.MacCtxFree) && crypto.Bind("EVP_MAC_CTX_set_params", c.MacCtxSetParams) &&
           crypto.Bind("EVP_MAC_init", c.MacInit) && crypto.Bind("EVP_MAC_update", c.MacUpdate) &&
           crypto.Bind("EVP_MAC_final", c.MacFinal) && nettle.Bind("nettle_hmac_sha1_set_key", c.HmacSha1SetKey) &&
           nettle.Bind("nettle_hmac_sha1_update", c.HmacSha1Update) &&
           nettle.Bind("nettle_hmac_sha1_digest", c.HmacSha1Digest) && nettle.Bind("nettle_pbkdf2", c.Pbkdf2) &&
           nettle.Bind("nettle_memeql_sec", c.SameSecret);
    if (!l.ok)
        l.why = crypto.Why().empty() ? nettle.Why() : crypto.Why();
    return l;  // the libraries stay open: the process may use them until it ends
}

}  // namespace

const CipherLibrary* Ciphers(std::string* why)
{
    static const Loaded loaded = Load();
    if (!loaded.ok && why)
        *why = loaded.why;
    return loaded.ok ? &loaded.lib : nullptr;
}

}  // namespace crvx
