/*
 * Builds small scenes through the scene API for tests that then select parts of them. Helpers that
 * reach the scene look it up at the moment of the call, so they need an open document and follow
 * the test when it moves to another one. Elements are created first, and Select then replaces the
 * whole selection with them.
 */
#pragma once

#include "MainWidgetFixture.h"

#include "ICalloutNode.h"
#include "ICalloutStyleManager.h"
#include "IEnumParameter.h"
#include "IGeometry.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScene.h"

#include <QUndoStack>

#include <set>
#include <vector>

// The main widget with scenes built through the scene API in its current document.
class MainWidgetSceneTest : public MainWidgetTest
{
public:
    IScene* Scene() const { return m_pWidget->GetCurrentScene(); }
    INode* Root() const { return Scene()->GetRootNode(); }
    int UndoIndex() const { return Scene()->GetUndoStack()->index(); }

    INode* AddNode(const QString& name, eSceneElementType type, bool visible = true, INode* parent = nullptr)
    {
        INode* node = (parent ? parent : Root())->CreateChildNode(name, type, visible);
        // A non-fatal check, since gtest's fatal ones need a function returning void; a null node
        // still goes back to the caller.
        EXPECT_NE(node, nullptr) << name.toStdString();
        return node;
    }

    // One triangle with the material; the scene's default material when null.
    static IGeometry* AddTriangle(INode* meshNode, IMaterial* material = nullptr)
    {
        // Gives null for a null node as well as for a node of another type.
        auto* mesh = qobject_cast<IMeshNode*>(meshNode);
        if (!mesh)
            return nullptr;
        std::vector<sImportVertex> vertices(3);
        vertices[1].position = glm::vec3(1.0f, 0.0f, 0.0f);
        vertices[2].position = glm::vec3(0.0f, 1.0f, 0.0f);
        for (sImportVertex& vertex : vertices)
            vertex.normal = glm::vec3(0.0f, 0.0f, 1.0f);
        return mesh->AddGeometryFromVertices(material, vertices, {0, 1, 2});
    }

    // A callout whose style parameter names the listed style at the index (0 is none).
    INode* AddCallout(const QString& name, int styleValue = 0)
    {
        INode* node = AddNode(name, SceneElementCalloutNode);
        // Casts by interface name: the static_cast from void* holds only while the string names
        // the same interface as the target type.
        auto* callout = node ? static_cast<ICalloutNode*>(node->qt_metacast("com.mivo3.ICalloutNode")) : nullptr;
        EXPECT_NE(callout, nullptr);
        if (callout)
            callout->GetStyleParameter()->SetValueNoUndo(styleValue);
        return node;
    }

    void Select(const std::set<ISceneElement*>& elements) { Scene()->SetSelection(elements, SelectionReplace); }

    static std::vector<INode*> ChildNodes(INode* parent)
    {
        std::vector<INode*> children;
        // The count and the index must use the same type filter, or the index would run over a
        // different list.
        for (size_t i = 0; i < parent->GetChildCount(SceneElementNode); ++i)
            children.push_back(qobject_cast<INode*>(parent->GetChild(i, SceneElementNode)));
        return children;
    }
};
