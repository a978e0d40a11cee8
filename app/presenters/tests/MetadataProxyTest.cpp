/*
 * Drives a metadata proxy over two real elements, a node and a snapshot, and checks what each call
 * stores, tells and logs. The Elements table makes or finds the element, so one test body serves
 * both. Pairs are edited in the proxy and reach the element through accept, which the tests follow
 * by reading the element, the undo stack and the captured log side by side. Further tests send
 * metadata through a saved file and watch the change signal of a single pair.
 */
#include "MetadataProxy.h"
#include "MetadataValue.h"

#include "ProxyTestSupport.h"
#include "QtPrinters.h"

#include "IMetadata.h"
#include "INode.h"
#include "ISnapshot.h"
#include "ISnapshotManager.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

#include <functional>

namespace {

// The lines logged while it lives, passed on to the handler before it.
class LoggedLines
{
public:
    // The handler and the lines are static because Qt takes a plain function pointer. Only one
    // object may live at a time: a second would record Note as its own previous handler, and Note
    // would then call itself without end.
    LoggedLines() { s_previous = qInstallMessageHandler(&LoggedLines::Note); }
    ~LoggedLines()
    {
        qInstallMessageHandler(s_previous);
        // The static lines outlive the object, so they are cleared here; otherwise the snapshot
        // round would count the node round's lines too.
        s_lines.clear();
    }
    // The lines that begin with the word.
    static QStringList Starting(const QString& word) { return s_lines.filter(QRegularExpression("^" + word + "\\b")); }

private:
    static void Note(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        s_lines.append(text);
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_lines;
};

// An element with metadata: how a scene makes it, how a loaded scene finds it, and the undo text of its edits.
struct sElement
{
    const char* kind;
    std::function<IMetadata*(IScene* scene)> make;
    std::function<IMetadata*(IScene* scene)> find;
    const char* undoText;
};

const std::vector<sElement> Elements = {
    {"node",
     [](IScene* scene) {
         return qobject_cast<IMetadata*>(scene->GetRootNode()->CreateChildNode("N", SceneElementNode, true));
     },
     [](IScene* scene) {
         return qobject_cast<IMetadata*>(qobject_cast<INode*>(scene->GetRootNode()->GetChild(0, SceneElementAllNodes)));
     },
     "Set parameter 86"},
    {"snapshot", [](IScene* scene) -> IMetadata* { return scene->GetSnapshotManager()->AddSnapshot(); },
     [](IScene* scene) -> IMetadata* {
         ISnapshotManager* snapshots = scene->GetSnapshotManager();
         // Null for a scene without snapshots lets the caller's ASSERT_NE stop the test before an
         // entry that does not exist is used.
         return snapshots->GetSnapshotCount() ? snapshots->GetSnapshot(0) : nullptr;
     },
     "Set parameter 70"},
};

class MetadataProxyTest : public DocumentTest
{
protected:
    QStringList Pairs(const MetadataProxy& proxy)
    {
        QStringList pairs;
        for (const QVariant& item : proxy.GetMetadataModel()) {
            auto* value = qobject_cast<MetadataValue*>(item.value<QObject*>());
            pairs.append(value ? value->GetName() + "=" + value->GetValue() : "not a pair");
        }
        return pairs;
    }

    // Gives null for an index outside the list, as value() then returns an invalid variant. The
    // callers use the result unchecked, so the pair must exist.
    static MetadataValue* Pair(const MetadataProxy& proxy, int index)
    {
        return qobject_cast<MetadataValue*>(proxy.GetMetadataModel().value(index).value<QObject*>());
    }

    QQmlEngine m_engine;
};

} // namespace

TEST_F(MetadataProxyTest, EditsReachTheElementOnlyOnAcceptAsOneMergedUndoStep)
{
    QQmlContext* context = m_engine.rootContext();
    QUndoStack* undo = Scene()->GetUndoStack();
    for (const sElement& element : Elements) {
        SCOPED_TRACE(element.kind);
        IMetadata* metadata = element.make(Scene());
        ASSERT_NE(metadata, nullptr);
        LoggedLines log;
        auto proxy = std::make_unique<MetadataProxy>(metadata, context);
        EXPECT_EQ(context->contextProperty("metadataPresenter").value<QObject*>(), proxy.get());
        EXPECT_EQ(proxy->GetMetadata(), metadata);
        EXPECT_TRUE(proxy->GetMetadataModel().isEmpty());
        EXPECT_EQ(log.Starting("getMetadata").size(), 1);
        QSignalSpy changes(proxy.get(), &MetadataProxy::metadataChanged);

        // An unchanged list still writes, once per accept, merged into one step.
        const int step = undo->index();
        proxy->accept();
        ASSERT_EQ(undo->index(), step + 1);
        EXPECT_EQ(undo->text(step), element.undoText);
        proxy->accept();
        EXPECT_EQ(undo->index(), step + 1);
        EXPECT_EQ(log.Starting("setMetadata").size(), 2);

        proxy->insert();
        EXPECT_EQ(Pairs(*proxy), QStringList({"name=value"}));
        proxy->insert();
        Pair(*proxy, 0)->SetName("a");
        Pair(*proxy, 0)->SetValue("first");
        Pair(*proxy, 1)->SetName("a");
        Pair(*proxy, 1)->SetValue("later");
        // Both indexes lie outside the list of two, so the pairs stay, yet each call is told: two
        // inserts and two removes make 4. The name and value edits add nothing to that count.
        proxy->remove(-1);
        proxy->remove(2);
        EXPECT_EQ(changes.count(), 4);
        EXPECT_EQ(Pairs(*proxy), QStringList({"a=first", "a=later"}));
        EXPECT_TRUE(metadata->GetMetadata().isEmpty()) << "nothing reaches the element before accept";

        proxy->accept();
        // Names may repeat in the list but not in the map; the pair further down wins, so a=first,
        // a=later stores a=later.
        EXPECT_EQ(metadata->GetMetadata(), QVariantMap({{"a", "later"}}));

        // A list QML writes does not change which pairs are accepted.
        proxy->SetMetadataModel({});
        EXPECT_EQ(changes.count(), 5);
        proxy->remove(0);
        EXPECT_EQ(changes.count(), 6);
        // Had the written empty list counted, this accept would store an empty map.
        proxy->accept();
        EXPECT_EQ(metadata->GetMetadata(), QVariantMap({{"a", "later"}}));

        proxy.reset();
        const QVariant gone = context->contextProperty("metadataPresenter");
        // The property stays in the context as a null object pointer, so QML that still names it
        // gets null and not a dangling object.
        EXPECT_EQ(gone.userType(), QMetaType::QObjectStar);
        EXPECT_EQ(gone.value<QObject*>(), nullptr);
    }
}

TEST_F(MetadataProxyTest, ANumberReadFromAFileComesBackAsItsText)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const sElement& element : Elements) {
        SCOPED_TRACE(element.kind);
        const QString path = folder.filePath(QString::fromLatin1(element.kind) + ".mivoScene");
        {
            const std::unique_ptr<ICoreInstance> written = CreateDocument();
            element.make(written->GetScene())->SetMetadata({{"count", 5}, {"", "empty"}});
            written->SaveScene(path, sSavingOptions{true, false, false});
        }
        const std::unique_ptr<ICoreInstance> read = CreateDocument();
        ASSERT_TRUE(read->LoadScene(path, sLoadingOptions{true, true}));
        IMetadata* metadata = element.find(read->GetScene());
        ASSERT_NE(metadata, nullptr);
        ASSERT_EQ(metadata->GetMetadata().value("count").toInt(), 5);

        MetadataProxy proxy(metadata, nullptr);
        // The map sorts by key, which puts the empty name before count.
        EXPECT_EQ(Pairs(proxy), QStringList({"=empty", "count=5"}));
        proxy.accept();

        const QVariantMap stored = metadata->GetMetadata();
        // The proxy deals in text, so accepting without an edit turns the number 5 into a string.
        // An empty name is stored like any other.
        EXPECT_EQ(stored.value("count").userType(), QMetaType::QString);
        EXPECT_EQ(stored.value("count").toString(), "5");
        EXPECT_EQ(stored.value("").toString(), "empty");
    }
}

TEST_F(MetadataProxyTest, APairTellsOnlyRealChanges)
{
    MetadataValue value("a", "1");
    QSignalSpy changes(&value, &MetadataValue::changed);

    value.SetName("a");
    value.SetValue("1");
    // Writing back a and 1 tells nothing; b and 2 differ and bring one signal each.
    value.SetName("b");
    value.SetValue("2");

    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(value.GetName(), "b");
    EXPECT_EQ(value.GetValue(), "2");
}
