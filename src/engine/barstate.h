#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// What the command bar shows. Three kinds carry a text: the waiting context, the loading status
// line (empty, a tool's label or the answer so far) and the error message.
class BarState {
    Q_GADGET
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)

public:
    enum class Kind { Empty, WithContext, Loading, Error, Done };
    Q_ENUM(Kind)

    BarState() = default;
    static BarState empty()
    {
        return BarState(Kind::Empty, {});
    }
    static BarState withContext(const QString &context)
    {
        return BarState(Kind::WithContext, context);
    }
    static BarState loading(const QString &status = {})
    {
        return BarState(Kind::Loading, status);
    }
    static BarState error(const QString &message)
    {
        return BarState(Kind::Error, message);
    }
    static BarState done()
    {
        return BarState(Kind::Done, {});
    }

    Kind kind() const
    {
        return m_kind;
    }
    // Empty for the kinds without a text.
    QString text() const
    {
        return m_text;
    }

    friend bool operator==(const BarState &, const BarState &) = default;

private:
    BarState(Kind kind, const QString &text) : m_kind(kind), m_text(text) {}

    Kind m_kind = Kind::Empty;
    QString m_text;
};

Q_DECLARE_METATYPE(BarState)
