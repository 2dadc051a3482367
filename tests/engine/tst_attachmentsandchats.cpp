/*
 * Drives a CommandBarViewModel through an EngineHarness: first images and files that are pasted,
 * dropped or picked, then chats that are started, switched, cycled and saved. Each test method
 * builds its own harness, but the storage queue and the clipboard belong to the whole process, so
 * chats saved for a test are drained to disk before it depends on them. Results that arrive
 * through the event loop are awaited with the QTRY_ macros or waitUntilIdle, while a result that
 * must not arrive gets a fixed wait before the check. A scripted reply has to be enqueued before
 * the question that uses it.
 */
#include "apppaths.h"
#include "engineharness.h"
#include "jsoncoding.h"
#include "jsonwriter.h"
#include "storagequeue.h"
#include "storedrecords.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QtTest>

using namespace StoredRecords;

namespace {

// The buffer writes straight into the byte array, so the array holds the whole encoded image once
// save returns. The format is a Qt format name such as "PNG", not a MIME type.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The sides differ on purpose of the size check in pastedImage: 3 by 2 would come back as 2 by 3
// if width and height were swapped.
QImage sampleImage()
{
    QImage image(3, 2, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so they are filled before anything encodes them.
    image.fill(Qt::blue);
    return image;
}

// Returns the full path, or an empty string if the file cannot be opened. The file is flushed and
// closed when the function returns, so a caller may hand the path on at once.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return file.fileName();
}

// Keeps the order of the model's attachments, so a comparison with its result checks order as well
// as names.
QStringList attachmentNames(const CommandBarViewModel &model)
{
    QStringList names;
    for (const FileAttachment &attachment : model.attachments())
        names.append(attachment.filename);
    return names;
}

// A chat of one answer on screen and another saved one, each written to its file.
std::pair<QUuid, ChatThread> chatOnScreenAndAnother(EngineHarness &engine)
{
    // With no chat open, the first append opens one, and the answer then joins it; its id is what
    // activeChatId returns below. The other chat is only saved, never opened.
    engine.threads.append(question(QStringLiteral("first")));
    engine.threads.append(answer(QStringLiteral("one")));
    ChatThread other = ChatThread::make();
    other.messages = {question(QStringLiteral("elsewhere")), answer(QStringLiteral("two"))};
    engine.threads.save(other);
    // Saving goes through the queue, so the drain makes sure a later switchToThread has a file to
    // load.
    storageQueue().drain();
    return {engine.activeChatId(), other};
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row. Saved chats can outlive the
// test that made them, so a test that counts on an exact list clears it first.
class TestAttachmentsAndChats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, before the first test and so before any harness is built.
    void initTestCase()
    {
        prepareEngineTests();
    }

    // An empty format stands for an image passed as a QImage through setImageData, with no encoded
    // bytes of a named type.
    void pastedImage_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("PNG") << QStringLiteral("image/png");
        QTest::newRow("TIFF") << QStringLiteral("image/tiff");
        QTest::newRow("any other image") << QString();
    }

    // Whatever form the image came in, it is attached as PNG named after the time.
    void pastedImage()
    {
        QFETCH(QString, format);
        EngineHarness engine;
        // The name uses whole seconds, cut and not rounded: 1767605400.750 gives 1767605400, where
        // rounding would give 1767605401.
        engine.now = QDateTime::fromSecsSinceEpoch(1767605400).addMSecs(750);
        QMimeData data;
        if (format.isEmpty())
            data.setImageData(sampleImage());
        else
            data.setData(format, encoded(sampleImage(), format == QLatin1String("image/png") ? "PNG" : "TIFF"));

        QVERIFY(engine.viewModel->handlePaste(&data));
        QCOMPARE(engine.viewModel->attachments().size(), 1);
        const FileAttachment attachment = engine.viewModel->attachments().first();
        QCOMPARE(attachment.filename, QStringLiteral("pasted-image-1767605400.png"));
        // Checked before the pointer-like result is used below, since an attachment may also hold
        // text and then has no image.
        QVERIFY(attachment.image());
        QCOMPARE(attachment.image()->mimeType, QStringLiteral("image/png"));
        const QByteArray png = QByteArray::fromBase64(attachment.image()->base64.toLatin1());
        // The hex escape ends at the P, which is no hex digit, so this is the byte 0x89 followed
        // by "PNG", the start of the PNG signature. In the TIFF row it proves that the bytes were
        // encoded anew and not merely relabelled.
        QVERIFY(png.startsWith("\x89PNG"));
        QCOMPARE(QImage::fromData(png, "PNG").size(), QSize(3, 2));
    }

    // Ctrl+V takes an image from the clipboard and is swallowed; plain text reaches the field.
    void ctrlVWithTheClipboard()
    {
        EngineHarness engine;
        QObject field;
        // The event is handed to the filter directly, so the test needs neither a window nor
        // keyboard focus.
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));

        QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
        // An event filter that returns false lets the event travel on to its target; true stops it
        // there.
        QVERIFY(!engine.viewModel->pasteMonitor()->eventFilter(&field, &paste));
        QVERIFY(engine.viewModel->attachments().isEmpty());

        // The clipboard takes ownership of the data, so it is allocated with new and not deleted
        // here. The other tests keep theirs on the stack because handlePaste is only lent a
        // pointer.
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/png"), encoded(sampleImage(), "PNG"));
        QGuiApplication::clipboard()->setMimeData(data);
        QVERIFY(engine.viewModel->pasteMonitor()->eventFilter(&field, &paste));
        QCOMPARE(engine.viewModel->attachments().size(), 1);
    }

    // The type promises a PNG but the bytes do not decode. The paste is then declined as a whole,
    // even with a text beside it, and nothing is attached.
    void brokenImageIsNotTaken()
    {
        EngineHarness engine;
        QMimeData data;
        data.setData(QStringLiteral("image/png"), QByteArray("not a picture"));
        data.setText(QStringLiteral("caption"));
        QVERIFY(!engine.viewModel->handlePaste(&data));
        QVERIFY(engine.viewModel->attachments().isEmpty());
    }

    // Files win over image data: images become attachments, texts go into the input, in order.
    void pastedFiles()
    {
        EngineHarness engine;
        const QString photo = writeFile(engine.dir, QStringLiteral("photo.png"), encoded(sampleImage(), "PNG"));
        const QString notes = writeFile(engine.dir, QStringLiteral("notes.txt"), "line one\nline two");
        const QString todo = writeFile(engine.dir, QStringLiteral("todo.md"), "- call Sam");
        QMimeData data;
        // The web address is no local file and leaves no trace in either result. It sits between
        // two local files to show that skipping it does not end the list.
        data.setUrls({QUrl::fromLocalFile(notes), QUrl(QStringLiteral("https://example.com/a.png")),
                      QUrl::fromLocalFile(photo), QUrl::fromLocalFile(todo)});
        data.setData(QStringLiteral("image/png"), encoded(sampleImage(), "PNG"));
        engine.viewModel->setInputText(QStringLiteral("Summarise:"));

        QVERIFY(engine.viewModel->handlePaste(&data));
        QTRY_COMPARE(engine.viewModel->inputText(),
                     QStringLiteral("Summarise:\n\n[notes.txt]\nline one\nline two\n\n[todo.md]\n- call Sam"));
        QCOMPARE(attachmentNames(*engine.viewModel), QStringList{QStringLiteral("photo.png")});
    }

    // Seven images are pasted at once: shot-1 to shot-5 are attached in order, shot-6 and shot-7
    // are left out.
    void atMostFivePastedFiles()
    {
        EngineHarness engine;
        QList<QUrl> urls;
        QStringList expected;
        for (int i = 1; i <= 7; ++i) {
            const QString name = QStringLiteral("shot-%1.png").arg(i);
            urls.append(QUrl::fromLocalFile(writeFile(engine.dir, name, encoded(sampleImage(), "PNG"))));
            if (i <= 5)
                expected.append(name);
        }
        QMimeData data;
        data.setUrls(urls);
        QVERIFY(engine.viewModel->handlePaste(&data));
        // Files are read in order, so once a later drop has arrived every pasted one has.
        engine.viewModel->addAttachment(QUrl::fromLocalFile(writeFile(engine.dir, QStringLiteral("end.txt"), "end")));
        // The text file still gets in with five images attached, as it goes into the input and not
        // into the attachments.
        QTRY_COMPARE(engine.viewModel->inputText(), QStringLiteral("[end.txt]\nend"));
        QCOMPARE(attachmentNames(*engine.viewModel), expected);
    }

    // The blank line between parts appears only when something stands before it, so an empty input
    // starts directly with the bracketed name. A dropped text leaves the context unset, unlike one
    // chosen with the attach button.
    void droppedFileIntoAnEmptyInput()
    {
        EngineHarness engine;
        engine.viewModel->addAttachment(
            QUrl::fromLocalFile(writeFile(engine.dir, QStringLiteral("notes.txt"), "line one")));
        QTRY_COMPARE(engine.viewModel->inputText(), QStringLiteral("[notes.txt]\nline one"));
        QVERIFY(!engine.viewModel->contextText());
    }

    // A file that may not be attached says why, and adds nothing.
    void refusedFile()
    {
        EngineHarness engine;
        QSignalSpy refusals(engine.viewModel.get(), &CommandBarViewModel::attachmentRefused);
        // The length is given because a byte array made from a plain C string would end at the
        // zero byte, leaving just "ab", which is ordinary text.
        engine.viewModel->addAttachment(
            QUrl::fromLocalFile(writeFile(engine.dir, QStringLiteral("data.bin"), QByteArray("ab\0cd", 5))));
        QTRY_COMPARE(refusals.size(), 1);
        QCOMPARE(refusals.first().first().toString(),
                 QStringLiteral("“data.bin” is not a text file, so it can’t be attached."));
        QVERIFY(engine.viewModel->inputText().isEmpty());
        QVERIFY(engine.viewModel->attachments().isEmpty());
    }

    // The attach button puts a text file into the context, replacing what was captured.
    void pickedFiles()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        model.setContext(QStringLiteral("selected text"));
        model.setInputText(QStringLiteral("typed"));
        // pickAttachment gets its result from pickedFile, so the test chooses a file without a
        // dialog.
        engine.pickedFile.attachment = FileAttachment{QUuid::createUuid(), QStringLiteral("notes.txt"),
                                                      FileAttachment::Text{QStringLiteral("line one")}};
        model.pickAttachment();
        QTRY_COMPARE(model.contextText(), QStringLiteral("[notes.txt]\nline one"));
        // The bar state carries its own copy of the context text, so both have to change together;
        // the typed input stays as it was.
        QCOMPARE(model.state(), BarState::withContext(QStringLiteral("[notes.txt]\nline one")));
        QCOMPARE(model.inputText(), QStringLiteral("typed"));

        // A picked image joins the attachments and does not touch the context.
        engine.pickedFile.attachment
            = FileAttachment{QUuid::createUuid(), QStringLiteral("photo.png"),
                             FileAttachment::Image{QStringLiteral("iVBO"), QStringLiteral("image/png")}};
        model.pickAttachment();
        QTRY_COMPARE(attachmentNames(model), QStringList{QStringLiteral("photo.png")});

        QSignalSpy refusals(&model, &CommandBarViewModel::attachmentRefused);
        // A result with no attachment and a reason is a refusal: the reason is signalled and the
        // photo picked before stays.
        engine.pickedFile = FileAttachment::LoadResult{std::nullopt, QStringLiteral("too large")};
        model.pickAttachment();
        QTRY_COMPARE(refusals.size(), 1);
        QCOMPARE(attachmentNames(model), QStringList{QStringLiteral("photo.png")});
    }

    // Files still being read when a new chat starts were meant for the chat before.
    void newChatDropsFilesStillBeingRead()
    {
        EngineHarness engine;
        engine.viewModel->addAttachment(QUrl::fromLocalFile(writeFile(engine.dir, QStringLiteral("old.txt"), "old")));
        engine.viewModel->addAttachment(QUrl::fromLocalFile(writeFile(engine.dir, QStringLiteral("old2.txt"), "old")));
        // The event loop has not run since the two drops, so neither can have been delivered yet.
        // Two are used so that a file waiting behind another is covered as well.
        engine.viewModel->startNewChat(false);
        engine.viewModel->addAttachment(QUrl::fromLocalFile(writeFile(engine.dir, QStringLiteral("new.txt"), "new")));
        // Files are read in order, so the new one arrives last. An old one let through would stand
        // before it as "[old.txt]" and the exact comparison would fail.
        QTRY_COMPARE(engine.viewModel->inputText(), QStringLiteral("[new.txt]\nnew"));
    }

    void plainSubmitSendsThePendingImages()
    {
        EngineHarness engine;
        engine.viewModel->addPastedImage(sampleImage());
        engine.viewModel->addPastedImage(sampleImage());
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("two squares")));
        engine.viewModel->setInputText(QStringLiteral("What are these?"));
        engine.viewModel->submit();
        QVERIFY(engine.waitUntilIdle());
        QVERIFY(engine.viewModel->attachments().isEmpty());
        // The question just sent is the last message of the request, and it carries the image
        // data. The stored chat is checked below for the names of the attachments.
        const ChatMessage sent = engine.service->requests().first().messages.last();
        QCOMPARE(sent.imageAttachments.size(), 2);
        QCOMPARE(engine.threads.activeThread()->messages.first().attachmentNames.size(), 2);
    }

    // Everything a new chat must clear is given a value first; otherwise the checks would pass on
    // a fresh model without startNewChat doing anything.
    void newTemporaryChat()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        engine.threads.append(question(QStringLiteral("q")));
        engine.knowledge.setActiveKBId(QUuid::createUuid());
        model.setContext(QStringLiteral("context"));
        model.setInputText(QStringLiteral("draft"));
        model.addPastedImage(sampleImage());
        model.setActiveMode(CommandBarViewModel::QueryMode::planning);
        model.setShowFollowUps(true);

        model.startNewChat(true);
        const ChatThread &chat = *engine.threads.activeThread();
        QVERIFY(chat.isTemporary);
        QCOMPARE(chat.title, QStringLiteral("New Chat"));
        QVERIFY(chat.messages.isEmpty());
        QVERIFY(!engine.knowledge.activeKBId());
        QCOMPARE(model.state(), BarState::empty());
        QVERIFY(!model.contextText());
        QVERIFY(model.inputText().isEmpty());
        QVERIFY(model.attachments().isEmpty());
        QCOMPARE(model.activeMode(), CommandBarViewModel::QueryMode::normal);
        QVERIFY(!model.showFollowUps());
    }

    // A chat opened again brings back its knowledge base, its bar state and its follow-ups.
    void switchingRestoresTheChat()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        const QUuid base = QUuid::createUuid();
        ChatThread withAnswer = ChatThread::make();
        StoredMessage reply = answer(QStringLiteral("a"));
        // The suggestions are stored with the answer, which is how follow-ups can return when the
        // chat is loaded.
        reply.followUpSuggestions = QStringList{QStringLiteral("why?"), QStringLiteral("how?")};
        withAnswer.messages = {question(QStringLiteral("q")), reply};
        withAnswer.activeKBId = base;
        engine.threads.save(withAnswer);
        ChatThread unanswered = ChatThread::make();
        unanswered.messages = {question(QStringLiteral("only a question"))};
        engine.threads.save(unanswered);
        model.setInputText(QStringLiteral("kept"));
        storageQueue().drain();

        // Set to 1 so that the reset to 0 after the switch can be seen.
        model.setFollowUpSelectedIndex(1);
        model.switchToThread(withAnswer.id);
        QTRY_COMPARE(engine.activeChatId(), withAnswer.id);
        QCOMPARE(engine.knowledge.activeKBId(), base);
        QCOMPARE(model.state(), BarState::done());
        QVERIFY(model.showFollowUps());
        QCOMPARE(model.followUpSelectedIndex(), 0);
        // Switching keeps the typed draft, whereas startNewChat clears it.
        QCOMPARE(model.inputText(), QStringLiteral("kept"));

        // A chat that ends in a question opens with an empty bar, although it has a message. It
        // has no knowledge base of its own, so the one from the chat before must go.
        model.switchToThread(unanswered.id);
        QTRY_COMPARE(engine.activeChatId(), unanswered.id);
        QVERIFY(!engine.knowledge.activeKBId());
        QCOMPARE(model.state(), BarState::empty());
        QVERIFY(!model.showFollowUps());
    }

    // The chat list, newest first, wraps around at both ends; a chat not in it counts as the first.
    void cyclingGoesRoundTheChatList_data()
    {
        QTest::addColumn<int>("from");  // a place in the list; -1 for a new chat
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("to");
        // With three chats the places are 0 to 2: one after 2 is 0, and one before 0 is 2. A new
        // chat counts as place 0, so next leads to 1 and previous to 2.
        QTest::newRow("next") << 0 << 1 << 1;
        QTest::newRow("previous") << 1 << -1 << 0;
        QTest::newRow("next after the last") << 2 << 1 << 0;
        QTest::newRow("previous before the first") << 0 << -1 << 2;
        QTest::newRow("next from a new chat") << -1 << 1 << 1;
        QTest::newRow("previous from a new chat") << -1 << -1 << 2;
    }

    void cyclingGoesRoundTheChatList()
    {
        QFETCH(int, from);
        QFETCH(int, offset);
        QFETCH(int, to);
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        // Nothing stored: nothing to go to.
        const QList<ThreadIndexEntry> earlier = engine.threads.index();
        // Chats left by earlier tests would shift the places in the table. The loop walks a copy
        // of the index because each deletion changes the list itself.
        for (const ThreadIndexEntry &entry : earlier)
            engine.threads.deleteThread(entry.id);
        model.cycleThread(1);
        QCOMPARE(engine.threads.activeThread(), std::nullopt);
        for (int i = 0; i < 3; ++i) {
            ChatThread chat = ChatThread::make();
            chat.messages = {question(QStringLiteral("q%1").arg(i)), answer(QStringLiteral("a%1").arg(i))};
            // The chats are dated 0, 60 and 120 seconds back so that no two share a time and the
            // order is definite.
            chat.updatedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * i);
            engine.threads.save(chat);
        }
        storageQueue().drain();
        const QList<ThreadIndexEntry> index = engine.threads.index();
        QCOMPARE(index.size(), 3);
        if (from >= 0) {
            model.switchToThread(index.at(from).id);
            QTRY_COMPARE(engine.activeChatId(), index.at(from).id);
        } else {
            model.startNewChat(false);
        }
        // Shown first so that the check below can tell that cycling hides it.
        model.setShowSwitcher(true);
        model.cycleThread(offset);
        QVERIFY(!model.showSwitcher());
        QTRY_COMPARE(engine.activeChatId(), index.at(to).id);
        QCOMPARE(model.state(), BarState::done());
    }

    // A chat dated years ahead, as a clock set back leaves it, no longer stays above the chat
    // just used: the first chat of the list and cycling from it go where the user expects.
    void aChatDatedInTheFutureDoesNotStayOnTop()
    {
        // Lets writes queued by earlier tests finish before a file is placed in the same storage
        // by hand.
        storageQueue().drain();
        ChatThread future = ChatThread::make();
        future.title = QStringLiteral("From the future");
        future.messages = {question(QStringLiteral("later")), answer(QStringLiteral("much later"))};
        future.updatedAt = QDateTime::currentDateTimeUtc().addYears(5);
        // Written directly and before the harness exists, so the engine meets the chat as a file
        // already on disk, not as one it saved itself.
        JsonWriter::writeFileNow(AppPaths::threadFile(future.id), JsonCoding::encode(toJson(future)));

        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        // The index is still being checked after start-up; until that ends, the chat may not be
        // listed.
        QTRY_VERIFY(!engine.threads.isCheckingIndex());
        QCOMPARE(engine.threads.index().first().id, future.id);  // read just now: the newest yet
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("Now.")));
        engine.ask(QStringLiteral("what now?"));
        QVERIFY(engine.waitUntilIdle());
        const QUuid used = engine.activeChatId();
        QCOMPARE(engine.threads.index().at(0).id, used);
        QCOMPARE(engine.threads.index().at(1).id, future.id);

        model.startNewChat(false);
        // openThread counts from 1, so this opens index place 0, the chat just used. Cycling one
        // step from there reaches place 1, the future chat.
        model.openThread(1);
        QTRY_COMPARE(engine.activeChatId(), used);
        model.cycleThread(1);
        QTRY_COMPARE(engine.activeChatId(), future.id);
        QCOMPARE(engine.threads.activeThread()->updatedAt.date(), future.updatedAt.date());  // kept as stored
    }

    // Insert at cursor hands over the last answer, and only a finished one.
    void closingAndPastingNeedsAFinishedAnswer()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        QSignalSpy requested(&model, &CommandBarViewModel::closePanelAndPasteRequested);
        // There is no answer at all yet; the zero count further down covers this call as well as
        // the one made halfway through the answer.
        model.closePanelAndPaste();
        // The hold stops the reply after "Half" until release is called, which keeps the answer
        // unfinished for as long as the test needs.
        engine.service->enqueue(
            ScriptedReply().text(QStringLiteral("Half")).hold().text(QStringLiteral(" and whole.")).turnComplete());
        engine.ask(QStringLiteral("Say it"));
        // Waits until the service has really reached the hold; otherwise the next call might come
        // before the answer has begun.
        QTRY_COMPARE(engine.service->holdingCount(), 1);
        model.closePanelAndPaste();
        QCOMPARE(requested.count(), 0);
        engine.service->release();
        QVERIFY(engine.waitUntilIdle());
        QCOMPARE(model.state(), BarState::done());
        model.closePanelAndPaste();
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.first().first().toString(), QStringLiteral("Half and whole."));
    }

    // The question goes to the chat the user sees; the chat still opening does not replace it,
    // so the answer is neither stopped nor stored out of sight.
    void aQuestionSentWhileAChatOpensStaysWithTheChatOnScreen()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        const auto [onScreen, other] = chatOnScreenAndAnother(engine);
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("Answered.")).turnComplete());

        // The switch returns before the chat is loaded, and the question follows without the event
        // loop running in between, so it is asked while the load is under way.
        model.switchToThread(other.id);
        engine.ask(QStringLiteral("second"));
        QVERIFY(engine.waitUntilIdle());
        QCOMPARE(model.state(), BarState::done());
        QCOMPARE(engine.activeChatId(), onScreen);
        QTest::qWait(50);  // the load's result, had it been kept, would have arrived by now
        QCOMPARE(engine.activeChatId(), onScreen);

        const std::optional<ChatThread> asked = engine.savedChat(onScreen);
        QVERIFY(asked);
        // The question and answer the chat began with, then the new pair at places 2 and 3. The
        // other chat keeps its own two, so nothing was stored there.
        QCOMPARE(asked->messages.size(), 4);
        QCOMPARE(asked->messages.at(2).content, QStringLiteral("second"));
        QCOMPARE(asked->messages.at(3).content, QStringLiteral("Answered."));
        QCOMPARE(engine.savedChat(other.id)->messages.size(), 2);
    }

    // A local note ("/todo", "remember:") typed while a chat opens is the same: it lands in the
    // chat the user sees, which stays on screen.
    void aLocalNoteTypedWhileAChatOpensStaysWithTheChatOnScreen_data()
    {
        // The note quotes the input without its command: "remember: tea, no sugar" yields a note
        // about "tea, no sugar".
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("note");
        QTest::newRow("to-do") << QStringLiteral("/todo call Ana") << QStringLiteral("Added: \"call Ana\"");
        QTest::newRow("memory") << QStringLiteral("remember: tea, no sugar")
                                << QStringLiteral("Got it — I'll remember: \"tea, no sugar\"");
    }
    void aLocalNoteTypedWhileAChatOpensStaysWithTheChatOnScreen()
    {
        QFETCH(QString, input);
        QFETCH(QString, note);
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        const auto [onScreen, other] = chatOnScreenAndAnother(engine);

        model.switchToThread(other.id);
        model.setInputText(input);
        // No scripted reply is enqueued, as the note is produced without asking the service.
        model.submit();
        QTest::qWait(50);  // the load's result, had it been kept, would have arrived by now
        QCOMPARE(engine.activeChatId(), onScreen);
        QCOMPARE(engine.threads.activeThread()->messages.last().content, note);
        QCOMPARE(model.state(), BarState::done());
        const std::optional<ChatThread> noted = engine.savedChat(onScreen);
        QVERIFY(noted);
        // The two messages the chat began with and the note; the typed command is not stored as a
        // question.
        QCOMPARE(noted->messages.size(), 3);
        QCOMPARE(noted->messages.last().content, note);
        QCOMPARE(engine.savedChat(other.id)->messages.size(), 2);
    }

    void switchingToAnUnreadableChat()
    {
        EngineHarness engine;
        CommandBarViewModel &model = *engine.viewModel;
        engine.threads.append(question(QStringLiteral("q")));
        engine.threads.append(answer(QStringLiteral("a")));
        const QUuid current = engine.activeChatId();
        const QUuid base = QUuid::createUuid();
        engine.knowledge.setActiveKBId(base);
        model.setShowFollowUps(true);
        const QUuid broken = QUuid::createUuid();
        // Opening a file for writing does not create its folder, so the folder is made first.
        QDir().mkpath(QFileInfo(AppPaths::threadFile(broken)).path());
        QFile file(AppPaths::threadFile(broken));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
        // Closing flushes the text, so the switch below reads the broken content and not an empty
        // file.
        file.close();

        model.switchToThread(broken);
        // A failed load changes nothing that could be awaited, hence the fixed wait. The chat, its
        // knowledge base and its follow-ups must all be as before.
        QTest::qWait(100);
        QCOMPARE(engine.activeChatId(), current);
        QCOMPARE(engine.knowledge.activeKBId(), base);
        QVERIFY(model.showFollowUps());
    }

    // Choosing a knowledge base is remembered with the open chat.
    void knowledgeBaseBinding()
    {
        EngineHarness engine;
        QList<QMetaObject::Connection> connections;
        // The binding adds its connection to the caller's list, which lets the caller undo it
        // later.
        engine.viewModel->bindActiveKnowledgeBase(connections);
        QCOMPARE(connections.size(), 1);

        // No chat open: nothing to remember it in.
        engine.knowledge.setActiveKBId(QUuid::createUuid());
        // The choice alone must not open a chat.
        QVERIFY(!engine.threads.activeThread());

        engine.threads.append(question(QStringLiteral("q")));
        const QUuid chat = engine.activeChatId();
        const QUuid base = QUuid::createUuid();
        engine.knowledge.setActiveKBId(base);
        QCOMPARE(engine.threads.activeThread()->activeKBId, base);
        // The choice is checked in the open chat and in its saved copy, so it has to reach storage
        // without another message being sent.
        QCOMPARE(engine.savedChat(chat)->activeKBId, base);
        // Clearing the choice is saved too; otherwise the old knowledge base would return with the
        // chat.
        engine.knowledge.setActiveKBId(std::nullopt);
        QCOMPARE(engine.savedChat(chat)->activeKBId, std::nullopt);
    }
};

// Creates the application object that the clipboard and the event loop need, then runs the tests.
// The class is declared in a source file, so the moc output has to be included after it.
QTEST_MAIN(TestAttachmentsAndChats)
#include "tst_attachmentsandchats.moc"
