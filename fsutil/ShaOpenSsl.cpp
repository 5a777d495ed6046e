#include "fsutil/Sha1.h"
#include "fsutil/Sha256.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

namespace {

// libcrypto picks the processor's SHA instructions at run time. It fails
// only without memory or with a provider configuration that forbids the
// digest; a digest made up in that case would be written into a release
// record and vouch for bytes nobody read, so the program ends instead.
void failed(const char *call)
{
    std::fprintf(stderr, "SHA: %s failed\n", call);
    std::abort();
}

class Hashing
{
public:
    explicit Hashing(const EVP_MD *algorithm) : m_context(EVP_MD_CTX_new())
    {
        if (!m_context || EVP_DigestInit_ex(m_context, algorithm, nullptr) != 1)
            failed("EVP_DigestInit_ex");
    }
    ~Hashing() { EVP_MD_CTX_free(m_context); }
    Hashing(const Hashing &) = delete;
    Hashing &operator=(const Hashing &) = delete;

    void add(const char *data, std::size_t size)
    {
        if (size > 0 && EVP_DigestUpdate(m_context, data, size) != 1)
            failed("EVP_DigestUpdate");
    }

    template<typename Digest>
    Digest finish()
    {
        Digest digest{};
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(m_context, digest.data(), &length) != 1 || length != digest.size())
            failed("EVP_DigestFinal_ex");
        return digest;
    }

private:
    EVP_MD_CTX *const m_context;
};

} // namespace

struct Sha256::State : Hashing
{
    State() : Hashing(EVP_sha256()) {}
};

Sha256::Sha256() : state(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

void Sha256::add(const char *data, std::size_t size)
{
    state->add(data, size);
}

Sha256::Digest Sha256::finish()
{
    return state->finish<Digest>();
}

struct Sha1::State : Hashing
{
    State() : Hashing(EVP_sha1()) {}
};

Sha1::Sha1() : state(std::make_unique<State>()) {}

Sha1::~Sha1() = default;

void Sha1::add(const char *data, std::size_t size)
{
    state->add(data, size);
}

Sha1::Digest Sha1::finish()
{
    return state->finish<Digest>();
}
