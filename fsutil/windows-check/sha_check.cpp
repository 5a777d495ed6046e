// Links the Windows SHA digests into a program of their own, so that the
// MinGW cross-compiler checks them and their bcrypt import without Qt. Run
// (under wine, say), it hashes "abc" and says whether the digests are the
// known ones.
#include "fsutil/ShaHash.h"

#include <algorithm>
#include <cstdio>

namespace {

template<typename Hash, std::size_t size>
bool hashesAbc(const unsigned char (&known)[size])
{
    Hash hash;
    hash.add("ab", 2);
    hash.add("c", 1);
    const typename Hash::Digest digest = hash.finish();
    return digest.size() == size && std::equal(digest.begin(), digest.end(), known);
}

} // namespace

int main()
{
    static const unsigned char sha256[] = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                                           0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                                           0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    static const unsigned char sha1[] = {0xa9, 0x99, 0x3e, 0x36, 0x47, 0x06, 0x81, 0x6a, 0xba, 0x3e,
                                         0x25, 0x71, 0x78, 0x50, 0xc2, 0x6c, 0x9c, 0xd0, 0xd8, 0x9d};
    const bool sha256Right = hashesAbc<Sha256>(sha256);
    const bool sha1Right = hashesAbc<Sha1>(sha1);
    std::printf("SHA-256 of \"abc\": %s\nSHA-1 of \"abc\": %s\n", sha256Right ? "right" : "wrong digest",
                sha1Right ? "right" : "wrong digest");
    return sha256Right && sha1Right ? 0 : 1;
}
