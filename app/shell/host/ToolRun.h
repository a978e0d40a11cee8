#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

// A tool window's presenter of any type, deleted as its own type. The tool models are no QObjects, so the runs keep
// them behind this instead of a common base.
class ToolPresenter
{
public:
    ToolPresenter() = default;
    template <class Presenter>
    explicit ToolPresenter(std::unique_ptr<Presenter> presenter)
        : m_pType(&typeid(Presenter)), m_pPresenter(presenter.release(), &Delete<Presenter>)
    {
        if constexpr (std::is_base_of<QObject, Presenter>::value)
            m_pObject = static_cast<Presenter*>(m_pPresenter.get());
    }
    ToolPresenter(ToolPresenter&& other) noexcept { *this = std::move(other); }
    ToolPresenter& operator=(ToolPresenter&& other) noexcept
    {
        m_pPresenter = std::move(other.m_pPresenter);
        m_pType = std::exchange(other.m_pType, nullptr);
        m_pObject = std::exchange(other.m_pObject, nullptr);
        return *this;
    }

    // Null when empty or of another type.
    template <class Presenter>
    Presenter* Get() const
    {
        return m_pType && *m_pType == typeid(Presenter) ? static_cast<Presenter*>(m_pPresenter.get()) : nullptr;
    }
    // Null when empty or no QObject.
    QObject* GetObject() const { return m_pObject; }
    bool IsEmpty() const { return !m_pPresenter; }

private:
    template <class Presenter>
    static void Delete(void* presenter)
    {
        delete static_cast<Presenter*>(presenter);
    }

    const std::type_info* m_pType = nullptr;
    std::unique_ptr<void, void (*)(void*)> m_pPresenter{nullptr, nullptr};
    QObject* m_pObject = nullptr;
};

// One tool window's run: the presenter while the window is open and the uuid of the document it began on (empty
// for a run of no document). GUI thread.
class ToolRun
{
public:
    const ToolPresenter& GetPresenter() const { return m_presenter; }
    const QString& GetDocument() const { return m_sDocument; }

    // The run must be empty: End comes first.
    void Start(ToolPresenter presenter, const QString& document)
    {
        m_presenter = std::move(presenter);
        m_sDocument = document;
    }

    // Empties the run before the presenter goes, so that nothing its destruction sets off finds it still held.
    void End()
    {
        ToolPresenter ending = std::move(m_presenter);
        m_sDocument.clear();
    }

private:
    ToolPresenter m_presenter;
    QString m_sDocument;
};
