#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <vector>

// Which pairs and triples of bytes a text holds, as a set of hashed bits: a text that lacks one of
// a word's pairs or triples cannot hold the word, so most texts are ruled out without reading them.
// A text may still lack a word the filter lets through.
class GramFilter {
public:
    GramFilter() = default;  // holds nothing
    explicit GramFilter(QByteArrayView text);

    bool mayContain(QByteArrayView word) const;

private:
    static constexpr unsigned bitCount = 1u << 15;

    // A gram's hash; its two bits are the top bits and the next ones.
    static quint64 pair(uchar a, uchar b);
    static quint64 triple(uchar a, uchar b, uchar c);
    static unsigned firstBit(quint64 hash)
    {
        return unsigned(hash >> 49);
    }
    static unsigned secondBit(quint64 hash)
    {
        return unsigned(hash >> 34) & (bitCount - 1);
    }
    void set(quint64 hash)
    {
        for (const unsigned bit : {firstBit(hash), secondBit(hash)})
            m_bits[bit >> 6] |= quint64(1) << (bit & 63);
    }
    bool has(quint64 hash) const
    {
        if (m_bits.empty())
            return false;
        const unsigned a = firstBit(hash);
        const unsigned b = secondBit(hash);
        return (m_bits[a >> 6] >> (a & 63) & 1) && (m_bits[b >> 6] >> (b & 63) & 1);
    }

    std::vector<quint64> m_bits;  // empty for a text shorter than two bytes
};
