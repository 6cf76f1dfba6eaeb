#include "crypto/CipherLibrary.h"

#include <dlfcn.h>

#include <string>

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

template <class F>
bool Bind(void* handle, const char* library, const char* name, F& f, std::string& why)
{
    f = reinterpret_cast<F>(dlsym(handle, name));
    if (!f)
        why = std::string("the cipher library ") + library + " lacks " + name;
    return f != nullptr;
}

void* Open(const char* library, std::string& why)
{
    void* h = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        why = std::string("the cipher library cannot be loaded (") + (e ? e : library) + ")";
    }
    return h;
}

Loaded Load()
{
    Loaded l;
    void* h = Open(kCrypto, l.why);
    void* n = h ? Open(kNettle, l.why) : nullptr;
    if (!n)
        return l;
    CipherLibrary& c = l.lib;
    auto crypto = [&](const char* name, auto& f) { return Bind(h, kCrypto, name, f, l.why); };
    auto nettle = [&](const char* name, auto& f) { return Bind(n, kNettle, name, f, l.why); };
    l.ok = crypto("EVP_CIPHER_fetch", c.CipherFetch) && crypto("EVP_CIPHER_CTX_new", c.CipherCtxNew) &&
           crypto("EVP_CIPHER_CTX_free", c.CipherCtxFree) &&
           crypto("EVP_CIPHER_CTX_set_padding", c.CipherCtxSetPadding) &&
           crypto("EVP_EncryptInit_ex2", c.EncryptInit) && crypto("EVP_EncryptUpdate", c.EncryptUpdate) &&
           crypto("EVP_MAC_fetch", c.MacFetch) && crypto("EVP_MAC_CTX_new", c.MacCtxNew) &&
           crypto("EVP_MAC_CTX_free", c.MacCtxFree) && crypto("EVP_MAC_CTX_set_params", c.MacCtxSetParams) &&
           crypto("EVP_MAC_init", c.MacInit) && crypto("EVP_MAC_update", c.MacUpdate) &&
           crypto("EVP_MAC_final", c.MacFinal) && nettle("nettle_hmac_sha1_set_key", c.HmacSha1SetKey) &&
           nettle("nettle_hmac_sha1_update", c.HmacSha1Update) &&
           nettle("nettle_hmac_sha1_digest", c.HmacSha1Digest) && nettle("nettle_pbkdf2", c.Pbkdf2) &&
           nettle("nettle_memeql_sec", c.SameSecret);
    return l;  // the handles stay open: the process may use them until it ends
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
