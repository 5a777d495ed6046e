// Links the Windows SHA-256 into a program of its own, so that the MinGW
// cross-compiler checks it and its bcrypt import without Qt. Run (under
// wine, say), it hashes "abc" and says whether the digest is the known one.
#include "fsutil/Sha256.h"

#include <cstdio>

int main()
{
    static const unsigned char abc[] = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40,
                                        0xde, 0x5d, 0xae, 0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17,
                                        0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    Sha256 sha256;
    sha256.add("ab", 2);
    sha256.add("c", 1);
    const Sha256::Digest digest = sha256.finish();
    for (std::size_t i = 0; i < digest.size(); ++i) {
        if (digest[i] != abc[i]) {
            std::puts("SHA-256 of \"abc\": wrong digest");
            return 1;
        }
    }
    std::puts("SHA-256 of \"abc\": right");
    return 0;
}
