#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// The desktop's accessibility bus (AT-SPI) as the session bus offers it: the service
// "org.a11y.Bus", whose property org.a11y.Status.IsEnabled tells applications to expose their
// text, selections included, to assistive tools. Looking never starts the service; turning it on
// does (the bus activates it). Answers arrive asynchronously; lives on the GUI thread.
class AccessibilityBus : public QObject {
    Q_OBJECT
public:
    enum class State {
        Unknown,  // not asked yet
        Missing,  // neither running nor installed on this bus
        Off,  // installed, and not running or switched off
        On,
    };
    Q_ENUM(State)

    static inline const QString serviceName = QStringLiteral("org.a11y.Bus");
    static inline const QString objectPath = QStringLiteral("/org/a11y/bus");
    static inline const QString statusInterface = QStringLiteral("org.a11y.Status");

    explicit AccessibilityBus(QDBusConnection bus, QObject *parent = nullptr);

    State state() const
    {
        return m_state;
    }

    // Asks the bus again; a question still unanswered is not asked twice.
    void refresh();
    // Switches IsEnabled on, then asks again. A refusal comes as enableFailed().
    void enable();

Q_SIGNALS:
    void stateChanged();
    void enableFailed(const QString &message);

private:
    void askWhetherActivatable();
    void askIsEnabled();
    void answer(State state);
    void settle(State state);

    QDBusConnection m_bus;
    State m_state = State::Unknown;
    bool m_asking = false;
    bool m_askAgain = false;
};
