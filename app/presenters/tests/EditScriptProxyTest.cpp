/*
 * Runs EditScriptProxy on the scene's name parameter, since the presenter accepts any string
 * parameter as the script it edits. The tests cover its built-in snippets, the undo steps of its
 * "script" property and the context property through which QML finds it. Where logging matters, an
 * ErrorLines object is created just before the calls under test, so earlier messages don't count.
 */
#include "EditScriptProxy.h"

#include "ProxyTestSupport.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IStringParameter.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QUndoStack>

namespace {

// The error lines logged while it lives, passed on to the handler before it.
class ErrorLines
{
public:
    // The handler is a plain function pointer, so its state is static and only one ErrorLines may
    // live at a time. A second would store Note as its own predecessor and Note would call itself.
    ErrorLines() { s_previous = qInstallMessageHandler(&ErrorLines::Note); }
    ~ErrorLines()
    {
        qInstallMessageHandler(s_previous);
        s_lines.clear();
    }
    static const QStringList& Lines() { return s_lines; }

private:
    static void Note(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtCriticalMsg)
            s_lines.append(text);
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_lines;
};

class EditScriptProxyTest : public DocumentTest
{
protected:
    QQmlEngine m_engine;
};

} // namespace

TEST_F(EditScriptProxyTest, ListsTheSixSnippetsSortedAndEachHasText)
{
    EditScriptProxy presenter(Scene()->GetNameParameter(), m_engine.rootContext());
    const QStringList names = presenter.getSnippets();
    EXPECT_EQ(names, QStringList({"Get Mivo DIV by its object", "Get Mivo object by DIV id", "Mivo Events",
                                  "Rotating Camera", "Scene Startup", "Traverse Scene Tree"}));
    ErrorLines errors;
    for (const QString& name : names)
        EXPECT_FALSE(presenter.getSnippet(name).isEmpty()) << name.toStdString();
    EXPECT_TRUE(errors.Lines().isEmpty());
}

TEST_F(EditScriptProxyTest, UnknownSnippetGivesNothingAndOneErrorLine)
{
    // The same failing read supplies the expected error text, so the test doesn't depend on its
    // wording.
    QString fileError;
    try {
        ReadAllFile(":/snippets/x.js");
    } catch (const Exception& error) {
        fileError = error.GetErrorText();
    }
    ASSERT_FALSE(fileError.isEmpty());
    EditScriptProxy presenter(Scene()->GetNameParameter(), m_engine.rootContext());
    ErrorLines errors;

    EXPECT_EQ(presenter.getSnippet("x"), "");
    EXPECT_EQ(errors.Lines(), QStringList({"Error loading ':/snippets/x.js':\n" + fileError}));
}

TEST_F(EditScriptProxyTest, WritingTheScriptIsOneUndoStepOnlyWhenTheTextChanges)
{
    IStringParameter* script = Scene()->GetNameParameter();
    script->SetValueNoUndo("var a = 1;");
    QUndoStack* undo = Scene()->GetUndoStack();
    // Counted after the starting text is set, so only writes through the presenter can raise it.
    const int steps = undo->count();
    EditScriptProxy presenter(script, m_engine.rootContext());
    ASSERT_EQ(presenter.property("script").toString(), "var a = 1;");

    presenter.setProperty("script", "var a = 1;");
    EXPECT_EQ(undo->count(), steps);

    presenter.setProperty("script", "var b = 2;");
    EXPECT_EQ(undo->count(), steps + 1);
    EXPECT_EQ(script->GetValue(), "var b = 2;");
    undo->undo();
    EXPECT_EQ(presenter.property("script").toString(), "var a = 1;");
}

TEST_F(EditScriptProxyTest, PublishesItselfWhileItLives)
{
    QQmlContext* context = m_engine.rootContext();
    {
        EditScriptProxy presenter(Scene()->GetNameParameter(), context);
        EXPECT_EQ(context->contextProperty("editScriptPresenter").value<QObject*>(), &presenter);
    }
    // A property that was never set gives an invalid variant. A valid variant holding null shows
    // that the presenter cleared it.
    EXPECT_TRUE(context->contextProperty("editScriptPresenter").isValid());
    EXPECT_EQ(context->contextProperty("editScriptPresenter").value<QObject*>(), nullptr);
}
