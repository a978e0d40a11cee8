#include "QuickWidgetTest.h"

#include "UpdateCheckerPresenter.h"
#include "host/ViewportItems.h"

#include <QDropEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTest>

namespace {

// The program's side of the main view as far as Main.qml reaches it; it notes every call.
class FakeMainPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int gizmo MEMBER m_gizmo NOTIFY gizmoChanged)
    Q_PROPERTY(bool hasCommonNodeSelection MEMBER m_bHasCommonNodeSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool undoEnabled MEMBER m_bUndoEnabled NOTIFY undoChanged)

public:
    // One entry per call, in call order: the method's name, then its arguments separated by
    // spaces, such as "activateTab a". Tests mostly compare the whole list, so a call too many
    // fails as surely as a missing one.
    QStringList calls;

    // Lets a test play the program changing its undo state while the page is open.
    void SetUndoEnabled(bool enabled)
    {
        m_bUndoEnabled = enabled;
        emit undoChanged();
    }

    // The presenter only notes the request and changes nothing in return. Whatever tab is current
    // or open in a test is therefore the QML's own doing.
    Q_INVOKABLE void activateTab(const QString& uuid) { calls.append("activateTab " + uuid); }
    Q_INVOKABLE void closeCurrentTab() { calls.append("closeCurrentTab"); }
    Q_INVOKABLE void putOnTheFloor() { calls.append("putOnTheFloor"); }
    Q_INVOKABLE void onLeftTabActivated(int index) { calls.append("onLeftTabActivated " + QString::number(index)); }
    Q_INVOKABLE void onRightTabActivated(int index) { calls.append("onRightTabActivated " + QString::number(index)); }
    // The three drag calls hand dragAnswer back to QML, and the drag test compares it with whether
    // the events end up accepted.
    Q_INVOKABLE bool onDragEntered(float x, float y, const QString& url, bool tabBarArea)
    {
        return NoteDrag("onDragEntered", x, y, url, tabBarArea);
    }
    Q_INVOKABLE bool onDragPositionChanged(float x, float y, const QString& url, bool tabBarArea)
    {
        return NoteDrag("onDragPositionChanged", x, y, url, tabBarArea);
    }
    Q_INVOKABLE bool onDropped(float x, float y, const QString& url, bool tabBarArea)
    {
        return NoteDrag("onDropped", x, y, url, tabBarArea);
    }

    // What the drag calls answer.
    bool dragAnswer = false;

signals:
    // A write through the property system emits the NOTIFY signal by itself when the value
    // differs. A plain assignment to the member in C++ does not, which is why SetUndoEnabled emits
    // its signal by hand; without it the bindings would keep the old value.
    void gizmoChanged();
    void selectionChanged();
    void undoChanged();

private:
    bool NoteDrag(const char* call, float x, float y, const QString& url, bool tabBarArea)
    {
        // The url and the area go in with one two-argument arg(), which fills both places in a
        // single pass. With separate calls, a url holding "%5" would have that part replaced by
        // the area.
        calls.append(QStringLiteral("%1 %2 %3 %4 %5").arg(call).arg(x).arg(y).arg(url, tabBarArea ? "true" : "false"));
        return dragAnswer;
    }

    // The same number the main widget reports while it has no document.
    int m_gizmo = -1;
    bool m_bHasCommonNodeSelection = false;
    bool m_bUndoEnabled = false;
};

// A parameter of a presenter's map, as QML writes it.
class FakeParameter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant value MEMBER m_value)

public:
    // The property has no NOTIFY, so QML sees the current value when it reads it but is not told
    // of later changes. That is enough for a function that reads or writes it once.
    explicit FakeParameter(QVariant value) : m_value(std::move(value)) {}

    // Shows the test what QML last wrote.
    QVariant GetValue() const { return m_value; }

private:
    QVariant m_value;
};

// Every context property Main.qml reads besides "presenter"; the program publishes each, null until it has one.
const char* const PublishedNames[] = {
    "mainWindow",
    "materialsDataModel",
    "materialsTreeModel",
    "environmentsDataModel",
    "environmentsTreeModel",
    "texturesDataModel",
    "texturesTreeModel",
    "shapesDataModel",
    "shapesTreeModel",
    "sceneTreePresenter",
    "sceneTreeModel",
    "sceneModel",
    "materialsList",
    "materialPresenter",
    "materialModel",
    "cameraModel",
    "nodeModel",
    "animationsList",
    "animationPresenter",
    "currentAnimation",
    "snapshotsList",
    "snapshotPresenter",
    "calloutStylePresenter",
    "calloutStylesList",
    "exportPresenter",
    "exportParams",
    "exportTemplates",
    "exportTextures",
    "metadataPresenter",
    "startupAnimationsPresenter",
    "resManagerPresenter",
    "appSettingsPresenter",
    "editScriptPresenter",
    "fitToViewModel",
    "editNormalsModel",
    "uvMappingModel",
    "pivotParamsModel",
    "polygonReductionModel",
    "lightmapModel",
};

// Centred items sit on whole pixels.
void ExpectNear(QPointF actual, QPointF expected)
{
    // Centring can leave half a pixel over: an item 241 wide in a view 1280 wide would start at
    // 519.5 and is moved to a whole pixel. A difference of exactly 0.5 still passes.
    EXPECT_NEAR(actual.x(), expected.x(), 0.5);
    EXPECT_NEAR(actual.y(), expected.y(), 0.5);
}

// A typed null pointer reaches QML as null. An empty QVariant would arrive as undefined, which a
// strict comparison with null tells apart.
QVariant NullObject()
{
    return QVariant::fromValue<QObject*>(nullptr);
}

} // namespace

// Owns one loaded page per test. m_pTabs points into the item tree of m_pView and is valid only as
// long as the view lives.
class MainQmlTest : public QuickWidgetTest
{
protected:
    void SetUp() override
    {
        QuickWidgetTest::SetUp();
        // A skip inside the base's SetUp returns only from there, so this one has to stop by
        // itself. TearDown still runs afterwards and finds an empty m_pView, which reset()
        // accepts.
        if (IsSkipped())
            return;
        // Comes before setSource, since QML resolves its types while it loads the page.
        RegisterViewportItemTypes();
        m_pView = std::make_unique<QQuickWidget>();
        // Tied to this engine: CreateTab finds it again through ViewportRenderers::Of with the
        // same engine.
        new ViewportRenderers(m_pView->engine());
        // Scrimo's controls, which the parameter controls use, as the main widget imports them.
        m_pView->engine()->addImportPath(QStringLiteral(":/qml-shared"));
        QQmlContext* context = m_pView->rootContext();
        // The context keeps only the pointer, so the presenter must outlive the view. TearDown
        // sees to that by dropping the view while the fixture's members still exist.
        context->setContextProperty(QStringLiteral("presenter"), &m_presenter);
        // A name that was never set would raise a ReferenceError in each binding that reads it,
        // whereas null is a value the page can test for.
        for (const char* name : PublishedNames)
            context->setContextProperty(QString::fromLatin1(name), NullObject());
        // The root takes on the widget's 1280 by 800, so the layout the pointer tests aim at has a
        // fixed size.
        m_pView->setResizeMode(QQuickWidget::SizeRootObjectToView);
        m_pView->resize(1280, 800);
        m_pView->setSource(QUrl(QStringLiteral("qrc:/qml/Main.qml")));
        // A qrc page loads within setSource, so the status is final here. After an error there is
        // no root object, and the lines below would follow a null pointer.
        ASSERT_EQ(m_pView->status(), QQuickWidget::Ready);
        m_pView->show();
        // Until the window is exposed, the layout and visibility that the tests read may not have
        // settled.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pView.get()));
        m_pTabs = m_pView->rootObject()->findChild<QQuickItem*>(QStringLiteral("mainTabView"));
        ASSERT_TRUE(m_pTabs);
    }

    void TearDown() override
    {
        // The view goes first, while the presenter it calls and whatever the base set up are still
        // there.
        m_pView.reset();
        QuickWidgetTest::TearDown();
    }

    // Functions written in QML without types take and return QVariant, and invokeMethod finds a
    // function only when the argument types match, hence the wrapping. Calls with no argument or
    // one are supported; with two or more neither branch runs, `called` stays false and the test
    // fails with the function's name. A function that returns nothing gives an invalid QVariant.
    QVariant Call(QObject* object, const char* function, const QVariantList& arguments = {})
    {
        QVariant result;
        bool called = false;
        if (arguments.isEmpty())
            called = QMetaObject::invokeMethod(object, function, Q_RETURN_ARG(QVariant, result));
        else if (arguments.size() == 1)
            called = QMetaObject::invokeMethod(object, function, Q_RETURN_ARG(QVariant, result),
                                               Q_ARG(QVariant, arguments[0]));
        EXPECT_TRUE(called) << function;
        return result;
    }

    QVariant CallRoot(const char* function, const QVariantList& arguments = {})
    {
        return Call(m_pView->rootObject(), function, arguments);
    }

    // A tab whose viewport has the uuid; the title is the uuid too.
    void CreateTab(const QString& uuid)
    {
        // The uuid has to be waiting before createTab runs, because the new viewport is made, and
        // activates its tab, inside that call.
        ViewportRenderers::Of(m_pView->engine())->SetNextDocumentItem(uuid, nullptr);
        CallRoot("createTab", {uuid});
    }

    // Null when the tab has no viewport or the answer holds no item, so callers check before they
    // use it.
    QQuickItem* DocumentItem(int index) { return qvariant_cast<QQuickItem*>(Call(m_pTabs, "documentItem", {index})); }

    // The tabs' uuids in the QML order.
    QStringList Uuids()
    {
        QStringList uuids;
        for (int i = 0; i < m_pTabs->property("count").toInt(); ++i) {
            const QQuickItem* item = DocumentItem(i);
            // The placeholder keeps a tab without a viewport in its position, so a failed
            // comparison shows which tab lacks one.
            uuids.append(item ? item->property("uuid").toString() : QStringLiteral("(no viewport)"));
        }
        return uuids;
    }

    int CurrentIndex() const { return m_pTabs->property("currentIndex").toInt(); }

    // Empty when no tab is current or the current one has no viewport.
    QString CurrentUuid()
    {
        QQuickItem* item = DocumentItem(CurrentIndex());
        return item ? item->property("uuid").toString() : QString();
    }

    // The header of the tab at the index; its viewport's page knows it.
    QQuickItem* Header(int index)
    {
        // Goes from the tab to its viewport, from there to the page that is the viewport's parent,
        // and on to the page's header. The header thus belongs to the tab that is at this index
        // now, also after tabs were reordered.
        const QQuickItem* item = DocumentItem(index);
        return item ? qvariant_cast<QQuickItem*>(item->parentItem()->property("header")) : nullptr;
    }

    // The scene's origin is the widget's top left corner, so scene coordinates serve as widget
    // coordinates, rounded to whole pixels for the mouse events.
    QPoint ViewPoint(const QQuickItem* item, QPointF point) const { return item->mapToScene(point).toPoint(); }

    // The bar lays its headers out before it draws; pointer input waits for that.
    void WaitForHeaders()
    {
        const int count = m_pTabs->property("count").toInt();
        // Headers not yet laid out share the same x, so the wait ends once each header starts to
        // the right of the one before it. With fewer than two tabs there is nothing to compare and
        // it ends at once. The wait keeps the event loop running, which is what lets the layout
        // happen.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (int i = 1; i < count; ++i) {
                const QQuickItem* before = Header(i - 1);
                const QQuickItem* header = Header(i);
                if (!before || !header || header->x() <= before->x())
                    return false;
            }
            return true;
        }));
    }

    // Mouse input as the widget gets it from the window system, the left button held between press and release.
    void SendMouse(QEvent::Type type, QPoint point)
    {
        // An event names the button that caused it and, separately, the buttons held after it. A
        // press has left in both, a move has no causing button but left held, and a release is
        // caused by left with nothing held any more. Without the held button the moves would not
        // count as a drag.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, m_pView->mapToGlobal(point), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(m_pView.get(), &event);
    }

    void Click(QPoint point)
    {
        SendMouse(QEvent::MouseButtonPress, point);
        SendMouse(QEvent::MouseButtonRelease, point);
    }

    FakeMainPresenter m_presenter;
    std::unique_ptr<QQuickWidget> m_pView;
    QQuickItem* m_pTabs = nullptr;
};

// With three tabs, next from index 2 leads to 0 and previous from 0 leads back to 2.
TEST_F(MainQmlTest, TabsWrapAroundAtBothEnds)
{
    for (const char* uuid : {"a", "b", "c"})
        CreateTab(uuid);
    // A new tab becomes current, so the third one is.
    ASSERT_EQ(CurrentIndex(), 2);

    CallRoot("nextTab");
    EXPECT_EQ(CurrentIndex(), 0);
    CallRoot("previousTab");
    EXPECT_EQ(CurrentIndex(), 2);
}

// Two tabs share the uuid "a", at 0 and 2. The test first moves to "b" at 1, so that ending at 2
// shows a real choice of the later "a". An unknown uuid leaves the index alone.
TEST_F(MainQmlTest, SetCurrentTabTakesTheLastTabOfTheUuid)
{
    for (const char* uuid : {"a", "b", "a"})
        CreateTab(uuid);
    CallRoot("setCurrentTab", {"b"});
    ASSERT_EQ(CurrentIndex(), 1);

    CallRoot("setCurrentTab", {"a"});
    EXPECT_EQ(CurrentIndex(), 2);
    CallRoot("setCurrentTab", {"unknown"});
    EXPECT_EQ(CurrentIndex(), 2);
}

TEST_F(MainQmlTest, ViewportActivatesItsTabWhenMadeAndWhenShown)
{
    // Made where it cannot show, the viewport still activates its tab, inside the call: the program makes the
    // document current while it opens it.
    m_pTabs->setVisible(false);
    CreateTab("one");
    EXPECT_EQ(m_presenter.calls, QStringList{"activateTab one"});
    // Showing the view again activates the same tab a second time, so the list now holds one entry
    // for the making and one for the showing.
    m_pTabs->setVisible(true);
    EXPECT_EQ(m_presenter.calls, (QStringList{"activateTab one", "activateTab one"}));

    CreateTab("two");
    // Only the last call is compared, which leaves open how many activations making a second tab
    // causes.
    EXPECT_EQ(m_presenter.calls.last(), "activateTab two");
    m_presenter.calls.clear();
    CallRoot("previousTab");
    EXPECT_EQ(m_presenter.calls, QStringList{"activateTab one"});
}

// Covers a drag from index 0 to index 2: the order a, b, c becomes b, c, a.
TEST_F(MainQmlTest, DraggingAHeaderChangesOnlyTheOrder)
{
    for (const char* uuid : {"a", "b", "c"})
        CreateTab(uuid);
    // Making the tabs left "c" current. With "a" current beforehand, pressing its header changes
    // no selection, and a call noted later could only come from the reordering.
    CallRoot("setCurrentTab", {"a"});
    // The drag points are computed from header positions, which must be final by then.
    WaitForHeaders();
    m_presenter.calls.clear();

    // Header "a" dragged onto the place of "c".
    const QQuickItem* first = Header(0);
    const QQuickItem* last = Header(2);
    ASSERT_TRUE(first && last);
    const QPointF middle(first->width() / 2, first->height() / 2);
    SendMouse(QEvent::MouseButtonPress, ViewPoint(first, middle));
    SendMouse(QEvent::MouseMove, ViewPoint(last, middle));
    SendMouse(QEvent::MouseButtonRelease, ViewPoint(last, middle));

    EXPECT_EQ(Uuids(), (QStringList{"b", "c", "a"}));
    // The current index has to move along with the tab: "a" stays current though it now sits at
    // another index.
    EXPECT_EQ(CurrentUuid(), "a");
    EXPECT_EQ(m_presenter.calls, QStringList());
}

// The undo state is switched on while "a" is current, so the mark belongs to "a". Making "b" then
// leaves "a" unselected, the state whose picture is expected.
TEST_F(MainQmlTest, CloseButtonShowsTheUndoStateAndClosesItsTab)
{
    CreateTab("a");
    m_presenter.SetUndoEnabled(true);
    CreateTab("b");
    WaitForHeaders();
    QQuickItem* closeButton = nullptr;
    const QQuickItem* header = Header(0);
    ASSERT_TRUE(header);
    // The button is recognised by the folder of its picture, as the file name in it changes with
    // the button's state.
    for (QQuickItem* item : header->findChildren<QQuickItem*>()) {
        if (item->property("source").toUrl().path().startsWith("/images/tab-close/"))
            closeButton = item;
    }
    ASSERT_TRUE(closeButton);
    // Modified while it was current; unselected now, not hovered.
    EXPECT_EQ(closeButton->property("source").toUrl(), QUrl("qrc:/images/tab-close/modified-unselected-normal.png"));
    EXPECT_EQ(closeButton->property("status").toInt(), 1); // Image.Ready
    m_presenter.calls.clear();

    Click(ViewPoint(closeButton, {6, 6}));
    // The order matters: closeCurrentTab acts on whichever tab is current, so "a" has to be
    // activated before it. The other way round, "b" would be closed.
    EXPECT_EQ(m_presenter.calls, (QStringList{"activateTab a", "closeCurrentTab"}));
    EXPECT_EQ(CurrentUuid(), "a");
}

// The picture and the text are the same two items throughout: shown without tabs, hidden with one,
// shown again after the last is removed.
TEST_F(MainQmlTest, EmptyViewInvitesADropUntilATabExists)
{
    QQuickItem* picture = nullptr;
    QQuickItem* text = nullptr;
    for (QQuickItem* item : m_pTabs->findChildren<QQuickItem*>()) {
        if (item->property("source").toUrl() == QUrl("qrc:/images/empty-view-image.png"))
            picture = item;
        if (item->property("text").toString() == "Drop 3D Model Here to Begin")
            text = item;
    }
    ASSERT_TRUE(picture);
    ASSERT_TRUE(text);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_TRUE(text->isVisible());
    // Unscaled, in the middle; the text's middle 110 pixels below.
    EXPECT_EQ(picture->size(), QSizeF(240, 160));
    const QPointF middle(m_pTabs->width() / 2, m_pTabs->height() / 2);
    // (120, 80) is the centre of the 240 by 160 picture, mapped into the tab view's coordinates.
    ExpectNear(picture->mapToItem(m_pTabs, {120, 80}), middle);
    // The picture reaches 80 pixels below the middle, so the text's centre lies 30 pixels under
    // its lower edge.
    ExpectNear(text->mapToItem(m_pTabs, {text->width() / 2, text->height() / 2}), middle + QPointF(0, 110));
    const QFont font = text->property("font").value<QFont>();
    EXPECT_EQ(font.family(), "Verdana");
    EXPECT_EQ(font.pixelSize(), 24);

    CreateTab("a");
    EXPECT_FALSE(picture->isVisible());
    EXPECT_FALSE(text->isVisible());
    CallRoot("removeCurrentTab");
    EXPECT_EQ(m_pTabs->property("count").toInt(), 0);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_TRUE(text->isVisible());
}

TEST_F(MainQmlTest, ProgressPopupOpensAtZeroAndStaysUntilEnded)
{
    auto* popup = m_pView->rootObject()->findChild<QObject*>(QStringLiteral("progressPopup"));
    ASSERT_TRUE(popup);
    // A first run leaves the value at 0.75, so the zero checked in the second run proves a reset
    // and not merely a starting value.
    CallRoot("beginProgress", {"Saving"});
    CallRoot("updateProgress", {0.75});
    CallRoot("endProgress");

    CallRoot("beginProgress", {"Loading file"});
    EXPECT_TRUE(popup->property("visible").toBool());
    EXPECT_EQ(popup->property("title").toString(), "Loading file");
    EXPECT_EQ(popup->property("value").toDouble(), 0.0);
    // Neither a key nor a click outside closes it.
    m_presenter.calls.clear();
    // Escape through the window system, where the popup's own shortcut would see it. Only an active window's
    // shortcuts see keys, and other test programs' windows on the shared display may keep it from becoming active.
    m_pView->activateWindow();
    // If the window does not become active the key is left out, and the test goes on with the
    // click.
    if (QTest::qWaitForWindowActive(m_pView.get()))
        QTest::keyClick(m_pView->windowHandle(), Qt::Key_Escape);
    Click({10, 10}); // the first panel button, under the dimmed cover
    EXPECT_TRUE(popup->property("visible").toBool());
    // A click that got through the cover to the panel button would have been noted here.
    EXPECT_EQ(m_presenter.calls, QStringList());

    CallRoot("endProgress");
    EXPECT_FALSE(popup->property("visible").toBool());
}

// A version with markup would show a picture fetched from wherever it points.
TEST_F(MainQmlTest, TheFoundVersionShowsAsTheServerWroteIt)
{
    auto* popup = m_pView->rootObject()->findChild<QObject*>(QStringLiteral("updateCheckerPopup"));
    ASSERT_TRUE(popup);
    UpdateCheckerPresenter updates("Mivo", "3.0.0");
    updates.setVersionNew("9.9.9.<img src='http://127.0.0.1:1/x'>");
    // The version and status are set before the popup receives the object, so its first reading
    // already finds them.
    updates.setStatus("free");
    popup->setProperty("updates", QVariant::fromValue<QObject*>(&updates));

    const QString text = "Mivo 9.9.9.<img src='http://127.0.0.1:1/x'> is available";
    const QQuickItem* label = nullptr;
    for (const QQuickItem* item : popup->findChildren<QQuickItem*>()) {
        // The text property returns the raw string whether or not it is drawn as markup, so
        // finding the label proves nothing yet; its width decides. The class name is compared as a
        // string because QQuickText is not part of Qt's public headers.
        if (item->inherits("QQuickText") && item->property("text").toString() == text)
            label = item;
    }
    ASSERT_TRUE(label);
    const QFontMetricsF metrics(label->property("font").value<QFont>());
    // Read as markup, the tag would add no characters to the line and the label would be much
    // narrower than the whole string. One pixel is allowed for rounding.
    EXPECT_GE(label->implicitWidth(), metrics.horizontalAdvance(text) - 1);
    // The popup lives on after this function's local presenter, so it lets go of it first.
    popup->setProperty("updates", NullObject());
}

// Tries a scene with the playback parameter, a scene whose map lacks it, and no scene at all. Only
// the first may turn the value to false; in the others the parameter is out of the page's reach
// and must stay true, and the panel switch is reported each time.
TEST_F(MainQmlTest, SwitchingTheRightPanelStopsPlaybackWhenTheSceneHasIt)
{
    FakeParameter playing(true);
    // clang-format off
    const struct { const char* name; QVariant sceneModel; QVariant expected; } cases[] = {
        {"WithThePlaybackSwitch", QVariantMap{{"animationEnabled", QVariant::fromValue<QObject*>(&playing)}}, false},
        {"WithoutIt",             QVariantMap(),                                                           true},
        {"WithoutADocument",      NullObject(),                                                            true},
    };
    // clang-format on
    int index = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The first row leaves false behind, so each row starts from true again.
        playing.setProperty("value", true);
        // Replacing the property makes its bindings run again. The list is cleared after this, so
        // only the panel switch is counted. The last row puts null here, which leaves the page
        // without a reference to the local parameter.
        m_pView->rootContext()->setContextProperty(QStringLiteral("sceneModel"), row.sceneModel);
        m_presenter.calls.clear();
        // The index runs 1, 2, 3, so each row asks for a different panel.
        CallRoot("activateRightTab", {++index});
        EXPECT_EQ(playing.GetValue(), row.expected);
        EXPECT_EQ(m_presenter.calls, QStringList{"onRightTabActivated " + QString::number(index)});
    }
}

// Sends a whole enter, move and drop for each row, over the headers and over the view, with the
// presenter once accepting and once refusing.
TEST_F(MainQmlTest, DragsReachThePresenterWithTheirAreaAndFirstUrl)
{
    // The events keep only a pointer to this data, so it must outlive all of them. It carries two
    // urls to show that just the first is passed on.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/models/a.obj"), QUrl::fromLocalFile("/models/b.obj")});
    // A point in the tab view, and what the presenter hears: the point in the area's own coordinates (the view's
    // area starts below the 25-pixel headers), then the first url and the area.
    // clang-format off
    const struct { const char* name; QPoint point; bool answer; const char* heard; } cases[] = {
        {"TabBarTakes",   {300, 10},  true,  "300 10 file:///models/a.obj true"},
        {"TabBarRefuses", {300, 10},  false, "300 10 file:///models/a.obj true"},
        {"ViewTakes",     {300, 100}, true,  "300 75 file:///models/a.obj false"},
        {"ViewRefuses",   {300, 100}, false, "300 75 file:///models/a.obj false"},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        m_presenter.calls.clear();
        m_presenter.dragAnswer = row.answer;
        // The rows give points within the tab view, while the events need them in the widget. For
        // the view rows, 100 less the 25 pixels of headers gives the 75 the presenter hears.
        const QPoint point = ViewPoint(m_pTabs, row.point);
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_pView.get(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_pView.get(), &move);
        QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_pView.get(), &drop);

        // The enter event is left out here because QQuickWidget accepts it whatever its items
        // answer. Move and drop carry the items' own answer.
        EXPECT_EQ(move.isAccepted(), row.answer);
        EXPECT_EQ(drop.isAccepted(), row.answer);
        const QString heard = QString::fromLatin1(row.heard);
        // A refusal does not silence what follows: all three calls are expected in the refusing
        // rows too.
        EXPECT_EQ(m_presenter.calls,
                  (QStringList{"onDragEntered " + heard, "onDragPositionChanged " + heard, "onDropped " + heard}));
    }
}

#include "MainQmlTest.moc"
