#include "fsutil/Sha1.h"
#include "fsutil/Sha256.h"

#include <QCryptographicHash>

#include <algorithm>
#include <climits>

namespace {

class Hashing
{
public:
    explicit Hashing(QCryptographicHash::Algorithm algorithm) : m_hash(algorithm) {}

    void add(const char *data, std::size_t size)
    {
        // QCryptographicHash takes an int; larger pieces go in several calls.
        while (size > 0) {
            const std::size_t piece = std::min<std::size_t>(size, INT_MAX);
            m_hash.addData(data, static_cast<int>(piece));
            data += piece;
            size -= piece;
        }
    }

    template<typename Digest>
    Digest finish()
    {
        const QByteArray result = m_hash.result();
        Digest digest{};
        std::copy(result.cbegin(), result.cend(), digest.begin());
        return digest;
    }

private:
    QCryptographicHash m_hash;
};

} // namespace

struct Sha256::State : Hashing
{
    State() : Hashing(QCryptographicHash::Sha256) {}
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
    State() : Hashing(QCryptographicHash::Sha1) {}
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
