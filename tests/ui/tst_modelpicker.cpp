/*
 * Drives the model picker from the settings store to the rows on show and back. Keys, model lists
 * and the selected backend are set on the store, and the tests read the resulting titles, models,
 * tick and list height from a ModelPickerModel; choose() then goes the other way and must change
 * both the store and the saved defaults. The filter for chat models and the placing of the popup
 * are checked apart from the model, with data rows. A model needs setStore() before it has
 * anything to list.
 */
#include "modelgroup.h"
#include "modelpickermodel.h"
#include "offlinedefaults.h"
#include "popupplacement.h"
#include "settingsstore.h"
#include "userdefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The input row's model picker: the providers' sections and their chat models, the list's size,
// a choice, and where its window goes. Over a real store; keys stay in memory (no keyring here).
class TestModelPicker : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsStore> m_store;

    // The model's rows as "# Title" and "model" (with " ✓" when ticked).
    static QStringList rows(const ModelPickerModel &model)
    {
        // Takes one string per model row, in order, so an index found in this list is also the row
        // number that choose() expects. A search has to include the tick if the row has one.
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row);
            const QString text = index.data(ModelPickerModel::TextRole).toString();
            if (index.data(ModelPickerModel::IsTitleRole).toBool())
                shown << QStringLiteral("# ") + text;
            else
                shown << text + (index.data(ModelPickerModel::IsSelectedRole).toBool() ? QStringLiteral(" ✓") : "");
        }
        return shown;
    }

private Q_SLOTS:
    void init()
    {
        // QtTest runs this before each test function and each data row, so no setting carries
        // over. The order matters: the defaults file lies in the new folder, and keepOffline()
        // gets the defaults before a store is built on them.
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("Velnora.conf")));
        keepOffline(*m_defaults);
        m_store = std::make_unique<SettingsStore>(*m_defaults);
    }

    void chatModelsAreFiltered_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("kept");

        // Being old is not a matter of the prefix alone: "gpt-4-turbo-preview" goes, while
        // "gpt-4.1" and "gpt-4o" stay. The capitals in "GPT-4-0613" and "Claude-2.1" do not save
        // them.
        QTest::newRow("older models, in any letter case")
            << QStringList{"GPT-4-0613", "gpt-4.1", "gpt-4o", "gpt-4-turbo-preview", "gpt-3.5-turbo", "Claude-2.1"}
            << QStringList{"gpt-4.1", "gpt-4o"};
        // The match is on the bare letters and not on a word, so even "cicadas" is dropped.
        QTest::newRow("the letters ada anywhere")
            << QStringList{"text-ada-001", "llama-3.1-8b", "cicadas"} << QStringList{"llama-3.1-8b"};
        // "gemini-2.5-pro" is dropped too, although it is none of the kinds in the row's name;
        // "gemini-3-pro" stays.
        QTest::newRow("speech, image, embedding, moderation") << QStringList{"whisper-1",
                                                                             "tts-1-hd",
                                                                             "dall-e-3",
                                                                             "text-embedding-3-small",
                                                                             "omni-moderation-latest",
                                                                             "nomic-embedding",
                                                                             "gemini-2.5-pro",
                                                                             "gemini-3-pro"}
                                                              << QStringList{"gemini-3-pro"};
        QStringList twelve;
        // Numbers 1, 5 and 9 become old models, which leaves nine. The first eight of those end
        // with "gpt-5.10", so "gpt-5.11" is cut. Filtering has to come before the cut: taking
        // eight ids first would leave just six.
        for (int i = 0; i < 12; ++i)
            twelve << (i % 4 == 1 ? QStringLiteral("gpt-3.5-turbo-%1").arg(i) : QStringLiteral("gpt-5.%1").arg(i));
        QStringList firstEight;
        for (const QString &id : std::as_const(twelve)) {
            if (!id.startsWith(QLatin1String("gpt-3.5")) && firstEight.size() < 8)
                firstEight << id;
        }
        QTest::newRow("twelve, three of them old: the first eight of the other nine") << twelve << firstEight;
        // The filter neither sorts nor removes duplicates; the provider's own order is what the
        // user sees.
        QTest::newRow("order and repeats kept") << QStringList{"b", "a", "b"} << QStringList{"b", "a", "b"};
    }

    void chatModelsAreFiltered()
    {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, kept);
        QCOMPARE(filterChatModels(ids), kept);
    }

    void aSectionPerUsableProvider()
    {
        ModelPickerModel model;
        model.setStore(m_store.get());
        // Nothing usable: no sections, a list only as tall as its padding.
        QCOMPARE(modelGroups(*m_store), QList<ModelGroup>());
        // The 16 is the padding, and it stays part of each height below.
        QCOMPARE(model.listHeight(), 16);

        // A key gives its provider a section, even before its list is fetched.
        m_store->setOpenAIAvailableModels({});
        m_store->setOpenAIApiKey(QStringLiteral("sk-proj"));
        QCOMPARE(rows(model), QStringList{"# OpenAI"});
        // One title of 32 plus the padding. A provider with a key but no models still shows its
        // title.
        QCOMPARE(model.listHeight(), 32 + 16);

        m_store->setOpenAIAvailableModels({"gpt-5.4", "gpt-3.5-turbo", "gpt-4o"});
        m_store->setGroqApiKey(QStringLiteral("gsk"));
        // The test sets no list for Groq, yet four models appear under its title below. Ollama
        // needs no key: a list of installed models is enough for a section.
        m_store->setOllamaAvailableModels({"llama3.2:3b", "qwen3:8b"});
        m_store->setOllamaModel(QStringLiteral("qwen3:8b"));
        m_store->setSelectedBackend(AIBackend::ollama);
        QCOMPARE(
            rows(model),
            (QStringList{"# OpenAI", "gpt-5.4", "gpt-4o", "# Groq", "llama-3.3-70b-versatile", "llama-3.1-8b-instant",
                         "mixtral-8x7b-32768", "gemma2-9b-it", "# Ollama", "llama3.2:3b", "qwen3:8b ✓"}));
        // Three titles, eight models and the padding: 96 + 224 + 16 = 336, which is still below
        // the height where the list stops growing.
        QCOMPARE(model.listHeight(), 3 * 32 + 8 * 28 + 16);

        // A workspace proxy is no key of the provider's own; the local server gone, its section goes.
        m_store->setGroqApiKey(QString());
        m_store->setOllamaAvailableModels({});
        QCOMPARE(rows(model), (QStringList{"# OpenAI", "gpt-5.4", "gpt-4o"}));
    }

    void theLocalModelsAreNeitherFilteredNorCut()
    {
        QStringList installed;
        // Each name contains both "embedding" and "ada", either of which filterChatModels() would
        // drop, and twenty is well over its limit of eight. So all twenty survive only if the
        // local list bypasses the filter.
        for (int i = 0; i < 20; ++i)
            installed << QStringLiteral("embedding-ada-%1:latest").arg(i);
        m_store->setOllamaAvailableModels(installed);
        ModelPickerModel model;
        model.setStore(m_store.get());
        QCOMPARE(model.modelCount(), 20);
        // In full, the list would need 32 + 20 * 28 + 16 = 608, so 420 is the upper limit on the
        // height.
        QCOMPARE(model.listHeight(), 420);
    }

    void onlyTheSelectedBackendsRowIsTicked()
    {
        // Both providers offer the same id and both have it as their chosen model, so the id alone
        // cannot decide the tick; the selected backend has to.
        m_store->setGroqApiKey(QStringLiteral("gsk"));
        m_store->setOllamaAvailableModels({"gemma2-9b-it"});
        m_store->setOllamaModel(QStringLiteral("gemma2-9b-it"));
        m_store->setGroqModel(QStringLiteral("gemma2-9b-it"));
        m_store->setSelectedBackend(AIBackend::groq);
        ModelPickerModel model;
        model.setStore(m_store.get());
        const QStringList shown = rows(model);
        QCOMPARE(shown.count(QStringLiteral("gemma2-9b-it ✓")), 1);
        // It is the fourth model of the Groq section, so it stands four rows after the title. The
        // position proves that the tick is not on the Ollama row of the same name.
        QCOMPARE(shown.indexOf(QStringLiteral("gemma2-9b-it ✓")), shown.indexOf(QStringLiteral("# Groq")) + 4);
    }

    void aChoiceSwitchesBackendAndModel()
    {
        m_store->setClaudeApiKey(QStringLiteral("sk-ant"));
        m_store->setOllamaAvailableModels({"llama3.2:3b"});
        m_store->setSelectedBackend(AIBackend::ollama);
        ModelPickerModel model;
        model.setStore(m_store.get());
        QSignalSpy label(&model, &ModelPickerModel::currentModelChanged);

        // Looked up without a tick, since Ollama is selected at this point and the Claude row is
        // not marked.
        const int opus = int(rows(model).indexOf(QStringLiteral("claude-opus-4-6")));
        QVERIFY(!model.choose(0));  // a title
        QVERIFY(model.choose(opus));
        QCOMPARE(m_store->selectedBackend(), AIBackend::claude);
        QCOMPARE(m_store->claudeModel(), QStringLiteral("claude-opus-4-6"));
        QCOMPARE(model.currentModel(), QStringLiteral("claude-opus-4-6"));
        // One choice changes the backend and the model, so the number of signals is left open as
        // long as there is one.
        QVERIFY(label.count() >= 1);
        // The saved name is "Claude" with a capital, unlike the enumerator. Reading the defaults
        // shows that the choice was written through and not just held in the store.
        QCOMPARE(m_defaults->string(QStringLiteral("selectedBackend")), QStringLiteral("Claude"));
        QCOMPARE(m_defaults->string(QStringLiteral("claudeModel")), QStringLiteral("claude-opus-4-6"));
        QVERIFY(rows(model).contains(QStringLiteral("claude-opus-4-6 ✓")));

        // The ticked row again writes the same values again.
        m_defaults->remove(QStringLiteral("claudeModel"));
        QVERIFY(model.choose(int(rows(model).indexOf(QStringLiteral("claude-opus-4-6 ✓")))));
        QCOMPARE(m_defaults->string(QStringLiteral("claudeModel")), QStringLiteral("claude-opus-4-6"));

        QVERIFY(model.choose(int(rows(model).indexOf(QStringLiteral("llama3.2:3b")))));
        QCOMPARE(m_store->selectedBackend(), AIBackend::ollama);
        QCOMPARE(m_store->ollamaModel(), QStringLiteral("llama3.2:3b"));
    }

    void theWindowStaysOnScreen_data()
    {
        QTest::addColumn<QRectF>("button");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("position");

        const QSizeF list(280, 200);
        // Centred on the button: 500 + 50 - 140 = 410. The list ends 6 above the button: 600 - 200
        // - 6 = 394.
        QTest::newRow("above, centred") << QRectF(500, 600, 100, 20) << list << QPointF(410, 394);
        // Above would start at 100 - 200 - 6 = -106, off the screen, so the list goes 6 below the
        // button: 100 + 20 + 6 = 126.
        QTest::newRow("no room above: below") << QRectF(500, 100, 100, 20) << list << QPointF(410, 126);
        QTest::newRow("kept inside the left edge") << QRectF(10, 600, 60, 20) << list << QPointF(0, 394);
        // Centring gives 1880 + 20 - 140 = 1760, and the list would end at 2040. It is moved left
        // to 1920 - 280 = 1640.
        QTest::newRow("kept inside the right edge") << QRectF(1880, 600, 40, 20) << list << QPointF(1640, 394);
        // Neither side can hold a height of 1000. Below, it would start at 176 and end at 1176, so
        // it is moved up to 1080 - 1000 = 80 and covers the button.
        QTest::newRow("no room either way: pushed up from the bottom")
            << QRectF(500, 150, 100, 20) << QSizeF(280, 1000) << QPointF(410, 80);
    }

    void theWindowStaysOnScreen()
    {
        QFETCH(QRectF, button);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, position);
        QCOMPARE(PopupPlacement::position(button, size, QRectF(0, 0, 1920, 1080)), position);
    }
};

QTEST_GUILESS_MAIN(TestModelPicker)
#include "tst_modelpicker.moc"
