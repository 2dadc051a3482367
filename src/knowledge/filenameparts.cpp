/*
 * Splits a path's last component into base name and lower-cased extension; both functions find the
 * dot through extensionDot, so they agree on where the name ends.
 */
#include "filenameparts.h"

namespace {

QStringView lastComponent(QStringView path)
{
    // Without a slash lastIndexOf gives -1, so the slice starts at 0 and keeps the whole name.
    return path.sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Where the extension's dot stands in the last component, or -1.
qsizetype extensionDot(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.tar.gz" splits into "a.tar" and "gz".
    return dot > 0 && dot + 1 < name.size() ? dot : -1;
}

}  // namespace

namespace FileNameParts {

QString extension(QStringView path)
{
    const QStringView name = lastComponent(path);
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.sliced(dot + 1).toString().toLower();
}

QString base(QStringView path)
{
    const QStringView name = lastComponent(path);
    const qsizetype dot = extensionDot(name);
    return (dot < 0 ? name : name.first(dot)).toString();
}

}  // namespace FileNameParts
