#pragma once

#include <QByteArray>

#include <array>
#include <cstddef>

// A digest as the release record, Updates.xml and the .sha1 files write it:
// lower-case hexadecimal.
template<std::size_t size>
QByteArray hexOf(const std::array<unsigned char, size> &digest)
{
    return QByteArray(reinterpret_cast<const char *>(digest.data()), int(size)).toHex();
}
