#pragma once

#include <QMenu>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class DocumentTab;
class IApplicationContext;
class IGeometry;
class IImage;
class IScene;
class QWidget;

// What a drop needs of the view it lands on. GUI thread.
class IViewportDropHost
{
public:
    // The current document's tab and scene; null without one.
    virtual DocumentTab* GetCurrentTab() const = 0;
    virtual IScene* GetCurrentScene() const = 0;
    // Opens the file as a new document, loading on after the call.
    virtual void OpenDocument(const QString& path) = 0;
    // Switches the current document to a gizmo mode (1 moves the selection).
    virtual void SelectMode(int mode) = 0;

protected:
    ~IViewportDropHost() = default;
};

// Files and library links dragged onto the document view or the document tab bar: models open or are imported,
// materials go to the geometry under the pointer, pictures and environment maps offer a small menu of uses. The
// main widget owns it and forwards its four drag invokables to it. GUI thread.
//
// Every call catches the exceptions of the core calls it makes, logs them and answers false; an undo macro an
// exception interrupted is taken back, leaving nothing to undo.
class ViewportDrop
{
public:
    enum eDragKind
    {
        DragNothing = 0,
        DragMaterial = 1,
        DragPicture = 2,
        DragEnvironment = 3,
        DragModel = 4,
    };

    // All must outlive the drop; the view parents the drop menu and the error boxes.
    ViewportDrop(IViewportDropHost& host, QWidget& view, IApplicationContext& context);
    // Deletes the drop menu.
    ~ViewportDrop();

    ViewportDrop(const ViewportDrop&) = delete;
    ViewportDrop& operator=(const ViewportDrop&) = delete;

    bool onDragEntered(float x, float y, const QString& url, bool tabBarArea);
    bool onDragPositionChanged(float x, float y, const QString& url, bool tabBarArea);
    bool onDropped(float x, float y, const QString& url, bool tabBarArea);
    // True for "file://" (an empty texture dragged to clear one) and for a supported picture.
    bool isImageURL(const QString& url);

    // Read by tests: the kind of the drag last entered and the menu of the last picture or environment drop.
    int GetDragKind() const { return m_eDragKind; }
    QMenu* GetDropMenu() const { return m_pDropMenu; }

private:
    int Classify(const QString& url, bool tabBarArea);
    bool DropModel(const QString& fileName, bool tabBarArea);
    bool DropMaterial(int x, int y, const QString& url);
    bool DropPicture(int x, int y, const QString& fileName);
    bool DropEnvironment(const QString& fileName);
    IGeometry* Pick(int x, int y) const;
    // The dropped picture, held by the caller across its edit so that the edit reads it from the cache; null, with
    // the readers' refusal shown to the user, when they refuse it.
    std::shared_ptr<IImage> ReadPicture(const QString& fileName);
    // Replaces the drop menu with a new empty one.
    QMenu* NewDropMenu();
    void PopUpDropMenu();
    // Adds an entry that runs the step on the scene of the tab current now, only while that tab is current.
    void AddEntry(const QString& text, const std::function<void(DocumentTab& tab, IScene& scene)>& step);
    // Adds an entry for the geometry by id, only while its tab is current and the geometry is still there.
    void AddGeometryEntry(const QString& text, const QString& geometryId,
                          const std::function<void(DocumentTab& tab, IScene& scene, IGeometry& geometry)>& step);

    IViewportDropHost& m_host;
    QWidget& m_view;
    IApplicationContext& m_context;
    int m_eDragKind = DragNothing;
    // Parented to the view.
    QPointer<QMenu> m_pDropMenu;
};
