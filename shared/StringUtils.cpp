/*
 * Converts between UTF-8 and wide strings with a QString in the middle, which does the actual
 * decoding and encoding.
 */
#include "StringUtils.h"

#include <QByteArray>
#include <QString>

#include <cstring>

std::string ConvertFromUtf16ToUtf8(const std::wstring& text)
{
    QString utf16;
    utf16.reserve(int(text.size()));
    for (const wchar_t element : text) {
        if (element == L'\0')
            break;
        const auto unit = static_cast<unsigned long>(element);
        // A bare cast would cut 0x1F600 down to 0xF600, a different character.
        utf16.append(unit > 0xFFFF ? QChar(QChar::ReplacementCharacter) : QChar(ushort(unit)));
    }

    // Qt writes "?" for a lone surrogate; the contract asks for the replacement character.
    for (int i = 0; i < utf16.size(); ++i) {
        const QChar unit = utf16.at(i);
        // D83D DE00 is a pair, and the extra step keeps its low half from being judged alone; in
        // D83D 0041 only the first unit is replaced.
        if (unit.isHighSurrogate() && i + 1 < utf16.size() && utf16.at(i + 1).isLowSurrogate())
            ++i;
        else if (unit.isSurrogate())
            utf16[i] = QChar(QChar::ReplacementCharacter);
    }

    const QByteArray utf8 = utf16.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

std::wstring ConvertFromUtf8ToUtf16(const std::string& text)
{
    const QString utf16 = QString::fromUtf8(text.c_str(), int(std::strlen(text.c_str())));
    std::wstring result;
    result.reserve(size_t(utf16.size()));
    for (const QChar unit : utf16)
        result.push_back(wchar_t(unit.unicode()));
    return result;
}
