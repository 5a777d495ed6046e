#include "fsutil/Sha256.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

namespace {

// libcrypto picks the processor's SHA instructions at run time. It fails
// only without memory or with a provider configuration that forbids
// SHA-256; a digest made up in that case would be written into a release
// record and vouch for bytes nobody read, so the program ends instead.
void failed(const char *call)
{
    std::fprintf(stderr, "SHA-256: %s failed\n", call);
    std::abort();
}

} // namespace

struct Sha256::State
{
    State() : context(EVP_MD_CTX_new())
    {
        if (!context || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1)
            failed("EVP_DigestInit_ex");
    }
    ~State() { EVP_MD_CTX_free(context); }
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    EVP_MD_CTX *const context;
};

Sha256::Sha256() : state(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

void Sha256::add(const char *data, std::size_t size)
{
    if (size > 0 && EVP_DigestUpdate(state->context, data, size) != 1)
        failed("EVP_DigestUpdate");
}

Sha256::Digest Sha256::finish()
{
    Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state->context, digest.data(), &length) != 1 || length != digest.size())
        failed("EVP_DigestFinal_ex");
    return digest;
}
