/*
 * Takes the company wizard through its whole course in one running application: filling in three
 * steps, generating the skill, editing it, exporting it and saving it to the team. The slots
 * depend on their order, since each goes on from the page, answers and skill the one before left;
 * only the last starts a new wizard. The answers go to the model server, whose streamed text
 * becomes the preview and, when complete, the company context in the settings. The tests compare
 * three places that must agree: the editor, the settings store and the settings file on disk.
 */
#include "appbusservice.h"
#include "appdelegate.h"
#include "desktopprobe.h"
#include "fakehttpserver.h"
#include "filedialogs.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "keychainhelper.h"
#include "labs.h"
#include "ollamareplies.h"
#include "panelrouter.h"
#include "quickitems.h"
#include "settingsstore.h"
#include "statusitem.h"
#include "userdefaults.h"
#include "workspaceprovisioner.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkProxy>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <memory>

namespace {

// The skill comes in two parts so that the played model can stop between them. Joined and trimmed
// they are the text the preview and the settings must end up with.
const QString kSkillStart = QStringLiteral("# Corvanel Support\n\n");
const QString kSkillRest = QStringLiteral(
    "## Product\n- Fleet tracking for delivery firms.\n\n## Tone\n- Warm and friendly.\n\n## Escalation\n"
    "1. Open a ticket after five minutes.\n\n## Always\n- Say so when you do not know.\n");

// Gives nullptr when no entry has this exact text, which openCompanyPage turns into a failed step.
QAction *menuAction(StatusItem *item, const QString &text)
{
    item->rebuildMenu();
    for (QAction *action : item->menu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QPoint center(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The company context as the settings file holds it, read afresh.
QString storedContext()
{
    // A new object on the file sees what has reached the disk, not what the application still
    // holds in memory. A missing key reads as an empty string.
    return UserDefaults(UserDefaults::standardFilePath()).string(QStringLiteral("companyContext")).value_or(QString());
}

}  // namespace

// The company setup in the real application on a private desktop with a keyring: the local model
// server that writes the skill and the team workspace's service are played on loopback, and the
// export's save dialog is answered as a person would.
class TestCompanySetupSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Both servers are on loopback and must be reached directly, whatever proxy the
        // environment sets.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        QVERIFY(m_model.isListening() && m_workspace.isListening() && m_files.isValid());
        // Provisioning answers with the admin role, a configuration push is accepted, and every
        // other path gets a 404.
        m_workspace.setResponder([](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.path() == QLatin1String("/api/provision"))
                return FakeResponse::reply(200, R"({"role":"admin","company":"Corvanel"})");
            if (request.path() == QLatin1String("/api/workspace/config"))
                return FakeResponse::reply(200, "{}");
            return FakeResponse::reply(404, "{}");
        });

        // The settings are all written before the delegate is created, so that the launch already
        // finds them: onboarding done, the local model chosen and the service address in place.
        QVERIFY(DesktopProbe::writeReturningUserSettings());
        QVERIFY(DesktopProbe::writeLocalModelSettings(m_model.baseUrl()));
        {
            // The inner scope destroys this object before the launch, and QSettings writes pending
            // values to the file at that point.
            QSettings settings(DesktopProbe::settingsFile(), QSettings::IniFormat);
            settings.setValue(WorkspaceProvisioner::serviceBaseURLKey, m_workspace.baseUrl());
            settings.setValue(QStringLiteral("companyContext"), QStringLiteral("Typed by hand earlier."));
        }
        // The identity must be in the keyring before the launch, because the launch starts the
        // provisioning.
        QVERIFY(KeychainHelper::save(QStringLiteral("identity-of-ada"), WorkspaceProvisioner::identityAccount));
        m_delegate = std::make_unique<AppDelegate>(&m_bus);
        m_delegate->applicationDidFinishLaunching();
        QVERIFY(m_delegate->panelController());
        Labs::shared().setEnabled(Labs::Feature::company, true);
        // The launch's provisioning makes this installation the workspace's admin.
        QTRY_VERIFY_WITH_TIMEOUT(WorkspaceProvisioner::shared().isAdmin(), 15000);
    }

    void cleanupTestCase()
    {
        m_delegate.reset();
    }

    // Each step's forward button waits for its required answers.
    void theThreeStepsAreFilledIn()
    {
        QVERIFY(openCompanyPage());
        // The same button serves all three steps; its text and whether it is enabled tell which
        // step shows and whether it is complete. The pointer therefore stays valid across the
        // clicks below.
        QQuickItem *forward = item("companyForward");
        QCOMPARE(forward->property("text").toString(), QStringLiteral("Continue"));
        QVERIFY(!forward->isEnabled());
        QVERIFY(!item("companyBack")->isVisible());
        QVERIFY(typeInto("companyName.area", QStringLiteral("Corvanel")));
        // The name alone is not enough; the description is needed as well. The product name is
        // skipped on purpose, and the generated question and the bundle later show what stands in
        // for it.
        QVERIFY(!forward->isEnabled());
        // Tab goes on to the next question, not into the answer.
        QTest::keyClick(&panel(), Qt::Key_Tab);
        QTRY_VERIFY(item("productName.area")->hasActiveFocus());
        QCOMPARE(item("companyName.area")->property("text").toString(), QStringLiteral("Corvanel"));
        QVERIFY(typeInto("productDescription.area", QStringLiteral("Fleet tracking for delivery firms.")));
        QTRY_VERIFY(forward->isEnabled());
        QVERIFY(shoot("company-setup-basics"));
        QVERIFY(click(forward));

        QTRY_VERIFY(item("companyBack")->isVisible());
        // Polled, because the button was enabled a moment ago and turns off with the change of
        // step. Of the two answers that follow, the refund policy alone does not turn it on; the
        // escalation process does.
        QTRY_VERIFY(!forward->isEnabled());
        QVERIFY(typeInto("refundPolicy.area", QStringLiteral("Refunds within 14 days.")));
        QVERIFY(!forward->isEnabled());
        QVERIFY(typeInto("escalationProcess.area", QStringLiteral("Open a ticket after five minutes.")));
        QTRY_VERIFY(forward->isEnabled());
        QVERIFY(click(forward));

        QTRY_COMPARE(forward->property("text").toString(), QStringLiteral("Generate"));
        // The tone step has nothing the user must fill in, so Generate can be pressed at once.
        QVERIFY(forward->isEnabled());
        QVERIFY(click(item("toneRow.Friendly")));
        QTRY_VERIFY(item("toneRow.Friendly")->property("isSelected").toBool());
        QVERIFY(!item("toneRow.Professional")->property("isSelected").toBool());
    }

    // The skill shows as the model writes it; once it is done the preview holds it and the
    // settings hold it, trimmed, as the company context.
    void generateStreamsTheSkillIntoThePreview()
    {
        // The first line is sent immediately. The rest waits in the server until release(), which
        // lets the test look at the half-written state without racing the stream.
        FakeResponse reply = OllamaReplies::ndjson({OllamaReplies::chatLine(QStringLiteral("\n") + kSkillStart)});
        reply.thenHeld(OllamaReplies::chatLine(kSkillRest + QStringLiteral("\n\n"))
                       + OllamaReplies::chatLine({}, true));
        m_model.enqueue(QStringLiteral("/api/chat"), reply);
        QVERIFY(click(item("companyForward")));
        // The footer is gone while the model writes, so neither Generate nor Export can be
        // pressed; a stop button takes its place.
        QTRY_VERIFY(!item("companyFooter")->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(item("companyDraftText")->property("text").toString(),
                                  QStringLiteral("\n") + kSkillStart, 15000);
        QVERIFY(item("companyDraft")->isVisible());
        QVERIFY(item("companyStop")->isVisible());
        // The half-written skill must not replace the earlier context, or stopping midway would
        // lose it.
        QCOMPARE(storedContext(), QStringLiteral("Typed by hand earlier."));
        const QString question = OllamaReplies::lastQuestion(m_model.requests().last());
        // The product name was left empty, so the company name is sent as the product.
        QVERIFY(question.contains(QStringLiteral("Company: Corvanel\nProduct: Corvanel\n")));
        QVERIFY(question.contains(QStringLiteral("Refund/billing policy: Refunds within 14 days.\n")));
        QVERIFY(
            question.contains(QStringLiteral("Desired tone: Friendly \u2014 Warm, approachable, conversational\n")));

        m_model.release();
        // The reply began with a line break and ended with several; the draft showed the first
        // one, but the finished skill has neither.
        const QString skill = (kSkillStart + kSkillRest).trimmed();
        QTRY_COMPARE_WITH_TIMEOUT(editorText(), skill, 15000);
        QVERIFY(item("companyFooter")->isVisible());
        QVERIFY(item("companyExport")->isVisible());
        QVERIFY(item("companySaveToTeam")->isVisible());
        QVERIFY(!item("companyBack")->isVisible());
        QCOMPARE(settings().companyContext(), skill);
        // The store has the skill at once, while the file follows a little later and is polled.
        QTRY_COMPARE(storedContext(), skill);
        QVERIFY(shoot("company-setup-preview"));
    }

    // Typing in the preview reaches the company context once typing pauses.
    void anEditInThePreviewReachesTheContext()
    {
        QQuickItem *editor = item("companySkillEditor");
        QVERIFY(click(editor) && QTest::qWaitFor([&] { return editor->hasActiveFocus(); }, 5000));
        // Ctrl+End puts the cursor after the last character and Return opens a new line, so the
        // typed text ends up as one more list entry at the end.
        QTest::keyClick(&panel(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&panel(), Qt::Key_Return);
        for (const QChar c : QStringLiteral("- Thank every customer."))
            QTest::keyClick(&panel(), c.toLatin1());
        const QString edited = (kSkillStart + kSkillRest).trimmed() + QStringLiteral("\n- Thank every customer.");
        // The editor is checked first: only when it holds the whole text does waiting for the file
        // make sense, as the save comes after a pause in typing.
        QTRY_COMPARE(editorText(), edited);
        QTRY_COMPARE_WITH_TIMEOUT(storedContext(), edited, 10000);
        QCOMPARE(settings().companyContext(), edited);
    }

    // The bundle goes where the dialog says, as sorted JSON with the skill as edited.
    void exportWritesTheBundle()
    {
        const QString path = m_files.filePath(QStringLiteral("Corvanel-Support.velnora"));
        QVERIFY(click(item("companyExport")));
        QFileDialog *dialog = FileDialogs::shown();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Export Company Bundle"));
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Velnora bundle (*.velnora)")});
        // "fileNameEdit" is the object name of the input inside Qt's own file dialog, so this
        // works with that dialog and not with a native one. The suggested name is built from the
        // company's name.
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(),
                 QStringLiteral("Corvanel-Support.velnora"));
        QVERIFY(FileDialogs::answer(dialog, path));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 10000);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject bundle = QJsonDocument::fromJson(file.readAll()).object();
        // QJsonObject lists its keys in sorted order, so the expected names are given
        // alphabetically.
        QCOMPARE(bundle.keys(),
                 (QStringList{"agentOnboardingQuestions", "company", "product", "skill", "tone", "version"}));
        QCOMPARE(bundle.value(QStringLiteral("version")).toInt(), 1);
        QCOMPARE(bundle.value(QStringLiteral("company")).toString(), QStringLiteral("Corvanel"));
        QCOMPARE(bundle.value(QStringLiteral("product")).toString(), QStringLiteral("Corvanel"));
        QCOMPARE(bundle.value(QStringLiteral("tone")).toString(), QStringLiteral("Friendly"));
        // Compared with the editor and not with the generated text, since the edit from the test
        // before must be in the bundle.
        QCOMPARE(bundle.value(QStringLiteral("skill")).toString(), editorText());
        QCOMPARE(bundle.value(QStringLiteral("agentOnboardingQuestions")).toArray(),
                 (QJsonArray{QStringLiteral("What's your name?"),
                             QStringLiteral("Which area do you handle? (e.g. billing, technical, onboarding)"),
                             QStringLiteral("Is there anything specific you want the AI to always keep in mind when "
                                            "helping you?")}));
        QVERIFY(!item("companyExportError")->isVisible());
    }

    // A folder the bundle cannot be written to: the wizard says so.
    void aFailedExportShowsInTheWizard()
    {
        const QString folder = m_files.filePath(QStringLiteral("read-only"));
        QVERIFY(QDir().mkpath(folder));
        // Read and execute without write: the folder can be entered, but an ordinary user cannot
        // create a file in it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        QString target = folder + QStringLiteral("/Corvanel-Support.velnora");
        QFile probe(folder + QStringLiteral("/probe"));
        // A user such as root ignores these permissions, and the probe file finds that out. In
        // that case the target is put below a regular file, where no user can create anything
        // because the parent is not a folder.
        if (probe.open(QIODevice::WriteOnly)) {
            // This user writes into read-only folders: a folder that is a file stops everyone.
            probe.close();
            probe.remove();
            QFile plain(m_files.filePath(QStringLiteral("plain-file")));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            target = plain.fileName() + QStringLiteral("/Corvanel-Support.velnora");
        }
        QVERIFY(click(item("companyExport")));
        QFileDialog *dialog = FileDialogs::shown();
        QVERIFY(dialog);
        QVERIFY(FileDialogs::answer(dialog, target));
        QTRY_VERIFY_WITH_TIMEOUT(item("companyExportError")->isVisible(), 10000);
        // Just the start is compared, because the reason after it depends on which of the two
        // targets was used.
        QVERIFY(item("companyExportError")->property("text").toString().startsWith(QStringLiteral("Export failed: ")));
        QVERIFY(!QFile::exists(target));
        // The write permission is given back so that the temporary folder can be removed normally
        // at the end.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The admin's save reaches the workspace with the skill, and the Frappe address only once one
    // is set.
    void anAdminSavesToTheTeam()
    {
        QQuickItem *save = item("companySaveToTeam");
        QCOMPARE(save->property("text").toString(), QStringLiteral("Save to Team"));
        QVERIFY(!item("companyTeamNote")->isVisible());
        QVERIFY(click(save));
        // The text changes when the workspace has answered, so the push is already recorded when
        // it is read below.
        QTRY_COMPARE_WITH_TIMEOUT(save->property("text").toString(), QStringLiteral("Saved to Team"), 15000);
        QList<QJsonObject> pushes = configPushes();
        QCOMPARE(pushes.size(), 1);
        QCOMPARE(pushes.last().value(QStringLiteral("companySkill")).toString(), editorText());
        // With no Frappe address set the key is left out altogether, not sent empty.
        QVERIFY(!pushes.last().contains(QStringLiteral("toolConfigs")));

        settings().setFrappeBaseURL(QStringLiteral("https://erp.corvanel.example"));
        QVERIFY(click(save));
        // The button still reads "Saved to Team" from the first save, so its text cannot show that
        // the second one arrived; the number of pushes can.
        QTRY_COMPARE_WITH_TIMEOUT(configPushes().size(), 2, 15000);
        // The push is recorded before the application has its answer. The button being enabled
        // again marks the end of the save.
        QTRY_VERIFY(save->isEnabled());
        QCOMPARE(save->property("text").toString(), QStringLiteral("Saved to Team"));
        pushes = configPushes();
        QCOMPARE(pushes.last().value(QStringLiteral("toolConfigs")).toObject(),
                 (QJsonObject{{QStringLiteral("frappeBaseURL"), QStringLiteral("https://erp.corvanel.example")}}));
        settings().setFrappeBaseURL(QString());
    }

    // A member has no Save to Team, only the note; nothing goes to the workspace.
    void aMemberSeesWhoCanSave()
    {
        // The role is set on the running provisioner, without a request, and the open page has to
        // follow it.
        WorkspaceProvisioner::shared().setMembership(WorkspaceProvisioner::Role::member, QStringLiteral("Corvanel"));
        QTRY_VERIFY(!item("companySaveToTeam")->isVisible());
        QVERIFY(item("companyTeamNote")->isVisible());
        QVERIFY(!item("companyTeamNote")->property("text").toString().isEmpty());
        QTest::qWait(300);
        // Still the two pushes of the admin test. The wait before this gives an unwanted third one
        // time to arrive.
        QCOMPARE(configPushes().size(), 2);
        WorkspaceProvisioner::shared().setMembership(WorkspaceProvisioner::Role::admin, QStringLiteral("Corvanel"));
    }

    // A new wizard whose model writes nothing: the tone step says so and the context stays.
    void anEmptyReplyKeepsTheContext()
    {
        const QString before = storedContext();
        // Leaving the page and coming back starts a new wizard, which is why the first step and
        // its Continue button show again.
        QVERIFY(click(item("sidebar.General")));
        QVERIFY(openCompanyPage());
        QTRY_COMPARE(item("companyForward")->property("text").toString(), QStringLiteral("Continue"));
        QVERIFY(typeInto("companyName.area", QStringLiteral("Corvanel")));
        QVERIFY(typeInto("productDescription.area", QStringLiteral("Fleet tracking.")));
        QVERIFY(click(item("companyForward")));
        // The refund policy stays empty this time; the step can be completed without it.
        QVERIFY(typeInto("escalationProcess.area", QStringLiteral("Ticket it.")));
        QVERIFY(click(item("companyForward")));
        QTRY_COMPARE(item("companyForward")->property("text").toString(), QStringLiteral("Generate"));
        // The reply is spaces and line breaks only. Trimmed, nothing is left, so it counts as no
        // text and must not overwrite the context.
        m_model.enqueue(QStringLiteral("/api/chat"), OllamaReplies::answer(QStringLiteral(" \n\n ")));
        QVERIFY(click(item("companyForward")));
        QQuickItem *error = findItem(item("toneGenerationError"), QLatin1String("generationErrorText"));
        QTRY_VERIFY_WITH_TIMEOUT(error && error->isVisible(), 15000);
        QCOMPARE(error->property("text").toString(), QStringLiteral("The model returned no text. Try again."));
        // The footer is back after the failure, so the user can press Generate again with the
        // answers still in place.
        QVERIFY(item("companyFooter")->isVisible());
        QCOMPARE(settings().companyContext(), before);
        QCOMPARE(storedContext(), before);
    }

private:
    FloatingPanelController &controller() const
    {
        return *m_delegate->panelController();
    }
    FloatingPanel &panel() const
    {
        return controller().panel();
    }
    SettingsStore &settings() const
    {
        return m_delegate->settingsStore();
    }
    QQuickItem *item(const char *name) const
    {
        return findItem(panel().rootObject(), QLatin1String(name));
    }
    QString editorText() const
    {
        // Empty while the editor does not exist yet, so that a QTRY check can poll this before the
        // preview appears.
        QQuickItem *editor = item("companySkillEditor");
        return editor ? editor->property("text").toString() : QString();
    }
    QList<QJsonObject> configPushes() const
    {
        // The bodies of all configuration requests since the start, oldest first; last() is the
        // newest save and the size counts across tests.
        QList<QJsonObject> pushes;
        for (const RecordedRequest &request : m_workspace.requests()) {
            if (request.path() == QLatin1String("/api/workspace/config"))
                pushes.append(QJsonDocument::fromJson(request.body).object());
        }
        return pushes;
    }

    bool openCompanyPage()
    {
        // The menu is used only when the settings are not already showing, so this also works from
        // another settings page.
        if (controller().screen() != PanelScreen::Settings) {
            QAction *action = menuAction(m_delegate->statusItem(), QStringLiteral("Settings…"));
            if (!action)
                return false;
            action->trigger();
        }
        // The Company entry may appear later than the settings screen, so both are awaited before
        // the click; then the wizard's steps must exist.
        if (!QTest::qWaitFor(
                [this] { return controller().screen() == PanelScreen::Settings && item("sidebar.Company"); }, 15000))
            return false;
        return click(item("sidebar.Company")) && QTest::qWaitFor([this] { return item("companySteps"); }, 15000);
    }

    bool click(QQuickItem *target)
    {
        // After the panel changes size the QML root follows with a delay. The click waits until
        // both sizes agree and the layout is polished, because the target's centre is worked out
        // after that and an earlier one could miss. True means that the click was sent, not that
        // it had an effect; callers check that themselves.
        QQuickItem *root = panel().rootObject();
        if (!target || !QTest::qWaitFor([&] { return root->size() == QSizeF(panel().size()); }, 15000)
            || !QQuickTest::qWaitForPolish(&panel()))
            return false;
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(target));
        return true;
    }
    // Focuses the field, selects what it holds and types over it, one key after another.
    bool typeInto(const char *field, const QString &text)
    {
        QQuickItem *target = item(field);
        // Keys go to whichever item has the focus, so nothing is typed before the field has it.
        if (!click(target) || !QTest::qWaitFor([&] { return target->hasActiveFocus(); }, 5000))
            return false;
        QTest::keyClick(&panel(), Qt::Key_A, Qt::ControlModifier);
        // keyClick takes a plain char, so the text has to stay within ASCII.
        for (const QChar c : text)
            QTest::keyClick(&panel(), c.toLatin1());
        // Waiting for the exact text means callers can check the page right after this returns.
        return QTest::qWaitFor([&] { return target->property("text").toString() == text; }, 5000);
    }
    bool shoot(const char *name)
    {
        // The picture is taken only after pending layout work is done; a failed save makes the
        // test fail as well.
        return QQuickTest::qWaitForPolish(&panel())
            && settledPicture(panel()).save(QStringLiteral(VELNORA_SHOT_DIR "/%1.png").arg(QLatin1String(name)));
    }

    FakeHttpServer m_model;
    FakeHttpServer m_workspace;
    QTemporaryDir m_files;
    AppBusService m_bus;
    // Declared last and so destroyed first, while the servers, the folder and the bus object it
    // was given are still there.
    std::unique_ptr<AppDelegate> m_delegate;
};

QTEST_MAIN(TestCompanySetupSettings)
#include "tst_companysetupsettings.moc"
