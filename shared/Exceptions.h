#pragma once

#include "SharedGlobal.h"

#include <QString>

#include <exception>

// The one error hierarchy of the system. Throw by value, catch `const Exception&` and read the text
// through GetErrorText() only (LoadingException builds its text there). Exception deliberately does not
// derive from std::exception: a handler for standard exceptions must not swallow these.
//
// Every message is built with successive single-argument QString::arg calls, so a text substituted by one
// call is searched by the next (an error text holding "%2" receives the file name in FileException).

class SHARED_EXPORT Exception
{
public:
    Exception();
    explicit Exception(const QString& message);
    // Copy only: moving an Exception copies it.
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    virtual ~Exception();

    virtual QString GetErrorText() const;

private:
    QString m_sMessage;
};

// The subclasses copy and move (the move forms move their own fields and copy the Exception part).
#define MIVO_EXCEPTION_SPECIAL_MEMBERS(Class)                                                                          \
    Class(const Class& other);                                                                                         \
    Class(Class&& other) noexcept;                                                                                     \
    Class& operator=(const Class& other);                                                                              \
    Class& operator=(Class&& other) noexcept;                                                                          \
    ~Class() override;

// A class key did not give the expected interface.
class SHARED_EXPORT CastException : public Exception
{
public:
    explicit CastException(const QString& message);
    MIVO_EXCEPTION_SPECIAL_MEMBERS(CastException)
};

// "Can't create object of type %1" with the class key as passed.
class SHARED_EXPORT FactoryException : public Exception
{
public:
    explicit FactoryException(const QString& typeName);
    MIVO_EXCEPTION_SPECIAL_MEMBERS(FactoryException)
};

// "%1\nFile: %2" with the error, then the file name.
class SHARED_EXPORT FileException : public Exception
{
public:
    FileException(const QString& fileName, const QString& error);
    MIVO_EXCEPTION_SPECIAL_MEMBERS(FileException)

    // The file name exactly as the constructor received it.
    virtual QString GetFileName() const;

private:
    QString m_sFileName;
};

class SHARED_EXPORT ImageFormatException : public Exception
{
public:
    explicit ImageFormatException(const QString& message);
    MIVO_EXCEPTION_SPECIAL_MEMBERS(ImageFormatException)
};

// "Invalid parameter '%1' passed to method '%2':\n%3" with the parameter, the method and the description.
class SHARED_EXPORT InvalidParameterException : public Exception
{
public:
    InvalidParameterException(const QString& method, const QString& parameter, const QString& description);
    MIVO_EXCEPTION_SPECIAL_MEMBERS(InvalidParameterException)
};

// "Error loading '%1': %2" with the file's name (no folder) and the error, built anew on every call.
class SHARED_EXPORT LoadingException : public Exception
{
public:
    LoadingException(const QString& error, const QString& fileName);
    MIVO_EXCEPTION_SPECIAL_MEMBERS(LoadingException)

    QString GetErrorText() const override;

private:
    QString m_sError;
    QString m_sFileName;
};

class SHARED_EXPORT LogicException : public Exception
{
public:
    explicit LogicException(const QString& message);
    MIVO_EXCEPTION_SPECIAL_MEMBERS(LogicException)
};

class SHARED_EXPORT OutOfMemoryException : public Exception
{
public:
    explicit OutOfMemoryException(const QString& message);
    MIVO_EXCEPTION_SPECIAL_MEMBERS(OutOfMemoryException)
};

class SHARED_EXPORT UnsupportedFormatException : public Exception
{
public:
    explicit UnsupportedFormatException(const QString& message);
    MIVO_EXCEPTION_SPECIAL_MEMBERS(UnsupportedFormatException)
};

#undef MIVO_EXCEPTION_SPECIAL_MEMBERS

// The text of a caught exception, for a log line where it must go no further: GetErrorText() of ours, what() of a
// standard one, "unknown error" for anything else. failure must not be null.
SHARED_EXPORT QString ExceptionText(const std::exception_ptr& failure);
