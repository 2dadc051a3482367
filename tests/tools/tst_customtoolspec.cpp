/*
 * Checks the custom tool specification: its defaults, its strict JSON reading and writing, the
 * schema it offers to the model, and its validation messages. Two helpers feed the cases: one
 * builds parameters with predictable descriptions, the other alters one member of the JSON fixture
 * so that a rejected file can be traced to that member. Table-driven tests take their rows from
 * the function of the same name ending in `_data`, which Qt Test runs first. The tests share no
 * mutable state, so each can run alone or in another order.
 */
#include "builtintool.h"
#include "customtoolspec.h"
#include "jsoncoding.h"
#include "testdata.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

using Method = CustomToolSpec::HTTPMethod;
using Type = CustomToolSpec::ParamType;

// Built from the list of built-in tools rather than written out here, so the collision check in
// `validate()` follows that list when a tool is added or renamed.
QSet<QString> builtinNames()
{
    QSet<QString> names;
    for (BuiltinTool tool : allBuiltinTools())
        names.insert(builtinToolName(tool));
    return names;
}

// The description is derived from the name, e.g. "About order" for "order". The schemas expected
// in `toolDefinition_data()` spell out that text, so changing the prefix here breaks them.
CustomToolSpec::Parameter parameter(const QString &name, bool required = true, Type type = Type::string)
{
    CustomToolSpec::Parameter p;
    p.name = name;
    p.type = type;
    p.description = QStringLiteral("About ") + name;
    p.required = required;
    return p;
}

// The fixture's first tool with one field replaced: `key` set to `value`, or removed when
// `value` is undefined.
QByteArray fixtureWith(const QString &key, const QJsonValue &value)
{
    // The fixture has to be a JSON array whose first element is an object. The tools after the
    // first pass through unchanged, so the result still holds a complete list.
    QJsonArray tools = QJsonDocument::fromJson(TestData::read(QStringLiteral("tools/custom_tools.json"))).array();
    QJsonObject first = tools.at(0).toObject();
    if (value.isUndefined())
        first.remove(key);
    else
        first.insert(key, value);
    // `first` is a copy of the array element, so the change reaches the output only once it is
    // stored back.
    tools[0] = first;
    return QJsonDocument(tools).toJson();
}

}  // namespace

// Qt Test finds the tests through the private slots, so a new test has to be declared in that
// section to be run.
class TestCustomToolSpec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aNewToolHasTheEditorsDefaults()
    {
        const CustomToolSpec spec;
        // The id is made on construction: it is not null here, and a second default-constructed
        // tool below must get a different one.
        QVERIFY(!spec.id.isNull());
        QCOMPARE(spec.method, Method::get);
        QCOMPARE(spec.timeoutSeconds, qint64(20));
        QVERIFY(spec.enabled);
        QVERIFY(!spec.bodyTemplate && !spec.responseJsonPath);
        QVERIFY(spec.headers.isEmpty() && spec.parameters.isEmpty());
        QVERIFY(CustomToolSpec::Parameter().required);
        QCOMPARE(CustomToolSpec::Parameter().type, Type::string);
        QVERIFY(CustomToolSpec().id != spec.id);

        QStringList methods;
        for (Method method : CustomToolSpec::allMethods())
            methods.append(CustomToolSpec::rawValue(method));
        // List comparison is sensitive to order, so this pins the sequence of the methods as well
        // as their spelling. The same holds for the parameter types below.
        QCOMPARE(methods, (QStringList{"GET", "POST", "PUT", "PATCH", "DELETE"}));
        QStringList types;
        for (Type type : CustomToolSpec::allParamTypes())
            types.append(CustomToolSpec::rawValue(type));
        QCOMPARE(types, (QStringList{"string", "number", "boolean"}));
    }

    // The file as the store writes it reads back to the same tools, and writes back to the same
    // JSON: optional members left out when absent, ids in upper case.
    void theFileReadsAndWritesBack()
    {
        const QByteArray bytes = TestData::read(QStringLiteral("tools/custom_tools.json"));
        const std::optional<QList<CustomToolSpec>> specs = CustomToolSpec::listFromBytes(bytes);
        QVERIFY(specs);
        QCOMPARE(specs->size(), 2);
        const CustomToolSpec &order = specs->at(0);
        QCOMPARE(order.name, QStringLiteral("lookup_order"));
        QCOMPARE(order.id, QUuid(QStringLiteral("9D1C2B3A-4E5F-4A6B-8C7D-0E1F2A3B4C5D")));
        QCOMPARE(order.method, Method::get);
        QCOMPARE(order.headers.size(), 2);
        // Reading keeps the secret placeholder as literal text; nothing is substituted at this
        // stage.
        QCOMPARE(order.headers.at(0).value, QStringLiteral("Bearer {{secret:SHOP_TOKEN}}"));
        QCOMPARE(order.parameters.at(1).type, Type::boolean);
        QVERIFY(!order.parameters.at(1).required);
        QVERIFY(!order.bodyTemplate);
        QCOMPARE(order.responseJsonPath, QStringLiteral("data.order"));
        const CustomToolSpec &note = specs->at(1);
        QCOMPARE(note.method, Method::post);
        // The braces of the template's placeholders and those of the JSON around them come through
        // reading untouched.
        QCOMPARE(note.bodyTemplate, QStringLiteral("{\"text\": \"{text}\", \"priority\": {priority}}"));
        QVERIFY(!note.responseJsonPath);
        QCOMPARE(note.timeoutSeconds, qint64(45));
        QVERIFY(!note.enabled);

        // Comparing parsed documents ignores white space and the order of members within an
        // object, but still catches a missing, added or changed member and a changed order of list
        // elements.
        QCOMPARE(QJsonDocument(toJson(*specs)), QJsonDocument::fromJson(bytes));
        // The second round goes through encoded bytes and compares the specifications themselves,
        // so a field lost on either the reading or the writing side shows up.
        QCOMPARE(CustomToolSpec::listFromBytes(JsonCoding::encode(toJson(*specs))), specs);
    }

    // No defaults when reading: one missing or mistyped member makes the whole file unreadable.
    void strictReading_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QTest::newRow("without enabled") << fixtureWith("enabled", QJsonValue::Undefined) << false;
        QTest::newRow("without headers") << fixtureWith("headers", QJsonValue::Undefined) << false;
        QTest::newRow("method in lower case") << fixtureWith("method", "get") << false;
        QTest::newRow("method OPTIONS") << fixtureWith("method", "OPTIONS") << false;
        QTest::newRow("time-out as text") << fixtureWith("timeoutSeconds", "20") << false;
        // 2.5 is a valid JSON number, but the time-out is a whole number of seconds, so it is
        // refused rather than rounded.
        QTest::newRow("time-out with a fraction") << fixtureWith("timeoutSeconds", 2.5) << false;
        // No conversion between JSON types: 1 does not count as true, just as "20" above does not
        // count as 20.
        QTest::newRow("enabled as a number") << fixtureWith("enabled", 1) << false;
        QTest::newRow("id not a UUID") << fixtureWith("id", "order-1") << false;
        // The parameter object is complete and differs from a readable one in its type alone:
        // "integer" is not among string, number and boolean. An error inside a nested list thus
        // fails the whole file too.
        QTest::newRow("parameter of type integer")
            << fixtureWith("parameters",
                           QJsonArray{QJsonObject{{"id", "1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5E"},
                                                  {"name", "order"},
                                                  {"type", "integer"},
                                                  {"description", ""},
                                                  {"required", true}}})
            << false;
        QTest::newRow("header without value") << fixtureWith(
            "headers", QJsonArray{QJsonObject{{"id", "0B7E3C52-8D4E-4F0A-9C61-2F1D0E5A7B11"}, {"name", "Accept"}}})
                                              << false;
        QTest::newRow("an object, not a list") << QByteArray("{\"tools\":[]}") << false;
        QTest::newRow("not JSON") << QByteArray("[{\"id\":") << false;

        // The remaining rows mark the limits of the strictness: these files have to stay readable.
        QTest::newRow("an unknown member") << fixtureWith("icon", "cart") << true;
        QTest::newRow("id in lower case") << fixtureWith("id", "9d1c2b3a-4e5f-4a6b-8c7d-0e1f2a3b4c5d") << true;
        // An empty list is a successful read with no tools, which callers can tell apart from the
        // empty optional returned for an unreadable file.
        QTest::newRow("empty list") << QByteArray("[]") << true;
    }
    void strictReading()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        const std::optional<QList<CustomToolSpec>> specs = CustomToolSpec::listFromBytes(bytes);
        QCOMPARE(CustomToolSpec::listFromBytes(bytes).has_value(), readable);
    }

    // An optional member may be given as an explicit null. It reads like a missing one, and
    // writing then leaves the member out instead of repeating the null.
    void nullReadsAsAbsent()
    {
        // A null value is not an undefined one, so `fixtureWith()` inserts it here rather than
        // removing the key.
        QJsonArray tools = QJsonDocument::fromJson(fixtureWith("responseJsonPath", QJsonValue::Null)).array();
        QJsonObject first = tools.at(0).toObject();
        first.insert("bodyTemplate", QJsonValue::Null);
        tools[0] = first;
        const auto specs = CustomToolSpec::listFromBytes(QJsonDocument(tools).toJson());
        QVERIFY(specs);
        QVERIFY(!specs->first().bodyTemplate);
        QVERIFY(!specs->first().responseJsonPath);
        QVERIFY(!toJson(specs->first()).contains("bodyTemplate"));
    }

    // The expected schemas are compact JSON with the members in alphabetical order, because
    // `QJsonObject` keeps its keys sorted. A new row has to follow that form, as the comparison is
    // made on bytes.
    void toolDefinition_data()
    {
        QTest::addColumn<QList<CustomToolSpec::Parameter>>("parameters");
        QTest::addColumn<QByteArray>("schema");
        QTest::newRow("no parameters")
            << QList<CustomToolSpec::Parameter>()
            << QByteArray(R"({"additionalProperties":false,"properties":{},"required":[],"type":"object"})");
        // "history" comes before "order" in the properties although it is declared second. Being
        // optional, it is described there but does not appear in the required list.
        QTest::newRow("one required, one optional")
            << QList<CustomToolSpec::Parameter>{parameter("order"), parameter("history", false, Type::boolean)}
            << QByteArray(R"({"additionalProperties":false,"properties":{"history":{"description":"About history",)"
                          R"("type":"boolean"},"order":{"description":"About order","type":"string"}},)"
                          R"("required":["order"],"type":"object"})");
        CustomToolSpec::Parameter later = parameter("n", true, Type::number);
        later.description = QStringLiteral(" later ");
        // The later "n" replaces the earlier one in the properties, giving type number and the
        // description " later " with its spaces. The required list still gets one entry per
        // parameter, hence "n" twice. Empty names appear in neither place, whether required or
        // optional.
        QTest::newRow("a name twice, empty names left out")
            << QList<CustomToolSpec::Parameter>{parameter("n"), parameter(""), later, parameter("", false)}
            << QByteArray(R"({"additionalProperties":false,"properties":{"n":{"description":" later ",)"
                          R"("type":"number"}},"required":["n","n"],"type":"object"})");
    }
    void toolDefinition()
    {
        QFETCH(QList<CustomToolSpec::Parameter>, parameters);
        QFETCH(QByteArray, schema);
        CustomToolSpec spec;
        spec.name = QStringLiteral("lookup_order");
        spec.description = QStringLiteral(" Looks up an order. ");
        spec.parameters = parameters;
        const AIToolDefinition definition = spec.toolDefinition();
        QCOMPARE(definition.name, spec.name);
        // The description is passed on with its leading and trailing spaces; nothing is trimmed on
        // the way.
        QCOMPARE(definition.description, spec.description);
        QCOMPARE(QJsonDocument(toJson(definition.inputSchema)).toJson(QJsonDocument::Compact), schema);
    }

    // The expected messages are compared as an ordered list, so each row fixes the order of the
    // checks too: name, description, URL, parameters, body, time-out. A row with an empty list
    // stands for a valid tool.
    void validate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("body");  // a null text: no body template
        QTest::addColumn<qint64>("timeout");
        QTest::addColumn<QStringList>("messages");

        const QString url = QStringLiteral("https://shop.example.com/orders/{order}");
        const QStringList one{QStringLiteral("order")};
        const QString pattern = QStringLiteral(
            "Name must start with a lowercase letter and contain only lowercase letters, digits, and underscores.");
        const QString length = QStringLiteral("Name must be 64 characters or fewer.");
        const QString description
            = QStringLiteral("Description is required \u2014 the model uses it to decide when to call the tool.");
        const QString timeout = QStringLiteral("Timeout must be between 1 and 120 seconds.");

        QTest::newRow("valid") << "lookup_order"
                               << "Looks up an order." << url << one << "GET" << QString() << qint64(20)
                               << QStringList();
        // The tool's own name is not in the list of other names handed to `validate()`, so it does
        // not collide with itself. The row also covers the upper time-out limit of 120 and a body
        // on POST.
        QTest::newRow("re-saved under its own name") << "lookup_order"
                                                     << "x" << url << one << "POST"
                                                     << "{}" << qint64(120) << QStringList();
        // An empty name gives one message, without the pattern message on top, and an empty URL is
        // reported as missing rather than malformed. A description of white space alone counts as
        // empty.
        QTest::newRow("empty name, other steps still run")
            << ""
            << " \n\t "
            << "" << one << "GET" << QString() << qint64(0)
            << QStringList{"Name is required.", description, "URL is required.", timeout};
        // "Lookup_" has 7 characters, and 63 more make 70, above the limit of 64. The capital
        // breaks the pattern as well, and both faults are reported, the pattern first.
        QTest::newRow("70 characters with a capital")
            << QStringLiteral("Lookup_") + QString(63, u'x') << "d" << url << one << "GET" << QString() << qint64(1)
            << QStringList{pattern, length};
        QTest::newRow("exactly 64 characters")
            << QString(64, u'a') << "d" << url << one << "GET" << QString() << qint64(1) << QStringList();
        // Three faults in one name still give a single pattern message.
        QTest::newRow("leading digit, hyphen, trailing line break")
            << "1-lookup\n"
            << "d" << url << one << "GET" << QString() << qint64(1) << QStringList{pattern};
        QTest::newRow("a built-in name") << "calculate"
                                         << "d" << url << one << "GET" << QString() << qint64(1)
                                         << QStringList{"Name collides with a built-in tool."};
        // "file_note" is the one name that `validate()` below passes as belonging to another tool.
        QTest::newRow("another tool's name") << "file_note"
                                             << "d" << url << one << "GET" << QString() << qint64(1)
                                             << QStringList{"Another custom tool already uses this name."};
        QTest::newRow("a malformed URL") << "lookup_order"
                                         << "d"
                                         << "http://shop example.com/orders" << one << "GET" << QString() << qint64(1)
                                         << QStringList{"URL looks malformed."};
        // The host contains the same space as in the row above, but with a placeholder in the
        // template no malformed message is given.
        QTest::newRow("braces are never malformed")
            << "lookup_order"
            << "d"
            << "http://shop example.com/{order}" << one << "GET" << QString() << qint64(1) << QStringList();
        // Empty names count as duplicates of each other, yet they bring no message about an
        // invalid name.
        QTest::newRow("two empty parameter names") << "lookup_order"
                                                   << "d" << url << QStringList{"", ""} << "GET" << QString()
                                                   << qint64(1) << QStringList{"Parameter names must be unique."};
        // The repeated "_ok" gives one uniqueness message, ahead of the messages for single names,
        // which follow in parameter order. A leading underscore and a capital are allowed here,
        // unlike in the tool's own name.
        QTest::newRow("parameter names") << "lookup_order"
                                         << "d" << url
                                         << QStringList{"_ok", "Upper", "9lives", "has-hyphen", "has space", "_ok"}
                                         << "GET" << QString() << qint64(1)
                                         << QStringList{"Parameter names must be unique.",
                                                        "Parameter '9lives' has an invalid name.",
                                                        "Parameter 'has-hyphen' has an invalid name.",
                                                        "Parameter 'has space' has an invalid name."};
        // The body is an empty but non-null string, so the template is set, and a GET still passes
        // with it.
        QTest::newRow("GET with an empty body") << "lookup_order"
                                                << "d" << url << one << "GET"
                                                << "" << qint64(1) << QStringList();
        QTest::newRow("DELETE with a body") << "lookup_order"
                                            << "d" << url << one << "DELETE"
                                            << "{}" << qint64(1) << QStringList{"DELETE requests cannot have a body."};
        QTest::newRow("time-out below") << "lookup_order"
                                        << "d" << url << one << "GET" << QString() << qint64(-5)
                                        << QStringList{timeout};
        // Together with the rows using 0, 1 and 120, this pins the range at both ends: 1 and 120
        // pass, 0 and 121 do not.
        QTest::newRow("time-out above") << "lookup_order"
                                        << "d" << url << one << "GET" << QString() << qint64(121)
                                        << QStringList{timeout};
    }
    void validate()
    {
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, url);
        QFETCH(QStringList, parameters);
        QFETCH(QString, method);
        QFETCH(QString, body);
        QFETCH(qint64, timeout);
        QFETCH(QStringList, messages);
        CustomToolSpec spec;
        spec.name = name;
        spec.description = description;
        spec.urlTemplate = url;
        for (const QString &parameterName : std::as_const(parameters))
            spec.parameters.append(parameter(parameterName));
        // The optional is dereferenced without a check, so each row must name a method in the
        // exact spelling that `methodFromRawValue()` accepts.
        spec.method = *CustomToolSpec::methodFromRawValue(method);
        // A null string leaves the template unset, while an empty one sets it to empty text.
        // Testing with `isEmpty()` instead would merge the two cases and make the row for GET with
        // an empty body pointless.
        if (!body.isNull())
            spec.bodyTemplate = body;
        spec.timeoutSeconds = timeout;
        QCOMPARE(spec.validate({QStringLiteral("file_note")}, builtinNames()), messages);
    }
};

// This main function creates a core application without a GUI, so the tests run without a display.
// The include after it brings in the generated meta-object code, needed because the `Q_OBJECT`
// class is defined in a source file.
QTEST_GUILESS_MAIN(TestCustomToolSpec)
#include "tst_customtoolspec.moc"
