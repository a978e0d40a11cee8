/*
 * Checks the text that each exception class builds from its constructor arguments, and how the
 * objects behave when they are copied, moved, thrown and caught. Texts are read through a base
 * reference, so the rows also test that GetErrorText() dispatches to the subclass. The
 * static_asserts hold the shape of the hierarchy at compile time, so breaking it stops the build.
 * The last test throws from a library loaded at run time, which shows that handlers here recognise
 * types thrown by another binary.
 */
#include "Exceptions.h"

#include <QLibrary>

#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

// A path of the clone, which the build writes (mivo_path_definitions).
extern const char SHARED_TEST_THROWER[];

namespace {

// Takes the base by reference so that a temporary of a subclass binds without slicing. Passed by
// value, a FileException would lose its text before GetErrorText() ran.
QString TextOf(const Exception& exception)
{
    return exception.GetErrorText();
}

} // namespace

TEST(Exceptions, MessagesAreBuiltFromTheirArguments)
{
    struct Row
    {
        const char* name;
        QString text;
        QString expected;
    };
    const Row rows[] = {
        {"file", TextOf(FileException("C:/data/a.bin", "Can't open the file")),
         "Can't open the file\nFile: C:/data/a.bin"},
        {"loading", TextOf(LoadingException("Unexpected end", "C:/models/chair.obj")),
         "Error loading 'chair.obj': Unexpected end"},
        {"invalidParameter",
         TextOf(InvalidParameterException("BaseSaver::DoSave24()", "pImage", "Image format is not RGB")),
         "Invalid parameter 'pImage' passed to method 'BaseSaver::DoSave24()':\nImage format is not RGB"},
        {"factory", TextOf(FactoryException("images.loading.PNG")), "Can't create object of type images.loading.PNG"},
        {"cast", TextOf(CastException("not a loader")), "not a loader"},
        {"imageFormat", TextOf(ImageFormatException("bad")), "bad"},
        {"logic", TextOf(LogicException("never")), "never"},
        {"outOfMemory", TextOf(OutOfMemoryException("full")), "full"},
        {"unsupported", TextOf(UnsupportedFormatException("no reader")), "no reader"},
        {"default", TextOf(Exception()), ""},
        // Successive single-argument arg(): the error's own "%2" receives the file name.
        {"placeholderInError", TextOf(FileException("/a.bin", "bad %2")), "bad /a.bin\nFile: /a.bin"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.text, row.expected);
    }
}

TEST(Exceptions, FileNameIsKeptUnchanged)
{
    const FileException exception("C:/data/a.bin", "Can't open the file");
    EXPECT_EQ(exception.GetFileName(), "C:/data/a.bin");
}

TEST(Exceptions, CaughtAsBaseDispatchesButSlicedCopyIsEmpty)
{
    try {
        throw LoadingException("Unexpected end", "/models/chair.obj");
    } catch (const Exception& exception) {
        EXPECT_EQ(exception.GetErrorText(), "Error loading 'chair.obj': Unexpected end");
        // Copies only the base part, which holds no text here, because LoadingException composes
        // its message in an override. Handlers therefore have to catch by reference to see the
        // message.
        const Exception sliced = exception;
        EXPECT_EQ(sliced.GetErrorText(), "");
    }

    Exception assigned;
    assigned = Exception("taken");
    EXPECT_EQ(assigned.GetErrorText(), "taken");
}

TEST(Exceptions, MovedSubclassKeepsItsText)
{
    FileException source("/a.bin", "gone");
    FileException moved(std::move(source));
    EXPECT_EQ(moved.GetErrorText(), "gone\nFile: /a.bin");
    EXPECT_EQ(moved.GetFileName(), "/a.bin");

    LoadingException target("x", "/y");
    // The target starts with other values, so a part that the assignment failed to replace would
    // show up as "x" or "y" in the text.
    target = LoadingException("Unexpected end", "/m/chair.obj");
    EXPECT_EQ(target.GetErrorText(), "Error loading 'chair.obj': Unexpected end");
}

// The shape of the hierarchy: apart from the standard exceptions, built from their arguments only, cheap to
// move, and deleted through the base.
static_assert(!std::is_base_of_v<std::exception, Exception>);
static_assert(!std::is_default_constructible_v<FileException>);
static_assert(!std::is_default_constructible_v<LoadingException>);
static_assert(std::is_nothrow_move_constructible_v<FileException>);
static_assert(std::has_virtual_destructor_v<Exception>);

TEST(Exceptions, StandardHandlerDoesNotCatchThem)
{
    bool caughtAsStandard = false;
    bool caughtAsException = false;
    try {
        // The inner handler gets the first chance. Had it matched, the exception would have ended
        // there and the outer flag would stay false.
        try {
            throw UnsupportedFormatException("no reader");
        } catch (const std::exception&) {
            caughtAsStandard = true;
        }
    } catch (const Exception&) {
        caughtAsException = true;
    }
    EXPECT_FALSE(caughtAsStandard);
    EXPECT_TRUE(caughtAsException);
}

TEST(Exceptions, ThrownInAnotherLibraryIsCaughtByItsBase)
{
    QLibrary library(SHARED_TEST_THROWER);
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    using Thrower = void (*)();
    // resolve() looks the symbol up by its plain, unmangled name and returns null if it is not
    // exported under that name, hence the check before the calls.
    const auto throwLoading = reinterpret_cast<Thrower>(library.resolve("ThrowLoadingException"));
    const auto throwFile = reinterpret_cast<Thrower>(library.resolve("ThrowFileException"));
    ASSERT_TRUE(throwLoading && throwFile);

    try {
        throwLoading();
        // Reached only if the call returns normally. Without it the test would pass when nothing
        // is thrown.
        ADD_FAILURE() << "nothing thrown";
    } catch (const Exception& exception) {
        EXPECT_EQ(exception.GetErrorText(), "Error loading 'chair.obj': Unexpected end");
    }

    // This time the handler names the subclass, so the match is on the exact type and the
    // subclass's own getter can be read.
    try {
        throwFile();
        ADD_FAILURE() << "nothing thrown";
    } catch (const FileException& exception) {
        EXPECT_EQ(exception.GetFileName(), "/data/a.bin");
    }
}
