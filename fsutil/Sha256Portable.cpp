/*
 * Implements Sha256 on Qt's QCryptographicHash, whose running state lives in State, so that add
 * can be called repeatedly before finish reads the digest.
 */
#include "fsutil/Sha256.h"

#include <QCryptographicHash>

#include <algorithm>
#include <climits>

struct Sha256::State
{
    QCryptographicHash hash{QCryptographicHash::Sha256};
};

Sha256::Sha256() : state(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

void Sha256::add(const char *data, std::size_t size)
{
    // QCryptographicHash takes an int; larger pieces go in several calls.
    while (size > 0) {
        const std::size_t piece = std::min<std::size_t>(size, INT_MAX);
        state->hash.addData(data, static_cast<int>(piece));
        data += piece;
        size -= piece;
    }
}

Sha256::Digest Sha256::finish()
{
    const QByteArray result = state->hash.result();
    Digest digest{};
    // A SHA-256 result has 32 bytes, which fills the Digest array exactly.
    std::copy(result.cbegin(), result.cend(), digest.begin());
    return digest;
}
