/*
 * Checks how the store turns settings values into key combinations and back. A combination is kept
 * as a JSON text under a prefixed key; a missing or unreadable value gives the name's default,
 * while a cleared one gives no combination at all. Each test starts from a deleted INI file and
 * works with one local name whose default is Ctrl+Shift+Space, so that combination in an
 * expectation usually means the fallback was taken.
 */
#include "keycombination.h"
#include "shortcutname.h"
#include "shortcutstore.h"

#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

// Lets the optional be a test data column and be fetched back from it by QFETCH.
Q_DECLARE_METATYPE(std::optional<KeyCombination>)

namespace {
// Default of the name below, and so the expected result in each row whose stored value is refused.
const KeyCombination ctrlShiftSpace{65, KeyCombination::Control | KeyCombination::Shift};
const ShortcutName togglePanel(QStringLiteral("togglePanel"), ctrlShiftSpace);

QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Velnora/Velnora.conf");
}
}  // namespace

class TestShortcutStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Done before the settings object opens the path, so that each data row starts with
        // nothing stored.
        QFile::remove(settingsPath());
        m_settings = std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
    }
    void cleanup()
    {
        m_settings.reset();
    }

    // Pairs a raw settings value with the combination the store should make of it. A value is
    // taken whole or not at all: one bad field discards the good one too.
    void storedValues_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::optional<KeyCombination>>("expected");
        const auto ctrlN = KeyCombination{57, KeyCombination::Control};
        QTest::newRow("absent: the default") << QVariant() << std::optional(ctrlShiftSpace);
        QTest::newRow("recorded") << QVariant(QStringLiteral("{\"carbonKeyCode\":57,\"carbonModifiers\":4}"))
                                  << std::optional(ctrlN);
        QTest::newRow("cleared") << QVariant(QString()) << std::optional<KeyCombination>();
        // 22 is 16 + 4 + 2. Only the 4, Control, is a modifier the store keeps, so the result
        // equals the recorded Ctrl+N above.
        QTest::newRow("lock bits dropped")
            << QVariant(QStringLiteral("{\"carbonKeyCode\":57,\"carbonModifiers\":22}")) << std::optional(ctrlN);
        QTest::newRow("not JSON: the default") << QVariant(QStringLiteral("ctrl+n")) << std::optional(ctrlShiftSpace);
        // The modifiers are valid here, but keycode 3 is refused and the default replaces the
        // whole value.
        QTest::newRow("keycode out of range")
            << QVariant(QStringLiteral("{\"carbonKeyCode\":3,\"carbonModifiers\":4}")) << std::optional(ctrlShiftSpace);
        // 57.5 is not cut down to 57; a keycode that is no whole number makes the value
        // unreadable.
        QTest::newRow("fraction") << QVariant(QStringLiteral("{\"carbonKeyCode\":57.5,\"carbonModifiers\":4}"))
                                  << std::optional(ctrlShiftSpace);
        // A missing modifier field is not read as "no modifiers", which would turn the entry into
        // a bare key.
        QTest::newRow("field missing") << QVariant(QStringLiteral("{\"carbonKeyCode\":57}"))
                                       << std::optional(ctrlShiftSpace);
        // A hand-edited INI line without quotes reads back as a list.
        QTest::newRow("unquoted list") << QVariant(
            QStringList{QStringLiteral("{\"carbonKeyCode\":57"), QStringLiteral("\"carbonModifiers\":4}")})
                                       << std::optional(ctrlN);
    }
    void storedValues()
    {
        QFETCH(QVariant, stored);
        QFETCH(std::optional<KeyCombination>, expected);
        // An invalid variant stands for an absent key, so nothing is written; storing it would
        // create the key.
        if (stored.isValid())
            m_settings->setValue(ShortcutStore::keyFor(togglePanel), stored);
        ShortcutStore store(m_settings.get());
        QCOMPARE(store.combination(togglePanel), expected);
    }

    void recordsUnderThePrefixAsJsonAndSurvivesARestart()
    {
        {
            // The inner scope ends the store and the spy before the settings they depend on are
            // destroyed.
            ShortcutStore store(m_settings.get());
            QSignalSpy changed(&store, &ShortcutStore::changed);
            store.setCombination(togglePanel, KeyCombination{45, KeyCombination::Control | KeyCombination::Alt});
            QCOMPARE(changed.count(), 1);
            // The signal carries the raw name, which tells a listener which shortcut to read
            // again.
            QCOMPARE(changed.first().first().toString(), QStringLiteral("togglePanel"));
        }
        // Destroying the QSettings writes its pending changes to the file, which the second object
        // then opens as a new start would.
        m_settings.reset();
        QSettings reread(settingsPath(), QSettings::IniFormat);
        // Pins the exact key and text, since files already written must stay readable. The 12 is
        // Control, 4, plus Alt, 8.
        QCOMPARE(reread.value(QStringLiteral("Velnora.shortcut.togglePanel")).toString(),
                 QStringLiteral("{\"carbonKeyCode\":45,\"carbonModifiers\":12}"));
        ShortcutStore store(&reread);
        QCOMPARE(store.combination(togglePanel), std::optional(KeyCombination{45, 12}));
    }

    void clearAndReset()
    {
        ShortcutStore store(m_settings.get());
        // Clearing leaves an entry behind that says "none", while reset() removes the entry. That
        // difference is what keeps a cleared shortcut from falling back to its default.
        store.setCombination(togglePanel, std::nullopt);
        QCOMPARE(store.combination(togglePanel), std::optional<KeyCombination>());
        QVERIFY(m_settings->contains(ShortcutStore::keyFor(togglePanel)));
        store.reset(togglePanel);
        QCOMPARE(store.combination(togglePanel), std::optional(ctrlShiftSpace));
        QVERIFY(!m_settings->contains(ShortcutStore::keyFor(togglePanel)));
        // With no default and nothing stored there is nothing to fall back on, so the result is
        // empty.
        const ShortcutName noDefault(QStringLiteral("pasteAsContext"));
        QCOMPARE(store.combination(noDefault), std::optional<KeyCombination>());
    }

    void unreadableValueIsKeptBesideBeforeItIsReplaced()
    {
        const QString key = ShortcutStore::keyFor(togglePanel);
        m_settings->setValue(key, QStringLiteral("garbage"));
        ShortcutStore store(m_settings.get());
        // The new combination equals the default, which the store already returned for the
        // garbage, yet the write still has to save the old text first.
        store.setCombination(togglePanel, ctrlShiftSpace);
        QStringList kept;
        // The end of the backup key is not fixed, so it is searched for by its prefix. Exactly one
        // copy is expected, holding the old text unchanged.
        for (const QString &k : m_settings->allKeys()) {
            if (k.startsWith(key + QStringLiteral(".unreadable-")))
                kept << k;
        }
        QCOMPARE(kept.size(), 1);
        QCOMPARE(m_settings->value(kept.first()).toString(), QStringLiteral("garbage"));
        QCOMPARE(store.combination(togglePanel), std::optional(ctrlShiftSpace));
    }

    void modifierText_data()
    {
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0u << QString();
        QTest::newRow("ctrl shift") << quint32(KeyCombination::Shift | KeyCombination::Control)
                                    << QStringLiteral("Ctrl+Shift+");
        // The order is fixed as Ctrl, Alt, Shift, Meta, however the bits were combined, and the
        // trailing plus lets a key name follow directly.
        QTest::newRow("all four") << KeyCombination::modifierMask << QStringLiteral("Ctrl+Alt+Shift+Meta+");
    }
    void modifierText()
    {
        QFETCH(quint32, modifiers);
        QFETCH(QString, text);
        // The outer parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        QCOMPARE((KeyCombination{65, modifiers}.modifierText()), text);
    }

private:
    std::unique_ptr<QSettings> m_settings;
};

// Settings and signals need only a core application, so this test runs without a display.
QTEST_GUILESS_MAIN(TestShortcutStore)
#include "tst_shortcutstore.moc"
