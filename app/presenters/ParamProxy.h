#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <utility>

class IParameter;

// What a QML panel shows of one parameter: its title, whether it is enabled and visible, and its value in the form
// the controls expect, cached and re-read whenever the parameter emits changed(). Writing `value` hands the edit to
// the parameter; the cache follows only when the parameter reports a change, so a value it clamps or ignores shows
// corrected or unchanged. The parameter is not owned and may go first: the proxy then reads as detached (no
// parameter), which shows each kind's defaults, false for `enabled` and `visible`, and ignores writes. GUI thread.
class ParamProxy : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ GetTitle CONSTANT)
    Q_PROPERTY(bool enabled READ IsEnabled NOTIFY changed)
    Q_PROPERTY(bool visible READ IsVisible NOTIFY changed)
    Q_PROPERTY(QVariant value READ GetValue WRITE SetValue NOTIFY changed)

public:
    ~ParamProxy() override;

    ParamProxy(const ParamProxy&) = delete;
    ParamProxy& operator=(const ParamProxy&) = delete;

    const QString& GetTitle() const;
    // Asked of the parameter at every read; false when detached.
    bool IsEnabled() const;
    bool IsVisible() const;
    // The cached value; invalid only before the kind's constructor has attached.
    const QVariant& GetValue() const;
    // Applies the value to the parameter and leaves the cache alone; nothing when detached.
    void SetValue(const QVariant& value);

signals:
    void changed();

protected:
    explicit ParamProxy(QString title);

    // Stops listening to the parameter attached now, stores the new one (null detaches), re-reads the value, emits
    // changed() and listens to the new one. A kind that has more to tell QML does it after this.
    virtual void Attach(IParameter* parameter);
    // The attached parameter; null when detached.
    IParameter* GetParameter() const;

    // Reads the parameter (or the kind's detached defaults) into the cache through SetCachedValue.
    virtual void UpdateValue() = 0;
    // Writes a value QML gave to the attached parameter; only called with one attached.
    virtual void ApplyValue(const QVariant& value) = 0;
    void SetCachedValue(const QVariant& value);

private slots:
    void onChanged();

private:
    const QString m_sTitle;
    QPointer<IParameter> m_pParameter;
    QVariant m_value;
};

// The typed face of a kind: attaching takes only its own parameter interface, so the casts back are safe. The base
// is ParamProxy or a QObject class between it and the kind that adds what several kinds show.
template <class TParameter, class TBase = ParamProxy>
class TypedParamProxy : public TBase
{
public:
    void SetParameter(TParameter* parameter) { this->Attach(parameter); }
    TParameter* GetParameter() const { return static_cast<TParameter*>(ParamProxy::GetParameter()); }

protected:
    template <class... TArguments>
    explicit TypedParamProxy(TArguments&&... arguments) : TBase(std::forward<TArguments>(arguments)...)
    {
    }
};
