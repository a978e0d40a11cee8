#include "HeaderChecks.h"

#include "PixlodeLimits.h"

#include "Exceptions.h"

#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

const char* const DecodeFailure = "FreeImage_LoadFromMemory failed";

// A name of at most 255 characters ending with its null byte, inside the data.
bool SkipName(const QByteArray& data, int& offset, bool& empty)
{
    const int end = data.indexOf('\0', offset);
    if (end < 0 || end - offset > 255)
        return false;
    empty = end == offset;
    offset = end + 1;
    return true;
}

// Every attribute of every header present, each header closed by its null byte.
bool IsCompleteExrHeader(const QByteArray& data)
{
    constexpr int PreambleBytes = 8;
    constexpr quint32 MultipartFlag = 0x1000;
    if (data.size() < PreambleBytes)
        return false;
    const bool multipart = qFromLittleEndian<quint32>(data.constData() + 4) & MultipartFlag;
    int offset = PreambleBytes;
    for (;;) {
        bool emptyName = false;
        if (!SkipName(data, offset, emptyName))
            return false;
        if (emptyName) {
            // A multi-part file lists its headers one after the other and ends them with an empty one.
            if (!multipart || (offset < data.size() && data[offset] == '\0'))
                return true;
            if (offset >= data.size())
                return false;
            continue;
        }
        bool emptyType = false;
        if (!SkipName(data, offset, emptyType) || emptyType || data.size() - offset < 4)
            return false;
        const qint32 size = qFromLittleEndian<qint32>(data.constData() + offset);
        offset += 4;
        if (size < 0 || size > data.size() - offset)
            return false;
        offset += size;
    }
}

// A decimal count as sscanf's %d starts to read one: blanks, an optional sign, digits. The text is kept for the
// message; the value saturates far beyond any accepted side, so that no count overflows.
struct sCount
{
    QByteArray text;
    qint64 value = 0;
};

bool ReadCount(const QByteArray& line, int& offset, sCount& count)
{
    while (offset < line.size() && std::isspace(static_cast<unsigned char>(line[offset])))
        ++offset;
    const int start = offset;
    const bool negative = offset < line.size() && line[offset] == '-';
    if (offset < line.size() && (line[offset] == '-' || line[offset] == '+'))
        ++offset;
    const int firstDigit = offset;
    count.value = 0;
    while (offset < line.size() && std::isdigit(static_cast<unsigned char>(line[offset]))) {
        count.value = std::min<qint64>(count.value * 10 + (line[offset] - '0'), PixlodeLimits::MaxSide * 16);
        ++offset;
    }
    if (negative)
        count.value = -count.value;
    count.text = line.mid(start, offset - start);
    return offset > firstDigit;
}

bool SkipLiteral(const QByteArray& line, int& offset, const char* literal)
{
    const int length = int(std::strlen(literal));
    if (line.mid(offset, length) != literal)
        return false;
    offset += length;
    return true;
}

// The resolution line after the header's blank line, in the one orientation the library reads ("-Y rows +X columns").
void CheckRadianceResolution(const QByteArray& data)
{
    const int headerEnd = data.indexOf("\n\n");
    if (headerEnd < 0)
        return;
    const int lineStart = headerEnd + 2;
    const int lineEnd = data.indexOf('\n', lineStart);
    const QByteArray line = data.mid(lineStart, lineEnd < 0 ? -1 : lineEnd - lineStart);
    int offset = 0;
    sCount height, width;
    if (!SkipLiteral(line, offset, "-Y") || !ReadCount(line, offset, height))
        return;
    while (offset < line.size() && std::isspace(static_cast<unsigned char>(line[offset])))
        ++offset;
    if (!SkipLiteral(line, offset, "+X") || !ReadCount(line, offset, width))
        return;
    if (width.value < 1 || height.value < 1)
        throw ImageFormatException(QString::fromLatin1(DecodeFailure));
    if (!PixlodeLimits::IsAcceptedSize(width.value, height.value))
        throw ImageFormatException(QStringLiteral("Image size %1x%2 is too large")
                                       .arg(QString::fromLatin1(width.text), QString::fromLatin1(height.text)));
}

} // namespace

void CheckHeaderBeforeDecoding(FREE_IMAGE_FORMAT format, const QByteArray& data)
{
    if (format == FIF_EXR && !IsCompleteExrHeader(data))
        throw ImageFormatException(QString::fromLatin1(DecodeFailure));
    if (format == FIF_HDR)
        CheckRadianceResolution(data);
}
