#pragma once

#include "ClassKeys.h"
#include "Exceptions.h"
#include "IModelLoader.h"
#include "IModelLoadersRegistry.h"
#include "IModelSaver.h"

#include <QByteArray>
#include <QFileInfo>
#include <QObject>

#include <string>

// Readers, writers and a plain object under class keys, each counting how many were made and how many live,
// so that tests see which objects a call made and that it leaked none.

struct sObjectCounts
{
    int made = 0;
    int alive = 0;
};

class CountedObject
{
public:
    explicit CountedObject(sObjectCounts& counts) : m_counts(counts)
    {
        ++counts.made;
        ++counts.alive;
    }
    ~CountedObject() { --m_counts.alive; }

private:
    sObjectCounts& m_counts;
};

// Accepts the suffix "mivoScene" in any case, as the native reader does.
class TestSceneReader : public IModelLoader, private CountedObject
{
public:
    static inline sObjectCounts counts;
    TestSceneReader() : CountedObject(counts) {}
    bool CanLoad(const sModelLoadingContext& context) override
    {
        return QFileInfo(context.fileName).suffix().compare("mivoScene", Qt::CaseInsensitive) == 0;
    }
    bool NeedsCameraFit() override { return false; }
};

// Accepts any file whose name starts with "good", whatever its suffix; remembers the context it was asked with.
class TestFormatReader : public IModelLoader, private CountedObject
{
public:
    static inline sObjectCounts counts;
    static inline sModelLoadingContext lastContext;
    TestFormatReader() : CountedObject(counts) {}
    bool CanLoad(const sModelLoadingContext& context) override
    {
        lastContext = context;
        return QFileInfo(context.fileName).fileName().startsWith("good");
    }
    bool NeedsCameraFit() override { return true; }
};

class ThrowingReader : public IModelLoader, private CountedObject
{
public:
    static inline sObjectCounts counts;
    ThrowingReader() : CountedObject(counts) {}
    bool CanLoad(const sModelLoadingContext& context) override { throw LoadingException("broken", context.fileName); }
    bool NeedsCameraFit() override { return false; }
};

class TestSceneWriter : public IModelSaver, private CountedObject
{
public:
    static inline sObjectCounts counts;
    TestSceneWriter() : CountedObject(counts) {}
    bool Save(const sModelSavingContext&, IScene*) override { return true; }
    QByteArray SaveNodes(const std::vector<INode*>&) override { return {}; }
};

class TestDaeWriter : public IModelSaver, private CountedObject
{
public:
    static inline sObjectCounts counts;
    TestDaeWriter() : CountedObject(counts) {}
    bool Save(const sModelSavingContext&, IScene*) override { return true; }
    QByteArray SaveNodes(const std::vector<INode*>&) override { return {}; }
};

// A class-key object that is neither a reader nor a writer.
class PlainObject : public QObject, private CountedObject
{
public:
    static inline sObjectCounts counts;
    PlainObject() : CountedObject(counts) {}
};

// Class keys are process-wide and the first registration wins, so the doubles of the native format take keys
// of their own and leave "models.loading.mivoScene" and "models.saving.mivoScene" to the real reader and
// writer.
constexpr const char* TestSceneReaderKey = "models.loading.testScene";
constexpr const char* TestSceneWriterKey = "models.saving.testScene";

// Registers every key (again: registration is idempotent) and clears the counts.
inline void RegisterTestFormats()
{
    RegisterClassKey<TestSceneReader>(TestSceneReaderKey);
    RegisterClassKey<TestFormatReader>("models.loading.testfmt");
    RegisterClassKey<ThrowingReader>("models.loading.throwing");
    RegisterClassKey<TestSceneWriter>(TestSceneWriterKey);
    RegisterClassKey<TestDaeWriter>("models.saving.dae");
    RegisterClassKey<PlainObject>("models.loading.plain");
    RegisterClassKey<PlainObject>("models.saving.plain");
    for (sObjectCounts* counts : {&TestSceneReader::counts, &TestFormatReader::counts, &ThrowingReader::counts,
                                  &TestSceneWriter::counts, &TestDaeWriter::counts, &PlainObject::counts})
        *counts = {};
    TestFormatReader::lastContext = {};
}

inline int AliveTestObjects()
{
    return TestSceneReader::counts.alive + TestFormatReader::counts.alive + ThrowingReader::counts.alive +
           TestSceneWriter::counts.alive + TestDaeWriter::counts.alive + PlainObject::counts.alive;
}

inline sModelFormatInfo SceneReaderFormat()
{
    return {TestSceneReaderKey, "Mivo Scene Files", {"mivoScene"}};
}

inline sModelFormatInfo SceneWriterFormat()
{
    return {TestSceneWriterKey, "Mivo Scene Files", {"mivoScene"}};
}

// "<exception class>: <text>" of what the call throws, or "nothing thrown".
template <typename Call>
std::string ErrorOf(Call call)
{
    try {
        call();
    } catch (const CastException& exception) {
        return "CastException: " + exception.GetErrorText().toStdString();
    } catch (const FactoryException& exception) {
        return "FactoryException: " + exception.GetErrorText().toStdString();
    } catch (const UnsupportedFormatException& exception) {
        return "UnsupportedFormatException: " + exception.GetErrorText().toStdString();
    } catch (const Exception& exception) {
        return "Exception: " + exception.GetErrorText().toStdString();
    }
    return "nothing thrown";
}
