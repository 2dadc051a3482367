/*
 * Edits a working copy of a tool and hands it to the store only after validation. The parameters
 * and headers live in child models during editing, and spec() joins them with the remaining
 * fields; both the test run and save() start from that joined copy. The setters signal only real
 * changes, which keeps bound form fields from looping. A test is a coroutine that may outlast the
 * editor, so it works on its own copies and checks that the editor still exists before reporting.
 */
#include "customtooleditor.h"

#include "builtintool.h"
#include "customtoolrunner.h"
#include "customtoolstore.h"
#include "customtooltestarguments.h"

#include <algorithm>

CustomToolEditor::CustomToolEditor(CustomToolStore &store, CustomToolSpec spec, QObject *parent)
    : QObject(parent), m_store(&store), m_spec(std::move(spec))
{
    m_isNew = std::none_of(store.specs().cbegin(), store.specs().cend(),
                           [this](const CustomToolSpec &stored) { return stored.id == m_spec.id; });
    // The lists are moved out of m_spec, leaving it with empty ones, so each list has a single
    // owner. Code that needs the whole tool must call spec(), since m_spec alone lacks both.
    m_parameters = new CustomToolParameterModel(std::exchange(m_spec.parameters, {}), this);
    m_headers = new CustomToolHeaderModel(std::exchange(m_spec.headers, {}), this);
    m_secrets = new CustomToolSecrets(this);
    connect(this, &CustomToolEditor::nameChanged, this, &CustomToolEditor::titleChanged);
    // canRunTest() is computed from the URL and the running flag, so a change of either has to be
    // passed on or bindings to it go stale.
    connect(this, &CustomToolEditor::urlTemplateChanged, this, &CustomToolEditor::canRunTestChanged);
    connect(this, &CustomToolEditor::testChanged, this, &CustomToolEditor::canRunTestChanged);
}

CustomToolSpec CustomToolEditor::freshSpec()
{
    CustomToolSpec spec;
    spec.method = CustomToolSpec::HTTPMethod::get;
    spec.timeoutSeconds = 20;
    spec.enabled = true;
    return spec;
}

QString CustomToolEditor::title() const
{
    if (m_isNew)
        return QStringLiteral("New custom tool");
    return QStringLiteral("Edit ") + (m_spec.name.isEmpty() ? QStringLiteral("tool") : m_spec.name);
}

void CustomToolEditor::setName(const QString &name)
{
    if (name == m_spec.name)
        return;
    m_spec.name = name;
    Q_EMIT nameChanged();
}

void CustomToolEditor::setDescription(const QString &description)
{
    if (description == m_spec.description)
        return;
    m_spec.description = description;
    Q_EMIT descriptionChanged();
}

QStringList CustomToolEditor::methods()
{
    QStringList names;
    for (const CustomToolSpec::HTTPMethod method : CustomToolSpec::allMethods())
        names << CustomToolSpec::rawValue(method);
    return names;
}

int CustomToolEditor::method() const
{
    return int(CustomToolSpec::allMethods().indexOf(m_spec.method));
}

void CustomToolEditor::setMethod(int index)
{
    // An index outside the list, such as -1 from a selector with no choice, falls back to the
    // current method and so counts as no change.
    const CustomToolSpec::HTTPMethod method = CustomToolSpec::allMethods().value(index, m_spec.method);
    if (method == m_spec.method)
        return;
    m_spec.method = method;
    Q_EMIT methodChanged();
}

bool CustomToolEditor::sendsBody() const
{
    using M = CustomToolSpec::HTTPMethod;
    return m_spec.method == M::post || m_spec.method == M::put || m_spec.method == M::patch;
}

void CustomToolEditor::setTimeoutSeconds(int seconds)
{
    // Clamped before the comparison: 0 becomes 1 and 500 becomes 120, and entering 500 when 120 is
    // already set emits nothing.
    const int clamped = std::clamp(seconds, minimumTimeout, maximumTimeout);
    if (clamped == m_spec.timeoutSeconds)
        return;
    m_spec.timeoutSeconds = clamped;
    Q_EMIT timeoutSecondsChanged();
}

void CustomToolEditor::setUrlTemplate(const QString &url)
{
    if (url == m_spec.urlTemplate)
        return;
    m_spec.urlTemplate = url;
    Q_EMIT urlTemplateChanged();
}

namespace {

// An emptied field holds none; any other text is kept as typed.
bool assignOptional(std::optional<QString> &field, const QString &text)
{
    // Empty text and an absent value are made the same here, so clearing a field that holds none
    // is no change and gives no signal.
    const std::optional<QString> value = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    if (value == field)
        return false;
    field = value;
    return true;
}

}  // namespace

void CustomToolEditor::setBodyTemplate(const QString &body)
{
    if (assignOptional(m_spec.bodyTemplate, body))
        Q_EMIT bodyTemplateChanged();
}

void CustomToolEditor::setResponseJsonPath(const QString &path)
{
    if (assignOptional(m_spec.responseJsonPath, path))
        Q_EMIT responseJsonPathChanged();
}

CustomToolSpec CustomToolEditor::spec() const
{
    CustomToolSpec spec = m_spec;
    spec.parameters = m_parameters->parameters();
    spec.headers = m_headers->headers();
    return spec;
}

QVariantMap CustomToolEditor::testValues() const
{
    QVariantMap values;
    for (auto value = m_testValues.cbegin(); value != m_testValues.cend(); ++value)
        values.insert(value.key(), value.value());
    return values;
}

void CustomToolEditor::setTestValue(const QString &name, const QString &text)
{
    // The contains() check matters for empty text: value() also returns an empty string for a
    // missing name, so without it a first empty entry would not be recorded.
    if (m_testValues.contains(name) && m_testValues.value(name) == text)
        return;
    m_testValues.insert(name, text);
    Q_EMIT testValuesChanged();
}

void CustomToolEditor::setTestRunning(bool running)
{
    m_testRunning = running;
    Q_EMIT testChanged();
}

void CustomToolEditor::runTest()
{
    if (!canRunTest())
        return;
    // Cleared before testChanged goes out, so the form never shows the previous result beside a
    // running test.
    m_testResult.reset();
    setTestRunning(true);
    // One snapshot supplies both the request and its arguments; edits made during the run do not
    // reach it.
    const CustomToolSpec tool = spec();
    run(tool, CustomToolTestArguments::inputJSON(tool.parameters, m_testValues));
}

QCoro::Task<> CustomToolEditor::run(CustomToolSpec spec, QString input)
{
    // The run goes on when the editor closes; its result then has nowhere to go.
    QPointer<CustomToolEditor> self(this);
    const QString result = co_await runCustomTool(std::move(spec), std::move(input));
    if (!self)
        co_return;
    // Stored before the running flag drops, because setTestRunning() emits the one signal that
    // announces both.
    m_testResult = result;
    setTestRunning(false);
}

void CustomToolEditor::save()
{
    // The guarded pointer is null once the store is destroyed; the editor then neither stores nor
    // closes.
    if (!m_store)
        return;
    QSet<QString> builtins;
    for (const BuiltinTool tool : allBuiltinTools())
        builtins.insert(builtinToolName(tool));
    const CustomToolSpec tool = spec();
    // A new tool has no stored entry, so no id is passed; a stored tool passes its own id along
    // with the request for names.
    const QSet<QString> existing = m_store->names(m_isNew ? std::nullopt : std::optional<QUuid>(tool.id));
    const QStringList errors = tool.validate(existing, builtins);
    // Updated before the early return below, so a failed save shows its messages and a passing one
    // clears those left from an earlier attempt.
    if (errors != m_validationErrors) {
        m_validationErrors = errors;
        Q_EMIT validationErrorsChanged();
    }
    if (!errors.isEmpty())
        return;
    m_store->upsert(tool);
    Q_EMIT closed();
}

void CustomToolEditor::cancel()
{
    Q_EMIT closed();
}
