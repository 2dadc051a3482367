#include "gramfilter.h"

namespace {
// Two bits per pair or triple, from one 64-bit multiplicative hash: a common triple that shares
// one bit with a rare one rarely shares the other.
constexpr quint64 multiplier = 0x9E3779B97F4A7C15ull;
constexpr quint64 pairTag = quint64(1) << 24;
}  // namespace

quint64 GramFilter::pair(uchar a, uchar b)
{
    return (pairTag | unsigned(a) << 8 | b) * multiplier;
}

quint64 GramFilter::triple(uchar a, uchar b, uchar c)
{
    return (unsigned(a) << 16 | unsigned(b) << 8 | c) * multiplier;
}

GramFilter::GramFilter(QByteArrayView text)
{
    if (text.size() < 2)
        return;
    m_bits.assign(bitCount / 64, 0);
    const auto *bytes = reinterpret_cast<const uchar *>(text.data());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i + 1 < size; ++i) {
        set(pair(bytes[i], bytes[i + 1]));
        if (i + 2 < size)
            set(triple(bytes[i], bytes[i + 1], bytes[i + 2]));
    }
}

bool GramFilter::mayContain(QByteArrayView word) const
{
    const auto *bytes = reinterpret_cast<const uchar *>(word.data());
    const qsizetype size = word.size();
    if (size < 2)
        return true;
    if (size == 2)
        return has(pair(bytes[0], bytes[1]));
    for (qsizetype i = 0; i + 2 < size; ++i) {
        if (!has(triple(bytes[i], bytes[i + 1], bytes[i + 2])))
            return false;
    }
    return true;
}
