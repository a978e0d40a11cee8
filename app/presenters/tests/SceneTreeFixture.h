/*
 * Gives the scene tree tests a small document with known content, the tree built over it, and a
 * way to capture critical Qt messages. A scene file is written and loaded into a document,
 * SceneTree lists that document's elements in its source model, and the proxy over it holds the
 * rows that are shown. The helpers address rows by scene element, so that cases need not track row
 * numbers through rebuilds. The node and geometry pointers belong to the loaded document and must
 * not be used beyond it.
 */
#pragma once

#include "NodeFilterProxyModel.h"
#include "NodeItem.h"
#include "SceneTree.h"
#include "SceneTreeModel.h"

#include "SceneFixtures.h"

#include "ICoreInstance.h"
#include "IGeometry.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScene.h"
#include "ISceneElement.h"
#include "IStringParameter.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The lines the code under test logs as errors while it lives.
class ErrorLines
{
public:
    // Instances must not overlap: there is one slot for the earlier handler, and a second object
    // would store Note there, which would then forward messages to itself.
    ErrorLines() { s_previous = qInstallMessageHandler(&ErrorLines::Note); }
    // Restoring in the destructor also covers a case that returns early from a failed ASSERT.
    ~ErrorLines() { qInstallMessageHandler(s_previous); }

    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;

    // Shared by all instances and not emptied by the constructor, so callers clear it before the
    // action they watch.
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }

private:
    // Critical messages are collected and not passed on, so expected errors stay out of the test
    // output; other kinds go to the earlier handler if there is one.
    static void Note(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtCriticalMsg)
            Lines().append(text);
        else if (s_previous)
            s_previous(type, context, text);
    }

    // Static because Qt takes a plain function as handler and hands it no object.
    static inline QtMessageHandler s_previous = nullptr;
};

// Under the root a mesh node M with the geometries G1 ("Gold") and G2 ("Rubber") and the child node C, then the
// node N, saved and loaded back as the program opens a document; the tree over it, both models watched. The file is
// written once per suite: each case loads it into a document of its own.
class SceneTreeTest : public ::testing::Test
{
protected:
    // A failed ASSERT merely leaves this function and the cases still start, which is why SetUp
    // checks for the file again.
    static void SetUpTestSuite()
    {
        s_pSourceFolder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_pSourceFolder->isValid());
        const std::unique_ptr<ICoreInstance> written = CreateDocument();
        ASSERT_NE(written, nullptr);
        IScene* scene = written->GetScene();
        IMaterialManager* materials = scene->GetMaterialManager();
        IMaterial* gold = materials->CreateMaterial("Gold");
        IMaterial* rubber = materials->CreateMaterial("Rubber");
        INode* root = scene->GetRootNode();
        INode* meshNode = root->CreateChildNode("M", SceneElementMeshNode, true);
        auto* mesh = qobject_cast<IMeshNode*>(meshNode);
        ASSERT_NE(mesh, nullptr);
        std::vector<sImportVertex> triangle(3);
        triangle[1].position = glm::vec3(1.0f, 0.0f, 0.0f);
        triangle[2].position = glm::vec3(0.0f, 1.0f, 0.0f);
        // The order matters: SetUp takes the first geometry as G1 and the second as G2.
        mesh->AddGeometryFromVertices(gold, triangle, {0, 1, 2});
        mesh->AddGeometryFromVertices(rubber, triangle, {0, 1, 2});
        meshNode->CreateChildNode("C", SceneElementNode, true);
        root->CreateChildNode("N", SceneElementNode, true);
        written->SaveScene(SourcePath(), sSavingOptions{true, false, false});
    }
    static void TearDownTestSuite() { s_pSourceFolder.reset(); }
    static QString SourcePath() { return s_pSourceFolder->filePath("tree.mivoScene"); }

    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The pointer is tested first, since SourcePath() dereferences it.
        ASSERT_TRUE(s_pSourceFolder && QFile::exists(SourcePath())) << "the suite's file was not written";
        m_pDocument = CreateDocument();
        ASSERT_NE(m_pDocument, nullptr);
        ASSERT_TRUE(m_pDocument->LoadScene(SourcePath(), sLoadingOptions{true, true}));
        INode* root = Scene()->GetRootNode();
        // Checked before the children are fetched and cast without a check. M, a mesh node, counts
        // as a node here too.
        ASSERT_EQ(root->GetChildCount(SceneElementNode), 2u);
        m_pM = static_cast<INode*>(root->GetChild(0, SceneElementNode));
        m_pN = static_cast<INode*>(root->GetChild(1, SceneElementNode));
        ASSERT_EQ(m_pM->GetChildCount(SceneElementGeometry), 2u);
        m_pG1 = static_cast<IGeometry*>(m_pM->GetChild(0, SceneElementGeometry));
        m_pG2 = static_cast<IGeometry*>(m_pM->GetChild(1, SceneElementGeometry));
        // The index counts children of the requested kind, so C is 0 although two geometries are
        // listed before it.
        m_pC = static_cast<INode*>(m_pM->GetChild(0, SceneElementNode));
        MakeTree();
    }

    // A new tree over the document as it is now, which also lists what was added without notification.
    void MakeTree()
    {
        // The testers watch the models of the tree about to be replaced, so they go first.
        m_testers.clear();
        m_pTree = std::make_unique<SceneTree>(Scene());
        for (QAbstractItemModel* model :
             {static_cast<QAbstractItemModel*>(Model()), static_cast<QAbstractItemModel*>(Proxy())}) {
            // In Fatal mode the first breach of the item model rules ends the test program,
            // whichever case caused it.
            m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::Fatal));
        }
    }

    IScene* Scene() const { return m_pDocument->GetScene(); }
    SceneTreeModel* Model() const { return m_pTree->GetModel(); }
    NodeFilterProxyModel* Proxy() const { return m_pTree->GetProxy(); }
    QUndoStack* Undo() const { return Scene()->GetUndoStack(); }

    QModelIndex Source(ISceneElement* element) const { return Model()->index(Model()->GetRow(element)); }
    QVariant Data(ISceneElement* element, int role) const { return Model()->data(Source(element), role); }
    // Gives -1 for an element the proxy does not show, because mapping it yields an invalid index.
    int ProxyRow(ISceneElement* element) const { return Proxy()->mapFromSource(Source(element)).row(); }
    bool SetData(ISceneElement* element, const QVariant& value, int role)
    {
        return Model()->setData(Source(element), value, role);
    }

    QStringList Names(const QAbstractItemModel& model) const
    {
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names.append(model.data(model.index(row, 0), SceneTreeModel::NameRole).toString());
        return names;
    }
    QStringList SourceNames() const { return Names(*Model()); }
    QStringList ShownNames() const { return Names(*Proxy()); }

    QTemporaryDir m_folder;
    // Members are destroyed in reverse order: the testers, then the tree, then the document they
    // look at. Keep the document declared before both.
    std::unique_ptr<ICoreInstance> m_pDocument;
    INode* m_pM = nullptr;
    INode* m_pN = nullptr;
    INode* m_pC = nullptr;
    IGeometry* m_pG1 = nullptr;
    IGeometry* m_pG2 = nullptr;
    std::unique_ptr<SceneTree> m_pTree;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;

private:
    // Suites derived from this class share the one slot; each fills it at its start and empties it
    // at its end.
    static inline std::unique_ptr<QTemporaryDir> s_pSourceFolder;
};
