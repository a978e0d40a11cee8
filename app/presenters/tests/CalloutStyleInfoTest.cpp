/*
 * Checks the presenter of the callout style list against a document: the rows it shows, the
 * current style, the calls it makes on the QML root and the undo steps it leaves. The fixture
 * fills the document's style manager and hands that manager to a new presenter; a test then drives
 * the presenter and compares the outcome. Recorded calls and undo steps pile up, so those of the
 * setup have to be cleared before the step under test. Drop cases come from the tables
 * ListDropCases and ListCanDropCases.
 */
#include "CalloutStyleInfo.h"
#include "CalloutStyleProxy.h"

#include "ListPresenterTestSupport.h"
#include "ProxyTestSupport.h"

#include "ICalloutStyle.h"
#include "ICalloutStyleManager.h"
#include "IStringParameter.h"

#include <QQmlContext>
#include <QStandardItem>
#include <QUndoStack>

#include <functional>

namespace {

// An empty document and a recording root; the presenters a test makes go before both.
class CalloutStyleInfoTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_pRoot = std::make_unique<RecordingRoot>(m_engine);
    }

    ICalloutStyleManager* Styles() const { return Scene()->GetCalloutStyleManager(); }
    QUndoStack* Undo() const { return Scene()->GetUndoStack(); }

    // Appended "S0" and on, then the undo history cleared.
    void AddStyles(int count) const
    {
        for (int i = 0; i < count; ++i)
            Styles()->AddStyle()->GetNameParameter()->SetValue(QStringLiteral("S%1").arg(i));
        // Adding and naming styles edit the document too; from an empty history, Undo()->count()
        // gives just the steps of the test.
        Undo()->clear();
    }

    // Wires the presenter to the engine's root context and the recording root. The drop tests skip
    // this, build their presenter directly and so check no root calls.
    std::unique_ptr<CalloutStyleInfo> Attached()
    {
        auto presenter = std::make_unique<CalloutStyleInfo>(Styles());
        presenter->SetContext(m_engine.rootContext(), m_pRoot->Get());
        return presenter;
    }

    // The names the rows show, in row order.
    static QStringList RowNames(CalloutStyleInfo& presenter)
    {
        QStringList names;
        QStandardItemModel* model = presenter.GetModel();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(ProxyValue(model->item(row)->data(CalloutStyleInfo::StyleRole), "name"));
        return names;
    }

    // Declared before m_pRoot, so the engine is destroyed after the root that was built from it.
    QQmlEngine m_engine;
    std::unique_ptr<RecordingRoot> m_pRoot;
};

// What one style must expose, 21 entries. Keys are unique but labels are not: "Color" labels the
// text, shadow, background and line colours, so an entry is identified by its key. A new style
// parameter needs an entry here and a new count in the test of the role data.
const std::vector<sProxyEntry> StyleEntries = {
    {"name", "Name", "StringParamProxy"},
    {"textColor", "Color", "ColorParamProxy"},
    {"textAlignment", "Alignment", "EnumParamProxy"},
    {"font", "Font", "EnumParamProxy"},
    {"fontSize", "Font size", "ScalarParamProxy"},
    {"fontBold", "Bold", "BooleanParamProxy"},
    {"fontItalic", "Italic", "BooleanParamProxy"},
    {"padding", "Padding", "Vec2ParamProxy"},
    {"shadowEnabled", "Shadow", "BooleanParamProxy"},
    {"shadowColor", "Color", "ColorParamProxy"},
    {"shadowOffset", "Offset", "Vec2ParamProxy"},
    {"shadowBlurRadius", "Blur radius", "ScalarParamProxy"},
    {"shadowOutlineRadius", "Outline radius", "ScalarParamProxy"},
    {"backgroundEnabled", "Background", "BooleanParamProxy"},
    {"backgroundOpacity", "Opacity", "ScalarParamProxy"},
    {"backgroundColor", "Color", "ColorParamProxy"},
    {"borderRadius", "Radius", "ScalarParamProxy"},
    {"borderEnabled", "Border", "BooleanParamProxy"},
    {"leaderLineEnabled", "Leader line", "BooleanParamProxy"},
    {"lineWidth", "Width", "ScalarParamProxy"},
    {"lineColor", "Color", "ColorParamProxy"},
};

} // namespace

TEST_F(CalloutStyleInfoTest, RowsHoldTheTwentyOneProxiesOfEachStyleUnderRole257)
{
    AddStyles(2);
    CalloutStyleProxy proxy(Styles()->GetStyle(1));
    ExpectProxyEntries(proxy.GetProxies(), StyleEntries);

    std::unique_ptr<CalloutStyleInfo> presenter = Attached();
    // 257 is Qt::UserRole + 1; QML reads the role by its name, C++ by its number.
    EXPECT_EQ(presenter->GetModel()->roleNames().value(257), "style");
    EXPECT_EQ(RowNames(*presenter), QStringList({"S0", "S1"}));
    EXPECT_EQ(presenter->GetModel()->item(1)->data(257).toMap().size(), 21);
    QQmlContext* context = m_engine.rootContext();
    EXPECT_EQ(context->contextProperty("calloutStylesList").value<QObject*>(), presenter->GetModel());
    EXPECT_EQ(context->contextProperty("calloutStylePresenter").value<QObject*>(), presenter.get());
    EXPECT_EQ(presenter->GetCurrentStyle(), nullptr);

    // The context belongs to the engine and outlives the presenter, so detaching is expected to
    // take both properties out of it again.
    presenter->SetContext(nullptr, nullptr);
    for (const char* name : {"calloutStylesList", "calloutStylePresenter"})
        EXPECT_EQ(context->contextProperty(name).value<QObject*>(), nullptr) << name;
}

TEST_F(CalloutStyleInfoTest, CommandsChangeTheCurrentStyleAndTellTheRoot)
{
    struct sCase
    {
        const char* name;
        int styles;
        int current; // chosen through setCalloutStyle before the step; -1 none
        // Gets the manager as well, so that a case can raise a change from outside the presenter,
        // as the rebuild case does with listChanged.
        std::function<void(CalloutStyleInfo&, ICalloutStyleManager*)> step;
        QStringList rows;
        int currentIndex;
        QStringList rootCalls;
        // Selecting must leave no undo step; creating, cloning and deleting leave one.
        int undoSteps;
    };
    // With two styles the valid rows are 0 and 1, so -1 and 2 are both ignored and -1 can't clear
    // the selection. A clone goes to current + 1: from row 0 of three it lands at 1, from row 2 at
    // 3, the end. Deleting selects no neighbour, and the root is told -1. After a rebuild the root
    // hears the index again even if it is unchanged.
    const sCase cases[] = {
        {"setCalloutStyle(-1) keeps the current style",
         2,
         1,
         [](CalloutStyleInfo& p, ICalloutStyleManager*) { p.setCalloutStyle(-1); },
         {"S0", "S1"},
         1,
         {},
         0},
        {"setCalloutStyle of the count keeps the current style",
         2,
         0,
         [](CalloutStyleInfo& p, ICalloutStyleManager*) { p.setCalloutStyle(2); },
         {"S0", "S1"},
         0,
         {},
         0},
        {"setCalloutStyle of another row",
         2,
         0,
         [](CalloutStyleInfo& p, ICalloutStyleManager*) { p.setCalloutStyle(1); },
         {"S0", "S1"},
         1,
         {"setCalloutStyle(1)"},
         0},
        {"creating in an empty list makes the style current",
         0,
         -1,
         [](CalloutStyleInfo& p, ICalloutStyleManager*) { p.createCalloutStyle(); },
         {"Untitled"},
         0,
         {"setCalloutStyle(0)"},
         1},
        {"cloning the last of three puts the copy at the end",
         3,
         2,
         [](CalloutStyleInfo& p, ICalloutStyleManager*) { p.cloneCalloutStyle(); },
         {"S0", "S1", "S2", "S2"},
         3,
         {"setCalloutStyle(3)"},
         1},
        {"cloning the first puts the copy after it",
         3,
         0,
         [](CalloutStyleInfo& p, ICalloutStyleManager*) { p.cloneCalloutStyle(); },
         {"S0", "S0", "S1", "S2"},
         1,
         {"setCalloutStyle(1)"},
         1},
        {"cloning without a current style does nothing",
         2,
         -1,
         [](CalloutStyleInfo& p, ICalloutStyleManager*) { p.cloneCalloutStyle(); },
         {"S0", "S1"},
         -1,
         {},
         0},
        {"deleting without a current style does nothing",
         2,
         -1,
         [](CalloutStyleInfo& p, ICalloutStyleManager*) { p.deleteCalloutStyle(); },
         {"S0", "S1"},
         -1,
         {},
         0},
        {"deleting the current style leaves none",
         2,
         1,
         [](CalloutStyleInfo& p, ICalloutStyleManager*) { p.deleteCalloutStyle(); },
         {"S0"},
         -1,
         {"setCalloutStyle(-1)"},
         1},
        {"a rebuild with the same style still tells the root",
         2,
         1,
         [](CalloutStyleInfo& p, ICalloutStyleManager* m) { emit m->listChanged(p.GetCurrentStyle()); },
         {"S0", "S1"},
         1,
         {"setCalloutStyle(1)"},
         0},
    };
    for (const sCase& test : cases) {
        SCOPED_TRACE(test.name);
        m_pDocument = CreateDocument();
        ASSERT_NE(m_pDocument, nullptr);
        AddStyles(test.styles);
        std::unique_ptr<CalloutStyleInfo> presenter = Attached();
        presenter->setCalloutStyle(test.current);
        // Drops the call made by the selection above, which would otherwise come first in the
        // recorded list.
        m_pRoot->TakeCalls();

        test.step(*presenter, Styles());

        EXPECT_EQ(RowNames(*presenter), test.rows);
        EXPECT_EQ(presenter->GetCurrentStyleIndex(), test.currentIndex);
        EXPECT_EQ(m_pRoot->TakeCalls(), test.rootCalls);
        EXPECT_EQ(Undo()->count(), test.undoSteps);
        presenter.reset();
    }
}

TEST_F(CalloutStyleInfoTest, TheShellsChoiceIsToldOnlyWhenItDiffers)
{
    AddStyles(2);
    std::unique_ptr<CalloutStyleInfo> presenter = Attached();
    // This selection arrives as a pointer, not a row. The repeat adds no call, and null is told to
    // the root as -1.
    presenter->SetCurrentStyle(Styles()->GetStyle(1));
    presenter->SetCurrentStyle(Styles()->GetStyle(1));
    presenter->SetCurrentStyle(nullptr);
    EXPECT_EQ(m_pRoot->TakeCalls(), QStringList({"setCalloutStyle(1)", "setCalloutStyle(-1)"}));

    // Undoing a removal brings the style back as the current one.
    presenter->setCalloutStyle(0);
    presenter->deleteCalloutStyle();
    // Deleting left no current style, so index 0 after the undo shows that the restored style was
    // selected again, not that the old index was kept.
    Undo()->undo();
    EXPECT_EQ(presenter->GetCurrentStyleIndex(), 0);
    EXPECT_EQ(RowNames(*presenter), QStringList({"S0", "S1"}));
}

TEST_F(CalloutStyleInfoTest, DropsMoveTheLinkedStylesOneUndoStepEach)
{
    for (const sListDropCase& test : ListDropCases) {
        SCOPED_TRACE(test.name);
        m_pDocument = CreateDocument();
        ASSERT_NE(m_pDocument, nullptr);
        AddStyles(test.count);
        // Styles are compared by pointer, so a drop has to move the existing objects; a copy with
        // the same name would fail.
        std::vector<ICalloutStyle*> before;
        for (int i = 0; i < test.count; ++i)
            before.push_back(Styles()->GetStyle(i));
        CalloutStyleInfo presenter(Styles());
        presenter.setCalloutStyle(test.current);
        QStringList urls;
        for (const QString& rest : test.rests)
            urls.append("mivo://calloutstyle/" + rest);

        presenter.dropUrls(Urls(urls), test.index);

        std::vector<ICalloutStyle*> expected;
        for (int row : test.order)
            expected.push_back(before[static_cast<size_t>(row)]);
        std::vector<ICalloutStyle*> after;
        for (int i = 0; i < test.count; ++i)
            after.push_back(Styles()->GetStyle(i));
        EXPECT_EQ(after, expected);
        // A drop that changes no position must leave no undo step either, so the expected count
        // follows from the comparison.
        const bool moved = after != before;
        EXPECT_EQ(Undo()->count(), moved ? 1 : 0);
        // The moved style becomes current.
        if (moved) {
            // The first link holds the source row. It indexes the old order in before, as the row
            // may hold another style by now.
            EXPECT_EQ(presenter.GetCurrentStyle(), before[static_cast<size_t>(test.rests.front().toInt())]);
        }
    }
}

TEST_F(CalloutStyleInfoTest, CanDropOnlyItsOwnLinks)
{
    AddStyles(2);
    CalloutStyleInfo presenter(Styles());
    for (const sListCanDropCase& test : ListCanDropCases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(presenter.canDropUrls(LinkUrls(test.urls, "mivo://calloutstyle/", "mivo://animation/"), 0), test.can);
    }
}

TEST_F(CalloutStyleInfoTest, WithoutAManagerItListsNothingAndDoesNothing)
{
    // A null manager is a permitted state: the commands have no effect, the model exists but is
    // empty, and the index is -1.
    CalloutStyleInfo presenter(nullptr);
    presenter.createCalloutStyle();
    presenter.cloneCalloutStyle();
    presenter.deleteCalloutStyle();
    presenter.setCalloutStyle(0);
    presenter.dropUrls(Urls({"mivo://calloutstyle/0"}), 0);
    EXPECT_EQ(presenter.GetModel()->rowCount(), 0);
    EXPECT_EQ(presenter.GetCurrentStyleIndex(), -1);
}
