#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QUuid>

// One skill as read from its file: instructions the user can switch on. Never stored; every
// reading makes a new value with a new id, so a skill read twice is two different values.
struct Skill {
    QUuid id;
    QString name;
    QString description;
    QString content;
    QString sourceFolder;  // the configured folder it was found in, as written in the folder list

    friend bool operator==(const Skill &, const Skill &) = default;
};

inline size_t qHash(const Skill &skill, size_t seed = 0)
{
    return qHashMulti(seed, skill.id, skill.name, skill.description, skill.content, skill.sourceFolder);
}

Q_DECLARE_METATYPE(Skill)
