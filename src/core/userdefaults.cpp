/*
 * Reads and writes typed settings in an INI file through one QSettings object guarded by m_mutex.
 * The setters pass through store(), which sets and syncs under a single lock; the getters other
 * than stringList() fetch a QVariant with value() and convert it after the lock is released.
 * QMutex is not recursive, so code that holds the lock must not call value(), contains() or
 * store(). keepAside() and keepUnreadableFile() copy what could not be read before a write
 * replaces it.
 */
#include "userdefaults.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>

UserDefaults::UserDefaults(const QString &filePath) : m_settings(filePath, QSettings::IniFormat)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // QSettings has parsed the file by now, and no setter can have run yet.
    if (m_settings.status() == QSettings::FormatError)
        keepUnreadableFile();
}

UserDefaults &UserDefaults::standard()
{
    // Created on the first call and kept until the program ends, so the stores can hold a
    // reference to it.
    static UserDefaults defaults(standardFilePath());
    return defaults;
}

QString UserDefaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Velnora/Velnora.conf");
}

QString UserDefaults::filePath() const
{
    return m_settings.fileName();
}

// QSettings rewrites a file it could only partly parse with what it understood. Keep the
// original bytes beside it before the first write can replace them.
void UserDefaults::keepUnreadableFile()
{
    const QString path = m_settings.fileName();
    const QString aside = path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // QFile::copy() does not overwrite: if a file with this second's name exists, it stays and
    // nothing is logged.
    if (QFile::copy(path, aside))
        qCWarning(apiLogger) << "settings file could not be fully read; original kept as"
                             << QFileInfo(aside).fileName();
}

bool UserDefaults::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings.contains(key);
}

QVariant UserDefaults::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings.value(key);
}

// Scalars are turned into text; a list, a date or a missing key gives nullopt.
std::optional<QString> UserDefaults::string(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QByteArray:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return v.toString();
    default:
        return std::nullopt;
    }
}

std::optional<bool> UserDefaults::boolean(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        // Case and outer spaces do not matter: TRUE is true and 0 is false, but yes gives nullopt.
        const QString text = v.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0"))
            return false;
        return std::nullopt;
    }
    // Handles the remaining types, such as a number that still has its type. A missing key leaves
    // ok false and gives nullopt.
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return ok ? std::optional<bool>(n != 0) : std::nullopt;
}

std::optional<qint64> UserDefaults::integer(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid() || v.typeId() == QMetaType::Bool)
        return std::nullopt;
    bool ok = false;
    // Going through text treats a number and its stored form alike: both give 42 for 42, and
    // nullopt for 1.5.
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<double> UserDefaults::number(const QString &key) const
{
    const QVariant v = value(key);
    if (!v.isValid() || v.typeId() == QMetaType::Bool)
        return std::nullopt;
    bool ok = false;
    // A double is taken as it is, without a detour through text.
    const double n = v.typeId() == QMetaType::Double ? v.toDouble(&ok) : v.toString().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(n) : std::nullopt;
}

std::optional<QStringList> UserDefaults::stringList(const QString &key) const
{
    // Works on m_settings directly, since value() would lock again and hang. contains() has to be
    // asked because a missing key and a stored empty list both read as an invalid variant.
    QMutexLocker lock(&m_mutex);
    if (!m_settings.contains(key))
        return std::nullopt;
    const QVariant v = m_settings.value(key);
    switch (v.typeId()) {
    case QMetaType::QStringList:
        return v.toStringList();
    case QMetaType::QString:  // a list of one element reads back as that element
        return QStringList{v.toString()};
    case QMetaType::UnknownType:  // an empty list is stored as "@Invalid()"
        return QStringList{};
    case QMetaType::QVariantList: {
        QStringList list;
        for (const QVariant &element : v.toList()) {
            // One element that cannot become text voids the list instead of shortening it.
            if (!element.canConvert<QString>())
                return std::nullopt;
            list.append(element.toString());
        }
        return list;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> UserDefaults::data(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    // Plain text counts as its UTF-8 bytes, so a value typed into the file by hand can be read
    // too.
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return std::nullopt;
}

std::optional<QDateTime> UserDefaults::date(const QString &key) const
{
    const QVariant v = value(key);
    // Stays invalid for other types and for text that is not an ISO date, which ends in nullopt.
    QDateTime date;
    if (v.typeId() == QMetaType::QDateTime)
        date = v.toDateTime();
    else if (v.typeId() == QMetaType::QString)
        date = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    return date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
}

bool UserDefaults::setString(const QString &key, const QString &value)
{
    return store(key, value);
}

bool UserDefaults::setBoolean(const QString &key, bool value)
{
    return store(key, value);
}

bool UserDefaults::setInteger(const QString &key, qint64 value)
{
    return store(key, QVariant::fromValue<qlonglong>(value));
}

bool UserDefaults::setNumber(const QString &key, double value)
{
    return store(key, value);
}

bool UserDefaults::setStringList(const QString &key, const QStringList &value)
{
    return store(key, value);
}

bool UserDefaults::setData(const QString &key, const QByteArray &value)
{
    return store(key, value);
}

bool UserDefaults::setDate(const QString &key, const QDateTime &value)
{
    // Converted so that the stored value does not depend on the local time zone.
    return store(key, value.toUTC());
}

bool UserDefaults::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_settings.remove(key);
    return commitLocked();
}

bool UserDefaults::keepAside(const QString &key)
{
    // value(), contains() and store() each take the lock, so it must not be held here.
    const QVariant stored = value(key);
    if (!stored.isValid())
        return false;
    const QString stem = key + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = stem;
    // Looks for the first free name: with the stem and stem-2 taken, the copy goes to stem-3.
    for (int n = 2; contains(aside); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    return store(aside, stored);
}

bool UserDefaults::store(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    m_settings.setValue(key, value);
    return commitLocked();
}

// The caller must hold m_mutex. sync() writes at once, which lets each setter report whether the
// file could be written.
bool UserDefaults::commitLocked()
{
    m_settings.sync();
    // A format error only describes the file as it was read; the write itself went through.
    return m_settings.status() != QSettings::AccessError;
}
