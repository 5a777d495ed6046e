#include "fsutil/Sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// CNG's SHA-256 is part of every Windows the tool runs on and uses the
// processor's SHA instructions where there are some. It fails only without
// memory; a digest made up in that case would be written into a release
// record and vouch for bytes nobody read, so the program ends instead.
void check(NTSTATUS status, const char *call)
{
    if (!BCRYPT_SUCCESS(status)) {
        std::fprintf(stderr, "SHA-256: %s failed (0x%08lx)\n", call, static_cast<unsigned long>(status));
        std::abort();
    }
}

} // namespace

struct Sha256::State
{
    State()
    {
        check(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0),
              "BCryptOpenAlgorithmProvider");
        // With no object buffer given, CNG keeps the hash's state itself.
        check(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0), "BCryptCreateHash");
    }
    ~State()
    {
        if (hash)
            BCryptDestroyHash(hash);
        if (algorithm)
            BCryptCloseAlgorithmProvider(algorithm, 0);
    }
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : state(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

void Sha256::add(const char *data, std::size_t size)
{
    // BCryptHashData takes a ULONG; larger pieces go in several calls.
    while (size > 0) {
        const std::size_t piece = std::min<std::size_t>(size, ULONG_MAX);
        check(BCryptHashData(state->hash, reinterpret_cast<PUCHAR>(const_cast<char *>(data)),
                             static_cast<ULONG>(piece), 0),
              "BCryptHashData");
        data += piece;
        size -= piece;
    }
}

Sha256::Digest Sha256::finish()
{
    Digest digest{};
    check(BCryptFinishHash(state->hash, digest.data(), static_cast<ULONG>(digest.size()), 0), "BCryptFinishHash");
    return digest;
}
