/*
 * Rebuilds a QVariantMap by recursive descent over big-endian bytes. ReadLegacyVariantMap starts
 * ReadMap at depth 0; ReadMap and ReadList hand each value to ReadVariant, which calls them again
 * one level deeper for a nested container. They share one read position that moves forward only
 * after a bounds check, so a field is taken whole or the read fails. A false from the innermost
 * reader goes straight up, and the entry point then drops what was gathered.
 */
#include "app/scenefile/LegacyVariantMap.h"

#include <QStringList>
#include <QtEndian>

#include <cstring>

namespace {

// QDataStream's own operators reserve lists by counts read from the data and load any registered type by
// name, which bytes from a file must not make them do: this reader sizes nothing before the bytes are there,
// bounds the nesting and knows only the plain types.
class LegacyMapReader
{
public:
    explicit LegacyMapReader(const QByteArray& bytes) : m_bytes(bytes) {}

    // False for damaged data or a type it does not read.
    bool ReadMap(QVariantMap& map, int depth = 0)
    {
        quint32 count = 0;
        // The outer map is depth 0, so a container at depth 32 is still read and one at 33 is
        // refused before its count. This bounds the recursion and with it the stack.
        if (depth > MaxDepth || !ReadNumber(count))
            return false;
        // The count only limits the loop and reserves nothing. An entry takes at least the 4 bytes
        // of its key length, so a count of 4294967295 over a few bytes fails as soon as they run
        // out.
        for (quint32 i = 0; i < count; ++i) {
            QString key;
            QVariant value;
            if (!ReadString(key) || !ReadVariant(value, depth))
                return false;
            // A key met twice keeps the later value.
            map.insert(key, value);
        }
        return true;
    }

private:
    // Qt 4's numbers of the value types.
    enum eType : quint32
    {
        TypeInvalid = 0,
        TypeBool = 1,
        TypeInt = 2,
        TypeUInt = 3,
        TypeLongLong = 4,
        TypeULongLong = 5,
        TypeDouble = 6,
        TypeMap = 8,
        TypeList = 9,
        TypeString = 10,
        TypeStringList = 11,
        TypeByteArray = 12,
    };
    static constexpr int MaxDepth = 32;
    // Marks a null string or byte array. No bytes follow it, so it must be tested before the
    // length is compared with the bytes left.
    static constexpr quint32 NullLength = 0xFFFFFFFF;

    qint64 BytesLeft() const { return m_bytes.size() - m_iPosition; }

    template <typename T>
    bool ReadNumber(T& value)
    {
        // On failure neither the position nor the value changes. sizeof(T) is also the stored
        // width, so T must be a fixed-width type.
        if (BytesLeft() < qint64(sizeof(T)))
            return false;
        value = qFromBigEndian<T>(m_bytes.constData() + m_iPosition);
        m_iPosition += qint64(sizeof(T));
        return true;
    }

    bool ReadString(QString& text)
    {
        quint32 byteCount = 0;
        if (!ReadNumber(byteCount))
            return false;
        if (byteCount == NullLength) {
            text = QString();
            return true;
        }
        // The length counts bytes of UTF-16, two to a unit, so an odd one is damage. The bytes 00
        // 00 00 04 00 61 00 62 give length 4, hence 2 units: "ab". The test stands before the
        // resize so that a false length allocates nothing.
        if ((byteCount & 1) != 0 || byteCount > BytesLeft())
            return false;
        text.resize(int(byteCount / 2));
        const char* units = m_bytes.constData() + m_iPosition;
        for (int i = 0; i < text.size(); ++i)
            text[i] = QChar(qFromBigEndian<quint16>(units + 2 * i));
        m_iPosition += byteCount;
        return true;
    }

    bool ReadByteArray(QByteArray& bytes)
    {
        quint32 byteCount = 0;
        if (!ReadNumber(byteCount))
            return false;
        if (byteCount == NullLength) {
            bytes = QByteArray();
            return true;
        }
        if (byteCount > BytesLeft())
            return false;
        bytes = m_bytes.mid(int(m_iPosition), int(byteCount));
        m_iPosition += byteCount;
        return true;
    }

    bool ReadVariant(QVariant& value, int depth)
    {
        quint32 type = 0;
        quint8 isNull = 0;
        // The flag is read for its place only: the payload follows, and is read, whether or not it
        // is set.
        if (!ReadNumber(type) || !ReadNumber(isNull))
            return false;
        switch (type) {
        case TypeInvalid: {
            // Qt 4 wrote an empty text after an invalid value.
            QString unused;
            value = QVariant();
            return ReadString(unused);
        }
        case TypeBool:
            return ReadValue<quint8>(value, [](quint8 number) { return QVariant(number != 0); });
        case TypeInt:
            return ReadValue<qint32>(value, [](qint32 number) { return QVariant(number); });
        case TypeUInt:
            return ReadValue<quint32>(value, [](quint32 number) { return QVariant(number); });
        case TypeLongLong:
            return ReadValue<qint64>(value, [](qint64 number) { return QVariant(number); });
        case TypeULongLong:
            return ReadValue<quint64>(value, [](quint64 number) { return QVariant(number); });
        case TypeDouble:
            // The 8 bytes are brought to host order as an integer before their bits become a
            // double: 3F F0 and six zero bytes give 1.0.
            return ReadValue<quint64>(value, [](quint64 bits) {
                double number = 0.0;
                std::memcpy(&number, &bits, sizeof(number));
                return QVariant(number);
            });
        case TypeMap: {
            QVariantMap map;
            if (!ReadMap(map, depth + 1))
                return false;
            value = map;
            return true;
        }
        case TypeList: {
            QVariantList list;
            if (!ReadList(list, depth + 1))
                return false;
            value = list;
            return true;
        }
        case TypeString: {
            QString text;
            if (!ReadString(text))
                return false;
            value = text;
            return true;
        }
        case TypeStringList: {
            QStringList texts;
            if (!ReadStringList(texts))
                return false;
            value = texts;
            return true;
        }
        case TypeByteArray: {
            QByteArray bytes;
            if (!ReadByteArray(bytes))
                return false;
            value = bytes;
            return true;
        }
        // A value does not store its overall length, so an unknown type cannot be stepped over and
        // the whole read has to fail.
        default:
            return false;
        }
    }

    template <typename T, typename TMake>
    bool ReadValue(QVariant& value, TMake make)
    {
        T number{};
        if (!ReadNumber(number))
            return false;
        value = make(number);
        return true;
    }

    bool ReadList(QVariantList& list, int depth)
    {
        quint32 count = 0;
        if (depth > MaxDepth || !ReadNumber(count))
            return false;
        for (quint32 i = 0; i < count; ++i) {
            QVariant value;
            if (!ReadVariant(value, depth))
                return false;
            list.append(value);
        }
        return true;
    }

    bool ReadStringList(QStringList& texts)
    {
        quint32 count = 0;
        if (!ReadNumber(count))
            return false;
        for (quint32 i = 0; i < count; ++i) {
            QString text;
            if (!ReadString(text))
                return false;
            texts.append(text);
        }
        return true;
    }

    // Held by reference, so the bytes must outlive the reader; ReadLegacyVariantMap uses it within
    // one expression.
    const QByteArray& m_bytes;
    qint64 m_iPosition = 0;
};

} // namespace

bool ReadLegacyVariantMap(const QByteArray& bytes, QVariantMap& map)
{
    map.clear();
    if (LegacyMapReader(bytes).ReadMap(map))
        return true;
    // ReadMap inserts as it goes, so entries read before the damage are still in the map here.
    map.clear();
    return false;
}
