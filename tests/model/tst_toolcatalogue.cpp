/*
 * Checks the catalogue of built-in tools: the definitions that the builder functions produce, and
 * the names that tie them to BuiltinTool values. Each builder's output is turned into JSON and
 * compared with a golden file, and the first mismatch is reported with its path. Further tests pin
 * the descriptions into which note base names and a site are inserted, the order of the
 * BuiltinTool values, the way from value to name and back, and the types of the input properties.
 */
#include "builtintool.h"
#include "testdata.h"
#include "toolcatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// The call in the loop picks the overload for a single definition by its argument type, so this
// function does not call itself.
QJsonArray toJson(const QList<AIToolDefinition> &definitions)
{
    QJsonArray array;
    for (const AIToolDefinition &definition : definitions)
        array.append(toJson(definition));
    return array;
}

// QJsonDocument holds only an object or an array at its top level, so another value is wrapped in
// an array and shown in brackets: the string x appears as ["x"].
QString compact(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// The first place where two JSON values differ, as "path: actual != expected"; empty when equal.
QString firstDifference(const QJsonValue &actual, const QJsonValue &expected, const QString &path)
{
    if (actual == expected)
        return {};
    if (actual.isObject() && expected.isObject()) {
        const QJsonObject a = actual.toObject(), e = expected.toObject();
        // Keys of both sides are needed to find one that is missing on either. value() gives
        // Undefined for a missing key, which differs even from JSON null.
        QStringList keys = a.keys() + e.keys();
        keys.removeDuplicates();
        for (const QString &key : keys) {
            const QString found = firstDifference(a.value(key), e.value(key), path + u'.' + key);
            if (!found.isEmpty())
                return found;
        }
    }
    // Elements are compared by position only when the sizes match. Otherwise the arrays are
    // reported whole, since one inserted element would shift those after it.
    if (actual.isArray() && expected.isArray() && actual.toArray().size() == expected.toArray().size()) {
        const QJsonArray a = actual.toArray(), e = expected.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            const QString found = firstDifference(a.at(i), e.at(i), path + QStringLiteral("[%1]").arg(i));
            if (!found.isEmpty())
                return found;
        }
    }
    // Reached for differing scalars, differing types and arrays of different size. Otherwise a
    // loop above has already returned a deeper path, such as $[2].name.
    return path + QStringLiteral(": ") + compact(actual) + QStringLiteral("\n  expected: ") + compact(expected);
}

// Uses the same sample arguments as the golden rows. A builder for new BuiltinTool values has to
// be added here too, or buildersOfferEveryNameOnce() finds their names missing.
QList<AIToolDefinition> everyDefinition()
{
    return coreToolDefinitions() + knowledgeToolDefinitions({QStringLiteral("Work")})
        + frappeToolDefinitions(QStringLiteral("https://erp.example.com")) + notionToolDefinitions()
        + airtableToolDefinitions() + linearToolDefinitions();
}

// Returns a pointer into the caller's list, or null when no name matches. The list must outlive
// the pointer, so do not pass a temporary.
const AIToolDefinition *find(const QList<AIToolDefinition> &definitions, const QString &name)
{
    for (const AIToolDefinition &definition : definitions) {
        if (definition.name == name)
            return &definition;
    }
    return nullptr;
}

}  // namespace

using Builder = std::function<QList<AIToolDefinition>()>;
// Makes the function type known to Qt's meta-type system, which a test data column needs. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Builder)

class TestToolCatalogue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void builderMatchesGolden_data()
    {
        QTest::addColumn<Builder>("builder");
        QTest::addColumn<QString>("golden");
        // The row stores the function, and the test calls it later. Builders that take arguments
        // are wrapped in a lambda to fit the argument-free type.
        QTest::newRow("core") << Builder(coreToolDefinitions) << QStringLiteral("tools/core.json");
        QTest::newRow("knowledge") << Builder([] { return knowledgeToolDefinitions({QStringLiteral("Work")}); })
                                   << QStringLiteral("tools/knowledge-work.json");
        QTest::newRow("frappe") << Builder([] {
            return frappeToolDefinitions(QStringLiteral("https://erp.example.com"));
        }) << QStringLiteral("tools/frappe.json");
        QTest::newRow("notion") << Builder(notionToolDefinitions) << QStringLiteral("tools/notion.json");
        QTest::newRow("airtable") << Builder(airtableToolDefinitions) << QStringLiteral("tools/airtable.json");
        QTest::newRow("linear") << Builder(linearToolDefinitions) << QStringLiteral("tools/linear.json");
    }
    void builderMatchesGolden()
    {
        QFETCH(Builder, builder);
        QFETCH(QString, golden);
        QJsonParseError error;
        // A parse error leaves a null document, so the error is checked first to report a broken
        // golden file as such and not as a catalogue mismatch.
        const QJsonDocument expected = QJsonDocument::fromJson(TestData::read(golden), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QVERIFY(expected.isArray());

        const QJsonArray actual = toJson(builder());
        const QString difference = firstDifference(actual, expected.array(), QStringLiteral("$"));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void knowledgeScope_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("scope");
        QTest::newRow("one base") << QStringList{QStringLiteral("Work")} << QStringLiteral("the user's notes ('Work')");
        QTest::newRow("two bases") << QStringList{QStringLiteral("Work"), QStringLiteral("Private")}
                                   << QStringLiteral("all of the user's notes (Work, Private)");
        // Only exactly one name gives the quoted form; no names take the same form as several and
        // leave the parentheses empty.
        QTest::newRow("no bases") << QStringList{} << QStringLiteral("all of the user's notes ()");
        // Quotes and parentheses in a name are neither escaped nor removed, even next to the
        // quotes that the description adds.
        QTest::newRow("name inserted as it is") << QStringList{QStringLiteral("Bob's \"notes\" (old)")}
                                                << QStringLiteral("the user's notes ('Bob's \"notes\" (old)')");
    }
    void knowledgeScope()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, scope);
        const QList<AIToolDefinition> tools = knowledgeToolDefinitions(names);
        QCOMPARE(tools.size(), 3);
        QCOMPARE(tools.at(0).name, QStringLiteral("kb_search"));
        QCOMPARE(tools.at(1).name, QStringLiteral("kb_read_file"));
        QCOMPARE(tools.at(2).name, QStringLiteral("kb_list"));
        QVERIFY(tools.at(0).description.startsWith(QStringLiteral("Search ") + scope
                                                   + QStringLiteral(", including PDFs. Ranked")));
        QVERIFY(tools.at(1).description.startsWith(QStringLiteral("Read a file from ") + scope
                                                   + QStringLiteral(" with numbered lines.")));
        QCOMPARE(tools.at(2).description, QStringLiteral("List files and folders in ") + scope + QStringLiteral("."));
    }

    void frappeSiteInsertedUnchanged_data()
    {
        QTest::addColumn<QString>("site");
        // An empty site is accepted and leaves a gap in the sentence: "ERPNext at . Use to find
        // customers".
        QTest::newRow("empty") << QString();
        QTest::newRow("untrimmed") << QStringLiteral(" http://erp.local/ ");
    }
    void frappeSiteInsertedUnchanged()
    {
        QFETCH(QString, site);
        const QString description = frappeToolDefinitions(site).first().description;
        QVERIFY(description.startsWith(QStringLiteral("Search/list records from the user's Frappe / ERPNext at ") + site
                                       + QStringLiteral(". Use to find customers")));
    }

    void caseOrder()
    {
        const QList<BuiltinTool> &tools = allBuiltinTools();
        QCOMPARE(tools.size(), 24);
        QCOMPARE(builtinToolName(tools.first()), QStringLiteral("get_datetime"));
        QCOMPARE(builtinToolName(tools.at(8)), QStringLiteral("save_memory"));
        QCOMPARE(builtinToolName(tools.last()), QStringLiteral("linear_list_projects"));
        // Each value's number equals its place in the list, 0 to 23, so reordering only the enum
        // or only the list fails here.
        for (qsizetype i = 0; i < tools.size(); ++i)
            QCOMPARE(int(tools.at(i)), int(i));
    }

    void namesRoundTrip()
    {
        // The way back also proves that no two tools share a name, because a shared name could
        // lead back to only one of them.
        for (BuiltinTool tool : allBuiltinTools())
            QCOMPARE(builtinToolFromName(builtinToolName(tool)), std::optional(tool));
        // The lookup is exact: other capitals, a trailing space or an empty string give no tool.
        QCOMPARE(builtinToolFromName(QStringLiteral("Get_Datetime")), std::nullopt);
        QCOMPARE(builtinToolFromName(QStringLiteral("get_datetime ")), std::nullopt);
        QCOMPARE(builtinToolFromName(QString()), std::nullopt);
    }

    // Each of the 24 names is offered by exactly one builder, and builders offer nothing else.
    void buildersOfferEveryNameOnce()
    {
        QStringList offered;
        for (const AIToolDefinition &definition : everyDefinition())
            offered.append(definition.name);
        QStringList names;
        for (BuiltinTool tool : allBuiltinTools())
            names.append(builtinToolName(tool));
        // Builder order and enum order need not agree, so both are sorted. They stay lists rather
        // than sets, so that a name offered twice makes them unequal.
        offered.sort();
        names.sort();
        QCOMPARE(offered, names);
    }

    void onlyKbReadFileLineIsInteger()
    {
        const QList<AIToolDefinition> definitions = everyDefinition();
        int integers = 0;
        for (const AIToolDefinition &definition : definitions) {
            for (const auto &[name, property] : definition.inputSchema.properties) {
                const bool isLine = definition.name == QStringLiteral("kb_read_file") && name == QStringLiteral("line");
                const QString where = definition.name + u'.' + name;
                QVERIFY2(property.type == (isLine ? QStringLiteral("integer") : QStringLiteral("string")),
                         qPrintable(where + QStringLiteral(" is ") + property.type));
                integers += isLine;
            }
        }
        // The count proves that the line property exists; without it, a catalogue with nothing but
        // string properties would pass the loop.
        QCOMPARE(integers, 1);
        for (const char *tool : {"frappe_list", "airtable_list_records", "linear_search_issues"}) {
            const AIToolDefinition *definition = find(definitions, QString::fromLatin1(tool));
            QVERIFY(definition);
            // Looks at the JSON form as well. A missing property turns into an empty object and
            // then an empty string, which fails the comparison.
            const QJsonObject limit = toJson(definition->inputSchema)
                                          .value(QStringLiteral("properties"))
                                          .toObject()
                                          .value(QStringLiteral("limit"))
                                          .toObject();
            QCOMPARE(limit.value(QStringLiteral("type")).toString(), QStringLiteral("string"));
        }
    }
};

QTEST_GUILESS_MAIN(TestToolCatalogue)
#include "tst_toolcatalogue.moc"
