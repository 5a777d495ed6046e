#include "fsutil/ShaHash.h"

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

} // namespace

// Only one implementation is built into the program; ShaHashMembers.h
// makes ShaHash of these.
namespace shaImplementation {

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

const EVP_MD *algorithmOf(ShaAlgorithm algorithm)
{
    return algorithm == ShaAlgorithm::Sha1 ? EVP_sha1() : EVP_sha256();
}

} // namespace shaImplementation

#include "fsutil/ShaHashMembers.h"
