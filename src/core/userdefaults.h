#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

// The user defaults: one INI file, $XDG_CONFIG_HOME/Velnora/Velnora.conf. Every write goes to disk
// before it returns, so the process may end at any moment without losing a setting. INI has no
// types (a number or a Boolean comes back from a fresh process as text, a one-element list as a
// plain text, an empty list as an invalid value), so every reader converts what it finds and
// answers nullopt only when the key is missing or holds something it cannot read.
class UserDefaults {
public:
    explicit UserDefaults(const QString &filePath);
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // The application's own defaults file, opened on first use.
    static UserDefaults &standard();
    static QString standardFilePath();

    QString filePath() const;
    bool contains(const QString &key) const;

    std::optional<QString> string(const QString &key) const;
    std::optional<bool> boolean(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<double> number(const QString &key) const;
    std::optional<QStringList> stringList(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;
    std::optional<QDateTime> date(const QString &key) const;

    // Each returns whether the file was written.
    bool setString(const QString &key, const QString &value);
    bool setBoolean(const QString &key, bool value);
    bool setInteger(const QString &key, qint64 value);
    bool setNumber(const QString &key, double value);
    bool setStringList(const QString &key, const QStringList &value);
    bool setData(const QString &key, const QByteArray &value);
    bool setDate(const QString &key, const QDateTime &value);
    bool remove(const QString &key);
    // Copies the value under `key`, as it is stored, to the sibling key
    // "KEY.unreadable-YYYYMMDDTHHMMSSZ" ("-2", "-3"… after it when taken), so that a value that
    // could not be read outlives the write that replaces it. False when there is no value or the
    // copy was not written.
    bool keepAside(const QString &key);

private:
    QVariant value(const QString &key) const;
    bool store(const QString &key, const QVariant &value);
    bool commitLocked();
    void keepUnreadableFile();

    mutable QMutex m_mutex;
    mutable QSettings m_settings;
};
