#pragma once

#include <QtGlobal>

#include <functional>

// One file's part in a count of bytes: each piece is told as it is written,
// and a file that ends without being written whole has the rest told too,
// so that the count of a tree reaches its total however its files end.
class FileByteCount
{
public:
    // Without a listener nothing is counted and nothing asked.
    explicit FileByteCount(const std::function<void(qint64)> &bytesDone)
        : m_bytesDone(bytesDone)
    {
    }

    // What the copy tells its pieces to; empty when nobody counts.
    std::function<void(qint64)> piecesWritten()
    {
        if (!m_bytesDone)
            return {};
        return [this](qint64 bytes) {
            m_told += bytes;
            m_bytesDone(bytes);
        };
    }

    // The file was not written whole: what is left of its size is told.
    // The size is asked for only when somebody counts.
    template<typename SizeOf>
    void tellTheRest(SizeOf sizeOf)
    {
        if (!m_bytesDone)
            return;
        const qint64 size = sizeOf();
        if (size > m_told)
            m_bytesDone(size - m_told);
    }

private:
    const std::function<void(qint64)> &m_bytesDone;
    qint64 m_told = 0;
};
