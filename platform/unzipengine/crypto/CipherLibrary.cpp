#include "crypto/CipherLibrary.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>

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
    auto Bind = [&](void* handle, const char* name, auto& f, std::string& why) {
        return crvx::Bind(handle, handle == h ? kCrypto : kNettle, name, f, why);
    };
    l.ok = Bind(h, "EVP_CIPHER_fetch", c.CipherFetch, l.why) && Bind(h, "EVP_CIPHER_CTX_new", c.CipherCtxNew, l.why) &&
           Bind(h, "EVP_CIPHER_CTX_free", c.CipherCtxFree, l.why) &&
           Bind(h, "EVP_CIPHER_CTX_set_padding", c.CipherCtxSetPadding, l.why) &&
           Bind(h, "EVP_EncryptInit_ex2", c.EncryptInit, l.why) && Bind(h, "EVP_EncryptUpdate", c.EncryptUpdate, l.why) &&
           Bind(h, "EVP_MAC_fetch", c.MacFetch, l.why) && Bind(h, "EVP_MAC_CTX_new", c.MacCtxNew, l.why) &&
           Bind(h, "EVP_MAC_CTX_free", c.MacCtxFree, l.why) &&
           Bind(h, "EVP_MAC_CTX_set_params", c.MacCtxSetParams, l.why) && Bind(h, "EVP_MAC_init", c.MacInit, l.why) &&
           Bind(h, "EVP_MAC_update", c.MacUpdate, l.why) && Bind(h, "EVP_MAC_final", c.MacFinal, l.why) &&
           Bind(n, "nettle_hmac_sha1_set_key", c.HmacSha1SetKey, l.why) &&
           Bind(n, "nettle_hmac_sha1_update", c.HmacSha1Update, l.why) &&
           Bind(n, "nettle_hmac_sha1_digest", c.HmacSha1Digest, l.why) && Bind(n, "nettle_pbkdf2", c.Pbkdf2, l.why) &&
           Bind(n, "nettle_memeql_sec", c.SameSecret, l.why);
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
