#pragma once

#include <array>
#include <cstddef>
#include <memory>

// SHA-1 and SHA-256 over bytes given in pieces. One interface so that the
// platform's own implementation, which uses the processor's hashing
// instructions, can stand behind it: the record and the upload hash every
// byte of a release with SHA-256, and the installer framework names every
// archive by its SHA-1.
enum class ShaAlgorithm { Sha1, Sha256 };

template<ShaAlgorithm algorithm>
class ShaHash
{
public:
    using Digest = std::array<unsigned char, algorithm == ShaAlgorithm::Sha1 ? 20 : 32>;

    ShaHash();
    ~ShaHash();
    ShaHash(const ShaHash &) = delete;
    ShaHash &operator=(const ShaHash &) = delete;

    void add(const char *data, std::size_t size);
    // The digest of everything added; the object is spent afterwards.
    Digest finish();

private:
    struct State;
    std::unique_ptr<State> state;
};

using Sha1 = ShaHash<ShaAlgorithm::Sha1>;
using Sha256 = ShaHash<ShaAlgorithm::Sha256>;
