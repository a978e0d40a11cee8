#pragma once

#include <QObject>
#include <QString>

// One row of the start-up animations editor: an animation's name and how it starts and stops. Every write that
// changes a value emits changed(); a float written over or with NaN always counts as a change. The window, not the
// row, keeps the numbers in range. GUI thread.
class StartupAnimationValue : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ GetName CONSTANT)
    Q_PROPERTY(bool play READ GetPlay WRITE SetPlay NOTIFY changed)
    Q_PROPERTY(bool loop READ GetLoop WRITE SetLoop NOTIFY changed)
    Q_PROPERTY(bool invert READ GetInvert WRITE SetInvert NOTIFY changed)
    Q_PROPERTY(float delay READ GetDelay WRITE SetDelay NOTIFY changed)
    Q_PROPERTY(float fadeInTime READ GetFadeInTime WRITE SetFadeInTime NOTIFY changed)
    Q_PROPERTY(bool stop READ GetStop WRITE SetStop NOTIFY changed)
    Q_PROPERTY(float fadeOutTime READ GetFadeOutTime WRITE SetFadeOutTime NOTIFY changed)

public:
    // Neither plays nor stops, with no delay, a fade-in of 1 s and no fade-out.
    explicit StartupAnimationValue(QString name);

    const QString& GetName() const { return m_sName; }
    bool GetPlay() const { return m_bPlay; }
    bool GetLoop() const { return m_bLoop; }
    bool GetInvert() const { return m_bInvert; }
    float GetDelay() const { return m_fDelay; }
    float GetFadeInTime() const { return m_fFadeInTime; }
    bool GetStop() const { return m_bStop; }
    float GetFadeOutTime() const { return m_fFadeOutTime; }

    void SetPlay(bool play);
    void SetLoop(bool loop);
    void SetInvert(bool invert);
    void SetDelay(float delay);
    void SetFadeInTime(float fadeInTime);
    void SetStop(bool stop);
    void SetFadeOutTime(float fadeOutTime);

signals:
    void changed();

private:
    void Store(bool& stored, bool value);
    void Store(float& stored, float value);

    const QString m_sName;
    bool m_bPlay = false;
    bool m_bLoop = false;
    bool m_bInvert = false;
    float m_fDelay = 0.0f;
    float m_fFadeInTime = 1.0f;
    bool m_bStop = false;
    float m_fFadeOutTime = 0.0f;
};
