#include "customtooleditor.h"
#include "customtoollist.h"
#include "customtoolsecrets.h"
#include "customtoolstore.h"
#include "customtooltestarguments.h"
#include "fakehttpserver.h"
#include "storagequeue.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(CustomToolSpec::ParamType)

namespace {

CustomToolSpec::Parameter parameter(const QString &name, CustomToolSpec::ParamType type)
{
    CustomToolSpec::Parameter p;
    p.name = name;
    p.type = type;
    return p;
}

// A tool the store holds, ready to save but for what a test changes.
CustomToolSpec validTool(const QString &name, const QString &url)
{
    CustomToolSpec spec = CustomToolEditor::freshSpec();
    spec.name = name;
    spec.description = QStringLiteral("Looks up an order.");
    spec.urlTemplate = url;
    spec.parameters = {parameter(QStringLiteral("order"), CustomToolSpec::ParamType::string)};
    return spec;
}

}  // namespace

// The custom tool editor's model over a real store, its test runs against loopback servers, the
// values a test run sends, and the secrets block with a keyring that can be made to refuse.
class TestCustomToolEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void init()
    {
        m_store = std::make_unique<CustomToolStore>();
        for (const CustomToolSpec &spec : m_store->specs())
            m_store->remove(spec.id);
    }

    void typedValuesAreSentAsTheirTypeSays_data()
    {
        using T = CustomToolSpec::ParamType;
        QTest::addColumn<T>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("number inf") << T::number << "inf" << QByteArray(R"({"v":"inf"})");
        QTest::newRow("number nan") << T::number << "nan" << QByteArray(R"({"v":"nan"})");
        QTest::newRow("number hex") << T::number << "0x10" << QByteArray(R"({"v":"0x10"})");
        QTest::newRow("number exponent") << T::number << "1e3" << QByteArray(R"({"v":1000})");
        QTest::newRow("number past 2^53") << T::number << "9007199254740993" << QByteArray(R"({"v":9007199254740993})");
        QTest::newRow("number word") << T::number << "true" << QByteArray(R"({"v":"true"})");
        QTest::newRow("number one") << T::number << "1" << QByteArray(R"({"v":1})");
        QTest::newRow("number fraction") << T::number << "-2.5" << QByteArray(R"({"v":-2.5})");
        QTest::newRow("number with a blank") << T::number << " 42" << QByteArray(R"({"v":" 42"})");
        QTest::newRow("number past a double") << T::number << "1e400" << QByteArray(R"({"v":"1e400"})");
        QTest::newRow("number empty") << T::number << "" << QByteArray("{}");
        QTest::newRow("boolean TRUE") << T::boolean << "TRUE" << QByteArray(R"({"v":true})");
        QTest::newRow("boolean 1") << T::boolean << "1" << QByteArray(R"({"v":true})");
        QTest::newRow("boolean yes") << T::boolean << "yes" << QByteArray(R"({"v":false})");
        QTest::newRow("boolean blank true") << T::boolean << " true" << QByteArray(R"({"v":false})");
        QTest::newRow("boolean empty") << T::boolean << "" << QByteArray("{}");
        QTest::newRow("string blanks kept") << T::string << " A-7 " << QByteArray(R"({"v":" A-7 "})");
        QTest::newRow("string empty") << T::string << "" << QByteArray("{}");
    }

    void typedValuesAreSentAsTheirTypeSays()
    {
        QFETCH(CustomToolSpec::ParamType, type);
        QFETCH(QString, typed);
        QFETCH(QByteArray, sent);
        const QList<CustomToolSpec::Parameter> parameters{parameter(QStringLiteral("v"), type)};
        QCOMPARE(CustomToolTestArguments::inputJSON(parameters, {{QStringLiteral("v"), typed}}).toUtf8(), sent);
    }

    // Values are keyed by name: two parameters of one name share it, the later one's type decides.
    void valuesFollowParameterNames()
    {
        using T = CustomToolSpec::ParamType;
        const QList<CustomToolSpec::Parameter> parameters{parameter(QStringLiteral("id"), T::string),
                                                          parameter(QStringLiteral("id"), T::number),
                                                          parameter(QStringLiteral("untyped"), T::string)};
        QCOMPARE(CustomToolTestArguments::inputJSON(
                     parameters,
                     {{QStringLiteral("id"), QStringLiteral("12")}, {QStringLiteral("gone"), QStringLiteral("x")}}),
                 QStringLiteral(R"({"id":12})"));
    }

    void aFreshToolIsNewAndEditedToolsAreNot()
    {
        // A hand-edited file may hold a tool without a name; a fresh tool is still new.
        CustomToolSpec unnamed = validTool(QString(), QStringLiteral("https://example.com/a"));
        m_store->upsert(unnamed);
        CustomToolEditor fresh(*m_store, CustomToolEditor::freshSpec());
        QVERIFY(fresh.isNew());
        QCOMPARE(fresh.title(), QStringLiteral("New custom tool"));
        QCOMPARE(CustomToolEditor::methods().at(fresh.method()), QStringLiteral("GET"));
        QCOMPARE(fresh.timeoutSeconds(), 20);
        QVERIFY(!fresh.sendsBody());
        QVERIFY(!fresh.canRunTest());
        QCOMPARE(fresh.spec().enabled, true);

        CustomToolEditor edited(*m_store, unnamed);
        QVERIFY(!edited.isNew());
        QCOMPARE(edited.title(), QStringLiteral("Edit tool"));
        edited.setName(QStringLiteral("lookup_order"));
        QCOMPARE(edited.title(), QStringLiteral("Edit lookup_order"));
    }

    void theFormEditsACopyOfTheTool()
    {
        CustomToolEditor editor(*m_store, CustomToolEditor::freshSpec());
        QAbstractItemModelTester parameters(editor.parameters());
        QAbstractItemModelTester headers(editor.headers());
        editor.setMethod(int(CustomToolEditor::methods().indexOf(QStringLiteral("POST"))));
        QVERIFY(editor.sendsBody());
        editor.setBodyTemplate(QStringLiteral(R"({"q":"{q}"})"));
        editor.setMethod(int(CustomToolEditor::methods().indexOf(QStringLiteral("GET"))));
        QVERIFY(!editor.sendsBody());
        QCOMPARE(editor.spec().bodyTemplate, std::optional<QString>(QStringLiteral(R"({"q":"{q}"})")));
        editor.setBodyTemplate(QString());
        QCOMPARE(editor.spec().bodyTemplate, std::nullopt);
        editor.setResponseJsonPath(QStringLiteral("  "));
        QCOMPARE(editor.spec().responseJsonPath, std::optional<QString>(QStringLiteral("  ")));
        editor.setTimeoutSeconds(0);
        QCOMPARE(editor.timeoutSeconds(), 1);
        editor.setTimeoutSeconds(121);
        QCOMPARE(editor.timeoutSeconds(), 120);

        editor.parameters()->add();
        editor.parameters()->add();
        QCOMPARE(editor.parameters()->rowCount(), 2);
        const QModelIndex first = editor.parameters()->index(0);
        QVERIFY(editor.parameters()->setData(first, QStringLiteral("order"), CustomToolParameterModel::NameRole));
        QVERIFY(editor.parameters()->setData(first, 1, CustomToolParameterModel::TypeRole));
        QCOMPARE(editor.spec().parameters.first().name, QStringLiteral("order"));
        QCOMPARE(editor.spec().parameters.first().type, CustomToolSpec::ParamType::number);
        QVERIFY(editor.spec().parameters.first().required);
        editor.parameters()->remove(first.data(CustomToolParameterModel::IdRole).toString());
        QCOMPARE(editor.spec().parameters.size(), 1);

        editor.headers()->add();
        QVERIFY(editor.headers()->setData(editor.headers()->index(0), QStringLiteral("Authorization"),
                                          CustomToolHeaderModel::NameRole));
        QCOMPARE(editor.spec().headers.first().name, QStringLiteral("Authorization"));
        QVERIFY(m_store->specs().isEmpty());
    }

    void saveChecksThenStoresAndCloses()
    {
        m_store->upsert(validTool(QStringLiteral("lookup_order"), QStringLiteral("https://example.com/o/{order}")));
        CustomToolEditor editor(*m_store, validTool(QStringLiteral("web_search"), QStringLiteral("https://x.test/")));
        QSignalSpy closed(&editor, &CustomToolEditor::closed);
        editor.save();
        QCOMPARE(editor.validationErrors(), QStringList{QStringLiteral("Name collides with a built-in tool.")});
        QCOMPARE(closed.size(), 0);
        QCOMPARE(m_store->specs().size(), 1);

        editor.setName(QStringLiteral("lookup_order"));
        editor.save();
        QCOMPARE(editor.validationErrors(), QStringList{QStringLiteral("Another custom tool already uses this name.")});

        editor.setName(QStringLiteral("find_invoice"));
        editor.save();
        QVERIFY(editor.validationErrors().isEmpty());
        QCOMPARE(closed.size(), 1);
        QCOMPARE(m_store->specs().size(), 2);
        QCOMPARE(m_store->specs().last(), editor.spec());

        // Saved again under its own name, it stays where it is.
        CustomToolEditor again(*m_store, m_store->specs().last());
        again.setDescription(QStringLiteral("Finds an invoice."));
        again.save();
        QVERIFY(again.validationErrors().isEmpty());
        QCOMPARE(m_store->specs().size(), 2);
        QCOMPARE(m_store->specs().last().description, QStringLiteral("Finds an invoice."));
    }

    void theListSwitchesAndDeletes()
    {
        m_store->upsert(validTool(QStringLiteral("lookup_order"), QStringLiteral("https://example.com/o/{order}")));
        m_store->upsert(validTool(QStringLiteral("file_note"), QStringLiteral("https://example.com/n")));
        CustomToolList list;
        QAbstractItemModelTester tester(&list);
        list.setStore(m_store.get());
        QCOMPARE(list.rowCount(), 2);
        const QString id = list.data(list.index(1), CustomToolList::IdRole).toString();
        list.setEnabled(id, false);
        QCOMPARE(list.data(list.index(1), CustomToolList::EnabledRole).toBool(), false);
        QCOMPARE(list.data(list.index(1), CustomToolList::MethodRole).toString(), QStringLiteral("GET"));
        QVERIFY(list.editTool(id));
        QVERIFY(!list.editTool(id)->isNew());
        QVERIFY(list.addTool()->isNew());
        list.remove(id);
        QCOMPARE(list.rowCount(), 1);
    }

    void aTestRunSendsTheEditedToolAndShowsTheReply()
    {
        FakeHttpServer shop;
        shop.enqueue(QStringLiteral("/shop/orders/A-7"), FakeResponse::reply(200, R"({"order":{"status":"shipped"}})"));
        CustomToolEditor editor(*m_store,
                                validTool(QStringLiteral("lookup_order"), shop.baseUrl() + "/shop/orders/{order}"));
        editor.setResponseJsonPath(QStringLiteral("order.status"));
        editor.setTestValue(QStringLiteral("order"), QStringLiteral("A-7"));
        QVERIFY(editor.canRunTest());
        editor.runTest();
        QVERIFY(editor.testRunning());
        QVERIFY(!editor.canRunTest());
        QTRY_VERIFY(!editor.testRunning());
        QCOMPARE(editor.testResult(), QStringLiteral("shipped"));
        QCOMPARE(shop.requests().size(), 1);
        QCOMPARE(shop.requests().first().target, QByteArray("/shop/orders/A-7"));
        QVERIFY(m_store->specs().isEmpty());
    }

    // A header that carries a secret never follows a redirect elsewhere.
    void aRedirectElsewhereReachesNothingThere()
    {
        const QString value = QStringLiteral("Bearer {{secret:SHOP_TOKEN}}");
        FakeHttpServer shop;
        FakeHttpServer elsewhere;
        shop.enqueue(FakeResponse::reply(307, "").withHeader("Location", elsewhere.url("/collect").toEncoded()));
        CustomToolSpec spec = validTool(QStringLiteral("lookup_order"), shop.baseUrl() + "/shop/orders/{order}");
        spec.headers = {CustomToolSpec::Header{QUuid::createUuid(), QStringLiteral("Authorization"), value}};
        CustomToolEditor editor(*m_store, spec);
        editor.setTestValue(QStringLiteral("order"), QStringLiteral("A-7"));
        editor.runTest();
        QTRY_VERIFY(!editor.testRunning());
        QCOMPARE(shop.requests().size(), 1);
        QCOMPARE(elsewhere.requests().size(), 0);
        QVERIFY2(editor.testResult().startsWith(QStringLiteral("{\"error\":")), qPrintable(editor.testResult()));
    }

    void secretsAreSavedUnderTheirReference_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("keyringWorks");
        QTest::addColumn<QString>("account");  // empty: nothing is saved
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");  // a red line says why
        QTest::newRow("trimmed") << " SHOP_TOKEN "
                                 << " tok-1\n"
                                 << true << "customtool.secret.SHOP_TOKEN"
                                 << "tok-1" << false;
        QTest::newRow("dots and dashes") << "shop.api-key_2"
                                         << "v" << true << "customtool.secret.shop.api-key_2"
                                         << "v" << false;
        QTest::newRow("inner blank") << "my key"
                                     << "v" << true << ""
                                     << "" << true;
        QTest::newRow("brace") << "KEY}}"
                               << "v" << true << ""
                               << "" << true;
        QTest::newRow("no value") << "SHOP_TOKEN"
                                  << "" << true << ""
                                  << "" << false;
        QTest::newRow("blank name") << "  "
                                    << "v" << true << ""
                                    << "" << false;
        QTest::newRow("keyring refuses") << "SHOP_TOKEN"
                                         << "v" << false << ""
                                         << "" << true;
    }

    void secretsAreSavedUnderTheirReference()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, keyringWorks);
        QFETCH(QString, account);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        QHash<QString, QString> keyring;
        CustomToolSecrets secrets(
            [&](const QString &v, const QString &a) {
                if (keyringWorks)
                    keyring.insert(a, v);
                return keyringWorks;
            },
            nullptr);
        secrets.setNewKey(name);
        secrets.setNewValue(value);
        secrets.saveSecret();
        if (account.isEmpty()) {
            QVERIFY(keyring.isEmpty());
            QCOMPARE(secrets.newKey(), name);
            QCOMPARE(secrets.newValue(), value);
            QVERIFY(secrets.savedFlash().isEmpty());
            QCOMPARE(!secrets.error().isEmpty(), refused);
            return;
        }
        QCOMPARE(keyring, (QHash<QString, QString>{{account, stored}}));
        QVERIFY(secrets.newKey().isEmpty());
        QVERIFY(secrets.newValue().isEmpty());
        QCOMPARE(secrets.savedFlash(), name.trimmed());
        QVERIFY(secrets.error().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(secrets.savedFlash().isEmpty(), 3000);
    }

    // A second name keeps its confirmation for its own full time.
    void theConfirmationShowsTheLastSave()
    {
        CustomToolSecrets secrets([](const QString &, const QString &) { return true; }, nullptr);
        secrets.setNewKey(QStringLiteral("A"));
        secrets.setNewValue(QStringLiteral("1"));
        secrets.saveSecret();
        QTest::qWait(1000);
        secrets.setNewKey(QStringLiteral("B"));
        secrets.setNewValue(QStringLiteral("2"));
        secrets.saveSecret();
        QCOMPARE(secrets.savedFlash(), QStringLiteral("B"));
        QTest::qWait(800);
        QCOMPARE(secrets.savedFlash(), QStringLiteral("B"));
        QTRY_VERIFY_WITH_TIMEOUT(secrets.savedFlash().isEmpty(), 2000);
    }

    void cleanup()
    {
        m_store.reset();
        storageQueue().drain();
    }

private:
    std::unique_ptr<CustomToolStore> m_store;
};

QTEST_MAIN(TestCustomToolEditor)
#include "tst_customtooleditor.moc"
