#pragma once

// The tree of the refresh benchmarks: nodes with fan-out 4 to 8 down to depth 12, each with a random transform and a
// box of content of its own, under the root of a test document.

#include "TestDocument.h"

#include "scene/Node.h"
#include "scene/Scene.h"

#include <glm/glm.hpp>

#include <deque>
#include <random>
#include <utility>
#include <vector>

// A node with content of its own, so that every child's box is carried into its parent.
class ContentNode : public Node
{
public:
    ContentNode(const QString& name, Scene* scene, const sBoundingBox& content) : Node(name, scene), m_content(content)
    {
    }

    void UpdateBoundingBox() override
    {
        Node::UpdateBoundingBox();
        sBoundingBox box = GetBoundingBox();
        box.min = glm::min(box.min, m_content.min);
        box.max = glm::max(box.max, m_content.max);
        SetBoundingBox(box);
    }

private:
    sBoundingBox m_content;
};

struct sTransform
{
    glm::vec3 position;
    glm::vec3 rotation;
    glm::vec3 scale;
};

// The tree's shape and values, in breadth-first order (every parent before its children).
struct sTreeShape
{
    static constexpr int MaxDepth = 12;

    std::vector<int> parents; // -1 for the root
    std::vector<sTransform> transforms;
    std::vector<sBoundingBox> contents;

    explicit sTreeShape(int nodeCount)
    {
        std::mt19937 engine(7);
        std::uniform_int_distribution<int> fanOut(4, 8);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::deque<std::pair<int, int>> open{{0, 0}};
        Add(-1, engine, unit);
        while (int(parents.size()) < nodeCount && !open.empty()) {
            const auto [parent, depth] = open.front();
            open.pop_front();
            if (depth >= MaxDepth)
                continue;
            for (int child = fanOut(engine); child > 0 && int(parents.size()) < nodeCount; --child) {
                open.emplace_back(int(parents.size()), depth + 1);
                Add(parent, engine, unit);
            }
        }
    }

private:
    void Add(int parent, std::mt19937& engine, std::uniform_real_distribution<float>& unit)
    {
        parents.push_back(parent);
        transforms.push_back({glm::vec3(unit(engine), unit(engine), unit(engine)) * 10.0f,
                              glm::vec3(unit(engine), unit(engine), unit(engine)) * 180.0f,
                              glm::vec3(1.0f) + 0.5f * glm::vec3(unit(engine), unit(engine), unit(engine))});
        const glm::vec3 centre(unit(engine), unit(engine), unit(engine));
        contents.push_back({centre - 0.5f, centre + 0.5f});
    }
};

// The document with the tree under its root; the first node of the shape is the root's only child.
struct sDocumentTree
{
    TestDocument document{nullptr};
    std::vector<Node*> nodes;

    explicit sDocumentTree(const sTreeShape& shape)
    {
        Scene& scene = document.GetSceneImpl();
        nodes.reserve(shape.parents.size());
        for (size_t index = 0; index < shape.parents.size(); ++index) {
            auto* node = new ContentNode(QStringLiteral("node"), &scene, shape.contents[index]);
            const sTransform& transform = shape.transforms[index];
            node->SetTransform(transform.position, transform.rotation, transform.scale);
            Node& parent = shape.parents[index] < 0 ? scene.GetRoot() : *nodes[size_t(shape.parents[index])];
            parent.AddChild(node, false);
            nodes.push_back(node);
        }
    }

    // One refresh of the whole tree, as the end of a geometric modification runs it.
    void Refresh()
    {
        Scene& scene = document.GetSceneImpl();
        scene.LockScene(SceneModificationTransform);
        scene.UnlockScene(SceneModificationTransform);
    }
};
