/*
 * Checks the scene tree from both sides: a change made in the scene must show in the model's rows,
 * and one made through the model or the tree's own calls must reach the scene, or deliberately
 * stay out of it. Two numberings are in play, source rows for everything listed and proxy rows for
 * what expansion and filter let through; clicks are given in proxy rows. Signal spies tell how
 * changes are announced, as the final state alone cannot. The last case holds a load open on a
 * worker thread, using two flags shared with a reader of its own, to look at the tree while the
 * scene is changing.
 */
#include "SceneTreeFixture.h"

#include "ClassKeys.h"
#include "GuiApplication.h"
#include "IBooleanParameter.h"
#include "IModelLoadersRegistry.h"
#include "SceneTypes.h"

#include "FakeAppInterfaces.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <atomic>

namespace {

using Role = SceneTreeModel::eRole;

} // namespace

TEST_F(SceneTreeTest, ListsElementsInPreOrderAndShowsTheTopLevelWhileCollapsed)
{
    EXPECT_EQ(SourceNames(), QStringList({"M", "mesh 0", "mesh 1", "C", "N"}));
    QVariantList levels;
    for (ISceneElement* element : std::vector<ISceneElement*>{m_pM, m_pG1, m_pG2, m_pC, m_pN})
        levels.append(Data(element, Role::LevelRole));
    // The root itself is not listed, so its children are level 0 and the contents of M level 1.
    EXPECT_EQ(levels, QVariantList({0, 1, 1, 1, 0}));
    EXPECT_EQ(ShownNames(), QStringList({"M", "N"}));
    // The numbers are written out, starting one above Qt::UserRole (256), so inserting or
    // reordering roles shows up here and not just a changed name.
    const QHash<int, QByteArray> roles{{257, "name"},  {258, "visible"},  {259, "material"},
                                       {260, "level"}, {261, "selected"}, {262, "expanded"}};
    EXPECT_EQ(Model()->roleNames(), roles);
}

TEST_F(SceneTreeTest, RolesWithoutAValueForTheKindAreInvalid)
{
    EXPECT_EQ(Data(m_pM, Role::ExpandedRole), QVariant(false));
    // A node without children has no expansion state at all, which differs from the false that the
    // collapsed M reports.
    EXPECT_FALSE(Data(m_pC, Role::ExpandedRole).isValid());
    EXPECT_FALSE(Data(m_pG1, Role::VisibleRole).isValid());
    EXPECT_FALSE(Data(m_pG1, Role::ExpandedRole).isValid());
    EXPECT_EQ(Data(m_pG1, Role::MaterialRole), QVariant("Gold"));
    EXPECT_EQ(Data(m_pG2, Role::MaterialRole), QVariant("Rubber"));
    EXPECT_FALSE(Data(m_pN, Role::MaterialRole).isValid());
    EXPECT_EQ(Data(m_pN, Role::VisibleRole), QVariant(true));
    // Row 99 lies beyond the five rows; reading gives an invalid value and writing is refused.
    EXPECT_FALSE(Model()->data(Model()->index(99), Role::NameRole).isValid());
    EXPECT_FALSE(Model()->setData(Model()->index(99), "x", Role::NameRole));
    EXPECT_FALSE(SetData(m_pG1, "x", Role::NameRole));
}

TEST_F(SceneTreeTest, RebuildKeepsTheRowsItFindsAgainWithTheirExpansion)
{
    ASSERT_TRUE(SetData(m_pM, true, Role::ExpandedRole));
    EXPECT_EQ(ShownNames(), QStringList({"M", "mesh 0", "mesh 1", "C", "N"}));
    // Kept as plain addresses to compare with later: equal pointers show that the rebuild reused
    // the items instead of making new ones with the same names.
    const std::vector<NodeItem*> before{Model()->GetItem(0), Model()->GetItem(1), Model()->GetItem(2),
                                        Model()->GetItem(3), Model()->GetItem(4)};
    QSignalSpy resets(Model(), &QAbstractItemModel::modelReset);

    m_pN->PasteNodes(Scene()->CopyNodes({m_pC}));

    // The paste reports the new child and the whole change.
    EXPECT_GE(resets.count(), 1);
    // Fatal on purpose, because the lines below fetch items up to row 5. The pasted copy comes
    // after N, its new parent, in pre-order.
    ASSERT_EQ(SourceNames(), QStringList({"M", "mesh 0", "mesh 1", "C", "N", "C"}));
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(Model()->GetItem(row), before[size_t(row)]) << row;
    EXPECT_EQ(Data(m_pM, Role::ExpandedRole), QVariant(true));
    // N had no child before the paste; now that it has one it reports an expansion state, starting
    // collapsed.
    EXPECT_EQ(Data(m_pN, Role::ExpandedRole), QVariant(false));
    EXPECT_FALSE(Model()->GetItem(5)->IsExpanded());
    // The new item is listed in the source model but stays hidden, since its parent N is
    // collapsed.
    EXPECT_FALSE(Model()->GetItem(5)->IsShown());
    EXPECT_EQ(ShownNames(), QStringList({"M", "mesh 0", "mesh 1", "C", "N"}));
}

TEST_F(SceneTreeTest, RenameAndHideAreOneUndoStepEachAndSelectedOnlyMarksTheRow)
{
    const int steps = Undo()->count();
    EXPECT_TRUE(SetData(m_pN, "Box", Role::NameRole));
    EXPECT_EQ(m_pN->GetName(), "Box");
    EXPECT_EQ(Data(m_pN, Role::NameRole), QVariant("Box"));
    EXPECT_EQ(Undo()->count(), steps + 1);

    QSignalSpy changed(Model(), &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(SetData(m_pN, false, Role::VisibleRole));
    EXPECT_FALSE(m_pN->GetVisibilityParameter()->GetValue());
    EXPECT_EQ(Data(m_pN, Role::VisibleRole), QVariant(false));
    EXPECT_EQ(Undo()->count(), steps + 2);
    EXPECT_GE(changed.count(), 1);

    // Marking a row works for nodes and geometries alike, but neither touches the scene's
    // selection or the undo stack, as the two checks further down confirm.
    EXPECT_TRUE(SetData(m_pN, true, Role::SelectedRole));
    EXPECT_TRUE(SetData(m_pG1, true, Role::SelectedRole));
    EXPECT_EQ(Data(m_pN, Role::SelectedRole), QVariant(true));
    EXPECT_TRUE(Scene()->GetSelection().empty());
    EXPECT_EQ(Undo()->count(), steps + 2);

    // The newest step is the hiding, not the rename. Had the selection marks pushed steps of their
    // own, this undo would have hit one of those and N would still be hidden.
    Undo()->undo();
    EXPECT_EQ(Data(m_pN, Role::VisibleRole), QVariant(true));
}

TEST_F(SceneTreeTest, SelectionMirrorMarksRowsAndBringsThemIntoView)
{
    QSignalSpy changed(Model(), &QAbstractItemModel::dataChanged);
    Scene()->SetSelection({m_pG2}, SelectionReplace);
    EXPECT_EQ(Data(m_pG2, Role::SelectedRole), QVariant(true));
    // M was collapsed; selecting a geometry inside it expands it so that the row can be seen.
    EXPECT_EQ(Data(m_pM, Role::ExpandedRole), QVariant(true));
    EXPECT_GE(ProxyRow(m_pG2), 0);

    Scene()->SetSelection({m_pN}, SelectionReplace);
    EXPECT_EQ(Data(m_pG2, Role::SelectedRole), QVariant(false));
    EXPECT_EQ(Data(m_pN, Role::SelectedRole), QVariant(true));

    // Neighbouring rows change in one notification.
    changed.clear();
    Scene()->SetSelection({m_pG1, m_pG2}, SelectionReplace);
    QList<QPair<int, int>> selectionRuns;
    for (const QList<QVariant>& arguments : changed) {
        // The third argument of dataChanged lists the roles. Notices about other roles, such as
        // expansion, are left out of the runs.
        if (arguments.at(2).value<QVector<int>>() == QVector<int>{Role::SelectedRole})
            selectionRuns.append({arguments.at(0).toModelIndex().row(), arguments.at(1).toModelIndex().row()});
    }
    // Going from N to both geometries marks rows 1 and 2, reported as the single run 1 to 2, and
    // unmarks row 4, reported as a run of its own.
    EXPECT_EQ(selectionRuns, (QList<QPair<int, int>>{{1, 2}, {4, 4}}));
}

TEST_F(SceneTreeTest, SelectByRowAndModifiers)
{
    ASSERT_TRUE(SetData(m_pM, true, Role::ExpandedRole));
    // Proxy rows: M 0, G1 1, G2 2, C 3, N 4.
    struct sCase
    {
        const char* name;
        // Added to the selection after the anchor click, so the cases with an anchor leave it
        // empty and start with the anchor row selected.
        std::set<ISceneElement*> before;
        int anchorRow; // selected with a plain click first; -1: no anchor
        int row;
        int modifiers;
        std::set<ISceneElement*> after;
    };
    // Ctrl toggles: with N and C selected, a click on row 4 leaves C. Shift takes the range
    // between anchor and row in either direction, so anchor 4 and row 2 give rows 2 to 4. Without
    // an anchor, Shift adds just the clicked row to what is selected.
    const std::vector<sCase> cases{
        {"plain click", {m_pN, m_pC}, -1, 1, 0, {m_pG1}},
        {"Ctrl on a selected row", {m_pN, m_pC}, -1, 4, Qt::ControlModifier, {m_pC}},
        {"Ctrl on another row", {m_pN}, -1, 3, Qt::ControlModifier, {m_pC, m_pN}},
        {"Shift from the anchor", {}, 1, 3, Qt::ShiftModifier, {m_pG1, m_pG2, m_pC}},
        {"Shift upwards", {}, 4, 2, Qt::ShiftModifier, {m_pG2, m_pC, m_pN}},
        {"Shift without anchor", {m_pN}, -1, 1, Qt::ShiftModifier, {m_pG1, m_pN}},
        {"outside the rows", {m_pN}, -1, -1, 0, {}},
    };
    for (const sCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A click outside the rows clears both the selection and the anchor, so no case inherits
        // either from the one before.
        m_pTree->select(-1, 0);
        if (test.anchorRow >= 0)
            m_pTree->select(test.anchorRow, 0);
        Scene()->SetSelection(test.before, SelectionAdd);
        m_pTree->select(test.row, test.modifiers);
        EXPECT_EQ(Scene()->GetSelection(), test.after);
    }

    // The clicked row is the anchor after a Shift click too.
    m_pTree->select(0, 0);
    m_pTree->select(2, Qt::ShiftModifier);
    m_pTree->select(4, Qt::ShiftModifier);
    EXPECT_EQ(Scene()->GetSelection(), (std::set<ISceneElement*>{m_pM, m_pG1, m_pG2, m_pC, m_pN}));
}

TEST_F(SceneTreeTest, ExpandAndCollapseTheSelectedNodes)
{
    INode* inner = m_pC->CreateChildNode("Inner", SceneElementNode, true);
    inner->CreateChildNode("Leaf", SceneElementNode, true);
    // The tree is rebuilt to list Inner and Leaf, which gives three levels below the root to
    // expand beneath M.
    MakeTree();
    Scene()->SetSelection({m_pM}, SelectionReplace);
    // The flag tells whether descendants are included: false opens M alone and leaves C closed,
    // true opens C and Inner too.
    m_pTree->expandSelected(false);
    EXPECT_EQ(ShownNames(), QStringList({"M", "mesh 0", "mesh 1", "C", "N"}));
    m_pTree->expandSelected(true);
    EXPECT_EQ(ShownNames(), QStringList({"M", "mesh 0", "mesh 1", "C", "Inner", "Leaf", "N"}));
    m_pTree->collapseSelected(false);
    EXPECT_EQ(ShownNames(), QStringList({"M", "N"}));
    // Collapsing M alone hides its contents but leaves their own state, so Inner still counts as
    // expanded.
    EXPECT_EQ(Data(inner, Role::ExpandedRole), QVariant(true));
    // This time the descendants are collapsed too. Reopening M alone then shows one level, with
    // Inner and Leaf still hidden.
    m_pTree->collapseSelected(true);
    m_pTree->expandSelected(false);
    EXPECT_EQ(ShownNames(), QStringList({"M", "mesh 0", "mesh 1", "C", "N"}));
}

TEST_F(SceneTreeTest, FilterKeepsMatchesWithTheirAncestors)
{
    INode* ring = m_pC->CreateChildNode("Gold ring", SceneElementNode, true);
    MakeTree();
    ASSERT_TRUE(SetData(m_pM, true, Role::ExpandedRole));
    ASSERT_TRUE(SetData(m_pC, true, Role::ExpandedRole));
    const QStringList all{"M", "mesh 0", "mesh 1", "C", "Gold ring", "N"};
    ASSERT_EQ(ShownNames(), all);
    // Matching ignores case, and asterisks around the word change nothing.
    for (const char* filter : {"gold", "GOLD", "*gold*"}) {
        SCOPED_TRACE(filter);
        m_pTree->setFilter(filter);
        // Only the ring's name matches. C and M stay as its ancestors and the geometries stay
        // along with M, while N has no match below it and goes.
        EXPECT_EQ(ShownNames(), QStringList({"M", "mesh 0", "mesh 1", "C", "Gold ring"}));
    }
    m_pTree->setFilter("");
    EXPECT_EQ(ShownNames(), all);

    m_pTree->setFilter("gold");
    // The name changes in the scene and the filter is not set again, so the proxy has to
    // re-evaluate its rows by itself.
    ring->GetNameParameter()->SetValue("Ring");
    // G1 still has the material "Gold" at this point, so the empty list also shows that material
    // names do not count as matches.
    EXPECT_EQ(ShownNames(), QStringList());
    m_pN->GetNameParameter()->SetValue("Golden");
    EXPECT_EQ(ShownNames(), QStringList({"Golden"}));
}

TEST_F(SceneTreeTest, MaterialRenameReachesTheRowsThatShowIt)
{
    IMaterial* gold = m_pG1->GetMaterial();
    IMaterial* rubber = m_pG2->GetMaterial();
    QSignalSpy changed(Model(), &QAbstractItemModel::dataChanged);
    // Spreads each reported range into single rows and empties the spy, so the next call sees just
    // what came after. Rows are sorted because the order of the notices does not matter, but
    // duplicates are kept: a row announced twice fails the comparison.
    const auto changedRows = [&changed] {
        QList<int> rows;
        for (const QList<QVariant>& arguments : changed) {
            for (int row = arguments.at(0).toModelIndex().row(); row <= arguments.at(1).toModelIndex().row(); ++row)
                rows.append(row);
        }
        changed.clear();
        std::sort(rows.begin(), rows.end());
        return rows;
    };

    gold->GetNameParameter()->SetValue("Yellow");
    EXPECT_EQ(changedRows(), QList<int>({Model()->GetRow(m_pG1)}));
    EXPECT_EQ(Data(m_pG1, Role::MaterialRole), QVariant("Yellow"));

    Scene()->SetMaterial({m_pG1}, rubber);
    EXPECT_EQ(Data(m_pG1, Role::MaterialRole), QVariant("Rubber"));
    // Drops the notices of the new assignment, leaving those of the rename that follows.
    changed.clear();
    gold->GetNameParameter()->SetValue("Old gold");
    // No geometry uses this material any more, so its rename must not announce any row; the tree
    // has to follow the assignment and not remember the first material.
    EXPECT_EQ(changedRows(), QList<int>());
    rubber->GetNameParameter()->SetValue("Tyre");
    EXPECT_EQ(changedRows(), QList<int>({Model()->GetRow(m_pG1), Model()->GetRow(m_pG2)}));
}

namespace {

// What QML code in the context reads for the published name: "null", the text it holds or "value".
QString ReadInQml(QQmlContext* context, const QString& name)
{
    // One arg() call fills in the name at all three places, since QString::arg replaces every
    // occurrence of the lowest numbered marker.
    QQmlExpression expression(context, nullptr,
                              QString("%1 === null ? 'null' : typeof %1 === 'string' ? %1 : 'value'").arg(name));
    return expression.evaluate().toString();
}

} // namespace

TEST_F(SceneTreeTest, PublishesItselfAndTheFilteredRowsWhileAttached)
{
    QQmlEngine engine;
    QQmlContext* context = engine.rootContext();
    for (const char* name : {"sceneTreePresenter", "sceneTreeModel"})
        EXPECT_FALSE(context->contextProperty(name).isValid()) << name;

    m_pTree->SetContext(context, nullptr);
    EXPECT_EQ(context->contextProperty("sceneTreePresenter").value<QObject*>(), m_pTree.get());
    EXPECT_EQ(context->contextProperty("sceneTreeModel").value<QObject*>(), Proxy());

    // Planted to detect a write: setting the same context again must leave the property alone, so
    // the sentinel has to survive.
    context->setContextProperty("sceneTreeModel", "sentinel");
    m_pTree->SetContext(context, nullptr);
    EXPECT_EQ(ReadInQml(context, "sceneTreeModel"), "sentinel");

    // Detaching leaves the two names defined with the value null, so QML code that still reads
    // them gets null and not a reference error.
    m_pTree->SetContext(nullptr, nullptr);
    for (const char* name : {"sceneTreePresenter", "sceneTreeModel"})
        EXPECT_EQ(ReadInQml(context, name), "null") << name;
}

namespace {

// A stepwise reader of "*.treesteps" files that reads nothing: its one step adds the plain node "Imported" under
// the root and waits there until the test releases it. Runs on the load's worker.
class WaitingReader : public FakeSceneReader
{
    Q_OBJECT

public:
    // Static because the test registers the class and holds no reader object; atomic because the
    // worker and the test's thread both use them.
    static inline std::atomic<bool> waiting{false};
    static inline std::atomic<bool> released{false};

    bool CanLoad(const sModelLoadingContext& context) override { return context.fileName.endsWith(".treesteps"); }
    // Keeps the scene for the step, which is not given one.
    void Open(sModelLoadingContext&, IScene* scene) override { m_pScene = scene; }
    int GetStepsCount() override { return 1; }
    void DoStep(sModelLoadingContext&, int, IMaterialCreator*) override
    {
        m_pScene->GetRootNode()->CreateChildNode("Imported", SceneElementNode, true);
        // The first node under the root is M. Selecting it lets the test compare the scene's
        // selection with the rows while the load is still running.
        m_pScene->SetSelection({m_pScene->GetRootNode()->GetChild(0, SceneElementNode)}, SelectionReplace);
        // Set after the changes to the scene, so once the test sees the flag, their signals have
        // already been sent.
        waiting = true;
        // The load cannot finish until the test sets the flag, so the test has to release it.
        while (!released)
            QThread::msleep(1);
    }

private:
    IScene* m_pScene = nullptr;
};

} // namespace

TEST_F(SceneTreeTest, WaitsForTheEndOfALoadBeforeItWalksTheTree)
{
    // A static initialised by a lambda registers the loader once per process, even if the case is
    // run repeatedly.
    static const bool registered = [] {
        RegisterClassKey<WaitingReader>("models.loading.sceneTreeTestSteps");
        // Requires the test program to run with a GuiApplication, as the result of the cast is
        // used without a check.
        auto* application = qobject_cast<GuiApplication*>(QCoreApplication::instance());
        application->GetModelLoadersRegistry()->RegisterLoader(
            {"models.loading.sceneTreeTestSteps", "Scene tree test steps", {"treesteps"}});
        return true;
    }();
    ASSERT_TRUE(registered);
    // Both flags are reset before the load because they keep their values from an earlier run.
    WaitingReader::waiting = false;
    WaitingReader::released = false;
    const QString path = m_folder.filePath("import.treesteps");
    // An empty file is enough: the reader goes by the ending and does not look inside.
    QFile(path).open(QIODevice::WriteOnly);

    int resetsWhileLoading = 0;
    QSignalSpy resets(Model(), &QAbstractItemModel::modelReset);
    // Tests the document at the moment of each reset, since a count taken afterwards could not
    // tell whether the load was still on.
    QObject::connect(Model(), &QAbstractItemModel::modelReset, [&] {
        if (m_pDocument->IsLoading())
            ++resetsWhileLoading;
    });
    // Made as the shell makes its tree: in a handler of the load's end, queued after the model's own.
    QObject receiver;
    std::unique_ptr<SceneTree> later;
    QStringList laterNames;
    QObject::connect(m_pDocument.get(), &ICoreInstance::sceneLoadingDone, &receiver, [&] {
        later = std::make_unique<SceneTree>(Scene());
        laterNames = Names(*later->GetModel());
    });

    ASSERT_TRUE(m_pDocument->LoadScene(path, sLoadingOptions{false, false}));
    // Processes events while it waits, for up to a minute, and the flag shows that the worker has
    // reached its pause.
    ASSERT_TRUE(QTest::qWaitFor([] { return WaitingReader::waiting.load(); }, 60000));
    // The worker's tree and selection signals were posted before it started waiting.
    QCoreApplication::processEvents();
    // The scene already has a new node and a new selection, but the tree must not react yet: no
    // reset, and M is unmarked although the scene reports it as selected.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(Data(m_pM, Role::SelectedRole), QVariant(false));
    EXPECT_TRUE(Scene()->IsSelected(m_pM));

    WaitingReader::released = true;
    // The second tree is made in the handler of the load's end, so its existence tells that the
    // load is over and that the handlers have been reached.
    ASSERT_TRUE(QTest::qWaitFor([&] { return later != nullptr; }, 60000));
    EXPECT_EQ(resetsWhileLoading, 0);
    // All changes of the load are picked up in one rebuild, not one for each signal that was held
    // back.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(SourceNames(), QStringList({"M", "mesh 0", "mesh 1", "C", "N", "Imported"}));
    // Guards the loop below, which would also pass with nothing selected and no row marked.
    EXPECT_FALSE(Scene()->GetSelection().empty());
    for (int row = 0; row < Model()->rowCount(); ++row) {
        ISceneElement* element = Model()->GetItem(row)->GetElement();
        EXPECT_EQ(Model()->GetItem(row)->IsSelected(), Scene()->IsSelected(element)) << row;
    }
    // A tree made in the handler of the load's end must list the same rows as the one that waited
    // through the load.
    EXPECT_EQ(laterNames, SourceNames());
}

#include "SceneTreeTest.moc"
