#include "fsutil/ShaHash.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// CNG's SHA digests are part of every Windows the tool runs on and use the
// processor's SHA instructions where there are some. They fail only without
// memory; a digest made up in that case would be written into a release
// record and vouch for bytes nobody read, so the program ends instead.
void check(NTSTATUS status, const char *call)
{
    if (!BCRYPT_SUCCESS(status)) {
        std::fprintf(stderr, "SHA: %s failed (0x%08lx)\n", call, static_cast<unsigned long>(status));
        std::abort();
    }
}

} // namespace

// Only one implementation is built into the program; ShaHashMembers.h
// makes ShaHash of these.
namespace shaImplementation {

class Hashing
{
public:
    explicit Hashing(LPCWSTR algorithm)
    {
        check(BCryptOpenAlgorithmProvider(&m_algorithm, algorithm, nullptr, 0), "BCryptOpenAlgorithmProvider");
        // With no object buffer given, CNG keeps the hash's state itself.
        check(BCryptCreateHash(m_algorithm, &m_hash, nullptr, 0, nullptr, 0, 0), "BCryptCreateHash");
    }
    ~Hashing()
    {
        if (m_hash)
            BCryptDestroyHash(m_hash);
        if (m_algorithm)
            BCryptCloseAlgorithmProvider(m_algorithm, 0);
    }
    Hashing(const Hashing &) = delete;
    Hashing &operator=(const Hashing &) = delete;

    void add(const char *data, std::size_t size)
    {
        // BCryptHashData takes a ULONG; larger pieces go in several calls.
        while (size > 0) {
            const std::size_t piece = std::min<std::size_t>(size, ULONG_MAX);
            check(BCryptHashData(m_hash, reinterpret_cast<PUCHAR>(const_cast<char *>(data)),
                                 static_cast<ULONG>(piece), 0),
                  "BCryptHashData");
            data += piece;
            size -= piece;
        }
    }

    template<typename Digest>
    Digest finish()
    {
        Digest digest{};
        check(BCryptFinishHash(m_hash, digest.data(), static_cast<ULONG>(digest.size()), 0), "BCryptFinishHash");
        return digest;
    }

private:
    BCRYPT_ALG_HANDLE m_algorithm = nullptr;
    BCRYPT_HASH_HANDLE m_hash = nullptr;
};

LPCWSTR algorithmOf(ShaAlgorithm algorithm)
{
    return algorithm == ShaAlgorithm::Sha1 ? BCRYPT_SHA1_ALGORITHM : BCRYPT_SHA256_ALGORITHM;
}

} // namespace shaImplementation

#include "fsutil/ShaHashMembers.h"
