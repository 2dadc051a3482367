#pragma once

#include <QString>
#include <QStringList>

// Collects every log message while it lives, with the given logging rules in force
// (for example "com.velnora.api.debug=true"). One at a time.
class LogCapture {
public:
    explicit LogCapture(const QString &rules);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList messages() const;
    bool contains(const QString &text) const;
};
