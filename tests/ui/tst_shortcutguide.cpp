#include "globalshortcutservice.h"
#include "shortcutguide.h"
#include "shortcutlistmodel.h"
#include "shortcutnames.h"
#include "shortcutsectionmodel.h"
#include "shortcutstore.h"

#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {
// X11 keycodes (evdev keymap).
constexpr quint32 jKey = 44;
constexpr quint32 escapeKey = 9;
constexpr quint32 f5Key = 71;
constexpr quint32 controlKey = 37;

// A desktop that grants every grab and remembers what it holds.
class GrantingBackend : public GlobalHotKeyBackend {
public:
    QList<KeyCombination> held;

    bool isSupported() const override
    {
        return true;
    }
    GrabResult grab(const KeyCombination &combination) override
    {
        held.append(combination);
        return {true, {}};
    }
    void ungrab(const KeyCombination &combination) override
    {
        held.removeOne(combination);
    }
};

// The key text a list shows on the line with that label; "(no line)" without one.
QString keysOnLine(const ShortcutSectionModel &sections, const QString &label)
{
    for (const ShortcutSectionModel::Section &section : sections.sections()) {
        const ShortcutListModel &lines = *section.lines;
        for (int row = 0; row < lines.rowCount(); ++row) {
            const QModelIndex index = lines.index(row);
            if (lines.data(index, ShortcutListModel::LabelRole).toString() == label)
                return lines.data(index, ShortcutListModel::KeysRole).toString();
        }
    }
    return QStringLiteral("(no line)");
}
}  // namespace

// The shortcuts as the cheat sheet and the Shortcuts page show and record them, over a real store
// and the global shortcut service.
class TestShortcutGuide : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/Velnora/Velnora.conf");
        QFile::remove(path);
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        m_store = std::make_unique<ShortcutStore>(m_settings.get());
        auto backend = std::make_unique<GrantingBackend>();
        m_backend = backend.get();
        m_service = std::make_unique<GlobalShortcutService>(m_store.get(), std::move(backend));
        m_service->onKeyUp(ShortcutNames::togglePanel(), this, [] {});
        m_guide = std::make_unique<ShortcutGuide>();
        m_guide->setShortcuts(m_store.get(), m_service.get());
    }

    void cleanup()
    {
        m_guide.reset();
        m_service.reset();
        m_store.reset();
        m_settings.reset();
    }

    void theListsHoldTheirLinesInOrder()
    {
        const auto titles = [](const ShortcutSectionModel &model) {
            QStringList titles;
            for (const ShortcutSectionModel::Section &section : model.sections())
                titles << section.title + QLatin1Char('/') + QString::number(section.lines->rowCount());
            return titles;
        };
        QCOMPARE(titles(*m_guide->cheatSheet()),
                 QStringList({"Global/2", "Conversation/10", "Output/3", "Panel UI/3"}));
        QCOMPARE(titles(*m_guide->settingsSections()),
                 QStringList({"Global/2", "Conversation/8", "Output/3", "Panel UI/3"}));
        int notes = 0;
        for (const ShortcutSectionModel::Section &section : m_guide->settingsSections()->sections())
            notes += section.note.isEmpty() ? 0 : 1;
        QCOMPARE(notes, 3);
        QCOMPARE(keysOnLine(*m_guide->cheatSheet(), QStringLiteral("Show this cheat sheet")), QStringLiteral("Ctrl+/"));
        QCOMPARE(keysOnLine(*m_guide->settingsSections(), QStringLiteral("Show shortcut cheat sheet")),
                 QStringLiteral("Ctrl+/"));
        QCOMPARE(keysOnLine(*m_guide->cheatSheet(), QStringLiteral("Edit your last question")), QStringLiteral("↑"));
    }

    // What a key press on a recorder makes of the name's combination.
    void aPressIsRecordedOrRefused_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("shown");

        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Shift+J") << jKey << ctrlShift << int(Qt::Key_J) << "\x0a" << true << "Ctrl+Shift+J";
        QTest::newRow("a letter alone types") << jKey << 0 << int(Qt::Key_J) << "j" << false << "Ctrl+N";
        QTest::newRow("Shift and a letter types")
            << jKey << int(Qt::ShiftModifier) << int(Qt::Key_J) << "J" << false << "Ctrl+N";
        QTest::newRow("Alt and a letter") << jKey << int(Qt::AltModifier) << int(Qt::Key_J) << "j" << true << "Alt+J";
        QTest::newRow("Escape alone") << escapeKey << 0 << int(Qt::Key_Escape) << "\x1b" << true << "Esc";
        QTest::newRow("F5 alone") << f5Key << 0 << int(Qt::Key_F5) << "" << true << "F5";
        QTest::newRow("a modifier alone is no key")
            << controlKey << int(Qt::ControlModifier) << int(Qt::Key_Control) << "" << false << "Ctrl+N";
        QTest::newRow("keypad and lock keys do not count")
            << jKey << int(Qt::ControlModifier | Qt::KeypadModifier) << int(Qt::Key_J) << "\x0a" << true << "Ctrl+J";
    }

    void aPressIsRecordedOrRefused()
    {
        QFETCH(quint32, keyCode);
        QFETCH(int, modifiers);
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(QString, shown);

        QSignalSpy changed(m_guide.get(), &ShortcutGuide::changed);
        QCOMPARE(m_guide->record(QStringLiteral("newChat"), keyCode, modifiers, key, text), taken);
        QCOMPARE(m_guide->keysOf(QStringLiteral("newChat")), shown);
        QCOMPARE(keysOnLine(*m_guide->cheatSheet(), QStringLiteral("New chat")), shown);
        QCOMPARE(changed.isEmpty(), !taken);
    }

    void aClearedNameShowsADash()
    {
        m_guide->clear(QStringLiteral("cheatSheet"));
        QCOMPARE(m_store->combination(ShortcutNames::cheatSheet()), std::nullopt);
        QCOMPARE(keysOnLine(*m_guide->cheatSheet(), QStringLiteral("Show this cheat sheet")), QStringLiteral("—"));
        QCOMPARE(m_guide->keysOf(QStringLiteral("noSuchName")), QStringLiteral("—"));
        QVERIFY(!m_guide->record(QStringLiteral("noSuchName"), jKey, int(Qt::ControlModifier), int(Qt::Key_J), {}));
    }

    // While a recording runs nothing is grabbed, so the toggle's own keys reach the recorder; it
    // ends grabbing what was recorded.
    void aRecordingLetsTheGlobalGrabsGo()
    {
        const KeyCombination toggle = *m_store->combination(ShortcutNames::togglePanel());
        QCOMPARE(m_backend->held, QList<KeyCombination>{toggle});
        m_guide->setRecording(true);
        QVERIFY(m_backend->held.isEmpty());
        QVERIFY(m_guide->record(QStringLiteral("togglePanel"), jKey, int(Qt::ControlModifier | Qt::AltModifier),
                                int(Qt::Key_J), QString()));
        QVERIFY(m_backend->held.isEmpty());
        m_guide->setRecording(false);
        QCOMPARE(m_backend->held,
                 QList<KeyCombination>({KeyCombination{jKey, KeyCombination::Control | KeyCombination::Alt}}));
        // A guide that goes while recording gives the grabs back.
        m_guide->setRecording(true);
        m_guide.reset();
        QCOMPARE(m_backend->held.size(), 1);
    }

private:
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ShortcutStore> m_store;
    GrantingBackend *m_backend = nullptr;
    std::unique_ptr<GlobalShortcutService> m_service;
    std::unique_ptr<ShortcutGuide> m_guide;
};

QTEST_GUILESS_MAIN(TestShortcutGuide)
#include "tst_shortcutguide.moc"
