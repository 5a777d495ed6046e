#include "fsutil/ShaHash.h"

#include <QCryptographicHash>

#include <algorithm>
#include <climits>

// Only one implementation is built into the program; ShaHashMembers.h
// makes ShaHash of these.
namespace shaImplementation {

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

QCryptographicHash::Algorithm algorithmOf(ShaAlgorithm algorithm)
{
    return algorithm == ShaAlgorithm::Sha1 ? QCryptographicHash::Sha1 : QCryptographicHash::Sha256;
}

} // namespace shaImplementation

#include "fsutil/ShaHashMembers.h"
