/*
 * Joins the panel window to the view model, the router and the stores, and decides when the panel
 * shows, when it hides and what a key press does. Showing goes through present(), and hiding
 * through settleHidden(), so that m_isVisible, the view model and the shortcuts change together.
 * Screen changes start in the router and reach the window on a later turn of the event loop. Key
 * presses from the whole application pass through eventFilter(), which takes a snapshot of the
 * state, has PanelKeys decide and carries the decision out in apply().
 */
#include "floatingpanelcontroller.h"

#include "commandbarviewmodel.h"
#include "companybundlepicker.h"
#include "customtoolstore.h"
#include "digitrowkeys.h"
#include "floatingpanel.h"
#include "knowledgestore.h"
#include "memorystore.h"
#include "onboardingviewmodel.h"
#include "panelrouter.h"
#include "selectionaccess.h"
#include "selectioncapture.h"
#include "settingsenvironment.h"
#include "settingsstore.h"
#include "shortcutguide.h"
#include "shortcutmanager.h"
#include "skillfolderpicker.h"
#include "skillstore.h"
#include "slashcommandlistmodel.h"
#include "slicedincubationcontroller.h"
#include "svgiconprovider.h"
#include "threadstore.h"
#include "todostore.h"
#include "updatechecker.h"
#include "whenfinished.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>

namespace {

// A text field with the keyboard, or an open list (a pop-up other than a tool tip), undoes or
// closes itself on Escape before the panel acts on it.
bool controlTakesEscape(const QQuickWindow &window)
{
    // Matched by class name, which also covers types derived from these two, such as the TextField
    // and TextArea of Qt Quick Controls.
    if (const QQuickItem *focus = window.activeFocusItem();
        focus && focus->isVisible() && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit")))
        return true;
    // Open pop-ups are drawn by items under the window's overlay, a child of the content item. The
    // QObject parent of such an item is the pop-up itself, which is what tells a tool tip from a
    // list.
    const QList<QQuickItem *> layers = window.contentItem()->childItems();
    for (const QQuickItem *layer : layers) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        const QList<QQuickItem *> popups = layer->childItems();
        for (const QQuickItem *popup : popups) {
            if (popup->isVisible() && popup->parent() && !popup->parent()->inherits("QQuickToolTip"))
                return true;
        }
    }
    return false;
}

// On the chat the input always has the keyboard; a control claims a key for itself by accepting its
// shortcut override, as Qt asks of shortcuts.
bool focusClaims(const QQuickWindow &window, const QKeyEvent &key)
{
    QQuickItem *focus = window.activeFocusItem();
    if (!focus)
        return false;
    // A key event starts out accepted, so without ignore() an item that leaves the probe alone
    // would seem to claim the key. sendEvent() delivers at once, so the answer can be read on the
    // next line.
    QKeyEvent probe(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text());
    probe.ignore();
    QCoreApplication::sendEvent(focus, &probe);
    return probe.isAccepted();
}

}  // namespace

// The modules the panel's view is drawn with, linked in statically.
Q_IMPORT_QML_PLUGIN(Velnora_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_CommandBarPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ShortcutsPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_AnswerPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ShellPlugin)

FloatingPanelController::FloatingPanelController(CommandBarStores stores, UserDefaults &defaults,
                                                 CommandBarServices services, PanelDesktop desktop, QObject *parent)
    : QObject(parent), m_stores(stores), m_defaults(defaults)
{
    m_router = new PanelRouter(this);
    m_voiceRecorder = new VoiceRecorder(std::move(desktop.dictation), this);
    // A stopDictation supplied by the caller is kept. This one moves into the view model, so it
    // holds the recorder weakly: called after the recorder is gone, or while nothing is being
    // recorded or requested, it does nothing.
    if (!services.stopDictation) {
        QPointer<VoiceRecorder> recorder(m_voiceRecorder);
        services.stopDictation = [recorder] {
            if (recorder
                && (recorder->state() == VoiceRecorder::State::Recording
                    || recorder->state() == VoiceRecorder::State::Requesting))
                recorder->stop();
        };
    }
    // Copied out before services is moved into the view model, after which its members can no
    // longer be relied on.
    const QPointer<CustomToolStore> customTools = services.builtinTools.customTools;
    m_viewModel = new CommandBarViewModel(stores, std::move(services), this);
    // Each recognised text replaces the input, once the recorder's own change is over.
    connect(
        m_voiceRecorder, &VoiceRecorder::transcriptChanged, m_viewModel,
        [this] { m_viewModel->takeDictationTranscript(m_voiceRecorder->transcript()); }, Qt::QueuedConnection);
    m_slashCommands = new SlashCommandListModel(this);
    m_slashCommands->follow(*m_viewModel, stores.skills);
    m_shortcutGuide = new ShortcutGuide(this);
    // m_panel is still null here. The folder and bundle pickers capture the controller and read
    // m_panel when they are called, so their dialogs get the window created further down.
    m_settingsEnvironment
        = new SettingsEnvironment(stores.settings, stores.memories, stores.knowledge, stores.skills, stores.labs,
                                  defaults, SelectionAccess::create(), desktop.updates, this, m_shortcutGuide,
                                  [this] { return SkillFolderPicker::pick(m_panel.get()); });
    m_settingsEnvironment->setCustomTools(customTools);
    m_settingsEnvironment->setBundleSavePick(
        [this](QString proposedName) { return CompanyBundlePicker::pick(m_panel.get(), std::move(proposedName)); });
    connect(m_settingsEnvironment, &SettingsEnvironment::setupWizardRequested, this, [this] {
        m_router->startOnboarding(&m_stores.settings, &m_stores.knowledge, m_defaults);
        show();
    });
    connect(m_settingsEnvironment, &SettingsEnvironment::fillChatInputRequested, this,
            &FloatingPanelController::fillChatInput);
    m_panel = std::make_unique<FloatingPanel>(defaults);
    m_viewModel->bindActiveKnowledgeBase(m_connections);
    // Ctrl+V with files or an image on the clipboard attaches them.
    m_panel->installEventFilter(m_viewModel->pasteMonitor());

    // The root view and what its screens are handed.
    QQmlEngine *engine = m_panel->engine();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine takes ownership of the provider.
    engine->addImageProvider(QStringLiteral("icon"), new SvgIconProvider);
    SlicedIncubationController::install(*engine);
    // setSource() applies these while it creates the root item, so they have to be set before it,
    // as do the import path and the image provider that the QML relies on.
    m_panel->setInitialProperties({
        {QStringLiteral("router"), QVariant::fromValue<QObject *>(m_router)},
        {QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(m_viewModel)},
        {QStringLiteral("todoStore"), QVariant::fromValue<QObject *>(&stores.todos)},
        {QStringLiteral("threadStore"), QVariant::fromValue<QObject *>(&stores.threads)},
        {QStringLiteral("knowledgeStore"), QVariant::fromValue<QObject *>(&stores.knowledge)},
        {QStringLiteral("slashCommands"), QVariant::fromValue<QObject *>(m_slashCommands)},
        {QStringLiteral("voiceRecorder"), QVariant::fromValue<QObject *>(m_voiceRecorder)},
        {QStringLiteral("updates"), QVariant::fromValue<QObject *>(desktop.updates)},
        {QStringLiteral("settingsEnvironment"), QVariant::fromValue<QObject *>(m_settingsEnvironment)},
        {QStringLiteral("shortcuts"), QVariant::fromValue<QObject *>(m_shortcutGuide)},
        // Without a compositor the corners outside a rounded shape would show black.
        {QStringLiteral("cornerRadius"), m_panel->isCompositing() ? 16 : 0},
    });
    m_panel->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Velnora/Panel/PanelView.qml")));
    if (!m_panel->rootObject())
        qWarning("The panel's view did not load: %s", qPrintable(m_panel->errors().value(0).toString()));
    connect(m_router, &PanelRouter::closeRequested, this, &FloatingPanelController::hide);

    // The router's screen is followed on the next turn of the event loop, as views write it.
    connect(
        m_router, &PanelRouter::screenChanged, this,
        [this] {
            // The router is read on delivery, not when the signal was sent. If it goes from Chat
            // to Settings and back within one turn, both calls find Chat on each side and the
            // panel is not laid out again.
            if (m_router->screen() != screen())
                screenDidChange(m_router->screen());
        },
        Qt::QueuedConnection);
    // The height is also read on delivery, so several changes in one turn settle on the last one.
    // It is rounded to whole pixels, halves away from zero: 431.5 asks for 432.
    connect(
        m_viewModel, &CommandBarViewModel::desiredPanelHeightChanged, this,
        [this] { m_panel->setDesiredHeight(int(std::lround(m_viewModel->desiredPanelHeight()))); },
        Qt::QueuedConnection);
    // The view model owns the pin; the panel keeps a copy, which it checks before it reports an
    // outside click.
    connect(m_viewModel, &CommandBarViewModel::isPinnedChanged, this,
            [this] { m_panel->setPinned(m_viewModel->isPinned()); });
    connect(m_panel.get(), &FloatingPanel::outsideClicked, this, &FloatingPanelController::hide);
    // Alt+F4 and the like hide the panel by the same rules as Escape; a panel taken off the screen
    // by someone else is hidden as far as the controller is concerned, so the next toggle shows it.
    connect(m_panel.get(), &FloatingPanel::closeRequested, this, &FloatingPanelController::hide);
    // Goes past hide(), which would return early on the onboarding screen and leave m_isVisible
    // set for a window that is already gone.
    connect(m_panel.get(), &FloatingPanel::hiddenElsewhere, this, &FloatingPanelController::settleHidden);
    // Installed on the application, so keys typed in dialogs and other windows arrive too;
    // state.inPanel tells them apart.
    QCoreApplication::instance()->installEventFilter(this);
}

FloatingPanelController::~FloatingPanelController()
{
    // eventFilter() reads m_panel, so it has to stop before the panel is destroyed.
    QCoreApplication::instance()->removeEventFilter(this);
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    // The views go before the objects they bind to.
    m_panel.reset();
}

// The screen the panel is laid out for. After a change it trails the router's until the queued
// screenDidChange() has run.
PanelScreen FloatingPanelController::screen() const
{
    return m_panel->panelScreen();
}

// While onboarding runs, a summons is passed to it and the panel comes forward; it is not hidden.
// Otherwise a hidden panel opens with the selection, and a visible chat hides even when another
// window has the keyboard. Visible settings hide only if the panel is active, else they are
// brought to the front.
void FloatingPanelController::toggle()
{
    if (OnboardingViewModel *onboarding = m_router->onboarding()) {
        onboarding->handleSummonHotkey();
        show();
        return;
    }
    if (!m_isVisible) {
        showWithSelection();
        return;
    }
    if (screen() == PanelScreen::Chat || m_panel->isActive())
        hide();
    else
        show();
}

void FloatingPanelController::showWithInput(const QString &text)
{
    // While onboarding runs the text is dropped and the onboarding screen comes forward instead.
    if (!proceedUnlessOnboarding())
        return;
    m_viewModel->setInputText(text);
    m_router->setScreen(PanelScreen::Chat);
    show();
}

// An empty text leaves both the panel and the current input as they are.
void FloatingPanelController::fillChatInput(const QString &text)
{
    if (!text.isEmpty())
        showWithInput(text);
}

void FloatingPanelController::showOnboardingIfNeeded()
{
    if (OnboardingViewModel::isCompleted(m_defaults))
        return;
    m_router->startOnboarding(&m_stores.settings, &m_stores.knowledge, m_defaults);
    show();
}

// False tells the caller to stop: the panel has already been brought back to the onboarding
// screen.
bool FloatingPanelController::proceedUnlessOnboarding()
{
    if (!m_router->onboarding())
        return true;
    m_router->setScreen(PanelScreen::Onboarding);
    show();
    return false;
}

// Reads the selection before the panel takes the keyboard from the window that holds it. The
// accessibility reading is tried first and is final if it has text or if copying is not possible.
// Otherwise the panel waits until the copy keys are typed, opens without context, and the copied
// text is filled in when it arrives.
void FloatingPanelController::showWithSelection()
{
    if (!m_selection) {
        showChatWithContext(QString());
        return;
    }
    // The panel is still hidden during a capture, so another summons would come back here; it is
    // ignored until the first one has shown the panel.
    if (m_capturing)
        return;
    m_capturing = true;
    whenFinished(m_selection->selectedTextViaAccessibility(), this, [this](const SelectionCapture::Reading &reading) {
        if (!reading.text.isEmpty() || !reading.canCopy) {
            m_capturing = false;
            showChatWithContext(reading.text);
            return;
        }
        const SelectionCapture::Copy copy = m_selection->selectedTextViaCopy(reading.window);
        whenFinished(copy.typed, this, [this](quint32 time) {
            m_capturing = false;
            // The window in front has just had keys: activating ours needs a later time.
            showChatWithContext(QString(), time);
        });
        // settleHidden() raises m_showing, so a late copy cannot land in another showing. If the
        // copy began at 3 and the panel was hidden and summoned again, the count is 4 and the text
        // is dropped.
        const quint64 showing = m_showing;
        whenFinished(copy.copied, this, [this, showing](const QString &text) {
            if (!text.isEmpty() && m_isVisible && showing == m_showing)
                m_viewModel->setContext(text);
        });
    });
}

// An empty context clears the old one, so that a selection from an earlier summons does not stay
// attached to a new question.
void FloatingPanelController::showChatWithContext(const QString &context, quint32 userTime)
{
    if (!context.isEmpty())
        m_viewModel->setContext(context);
    else
        m_viewModel->clearContext();
    m_router->setScreen(PanelScreen::Chat);
    present(userTime);
}

void FloatingPanelController::setShortcuts(ShortcutManager *manager, ShortcutStore *store,
                                           GlobalShortcutService *global)
{
    // Detached before it is replaced, because updateShortcutAttachment() reaches only the current
    // manager. A null manager leaves the panel without shortcuts.
    if (m_shortcuts)
        m_shortcuts->detach();
    m_shortcuts = manager;
    m_shortcutGuide->setShortcuts(store, global);
    updateShortcutAttachment();
}

// Keeps the shortcuts attached just while the chat is visible. It has to run after every change to
// m_isVisible or to the panel's screen, since it reads both. Presenting a visible chat attaches
// again with no detach in between.
void FloatingPanelController::updateShortcutAttachment()
{
    if (!m_shortcuts)
        return;
    if (m_isVisible && screen() == PanelScreen::Chat)
        m_shortcuts->attach(m_panel.get());
    else
        m_shortcuts->detach();
}

void FloatingPanelController::show()
{
    present(0);
}

// The paste target is taken only when the panel was hidden: on a repeated call the window in front
// may be the panel itself. m_isVisible is set before the shortcuts are updated, as they depend on
// it.
void FloatingPanelController::present(quint32 userTime)
{
    // The window in front before the panel takes its place.
    if (!m_isVisible && m_selection)
        m_pasteTarget = m_selection->activeWindow();
    m_panel->present(userTime);
    m_isVisible = true;
    m_viewModel->setIsPanelVisible(true);
    updateShortcutAttachment();
}

void FloatingPanelController::toggleSwitcher()
{
    if (screen() == PanelScreen::Chat)
        m_viewModel->setShowSwitcher(!m_viewModel->showSwitcher());
}

// Does nothing on the onboarding screen, whichever signal or key asked for it.
void FloatingPanelController::hide()
{
    if (!m_isVisible || screen() == PanelScreen::Onboarding)
        return;
    // dismiss() also clears the panel's exposure mark, so this hide does not come back as
    // hiddenElsewhere().
    m_panel->dismiss();
    settleHidden();
}

// Brings the rest of the application in line with a window that is already off the screen. A
// second call returns at once, so the count rises once per showing and an answer is not stopped
// twice.
void FloatingPanelController::settleHidden()
{
    if (!m_isVisible)
        return;
    m_isVisible = false;
    ++m_showing;
    updateShortcutAttachment();
    m_viewModel->setIsPanelVisible(false);
    m_viewModel->setIsPinned(false);
    m_viewModel->setPreviewCitation(std::nullopt);
    m_viewModel->setShowSwitcher(false);
    // Settings give way to the chat for the next summons; an unfinished onboarding keeps its
    // screen.
    if (screen() == PanelScreen::Settings)
        m_router->setScreen(PanelScreen::Chat);
    // An answer under way goes on with the panel hidden.
    if (m_viewModel->isStreaming())
        m_viewModel->setIsInBackground(true);
    else
        m_viewModel->stopAll();
}

void FloatingPanelController::screenDidChange(PanelScreen screen)
{
    // The panel goes first, because the shortcut update reads the screen from the panel's layout.
    m_panel->applyScreen(screen);
    updateShortcutAttachment();
}

// Returning true ends the event here, so neither the window nor the item with the keyboard sees
// the key.
bool FloatingPanelController::eventFilter(QObject *watched, QEvent *event)
{
    // Each key press reaches the filter once for its window and again for the item or widget that
    // gets it: only the window's turn counts.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    // A shortcut being recorded takes every key, Escape too.
    if (m_shortcutGuide->isRecording())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    PanelKeys::State state;
    state.screen = screen();
    state.inPanel = watched == m_panel.get();
    state.showCheatSheet = m_viewModel->showCheatSheet();
    // The palette has no flag of its own: it counts as open when the input starts with a slash and
    // the list has rows. A slash later in the text, or a list with no rows, does not count.
    state.showPalette = m_viewModel->inputText().startsWith(QLatin1Char('/')) && m_slashCommands->rowCount() > 0;
    state.showSwitcher = m_viewModel->showSwitcher();
    state.showPreview = m_viewModel->previewCitation().has_value();
    state.showFollowUps = m_viewModel->showFollowUps();
    state.isStreaming = m_viewModel->isStreaming();
    state.isPinned = m_viewModel->isPinned();
    // Worked out for Escape in the panel alone, so other keys send no probe. Settings are judged
    // by the focused field and open pop-ups, other screens by whether the focused item accepts the
    // shortcut override.
    state.controlTakesEscape = key->key() == Qt::Key_Escape && state.inPanel
        && (state.screen == PanelScreen::Settings ? controlTakesEscape(*m_panel) : focusClaims(*m_panel, *key));
    // Asked only with Ctrl held: the first question reads the keyboard's key names.
    const int place = key->modifiers() & Qt::ControlModifier ? DigitRowKeys::placeOf(key->nativeScanCode()) : 0;
    // The decision rests on the snapshot, taken before apply() changes anything.
    const PanelKeys::Decision decision = PanelKeys::decide(key->key(), key->modifiers(), state, place);
    apply(decision);
    return decision.consumed;
}

// Carries out one action per key press, so Escape undoes a single layer at a time. Whether the key
// is swallowed is decided separately, by decision.consumed.
void FloatingPanelController::apply(const PanelKeys::Decision &decision)
{
    using Action = PanelKeys::Action;
    switch (decision.action) {
    case Action::PassOn:
        break;
    case Action::OpenThread:
        m_viewModel->openThread(decision.position);
        break;
    case Action::CloseCheatSheet:
        m_viewModel->setShowCheatSheet(false);
        break;
    case Action::ClosePalette:
        // The palette is open because of the input's text, so emptying the input is what closes
        // it.
        m_viewModel->setInputText(QString());
        break;
    case Action::CloseSwitcher:
        m_viewModel->setShowSwitcher(false);
        break;
    case Action::ClosePreview:
        m_viewModel->setPreviewCitation(std::nullopt);
        break;
    case Action::CloseFollowUps:
        m_viewModel->setShowFollowUps(false);
        break;
    case Action::StopGeneration:
        m_viewModel->stopGeneration();
        break;
    case Action::Unpin:
        m_viewModel->setIsPinned(false);
        break;
    case Action::Hide:
        hide();
        break;
    case Action::BackToChat:
        // Goes through the router, so the panel is laid out for the chat on a later turn and not
        // within this key press.
        m_router->setScreen(PanelScreen::Chat);
        break;
    }
}
