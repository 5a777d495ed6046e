#pragma once

#include <array>
#include <cstddef>
#include <memory>

// SHA-1 over bytes given in pieces, behind the same platform implementation
// as Sha256: the installer framework names every archive by its SHA-1, and
// the upload hashes each archive's bytes as it writes them.
class Sha1
{
public:
    using Digest = std::array<unsigned char, 20>;

    Sha1();
    ~Sha1();
    Sha1(const Sha1 &) = delete;
    Sha1 &operator=(const Sha1 &) = delete;

    void add(const char *data, std::size_t size);
    // The digest of everything added; the object is spent afterwards.
    Digest finish();

private:
    struct State;
    std::unique_ptr<State> state;
};
