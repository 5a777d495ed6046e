#pragma once

#include <array>
#include <cstddef>
#include <memory>

// SHA-256 over bytes given in pieces. One interface so that the platform's
// own implementation, which uses the processor's hashing instructions, can
// stand behind it: the record and the upload hash every byte of a release.
class Sha256
{
public:
    using Digest = std::array<unsigned char, 32>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(const char *data, std::size_t size);
    // The digest of everything added; the object is spent afterwards.
    Digest finish();

private:
    struct State;
    std::unique_ptr<State> state;
};
