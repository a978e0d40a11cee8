/*
 * Holds the bodies of the exception classes and turns a captured exception into text. Most
 * subclasses compose their whole message in the constructor and hand it to Exception, whose
 * GetErrorText returns it unchanged. LoadingException instead keeps its parts and overrides
 * GetErrorText, so its base message stays empty. ExceptionText relies on that virtual call to get
 * the right text for either kind.
 */
#include "Exceptions.h"

#include <QFileInfo>

#include <utility>

Exception::Exception() = default;
Exception::Exception(const QString& message) : m_sMessage(message) {}
Exception::Exception(const Exception& other) = default;
Exception& Exception::operator=(const Exception& other) = default;
Exception::~Exception() = default;

QString Exception::GetErrorText() const
{
    return m_sMessage;
}

// Defined out of line so that the vtables and type information live in Shared alone, which is what lets
// a throw in one library be caught by its base class in another.
#define MIVO_EXCEPTION_SPECIAL_MEMBERS(Class)                                                                          \
    Class::Class(const Class& other) = default;                                                                        \
    Class::Class(Class&& other) noexcept = default;                                                                    \
    Class& Class::operator=(const Class& other) = default;                                                             \
    Class& Class::operator=(Class&& other) noexcept = default;                                                         \
    Class::~Class() = default;

CastException::CastException(const QString& message) : Exception(message) {}
// The noexcept moves hold although the base part is copied: QString is implicitly shared, so
// copying the message only raises a reference count.
MIVO_EXCEPTION_SPECIAL_MEMBERS(CastException)

FactoryException::FactoryException(const QString& typeName)
    : Exception(QStringLiteral("Can't create object of type %1").arg(typeName))
{
}
MIVO_EXCEPTION_SPECIAL_MEMBERS(FactoryException)

FileException::FileException(const QString& fileName, const QString& error)
    : Exception(QStringLiteral("%1\nFile: %2").arg(error).arg(fileName)), m_sFileName(fileName)
{
}
MIVO_EXCEPTION_SPECIAL_MEMBERS(FileException)

QString FileException::GetFileName() const
{
    // Kept apart from the message, where the name is already merged with the error text.
    return m_sFileName;
}

ImageFormatException::ImageFormatException(const QString& message) : Exception(message) {}
MIVO_EXCEPTION_SPECIAL_MEMBERS(ImageFormatException)

InvalidParameterException::InvalidParameterException(const QString& method, const QString& parameter,
                                                     const QString& description)
    : Exception(QStringLiteral("Invalid parameter '%1' passed to method '%2':\n%3")
                    .arg(parameter)
                    .arg(method)
                    .arg(description))
{
}
MIVO_EXCEPTION_SPECIAL_MEMBERS(InvalidParameterException)

LoadingException::LoadingException(const QString& error, const QString& fileName)
    : m_sError(error), m_sFileName(fileName)
{
}
MIVO_EXCEPTION_SPECIAL_MEMBERS(LoadingException)

QString LoadingException::GetErrorText() const
{
    // The error "bad header" for "/data/scene.xml" reads "Error loading 'scene.xml': bad header".
    // A copy sliced to Exception loses this override and gives an empty text.
    return QStringLiteral("Error loading '%1': %2").arg(QFileInfo(m_sFileName).fileName()).arg(m_sError);
}

LogicException::LogicException(const QString& message) : Exception(message) {}
MIVO_EXCEPTION_SPECIAL_MEMBERS(LogicException)

OutOfMemoryException::OutOfMemoryException(const QString& message) : Exception(message) {}
MIVO_EXCEPTION_SPECIAL_MEMBERS(OutOfMemoryException)

UnsupportedFormatException::UnsupportedFormatException(const QString& message) : Exception(message) {}
MIVO_EXCEPTION_SPECIAL_MEMBERS(UnsupportedFormatException)

QString ExceptionText(const std::exception_ptr& failure)
{
    try {
        // An exception_ptr can't be inspected directly, so it is thrown again here and sorted by
        // the handlers below.
        std::rethrow_exception(failure);
    } catch (const Exception& exception) {
        return exception.GetErrorText();
    } catch (const std::exception& exception) {
        // fromLocal8Bit copies the characters, so the result doesn't depend on the exception
        // staying alive.
        return QString::fromLocal8Bit(exception.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
